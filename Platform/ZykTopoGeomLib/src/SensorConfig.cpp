// C entry points of the sensor configuration: sixteen sensors, ten axes, 33 frames and the calibration
// state, made from the rows of SensorFields.h where they follow a pattern.
#include <ZykTopoGeomLib/ZykSensorConfig.h>
#include "Api.h"
#include "Catalogue.h"
#include "SensorFields.h"

using namespace ZykTopo;

namespace {

template <class T, class Acc> T SensorGet(const char* name, ZykSensorConfig* c, int i, Acc acc) {
  return GuardValue<T>(name, T{}, Args(i), [&]() -> T {
    if (c == nullptr || !InRange(i, ZYK_SENSOR_COUNT)) return T{};
    return acc(c->data.sensors[static_cast<size_t>(i)]);
  });
}

template <class T, class Acc, class Chk>
zStatus SensorSet(const char* name, ZykSensorConfig* c, int i, T v, std::vector<double> args, Acc acc, Chk chk) {
  return GuardStatus(name, {}, std::move(args), [&]() -> zStatus {
    if (c == nullptr) return zFAIL;
    if (!InRange(i, ZYK_SENSOR_COUNT)) return zERROR_RANGE;
    if (!chk(v)) return zERROR_PARAMETER;
    acc(c->data.sensors[static_cast<size_t>(i)]) = v;
    return zOK;
  });
}

template <class T, class Acc> T AxisGet(const char* name, ZykSensorConfig* c, int a, Acc acc) {
  return GuardValue<T>(name, T{}, Args(a), [&]() -> T {
    if (c == nullptr || !InRange(a, ZYK_AXIS_COUNT)) return T{};
    return acc(c->data.axes[static_cast<size_t>(a)]);
  });
}

template <class T, class Acc, class Chk> zStatus AxisSet(const char* name, ZykSensorConfig* c, int a, T v, Acc acc, Chk chk) {
  return GuardStatus(name, {}, Args(a, v), [&]() -> zStatus {
    if (c == nullptr) return zFAIL;
    if (!InRange(a, ZYK_AXIS_COUNT)) return zERROR_RANGE;
    if (!chk(v)) return zERROR_PARAMETER;
    acc(c->data.axes[static_cast<size_t>(a)]) = v;
    return zOK;
  });
}

template <class T, class Acc> T FrameGet(const char* name, ZykSensorConfig* c, int f, Acc acc) {
  return GuardValue<T>(name, T{}, Args(f), [&]() -> T {
    if (c == nullptr || !InRange(f, ZYK_FRAME_COUNT)) return T{};
    return acc(c->data.frames[static_cast<size_t>(f)]);
  });
}

template <class T, class Acc, class Chk> zStatus FrameSet(const char* name, ZykSensorConfig* c, int f, T v, Acc acc, Chk chk) {
  return GuardStatus(name, {}, Args(f, v), [&]() -> zStatus {
    if (c == nullptr) return zFAIL;
    if (!InRange(f, ZYK_FRAME_COUNT)) return zERROR_RANGE;
    if (!chk(v)) return zERROR_PARAMETER;
    acc(c->data.frames[static_cast<size_t>(f)]) = v;
    return zOK;
  });
}

int EditAnswer(ZykSensorConfig* c, const char* name) {
  return GuardValue<int>(name, 0, {}, [&] { return c != nullptr ? c->owner->editability.Answer(name) : 0; });
}

} // namespace

extern "C" {

#define ZYK_DEFINE_VI(Name, T, member, key, check)                                                     \
  T ZykSensorConfig_##Name(ZykSensorConfig* c, int i) {                                               \
    return SensorGet<T>("ZykSensorConfig_" #Name, c, i, [](SensorRecord& s) -> T& { return s.member; }); \
  }                                                                                                    \
  zStatus ZykSensorConfig_Set##Name(ZykSensorConfig* c, T v, int i) {                                 \
    return SensorSet("ZykSensorConfig_Set" #Name, c, i, v, Args(v, i),                                 \
                     [](SensorRecord& s) -> T& { return s.member; }, [](T& x) { return Check::check(x); }); \
  }
ZYK_SENSOR_VI_FIELDS(ZYK_DEFINE_VI)
#undef ZYK_DEFINE_VI

#define ZYK_DEFINE_IV(Name, T, member, key, check)                                                     \
  T ZykSensorConfig_##Name(ZykSensorConfig* c, int i) {                                               \
    return SensorGet<T>("ZykSensorConfig_" #Name, c, i, [](SensorRecord& s) -> T& { return s.member; }); \
  }                                                                                                    \
  zStatus ZykSensorConfig_Set##Name(ZykSensorConfig* c, int i, T v) {                                 \
    return SensorSet("ZykSensorConfig_Set" #Name, c, i, v, Args(i, v),                                 \
                     [](SensorRecord& s) -> T& { return s.member; }, [](T& x) { return Check::check(x); }); \
  }
ZYK_SENSOR_IV_FIELDS(ZYK_DEFINE_IV)
#undef ZYK_DEFINE_IV

#define ZYK_DEFINE_AXIS(Name, T, member, key, check)                                                   \
  T ZykSensorConfig_##Name(ZykSensorConfig* c, int a) {                                               \
    return AxisGet<T>("ZykSensorConfig_" #Name, c, a, [](AxisRecord& r) -> T& { return r.member; });   \
  }                                                                                                    \
  zStatus ZykSensorConfig_Set##Name(ZykSensorConfig* c, int a, T v) {                                 \
    return AxisSet("ZykSensorConfig_Set" #Name, c, a, v, [](AxisRecord& r) -> T& { return r.member; }, \
                   [](T& x) { return Check::check(x); });                                              \
  }
ZYK_AXIS_FIELDS(ZYK_DEFINE_AXIS)
#undef ZYK_DEFINE_AXIS

#define ZYK_DEFINE_AXIS_COORD(Name, T, member, key, check)                                             \
  zStatus ZykSensorConfig_Set##Name(ZykSensorConfig* c, int a, T v) {                                 \
    return AxisSet("ZykSensorConfig_Set" #Name, c, a, v, [](AxisRecord& r) -> T& { return r.member; }, \
                   [](T& x) { return Check::check(x); });                                              \
  }
ZYK_AXIS_COORD_FIELDS(ZYK_DEFINE_AXIS_COORD)
#undef ZYK_DEFINE_AXIS_COORD

#define ZYK_DEFINE_FRAME(Name, T, member, key, check)                                                  \
  T ZykSensorConfig_##Name(ZykSensorConfig* c, int f) {                                               \
    return FrameGet<T>("ZykSensorConfig_" #Name, c, f, [](FrameRecord& r) -> T& { return r.member; }); \
  }                                                                                                    \
  zStatus ZykSensorConfig_Set##Name(ZykSensorConfig* c, int f, T v) {                                 \
    return FrameSet("ZykSensorConfig_Set" #Name, c, f, v, [](FrameRecord& r) -> T& { return r.member; }, \
                    [](T& x) { return Check::check(x); });                                             \
  }
ZYK_FRAME_FIELDS(ZYK_DEFINE_FRAME)
#undef ZYK_DEFINE_FRAME

#define ZYK_DEFINE_EDIT(Name)                                                                          \
  int ZykSensorConfig_##Name(ZykSensorConfig* c) { return EditAnswer(c, "ZykSensorConfig_" #Name); }
ZYK_SENSOR_EDIT_QUERIES(ZYK_DEFINE_EDIT)
#undef ZYK_DEFINE_EDIT

int ZykSensorConfig_SensorMode(ZykSensorConfig* c, int i) {
  return SensorGet<int>("ZykSensorConfig_SensorMode", c, i, [](SensorRecord& s) -> int& { return s.model; });
}

zStatus ZykSensorConfig_SetSensorMode(ZykSensorConfig* c, int i, int model) {
  return GuardStatus("ZykSensorConfig_SetSensorMode", {}, Args(i, model), [&]() -> zStatus {
    if (c == nullptr) return zFAIL;
    if (!InRange(i, ZYK_SENSOR_COUNT)) return zERROR_RANGE;
    const ModelSpec* spec = FindModel(model);
    if (spec == nullptr) return zERROR_PARAMETER;
    SensorRecord& s = c->data.sensors[static_cast<size_t>(i)];
    if (s.model != model) ApplyModel(*spec, s);
    return zOK;
  });
}

int ZykSensorConfig_SensorType(ZykSensorConfig* c, int i) {
  return SensorGet<int>("ZykSensorConfig_SensorType", c, i, [](SensorRecord& s) -> int& { return s.typeCode; });
}

ZykVector3d ZykSensorConfig_SensorDimension(ZykSensorConfig* c, int i) {
  return GuardValue<ZykVector3d>("ZykSensorConfig_SensorDimension", {}, Args(i), [&]() -> ZykVector3d {
    if (c == nullptr || !InRange(i, ZYK_SENSOR_COUNT)) return {};
    return c->data.sensors[static_cast<size_t>(i)].dimension;
  });
}

zStatus ZykSensorConfig_SetSensorSizeX(ZykSensorConfig* c, double v, int i) {
  return SensorSet("ZykSensorConfig_SetSensorSizeX", c, i, v, Args(v, i),
                   [](SensorRecord& s) -> double& { return s.dimension.X; }, Check::Any<double>);
}
zStatus ZykSensorConfig_SetSensorSizeY(ZykSensorConfig* c, double v, int i) {
  return SensorSet("ZykSensorConfig_SetSensorSizeY", c, i, v, Args(v, i),
                   [](SensorRecord& s) -> double& { return s.dimension.Y; }, Check::Any<double>);
}
zStatus ZykSensorConfig_SetSensorSizeZ(ZykSensorConfig* c, double v, int i) {
  return SensorSet("ZykSensorConfig_SetSensorSizeZ", c, i, v, Args(v, i),
                   [](SensorRecord& s) -> double& { return s.dimension.Z; }, Check::Any<double>);
}

zStatus ZykSensorConfig_SetSensorScanRate(ZykSensorConfig* c, int i, double v) {
  return SensorSet("ZykSensorConfig_SetSensorScanRate", c, i, v, Args(i, v),
                   [](SensorRecord& s) -> double& { return s.scanRate; }, Check::Any<double>);
}

zStatus ZykSensorConfig_SetCameraMode(ZykSensorConfig* c, int i, unsigned int mode) {
  return SensorSet("ZykSensorConfig_SetCameraMode", c, i, mode, Args(i, mode),
                   [](SensorRecord& s) -> unsigned& { return s.cameraMode; }, Check::CameraMode);
}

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
    if (editable == 0) return zOK;
    if (displayIndex < -1 || displayIndex > c->owner->global.stored.sensorCount) return zERROR_RANGE;
    c->data.displaySensorIndex = displayIndex;
    return zOK;
  });
}

int ZykSensorConfig_CalibrationStatus(ZykSensorConfig* c) {
  return GuardValue<int>("ZykSensorConfig_CalibrationStatus", 0, {},
                         [&] { return c != nullptr ? c->data.calibrationStatus : 0; });
}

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
                       r.padding = 0;
                       c->data.calibBodyCoord = r;
                       return zOK;
                     });
}

unsigned int ZykSensorConfig_AllowedAxes(ZykSensorConfig* c) {
  return GuardValue<unsigned>("ZykSensorConfig_AllowedAxes", 0u, {},
                              [&] { return c != nullptr ? c->owner->allowedAxes : 0u; });
}

BodyCoordRecord ZykSensorConfig_AxisCoordinate(ZykSensorConfig* c, int a) {
  return GuardValue<BodyCoordRecord>("ZykSensorConfig_AxisCoordinate", {}, Args(a), [&]() -> BodyCoordRecord {
    if (c == nullptr || !InRange(a, ZYK_AXIS_COUNT)) return {};
    const AxisRecord& r = c->data.axes[static_cast<size_t>(a)];
    return BodyCoordRecord{r.X, r.Y, r.Z, r.A, r.B, 0, 0, 0};
  });
}

double ZykSensorConfig_FrameProfileStartPosition(ZykSensorConfig* c, int f, int a) {
  return GuardValue<double>("ZykSensorConfig_FrameProfileStartPosition", 0.0, Args(f, a), [&]() -> double {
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
    if (!InRange(f, ZYK_FRAME_COUNT) || !InRange(a, 6)) return zERROR_RANGE;
    c->data.frames[static_cast<size_t>(f)].start[static_cast<size_t>(a)] = v;
    return zOK;
  });
}

zStatus ZykSensorConfig_SetFrameProfileEndPosition(ZykSensorConfig* c, int f, int a, double v) {
  return GuardStatus("ZykSensorConfig_SetFrameProfileEndPosition", {}, Args(f, a, v), [&]() -> zStatus {
    if (c == nullptr) return zFAIL;
    if (!InRange(f, ZYK_FRAME_COUNT) || !InRange(a, 6)) return zERROR_RANGE;
    c->data.frames[static_cast<size_t>(f)].end[static_cast<size_t>(a)] = v;
    return zOK;
  });
}

} // extern "C"
