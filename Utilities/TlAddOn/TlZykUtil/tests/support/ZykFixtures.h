// Fixtures for the injector's tests, benchmark and sample: firmware containers, tool packages, host
// program files, and running the injector program.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ZykFixtures {

using Entries = std::vector<std::pair<std::string, std::string>>; // name, bytes; in order

// A firmware container holding "script.xml" (when given) and the other entries, in order.
void WriteFirmware(const std::string& path, const std::string& scriptXml, const Entries& entries = {});
// The entries of a container; fails the calling test (throws) when it cannot be read.
Entries ReadFirmware(const std::string& path);
// The bytes of one entry; "<missing>" when absent.
std::string EntryData(const Entries& entries, const std::string& name);
size_t CountEntries(const Entries& entries, const std::string& name);

// One member of a tool package ".tar".
struct TarMember {
  enum Kind { File, Directory, Symlink, Hardlink, Fifo, CharDevice };
  std::string name;
  std::string data; // file bytes, or the target of a link
  Kind kind = File;
};
// A pax tar file with the members in order (fixed modes and times), gzip-compressed when asked.
void WriteTar(const std::string& path, const std::vector<TarMember>& members, bool gzip = false);

// A program file with junk around a version resource whose fixed file information gives a.b.c.d.
std::string HostProgramBytes(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
// A 64-bit Windows program (or with `library`, a library) whose import table names `imports`, in order,
// and that holds nothing else. Laid out for tests that damage it: kPeHeaderBytes of headers, then the one
// section (file offset kPeHeaderBytes, address kPeSectionAddress): the import entries of 20 bytes (the
// name's address at 12), the empty entry that ends them, an empty list of 8 bytes that each entry's
// thunks point at, then the names with their zeros, then zeros up to the file alignment. With
// `delayImports`, their table of delay-load entries (32 bytes each, the name's address relative to the
// image at 4, the empty entry that ends them) lies between the empty list and the names.
std::string PeBytes(const std::vector<std::string>& imports, bool library = false,
                    const std::vector<std::string>& delayImports = {});
inline constexpr size_t kPeHeaderBytes = 0x200;
inline constexpr uint32_t kPeSectionAddress = 0x1000;

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// A fresh folder under the temporary folder, named in several scripts (ZykTest::MakeTempFolder), removed
// by the caller.
std::string MakeTempFolder(const std::string& tag);
// A built program's file name: `name` with the system's suffix for programs.
inline std::string ProgramName(const std::string& name) { return name + ZYK_PROGRAM_SUFFIX; }
// The folder of the running test program, where the built programs lie beside it ("/" separated).
std::string ProgramFolder();

// What differs between the systems the tests run on, so that the tests themselves read the same on all
// (SystemFixturesPosix.cpp, SystemFixturesWin.cpp).
// Whether making a symbolic link needs a privilege that a test may lack (Windows).
extern const bool kLinksNeedPrivilege;
// Whether a POSIX shell (/bin/sh) can run a program under a file size limit (ulimit).
extern const bool kHasPosixShell;
// A folder name that XML must escape, with none of the characters the system refuses in names (Windows:
// '<', '>').
extern const char* const kNameToEscape;

// A program in `folder` that the code under test starts, named `name`: on POSIX systems the shell
// script `script`; on Windows, which runs no scripts, the probe program copied as name.exe, which takes
// its behaviour from its name (tests/win64/ProbeProgram.cpp). Returns its path.
std::string FakeProgram(const std::string& folder, const std::string& name, const std::string& script);
// Makes the program at `path` one that cannot start: no execute permission, or on Windows, which has
// none to take away, no program in the file.
void MakeUnstartable(const std::string& path);
// A host program at `path` whose version reads as 1.2.3.4: the version resource's bytes in a file, or on
// Windows, which reads the version of a real program only, a program built with that resource.
void WriteHostProgram(const std::string& path);
// A symbolic link at `link` to the folder `target` (UTF-8 paths); false where the system lets this
// process make none. Under Wine, which makes no Windows link, a link of the system below it, which
// Wine shows as a reparse point.
bool MakeFolderLink(const std::string& target, const std::string& link);
// Takes such a link away, not what it leads to.
bool RemoveFolderLink(const std::string& link);
// The short (8.3) name that Windows gives the existing file at `path`; "" where there is none.
std::string ShortName(const std::string& path);
// A console program's output with its lines ended by "\n": Windows ends them with "\r\n", as users there
// expect, and the lines are the same.
std::string ConsoleLines(std::string text);

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs `program` with `args` (without argv[0]) in `workingFolder`, with extra environment entries.
RunResult Run(const std::string& program, const std::vector<std::string>& args, const std::string& workingFolder,
              const std::map<std::string, std::string>& environment = {});

} // namespace ZykFixtures
