// C entry points of the simulator's values (ZykSimulator.h).
#include <ZykTopoGeomLib/ZykSimulator.h>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include "Api.h"

using namespace ZykTopo;

namespace {

using Settings = SimulatorSettings;

// A null handle yields a value-initialised T, which is 0 for the numeric getters.
template <class T, class F> T GetSimulator(const char* name, ZykGlobalParams* gp, F&& f) {
  return GuardValue<T>(name, T{}, {}, [&]() -> T { return gp != nullptr ? f(gp->simulator) : T{}; });
}

template <class F> zStatus SetSimulator(const char* name, ZykGlobalParams* gp, std::vector<double> args, F&& f) {
  // A null handle gives zFAIL; the name and arguments are passed to GuardStatus with the call.
  return GuardStatus(name, {}, std::move(args), [&]() -> zStatus { return gp != nullptr ? f(gp->simulator) : zFAIL; });
}

// Both bounds are inclusive, and NaN and infinities fail through isfinite. Positive excludes 0:
// Positive(0, 1000) is false and Positive(1000, 1000) is true.
bool Within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }
bool Positive(double v, double high) { return std::isfinite(v) && v > 0 && v <= high; }

std::string ValueText(double v) {
  // Spelled out: the C libraries disagree on how they print these.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "infinity" : "-infinity";
  std::ostringstream out;
  // Nine significant digits in the default format, so 0.1 prints as 0.1 and 1e-10 as 1e-10.
  out << std::setprecision(9) << v;
  return out.str();
}

// A value the engine refuses keeps the one in force; the caller may not look at the status, so the
// user is told which value was refused and which one stays.
// The same value refused again (the tool writes every value before each input set) is told once.
template <class T> void Refuse(ZykGlobalParams* gp, const char* label, const char* allowed, T refused, T kept) {
  const double value = static_cast<double>(refused);
  // Keyed by the rule's label. `first` is true only when the label had no refusal on record.
  auto [it, first] = gp->refusedValues.try_emplace(label, value);
  // NaN never equals itself, so without the second test a NaN sent again would be reported every
  // time.
  if (!first && (it->second == value || (std::isnan(it->second) && std::isnan(value)))) return;
  // Recording the latest refusal means that alternating between two bad values reports each
  // change.
  it->second = value;
  if (gp->owner == nullptr) return;
  // For example: "Surface Noise -1 refused (allowed: 0 mm to 100 mm); 0.5 stays in force."
  gp->owner->PostMessage(ZYK_MESSAGE_WARNING, std::string(label) + " " + ValueText(static_cast<double>(refused)) +
                                                  " refused (allowed: " + allowed + "); " +
                                                  ValueText(static_cast<double>(kept)) + " stays in force.");
}

// How a value is named to the user and which values are taken.
struct Rule {
  const char* label;
  const char* allowed;
};

// A value with an editability answer: kept as the engine has it when the answer is 0.
template <class T, class Check>
zStatus SetEditable(const char* name, ZykGlobalParams* gp, T v, int editable, T Settings::*member, const Rule& rule,
                    Check&& check) {
  return SetSimulator(name, gp, Args(v, editable), [&](Settings& s) -> zStatus {
    // With editability 0 the value is neither checked nor stored, and any earlier refusal stays on
    // record.
    if (editable == 0) return zOK;
    if (!check(v)) {
      Refuse(gp, rule.label, rule.allowed, v, s.*member);
      return zERROR_PARAMETER;
    }
    // Clearing the record on acceptance lets a later refusal of the same value be reported again.
    gp->refusedValues.erase(rule.label);
    s.*member = v;
    return zOK;
  });
}

// Same as SetEditable but without the editability answer: every call is checked.
template <class T, class Check>
zStatus SetPlain(const char* name, ZykGlobalParams* gp, T v, T Settings::*member, const Rule& rule, Check&& check) {
  return SetSimulator(name, gp, Args(v), [&](Settings& s) -> zStatus {
    if (!check(v)) {
      Refuse(gp, rule.label, rule.allowed, v, s.*member);
      return zERROR_PARAMETER;
    }
    gp->refusedValues.erase(rule.label);
    s.*member = v;
    return zOK;
  });
}

// Callers pass indices 0 to 5 for X, Y, Z, A, B and C; any finite number is taken.
zStatus SetCoordinate(const char* name, ZykGlobalParams* gp, double v, int index, const char* label) {
  return SetSimulator(name, gp, Args(v), [&](Settings& s) -> zStatus {
    if (!std::isfinite(v)) {
      Refuse(gp, label, "a finite number", v, s.coord[index]);
      return zERROR_PARAMETER;
    }
    gp->refusedValues.erase(label);
    s.coord[index] = v;
    return zOK;
  });
}

// Flags take any value.
constexpr Rule kFlag{"", ""};

// Accepts every int, so the flag rule's empty label and text are never shown in a refusal.
const auto kAnyFlag = [](int) { return true; };

} // namespace

extern "C" {

// Expands to a getter ZykGlobalParams_<Name> and a setter ZykGlobalParams_Set<Name> that takes an
// editability answer.
#define ZYK_EDITABLE_VALUE(Name, T, member, rule, check)                                                \
  T ZykGlobalParams_##Name(ZykGlobalParams* gp) {                                                      \
    return GetSimulator<T>("ZykGlobalParams_" #Name, gp, [](Settings& s) { return s.member; });         \
  }                                                                                                    \
  zStatus ZykGlobalParams_Set##Name(ZykGlobalParams* gp, T value, int editable) {                      \
    return SetEditable("ZykGlobalParams_Set" #Name, gp, value, editable, &Settings::member, rule, check); \
  }
// Source type 3 or -1 is refused and the current type stays.
ZYK_EDITABLE_VALUE(InputSourceType, int, sourceType, (Rule{"Source Surface Type", "0 to 2"}),
                   [](int t) { return t >= 0 && t <= 2; })
ZYK_EDITABLE_VALUE(InputPixelPitch, double, pixelPitch, (Rule{"Profile Resolution", "above 0 mm, up to 1000 mm"}),
                   [](double v) { return Positive(v, 1000); })
ZYK_EDITABLE_VALUE(InputStepY, double, stepY, (Rule{"Motion Step", "above 0, up to 1000"}),
                   [](double v) { return Positive(v, 1000); })
ZYK_EDITABLE_VALUE(InputSizeX, int, sizeX, (Rule{"Image Width", "1 to 8192"}),
                   [](int v) { return v >= 1 && v <= ZYK_SCAN_MAX_SIZE; })
ZYK_EDITABLE_VALUE(InputSizeY, int, sizeY, (Rule{"Image Length", "1 to 8192"}),
                   [](int v) { return v >= 1 && v <= ZYK_SCAN_MAX_SIZE; })
ZYK_EDITABLE_VALUE(BodyScale, double, bodyScale, (Rule{"Scale up/down", "above 0, up to 1000"}),
                   [](double v) { return Positive(v, 1000); })
ZYK_EDITABLE_VALUE(NoiseLevel, double, noiseLevel, (Rule{"Surface Noise", "0 mm to 100 mm"}),
                   [](double v) { return Within(v, 0, 100); })
ZYK_EDITABLE_VALUE(AxisErrorA, double, axisErrorA, (Rule{"Axis tilt Error", "-90 deg to 90 deg"}),
                   [](double v) { return Within(v, -90, 90); })
ZYK_EDITABLE_VALUE(AxisErrorB, double, axisErrorB, (Rule{"Axis Direction Error", "a finite number"}),
                   [](double v) { return std::isfinite(v); })
ZYK_EDITABLE_VALUE(UseBottomPlane, int, useBottomPlane, kFlag, kAnyFlag)
ZYK_EDITABLE_VALUE(CheckerBoardSpacing, double, checkerBoardSpacing,
                   (Rule{"Checkerboard Spacing", "above 0 mm, up to 100000 mm"}), [](double v) { return Positive(v, 1e5); })
ZYK_EDITABLE_VALUE(ResetCalibration, int, resetCalibration, kFlag, kAnyFlag)
#undef ZYK_EDITABLE_VALUE
static_assert(ZYK_SCAN_MAX_SIZE == 8192, "the refusal texts name this limit");

double ZykGlobalParams_SensorMisalignment(ZykGlobalParams* gp) {
  return GetSimulator<double>("ZykGlobalParams_SensorMisalignment", gp, [](Settings& s) { return s.misalignment; });
}
// This setter stores the value read by ZykGlobalParams_SensorMisalignment.
zStatus ZykGlobalParams_SetMisalignment(ZykGlobalParams* gp, double mm, int editable) {
  return SetEditable("ZykGlobalParams_SetMisalignment", gp, mm, editable, &Settings::misalignment,
                     Rule{"Sensor Misalignment", "-10000 mm to 10000 mm"}, [](double v) { return Within(v, -1e4, 1e4); });
}
double ZykGlobalParams_DisplacementError(ZykGlobalParams* gp) {
  return GetSimulator<double>("ZykGlobalParams_DisplacementError", gp, [](Settings& s) { return s.displacementError; });
}
// This setter, named SetScaling, writes displacementError, the value
// ZykGlobalParams_DisplacementError reads.
zStatus ZykGlobalParams_SetScaling(ZykGlobalParams* gp, double mm, int editable) {
  return SetEditable("ZykGlobalParams_SetScaling", gp, mm, editable, &Settings::displacementError,
                     Rule{"Displacement Error", "-10000 mm to 10000 mm"}, [](double v) { return Within(v, -1e4, 1e4); });
}

double ZykGlobalParams_BottomPlaneWidth(ZykGlobalParams* gp) {
  return GetSimulator<double>("ZykGlobalParams_BottomPlaneWidth", gp, [](Settings& s) { return s.bottomPlaneWidth; });
}
// A width of 0 is accepted; SimulatorScene then leaves the plane out, since it needs width and
// length above 0.
zStatus ZykGlobalParams_SetBottomPlaneWidth(ZykGlobalParams* gp, double mm) {
  return SetPlain("ZykGlobalParams_SetBottomPlaneWidth", gp, mm, &Settings::bottomPlaneWidth,
                  Rule{"Bottom Plane Width", "0 mm to 100000 mm"}, [](double v) { return Within(v, 0, 1e5); });
}
double ZykGlobalParams_BottomPlaneLength(ZykGlobalParams* gp) {
  return GetSimulator<double>("ZykGlobalParams_BottomPlaneLength", gp, [](Settings& s) { return s.bottomPlaneLength; });
}
zStatus ZykGlobalParams_SetBottomPlaneLength(ZykGlobalParams* gp, double mm) {
  return SetPlain("ZykGlobalParams_SetBottomPlaneLength", gp, mm, &Settings::bottomPlaneLength,
                  Rule{"Bottom Plane Length", "0 mm to 100000 mm"}, [](double v) { return Within(v, 0, 1e5); });
}
int ZykGlobalParams_SimulatorCheckBoardUsed(ZykGlobalParams* gp) {
  return GetSimulator<int>("ZykGlobalParams_SimulatorCheckBoardUsed", gp, [](Settings& s) { return s.checkBoardUsed; });
}
zStatus ZykGlobalParams_SetSimulatorCheckBoardUsed(ZykGlobalParams* gp, int used) {
  // Flags are normalised to 0 or 1 before they are stored.
  return SetPlain("ZykGlobalParams_SetSimulatorCheckBoardUsed", gp, used != 0 ? 1 : 0, &Settings::checkBoardUsed, kFlag, kAnyFlag);
}

ZykBodyCoordinate7d ZykGlobalParams_BodyCoordinate(ZykGlobalParams* gp) {
  return GetSimulator<ZykBodyCoordinate7d>("ZykGlobalParams_BodyCoordinate", gp, [](Settings& s) {
    ZykBodyCoordinate7d out{};
    for (int i = 0; i < 6; ++i) out.v[i] = s.coord[i];
    out.v[6] = 0; // standard angles
    return out;
  });
}
zStatus ZykGlobalParams_SetBodyCoordinateX(ZykGlobalParams* gp, double v) {
  return SetCoordinate("ZykGlobalParams_SetBodyCoordinateX", gp, v, 0, "Coordinate X");
}
zStatus ZykGlobalParams_SetBodyCoordinateY(ZykGlobalParams* gp, double v) {
  return SetCoordinate("ZykGlobalParams_SetBodyCoordinateY", gp, v, 1, "Coordinate Y");
}
zStatus ZykGlobalParams_SetBodyCoordinateZ(ZykGlobalParams* gp, double v) {
  return SetCoordinate("ZykGlobalParams_SetBodyCoordinateZ", gp, v, 2, "Coordinate Z");
}
zStatus ZykGlobalParams_SetBodyCoordinateA(ZykGlobalParams* gp, double v) {
  return SetCoordinate("ZykGlobalParams_SetBodyCoordinateA", gp, v, 3, "Coordinate A");
}
zStatus ZykGlobalParams_SetBodyCoordinateB(ZykGlobalParams* gp, double v) {
  return SetCoordinate("ZykGlobalParams_SetBodyCoordinateB", gp, v, 4, "Coordinate B");
}
zStatus ZykGlobalParams_SetBodyCoordinateC(ZykGlobalParams* gp, double v) {
  return SetCoordinate("ZykGlobalParams_SetBodyCoordinateC", gp, v, 5, "Coordinate C");
}

zStatus ZykGlobalParams_SetStoreBcdFile(ZykGlobalParams* gp, int store) {
  return SetPlain("ZykGlobalParams_SetStoreBcdFile", gp, store != 0 ? 1 : 0, &Settings::storeBcdFile, kFlag, kAnyFlag);
}
zStatus ZykGlobalParams_SetUseBcdViewerEnabled(ZykGlobalParams* gp, int use) {
  return SetPlain("ZykGlobalParams_SetUseBcdViewerEnabled", gp, use != 0 ? 1 : 0, &Settings::useBcdViewer, kFlag, kAnyFlag);
}
// The arrayed outputs replace the plain ones (and back): a height map moves between the surface output
// and the arrayed height map, a point cloud between the point cloud and the arrayed raw surface.
zStatus ZykGlobalParams_SetEnableUseArrayedData(ZykGlobalParams* gp, int enable) {
  // This setter works on the switches directly rather than through SetSimulator, because it
  // touches outputSwitches as well as the settings.
  return GuardStatus("ZykGlobalParams_SetEnableUseArrayedData", {}, Args(enable), [&]() -> zStatus {
    if (gp == nullptr) return zFAIL;
    const int on = enable != 0 ? 1 : 0;
    // Returning when nothing changes keeps a repeated call from moving the switches again.
    if (on == gp->simulator.enableUseArrayedData) return zOK;
    gp->simulator.enableUseArrayedData = on;
    auto& sw = gp->outputSwitches; // Mesh, PointCloud, Surface, ArrayedHeightMap, ArrayedRawSurface
    const auto move = [&](size_t plain, size_t arrayed) {
      size_t from = on != 0 ? plain : arrayed, to = on != 0 ? arrayed : plain;
      // Only a switched-on source moves. Enabling with Surface on sets Surface to 0 and
      // ArrayedHeightMap to 1; if Surface was off, ArrayedHeightMap keeps its state.
      if (sw[from] != 0) {
        sw[from] = 0;
        sw[to] = 1;
      }
    };
    move(2, 3);
    move(1, 4);
    return zOK;
  });
}
zStatus ZykGlobalParams_SetTimeMeasurement(ZykGlobalParams* gp, int on) {
  return SetPlain("ZykGlobalParams_SetTimeMeasurement", gp, on != 0 ? 1 : 0, &Settings::timeMeasurement, kFlag, kAnyFlag);
}
zStatus ZykGlobalParams_UpdateSurfaceOutMode(ZykGlobalParams* gp, int mode, int flags) {
  // Mode and flags are stored as given, with no check and no refusal.
  return SetSimulator("ZykGlobalParams_UpdateSurfaceOutMode", gp, Args(mode, flags), [&](Settings& s) {
    s.surfaceOutMode = mode;
    s.surfaceOutFlags = flags;
    return zOK;
  });
}

} // extern "C"
