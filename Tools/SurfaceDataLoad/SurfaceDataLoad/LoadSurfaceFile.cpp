// From a file path to the loaded surface: the reader chosen by the extension, TIFF placement from the
// tags or the Custom Config, and the intensity image.
#include <cfloat>
#include <cstdio>
#include <fstream>
#include <limits>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <zApi/zPath.h>

#include "SurfaceDataLoad.h"
#include "TiffMetadata.h"

namespace Nd::Tools {

namespace {

constexpr const char* kOrigin = "Nd::Tools::SurfaceDataLoad::LoadSurfaceFile";
constexpr uint64_t kUserError = Tl::Logging::LevelUserError;

// The whole file, or -999 when it cannot be opened, is empty, or is not read to its last byte.
zStatus ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  char native[4096];
  if (zPath_ToNative(path.c_str(), native, sizeof native) != zOK) return zERROR_NOT_FOUND;
  std::ifstream in(native, std::ios::binary);
  if (!in) return zERROR_NOT_FOUND;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0 || static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max() / 2) return zERROR_NOT_FOUND;
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  if (!in || in.gcount() != size) {
    bytes.clear();
    return zERROR_NOT_FOUND;
  }
  return zOK;
}

bool Invalid(double v) { return v == -DBL_MAX; }

} // namespace

void SurfaceDataLoad::LoadSurfaceFile(const std::string& path) {
  auto& local = params.loadFileLocal;
  loadStatus = zOK;
  try {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) {
      Tl::Logging::Tl_Log(__LINE__, __FILE__, kUserError, "SurfaceDataLoad", "Failed to find the file (%s)", path.c_str());
      surfaceExtension.clear();
      TL_THROW(zERROR_NOT_FOUND, kOrigin);
    }
    const std::string extension = path.substr(dot + 1);
    surfaceExtension = extension;
    // A decoder's refusal names the file and says why.
    auto check = [&](zStatus status) {
      if (status == zOK) return;
      if (!ZykHelper::LastDecodeError().empty())
        LogUserMessage(__LINE__, __FILE__, kUserError, "", "%s %s", LocalFileLoadTool::FileNameOf(path).c_str(),
                       ZykHelper::LastDecodeError().c_str());
      TL_THROW(status, kOrigin);
    };

    if (IsTiffExtension(extension)) {
      if (local.loadTifAsPointCloud.Get()) {
        check(ZykHelper::LoadTifFloatRGB(path, loadedSurface, allocator));
        return;
      }
      const TiffMetadata meta = ReadTiffMetadata(path);
      if (meta.pixelType == TiffPixelType::Unsupported) {
        LogUserMessage(__LINE__, __FILE__, kUserError, "", "Failed to read TIFF file or unsupported pixel format.");
        TL_THROW(zERROR_NOT_FOUND, kOrigin);
      }
      const bool isFloat = meta.pixelType == TiffPixelType::Float32;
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
          LogUserMessage(__LINE__, __FILE__, kUserError, "",
                         "32-bit TIFF requires GeoTIFF metadata or Custom Config (scale and offset).");
          TL_THROW(zERROR_PARAMETER, kOrigin);
        }
        check(ZykHelper::LoadTif32bits(path, isFloat, offset, scale, loadedSurface, allocator, meta.nullValue));
      } else {
        check(ZykHelper::LoadTif16bits(path, loadedSurface, allocator));
        if (geo || custom) {
          const double minZ = loadedSurface.minimum.z, maxZ = loadedSurface.maximum.z;
          if (geo) {
            loadedSurface.offset = meta.offset;
            loadedSurface.scale = meta.scale;
          }
          if (custom) {
            loadedSurface.offset = local.CustomOffsets();
            loadedSurface.scale = local.CustomScales();
          }
          const zPoint3d64f& o = loadedSurface.offset;
          const zPoint3d64f& s = loadedSurface.scale;
          const uint32_t lastColumn = loadedSurface.width - 1u, lastRow = loadedSurface.length - 1u;
          loadedSurface.minimum.x = o.x;
          loadedSurface.maximum.x = o.x + lastColumn * s.x;
          loadedSurface.minimum.y = o.y;
          loadedSurface.maximum.y = o.y + lastRow * s.y;
          loadedSurface.minimum.z = minZ * s.z + o.z;
          loadedSurface.maximum.z = maxZ * s.z + o.z;
        }
      }
      const zPoint3d64f& o = loadedSurface.offset;
      const zPoint3d64f& s = loadedSurface.scale;
      if (Invalid(o.x) || Invalid(o.y) || Invalid(o.z) || Invalid(s.x) || Invalid(s.y) || Invalid(s.z)) {
        LogUserMessage(__LINE__, __FILE__, kUserError, "", "The offset and scale of the loaded surface is invalid.");
        TL_THROW(zERROR_PARAMETER, kOrigin);
      }
      const std::string intensity = local.IntensityPath();
      if (local.intensityEnabled.Get() && !intensity.empty()) {
        const zStatus status = ZykHelper::LoadIntensityBmp(intensity, loadedSurface, allocator);
        if (status == zERROR_NOT_FOUND)
          LogUserMessage(__LINE__, __FILE__, kUserError, "", "Failed to load intensity BMP file.");
        else if (status == zERROR_PARAMETER)
          LogUserMessage(__LINE__, __FILE__, kUserError, "", "Intensity BMP size does not match surface size.");
      }
      return;
    }

    std::vector<uint8_t> bytes;
    if (const zStatus status = ReadWholeFile(path, bytes); status != zOK) TL_THROW(status, kOrigin);
    if (extension == "srf" || extension == "SRF") check(ZykHelper::LoadSrfFileBuffer(bytes, loadedSurface, allocator));
    else if (extension == "sur" || extension == "SUR") check(ZykHelper::LoadSurFileBuffer(bytes, loadedSurface, allocator));
    else if (extension == "pcd" || extension == "PCD")
      check(ZykHelper::LoadPcdFileBuffer(bytes, loadedSurface, 0, nullptr, nullptr, allocator));
    else TL_THROW(zERROR_PARAMETER, kOrigin);
  } catch (const Tl::Exception& e) {
    loadStatus = e.Status();
    ClearLoadedData();
    loadedSurface.offset = {0.0, 0.0, 0.0};
    loadedSurface.scale = {1.0, 1.0, 1.0};
  }
}

} // namespace Nd::Tools
