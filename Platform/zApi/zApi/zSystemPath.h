// Paths between the programs' texts and the system. Inside the programs a path is UTF-8 text; the
// system takes it as bytes (POSIX) or as UTF-16 (Windows). These two functions are the one place where
// a path crosses: std::filesystem::path made from a narrow string reads it in Windows's ANSI code page,
// which cannot name most files, and path::string() answers in that code page too.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include <zApi/zDefs.h>
#include <zApi/zFileName.h>

namespace zApi {

// The system's path for UTF-8 text. Throws std::filesystem::filesystem_error for text that is not
// UTF-8 where the system needs UTF-16.
inline std::filesystem::path SystemPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

#ifdef _WIN32

// A system path as UTF-8 text, its separators as the system wrote them; a "\\?\" path as people
// write it ("C:\...", "\\server\...").
zAPI std::string PathText(const std::filesystem::path& path);

// The path for the system's own file functions and the C runtime's (_wopen, LoadLibraryExW, ...): as it
// is, or, when it is absolute and 248 characters or longer, in the "\\?\" form (normalised: that form
// takes every name as it stands), which reaches the system's limit of 32,767 characters where those
// functions stop near 260 (MAX_PATH) without the system's long-path setting. For those calls only, once
// the path's algebra is done: MinGW's std::filesystem sees no root in that form, so that absolute(),
// canonical() and its directory iterators fail on it.
zAPI std::filesystem::path LongPath(const std::filesystem::path& path);
#else
inline std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Paths reach the system's limit as they are.
inline std::filesystem::path LongPath(const std::filesystem::path& path) { return path; }
#endif

// The path for a library that opens files by narrow names only (with fopen): the same bytes on POSIX
// systems; on Windows the name in the ANSI code page where that holds every character, else the short
// (8.3) name of the part that exists, the rest in the code page. Empty when neither spells it, as for a
// folder with no short name whose name the code page cannot hold.
zAPI std::string NarrowSystemPath(std::string_view utf8);

// The first component of `path` that this system takes for a device rather than a file or folder, ""
// when there is none: a reserved name on Windows; none on POSIX systems, whose devices are files.
zAPI std::string DeviceComponent(std::string_view path);

// Why this system would take `path` for another path than the one written, "" when it takes it as
// written: on Windows a name ending in a dot or a space (the system drops them, so that "out." opens
// "out") or holding a ':' past the drive (a data stream of a file); none on POSIX systems, which keep
// every name as it stands.
zAPI std::string PathAlteration(std::string_view path);

// Hides or shows a file or folder that the programs keep for their own bookkeeping (a lock file, a
// staging folder): on Windows its hidden attribute, as a leading dot hides nothing there; elsewhere the
// leading dot of its name does, and this changes nothing. False when the attribute could not be set.
zAPI bool SetHidden(std::string_view utf8, bool hidden);

} // namespace zApi
