#include "PlainTar.h"

#include <archive.h>
#include <archive_entry.h>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <zApi/zFileName.h>
#include <zApi/zWideText.h>

namespace PlainTar {

namespace {

struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
using ReadPtr = std::unique_ptr<archive, ReadFree>;
using WritePtr = std::unique_ptr<archive, WriteFree>;

std::string Reason(archive* a, const char* fallback) {
  const char* text = archive_error_string(a);
  return text && *text ? text : fallback;
}

// The writer's text ("Write failed") leaves out the system's reason, such as a full disk.
std::string WriteReason(archive* out, const char* fallback) {
  std::string reason = Reason(out, fallback);
  const int error = archive_errno(out);
  if (error > 0) {
    const std::string why = std::strerror(error);
    if (reason.find(why) == std::string::npos) reason += ": " + why;
  }
  return reason;
}

const char* KindName(mode_t type) {
  switch (type) {
  case AE_IFLNK: return "a symbolic link";
  case AE_IFCHR: return "a character device";
  case AE_IFBLK: return "a block device";
  case AE_IFIFO: return "a FIFO";
  case AE_IFSOCK: return "a socket";
  default: return "not a regular file or folder";
  }
}

// Copies the member's data block by block; nothing beyond the size its header gave.
std::string CopyData(archive* in, archive* out, std::uint64_t announced) {
  for (;;) {
    const void* block = nullptr;
    size_t length = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(in, &block, &length, &offset);
    if (r == ARCHIVE_EOF) return {};
    if (r != ARCHIVE_OK) return Reason(in, "cannot read member data");
    if (offset < 0 || static_cast<std::uint64_t>(offset) > announced ||
        length > announced - static_cast<std::uint64_t>(offset))
      return "member data longer than its header says";
    if (archive_write_data_block(out, block, length, offset) != ARCHIVE_OK)
      return WriteReason(out, "cannot write member data");
  }
}

// The spellings met so far of every name and folder of the archive, by their folded names: Windows
// takes "lib/zyk.dll" and "LIB/ZYK.DLL" for one file and keeps the second's bytes, Linux keeps both.
class Spellings {
public:
  // The other spelling when `name` or a folder on its way differs from one met before only in letter
  // case; "" otherwise. Records the spellings of `name` and its folders.
  std::string Clash(const std::string& name) {
    for (size_t end = name.find('/');; end = name.find('/', end + 1)) {
      const std::string part = name.substr(0, end);
      const auto [it, added] = byFolded_.emplace(zApi::FoldedName(part), part);
      if (!added && it->second != part) return it->second;
      if (end == std::string::npos) return {};
    }
  }

private:
  std::map<std::string, std::string> byFolded_;
};

} // namespace

std::optional<std::uint64_t> MaxBytes(const char* value) {
  if (!value) return kDefaultMaxBytes;
  const char* end = value + std::strlen(value);
  std::uint64_t bytes = 0;
  const auto [at, ec] = std::from_chars(value, end, bytes);
  if (ec != std::errc() || at != end || at == value) return std::nullopt;
  return bytes;
}

std::optional<std::string> SafeMemberName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  // A drive ("C:") makes a name absolute on Windows, where '\' also separates the steps.
  const auto letter = static_cast<unsigned char>(name.front());
  if (name.size() > 1 && name[1] == ':' && ((letter | 0x20) >= 'a' && (letter | 0x20) <= 'z')) return std::nullopt;
  std::string out;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view step(name.data() + start, end - start);
    for (size_t at = 0; at <= step.size();) {
      const size_t stop = std::min(step.find('\\', at), step.size());
      if (step.substr(at, stop - at) == "..") return std::nullopt;
      at = stop + 1;
    }
    if (!step.empty() && step != ".") {
      if (!out.empty()) out += '/';
      out += step;
    }
    start = end + 1;
  }
  return out;
}

ParsedOptions ParseArguments(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  bool extract = false;
  for (size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
    const std::string& arg = args[i];
    const auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        parsed.error = "option " + arg + " needs a value";
        return;
      }
      into = args[++i];
    };
    if (arg == "--force-local") continue; // names with ':' are local files anyway
    if (arg.rfind("--directory=", 0) == 0) {
      o.directory = arg.substr(12);
    } else if (arg.rfind("--file=", 0) == 0) {
      o.archive = arg.substr(7);
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
      // A cluster of one-letter options; f and C take the next argument.
      for (size_t k = 1; k < arg.size() && parsed.error.empty(); ++k) {
        switch (arg[k]) {
        case 'x': extract = true; break;
        case 'v': o.list = true; break;
        case 'f': value(o.archive); break;
        case 'C': value(o.directory); break;
        default: parsed.error = std::string("unknown option -") + arg[k];
        }
      }
    } else {
      parsed.error = "unexpected argument " + arg;
    }
  }
  if (parsed.error.empty() && !extract) parsed.error = "only extraction (-x) is offered";
  if (parsed.error.empty() && o.archive.empty()) parsed.error = "no archive given (-f)";
  return parsed;
}

std::string ExtractInto(int archiveFd, std::uint64_t maxBytes, std::ostream* listing) {
  ReadPtr in(archive_read_new());
  WritePtr out(archive_write_disk_new());
  if (!in || !out) return "out of memory";
  // Plain tar only: a compressed stream would be unpacked without any bound on what it grows to.
  if (archive_read_support_format_tar(in.get()) != ARCHIVE_OK ||
      archive_read_support_filter_none(in.get()) != ARCHIVE_OK)
    return Reason(in.get(), "cannot set up the reader");
  if (archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                    ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS) != ARCHIVE_OK)
    return Reason(out.get(), "cannot set up the writer");
  if (archive_read_open_fd(in.get(), archiveFd, 10240) != ARCHIVE_OK)
    return "not a plain tar file (" + Reason(in.get(), "unreadable") + ")";

  std::set<std::string> seen;
  Spellings spellings;
  std::uint64_t total = 0;
  for (;;) {
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(in.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return "not a plain tar file (" + Reason(in.get(), "damaged header") + ")";
    // The name as UTF-8 from libarchive's wide form: its narrow and UTF-8 forms pass through the ANSI
    // code page on Windows ("σ" became "s"). Raw bytes where the name is no text.
    const wchar_t* wide = archive_entry_pathname_w(e);
    const std::optional<std::string> utf8 = wide ? zApi::Utf8Text(wide) : std::nullopt;
    const char* raw = utf8 ? utf8->c_str() : archive_entry_pathname(e);
    if (!raw) return "a member name cannot be read";
    const std::string rawName = raw;
    const auto refuse = [&](const std::string& why) { return rawName + ": " + why; };
    const auto name = SafeMemberName(rawName);
    if (!name) return refuse("absolute name or \"..\" step refused");
    // Packages are unpacked on Windows too, where such a name is a device, a data stream or another file.
    if (const char* problem = zApi::PathNameProblem(*name)) return refuse(std::string(problem) + " refused");
    // Both forms: on Windows the narrow one is missing where the code page cannot hold the target.
    if (archive_entry_hardlink(e) || archive_entry_hardlink_w(e)) return refuse("hard link refused");
    const mode_t type = archive_entry_filetype(e);
    if (type != AE_IFREG && type != AE_IFDIR) return refuse(std::string(KindName(type)) + " refused");
    if (name->empty()) {
      if (type == AE_IFDIR) continue; // the folder itself
      return refuse("no file name");
    }
    // Two members of one name: a reader taking the first and one taking the last would disagree.
    if (!seen.insert(*name).second) return refuse("the archive holds this name twice");
    if (const std::string other = spellings.Clash(*name); !other.empty())
      return refuse("the archive holds this name twice, also as " + other + " (letter case aside, as Windows compares names)");
    const la_int64_t size = type == AE_IFREG && archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
    if (size < 0) return refuse("negative size");
    const auto bytes = static_cast<std::uint64_t>(size);
    if (bytes > maxBytes - total)
      return refuse("exceeds the size limit of " + std::to_string(maxBytes) + " bytes (" + kMaxBytesVariable + ")");
    total += bytes;

    // Written by its wide name too, which the writer hands the system as it stands on Windows.
    if (const auto wideName = utf8 ? zApi::WideText(*name) : std::nullopt)
      archive_entry_copy_pathname_w(e, wideName->c_str());
    else
      archive_entry_set_pathname(e, name->c_str());
    if (listing) *listing << *name << '\n';
    if (archive_write_header(out.get(), e) < ARCHIVE_WARN) return refuse(WriteReason(out.get(), "cannot be written"));
    if (type == AE_IFREG && bytes > 0)
      if (std::string failed = CopyData(in.get(), out.get(), bytes); !failed.empty()) return refuse(failed);
    if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN) return refuse(WriteReason(out.get(), "cannot be written"));
  }
  if (archive_write_close(out.get()) < ARCHIVE_WARN) return WriteReason(out.get(), "cannot finish writing");
  return {};
}

} // namespace PlainTar
