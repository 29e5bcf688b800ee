/*
 * Tests three helpers of the OCR result: trimming line feeds off the end of the engine's text in
 * place, comparing a text with an expected one while skipping blanks, and building the graphic
 * whose single label shows the text at a given point.
 */
#include <gtest/gtest.h>
#include <string>
#include <TlVision/TlVision.h>

#include "OcrResult.h"

namespace {

using namespace Nd::Tools;

TEST(SurfaceOcr_Result, TrailingLineFeedsAreTrimmed) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"AB12\n", "AB12"}, {"AB\n\n\n", "AB"}, {"A\nB\n", "A\nB"}, {"\n\n", ""}, {"", ""}, {"AB \n", "AB "},
               {"AB\r\n", "AB\r"}};
  for (const auto& c : cases) {
    std::string text = c.in;
    // Trims in place through the writable buffer and removes only '\n' at the end: "AB\r\n" keeps
    // its carriage return and "AB \n" keeps its space.
    TrimTrailingLineFeeds(text.data());
    EXPECT_STREQ(text.c_str(), c.out) << c.in;
  }
  TrimTrailingLineFeeds(nullptr); // an absent text stays absent
}

TEST(SurfaceOcr_Result, MatchingIgnoresSpacesAndLineFeedsOnly) {
  const struct {
    const char* text;
    const char* expected;
    bool match;
  } cases[] = {
      {"LOT 42", "LOT42", true},       {"LOT\n42", "LOT 42 ", true}, {"LOT42\n", "LOT42 ", true},
      {"LOT42", "lot42", false},       {"LOT\t42", "LOT42", false},  {"LOT42\r", "LOT42", false},
      {"", " \n ", true},              {"LOT4", "LOT42", false},
  };
  // Only ' ' and '\n' are skipped on both sides, so case, tabs and '\r' still count, and a missing
  // character makes the texts differ.
  for (const auto& c : cases) EXPECT_EQ(MatchesIgnoringBlanks(c.text, c.expected), c.match) << c.text << "|" << c.expected;
}

TEST(SurfaceOcr_Result, GraphicLabelShowsTheTextOrNull) {
  const zPoint3d64f at{1.5, -2.0, 0.25};
  // An empty text and a null text both show as "[NULL]", and the label's z comes from the given
  // point.
  for (const auto& [text, shown] : {std::pair<const char*, const char*>{"LOT 42", "LOT 42"}, {"", "[NULL]"},
                                    {nullptr, "[NULL]"}}) {
    const Tl::Object graphic = ConstructGraphic(text, at, nullptr);
    ASSERT_EQ(TpGraphic_LabelCount(graphic.Get()), 1u);
    const TpGraphicLabel label = TpGraphic_LabelAt(graphic.Get(), 0);
    EXPECT_STREQ(TpGraphicLabel_Text(label), shown);
    EXPECT_DOUBLE_EQ(TpGraphicLabel_Position(label).z, 0.25);
  }
}

} // namespace
