// Names under which configurations are stored: a plain file name inside the configuration folder.
#pragma once
#include <string>
#include <string_view>

namespace ZykTopo {

inline constexpr size_t kMaxConfigNameLength = 128;

// Empty when `name` may be stored, else why it may not.
std::string ConfigNameProblem(std::string_view name);

} // namespace ZykTopo
