// Test hooks of the topographic engine. They reach the engine's state from the test side only; the
// engine's C interface offers none of this to the tools.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace ZykTopoTest {

struct Call {
  std::string name;         // C function name
  std::vector<double> args; // numeric arguments in order, handles left out
  std::string text;         // the text argument, if any
};

// Records every engine call while it lives; statuses injected through it are dropped with it.
class EngineJournal {
public:
  EngineJournal();
  ~EngineJournal();
  EngineJournal(const EngineJournal&) = delete;
  EngineJournal& operator=(const EngineJournal&) = delete;

  std::vector<Call> Calls() const;
  // Names of the recorded calls, in order; with `prefix` only the names that start with it.
  std::vector<std::string> Names(std::string_view prefix = {}) const;
  // The calls of the setters and actions: names holding "_Set" and the engine's file operations.
  std::vector<Call> Writes() const;
  void Clear();
  // The `nth` call of `name` from now on (1: the next) answers `status` and does nothing.
  void FailCall(const std::string& name, int nth, zStatus status);
};

// Answers of editability queries by their C name ("ZykSensorConfig_EditXRange"); false for a name that
// is not a query.
bool SetEditable(ZykElement* element, std::string_view queryName, int answer);

// Handles taken away (the getters answer null) and given back.
void DropSensorConfig(ZykElement* element, bool dropped = true);
void DropGlobalParams(ZykElement* element, bool dropped = true);
void DropInputSlot(ZykElement* element, int slot, bool dropped = true);
void DropMap(ZykElement* element, bool dropped = true);
// The calibration-body records (ZykGlobalParams_SidePyramidParams ...).
void DropBodyRecords(ZykElement* element, bool dropped = true);

// Values the engine decides itself.
void SetSensorMaxCount(ZykElement* element, int count);
void SetSupportedSensorType(ZykElement* element, int bits);
void SetCurrentInputType(ZykElement* element, int type);
void SetProfileRecordingMode(ZykElement* element, int mode);
void SetAllowedAxes(ZykElement* element, unsigned bits);
void SetFrameMaxCount(ZykElement* element, int count);
void SetBodyTypeMasks(ZykElement* element, unsigned editable, unsigned base);
void SetCalibration(ZykElement* element, int status, const std::string& date);
// Moves a slot's folder (a platform path) and marks it changed, as the engine does when the user
// chooses another folder.
void SetDirectory(ZykElement* element, int slot, const std::string& platformFolder);
void PostMessage(ZykElement* element, int kind, const std::string& text);

// Values the C interface only writes.
struct SensorExtras {
  double scanRate;
  unsigned cameraMode;
  ZykColorCorrection colorCorrection;
};
SensorExtras SensorExtrasOf(ZykElement* element, int index);
int DisplaySensorIndex(ZykElement* element);
int SensorTopCount(ZykElement* element);
int UseRescaling(ZykElement* element);
int OutputSurfaceType(ZykElement* element, int slot);
std::string CalibCoreName(ZykElement* element);

struct MeshInfo {
  size_t vertexCount;
  size_t triangleCount;
  ZykVector3d min, max;
  std::string source;
};
MeshInfo MeshOf(ZykElement* element);

// Every calibration-body value the element holds, by location, as its bytes: "type", "slot.<n>.x" (y, z),
// "int.<code>", "bool.<code>", the values kept by name under their C names ("MarkType",
// "ConvexConeParam.<i>"), each record in four-byte words under its getter's name and offset
// ("SidePyramidParams+104"), and the body placement ("CalibBodyCoord+<offset>"). Two calls compare equal
// when the engine holds the same body byte for byte.
std::map<std::string, std::string> BodyBytes(ZykElement* element);
// A body flag as the engine may hold it from elsewhere (its setter keeps only 0 or 1).
void SetBodyBoolRaw(ZykElement* element, int code, int value);
// The element's model of the calibration body: how often ZykElement_CheckUsedObject built it, and for
// which type.
int UsedObjectGeneration(ZykElement* element);
int UsedObjectType(ZykElement* element);
// How often the block body of `typeId` (11, 13, 17, 18, 24) was built from its record.
int BlockBuildCount(ZykElement* element, int typeId);

// Lines up a result for the element's next run: `message` (a reference taken over) on `outputId`.
void QueueResult(ZykElement* element, const std::string& outputId, zObject message);

// Owns an element for a test.
class ScopedElement {
public:
  ScopedElement();
  ~ScopedElement() { ZykElement_Destroy(element_); }
  ScopedElement(const ScopedElement&) = delete;
  ScopedElement& operator=(const ScopedElement&) = delete;
  ZykElement* get() const { return element_; }
  ZykGlobalParams* gp() const { return ZykElement_GlobalParams(element_); }
  ZykSensorConfig* config() const { return ZykElement_SensorConfig(element_); }

private:
  ZykElement* element_ = nullptr;
};

} // namespace ZykTopoTest
