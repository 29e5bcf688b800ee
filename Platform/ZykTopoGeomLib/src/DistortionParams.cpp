// C entry points of the distortion tree's values.
#include <cmath>
#include <ZykTopoGeomLib/ZykDistortion.h>
#include "Api.h"
#include "Distortion.h"

using namespace ZykTopo;

namespace {

using Data = DistortionData;

// A null gp gives the type's default value, for example 0 or a zero vector.
template <class T, class F> T GetDistortion(const char* name, ZykGlobalParams* gp, F&& f) {
  return GuardValue<T>(name, T{}, {}, [&]() -> T { return gp != nullptr ? f(gp->stored.distortion) : T{}; });
}

// A null gp gives zFAIL; each setter's argument values are handed to GuardStatus.
template <class F> zStatus SetDistortion(const char* name, ZykGlobalParams* gp, std::vector<double> args, F&& f) {
  return GuardStatus(name, {}, std::move(args), [&]() -> zStatus { return gp != nullptr ? f(*gp) : zFAIL; });
}

// A length of the output: finite and not negative, 0 meaning the default.
zStatus SetLength(const char* name, ZykGlobalParams* gp, double mm, double Data::*member) {
  return SetDistortion(name, gp, Args(mm), [&](ZykGlobalParams& g) -> zStatus {
    // Non-finite, negative and values above 1e6 mm are refused; 0 is allowed and means the
    // default.
    if (!std::isfinite(mm) || mm < 0 || mm > 1e6) return zERROR_PARAMETER;
    g.stored.distortion.*member = mm;
    return zOK;
  });
}

} // namespace

namespace ZykTopo {

// Returns the item that directly follows the first item with command 12501; if that item comes
// last, or there is no map, the result is null.
ZykElementItem* DistortionItem(ZykElement& e) {
  if (e.map == nullptr) return nullptr;
  const auto& items = e.map->items;
  for (size_t i = 0; i + 1 < items.size(); ++i)
    if (items[i]->command == kDistortionItemCommand) return items[i + 1].get();
  return nullptr;
}

} // namespace ZykTopo

extern "C" {

int ZykGlobalParams_WorkingMode(ZykGlobalParams* gp) {
  return GetDistortion<int>("ZykGlobalParams_WorkingMode", gp, [](Data& d) { return d.workingMode; });
}

zStatus ZykGlobalParams_SetWorkingMode(ZykGlobalParams* gp, int mode, int editable) {
  return SetDistortion("ZykGlobalParams_SetWorkingMode", gp, Args(mode, editable), [&](ZykGlobalParams& g) -> zStatus {
    // When editable is 0 the call succeeds without changing anything.
    if (editable == 0) return zOK;
    if (mode != 0 && mode != 1) return zERROR_PARAMETER;
    g.stored.distortion.workingMode = mode;
    // The item after 12501 carries the mode too; the two never disagree.
    if (ZykElementItem* item = DistortionItem(*g.owner)) item->sensitivity[0] = mode;
    return zOK;
  });
}

int ZykGlobalParams_PolynOrder(ZykGlobalParams* gp) {
  return GetDistortion<int>("ZykGlobalParams_PolynOrder", gp, [](Data& d) { return d.polynOrder; });
}

zStatus ZykGlobalParams_SetPolynOrder(ZykGlobalParams* gp, int order) {
  return SetDistortion("ZykGlobalParams_SetPolynOrder", gp, Args(order), [&](ZykGlobalParams& g) -> zStatus {
    // The order is limited to 0..kMaxPolynOrder, the same range FitDistortion accepts.
    if (order < 0 || order > kMaxPolynOrder) return zERROR_PARAMETER;
    g.stored.distortion.polynOrder = order;
    return zOK;
  });
}

int ZykGlobalParams_RotationCenterUsed(ZykGlobalParams* gp) {
  return GetDistortion<int>("ZykGlobalParams_RotationCenterUsed", gp, [](Data& d) { return d.rotationCenterUsed; });
}

zStatus ZykGlobalParams_SetRotationCenterUsed(ZykGlobalParams* gp, int used, int editable) {
  return SetDistortion("ZykGlobalParams_SetRotationCenterUsed", gp, Args(used, editable), [&](ZykGlobalParams& g) -> zStatus {
    // Any nonzero value is stored as 1.
    if (editable != 0) g.stored.distortion.rotationCenterUsed = used != 0;
    return zOK;
  });
}

ZykVector3d ZykGlobalParams_WorkingScale(ZykGlobalParams* gp) {
  return GetDistortion<ZykVector3d>("ZykGlobalParams_WorkingScale", gp,
                          [](Data& d) { return ZykVector3d{d.scaleX, d.scaleY, 0.0}; });
}

zStatus ZykGlobalParams_SetWorkingScaleX(ZykGlobalParams* gp, double mm) {
  return SetLength("ZykGlobalParams_SetWorkingScaleX", gp, mm, &Data::scaleX);
}

zStatus ZykGlobalParams_SetWorkingScaleY(ZykGlobalParams* gp, double mm) {
  return SetLength("ZykGlobalParams_SetWorkingScaleY", gp, mm, &Data::scaleY);
}

double ZykGlobalParams_PolynRangeX(ZykGlobalParams* gp) {
  return GetDistortion<double>("ZykGlobalParams_PolynRangeX", gp, [](Data& d) { return d.rangeX; });
}

zStatus ZykGlobalParams_SetPolynRangeX(ZykGlobalParams* gp, double mm) {
  return SetLength("ZykGlobalParams_SetPolynRangeX", gp, mm, &Data::rangeX);
}

double ZykGlobalParams_PolynRangeY(ZykGlobalParams* gp) {
  return GetDistortion<double>("ZykGlobalParams_PolynRangeY", gp, [](Data& d) { return d.rangeY; });
}

zStatus ZykGlobalParams_SetPolynRangeY(ZykGlobalParams* gp, double mm) {
  return SetLength("ZykGlobalParams_SetPolynRangeY", gp, mm, &Data::rangeY);
}

// Reports 1 only when the calibration is flagged as performed and a model exists.
int ZykGlobalParams_CalibrationPerformed(ZykGlobalParams* gp) {
  return GetDistortion<int>("ZykGlobalParams_CalibrationPerformed", gp,
                  [](Data& d) { return d.performed != 0 && d.modelOrder >= 0 ? 1 : 0; });
}

zStatus ZykGlobalParams_SetCalibrationPerformed(ZykGlobalParams* gp, int performed) {
  return SetDistortion("ZykGlobalParams_SetCalibrationPerformed", gp, Args(performed), [&](ZykGlobalParams& g) -> zStatus {
    Data& d = g.stored.distortion;
    // Marking the calibration performed needs a fitted or loaded model (order ≥ 0); clearing the
    // flag is always allowed.
    if (performed != 0 && d.modelOrder < 0) return zERROR_NOT_READY;
    d.performed = performed != 0;
    return zOK;
  });
}

// FitDistortion sets this value: the board width spans board columns from min(0, iMin) to max(0,
// iMax).
double ZykGlobalParams_BoardWidth(ZykGlobalParams* gp) {
  return GetDistortion<double>("ZykGlobalParams_BoardWidth", gp, [](Data& d) { return d.boardWidth; });
}

// This is the RMS residual of the forward model on the corners used in the last successful fit.
double ZykGlobalParams_CalibDeviation(ZykGlobalParams* gp) {
  return GetDistortion<double>("ZykGlobalParams_CalibDeviation", gp, [](Data& d) { return d.deviation; });
}

// This is the mean corner height from the last fit; RunDistortion adds it to output heights when
// the rotation centre is used.
double ZykGlobalParams_PolynRadius(ZykGlobalParams* gp) {
  return GetDistortion<double>("ZykGlobalParams_PolynRadius", gp, [](Data& d) { return d.radius; });
}

} // extern "C"
