/*
 * Checks the reader of a program's fixed file version: it finds the version block by its UTF-16
 * key and answers nothing when the block is cut short, when its lengths disagree, when its
 * signature differs or when no block is there at all.
 */
#include <HostVersion.h>
#include <ZykFixtures.h>
#include <gtest/gtest.h>

namespace {

using Version = std::array<uint16_t, 4>;

// Hands the string's bytes to the reader as an unsigned byte view without copying them.
std::optional<Version> Read(const std::string& bytes) {
  return TlZykUtil::ReadFixedFileVersion({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

TEST(TlZykUtil_HostVersion, FixedFileInformationIsReadWithinBounds) {
  const std::string good = ZykFixtures::HostProgramBytes(1, 2, 3, 4);
  // The key follows the block's three 16-bit fields, so `block` is where its length field starts.
  // 6 field bytes, 32 key bytes, 2 padding bytes and 52 value bytes make the 92 that the two cut
  // cases turn on.
  const size_t block = good.find(std::string("V\0S\0_\0", 6)) - 6;
  auto patched = [&](size_t at, std::string bytes) {
    std::string b = good;
    b.replace(block + at, bytes.size(), bytes);
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<Version> version;
  } cases[] = {
      {"program file", good, Version{1, 2, 3, 4}},
      {"large numbers", ZykFixtures::HostProgramBytes(65535, 0, 7, 65534), Version{65535, 0, 7, 65534}},
      {"block at the very end", good.substr(0, block + 92), Version{1, 2, 3, 4}},
      {"block cut short", good.substr(0, block + 91), std::nullopt},
      {"length beyond the file", patched(0, std::string("\xFF\x7F", 2)), std::nullopt},
      {"length too small for the value", patched(0, std::string("\x20\x00", 2)), std::nullopt},
      {"value length not 52", patched(2, std::string("\x34\x01", 2)), std::nullopt},
      {"wrong signature", patched(40, std::string("\xBD\x04\xEF\xFF", 4)), std::nullopt},
      {"second block good", patched(40, std::string("\0\0\0\0", 4)) + good, Version{1, 2, 3, 4}},
      {"nothing", std::string(200, 'x'), std::nullopt},
      {"empty", "", std::nullopt},
      {"key alone", std::string("V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0\0\0", 32), std::nullopt},
  };
  // Each case is named in the failure message, since all of them share one assertion.
  for (const Case& c : cases) EXPECT_EQ(Read(c.bytes), c.version) << c.name;
}

} // namespace
