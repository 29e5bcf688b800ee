// Program start: a writer to a console holds back a character cut by its buffer's end.
#include <gtest/gtest.h>
#include <string>
#include <zApi/zProgram.h>

namespace {

TEST(zApi_Program, CompleteUtf8LengthHoldsBackACutCharacter) {
  const struct {
    const char* name;
    std::string text;
    std::size_t complete;
  } cases[] = {
      {"empty", "", 0},
      {"ASCII", "abc", 3},
      {"two bytes whole", "a\xC3\xBC", 3},           // "aü"
      {"two bytes cut", "a\xC3", 1},
      {"three bytes whole", "\xE6\xB8\xAC", 3},      // "測"
      {"three bytes cut after one", "x\xE6", 1},
      {"three bytes cut after two", "x\xE6\xB8", 1},
      {"four bytes whole", "\xF0\x9F\x98\x80", 4},   // U+1F600
      {"four bytes cut after three", "\xF0\x9F\x98", 0},
      {"Greek then cut CJK", "\xCE\x94\xE6\xB8", 2}, // "Δ" and half of "測"
      {"stray continuation bytes", "a\x80\x80\x80\x80", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(zApi::CompleteUtf8Length(c.text), c.complete) << c.name;
}

} // namespace
