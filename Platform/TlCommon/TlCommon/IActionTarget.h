// Actions a tool offers to the host (buttons and commands beside its parameters).
#pragma once
#include <memory>
#include <string>
#include <vector>
#include <Tl/Params.h>

namespace TlCommon {

struct ActionInfo {
  std::string name;
  std::string displayName;
};

class zAPI IActionTarget {
public:
  virtual ~IActionTarget();
  virtual std::vector<ActionInfo> ListActions() const = 0;
  virtual bool IsActionEnabled(const std::string& action) = 0;
  // The parameters an action takes, filled from `current` (the tool's parameters); empty when none.
  virtual std::shared_ptr<Tl::Params::Group> GetActionParams(const std::string& action,
                                                             const Tl::Params::Group& current) = 0;
  virtual std::shared_ptr<Tl::Params::Group> GetActionParams(const std::string& action) const = 0;
  virtual std::shared_ptr<Tl::Params::Group> InvokeAction(const std::string& action,
                                                          const Tl::Params::Group& params) = 0;
};

} // namespace TlCommon
