#include <array>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <Tl/Exception.h>

#include "Binarization.h"
#include "OcrTestSupport.h"
#include <tl/ExpectTlThrow.h>

namespace {

using namespace Nd::Tools;
using OcrTesting::Binary;
using OcrTesting::Grey;
using OcrTesting::Rows;
using Strings = std::vector<std::string>;

TEST(SurfaceOcr_Threshold, FixedKeepsNullsOutOfTheForeground) {
  const PixPtr grey = Grey({{0, 126, 127, 128, 254, 255}});
  const struct {
    int32_t threshold;
    const char* expected;
  } cases[] = {{128, "##...."}, {0, "#####."}, {255, "......"}, {1, "####.."}};
  for (const auto& c : cases) {
    const PixPtr binary = Threshold(grey.get(), ThresholdMode::Fixed, 15, 1.0, c.threshold);
    EXPECT_EQ(Rows(binary.get()), Strings{c.expected}) << c.threshold;
  }
}

TEST(SurfaceOcr_Threshold, OtsuSplitsWithoutTheNullLevel) {
  // Few dark points, many mid-grey ones and many nulls: counted, the nulls would pull the split above
  // the mid-grey and turn the whole region into text.
  std::vector<uint8_t> row(60, 255);
  for (int i = 0; i < 25; ++i) row[static_cast<size_t>(i)] = 120;
  for (int i = 25; i < 30; ++i) row[static_cast<size_t>(i)] = 20;
  const PixPtr binary = Threshold(Grey({row}).get(), ThresholdMode::Otsu, 15, 1.0, 128);
  EXPECT_EQ(Rows(binary.get()), Strings{std::string(25, '.') + "#####" + std::string(30, '.')});

  // Only nulls: no text, and no failure.
  const PixPtr none = Threshold(Grey({{255, 255}, {255, 255}}).get(), ThresholdMode::Otsu, 15, 1.0, 128);
  EXPECT_EQ(Rows(none.get()), (Strings{"..", ".."}));
  // Equal valid levels: the null bin plays no part, nulls stay background.
  const PixPtr flat = Threshold(Grey({{90, 90, 255, 90}}).get(), ThresholdMode::Otsu, 15, 1.0, 128);
  EXPECT_EQ(Rows(flat.get())[0][2], '.');
}

// The mean of the non-null pixels in the window, by brute force; -1 when there are none.
int64_t WindowSum(const std::vector<std::vector<uint8_t>>& g, int r, int c, int hw, int hh, int64_t* n) {
  int64_t sum = 0;
  *n = 0;
  for (int y = r - hh; y <= r + hh; ++y)
    for (int x = c - hw; x <= c + hw; ++x) {
      if (y < 0 || x < 0 || y >= static_cast<int>(g.size()) || x >= static_cast<int>(g[0].size())) continue;
      const uint8_t v = g[static_cast<size_t>(y)][static_cast<size_t>(x)];
      if (v == 255) continue;
      sum += v;
      ++*n;
    }
  return sum;
}

std::vector<std::vector<uint8_t>> RandomGrey(int w, int h, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::vector<uint8_t>> g(static_cast<size_t>(h), std::vector<uint8_t>(static_cast<size_t>(w)));
  for (auto& row : g)
    for (auto& v : row) v = random() % 4 == 0 ? 255 : static_cast<uint8_t>(random() % 255);
  // One fully null block, so that some windows hold no valid pixel.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) g[static_cast<size_t>(y)][static_cast<size_t>(x)] = 255;
  return g;
}

TEST(SurfaceOcr_Threshold, MaskedBlockMeanMatchesBruteForce) {
  const auto g = RandomGrey(23, 17, 7);
  const PixPtr grey = Grey(g);
  for (const auto& [hw, hh] : {std::pair{2, 1}, std::pair{0, 0}, std::pair{3, 3}}) {
    const PixPtr mean = BlockconvGrayMasked(grey.get(), hw, hh, false);
    ASSERT_TRUE(mean);
    ASSERT_EQ(pixGetWidth(mean.get()), 23);
    ASSERT_EQ(pixGetHeight(mean.get()), 17);
    for (int r = 0; r < 17; ++r)
      for (int c = 0; c < 23; ++c) {
        int64_t n = 0;
        const int64_t sum = WindowSum(g, r, c, hw, hh, &n);
        l_uint32 got = 0;
        pixGetPixel(mean.get(), c, r, &got);
        if (n == 0) {
          EXPECT_EQ(got, 0u) << r << "," << c;
          continue;
        }
        // The reciprocal is used in single precision: an exact quotient may come out one lower.
        const int64_t exact = sum / n;
        EXPECT_TRUE(got == exact || (sum % n == 0 && got + 1 == exact)) << r << "," << c << ": " << got << " vs " << exact;
      }
  }
  // With a border of its own the result loses the frame: each window lies wholly inside the image.
  for (const auto& [hw, hh] : {std::pair{2, 1}, std::pair{0, 0}, std::pair{3, 4}}) {
    const PixPtr mean = BlockconvGrayMasked(grey.get(), hw, hh, true);
    ASSERT_TRUE(mean);
    ASSERT_EQ(pixGetWidth(mean.get()), 23 - 2 * hw - 2);
    ASSERT_EQ(pixGetHeight(mean.get()), 17 - 2 * hh - 2);
    for (int r = 0; r < pixGetHeight(mean.get()); ++r)
      for (int c = 0; c < pixGetWidth(mean.get()); ++c) {
        int64_t n = 0;
        const int64_t sum = WindowSum(g, r + hh + 1, c + hw + 1, hw, hh, &n);
        l_uint32 got = 0;
        pixGetPixel(mean.get(), c, r, &got);
        const int64_t exact = n == 0 ? 0 : sum / n;
        EXPECT_TRUE(got == exact || (n != 0 && sum % n == 0 && got + 1 == exact)) << r << "," << c;
      }
  }
  // Below 2 x 2 there is none.
  EXPECT_FALSE(BlockconvGrayMasked(Grey({{1, 2, 3}}).get(), 1, 1, true));
}

TEST(SurfaceOcr_Threshold, LocalComparesWithTheShrunkenWindowMean) {
  // 12 x 9: the default half window 15 shrinks to min((12 - 1) / 2 - 1, (9 - 1) / 2 - 1) = 3.
  const auto g = RandomGrey(12, 9, 3);
  const PixPtr binary = Threshold(Grey(g).get(), ThresholdMode::Local, 15, 1.0, 128);
  ASSERT_TRUE(binary);
  int foreground = 0;
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 12; ++c) {
      int64_t n = 0;
      const int64_t sum = WindowSum(g, r, c, 3, 3, &n);
      const int64_t mean = n ? sum / n : 0;
      const uint8_t v = g[static_cast<size_t>(r)][static_cast<size_t>(c)];
      l_uint32 bit = 0;
      pixGetPixel(binary.get(), c, r, &bit);
      foreground += static_cast<int>(bit);
      if (v == 255) {
        EXPECT_EQ(bit, 0u);
      } else if (v + 1 < mean) {
        EXPECT_EQ(bit, 1u) << r << "," << c;
      } else if (v > mean) {
        EXPECT_EQ(bit, 0u) << r << "," << c;
      }
    }
  EXPECT_GT(foreground, 0);
  // A larger multiplier lowers the threshold: never more text.
  const PixPtr lower = Threshold(Grey(g).get(), ThresholdMode::Local, 15, 2.0, 128);
  l_int32 before = 0, after = 0;
  pixCountPixels(binary.get(), &before, nullptr);
  pixCountPixels(lower.get(), &after, nullptr);
  EXPECT_LT(after, before);
  // Under 3 pixels the window is the pixel itself (no text); a single row or column has no mean.
  EXPECT_EQ(Rows(Threshold(Grey({{5, 9}, {7, 1}}).get(), ThresholdMode::Local, 15, 1.0, 128).get()),
            (Strings{"..", ".."}));
  EXPECT_TL_THROW(Threshold(Grey({{5, 9}}).get(), ThresholdMode::Local, 15, 1.0, 128), zFAIL, "no local mean");
}

TEST(SurfaceOcr_Threshold, RefusesWhatCannotBeThresholded) {
  const PixPtr grey = Grey({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  EXPECT_TL_THROW(Threshold(grey.get(), static_cast<ThresholdMode>(3), 15, 1.0, 128), zERROR_UNSUPPORTED, "");
  EXPECT_TL_THROW(Threshold(grey.get(), ThresholdMode::Local, 15, 0.0, 128), zERROR_PARAMETER, "multiplier");
  EXPECT_TL_THROW(Threshold(nullptr, ThresholdMode::Otsu, 15, 1.0, 128), zERROR_PARAMETER, "");
}

struct Filters {
  std::array<FilterParams, SurfaceOcrParams::kFilterGroups> groups;
  FilterParams& operator[](size_t i) { return groups[i]; }
};

TEST(SurfaceOcr_RefineBinary, ClipsToTheForegroundAndFramesIt) {
  Filters f;
  PixPtr pix = Binary({"......", "...##.", "....#.", "......"});
  ClipBox clip;
  RefineBinary(f.groups, 1, false, pix, &clip);
  ASSERT_TRUE(pix);
  EXPECT_EQ(pixGetWidth(pix.get()), 2 + 2 * kTextBorder);
  EXPECT_EQ(pixGetHeight(pix.get()), 2 + 2 * kTextBorder);
  EXPECT_EQ(clip.x, 3);
  EXPECT_EQ(clip.y, 1);
  const auto rows = Rows(pix.get());
  EXPECT_EQ(rows[10].substr(9, 4), ".##.");
  EXPECT_EQ(rows[11].substr(9, 4), "..#.");
  EXPECT_EQ(rows[0], std::string(22, '.'));

  PixPtr blank = Binary({"....", "...."});
  RefineBinary(f.groups, 1, false, blank, &clip);
  EXPECT_FALSE(blank);
  EXPECT_EQ(clip.width, 0);
}

// The rows of the refined image without its frame.
Strings Refined(Filters& f, int32_t count, const Strings& in) {
  PixPtr pix = Binary(in);
  RefineBinary(f.groups, count, true, pix);
  Strings rows = Rows(pix.get());
  Strings inner;
  for (size_t r = kTextBorder; r + kTextBorder < rows.size(); ++r)
    inner.push_back(rows[r].substr(kTextBorder, rows[r].size() - 2 * kTextBorder));
  return inner;
}

TEST(SurfaceOcr_RefineBinary, SizeFiltersKeepTheirBoundsInclusive) {
  const Strings image = {"###.##.#", "###.##.#", "###.....", "........"};
  struct Case {
    const char* name;
    FilterType type;
    int32_t min, max;
    Strings expected;
  };
  const Case cases[] = {
      {"width 2..3", FilterType::WidthRange, 2, 3, {"###.##", "###.##", "###..."}},
      {"width 3..3", FilterType::WidthRange, 3, 3, {"###", "###", "###"}},
      {"height 2..2", FilterType::HeightRange, 2, 2, {"##.#", "##.#"}},
      {"area 4..6", FilterType::AreaRange, 4, 6, {"##", "##"}},
      {"area 2..9", FilterType::AreaRange, 2, 9, {"###.##.#", "###.##.#", "###....."}},
      // A minimum above its maximum removes everything: nothing is left to read.
      {"width 5..4", FilterType::WidthRange, 5, 4, {}},
  };
  for (const auto& c : cases) {
    Filters f;
    f[0].filterType = c.type;
    for (auto* min : {&f[0].minWidth, &f[0].minHeight, &f[0].minArea}) *min = c.min;
    for (auto* max : {&f[0].maxWidth, &f[0].maxHeight, &f[0].maxArea}) *max = c.max;
    EXPECT_EQ(Refined(f, 1, image), c.expected) << c.name;
  }
}

TEST(SurfaceOcr_RefineBinary, MorphologyAndFilterChains) {
  Filters f;
  f[0].filterType = FilterType::Closing;
  f[0].kernelSizeX = 3;
  f[0].kernelSizeY = 1;
  EXPECT_EQ(Refined(f, 1, {"......", ".#.#..", "......"}), Strings{"###"});
  // Dilation then a width filter: the second step sees the first step's result.
  f[0].filterType = FilterType::Dilation;
  f[0].kernelSizeY = 3;
  f[1].filterType = FilterType::WidthRange;
  f[1].minWidth = 4;
  f[1].maxWidth = 9;
  EXPECT_EQ(Refined(f, 2, {"..........", ".#.#....#.", ".........."}), (Strings{"#####", "#####", "#####"}));
  f[0].kernelSizeY = 1;
  EXPECT_EQ(Refined(f, 2, {"..........", ".#.#....#.", ".........."}), Strings{"#####"});
  // Only the first `count` groups apply.
  EXPECT_EQ(Refined(f, 1, {"..........", ".#.#....#.", ".........."}), Strings{"#####..###"});

  f[0].filterType = static_cast<FilterType>(9);
  PixPtr pix = Binary({"#"});
  EXPECT_TL_THROW(RefineBinary(f.groups, 1, true, pix), zERROR_UNSUPPORTED, "");
}

TEST(SurfaceOcr_TextLimits, ForegroundBeyondWhatATextHoldsIsNamed) {
  // Plain 1 bpp images, cheap even where they are large: the limits are checked before any pass.
  const auto blank = [](l_int32 w, l_int32 h) { return PixPtr(pixCreate(w, h, 1)); };
  PixPtr dots = blank(300, 300);
  for (l_int32 y = 0; y < 300; y += 2)
    for (l_int32 x = 0; x < 300; x += 2)
      if (x / 2 + (y / 2) * 150 < kMaxTextComponents + 1) pixSetPixel(dots.get(), x, y, 1);
  PixPtr fewer = blank(300, 300);
  for (l_int32 y = 0; y < 300; y += 2)
    for (l_int32 x = 0; x < 300; x += 2)
      if (x / 2 + (y / 2) * 150 < kMaxTextComponents) pixSetPixel(fewer.get(), x, y, 1);
  PixPtr text = Binary({"..........", ".##..#.#..", ".#.#.###..", ".##..#.#..", ".........."});
  PixPtr tall = blank(1, kMaxTextSide + 1), wide = blank(kMaxTextSide, 2), large = blank(8193, 8192);
  PixPtr largest = blank(8192, 8192);
  const struct {
    const char* name;
    PIX* pix;
    const char* reason; // empty: may be read
  } cases[] = {
      {"letters", text.get(), ""},
      {"as many pieces as a text may have", fewer.get(), ""},
      {"one piece more", dots.get(), "5001 connected components, more than the 5000"},
      {"a side too tall", tall.get(), "1 x 32768 pixels, more than the engine's 32767 on a side"},
      {"the widest side", wide.get(), ""},
      {"the largest image", largest.get(), ""},
      {"a column more", large.get(), "8193 x 8192 pixels, more than the 67108864 pixels"},
      {"nothing", nullptr, "no text pixel"},
  };
  for (const auto& c : cases) {
    const std::string why = NotTextReason(c.pix);
    if (*c.reason == 0) EXPECT_EQ(why, "") << c.name;
    else EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
}

// A deadline that passed before the stage began.
PreparationBounds Passed() {
  return PreparationBounds(PreparationBounds::Clock::now() - std::chrono::seconds(1), "the time passed");
}

TEST(SurfaceOcr_Preparation, StagesStopOnceTheDeadlinePassed) {
  const PixPtr grey = Grey(RandomGrey(40, 30, 3));
  const PreparationBounds passed = Passed();
  EXPECT_TL_THROW(Threshold(grey.get(), ThresholdMode::Local, 15, 1.0, 0, &passed), zFAIL,
                  "the time passed while the local threshold");
  EXPECT_TL_THROW(BlockconvGrayMasked(grey.get(), 3, 3, false, &passed), zFAIL, "the time passed while");
  Filters f;
  f[0].filterType = FilterType::AreaRange;
  PixPtr binary = Binary({"#.#", "...", "#.#"});
  EXPECT_TL_THROW(RefineBinary(f.groups, 1, true, binary, nullptr, &passed), zFAIL, "the time passed while");
  // Without filters nothing long runs: the clipping goes on.
  PixPtr unfiltered = Binary({"#.#"});
  EXPECT_NO_THROW(RefineBinary(f.groups, 0, true, unfiltered, nullptr, &passed));
  // A deadline ahead changes nothing.
  const PreparationBounds ahead(PreparationBounds::Clock::now() + std::chrono::hours(1), "the time passed");
  EXPECT_EQ(Rows(Threshold(grey.get(), ThresholdMode::Local, 15, 1.0, 0, &ahead).get()),
            Rows(Threshold(grey.get(), ThresholdMode::Local, 15, 1.0, 0).get()));
}

TEST(SurfaceOcr_Preparation, MemoryFollowsTheLargestImage) {
  PreparationBounds bounds(PreparationBounds::Clock::now() + std::chrono::hours(1), "the time passed");
  // Small images get the floor; large ones so many bytes per pixel; a smaller resampled image keeps
  // the region's bound.
  bounds.SetImagePixels(100);
  EXPECT_EQ(bounds.MemoryBound(), kMinPreparationBytes);
  bounds.SetImagePixels(1000000);
  EXPECT_EQ(bounds.MemoryBound(), 1000000 * kPreparationBytesPerPixel);
  bounds.SetImagePixels(1000);
  EXPECT_EQ(bounds.MemoryBound(), 1000000 * kPreparationBytesPerPixel);
  EXPECT_NO_THROW(bounds.Reserve(bounds.MemoryBound(), "test", "all of it"));
  EXPECT_TL_THROW(bounds.Reserve(bounds.MemoryBound() + 1, "test", "a byte more"), zERROR_MEMORY,
                  "a byte more would take 8000001 bytes, more than the 8000000 bytes the preparation may take for "
                  "an image of 1000000 pixels");

  // A binary image of single pixels: holding each as a component of its own is refused.
  PixPtr dots(pixCreate(400, 400, 1));
  for (l_int32 y = 0; y < 400; y += 2)
    for (l_int32 x = 0; x < 400; x += 2) pixSetPixel(dots.get(), x, y, 1);
  PreparationBounds small(PreparationBounds::Clock::now() + std::chrono::hours(1), "the time passed");
  small.SetImagePixels(400 * 400);
  Filters f;
  f[0].filterType = FilterType::AreaRange;
  EXPECT_TL_THROW(RefineBinary(f.groups, 1, true, dots, nullptr, &small), zERROR_MEMORY,
                  "filtering the binary image's 40000 connected components would take");
}

} // namespace
