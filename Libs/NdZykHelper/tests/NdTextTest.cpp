// The tools' text lookup: the translation of the "nd" domain when there is a non-empty one, else the
// text itself; never null.
#include <NdZykHelper/NdText.h>

#include <string>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>

namespace {

using Nd::Tools::NdText;

TEST(NdZykHelper_NdText, TranslationOrTheTextItself) {
  Tl::Testing::CatalogueFiller catalogue;
  catalogue.Add("nd", "Width", "Breite").Add("nd", "Blank", "").Add("other", "Height", "Hoehe");
  catalogue.Add("nd", "sensor", "Decoded", "Gelesen").Add("nd", "sensor", "Empty", "");
  struct Case {
    const char* context; // null: the plain domain
    const char* msgid;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, "Width", "Breite"},    {nullptr, "Depth", "Depth"},    {nullptr, "Blank", "Blank"},
      {nullptr, "Height", "Height"},   {nullptr, nullptr, ""},          {"sensor", "Decoded", "Gelesen"},
      {"sensor", "Width", "Width"},    {"sensor", "Empty", "Empty"},    {"sensor", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.context ? c.context : "-") + "/" + (c.msgid ? c.msgid : "(null)"));
    const char* text = c.context ? NdText(c.context, c.msgid) : NdText(c.msgid);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, c.expected);
  }
}

} // namespace
