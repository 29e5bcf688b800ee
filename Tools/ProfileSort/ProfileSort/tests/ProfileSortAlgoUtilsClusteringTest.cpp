/*
 * Tests ClusterProfile and MergeSavedRow, which label the non-null bins of a profile row as
 * clusters and can null out clusters below a minimum size. Groups turns the labels into bin sets
 * ordered by first bin. ConnectedParts is a brute-force reference that links two non-null bins
 * when their index distance is below dx and their height difference is below dz.
 * ExpectSizesMatchLabels checks that each sizes entry matches the count of its label, and the
 * random test compares ClusterProfile with the reference over 400 rows.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>
#include <gtest/gtest.h>

#include "ProfileSortAlgoUtils.h"

namespace Nd::Tools {
namespace {

constexpr int16_t N = kHeightNull;

// The bins of each cluster, as sets, in order of their first bin.
std::vector<std::set<size_t>> Groups(const std::vector<uint32_t>& labels) {
  // Label 0 marks a bin outside every cluster; grouping by label and then sorting by first bin
  // makes the comparison independent of how labels are numbered.
  std::map<uint32_t, std::set<size_t>> byLabel;
  for (size_t b = 0; b < labels.size(); ++b)
    if (labels[b] != 0) byLabel[labels[b]].insert(b);
  std::vector<std::set<size_t>> groups;
  for (auto& [label, bins] : byLabel) groups.push_back(bins);
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return *a.begin() < *b.begin(); });
  return groups;
}

// Connected parts of the graph whose edges are the links, found by a depth-first walk.
std::vector<std::set<size_t>> ConnectedParts(const std::vector<int16_t>& row, int32_t dx, int32_t dz) {
  const size_t len = row.size();
  // Both limits are strict; the heights are widened to int32 so that -32767 against 32767 does not
  // overflow, and max(dx, 0) keeps a negative dx from linking anything.
  auto linked = [&](size_t a, size_t b) {
    const size_t lo = std::min(a, b), hi = std::max(a, b);
    return row[a] != N && row[b] != N && hi - lo < static_cast<size_t>(std::max(dx, 0)) &&
           std::abs(int32_t{row[a]} - int32_t{row[b]}) < dz;
  };
  std::vector<bool> seen(len, false);
  std::vector<std::set<size_t>> parts;
  for (size_t start = 0; start < len; ++start) {
    if (row[start] == N || seen[start]) continue;
    std::set<size_t> part;
    std::vector<size_t> stack = {start};
    seen[start] = true;
    while (!stack.empty()) {
      const size_t b = stack.back();
      stack.pop_back();
      part.insert(b);
      // Checks every other bin on each visit, O(n^2) but small for rows of at most 64 bins.
      for (size_t o = 0; o < len; ++o) {
        if (!seen[o] && o != b && linked(b, o)) {
          seen[o] = true;
          stack.push_back(o);
        }
      }
    }
    parts.push_back(part);
  }
  return parts;
}

void ExpectSizesMatchLabels(const Clusters& c) {
  std::map<uint32_t, uint32_t> counted;
  for (uint32_t l : c.labels)
    if (l != 0) ++counted[l];
  // Sizes are indexed by label, so every entry with no bins (index 0 included) must be 0.
  for (size_t l = 0; l < c.sizes.size(); ++l) {
    const auto it = counted.find(static_cast<uint32_t>(l));
    EXPECT_EQ(c.sizes[l], it == counted.end() ? 0u : it->second) << "label " << l;
  }
}

TEST(ProfileSort_Clustering, ClusterJoinsTransitively) {
  // Every bin is linked to the others through a chain; the links arrive in an order that a pairwise
  // merge resolves into two clusters of 6 and 2 bins, the second then lost as noise.
  std::vector<int16_t> row = {15, 25, 0, 20, 20, 10, 5, 15};
  const std::vector<int16_t> original = row;
  Clusters c;
  // dx 5, dz 6, minimum 3 with removal: one cluster of all 8 bins labelled 1, so nothing is
  // removed and the row is unchanged.
  ClusterProfile(row, 5, 6, 3, true, c);
  EXPECT_EQ(row, original);
  ASSERT_EQ(Groups(c.labels).size(), 1u);
  EXPECT_EQ(c.sizes[c.labels[0]], 8u);
  for (uint32_t l : c.labels) EXPECT_EQ(l, 1u);
  ExpectSizesMatchLabels(c);
}

TEST(ProfileSort_Clustering, ClustersAreTheConnectedPartsOfTheLinks) {
  // A fixed seed makes every run see the same 400 rows.
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  Clusters c;
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<int16_t> row(5 + next() % 60);
    // About a quarter of the bins are null, and the rest have heights from 0 to 59.
    for (int16_t& z : row) z = next() % 4 == 0 ? N : static_cast<int16_t>(next() % 60);
    const int32_t dx = 1 + static_cast<int32_t>(next() % 7);
    const int32_t dz = static_cast<int32_t>(next() % 25);
    std::vector<int16_t> work = row;
    ClusterProfile(work, dx, dz, 0, false, c);
    ASSERT_EQ(Groups(c.labels), ConnectedParts(row, dx, dz)) << "trial " << trial;
    ExpectSizesMatchLabels(c);
    // A bin has label 0 exactly when it is null.
    for (size_t b = 0; b < row.size(); ++b) EXPECT_EQ(c.labels[b] == 0, row[b] == N);
  }
}

struct LinkCase {
  const char* name;
  std::vector<int16_t> row;
  int32_t dx, dz;
  size_t clusters;
};

TEST(ProfileSort_Clustering, LinkReachAndHeightStepAreStrict) {
  // Each case gives a row, dx, dz and the expected number of clusters; bins two apart across a
  // null join only when dx is above 2.
  const std::vector<LinkCase> cases = {
      {"dx 1 never joins", {5, 5, 5, 5}, 1, 100, 4},
      {"dz 0 never joins", {5, 5, 5, 5}, 4, 0, 4},
      {"a step of dz does not join", {0, 10, 20}, 3, 10, 3},
      {"a step below dz joins", {0, 9, 18}, 2, 10, 1},
      {"reach counts null bins: 2 apart, dx 3", {7, N, 7}, 3, 1, 1},
      {"reach counts null bins: 2 apart, dx 2", {7, N, 7}, 2, 1, 2},
      {"full-range heights do not overflow", {-32767, 32767, -32767}, 3, 2, 2},
      {"two levels", {0, 1, 2, 100, 101, 3, 4}, 4, 5, 2},
  };
  Clusters c;
  for (const LinkCase& lc : cases) {
    std::vector<int16_t> row = lc.row;
    ClusterProfile(row, lc.dx, lc.dz, 0, false, c);
    EXPECT_EQ(Groups(c.labels).size(), lc.clusters) << lc.name;
    EXPECT_EQ(c.labels.size(), row.size()) << lc.name;
  }
}

TEST(ProfileSort_Clustering, RemoveDropsClustersBelowTheMinimum) {
  //                          cluster of 3   lone   cluster of 2
  std::vector<int16_t> row = {10, 11, 12, N, 500, N, -40, -41};
  Clusters c;
  // With a minimum of 2 only the lone 500 is nulled; with 3, below, the pair -40, -41 goes as
  // well.
  ClusterProfile(row, 2, 5, 2, true, c);
  EXPECT_EQ(row, (std::vector<int16_t>{10, 11, 12, N, N, N, -40, -41}));
  EXPECT_EQ(c.labels[4], 0u);
  EXPECT_EQ(c.sizes[c.labels[0]], 3u);
  EXPECT_EQ(c.sizes[c.labels[6]], 2u);
  ExpectSizesMatchLabels(c);

  row = {10, 11, 12, N, 500, N, -40, -41};
  ClusterProfile(row, 2, 5, 3, true, c);
  EXPECT_EQ(row, (std::vector<int16_t>{10, 11, 12, N, N, N, N, N}));
  ExpectSizesMatchLabels(c);

  // Without remove the row and the sizes stay.
  row = {10, 11, 12, N, 500, N, -40, -41};
  // Without removal the row keeps its values and the lone bin is reported as a cluster of 1.
  ClusterProfile(row, 2, 5, 3, false, c);
  EXPECT_EQ(row[4], 500);
  EXPECT_EQ(c.sizes[c.labels[4]], 1u);
}

TEST(ProfileSort_Clustering, MergeSavedRowFillsNullsThenRemovesSmallClusters) {
  const std::vector<int16_t> saved = {10, 11, 12, 13, N, N, 90, N};
  std::vector<int16_t> row = {N, N, 12, 13, 14, N, N, 300};
  Clusters c;
  // Nulls in the row are filled from the saved row first, then clusters below 2 bins are nulled.
  MergeSavedRow(saved, row, 2, 5, 2, c);
  // Bins 0, 1 and 6 taken from the saved row; the lone 90 and the lone 300 are then too small.
  EXPECT_EQ(row, (std::vector<int16_t>{10, 11, 12, 13, 14, N, N, N}));

  // Nothing to take: no clustering, the lone bin stays.
  const std::vector<int16_t> nothing(8, N);
  row = {N, N, 12, 13, 14, N, N, 300};
  // A saved row that is all null fills nothing, so no removal runs and the lone 300 stays.
  MergeSavedRow(nothing, row, 2, 5, 2, c);
  EXPECT_EQ(row[7], 300);
}

} // namespace
} // namespace Nd::Tools
