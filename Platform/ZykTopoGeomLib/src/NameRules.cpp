/*
 * Checks a proposed configuration name against the storage rules and returns the first rule
 * broken, as text, or an empty string when the name passes.
 */
#include "NameRules.h"

namespace ZykTopo {

std::string ConfigNameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kMaxConfigNameLength) return "the name is longer than 128 characters";
  if (name == "." || name == "..") return "the name is a folder reference";
  // The names "." and ".." are refused just above, so this catches hidden names such as ".cfg".
  if (name.front() == '.') return "the name starts with '.'";
  for (char ch : name) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u == 0x7F) return "the name holds a control character";
    if (ch == '/' || ch == '\\' || ch == ':') return std::string("the name holds '") + ch + "'";
  }
  return {};
}

} // namespace ZykTopo
