// Ports, output switches and runs. The simulator's tree scans (Simulator.cpp) and the distortion tree
// aligns and resamples (Distortion.cpp), the side rotation tree fits its cylinders (SideRotation.cpp), the
// radial scanning tree scans its input mesh (RadialScanRun.cpp); the other trees hand out the results lined
// up for a run.
#include "Ports.h"
#include <ZykTopoGeomLib/ZykElementRun.h>
#include "Api.h"
#include "Distortion.h"
#include "RadialScan.h"
#include "SideRotation.h"
#include "Simulator.h"
#include "Tree.h"

using namespace ZykTopo;

namespace {

// One output per switch, in the order of ZykGlobalParams::outputSwitches.
constexpr Port kOutputSwitches[6] = {
    {"Mesh", "Mesh", 16},
    {"PointCloud", "Point Cloud", 15},
    {"Surface", "Surface", 14},
    {"ArrayedHeightMap", "Arrayed Height Map", 14},
    {"ArrayedRawSurface", "Arrayed Raw Surface", 15},
    {"DifferenceSurface", "Difference Surface", 14},
};

// The outputs selected now, in switch order.
std::vector<const Port*> SelectedOutputs(const ZykElement& e) {
  // An unknown command yields an empty list, so OutputCount answers 0 and every OutputInfo index
  // is out of range.
  std::vector<const Port*> out;
  const TreeProfile* tree = FindTree(e.command);
  if (tree == nullptr) return out;
  // A switch counts only when the tree offers it (bit i of its mask) and the element has it on.
  // Example: tree mask 0b000101 and switches {1, 1, 0, 0, 0, 0} select Mesh alone, because
  // PointCloud is on but not offered.
  for (size_t i = 0; i < 6; ++i)
    if ((tree->outputSwitches & (1u << i)) != 0 && e.global.outputSwitches[i] != 0) out.push_back(&kOutputSwitches[i]);
  // The side rotation tree sends its placements whatever the switches.
  if (e.command == kSideRotationCommand)
    for (const Port& port : SideRotationMeasurementPorts()) out.push_back(&port);
  // The side rotation placements follow the switch outputs, so the switch outputs always keep the
  // lowest indices.
  return out;
}

// Copies the port's id, display name and data type into the caller's record; a null record is a
// parameter error.
zStatus Describe(const Port& port, ZykPortInfo* info) {
  if (info == nullptr) return zERROR_PARAMETER;
  *info = ZykPortInfo{port.id, port.displayName, port.dataType};
  return zOK;
}

// A null parameter block reads as 0, the same value the guard returns on failure.
int Switch(const char* name, ZykGlobalParams* gp, size_t i) {
  return GuardValue<int>(name, 0, {}, [&] { return gp != nullptr ? gp->outputSwitches[i] : 0; });
}

zStatus SetSwitch(const char* name, ZykGlobalParams* gp, size_t i, int used) {
  return GuardStatus(name, {}, Args(used), [&]() -> zStatus {
    if (gp == nullptr) return zFAIL;
    // The value is stored as 0 or 1, so setting 5 reads back as 1.
    gp->outputSwitches[i] = used != 0;
    return zOK;
  });
}

} // namespace

namespace ZykTopo {

void ApplyOutputDefaults(ZykElement& e, int command) {
  const TreeProfile* tree = FindTree(command);
  // With no tree for the command, every switch is turned off.
  for (size_t i = 0; i < 6; ++i) e.global.outputSwitches[i] = tree != nullptr && (tree->defaultSwitches & (1u << i)) != 0;
}

} // namespace ZykTopo

extern "C" {

int ZykElement_InputCount(ZykElement* e) {
  return GuardValue<int>("ZykElement_InputCount", 0, {}, [&] {
    // A null element or a command with no tree counts as having no inputs.
    const TreeProfile* tree = e != nullptr ? FindTree(e->command) : nullptr;
    return tree != nullptr ? static_cast<int>(tree->inputs.size()) : 0;
  });
}

zStatus ZykElement_InputInfo(ZykElement* e, int index, ZykPortInfo* info) {
  return GuardStatus("ZykElement_InputInfo", {}, Args(index), [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    const TreeProfile* tree = FindTree(e->command);
    if (tree == nullptr || !InRange(index, static_cast<int>(tree->inputs.size()))) return zERROR_RANGE;
    return Describe(tree->inputs[static_cast<size_t>(index)], info);
  });
}

int ZykElement_OutputCount(ZykElement* e) {
  return GuardValue<int>("ZykElement_OutputCount", 0, {},
                         [&] { return e != nullptr ? static_cast<int>(SelectedOutputs(*e).size()) : 0; });
}

zStatus ZykElement_OutputInfo(ZykElement* e, int index, ZykPortInfo* info) {
  return GuardStatus("ZykElement_OutputInfo", {}, Args(index), [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    // The list is built again on each call, so an index reflects the switches as they stand now.
    // Changing a switch between OutputCount and OutputInfo shifts the indices.
    const std::vector<const Port*> outputs = SelectedOutputs(*e);
    if (!InRange(index, static_cast<int>(outputs.size()))) return zERROR_RANGE;
    return Describe(*outputs[static_cast<size_t>(index)], info);
  });
}

// Expands to a getter and setter pair for switch i. The stringised name is what the guard reports
// in its messages.
#define ZYK_DEFINE_SWITCH(Getter, Setter, i)                                                           \
  int ZykGlobalParams_##Getter(ZykGlobalParams* gp) { return Switch("ZykGlobalParams_" #Getter, gp, i); } \
  zStatus ZykGlobalParams_##Setter(ZykGlobalParams* gp, int used) {                                    \
    return SetSwitch("ZykGlobalParams_" #Setter, gp, i, used);                                         \
  }
ZYK_DEFINE_SWITCH(MeshOutputUsed, SetMeshOutputUsed, 0)
ZYK_DEFINE_SWITCH(PointCloudOutputUsed, SetPointCloudOutputUsed, 1)
ZYK_DEFINE_SWITCH(SurfaceOutputTransUsed, SetSurfaceOutputTransUsed, 2)
ZYK_DEFINE_SWITCH(UseArrayedHeightmap, SetUseArrayedHeightmap, 3)
ZYK_DEFINE_SWITCH(UseArrayedRawSurface, SetUseArrayedRawSurface, 4)
ZYK_DEFINE_SWITCH(SurfaceOutputDiffUsed, SetSurfaceOutputDiffUsed, 5)
#undef ZYK_DEFINE_SWITCH

zStatus ZykElement_Run(ZykElement* e, const zObject* messages, int count) {
  return GuardStatus("ZykElement_Run", {}, Args(count), [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    const TreeProfile* tree = FindTree(e->command);
    if (tree == nullptr) return zERROR_NOT_READY; // no tree built
    // The message count must match the tree's inputs exactly. A tree with no inputs accepts a null
    // array.
    if (count != static_cast<int>(tree->inputs.size()) || (count > 0 && messages == nullptr)) return zERROR_PARAMETER;
    for (int i = 0; i < count; ++i)
      if (messages[i] == nullptr) return zERROR_PARAMETER;
    // Queued results take precedence. When any are queued, or the command is not one of the four
    // computing trees, the queue becomes this run's results. For a non-computing tree with nothing
    // queued, that leaves the results empty.
    if (!e->queuedResults.empty() ||
        (e->command != 7052 && e->command != 7058 && e->command != 7017 && e->command != kSideRotationCommand)) {
      e->results = std::move(e->queuedResults);
      // A moved-from vector is valid but unspecified, so it is cleared to be sure it is empty.
      e->queuedResults.clear();
      return zOK;
    }
    // The previous run's results are dropped before computing, so a run that fails leaves none of
    // them behind.
    e->results.clear();
    // The radial scan fills the results in place, and its status becomes the run's status.
    if (e->command == 7017) return Radial::RunRadialScan(*e, messages[0], e->results);
    if (e->command == 7052) e->results = Scan::RunSimulator(*e);
    else if (e->command == kSideRotationCommand) e->results = RunSideRotation(*e, messages[0]);
    else e->results = RunDistortion(*e, messages[0]);
    return zOK;
  });
}

int ZykElement_ResultCount(ZykElement* e) {
  return GuardValue<int>("ZykElement_ResultCount", 0, {},
                         [&] { return e != nullptr ? static_cast<int>(e->results.size()) : 0; });
}

zStatus ZykElement_Result(ZykElement* e, int index, const char** outputId, zObject* message) {
  return GuardStatus("ZykElement_Result", {}, Args(index), [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    if (outputId == nullptr || message == nullptr) return zERROR_PARAMETER;
    if (!InRange(index, static_cast<int>(e->results.size()))) return zERROR_RANGE;
    // The id handed out points into the element's own string. It stays valid only until the next
    // Run replaces the results.
    const auto& result = e->results[static_cast<size_t>(index)];
    *outputId = result.first.c_str();
    *message = zObject_Share(result.second.get());
    return zOK;
  });
}

} // extern "C"
