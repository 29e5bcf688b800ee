// Names on their way to and from wide-character calls keep every character, or are refused whole.
#include <gtest/gtest.h>
#include <string>
#include <zApi/zWideText.h>

namespace {

TEST(zApi_WideText, KeepsEveryCharacter) {
  for (const char* text : {"", "lib/zyk.dll", "lib/\u0394\u03bf\u03ba\u03b9\u03bc\u03ae.dll", "\u6e2c\u5b9a",
                           "caf\u00e9 cafe\u0301", "\U0001F600\U00010428", "\u03c3x \u212a \ufffd"}) {
    SCOPED_TRACE(text);
    const auto wide = zApi::WideText(text);
    ASSERT_TRUE(wide);
    EXPECT_EQ(zApi::Utf8Text(*wide), std::string(text));
  }
  // One unit per character below U+10000; above it two where wchar_t is 16 bits wide.
  EXPECT_EQ(zApi::WideText("\u03c3\u6e2c")->size(), 2u);
  EXPECT_EQ(zApi::WideText("\U0001F600")->size(), sizeof(wchar_t) == 2 ? 2u : 1u);
  EXPECT_EQ(zApi::WideText("\u03c3")->at(0), static_cast<wchar_t>(0x03C3));
}

TEST(zApi_WideText, RefusesWhatIsNoText) {
  for (const std::string& bad : {std::string("caf\xE9"), std::string("\xC0\xAF"), std::string("\xED\xA0\x80"),
                                std::string("a\0b", 3), std::string("\xF0\x9F\x98")}) {
    EXPECT_FALSE(zApi::WideText(bad)) << bad;
  }
  EXPECT_FALSE(zApi::Utf8Text(std::wstring(1, static_cast<wchar_t>(0xD800))));
  EXPECT_FALSE(zApi::Utf8Text(std::wstring(L"a\0b", 3)));
}

} // namespace
