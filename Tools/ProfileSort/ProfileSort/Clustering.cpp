// Clustering of a row: bins linked by short X steps and small Z steps form one cluster. Links are
// joined with a union-find over the labels, so a cluster that links two others joins both; a plain
// list of label pairs resolved once would leave chains split and count real surface as small noise.
#include <algorithm>
#include <cstdlib>

#include "ProfileSortAlgoUtils.h"

namespace Nd::Tools {

namespace {

uint32_t FindRoot(std::vector<uint32_t>& parent, uint32_t label) noexcept {
  while (parent[label] != label) {
    parent[label] = parent[parent[label]];
    label = parent[label];
  }
  return label;
}

// The smaller root survives, so a cluster keeps the first label it was seen with.
void Join(std::vector<uint32_t>& parent, uint32_t a, uint32_t b) noexcept {
  const uint32_t ra = FindRoot(parent, a), rb = FindRoot(parent, b);
  if (ra < rb) parent[rb] = ra;
  else if (rb < ra) parent[ra] = rb;
}

} // namespace

void ClusterProfile(std::span<int16_t> row, int32_t dx, int32_t dz, int32_t minSize, bool remove,
                    Clusters& clusters) {
  std::vector<uint32_t>& labels = clusters.labels;
  std::vector<uint32_t>& sizes = clusters.sizes;
  std::vector<uint32_t>& parent = clusters.parent;
  const size_t len = row.size();
  labels.assign(len, 0);
  sizes.assign(1, 0);
  parent.assign(1, 0);
  // Bins j with j - i < dx are in reach of bin i.
  const size_t reach = dx > 1 ? static_cast<size_t>(dx) : 1;
  uint32_t next = 0;
  bool joined = false;

  for (size_t i = 0; i < len; ++i) {
    const int32_t zi = row[i];
    if (zi == kHeightNull) continue;
    if (labels[i] == 0) {
      labels[i] = ++next;
      sizes.push_back(1);
      parent.push_back(next);
    }
    const uint32_t li = labels[i];
    const size_t end = std::min(len, i + reach);
    for (size_t j = i + 1; j < end; ++j) {
      const int32_t zj = row[j];
      if (zj == kHeightNull || std::abs(zi - zj) >= dz) continue;
      if (labels[j] == 0) {
        labels[j] = li;
        ++sizes[li];
      } else if (labels[j] != li) {
        Join(parent, li, labels[j]);
        joined = true;
      }
    }
  }

  if (joined) {
    for (uint32_t l = 1; l <= next; ++l) {
      const uint32_t root = FindRoot(parent, l);
      if (root == l) continue;
      sizes[root] += sizes[l];
      sizes[l] = 0;
    }
    for (uint32_t& l : labels)
      if (l != 0) l = FindRoot(parent, l);
  }

  if (remove && minSize > 0) {
    const uint32_t minimum = static_cast<uint32_t>(minSize);
    for (size_t b = 0; b < len; ++b) {
      if (labels[b] != 0 && sizes[labels[b]] < minimum) {
        row[b] = kHeightNull;
        labels[b] = 0;
      }
    }
    for (uint32_t& size : sizes)
      if (size < minimum) size = 0;
  }
}

void MergeSavedRow(std::span<const int16_t> saved, std::span<int16_t> row, int32_t dx, int32_t dz,
                   int32_t minSize, Clusters& clusters) {
  const size_t len = std::min(saved.size(), row.size());
  bool taken = false;
  for (size_t b = 0; b < len; ++b) {
    if (row[b] == kHeightNull && saved[b] != kHeightNull) {
      row[b] = saved[b];
      taken = true;
    }
  }
  if (taken) ClusterProfile(row, dx, dz, minSize, true, clusters);
}

} // namespace Nd::Tools
