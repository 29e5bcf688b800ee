/*
 * Reads a tar archive through one std::ifstream, with next_ holding the offset of the next header
 * block. NextEntry reads a 512-byte block there, decodes it with TarHeader::Parse and moves next_
 * past the member's data, rounded up to whole blocks. Pax 'x' and GNU 'L' headers are read into
 * memory, and their path or size is applied to the member that follows. ExtractEntry seeks the
 * same stream back to an entry's dataPosition and copies its bytes through a WholeFileWriter.
 * Refuse records why a walk stopped and closes the stream, so every later NextEntry returns the
 * end entry.
 */
#include "TarReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <zApi/zSystemPath.h>

#include "WholeFile.h"

namespace TlAddOn {

namespace {

constexpr int64_t kBlock = static_cast<int64_t>(TarHeader::kBlock);

// Text up to the first NUL within the field.
std::string Text(std::span<const uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return std::string(field.begin(), end);
}

template <size_t N> std::array<char, N> Raw(std::span<const uint8_t> field) {
  std::array<char, N> raw{};
  std::memcpy(raw.data(), field.data(), N);
  return raw;
}

// Compares 8 bytes: the magic at offset 257 and the version after it. The caller must pass an
// 8-byte span, and the results are the kind values TarHeader lists.
int32_t MagicKind(std::span<const uint8_t> magic) {
  static constexpr char kUstarBlanks[8] = {'u', 's', 't', 'a', 'r', ' ', ' ', '\0'};
  static constexpr char kGnu[8] = {'G', 'N', 'U', 't', 'a', 'r', ' ', '\0'};
  static constexpr char kUstarNuls[8] = {'u', 's', 't', 'a', 'r', '\0', '\0', '\0'};
  if (std::memcmp(magic.data(), kUstarBlanks, 8) == 0) return 1;
  if (std::memcmp(magic.data(), kGnu, 8) == 0) return 2;
  if (std::memcmp(magic.data(), kUstarNuls, 8) == 0) return 3;
  return 0;
}

} // namespace

// Example in base-256: a 12-byte field of 0x80, nine zero bytes, 0x01 and 0x2C gives 0x012C = 300.
// An empty field goes to Octal and reads as 0.
bool TarHeader::Number(std::span<const uint8_t> field, int64_t& value) {
  if (field.empty() || (field[0] & 0x80) == 0) {
    value = Octal(field);
    return true;
  }
  // Base-256: a two's complement number in the bits after the marker bit.
  if (field[0] & 0x40) return false; // negative
  uint64_t number = field[0] & 0x3F;
  for (size_t i = 1; i < field.size(); ++i) {
    // This is checked before each shift, because a value above INT64_MAX >> 8 would pass INT64_MAX
    // after the next byte, so such a field is refused.
    if (number > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) >> 8)) return false;
    number = (number << 8) | field[i];
  }
  value = static_cast<int64_t>(number);
  return true;
}

// Example: "0000644 \0" skips the four zeros, then 6, 4 and 4 give 6*64 + 4*8 + 4 = 420, and the
// blank ends the number. A digit 8 or 9 adds 0 but still shifts the value by one octal place.
int64_t TarHeader::Octal(std::span<const uint8_t> field) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '0')) ++i;
  int64_t value = 0;
  for (; i < field.size() && field[i] != 0 && field[i] != ' '; ++i) {
    const uint8_t c = field[i];
    value = value * 8 + ((c >= '0' && c <= '7') ? c - '0' : 0);
  }
  return value;
}

// The checksum counts bytes 0..499, with the eight checksum bytes taken as blanks, 8 * 32 = 256,
// which is why the sum starts there.
TarHeader TarHeader::Parse(std::span<const uint8_t, kBlock> block) {
  // Bytes count as signed 8-bit values whatever the platform's char; the checksum field counts as blanks.
  int64_t sum = 256;
  for (size_t i = 0; i < 500; ++i) {
    if (i >= 148 && i < 156) continue;
    sum += static_cast<int8_t>(block[i]);
  }
  const std::span<const uint8_t> bytes(block);
  const int64_t stored = Octal(bytes.subspan(148, 8));
  const bool named = block[0] != 0;
  // A block is accepted when the sum matches, or when the stored checksum reads 0 and the first
  // name byte is set. Any other block yields a default header: empty name, size 0, kind 0.
  if (sum != stored && !(stored == 0 && named)) return {};

  TarHeader h;
  h.name = Text(bytes.subspan(0, 100));
  h.mode = Raw<8>(bytes.subspan(100, 8));
  // A field that does not decode reads as 0; only the size decides where the next header lies.
  if (!Number(bytes.subspan(108, 8), h.uid)) h.uid = 0;
  if (!Number(bytes.subspan(116, 8), h.gid)) h.gid = 0;
  if (!Number(bytes.subspan(136, 12), h.mtime)) h.mtime = 0;
  // The size at offset 124 is the one field whose failure is kept, through sizeRefused, which
  // NextEntry turns into a refusal.
  if (!Number(bytes.subspan(124, 12), h.size)) {
    h.size = 0;
    h.sizeRefused = true;
  }
  h.checksum = stored;
  h.typeflag = static_cast<char>(block[156]);
  h.linkname = Text(bytes.subspan(157, 100));
  h.magic = Text(bytes.subspan(257, 5));
  h.kind = MagicKind(bytes.subspan(257, 8));
  if (h.kind != 0) {
    h.version = Raw<2>(bytes.subspan(262, 2));
    h.uname = Text(bytes.subspan(265, 32));
    h.gname = Text(bytes.subspan(297, 32));
    h.devmajor = Octal(bytes.subspan(329, 8));
    h.devminor = Octal(bytes.subspan(337, 8));
    h.prefix = Text(bytes.subspan(345, 155));
  }
  return h;
}

// All walk state is reset before the new file is checked. When status fails, for example on a
// missing path, the check is skipped, and OpenForReading's failure then leaves the reader closed
// with an empty refusal.
void TarReader::Open(const std::string& path) {
  path_ = path;
  next_ = 0;
  file_.close();
  file_.clear();
  refusal_.clear();
  // A FIFO would keep the open waiting for a writer, and the dialog with it; a device is no package.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(zApi::SystemPath(path), error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    Refuse("not a regular file");
    return;
  }
  OpenForReading(file_, path);
}

TarEntry TarReader::Refuse(const std::string& why) {
  refusal_ = why;
  file_.close();
  return {};
}

// An earlier read that reached the archive's end leaves flags that would make seekg fail, hence
// the clear. The result is true only when all size bytes arrived.
bool TarReader::ReadData(int64_t position, int64_t size, std::string& data) {
  data.assign(static_cast<size_t>(size), '\0');
  file_.clear();
  file_.seekg(position);
  file_.read(data.data(), size);
  return file_.gcount() == size;
}

namespace {

// The decimal digits of a pax value, within what a position can hold.
std::optional<int64_t> PaxNumber(const std::string& text) {
  // At most 18 digits keeps the value below 10^18, under INT64_MAX (about 9.22 * 10^18), so
  // std::stoll cannot throw. Signs, blanks and any other characters are refused.
  if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoll(text);
}

struct Pending {
  std::optional<std::string> path; // pax "path", or a GNU long name
  std::optional<int64_t> size;     // pax "size"
};

// Pax records: "<length> <key>=<value>\n", the length counting the whole record. False when malformed.
bool ReadPaxRecords(const std::string& data, Pending& pending) {
  // Example: "12 path=a/b\n" has length 12 (two digits, the blank, eight record characters and the
  // newline), so end is at + 12 and the record is "path=a/b".
  size_t at = 0;
  while (at < data.size()) {
    if (data[at] == '\0') break; // padding some writers leave
    const size_t blank = data.find(' ', at);
    if (blank == std::string::npos || blank == at) return false;
    const std::optional<int64_t> length = PaxNumber(data.substr(at, blank - at));
    // The length must exceed its own digits and fit in the bytes left. Otherwise end - 1 could
    // fall before the key or past the data.
    if (!length || *length <= static_cast<int64_t>(blank - at) || static_cast<uint64_t>(*length) > data.size() - at)
      return false;
    const size_t end = at + static_cast<size_t>(*length); // one past the record's line end
    if (data[end - 1] != '\n') return false;
    const std::string record = data.substr(blank + 1, end - 1 - (blank + 1));
    const size_t eq = record.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = record.substr(0, eq);
    const std::string value = record.substr(eq + 1);
    // Only path and size are kept, and other keys such as mtime are accepted and ignored. A later
    // record with the same key replaces an earlier one.
    if (key == "path") {
      pending.path = value;
    } else if (key == "size") {
      pending.size = PaxNumber(value);
      if (!pending.size) return false;
    }
    at = end;
  }
  return true;
}

} // namespace

// One call loops over extension headers. Pending collects what they say and applies it to the
// first ordinary header, which is then returned. An 'L' name read after an 'x' header replaces the
// pax path.
TarEntry TarReader::NextEntry() {
  Pending pending;
  for (;;) {
    if (!file_.is_open()) return {};
    file_.clear();
    // The reader seeks on every pass, because ExtractEntry and ReadData move the shared stream
    // between calls.
    file_.seekg(next_);
    std::array<uint8_t, TarHeader::kBlock> block{};
    file_.read(reinterpret_cast<char*>(block.data()), kBlock);
    const int64_t got = file_.gcount();
    next_ += got;
    if (got < kBlock) return {};
    // The first all-zero block ends the walk with an empty refusal, and so does a short block
    // above.
    if (std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; })) return {};

    TarEntry entry;
    entry.end = false;
    entry.stream = &file_;
    entry.dataPosition = next_;
    entry.header = TarHeader::Parse(block);
    TarHeader& h = entry.header;
    if (h.sizeRefused) return Refuse("member \"" + h.name + "\" has a size that cannot be read");
    const char type = h.typeflag;
    const bool extension = type == 'x' || type == 'g' || type == 'L' || type == 'K';
    if (!extension) {
      if (pending.path) h.name = *pending.path;
      if (pending.size) h.size = *pending.size;
    }
    if (h.size > std::numeric_limits<int64_t>::max() - next_ - kBlock)
      return Refuse("member \"" + h.name + "\" is larger than any archive");
    // Data is padded to whole blocks: a size of 1 moves next_ by 512 and a size of 513 by 1024. A
    // size of 0 leaves the next header right after this one.
    if (h.size > 0) next_ += (h.size + kBlock - 1) / kBlock * kBlock;
    if (!extension) return entry;

    if (h.size > kMaxExtensionBytes)
      return Refuse("an extended header of " + std::to_string(h.size) + " bytes is larger than " +
                    std::to_string(kMaxExtensionBytes));
    std::string data;
    // Extension data that the file does not fully hold ends the walk without a refusal.
    if (!ReadData(entry.dataPosition, h.size, data)) return {};
    if (type == 'x') {
      if (!ReadPaxRecords(data, pending)) return Refuse("an extended header is malformed");
    } else if (type == 'L') {
      // A GNU long name is its data up to the first NUL, or all of the data when it has none.
      pending.path = data.substr(0, data.find('\0'));
    }
    // Global pax headers and long link names say nothing about where members lie or what they are called.
  }
}

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// The writer is opened before any data is read. Each false return after that drops the writer
// uncommitted, so the target is left as it was. An empty folder means the working folder.
bool TarReader::ExtractEntry(TarEntry& entry, const std::string& folder, const std::string& fileName) {
  if (entry.end || !entry.stream) return false;
  if (!entry.header.IsRegular()) return false;
  if (!IsPlainFileName(fileName)) return false;
  WholeFileWriter out;
  if (!out.Open((folder.empty() ? std::string(".") : folder) + "/" + fileName)) return false;

  std::istream& in = *entry.stream;
  in.clear();
  in.seekg(entry.dataPosition);
  entry.extracted = 0;
  std::array<char, TarHeader::kBlock> chunk{};
  // Each pass copies at most one block: a size of 1000 reads 512, then 488. A read of 0 bytes
  // means the archive ended. extracted and lastChunk stay in the entry for the caller.
  while (entry.header.size - entry.extracted > 0) {
    const int64_t want = std::min<int64_t>(entry.header.size - entry.extracted, kBlock);
    in.read(chunk.data(), want);
    entry.lastChunk = in.gcount();
    entry.extracted += entry.lastChunk;
    if (entry.lastChunk == 0) break;
    if (!out.Write(chunk.data(), static_cast<size_t>(entry.lastChunk))) return false;
  }
  // A member cut short by the end of the archive is a failed copy: the partial file goes.
  if (entry.extracted != entry.header.size) return false;
  return out.Commit();
}

} // namespace TlAddOn
