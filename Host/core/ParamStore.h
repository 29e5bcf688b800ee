// Parameter values by key path ("Group/member") over a tool's parameter tree. Values come from JSON;
// the tree's own checks (type, limits, options) decide, and a refusal names the path and the reason.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <Tl/Params.h>

#include "JobFile.h"

namespace TlPryx {

class ParamStore {
public:
  explicit ParamStore(Tl::Params::Group& root);

  // The leaf member at `path`; HostError for an unknown key or a group.
  Tl::Params::ParamsBase& Find(std::string_view path) const;
  // Sets the member at `path` to `value` (bool, integer, number, text: a value or an option's text).
  void Apply(std::string_view path, const Json& value) const;
  // Whether the member at `path` holds `value` as Apply would have set it.
  bool Holds(std::string_view path, const Json& value) const;

  // Every leaf path in sort order.
  const std::vector<std::string>& Paths() const { return paths_; }

  static Tl::Params::Variant ToVariant(const Json& value); // HostError for other JSON values

private:
  std::map<std::string, Tl::Params::ParamsBase*, std::less<>> leaves_;
  std::map<std::string, Tl::Params::Group*, std::less<>> groups_;
  std::vector<std::string> paths_;
};

} // namespace TlPryx
