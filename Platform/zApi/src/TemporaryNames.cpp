// The names of WholeFile temporaries, read the same way on every system.
#include <zApi/zWholeFile.h>

#include <charconv>
#include <string_view>

namespace zApi {
namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

} // namespace

long TemporaryFileOwner(const std::string& name) noexcept {
  static constexpr std::string_view kMark = ".unfinished-";
  if (name.size() < 2 || name.front() != '.') return 0;
  const size_t mark = name.rfind(kMark);
  if (mark == std::string::npos || mark == 0) return 0;
  const std::string_view rest = std::string_view(name).substr(mark + kMark.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !AllDigits(rest.substr(0, dash)) || !AllDigits(rest.substr(dash + 1)))
    return 0;
  long pid = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + dash, pid);
  return ec == std::errc() && end == rest.data() + dash ? pid : 0;
}

} // namespace zApi
