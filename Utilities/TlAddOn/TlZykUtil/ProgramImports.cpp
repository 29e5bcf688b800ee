#include "ProgramImports.h"

#include <algorithm>
#include <optional>
#include <set>

#include "LittleEndian.h"

namespace TlZykUtil {

namespace {

constexpr uint16_t kPe32 = 0x10B;
constexpr uint16_t kPe32Plus = 0x20B;
constexpr size_t kFileHeaderSize = 20;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kDescriptorSize = 20;
constexpr size_t kDelayDescriptorSize = 32;
constexpr uint32_t kImportDirectory = 1;
constexpr uint32_t kDelayImportDirectory = 13;

// Whether `size` bytes from `at` lie inside `b`, without overflowing.
bool Holds(std::span<const uint8_t> b, size_t at, size_t size) { return at <= b.size() && size <= b.size() - at; }

// The part of the file that a section maps: its raw data, no further than the section reaches in memory.
struct Section {
  uint32_t address = 0; // relative virtual address
  size_t offset = 0;    // in the file
  size_t size = 0;      // bytes both in the file and in the section
};

// A run of addresses that one section answers for: of the sections that map an address, the first in
// the table does.
struct Span {
  uint64_t start = 0, end = 0;
  size_t section = 0;
};

// The tables that the headers name.
struct Tables {
  uint32_t imports = 0;      // 0: none
  uint32_t delayImports = 0; // 0: none
  uint64_t imageBase = 0;
};

class PeFile {
public:
  explicit PeFile(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // The tables' addresses; nothing when the headers are not a PE file's or name no table.
  std::optional<Tables> Read() {
    if (!Holds(bytes_, 0, 0x40) || bytes_[0] != 'M' || bytes_[1] != 'Z') return std::nullopt;
    const size_t pe = U32(bytes_, 0x3C);
    if (!Holds(bytes_, pe, 4 + kFileHeaderSize) || U32(bytes_, pe) != 0x00004550) return std::nullopt; // "PE\0\0"
    const size_t fileHeader = pe + 4;
    const size_t sectionCount = U16(bytes_, fileHeader + 2);
    const size_t optionalSize = U16(bytes_, fileHeader + 16);
    const size_t optional = fileHeader + kFileHeaderSize;
    if (!Holds(bytes_, optional, optionalSize) || optionalSize < 2) return std::nullopt;
    const uint16_t magic = U16(bytes_, optional);
    size_t countAt = 0;
    Tables tables;
    if (magic == kPe32) {
      countAt = 92;
      if (optionalSize >= 32) tables.imageBase = U32(bytes_, optional + 28);
    } else if (magic == kPe32Plus) {
      countAt = 108;
      if (optionalSize >= 32)
        tables.imageBase = U32(bytes_, optional + 24) | (uint64_t{U32(bytes_, optional + 28)} << 32);
    } else {
      return std::nullopt;
    }
    if (optionalSize < countAt + 4) return std::nullopt;
    const size_t directoryCount = U32(bytes_, optional + countAt);
    const auto directory = [&](uint32_t index) -> uint32_t {
      const size_t at = countAt + 4 + 8 * size_t{index};
      return directoryCount > index && optionalSize >= at + 8 ? U32(bytes_, optional + at) : 0;
    };
    tables.imports = directory(kImportDirectory);
    tables.delayImports = directory(kDelayImportDirectory);
    if (tables.imports == 0 && tables.delayImports == 0) return std::nullopt;

    const size_t sections = optional + optionalSize;
    if (!Holds(bytes_, sections, sectionCount * kSectionHeaderSize)) return std::nullopt;
    for (size_t i = 0; i < sectionCount; ++i) {
      const size_t at = sections + i * kSectionHeaderSize;
      const uint32_t virtualSize = U32(bytes_, at + 8);
      Section s{U32(bytes_, at + 12), U32(bytes_, at + 20), U32(bytes_, at + 16)};
      if (virtualSize != 0) s.size = std::min<size_t>(s.size, virtualSize);
      // Raw data cut short by the end of the file reaches only as far as the file.
      if (s.offset >= bytes_.size()) continue;
      s.size = std::min(s.size, bytes_.size() - s.offset);
      sections_.push_back(s);
    }
    Order();
    return tables;
  }

  // The bytes at `address` up to the end of its section; empty where no section maps it.
  std::span<const uint8_t> At(uint64_t address) const {
    auto it = std::upper_bound(spans_.begin(), spans_.end(), address,
                               [](uint64_t a, const Span& span) { return a < span.start; });
    if (it == spans_.begin()) return {};
    --it;
    if (address >= it->end) return {};
    const Section& s = sections_[it->section];
    const size_t skip = static_cast<size_t>(address - s.address);
    return bytes_.subspan(s.offset + skip, s.size - skip);
  }

private:
  // The address space cut into spans, each answered by the first section in the table that maps it:
  // a sweep over the sections' starts and ends, sorted once.
  void Order() {
    // As programs have them, in order and apart: each section answers for its own addresses.
    bool apart = true;
    uint64_t end = 0;
    for (const Section& s : sections_) {
      if (s.size == 0) continue;
      if (s.address < end) {
        apart = false;
        break;
      }
      end = uint64_t{s.address} + s.size;
    }
    if (apart) {
      for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].size != 0)
          spans_.push_back({sections_[i].address, uint64_t{sections_[i].address} + sections_[i].size, i});
      return;
    }
    struct Edge {
      uint64_t at;
      bool start;
      size_t section;
    };
    std::vector<Edge> edges;
    for (size_t i = 0; i < sections_.size(); ++i) {
      if (sections_[i].size == 0) continue;
      const uint64_t start = sections_[i].address;
      edges.push_back({start, true, i});
      edges.push_back({start + sections_[i].size, false, i});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });
    std::set<size_t> open; // the sections that map the addresses from here on, by their place in the table
    for (size_t e = 0; e < edges.size();) {
      const uint64_t at = edges[e].at;
      for (; e < edges.size() && edges[e].at == at; ++e) {
        if (edges[e].start) open.insert(edges[e].section);
        else open.erase(edges[e].section);
      }
      if (open.empty() || e == edges.size()) continue;
      const size_t owner = *open.begin();
      if (!spans_.empty() && spans_.back().section == owner && spans_.back().end == at) spans_.back().end = edges[e].at;
      else spans_.push_back({at, edges[e].at, owner});
    }
  }

  std::span<const uint8_t> bytes_;
  std::vector<Section> sections_;
  std::vector<Span> spans_;
};

// The name at `address`: its characters before the zero, when they lie whole in the file and are
// 1 to kMaxImportedNameLength of them.
std::optional<std::string> NameAt(const PeFile& file, uint64_t address) {
  const auto text = file.At(address);
  const auto end = std::find(text.begin(), text.begin() + std::min(text.size(), kMaxImportedNameLength + 1), 0);
  if (end == text.begin() || end == text.end() || static_cast<size_t>(end - text.begin()) > kMaxImportedNameLength)
    return std::nullopt;
  return std::string(text.begin(), end);
}

} // namespace

std::vector<std::string> ReadImportedNames(std::span<const uint8_t> bytes) {
  std::vector<std::string> names;
  PeFile file(bytes);
  const auto tables = file.Read();
  if (!tables) return names;
  if (tables->imports != 0)
    for (uint64_t entry = tables->imports; names.size() < kMaxImportedNames; entry += kDescriptorSize) {
      const auto descriptor = file.At(entry);
      if (descriptor.size() < kDescriptorSize) break;
      const uint32_t nameAddress = U32(descriptor, 12);
      if (nameAddress == 0) break; // the table's end
      auto name = NameAt(file, nameAddress);
      if (!name) break;
      names.push_back(std::move(*name));
    }
  if (tables->delayImports != 0)
    for (uint64_t entry = tables->delayImports; names.size() < kMaxImportedNames; entry += kDelayDescriptorSize) {
      const auto descriptor = file.At(entry);
      if (descriptor.size() < kDelayDescriptorSize) break;
      const uint32_t attributes = U32(descriptor, 0);
      uint64_t nameAddress = U32(descriptor, 4);
      if (nameAddress == 0) break; // the table's end
      // The first tables of this kind held addresses in memory rather than relative to the image.
      if ((attributes & 1) == 0) {
        if (nameAddress < tables->imageBase) break;
        nameAddress -= tables->imageBase;
      }
      auto name = NameAt(file, nameAddress);
      if (!name) break;
      names.push_back(std::move(*name));
    }
  return names;
}

} // namespace TlZykUtil
