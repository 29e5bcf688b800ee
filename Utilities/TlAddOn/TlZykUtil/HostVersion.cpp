/*
 * Reads the file version of the host program from the version resource inside its file.
 * ReadFixedFileVersion tries every byte offset as the start of a block, checks the UTF-16
 * "VS_VERSION_INFO" key, the block and value lengths and the fixed-info signature, and returns the
 * first that passes. TlZykUtils_GetHostVersion turns the program's path into a native one, gets
 * the numbers from ProgramFileVersion and formats them as "a.b.c.d".
 */
#include "HostVersion.h"

#include <Tl/Exception.h>
#include <Tl/Object.h>
#include <algorithm>
#include <zApi/zArray.h>
#include <vector>
#include <zApi/zFile.h>
#include <zApi/zPath.h>

#include "HostFolder.h"
#include "LittleEndian.h"
#include "ProgramVersion.h"

namespace TlZykUtil {

namespace {

constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr size_t kFixedInfoSize = 52; // thirteen 32-bit words
// The block header (length, value length, type) precedes the key; the value starts at the next
// 32-bit boundary after the key and its terminating zero.
constexpr size_t kHeaderSize = 6;
constexpr char16_t kKey[] = u"VS_VERSION_INFO";
constexpr size_t kKeyBytes = sizeof(kKey); // with the terminating zero
// The key takes 32 bytes (15 characters and the zero), so (6 + 32 + 3) & ~3 = 40: the fixed
// information starts 40 bytes into the block.
constexpr size_t kValueOffset = (kHeaderSize + kKeyBytes + 3) & ~size_t{3};

// Compares the key character by character, zero included, as little-endian 16-bit units; the
// caller guarantees that `at` plus 32 bytes lies within `b`.
bool KeyAt(std::span<const uint8_t> b, size_t at) {
  for (size_t i = 0; i < kKeyBytes / 2; ++i)
    if (U16(b, at + 2 * i) != static_cast<uint16_t>(kKey[i])) return false;
  return true;
}

} // namespace

std::optional<std::array<uint16_t, 4>> ReadFixedFileVersion(std::span<const uint8_t> bytes) {
  // The size is checked before the subtraction below, so that lastBlock cannot wrap around for a
  // short input.
  if (bytes.size() < kValueOffset + kFixedInfoSize) return std::nullopt;
  // The last offset at which the header, the key and the 52 bytes of fixed information still fit.
  const size_t lastBlock = bytes.size() - (kValueOffset + kFixedInfoSize);
  for (size_t block = 0; block <= lastBlock; ++block) {
    if (!KeyAt(bytes, block + kHeaderSize)) continue;
    const size_t length = U16(bytes, block);
    const size_t valueLength = U16(bytes, block + 2);
    if (valueLength != kFixedInfoSize || length < kValueOffset + kFixedInfoSize) continue;
    // The declared length must also fit in what is left of the input, which rules out a match on
    // stray bytes near the end.
    if (length > bytes.size() - block) continue;
    const size_t value = block + kValueOffset;
    if (U32(bytes, value) != kFixedInfoSignature) continue;
    // Of the thirteen words, words 2 and 3 hold the version; for example ms = 0x00020005 and ls =
    // 0x00010003 give 2.5.1.3.
    const uint32_t ms = U32(bytes, value + 8);
    const uint32_t ls = U32(bytes, value + 12);
    return std::array<uint16_t, 4>{static_cast<uint16_t>(ms >> 16), static_cast<uint16_t>(ms & 0xFFFF),
                                   static_cast<uint16_t>(ls >> 16), static_cast<uint16_t>(ls & 0xFFFF)};
  }
  return std::nullopt;
}

std::string TlZykUtils_GetHostVersion(const std::string& folder) {
  const std::string program = HostProgramPath(folder);
  std::optional<std::array<uint16_t, 4>> version;
  // The native buffer leaves 4096 bytes beyond the path's own length for the conversion.
  std::vector<char> native(program.size() + 4096);
  if (zPath_ToNative(program.c_str(), native.data(), native.size()) == zOK) version = ProgramFileVersion(native.data());
  if (!version) TL_THROW_TEXT(zERROR_NOT_FOUND, "TlZykUtils_GetHostVersion", "TlPryx version could not be established");
  const auto& v = *version;
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}

} // namespace TlZykUtil
