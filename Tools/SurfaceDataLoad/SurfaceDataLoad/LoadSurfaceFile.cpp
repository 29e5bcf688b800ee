// From a file path to the loaded surface: the reader chosen by the extension, TIFF placement from the
// tags or the Custom Config, and the intensity image.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <limits>
#include <new>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <zApi/zPath.h>
#include <zApi/zSystemPath.h>

#include "SurfaceDataLoad.h"
#include "TiffMetadata.h"

namespace Nd::Tools {

namespace {

// The origin given with each exception this loader throws.
constexpr const char* kOrigin = "Nd::Tools::SurfaceDataLoad::LoadSurfaceFile";
// The log level of every message meant for the user here.
constexpr uint64_t kUserError = Tl::Logging::LevelUserError;
// The origin of the user errors: the tool, as its log lines name it (the message names the file).
constexpr const char* kTool = "SurfaceDataLoad";

// The whole file, or -999 when it is not a regular file, cannot be opened, is empty, or is not read
// to its last byte. (A folder opens as a stream whose end lies at the largest offset there is.)
zStatus ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  // The path is converted to its native form in a 4096-byte buffer. If it does not fit or cannot
  // be converted, the file counts as not found.
  char native[4096];
  if (zPath_ToNative(path.c_str(), native, sizeof native) != zOK) return zERROR_NOT_FOUND;
  std::error_code error;
  // The error_code overload does not throw. A failed query counts as "not a regular file".
  if (!std::filesystem::is_regular_file(zApi::SystemPath(native), error)) return zERROR_NOT_FOUND;
  std::ifstream in(zApi::SystemPath(native), std::ios::binary);
  if (!in) return zERROR_NOT_FOUND;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A size of 0 or less, or one above half the size_t range, is refused before any memory is
  // taken.
  if (size <= 0 || static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max() / 2) return zERROR_NOT_FOUND;
  in.seekg(0, std::ios::beg);
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return zERROR_MEMORY;
  }
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  // A short read empties `bytes`, so a caller never sees a partial file.
  if (!in || in.gcount() != size) {
    bytes.clear();
    return zERROR_NOT_FOUND;
  }
  return zOK;
}

// -DBL_MAX marks an offset or scale component as invalid on the loaded surface.
bool Invalid(double v) { return v == -DBL_MAX; }

// Six significant digits, so 0.0001234567 prints as 0.000123457. The buffer covers the longest
// %.6g form.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// What makes the tags' placement unusable, in words; empty when it can be used. A scale must be finite
// and positive, the tie point finite, and the far corner of a grid of width x length must stay finite
// too. The Z scale counts only where the samples are scaled by it (all but floats).
std::string PlacementProblem(const TiffMetadata& meta, bool usesZ, uint32_t width, uint32_t length) {
  // The checks run in order: X and Y scale, then Z scale, then the three offsets, then the far
  // corner. The first problem found is the one returned.
  const char* scaleTag = "the pixel scale (ModelPixelScale or Scale tag)";
  const char* tieTag = "the tie point (ModelTiepoint or Offset tag)";
  for (const auto& [axis, v] : {std::pair{"X", meta.scale.x}, {"Y", meta.scale.y}})
    if (!std::isfinite(v) || v <= 0.0)
      return std::string(scaleTag) + " gives the " + axis + " scale " + Number(v) + "; it must be a finite number above 0.";
  if (usesZ && !std::isfinite(meta.scale.z))
    return std::string(scaleTag) + " gives the Z scale " + Number(meta.scale.z) + "; it must be a finite number.";
  for (const auto& [axis, v] : {std::pair{"X", meta.offset.x}, {"Y", meta.offset.y}, {"Z", meta.offset.z}})
    if (!std::isfinite(v)) return std::string(tieTag) + " gives the " + axis + " offset " + Number(v) + "; it must be a finite number.";
  // With width 10000 and an X scale of 1e305, (width - 1)*scale overflows to infinity, which is
  // reported here. For a 1 x 1 grid the far corner is the tie point itself.
  const double farX = meta.offset.x + (width - 1.0) * meta.scale.x, farY = meta.offset.y + (length - 1.0) * meta.scale.y;
  if (!std::isfinite(farX) || !std::isfinite(farY))
    return std::string(scaleTag) + " gives the scale (" + Number(meta.scale.x) + ", " + Number(meta.scale.y) +
           "), which places the grid's far corner beyond any number.";
  return {};
}

// Why a file cannot be read whole, in words.
std::string WhyUnreadable(const std::string& path) {
  char native[4096];
  if (zPath_ToNative(path.c_str(), native, sizeof native) != zOK) return "the path cannot be used on this machine";
  std::error_code error;
  const auto status = std::filesystem::status(zApi::SystemPath(native), error);
  if (!std::filesystem::exists(status)) return "there is no such file";
  if (std::filesystem::is_directory(status)) return "it is a folder";
  if (!std::filesystem::is_regular_file(status)) return "it is not a regular file";
  const auto size = std::filesystem::file_size(zApi::SystemPath(native), error);
  // A size error is not treated as empty; it falls through to the general reason.
  if (!error && size == 0) return "it is empty";
  return "it cannot be opened or read to its end";
}

} // namespace

// Every failure inside is caught. Its status goes to `loadStatus`, the loaded data is cleared, and
// offset and scale are reset to 0 and 1, so a caller reads `loadStatus` instead of catching.
void SurfaceDataLoad::LoadSurfaceFile(const std::string& path) {
  auto& local = params.loadFileLocal;
  loadStatus = zOK;
  try {
    // The extension is everything after the last dot in the whole path.
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) {
      Tl::Logging::Tl_Log(__LINE__, __FILE__, kUserError, "SurfaceDataLoad", "Failed to find the file (%s)", path.c_str());
      // `surfaceExtension` is cleared only when there is no dot. Otherwise it keeps the extension
      // even if the load later fails.
      surfaceExtension.clear();
      TL_THROW(zERROR_NOT_FOUND, kOrigin);
    }
    const std::string extension = path.substr(dot + 1);
    surfaceExtension = extension;
    // A decoder's refusal names the file and says why.
    auto check = [&](zStatus status) {
      if (status == zOK) return;
      if (!ZykHelper::LastDecodeError().empty())
        LogUserMessage(__LINE__, __FILE__, kUserError, kTool, "%s %s", LocalFileLoadTool::FileNameOf(path).c_str(),
                       ZykHelper::LastDecodeError().c_str());
      TL_THROW(status, kOrigin);
    };

    if (IsTiffExtension(extension)) {
      // The point-cloud reading of a TIFF skips the metadata, the placement checks and the
      // intensity image.
      if (local.loadTifAsPointCloud.Get()) {
        check(ZykHelper::LoadTifFloatRGB(path, loadedSurface, allocator));
        return;
      }
      const TiffMetadata meta = ReadTiffMetadata(path);
      if (meta.pixelType == TiffPixelType::Unsupported) {
        LogUserMessage(__LINE__, __FILE__, kUserError, kTool, "Failed to read TIFF file or unsupported pixel format. (%s %s)",
                       LocalFileLoadTool::FileNameOf(path).c_str(), meta.problem.c_str());
        TL_THROW(zERROR_NOT_FOUND, kOrigin);
      }
      const bool isFloat = meta.pixelType == TiffPixelType::Float32;
      // The tags' placement is checked before it is used (the Custom Config replaces it).
      auto checkPlacement = [&](uint32_t width, uint32_t length) {
        // Skipped when either tag is absent or when the Custom Config replaces the placement.
        if (!meta.hasScale || !meta.hasOffset || local.customConfig.Get()) return;
        const std::string problem = PlacementProblem(meta, !isFloat, width, length);
        if (problem.empty()) return;
        LogUserMessage(__LINE__, __FILE__, kUserError, kTool, "%s: %s", LocalFileLoadTool::FileNameOf(path).c_str(),
                       problem.c_str());
        TL_THROW(zERROR_PARAMETER, kOrigin);
      };
      // Before decoding, only the tag values themselves can be checked. The far corner is checked
      // at the real size after loading.
      checkPlacement(1, 1);
      const bool is32 = meta.pixelType == TiffPixelType::UInt32 || meta.pixelType == TiffPixelType::Int32;
      const bool geo = meta.hasScale && meta.hasOffset;
      const bool custom = local.customConfig.Get();
      if (geo) {
        char suffix[48] = "";
        if (meta.nullValue != z64F_NULL) std::snprintf(suffix, sizeof suffix, "  NullValue=%.6g", meta.nullValue);
        Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserInfo, "SurfaceDataLoad",
                            "TIFF type=%s  [%s]  tag offset=(%.6g, %.6g, %.6g)  scale=(%.6g, %.6g, %.6g)%s",
                            TiffPixelTypeName(meta.pixelType), custom ? "CustomConfig overrides tag" : "using tag",
                            meta.offset.x, meta.offset.y, meta.offset.z, meta.scale.x, meta.scale.y, meta.scale.z,
                            suffix);
      } else {
        Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserInfo, "SurfaceDataLoad",
                            "TIFF type=%s  no GeoTIFF metadata found", TiffPixelTypeName(meta.pixelType));
      }
      // 32-bit files get their placement before decoding. Floats take no Z from the tags, so their
      // Z offset stays 0 and their Z scale stays 1. The Custom Config replaces all three axes.
      // With neither tags nor Custom Config, the file is refused.
      if (isFloat || is32) {
        zPoint3d64f offset{0.0, 0.0, 0.0}, scale{1.0, 1.0, 1.0};
        if (geo) {
          offset.x = meta.offset.x;
          offset.y = meta.offset.y;
          scale.x = meta.scale.x;
          scale.y = meta.scale.y;
          if (!isFloat) {
            offset.z = meta.offset.z;
            scale.z = meta.scale.z;
          }
        }
        if (custom) {
          offset = local.CustomOffsets();
          scale = local.CustomScales();
        }
        if (!geo && !custom) {
          LogUserMessage(__LINE__, __FILE__, kUserError, kTool,
                         "32-bit TIFF requires GeoTIFF metadata or Custom Config (scale and offset).");
          TL_THROW(zERROR_PARAMETER, kOrigin);
        }
        check(ZykHelper::LoadTif32bits(path, isFloat, offset, scale, loadedSurface, allocator, meta.nullValue));
      } else {
        check(ZykHelper::LoadTif16bits(path, loadedSurface, allocator));
        if (geo || custom) {
          // The extremes are taken before the placement is replaced, then mapped through the new Z
          // offset and scale below.
          const double minZ = loadedSurface.minimum.z, maxZ = loadedSurface.maximum.z;
          // Counts of unsigned files above 32767 are taken from a base, in steps (the decoder's z
          // offset and scale): the placement applies to the file's values, so they carry over.
          const double countBase = loadedSurface.offset.z, countStep = loadedSurface.scale.z;
          zPoint3d64f o = loadedSurface.offset, s = loadedSurface.scale;
          if (geo) {
            o = meta.offset;
            s = meta.scale;
          }
          if (custom) {
            o = local.CustomOffsets();
            s = local.CustomScales();
          }
          loadedSurface.offset = o;
          loadedSurface.scale = s;
          // Example: base 32768, step 1, tag Z offset 0.5 and Z scale 0.01 give an offset.z of 0.5
          // + 32768*0.01 = 328.18 and a scale.z of 0.01.
          if (countBase != 0.0 || countStep != 1.0) {
            loadedSurface.offset.z = o.z + countBase * s.z;
            loadedSurface.scale.z = s.z * countStep;
          }
          // The X and Y range is rebuilt from the new placement: column 0 lies at o.x and the last
          // column at o.x + (width - 1)*s.x.
          const uint32_t lastColumn = loadedSurface.width - 1u, lastRow = loadedSurface.length - 1u;
          loadedSurface.minimum.x = o.x;
          loadedSurface.maximum.x = o.x + lastColumn * s.x;
          loadedSurface.minimum.y = o.y;
          loadedSurface.maximum.y = o.y + lastRow * s.y;
          loadedSurface.minimum.z = minZ * s.z + o.z;
          loadedSurface.maximum.z = maxZ * s.z + o.z;
        }
      }
      // Checks the far corner at the decoded size.
      checkPlacement(loadedSurface.width, loadedSurface.length);
      const zPoint3d64f& o = loadedSurface.offset;
      const zPoint3d64f& s = loadedSurface.scale;
      // This applies to every TIFF read except the point-cloud path.
      if (Invalid(o.x) || Invalid(o.y) || Invalid(o.z) || Invalid(s.x) || Invalid(s.y) || Invalid(s.z)) {
        LogUserMessage(__LINE__, __FILE__, kUserError, kTool, "The offset and scale of the loaded surface is invalid.");
        TL_THROW(zERROR_PARAMETER, kOrigin);
      }
      const std::string intensity = local.IntensityPath();
      // A failed intensity image is only logged. The surface stays loaded and `loadStatus` stays
      // zOK, and statuses other than these two pass silently.
      if (local.intensityEnabled.Get() && !intensity.empty()) {
        const zStatus status = ZykHelper::LoadIntensityBmp(intensity, loadedSurface, allocator);
        if (status == zERROR_NOT_FOUND)
          LogUserMessage(__LINE__, __FILE__, kUserError, kTool, "Failed to load intensity BMP file.");
        else if (status == zERROR_PARAMETER)
          LogUserMessage(__LINE__, __FILE__, kUserError, kTool, "Intensity BMP size does not match surface size.");
      }
      return;
    }

    std::vector<uint8_t> bytes;
    if (const zStatus status = ReadWholeFile(path, bytes); status != zOK) {
      LogUserMessage(__LINE__, __FILE__, kUserError, kTool, "%s cannot be read: %s", LocalFileLoadTool::FileNameOf(path).c_str(),
                     WhyUnreadable(path).c_str());
      TL_THROW(status, kOrigin);
    }
    // Only all-lowercase or all-uppercase extensions match, so a mixed-case "Srf" has no reader
    // and is refused.
    if (extension == "srf" || extension == "SRF") check(ZykHelper::LoadSrfFileBuffer(bytes, loadedSurface, allocator));
    else if (extension == "sur" || extension == "SUR") check(ZykHelper::LoadSurFileBuffer(bytes, loadedSurface, allocator));
    else if (extension == "pcd" || extension == "PCD")
      check(ZykHelper::LoadPcdFileBuffer(bytes, loadedSurface, 0, nullptr, nullptr, allocator));
    else {
      LogUserMessage(__LINE__, __FILE__, kUserError, kTool, "%s: no surface reader for the extension \"%s\"",
                     LocalFileLoadTool::FileNameOf(path).c_str(), extension.c_str());
      TL_THROW(zERROR_PARAMETER, kOrigin);
    }
  } catch (const Tl::Exception& e) {
    loadStatus = e.Status();
    ClearLoadedData();
    loadedSurface.offset = {0.0, 0.0, 0.0};
    loadedSurface.scale = {1.0, 1.0, 1.0};
  }
}

} // namespace Nd::Tools
