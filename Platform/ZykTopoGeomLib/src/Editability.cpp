#include "Editability.h"
#include "Tree.h"

namespace ZykTopo {
namespace {

const char* const kNames[] = {
#define ZYK_SC_NAME(Name) "ZykSensorConfig_" #Name,
#define ZYK_GP_NAME(Name) "ZykGlobalParams_" #Name,
    ZYK_SENSOR_EDIT_QUERIES(ZYK_SC_NAME) ZYK_GLOBAL_EDIT_QUERIES(ZYK_GP_NAME)
#undef ZYK_SC_NAME
#undef ZYK_GP_NAME
};

} // namespace

void EditabilityTable::Reset(int command) {
  answers_.clear();
  for (const char* name : kNames) answers_[name] = 1;
  // Robot control is an installation option the engine starts without.
  answers_["ZykSensorConfig_UseRobotControl"] = 0;
  // No body file viewer on this machine.
  answers_["ZykGlobalParams_BcdViewerExists"] = 0;
  if (const TreeProfile* tree = FindTree(command))
    for (const auto& [name, answer] : tree->editability) answers_[std::string(name)] = answer;
}

bool EditabilityTable::Known(std::string_view name) {
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

int EditabilityTable::Answer(const char* name) const {
  auto it = answers_.find(std::string_view(name));
  return it == answers_.end() ? 0 : it->second;
}

} // namespace ZykTopo
