// Each line marked "found" makes a std::filesystem::path of narrow text, which Windows reads in its ANSI
// code page; the others are allowed. The check must report exactly the marked ones.
#include <filesystem>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

constexpr const char* kName = "name.json";

namespace zApi {
inline fs::path SystemPath(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
} // namespace zApi

bool Uses(const std::string& text, const char* pointer, std::string_view view, const std::wstring& wide) {
  std::error_code ec;
  bool any = fs::exists(text, ec);                      // found: implicit, std::string
  any |= fs::is_directory(pointer, ec);                 // found: implicit, const char*
  fs::path made(text);                                  // found: explicit
  fs::path viewed = fs::path(view);                     // found: std::string_view
  made /= text;                                         // found: appended
  made += pointer;                                      // found: concatenated
  fs::remove(made / text, ec);                          // found: operator/ with narrow text
  fs::path assigned;
  assigned = text;                                      // found: assigned
  any |= fs::exists(zApi::SystemPath(text), ec);        // allowed: the platform's conversion
  any |= fs::exists(made / "lib" / "a.so", ec);         // allowed: ASCII literals
  any |= fs::exists(made / kName, ec);                 // allowed: a constant of an ASCII literal
  any |= fs::exists(fs::path(wide), ec);                // allowed: wide text
  any |= fs::exists(fs::path(u8"Prüfung"), ec);          // allowed: UTF-8 text
  return any || viewed.empty() || assigned.empty();
}
