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

// With `remove`, the bins of clusters smaller than `minSize` become null with label 0, and their sizes 0.
void RemoveSmall(std::span<int16_t> row, int32_t minSize, bool remove, Clusters& clusters) noexcept {
  std::vector<uint32_t>& labels = clusters.labels;
  std::vector<uint32_t>& sizes = clusters.sizes;
  const size_t len = row.size();
  if (remove && minSize > 0) {
    const uint32_t minimum = static_cast<uint32_t>(minSize);
    // Every bin's label is a cluster of its own (size at least 1): a row without a small cluster keeps
    // all its bins.
    const bool anySmall = std::any_of(sizes.begin(), sizes.end(), [minimum](uint32_t size) {
      return size != 0 && size < minimum;
    });
    for (size_t b = 0; anySmall && b < len; ++b) {
      if (labels[b] != 0 && sizes[labels[b]] < minimum) {
        row[b] = kHeightNull;
        labels[b] = 0;
      }
    }
    for (uint32_t& size : sizes)
      if (size < minimum) size = 0;
  }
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
  // Each bin looks back at the bins in reach before it: it takes the label of the first one it links
  // to (a new label when none), and the labels of the others it links to join that one. While every
  // non-null bin in reach carries the same label (runStart: where the bins of the current label begin)
  // nothing can join, and the first link found decides: on a surface that is the first bin tested.
  size_t runStart = 0;
  uint32_t runLabel = 0;
  // The bins of the current label not yet added to its size: kept in a register, so that bin after
  // bin of one label does not wait on the store of the one before.
  uint32_t pending = 0;
  for (size_t j = 0; j < len; ++j) {
    const int32_t zj = row[j];
    if (zj == kHeightNull) continue;
    const size_t from = j >= reach ? j - reach + 1 : 0;
    uint32_t label = 0;
    if (runStart <= from) {
      for (size_t k = from; k < j; ++k) {
        const int32_t zk = row[k];
        if (zk != kHeightNull && std::abs(zk - zj) < dz) {
          label = runLabel;
          break;
        }
      }
    } else {
      for (size_t k = from; k < j; ++k) {
        const int32_t zk = row[k];
        if (zk == kHeightNull || std::abs(zk - zj) >= dz) continue;
        if (label == 0) {
          label = labels[k];
        } else if (labels[k] != label) {
          Join(parent, label, labels[k]);
          joined = true;
        }
      }
    }
    if (label == 0) {
      label = ++next;
      sizes.push_back(0);
      parent.push_back(next);
    }
    labels[j] = label;
    if (label != runLabel) {
      if (runLabel != 0) sizes[runLabel] += pending;
      pending = 0;
      runLabel = label;
      runStart = j;
    }
    ++pending;
  }
  if (runLabel != 0) sizes[runLabel] += pending;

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

  RemoveSmall(row, minSize, remove, clusters);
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
