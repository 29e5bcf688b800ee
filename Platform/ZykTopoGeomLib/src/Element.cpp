// Elements: their handles and their built-in trees.
#include <ZykTopoGeomLib/ZykElement.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>
#include "Api.h"
#include "ConfigFile.h"
#include "ElementMap.h"
#include "Ports.h"
#include "Tree.h"

using namespace ZykTopo;

namespace {

const std::pair<int, const char*> kSlotFolders[] = {
    {ZYK_FILES_EXTERNAL, "C:/TlTools/TopoGeom/External"},
    {ZYK_FILES_CONFIGURATION, "C:/TlTools/TopoGeom/Configuration"},
    {ZYK_FILES_REFERENCE, "C:/TlTools/TopoGeom/Reference"},
};

} // namespace

ZykElement::ZykElement() {
  global.owner = this;
  sensorConfig = std::make_unique<ZykSensorConfig>();
  sensorConfig->owner = this;
  ConfigSnapshot defaults = DefaultConfig();
  global.stored = std::move(defaults.globals);
  sensorConfig->data = std::move(defaults.sensors);
  for (const auto& [slot, folder] : kSlotFolders) {
    auto files = std::make_unique<ZYKElementInputFiles>();
    files->owner = this;
    files->slot = slot;
    files->directory = folder;
    inputFiles[slot] = std::move(files);
  }
  map = std::make_unique<ZykElementMapIO>();
  map->owner = this;
  RebuildMapList(*map);
}

ZykElement::~ZykElement() = default;

extern "C" {

zStatus ZykElement_Create(ZykElement** element) {
  return GuardStatus("ZykElement_Create", {}, {}, [&]() -> zStatus {
    if (element == nullptr) return zERROR_PARAMETER;
    *element = new ZykElement();
    return zOK;
  });
}

void ZykElement_Destroy(ZykElement* element) {
  GuardStatus("ZykElement_Destroy", {}, {}, [&]() -> zStatus {
    delete element;
    return zOK;
  });
}

ZykGlobalParams* ZykElement_GlobalParams(ZykElement* e) {
  return GuardValue<ZykGlobalParams*>("ZykElement_GlobalParams", nullptr, {},
                                      [&] { return e != nullptr && !e->globalDropped ? &e->global : nullptr; });
}

ZykSensorConfig* ZykElement_SensorConfig(ZykElement* e) {
  return GuardValue<ZykSensorConfig*>("ZykElement_SensorConfig", nullptr, {}, [&]() -> ZykSensorConfig* {
    return e != nullptr && !e->sensorConfigDropped ? e->sensorConfig.get() : nullptr;
  });
}

ZYKElementInputFiles* ZykElement_InputFiles(ZykElement* e, int slot) {
  return GuardValue<ZYKElementInputFiles*>("ZykElement_InputFiles", nullptr, Args(slot), [&]() -> ZYKElementInputFiles* {
    if (e == nullptr || e->droppedSlots.count(slot) != 0) return nullptr;
    auto it = e->inputFiles.find(slot);
    return it == e->inputFiles.end() ? nullptr : it->second.get();
  });
}

ZykElementMapIO* ZykElement_ElementMapIO(ZykElement* e) {
  return GuardValue<ZykElementMapIO*>("ZykElement_ElementMapIO", nullptr, {}, [&]() -> ZykElementMapIO* {
    return e != nullptr && !e->mapDropped ? e->map.get() : nullptr;
  });
}

zStatus ZykElement_SetMessageSink(ZykElement* e, ZykMessageSink sink, void* context) {
  return GuardStatus("ZykElement_SetMessageSink", {}, {}, [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    e->messageSink = sink;
    e->messageContext = sink != nullptr ? context : nullptr;
    return zOK;
  });
}

zStatus ZykElement_CreateBuildInTree(ZykElement* e, int command) {
  return GuardStatus("ZykElement_CreateBuildInTree", {}, Args(command), [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    const TreeProfile* tree = FindTree(command);
    if (tree == nullptr) return zERROR_PARAMETER;
    e->command = command;
    e->allowedAxes = tree->allowedAxes;
    e->editability.Reset(command);
    ZykGlobalParams& g = e->global;
    g.sensorMaxCount = tree->sensorMaxCount;
    g.supportedSensorType = tree->supportedSensorType;
    g.frameMaxCount = tree->frameMaxCount;
    // Counts above the new limits shrink to them.
    g.stored.sensorCount = std::min(g.stored.sensorCount, g.sensorMaxCount);
    g.sensorTopCount = std::min(g.sensorTopCount, g.sensorMaxCount);
    g.stored.frameCount = std::min(g.stored.frameCount, g.frameMaxCount);
    BuildTreeItems(*e->map, *tree);
    ApplyOutputDefaults(*e, command);
    e->results.clear();
    return zOK;
  });
}

} // extern "C"
