/*
 * Checks whether a file name or a path would be valid on Windows, and can run on any system.
 * FileNameProblem examines one name and returns a readable reason, or null when the name is fine.
 * PathNameProblem splits a path on both '/' and '\\' and checks each step with FileNameProblem.
 * Both rely on IsReservedDeviceName, which compares the part before the first dot, with trailing
 * spaces and dots removed, against the device names, ignoring ASCII case.
 */
#include <zApi/zFileName.h>

namespace zApi {

namespace {

// Folds ASCII letters only; bytes of multi-byte UTF-8 sequences pass through unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// `upper` must already be uppercase; only `text` is folded.
bool SameUpper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (Upper(text[i]) != upper[i]) return false;
  return true;
}

} // namespace

bool IsReservedDeviceName(std::string_view name) noexcept {
  // Example: "com1.txt" gives the stem "com1", which matches COM followed by '1', so the name is
  // reserved. "CON .log" gives "CON ", and removing the trailing space leaves CON.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (SameUpper(stem, device)) return true;
  // COM1-9 and LPT1-9, also with the superscript digits Windows counts among them.
  if (stem.size() < 4 || (!SameUpper(stem.substr(0, 3), "COM") && !SameUpper(stem.substr(0, 3), "LPT"))) return false;
  // COM0 and COM10 are not reserved: an ASCII digit must be a single character from 1 to 9.
  const std::string_view digit = stem.substr(3);
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
         digit == "\xC2\xB3";
}

const char* FileNameProblem(std::string_view name) noexcept {
  if (name.empty()) return "an empty name";
  // '.' and '..' are accepted even though they end in a dot, so paths may step up a level.
  if (name == "." || name == "..") return nullptr;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return "a control character in a name";
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
      return c == ':' ? "a ':' in a name (a drive or a data stream on Windows)" : "a character Windows forbids in names";
  }
  // This check runs after the character loop. The device check that follows still catches names
  // such as "NUL.txt".
  if (name.back() == '.' || name.back() == ' ') return "a name ending in a dot or a space";
  if (IsReservedDeviceName(name)) return "a device name of Windows";
  return nullptr;
}

const char* PathNameProblem(std::string_view path) noexcept {
  size_t start = 0;
  // The loop runs while start <= size so the last step is examined. Setting start to end + 1 past
  // the size ends the loop. Example: "a\\b/c" examines a, b and c.
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    // Empty steps ("a//b", a leading or trailing '/') are the caller's to judge.
    if (end > start)
      if (const char* problem = FileNameProblem(path.substr(start, end - start))) return problem;
    start = end + 1;
  }
  return nullptr;
}

} // namespace zApi
