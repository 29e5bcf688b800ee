/*
 * Google Test cases for the code images support. They check that the encoders' grids carry each
 * symbology's fixed patterns and sizes, and that Darkness and MakeCodeSurface put modules where
 * the layout says, in world coordinates and in raw heights. They also check that Label places
 * caption, rules and arrow around the code and turns them with it. Expected raw values follow from
 * SurfaceSpec's defaults: base 1.0 and depth 0.2 at z scale 0.001, with intensities 20 and 235.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <codes/CodeSurfaces.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>

namespace {

using namespace CodeImages;

TEST(CodeImages_Encoders, GridsCarryTheSymbolsFinderPatterns) {
  const ModuleGrid dm = EncodeDataMatrix("HELLO 123");
  ASSERT_GT(dm.rows, 0);
  EXPECT_EQ(dm.rows, dm.cols);
  // DataMatrix: solid left column and bottom row, alternating top row and right column.
  for (int i = 0; i < dm.rows; ++i) {
    EXPECT_TRUE(dm.Dark(i, 0)) << "left column, row " << i;
    EXPECT_TRUE(dm.Dark(dm.rows - 1, i)) << "bottom row, column " << i;
    EXPECT_EQ(dm.Dark(0, i), i % 2 == 0) << "top row, column " << i;
  }
  // sizeIndex 4 overrides the automatic choice of the smallest square symbol.
  EXPECT_EQ(EncodeDataMatrix("AB", 4).rows, 18) << "size index 4 is the 18 x 18 symbol";

  const ModuleGrid qr = EncodeQR("HELLO");
  EXPECT_EQ(qr.rows, 21);
  // The finder pattern's dark ring and light gap at the top left.
  EXPECT_TRUE(qr.Dark(0, 0) && qr.Dark(0, 6) && qr.Dark(6, 0) && qr.Dark(3, 3));
  EXPECT_FALSE(qr.Dark(1, 1));
  // The text is over 1000 bytes, so EncodeQR uses level L here.
  EXPECT_GT(EncodeQR(std::string(2953, 'a')).rows, 170) << "the largest payload fits";

  const ModuleGrid c128 = EncodeLinear(LinearCode::Code128, "ABC-1234");
  EXPECT_EQ(c128.rows, 1);
  // Column 0 is dark because EncodeLinear trims the grid to its first bar.
  EXPECT_TRUE(c128.Dark(0, 0));
  EXPECT_GT(c128.cols, 80);
  EXPECT_GE(EncodeLinear(LinearCode::Ean13, "400638133393").cols, 95);
}

TEST(CodeImages_Surfaces, LayoutsSampleIntoImagesAndSurfaces) {
  // The aggregate order is grid, centreX, centreY, module.
  CodeLayout l{EncodeDataMatrix("HELLO"), 5.0, 5.0, 0.5};
  // The top-left module is dark (left column), the one beside it on the top row light.
  const double half = l.grid.rows * 0.25;
  EXPECT_EQ(Darkness(l, 5.0 - half + 0.25, 5.0 - half + 0.25, 0.1, 0.1), 1.0);
  EXPECT_EQ(Darkness(l, 5.0 - half + 0.75, 5.0 - half + 0.25, 0.1, 0.1), 0.0);
  l.angleDeg = 180;
  EXPECT_EQ(Darkness(l, 5.0 - half + 0.25, 5.0 - half + 0.25, 0.1, 0.1), 1.0) << "bottom-right after a half turn";
  // After the half turn, this point reads grid row 1, column 0, which lies in the solid left
  // column.
  EXPECT_EQ(Darkness(l, 5.0 + half - 0.25, 5.0 + half - 0.75, 0.1, 0.1), 1.0);

  SurfaceSpec spec;
  spec.cols = spec.rows = 100;
  spec.holeX = 1;
  spec.holeY = 1;
  spec.holeRadius = 0.5;
  spec.intensity = true;
  l.angleDeg = 0;
  // The 100 by 100 grid at 0.1 spacing covers world 0 to 9.9, so an index times 0.1 is its world
  // position.
  Tl::Object s = MakeCodeSurface(l, spec);
  zArray2 h = TvSurfaceMsg_PointsArray(s.Get(), 0);
  const auto at = [&](int r, int c) { return *static_cast<z16s*>(zArray2_Item(h, r, c)); };
  // Index (10, 10) is world (1, 1), the hole's centre.
  EXPECT_EQ(at(10, 10), -32768) << "inside the hole";
  EXPECT_EQ(at(99, 99), 1000) << "light surface at base height";
  // The top-left module's centre in indices. Row and column match because the square code is
  // centred at (5, 5).
  const int r0 = static_cast<int>((5.0 - half + 0.25) / 0.1), c0 = r0;
  EXPECT_EQ(at(r0, c0), 1200) << "a dark module raised by the depth";
  EXPECT_EQ(*static_cast<z8u*>(zArray2_Item(TvSurfaceMsg_IntensityArray(s.Get(), 0), r0, c0)), 20);
}

TEST(CodeImages_Surfaces, LabelsStandBesideTheCodeAndTurnWithIt) {
  const ModuleGrid text = TextGrid("LOT 42", 24);
  ASSERT_GT(text.cols, 3 * text.rows) << "a line of text is wider than high";
  EXPECT_GE(std::count(text.dark.begin(), text.dark.end(), 1), text.rows) << "it carries ink";

  CodeLayout code{EncodeDataMatrix("LABEL"), 10.0, 10.0, 0.5};
  LabelSpec label;
  label.caption = "LOT 42";
  label.gap = 2;
  const std::vector<CodeLayout> level = Label(code, label);
  ASSERT_EQ(level.size(), 5u) << "the code, its caption, two rules and an arrow";
  const double half = code.grid.rows * code.module / 2, gap = label.gap * code.module;
  // Nothing but the code within its gap; the caption below it, the first rule above it.
  const auto darkAt = [](const std::vector<CodeLayout>& layouts, size_t from, double x, double y) {
    double d = 0;
    for (size_t i = from; i < layouts.size(); ++i) d = std::max(d, Darkness(layouts[i], x, y, 0.05, 0.05));
    return d;
  };
  for (double t = -half - gap * 0.9; t <= half + gap * 0.9; t += 0.1) {
    EXPECT_EQ(darkAt(level, 1, 10 + t, 10 - half - gap * 0.9), 0.0) << t;
    EXPECT_EQ(darkAt(level, 1, 10 - half - gap * 0.9, 10 + t), 0.0) << t;
  }
  EXPECT_GT(level[1].centreY, 10 + half + gap);
  // The upper rule's centre is one gap plus half its thickness above the code's top edge.
  EXPECT_NEAR(level[2].centreY, 10 - half - gap - label.rule * code.module / 2, 1e-9);
  EXPECT_LT(level[4].centreX, 10 - half - gap);
  // A quarter turn takes the caption to the code's side.
  code.angleDeg = 90;
  const std::vector<CodeLayout> turned = Label(code, label);
  EXPECT_NEAR(turned[1].centreY, 10, 1e-9);
  // A 90 degree turn maps the caption's offset v down the code to an offset of minus v in world x.
  EXPECT_NEAR(turned[1].centreX, 10 - (level[1].centreY - 10), 1e-9);
  // Beside a one-dimensional code the arrow stays outside its ten modules of quiet zone.
  CodeLayout bars{EncodeLinear(LinearCode::Code128, "ABC"), 10.0, 10.0, 0.2};
  bars.barHeight = 3;
  const std::vector<CodeLayout> linear = Label(bars, label);
  // The arrow's right edge (its centre plus 15 dots of side / 15 over two) must stay 10 modules
  // left of the bars.
  EXPECT_LE(linear.back().centreX + linear.back().module * 15 / 2, 10 - bars.grid.cols * 0.2 / 2 - 10 * 0.2 + 1e-9);
}

} // namespace
