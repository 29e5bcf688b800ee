// Where a path below a folder really leads, decided by the system: links followed as the system follows
// them, and the name the file system keeps for what exists (on Windows its letter case and long names,
// so that every spelling of one file gives one answer).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include <zApi/zDefs.h>

namespace zApi {

// The real path of `base`/`relative` (its names separated by '/', on Windows by '\' too), which need
// not exist yet, when it lies strictly inside the real path of `base`: zOK and `real` set, else
// zERROR_PARAMETER (outside, a ".." step, a link that leads out or nowhere) or zERROR_NOT_FOUND (no
// `base`). POSIX systems follow a link on the way that stays inside; Windows refuses every reparse point
// on the way (symbolic links, junctions), and a name the system would alter.
zAPI zStatus PathInside(const std::string& base, const std::string& relative, std::string& real) noexcept;

// Many paths below one folder, each answered as PathInside answers it: the folder's real path is found
// once, and each folder on the way is looked up once for all the paths through it (spelled alike), so
// that a list of many files below a few folders costs one lookup per file. What it found is kept for
// its lifetime: made for one judgement, not across changes to the folder.
class zAPI PathsInside {
public:
  explicit PathsInside(std::string base);
  ~PathsInside();
  PathsInside(const PathsInside&) = delete;
  PathsInside& operator=(const PathsInside&) = delete;
  zStatus Resolve(const std::string& relative, std::string& real) noexcept;

private:
  struct State;
  std::unique_ptr<State> state_;
};

// Why this system would not take `path` (UTF-8) whole, naming its limit ("a path longer than the 4095
// bytes this system takes"); "" when it would. POSIX systems: PATH_MAX bytes in all, NAME_MAX in a name;
// Windows: 32,767 characters (UTF-16) in the long form the platform passes, 255 in a name.
zAPI std::string PathLengthProblem(std::string_view path);

} // namespace zApi
