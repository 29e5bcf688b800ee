// The manager's own reader of ".tar" tool packages: header blocks, the entry walk and the copy of one
// member to a file. It only reads; the injector unpacks packages with an archive program instead.
#pragma once
#include <array>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>

namespace TlAddOn {

struct TarHeader {
  static constexpr size_t kBlock = 512;

  std::string name;
  std::array<char, 8> mode{};
  int64_t uid = 0;
  int64_t gid = 0;
  int64_t size = 0;
  int64_t mtime = 0;
  int64_t checksum = 0;
  char typeflag = 0;
  std::string linkname;
  std::string magic; // the first five characters of the magic field
  std::array<char, 2> version{};
  std::string uname;
  std::string gname;
  int64_t devmajor = 0;
  int64_t devminor = 0;
  std::string prefix; // stored, never joined to the name
  // 0 none, 1 "ustar  \0", 2 "GNUtar \0", 3 "ustar\0\0\0".
  int32_t kind = 0;
  // The size field held a number no archive can have (a negative or oversized base-256 value).
  bool sizeRefused = false;

  // A member that holds file data: '0', NUL or '7' (contiguous file, read as a plain one).
  bool IsRegular() const { return typeflag == '0' || typeflag == '\0' || typeflag == '7'; }

  // The header of one block, or a cleared header when the block fails the checksum test.
  static TarHeader Parse(std::span<const uint8_t, kBlock> block);
  // An octal number field: leading blanks and zeros skipped, a character outside 0..7 adds 0.
  static int64_t Octal(std::span<const uint8_t> field);
  // A number field as tar writers put it: octal, or base-256 (GNU) when the first byte has its top bit
  // set. False for a base-256 value that is negative or does not fit.
  static bool Number(std::span<const uint8_t> field, int64_t& value);
};

struct TarEntry {
  bool end = true;
  std::istream* stream = nullptr; // absent in the end entry
  int64_t dataPosition = 0;       // just after the header block
  int64_t extracted = 0;
  int64_t lastChunk = 0;
  TarHeader header;
};

class TarReader {
public:
  TarReader() = default;
  TarReader(const TarReader&) = delete;
  TarReader& operator=(const TarReader&) = delete;

  // A file that cannot be opened leaves the reader closed.
  void Open(const std::string& path);
  bool IsOpen() const { return file_.is_open(); }
  // The next member; the end entry when closed, at a short block or at an all-zero block. The headers
  // that only describe the next member (pax extended headers 'x' and 'g', GNU long names 'L' and 'K')
  // are no members: a pax path and size and a GNU long name apply to the member that follows, as
  // archive programs read them. A header the reader cannot follow ends the walk with a refusal.
  TarEntry NextEntry();
  // Why the walk ended early; empty when it ended at the archive's end.
  const std::string& Refusal() const { return refusal_; }
  // Extension headers larger than this are refused (names and pax records are short).
  static constexpr int64_t kMaxExtensionBytes = 64 * 1024;
  // Copies a regular member into `folder`/`fileName`, whole or not at all. False for a member that is
  // not a regular file, a name that is not one plain file name (so nothing lands outside `folder`), an
  // output that cannot be written, or a member that ends before its size.
  bool ExtractEntry(TarEntry& entry, const std::string& folder, const std::string& fileName);

private:
  TarEntry Refuse(const std::string& why);
  bool ReadData(int64_t position, int64_t size, std::string& data);

  std::string path_;
  std::ifstream file_;
  int64_t next_ = 0;
  std::string refusal_;
};

// True for a single file name: not empty, no separator of either kind, not "." or "..".
bool IsPlainFileName(const std::string& name);

} // namespace TlAddOn
