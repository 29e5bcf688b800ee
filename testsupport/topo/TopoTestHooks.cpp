#include "topo/TopoTestHooks.h"
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include "BodyFields.h"
#include "Model.h"
#include "Seam.h"

namespace ZykTopoTest {
namespace {

struct Injection {
  int remaining; // calls still to pass before the one that fails
  zStatus status;
};

// The recorder behind the engine's seam, shared by every engine call of the test program.
struct SeamState {
  std::mutex mutex;
  bool journaling = false;
  std::vector<Call> journal;
  std::multimap<std::string, Injection, std::less<>> injections;
};

SeamState& Seam() {
  static SeamState state;
  return state;
}

void ResetSeam(bool journaling) {
  SeamState& s = Seam();
  std::lock_guard lock(s.mutex);
  s.journaling = journaling;
  s.journal.clear();
  s.injections.clear();
}

} // namespace
} // namespace ZykTopoTest

// Found by the engine among the test program's exports (see CMakeLists.txt).
extern "C" ZYK_TOPO_SEAM_EXPORT int ZykTopoSeam_Enter(const ZykTopoSeamCall* call, zStatus* injected) {
  ZykTopoTest::SeamState& s = ZykTopoTest::Seam();
  std::lock_guard lock(s.mutex);
  const std::string_view name(call->name);
  if (s.journaling)
    s.journal.push_back(ZykTopoTest::Call{std::string(name), std::vector<double>(call->args, call->args + call->argCount),
                                          std::string(call->text ? call->text : "", call->textSize)});
  auto [first, last] = s.injections.equal_range(name);
  bool failed = false;
  for (auto it = first; it != last;) {
    if (it->second.remaining-- == 0) {
      if (!failed) *injected = it->second.status;
      failed = true;
      it = s.injections.erase(it);
    } else {
      ++it;
    }
  }
  return failed ? 1 : 0;
}

namespace ZykTopoTest {

EngineJournal::EngineJournal() { ResetSeam(true); }

EngineJournal::~EngineJournal() { ResetSeam(false); }

std::vector<Call> EngineJournal::Calls() const {
  std::lock_guard lock(Seam().mutex);
  return Seam().journal;
}

std::vector<std::string> EngineJournal::Names(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const Call& c : Calls())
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

void EngineJournal::Clear() {
  std::lock_guard lock(Seam().mutex);
  Seam().journal.clear();
}

void EngineJournal::FailCall(const std::string& name, int nth, zStatus status) {
  std::lock_guard lock(Seam().mutex);
  Seam().injections.emplace(name, Injection{nth > 0 ? nth - 1 : 0, status});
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
