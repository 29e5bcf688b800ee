#include "ZykFixtures.h"

#include <Tl/Object.h>
#include <archive.h>
#include <archive_entry.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <zApi/zPath.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWideText.h>
#include <zOrvex/zArchive.h>
#include <zOrvex/zFsLib.h>
#include <process/ProgramRun.h>
#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace ZykFixtures {

namespace {

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("fixture: " + what);
}

struct ArchiveWrite {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Names are UTF-8. On POSIX systems libarchive converts them through the thread's locale (none is set
// in a test: ASCII only), so a UTF-8 one is put in place while the archive is written.
#ifdef _WIN32
// The pax writer makes a narrow form of each name first, which the "C" locale holds for ASCII only; in
// the system's code page it goes on, and the pax record holds the whole name, from its wide form.
class Utf8Names {
public:
  Utf8Names() : previous_(std::setlocale(LC_CTYPE, nullptr)) { std::setlocale(LC_CTYPE, ""); }
  ~Utf8Names() { std::setlocale(LC_CTYPE, previous_.c_str()); }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

private:
  std::string previous_;
};
#else
class Utf8Names {
public:
  Utf8Names() : previous_(::uselocale(Utf8())) {}
  ~Utf8Names() { ::uselocale(previous_); }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

private:
  static locale_t Utf8() {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    Check(utf8 != nullptr, "UTF-8 locale");
    return utf8;
  }
  locale_t previous_;
};
#endif

#ifdef _WIN32
// Built programs copied into a test's folders find their DLLs (those of the build folder) through the
// PATH, as Windows looks in the program's own folder and then there.
[[maybe_unused]] const bool kBuildFolderOnPath = [] {
  const std::wstring folder = std::filesystem::path(ProgramFolder()).make_preferred().wstring();
  const DWORD length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(length, L'\0');
  if (length) path.resize(GetEnvironmentVariableW(L"PATH", path.data(), length));
  return SetEnvironmentVariableW(L"PATH", (folder + L";" + path).c_str()) != 0;
}();
#endif

// A folder removed with everything in it when the object goes.
struct TempFolder {
  explicit TempFolder(const std::string& tag) : path(MakeTempFolder(tag)) {}
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(zApi::SystemPath(path), ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string path;
};

void PutU16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void PutU32(std::string& s, size_t at, uint32_t v) {
  PutU16(s, at, static_cast<uint16_t>(v & 0xFFFF));
  PutU16(s, at + 2, static_cast<uint16_t>(v >> 16));
}

} // namespace

void WriteFirmware(const std::string& path, const std::string& scriptXml, const Entries& entries) {
  Tl::Object library;
  Check(zFsLib_Construct(library.Out(), nullptr) == 1, "platform library");
  Tl::Object container;
  Check(zArchive_Construct(container.Out(), nullptr) == 1, "container");
  if (!scriptXml.empty())
    Check(zArchive_AddData(container.Get(), "script.xml", scriptXml.data(), scriptXml.size()) == 1, "script");
  for (const auto& [name, data] : entries)
    Check(zArchive_AddData(container.Get(), name.c_str(), data.data(), data.size()) == 1, "entry " + name);
  Check(zArchive_Save(container.Get(), path.c_str()) == 1, "save " + path);
}

Entries ReadFirmware(const std::string& path) {
  Tl::Object library;
  Check(zFsLib_Construct(library.Out(), nullptr) == 1, "platform library");
  Tl::Object container;
  Check(zArchive_Construct(container.Out(), nullptr) == 1, "container");
  Check(zArchive_Load(container.Get(), path.c_str()) == 1, "load " + path);
  Entries entries;
  for (size_t i = 0; i < zArchive_FileCount(container.Get()); ++i)
    entries.emplace_back(zArchive_FileName(container.Get(), i),
                         std::string(static_cast<const char*>(zArchive_FileData(container.Get(), i)),
                                     zArchive_FileSize(container.Get(), i)));
  return entries;
}

std::string EntryData(const Entries& entries, const std::string& name) {
  for (const auto& [n, data] : entries)
    if (n == name) return data;
  return "<missing>";
}

size_t CountEntries(const Entries& entries, const std::string& name) {
  size_t count = 0;
  for (const auto& entry : entries) count += entry.first == name;
  return count;
}

namespace {

// Names and link targets go to libarchive wide: its UTF-8 ones pass through the ANSI code page on Windows.
std::wstring WideName(const std::string& name) {
  auto wide = zApi::WideText(name);
  Check(wide.has_value(), "member name " + name);
  return std::move(*wide);
}

} // namespace

void WriteTar(const std::string& path, const std::vector<TarMember>& members, bool gzip) {
  [[maybe_unused]] const Utf8Names names;
  std::unique_ptr<archive, ArchiveWrite> a(archive_write_new());
  Check(a && archive_write_set_format_pax_restricted(a.get()) == ARCHIVE_OK, "tar format");
  if (gzip) Check(archive_write_add_filter_gzip(a.get()) == ARCHIVE_OK, "gzip");
  // Written in memory, then to the file by its UTF-8 name: libarchive opens a narrow name in the ANSI
  // code page on Windows.
  std::string bytes;
  const auto append = [](archive*, void* to, const void* buffer, size_t length) -> la_ssize_t {
    static_cast<std::string*>(to)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
  };
  Check(archive_write_open(a.get(), &bytes, nullptr, append, nullptr) == ARCHIVE_OK, "open " + path);
  for (const TarMember& m : members) {
    std::unique_ptr<archive_entry, EntryFree> e(archive_entry_new());
    archive_entry_copy_pathname_w(e.get(), WideName(m.name).c_str());
    archive_entry_set_mtime(e.get(), 0, 0);
    if (m.kind == TarMember::Directory) {
      archive_entry_set_filetype(e.get(), AE_IFDIR);
      archive_entry_set_perm(e.get(), 0755);
    } else if (m.kind == TarMember::Symlink) {
      archive_entry_set_filetype(e.get(), AE_IFLNK);
      archive_entry_set_perm(e.get(), 0777);
      archive_entry_copy_symlink_w(e.get(), WideName(m.data).c_str());
    } else if (m.kind == TarMember::Hardlink) {
      archive_entry_set_filetype(e.get(), AE_IFREG);
      archive_entry_set_perm(e.get(), 0644);
      archive_entry_copy_hardlink_w(e.get(), WideName(m.data).c_str());
    } else if (m.kind == TarMember::Fifo || m.kind == TarMember::CharDevice) {
      archive_entry_set_filetype(e.get(), m.kind == TarMember::Fifo ? AE_IFIFO : AE_IFCHR);
      archive_entry_set_perm(e.get(), 0644);
      if (m.kind == TarMember::CharDevice) {
        archive_entry_set_rdevmajor(e.get(), 1);
        archive_entry_set_rdevminor(e.get(), 3);
      }
    } else {
      archive_entry_set_filetype(e.get(), AE_IFREG);
      archive_entry_set_perm(e.get(), 0644);
      archive_entry_set_size(e.get(), static_cast<la_int64_t>(m.data.size()));
    }
    // A warning: the plain header could not hold the name in the locale's code page; the pax one holds
    // it in UTF-8.
    Check(archive_write_header(a.get(), e.get()) >= ARCHIVE_WARN,
          "member " + m.name + ": " + (archive_error_string(a.get()) ? archive_error_string(a.get()) : ""));
    if (m.kind == TarMember::File && !m.data.empty())
      Check(archive_write_data(a.get(), m.data.data(), m.data.size()) == static_cast<la_ssize_t>(m.data.size()),
            "data " + m.name);
  }
  Check(archive_write_close(a.get()) == ARCHIVE_OK, "close " + path);
  WriteFile(path, bytes);
}

std::string HostProgramBytes(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  // Block: length, value length 52, type 0, key "VS_VERSION_INFO" in UTF-16 with its zero, padding
  // to a 32-bit boundary (offset 40), then the fixed file information.
  std::string block(40 + 52, '\0');
  PutU16(block, 0, static_cast<uint16_t>(block.size()));
  PutU16(block, 2, 52);
  const char key[] = "VS_VERSION_INFO";
  for (size_t i = 0; i < sizeof key; ++i) PutU16(block, 6 + 2 * i, static_cast<uint16_t>(key[i]));
  PutU32(block, 40, 0xFEEF04BD);
  PutU32(block, 44, 0x00010000);
  PutU32(block, 48, (uint32_t{a} << 16) | b);
  PutU32(block, 52, (uint32_t{c} << 16) | d);
  PutU32(block, 56, 0x00090008); // product version, not the one to read
  PutU32(block, 60, 0x00070006);
  return std::string("MZ\x90\0program code", 16) + std::string(7, 'x') + block + std::string(33, '\xCC');
}

std::string PeBytes(const std::vector<std::string>& imports, bool library, const std::vector<std::string>& delayImports) {
  const auto aligned = [](size_t size, size_t alignment) { return (size + alignment - 1) / alignment * alignment; };
  const size_t entries = (imports.size() + 1) * 20;
  const size_t delayEntries = delayImports.empty() ? 0 : (delayImports.size() + 1) * 32;
  std::string section(entries + 8 + delayEntries, '\0');
  for (size_t i = 0; i < imports.size(); ++i) {
    PutU32(section, i * 20 + 12, static_cast<uint32_t>(kPeSectionAddress + section.size()));
    PutU32(section, i * 20 + 16, static_cast<uint32_t>(kPeSectionAddress + entries));
    section += imports[i];
    section += '\0';
  }
  for (size_t i = 0; i < delayImports.size(); ++i) {
    const size_t at = entries + 8 + i * 32;
    PutU32(section, at, 1); // addresses relative to the image
    PutU32(section, at + 4, static_cast<uint32_t>(kPeSectionAddress + section.size()));
    section += delayImports[i];
    section += '\0';
  }
  const size_t used = section.size();
  section.resize(aligned(used, 0x200), '\0');

  std::string headers(kPeHeaderBytes, '\0');
  const size_t pe = 0x80;
  headers.replace(0, 2, "MZ");
  PutU32(headers, 0x3C, static_cast<uint32_t>(pe));
  headers.replace(pe, 4, std::string("PE\0\0", 4));
  PutU16(headers, pe + 4, 0x8664); // x86-64
  PutU16(headers, pe + 6, 1);      // sections
  PutU16(headers, pe + 20, 240);   // optional header: 112 bytes and 16 directories
  PutU16(headers, pe + 22, library ? 0x2022 : 0x0022);
  const size_t optional = pe + 24;
  PutU16(headers, optional, 0x20B); // PE32+
  PutU32(headers, optional + 32, 0x1000);
  PutU32(headers, optional + 36, 0x200);
  PutU32(headers, optional + 56, static_cast<uint32_t>(kPeSectionAddress + aligned(used, 0x1000)));
  PutU32(headers, optional + 60, static_cast<uint32_t>(kPeHeaderBytes));
  PutU16(headers, optional + 68, 3); // console
  PutU32(headers, optional + 108, 16);
  PutU32(headers, optional + 112 + 8, kPeSectionAddress);
  PutU32(headers, optional + 112 + 12, static_cast<uint32_t>(entries));
  if (!delayImports.empty()) {
    PutU32(headers, optional + 112 + 13 * 8, static_cast<uint32_t>(kPeSectionAddress + entries + 8));
    PutU32(headers, optional + 112 + 13 * 8 + 4, static_cast<uint32_t>(delayEntries));
  }
  const size_t table = optional + 240;
  headers.replace(table, 6, ".idata");
  PutU32(headers, table + 8, static_cast<uint32_t>(used));
  PutU32(headers, table + 12, kPeSectionAddress);
  PutU32(headers, table + 16, static_cast<uint32_t>(section.size()));
  PutU32(headers, table + 20, static_cast<uint32_t>(kPeHeaderBytes));
  PutU32(headers, table + 36, 0xC0000040); // initialised data, read and write
  return headers + section;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(zApi::SystemPath(path), std::ios::binary);
  Check(static_cast<bool>(in), "read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(zApi::SystemPath(path), ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(zApi::SystemPath(path).parent_path());
  std::ofstream out(zApi::SystemPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  Check(!out.fail(), "write " + path);
}

std::string MakeTempFolder(const std::string& tag) { return zApi::PathText(ZykTest::MakeTempFolder(tag)); }

std::string ProgramFolder() {
  char folder[4096];
  if (zDirectory_Application(folder, sizeof folder) != zOK) throw std::runtime_error("no program folder");
  std::string text = folder;
  if (text.size() > 1 && text.back() == '/') text.pop_back(); // the tests join names with '/'
  return text;
}

RunResult Run(const std::string& program, const std::vector<std::string>& args, const std::string& workingFolder,
              const std::map<std::string, std::string>& environment) {
  const ZykTest::ProgramRun run =
      ZykTest::RunProgram(zApi::SystemPath(program), args, environment, zApi::SystemPath(workingFolder));
  return {run.exitCode, run.out, run.err};
}

} // namespace ZykFixtures
