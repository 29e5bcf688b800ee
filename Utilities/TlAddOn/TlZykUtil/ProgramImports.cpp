#include "ProgramImports.h"

#include <algorithm>
#include <optional>

#include "LittleEndian.h"

namespace TlZykUtil {

namespace {

constexpr uint16_t kPe32 = 0x10B;
constexpr uint16_t kPe32Plus = 0x20B;
constexpr size_t kFileHeaderSize = 20;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kDescriptorSize = 20;
constexpr uint32_t kImportDirectory = 1;

// Whether `size` bytes from `at` lie inside `b`, without overflowing.
bool Holds(std::span<const uint8_t> b, size_t at, size_t size) { return at <= b.size() && size <= b.size() - at; }

// The part of the file that a section maps: its raw data, no further than the section reaches in memory.
struct Section {
  uint32_t address = 0; // relative virtual address
  size_t offset = 0;    // in the file
  size_t size = 0;      // bytes both in the file and in the section
};

class PeFile {
public:
  explicit PeFile(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // The import table's address; nothing when the headers are not a PE file's or name no table.
  std::optional<uint32_t> ImportTable() {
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
    if (magic == kPe32) countAt = 92;
    else if (magic == kPe32Plus) countAt = 108;
    else return std::nullopt;
    const size_t directories = countAt + 4;
    const size_t directoryAt = directories + 8 * kImportDirectory;
    if (optionalSize < directoryAt + 8 || U32(bytes_, optional + countAt) <= kImportDirectory) return std::nullopt;
    const uint32_t table = U32(bytes_, optional + directoryAt);
    if (table == 0) return std::nullopt;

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
    return table;
  }

  // The bytes at `address` up to the end of its section; empty where no section maps it.
  std::span<const uint8_t> At(uint32_t address) const {
    for (const Section& s : sections_)
      if (address >= s.address && address - s.address < s.size) {
        const size_t skip = address - s.address;
        return bytes_.subspan(s.offset + skip, s.size - skip);
      }
    return {};
  }

private:
  std::span<const uint8_t> bytes_;
  std::vector<Section> sections_;
};

} // namespace

std::vector<std::string> ReadImportedNames(std::span<const uint8_t> bytes) {
  std::vector<std::string> names;
  PeFile file(bytes);
  const auto table = file.ImportTable();
  if (!table) return names;
  for (uint64_t entry = *table; names.size() < kMaxImportedNames; entry += kDescriptorSize) {
    if (entry > UINT32_MAX) break;
    const auto descriptor = file.At(static_cast<uint32_t>(entry));
    if (descriptor.size() < kDescriptorSize) break;
    const uint32_t nameAddress = U32(descriptor, 12);
    if (nameAddress == 0) break; // the table's end
    const auto text = file.At(nameAddress);
    const auto end = std::find(text.begin(), text.begin() + std::min(text.size(), kMaxImportedNameLength + 1), 0);
    if (end == text.begin() || end == text.end() || static_cast<size_t>(end - text.begin()) > kMaxImportedNameLength)
      break;
    names.emplace_back(text.begin(), end);
  }
  return names;
}

} // namespace TlZykUtil
