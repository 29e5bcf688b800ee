/*
 * Helpers for host-side tests. BinDir and TestToolLibrary find built binaries through ZYK_BIN_DIR,
 * and TempDir owns a scratch folder for its own lifetime. WriteText and ReadText move whole files
 * byte for byte, LongPathBelow builds a path of an exact length, and ListNames lists a folder in
 * sorted order. SampleSurface builds a small surface with known heights.
 */
#include <host/HostTestSupport.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <os/HostOs.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

namespace fs = std::filesystem;

namespace TlPryxTest {

fs::path BinDir() {
  const char* dir = std::getenv("ZYK_BIN_DIR");
  // An empty value counts as unset.
  if (!dir || !*dir) throw std::runtime_error("ZYK_BIN_DIR is not set; run the tests through ctest");
  return dir;
}

fs::path TestToolLibrary() {
  std::string name(TlPryx::Os::kLibraryPrefix);
  name.append("ZykAppTestTool").append(TlPryx::Os::kLibrarySuffix);
  return BinDir() / name;
}

TempDir::TempDir() : path_(ZykTest::MakeTempFolder("tlpryx-test")) {}

// Through the platform, whose walk reaches paths past 260 characters (MinGW's directory iterators do not).
TempDir::~TempDir() {
  std::error_code error;
  // The fallback takes an error code, so the destructor does not throw.
  if (!zApi::RemoveTree(zApi::PathText(path_))) fs::remove_all(path_, error);
}

void WriteText(const fs::path& file, const std::string& text) {
  // Binary mode writes line endings exactly as given.
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string LongPathBelow(const std::string& base, size_t length) {
  std::string text = base;
  while (text.size() + 50 < length) text += "/Messreihe-0123456789-abcdefghijklmnopqrstuvwxyz-Aa";
  return text + "/" + std::string(length - text.size() - 1, 'z');
}

std::vector<std::string> ListNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // The error code turns a missing folder into an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  // Sorted so that results do not depend on the file system's order.
  std::sort(names.begin(), names.end());
  return names;
}

TlPryx::SurfaceImage SampleSurface(uint32_t width, uint32_t length, bool withIntensity) {
  TlPryx::SurfaceImage surface;
  surface.width = width;
  surface.length = length;
  surface.offset = {5.0, 7.0, 3.0};
  surface.scale = {0.1, 0.2, 0.002};
  for (uint32_t r = 0; r < length; ++r)
    for (uint32_t c = 0; c < width; ++c) surface.heights.push_back(static_cast<int16_t>(-300 + 7 * r + 3 * c));
  // Index 1 is row 0, column 1, so tests see one null point among known values.
  surface.heights[1] = TlPryx::kNullHeight;
  if (withIntensity)
    for (size_t i = 0; i < surface.PointCount(); ++i) surface.intensities.push_back(static_cast<uint8_t>(i * 11));
  return surface;
}

} // namespace TlPryxTest
