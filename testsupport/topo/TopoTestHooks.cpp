#include "topo/TopoTestHooks.h"
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include "BodyFields.h"
#include "Model.h"
#include "Seam.h"

namespace ZykTopoTest {

EngineJournal::EngineJournal() {
  ZykTopo::Seam::ClearJournal();
  ZykTopo::Seam::ClearInjections();
  ZykTopo::Seam::SetJournaling(true);
}

EngineJournal::~EngineJournal() {
  ZykTopo::Seam::SetJournaling(false);
  ZykTopo::Seam::ClearJournal();
  ZykTopo::Seam::ClearInjections();
}

std::vector<Call> EngineJournal::Calls() const {
  std::vector<Call> out;
  for (auto& c : ZykTopo::Seam::Journal()) out.push_back(Call{c.name, c.args, c.text});
  return out;
}

std::vector<std::string> EngineJournal::Names(std::string_view prefix) const {
  std::vector<std::string> out;
  for (auto& c : ZykTopo::Seam::Journal())
    if (c.name.starts_with(prefix)) out.push_back(c.name);
  return out;
}

std::vector<Call> EngineJournal::Writes() const {
  static const char* const actions[] = {"ZykElement_OpenSensorConfigration", "ZykElement_StoreSensorConfigration",
                                        "ZykElement_LoadMeshFile", "ZykElement_ImportCalibrationParams",
                                        "ZykElement_LoadCalibrationParams", "ZykElement_CreateBuildInTree"};
  std::vector<Call> out;
  for (const Call& c : Calls()) {
    const bool action = std::find(std::begin(actions), std::end(actions), c.name) != std::end(actions);
    if (action || c.name.find("_Set") != std::string::npos) out.push_back(c);
  }
  return out;
}

void EngineJournal::Clear() { ZykTopo::Seam::ClearJournal(); }

void EngineJournal::FailCall(const std::string& name, int nth, zStatus status) {
  ZykTopo::Seam::Inject(name, nth, status);
}

bool SetEditable(ZykElement* e, std::string_view queryName, int answer) { return e->editability.Override(queryName, answer); }

void DropSensorConfig(ZykElement* e, bool dropped) { e->sensorConfigDropped = dropped; }
void DropGlobalParams(ZykElement* e, bool dropped) { e->globalDropped = dropped; }
void DropInputSlot(ZykElement* e, int slot, bool dropped) {
  if (dropped) e->droppedSlots.insert(slot);
  else e->droppedSlots.erase(slot);
}
void DropMap(ZykElement* e, bool dropped) { e->mapDropped = dropped; }
void DropBodyRecords(ZykElement* e, bool dropped) { e->bodyRecordsDropped = dropped; }

void SetSensorMaxCount(ZykElement* e, int count) { e->global.sensorMaxCount = count; }
void SetSupportedSensorType(ZykElement* e, int bits) { e->global.supportedSensorType = bits; }
void SetCurrentInputType(ZykElement* e, int type) { e->global.currentInputType = type; }
void SetProfileRecordingMode(ZykElement* e, int mode) { e->global.profileRecordingMode = mode; }
void SetAllowedAxes(ZykElement* e, unsigned bits) { e->allowedAxes = bits; }
void SetFrameMaxCount(ZykElement* e, int count) { e->global.frameMaxCount = count; }
void SetBodyTypeMasks(ZykElement* e, unsigned editable, unsigned base) {
  e->global.bodyTypeEditable = editable;
  e->global.baseCalibType = base;
}
void SetCalibration(ZykElement* e, int status, const std::string& date) {
  e->sensorConfig->data.calibrationStatus = status;
  e->sensorConfig->data.calibrationDate = date;
}
void SetDirectory(ZykElement* e, int slot, const std::string& folder) {
  e->inputFiles.at(slot)->directory = folder;
  e->global.dirChanged.at(static_cast<size_t>(slot)) = 1;
}
void PostMessage(ZykElement* e, int kind, const std::string& text) { e->PostMessage(kind, text); }

SensorExtras SensorExtrasOf(ZykElement* e, int index) {
  const ZykTopo::SensorRecord& s = e->sensorConfig->data.sensors.at(static_cast<size_t>(index));
  return SensorExtras{s.scanRate, s.cameraMode, s.colorCorrection};
}
int DisplaySensorIndex(ZykElement* e) { return e->sensorConfig->data.displaySensorIndex; }
int SensorTopCount(ZykElement* e) { return e->global.sensorTopCount; }
int UseRescaling(ZykElement* e) { return e->global.useRescaling; }
int OutputSurfaceType(ZykElement* e, int slot) { return e->inputFiles.at(slot)->outputSurfaceType; }
std::string CalibCoreName(ZykElement* e) { return e->global.coreName; }

MeshInfo MeshOf(ZykElement* e) {
  const ZykTopo::Mesh& m = e->mesh;
  MeshInfo info{m.vertices.size() / 3, m.indices.size() / 3, {}, {}, m.source};
  for (size_t v = 0; v < m.vertices.size(); v += 3) {
    const ZykVector3d p{m.vertices[v], m.vertices[v + 1], m.vertices[v + 2]};
    if (v == 0) info.min = info.max = p;
    info.min = {std::min(info.min.X, p.X), std::min(info.min.Y, p.Y), std::min(info.min.Z, p.Z)};
    info.max = {std::max(info.max.X, p.X), std::max(info.max.Y, p.Y), std::max(info.max.Z, p.Z)};
  }
  return info;
}

namespace {

template <class T> std::string BytesOf(const T& v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

// A record's named fields and engine-owned words alike, in four-byte words; trailing padding left out.
void AddWords(std::map<std::string, std::string>& out, const std::string& name, const void* record, size_t size) {
  const char* bytes = static_cast<const char*>(record);
  for (size_t offset = 0; offset + 4 <= size; offset += 4)
    out[name + "+" + std::to_string(offset)] = std::string(bytes + offset, 4);
}

} // namespace

std::map<std::string, std::string> BodyBytes(ZykElement* e) {
  const ZykTopo::BodyData& b = e->global.stored.body;
  std::map<std::string, std::string> out;
  out["type"] = BytesOf(b.type);
  for (const auto& [slot, v] : b.slots) {
    const std::string key = "slot." + std::to_string(slot) + ".";
    out[key + "x"] = BytesOf(v.X);
    out[key + "y"] = BytesOf(v.Y);
    out[key + "z"] = BytesOf(v.Z);
  }
  for (const auto& [code, v] : b.ints) out["int." + std::to_string(code)] = BytesOf(v);
  for (const auto& [code, v] : b.bools) out["bool." + std::to_string(code)] = BytesOf(v);
#define ZYK_NAMED(Name, T, member, key, check) out[#Name] = BytesOf(b.member);
  ZYK_BODY_SCALAR_FIELDS(ZYK_NAMED)
  ZYK_BODY_MARKER_FIELDS(ZYK_NAMED)
#undef ZYK_NAMED
#define ZYK_INDEXED(Name, member, key)                                                                  \
  for (size_t i = 0; i < b.member.size(); ++i) out[#Name "." + std::to_string(i)] = BytesOf(b.member[i]);
  ZYK_BODY_INDEXED_FIELDS(ZYK_INDEXED)
#undef ZYK_INDEXED
  // Up to the end of each record's last field: the trailing padding of a layout is nobody's.
#define ZYK_FIELD_END(T, field, key, check) end = std::max(end, offsetof(Record, field) + sizeof(T));
#define ZYK_RECORD_WORDS(Name, Type, member, key, FIELDS)                                               \
  {                                                                                                    \
    using Record = Type;                                                                               \
    size_t end = 0;                                                                                    \
    FIELDS(ZYK_FIELD_END)                                                                              \
    AddWords(out, #Name, &b.member, end);                                                              \
  }
  ZYK_BODY_RECORDS(ZYK_RECORD_WORDS)
#undef ZYK_RECORD_WORDS
#undef ZYK_FIELD_END
  AddWords(out, "CalibBodyCoord", &e->sensorConfig->data.calibBodyCoord, sizeof(BodyCoordRecord));
  return out;
}

void SetBodyBoolRaw(ZykElement* e, int code, int value) { e->global.stored.body.bools[code] = value; }

int UsedObjectGeneration(ZykElement* e) { return e->usedObject.generation; }
int UsedObjectType(ZykElement* e) { return e->usedObject.type; }
int BlockBuildCount(ZykElement* e, int typeId) {
  auto it = e->usedObject.blockBuilds.find(typeId);
  return it == e->usedObject.blockBuilds.end() ? 0 : it->second;
}

ScopedElement::ScopedElement() {
  if (ZykElement_Create(&element_) != zOK) throw std::runtime_error("the engine made no element");
}

void QueueResult(ZykElement* e, const std::string& outputId, zObject message) {
  e->queuedResults.emplace_back(outputId, ZykTopo::ObjectHandle(message));
}

} // namespace ZykTopoTest
