// C entry points of the sensor configuration: sixteen sensors, ten axes, 33 frames and the calibration
// state, made from the rows of SensorFields.h where they follow a pattern.
#include <ZykTopoGeomLib/ZykSensorConfig.h>
#include "Api.h"
#include "Catalogue.h"
#include "SensorFields.h"

using namespace ZykTopo;

namespace {

// The sensor, axis and frame records: a getter answers 0 and a setter zERROR_RANGE outside the array.
constexpr auto kSensors = &SensorConfigData::sensors;
// Pointers to the record arrays inside SensorConfigData: the helpers reach the array through
// c->data.*records, so one template serves sensors, axes and frames.
constexpr auto kAxes = &SensorConfigData::axes;
constexpr auto kFrames = &SensorConfigData::frames;

// Reads one field of record i through `acc`, which returns a reference into the record. A null
// config or an index outside the array's own size yields T{}, so a caller cannot tell a missing
// record from a stored zero. The call name and index go to GuardValue with T{} as its fallback.
template <class T, class Records, class Acc>
T RecordGet(const char* name, ZykSensorConfig* c, Records SensorConfigData::*records, int i, Acc acc) {
  return GuardValue<T>(name, T{}, Args(i), [&]() -> T {
    if (c == nullptr) return T{};
    auto& all = c->data.*records;
    if (!InRange(i, static_cast<int>(all.size()))) return T{};
    return acc(all[static_cast<size_t>(i)]);
  });
}

// Writes `v` into one field of record i after checks in a fixed order: null config gives zFAIL, an
// index outside the array gives zERROR_RANGE, then the row's value check gives zERROR_PARAMETER. A
// bad index is reported even when the value is also bad, and nothing is stored unless all checks
// pass. `args` arrives in the order of the C signature.
template <class T, class Records, class Acc, class Chk>
zStatus RecordSet(const char* name, ZykSensorConfig* c, Records SensorConfigData::*records, int i, T v,
                  std::vector<double> args, Acc acc, Chk chk) {
  return GuardStatus(name, {}, std::move(args), [&]() -> zStatus {
    if (c == nullptr) return zFAIL;
    auto& all = c->data.*records;
    if (!InRange(i, static_cast<int>(all.size()))) return zERROR_RANGE;
    if (!chk(v)) return zERROR_PARAMETER;
    acc(all[static_cast<size_t>(i)]) = v;
    return zOK;
  });
}

// Asks the owner's editability table, keyed by the full C function name; a null config answers 0.
int EditAnswer(ZykSensorConfig* c, const char* name) {
  return GuardValue<int>(name, 0, {}, [&] { return c != nullptr ? c->owner->editability.Answer(name) : 0; });
}

} // namespace

extern "C" {

// A getter (config, index) and the setters (config, value, index) and (config, index, value) of a row
// over the records `records` of type `Record`.
#define ZYK_GETTER(records, Record, Name, T, member)                                                   \
  T ZykSensorConfig_##Name(ZykSensorConfig* c, int i) {                                               \
    return RecordGet<T>("ZykSensorConfig_" #Name, c, records, i, [](Record& r) -> T& { return r.member; }); \
  }
// Value-before-index setter; `check` names the predicate in Check that the row applies to the new
// value before it is stored.
#define ZYK_SETTER_VI(records, Record, Name, T, member, check)                                         \
  zStatus ZykSensorConfig_Set##Name(ZykSensorConfig* c, T v, int i) {                                 \
    return RecordSet("ZykSensorConfig_Set" #Name, c, records, i, v, Args(v, i),                       \
                     [](Record& r) -> T& { return r.member; }, [](T& x) { return Check::check(x); }); \
  }
// Index-before-value setter with the same checks as the VI form; only the parameter order and the
// order of the logged arguments differ.
#define ZYK_SETTER_IV(records, Record, Name, T, member, check)                                         \
  zStatus ZykSensorConfig_Set##Name(ZykSensorConfig* c, int i, T v) {                                 \
    return RecordSet("ZykSensorConfig_Set" #Name, c, records, i, v, Args(i, v),                       \
                     [](Record& r) -> T& { return r.member; }, [](T& x) { return Check::check(x); }); \
  }

// Each sensor VI row becomes one getter and one value-first setter over the sensor records.
#define ZYK_DEFINE_VI(Name, T, member, key, check)                                                     \
  ZYK_GETTER(kSensors, SensorRecord, Name, T, member) ZYK_SETTER_VI(kSensors, SensorRecord, Name, T, member, check)
// The size, set-only and axis-coordinate rows further down expand to setters alone; axis
// coordinates are read back as one record by ZykSensorConfig_AxisCoordinate.
ZYK_SENSOR_VI_FIELDS(ZYK_DEFINE_VI)
#undef ZYK_DEFINE_VI

#define ZYK_DEFINE_IV(Name, T, member, key, check)                                                     \
  ZYK_GETTER(kSensors, SensorRecord, Name, T, member) ZYK_SETTER_IV(kSensors, SensorRecord, Name, T, member, check)
ZYK_SENSOR_IV_FIELDS(ZYK_DEFINE_IV)
#undef ZYK_DEFINE_IV

#define ZYK_DEFINE_SIZE(Name, T, member, key, check) ZYK_SETTER_VI(kSensors, SensorRecord, Name, T, member, check)
ZYK_SENSOR_SIZE_FIELDS(ZYK_DEFINE_SIZE)
#undef ZYK_DEFINE_SIZE

#define ZYK_DEFINE_IV_SET(Name, T, member, key, check) ZYK_SETTER_IV(kSensors, SensorRecord, Name, T, member, check)
ZYK_SENSOR_IV_SET_FIELDS(ZYK_DEFINE_IV_SET)
#undef ZYK_DEFINE_IV_SET

#define ZYK_DEFINE_AXIS(Name, T, member, key, check)                                                   \
  ZYK_GETTER(kAxes, AxisRecord, Name, T, member) ZYK_SETTER_IV(kAxes, AxisRecord, Name, T, member, check)
ZYK_AXIS_FIELDS(ZYK_DEFINE_AXIS)
#undef ZYK_DEFINE_AXIS

#define ZYK_DEFINE_AXIS_COORD(Name, T, member, key, check) ZYK_SETTER_IV(kAxes, AxisRecord, Name, T, member, check)
ZYK_AXIS_COORD_FIELDS(ZYK_DEFINE_AXIS_COORD)
#undef ZYK_DEFINE_AXIS_COORD

#define ZYK_DEFINE_FRAME(Name, T, member, key, check)                                                  \
  ZYK_GETTER(kFrames, FrameRecord, Name, T, member) ZYK_SETTER_IV(kFrames, FrameRecord, Name, T, member, check)
ZYK_FRAME_FIELDS(ZYK_DEFINE_FRAME)
#undef ZYK_DEFINE_FRAME

#define ZYK_DEFINE_EDIT(Name)                                                                          \
  int ZykSensorConfig_##Name(ZykSensorConfig* c) { return EditAnswer(c, "ZykSensorConfig_" #Name); }
ZYK_SENSOR_EDIT_QUERIES(ZYK_DEFINE_EDIT)
#undef ZYK_DEFINE_EDIT

int ZykSensorConfig_SensorMode(ZykSensorConfig* c, int i) {
  // The sensor's mode is read from the `model` field of its record.
  return RecordGet<int>("ZykSensorConfig_SensorMode", c, kSensors, i, [](SensorRecord& s) -> int& { return s.model; });
}

// Looks the model up in the catalogue before touching the record; an unknown model number answers
// zERROR_PARAMETER and changes nothing.
zStatus ZykSensorConfig_SetSensorMode(ZykSensorConfig* c, int i, int model) {
  return GuardStatus("ZykSensorConfig_SetSensorMode", {}, Args(i, model), [&]() -> zStatus {
    if (c == nullptr) return zFAIL;
    // Bounded by ZYK_SENSOR_COUNT here rather than by the array's size as in RecordSet.
    if (!InRange(i, ZYK_SENSOR_COUNT)) return zERROR_RANGE;
    const ModelSpec* spec = FindModel(model);
    if (spec == nullptr) return zERROR_PARAMETER;
    SensorRecord& s = c->data.sensors[static_cast<size_t>(i)];
    // ApplyModel runs only when the model differs, so setting the current model again leaves the
    // record, including fields edited since, as it is.
    if (s.model != model) ApplyModel(*spec, s);
    return zOK;
  });
}

int ZykSensorConfig_SensorType(ZykSensorConfig* c, int i) {
  return RecordGet<int>("ZykSensorConfig_SensorType", c, kSensors, i, [](SensorRecord& s) -> int& { return s.typeCode; });
}

// Returns the dimension by value; a null config or bad index gives a value-initialised vector.
ZykVector3d ZykSensorConfig_SensorDimension(ZykSensorConfig* c, int i) {
  return RecordGet<ZykVector3d>("ZykSensorConfig_SensorDimension", c, kSensors, i,
                                 [](SensorRecord& s) -> ZykVector3d& { return s.dimension; });
}

// Any correction is accepted: only the config and the index are checked, and the three channels
// are logged after the index.
zStatus ZykSensorConfig_SetCameraColorCorrection(ZykSensorConfig* c, int i, ZykColorCorrection k) {
  return GuardStatus("ZykSensorConfig_SetCameraColorCorrection", {}, Args(i, k.R, k.G, k.B), [&]() -> zStatus {
    if (c == nullptr) return zFAIL;
    if (!InRange(i, ZYK_SENSOR_COUNT)) return zERROR_RANGE;
    c->data.sensors[static_cast<size_t>(i)].colorCorrection = k;
    return zOK;
  });
}

zStatus ZykSensorConfig_SetDisplaySensorIndex(ZykSensorConfig* c, int displayIndex, int editable) {
  return GuardStatus("ZykSensorConfig_SetDisplaySensorIndex", {}, Args(displayIndex, editable), [&]() -> zStatus {
    if (c == nullptr) return zFAIL;
    // With `editable` 0 the call succeeds without storing anything.
    if (editable == 0) return zOK;
    // Accepts -1 and every value up to sensorCount itself: with four sensors, -1 through 4 pass
    // and 5 answers zERROR_RANGE.
    if (displayIndex < -1 || displayIndex > c->owner->global.stored.sensorCount) return zERROR_RANGE;
    c->data.displaySensorIndex = displayIndex;
    return zOK;
  });
}

int ZykSensorConfig_CalibrationStatus(ZykSensorConfig* c) {
  return GuardValue<int>("ZykSensorConfig_CalibrationStatus", 0, {},
                         [&] { return c != nullptr ? c->data.calibrationStatus : 0; });
}

// The pointer refers into the config's stored string and stays valid only while that string is
// unchanged; a null config answers an empty literal.
const char* ZykSensorConfig_CalibrationDate(ZykSensorConfig* c) {
  return GuardValue<const char*>("ZykSensorConfig_CalibrationDate", "", {},
                                 [&] { return c != nullptr ? c->data.calibrationDate.c_str() : ""; });
}

BodyCoordRecord ZykSensorConfig_CalibBodyCoord(ZykSensorConfig* c) {
  return GuardValue<BodyCoordRecord>("ZykSensorConfig_CalibBodyCoord", {}, {},
                                     [&]() -> BodyCoordRecord { return c != nullptr ? c->data.calibBodyCoord : BodyCoordRecord{}; });
}

zStatus ZykSensorConfig_SetCalibBodyCoord(ZykSensorConfig* c, BodyCoordRecord r) {
  return GuardStatus("ZykSensorConfig_SetCalibBodyCoord", {}, Args(r.X, r.Y, r.Z, r.A, r.B, r.C, r.mode),
                     [&]() -> zStatus {
                       if (c == nullptr) return zFAIL;
                       if (!Check::BodyMode(r.mode)) return zERROR_PARAMETER;
                       // The padding is zeroed in the local copy so the stored record carries
                       // nothing of the caller's there.
                       r.padding = 0;
                       c->data.calibBodyCoord = r;
                       return zOK;
                     });
}

// Read from the owning element, not from the configuration data.
unsigned int ZykSensorConfig_AllowedAxes(ZykSensorConfig* c) {
  return GuardValue<unsigned>("ZykSensorConfig_AllowedAxes", 0u, {},
                              [&] { return c != nullptr ? c->owner->allowedAxes : 0u; });
}

BodyCoordRecord ZykSensorConfig_AxisCoordinate(ZykSensorConfig* c, int a) {
  return GuardValue<BodyCoordRecord>("ZykSensorConfig_AxisCoordinate", {}, Args(a), [&]() -> BodyCoordRecord {
    if (c == nullptr || !InRange(a, ZYK_AXIS_COUNT)) return {};
    const AxisRecord& r = c->data.axes[static_cast<size_t>(a)];
    // The axis record supplies X, Y, Z, A and B; the last three fields of the answer are zero.
    return BodyCoordRecord{r.X, r.Y, r.Z, r.A, r.B, 0, 0, 0};
  });
}

double ZykSensorConfig_FrameProfileStartPosition(ZykSensorConfig* c, int f, int a) {
  return GuardValue<double>("ZykSensorConfig_FrameProfileStartPosition", 0.0, Args(f, a), [&]() -> double {
    // Positions are indexed by axis 0 to 5; an index outside answers 0.0, the same as a stored
    // zero.
    if (c == nullptr || !InRange(f, ZYK_FRAME_COUNT) || !InRange(a, 6)) return 0.0;
    return c->data.frames[static_cast<size_t>(f)].start[static_cast<size_t>(a)];
  });
}

double ZykSensorConfig_FrameProfileEndPosition(ZykSensorConfig* c, int f, int a) {
  return GuardValue<double>("ZykSensorConfig_FrameProfileEndPosition", 0.0, Args(f, a), [&]() -> double {
    if (c == nullptr || !InRange(f, ZYK_FRAME_COUNT) || !InRange(a, 6)) return 0.0;
    return c->data.frames[static_cast<size_t>(f)].end[static_cast<size_t>(a)];
  });
}

zStatus ZykSensorConfig_SetFrameProfileStartPosition(ZykSensorConfig* c, int f, int a, double v) {
  return GuardStatus("ZykSensorConfig_SetFrameProfileStartPosition", {}, Args(f, a, v), [&]() -> zStatus {
    if (c == nullptr) return zFAIL;
    // Any double is stored, NaN and infinities included; the radial scan's plan later refuses a
    // frame whose positions are not finite.
    if (!InRange(f, ZYK_FRAME_COUNT) || !InRange(a, 6)) return zERROR_RANGE;
    c->data.frames[static_cast<size_t>(f)].start[static_cast<size_t>(a)] = v;
    return zOK;
  });
}

// Counterpart of the start setter: the radial scan places profile k of n at start + k (end -
// start) / n on each axis.
zStatus ZykSensorConfig_SetFrameProfileEndPosition(ZykSensorConfig* c, int f, int a, double v) {
  return GuardStatus("ZykSensorConfig_SetFrameProfileEndPosition", {}, Args(f, a, v), [&]() -> zStatus {
    if (c == nullptr) return zFAIL;
    if (!InRange(f, ZYK_FRAME_COUNT) || !InRange(a, 6)) return zERROR_RANGE;
    c->data.frames[static_cast<size_t>(f)].end[static_cast<size_t>(a)] = v;
    return zOK;
  });
}

} // extern "C"
