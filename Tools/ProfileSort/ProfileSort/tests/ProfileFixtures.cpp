/*
 * Builds raw profile messages for the tests from a MessageSpec, and gives small file helpers that
 * list the files below a folder, read a file's bytes and print bytes as hex. MakeProfileMessage
 * constructs the message, copies the points and any intensities into it, then sets time, encoder,
 * offset and scale, and throws std::runtime_error at the first call that does not return zOK.
 */
#include "ProfileFixtures.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <TlVision/TlVision.h>

namespace fs = std::filesystem;

namespace ProfileSortTesting {

Tl::Object MakeProfileMessage(const MessageSpec& spec) {
  Tl::Object msg;
  // An empty intensity vector gives a message without an intensity buffer; otherwise the buffer is
  // built with points.size() entries and spec.intensities is copied into it.
  const bool withIntensity = !spec.intensities.empty();
  if (TvProfileMsg_Construct(msg.Out(), spec.points.size(), withIntensity, nullptr) != zOK)
    throw std::runtime_error("cannot construct a profile message");
  std::copy(spec.points.begin(), spec.points.end(), TvProfileMsg_Points(msg.Get()));
  if (withIntensity) std::copy(spec.intensities.begin(), spec.intensities.end(), TvProfileMsg_Intensity(msg.Get()));
  // The || chain stops at the first setter that fails, so the later setters are not called.
  if (TvDataMsg_SetTime(msg.Get(), spec.time) != zOK || TvDataMsg_SetEncoder(msg.Get(), spec.encoder) != zOK ||
      TvProfileMsg_SetOffset(msg.Get(), spec.offset) != zOK || TvProfileMsg_SetScale(msg.Get(), spec.scale) != zOK)
    throw std::runtime_error("cannot fill a profile message");
  return msg;
}

std::vector<std::string> ListFiles(const fs::path& folder) {
  std::vector<std::string> names;
  // A missing folder gives an empty list instead of an exception from the directory iterator.
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
  // Sorting makes the list independent of the order the directory iteration returns.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    // High nibble first, so the byte 0x3c prints as "3c".
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

} // namespace ProfileSortTesting
