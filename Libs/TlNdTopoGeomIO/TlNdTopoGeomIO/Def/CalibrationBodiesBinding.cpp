/*
 * Implements the generic conversions and engine access behind the calibration-body tables. Read
 * and Write choose the engine storage from a Bind's Where: a vector slot component, an integer or
 * bool code, getter and setter function pointers, or a raw field at a byte offset in the body's
 * record. ToMember and ToEngine convert between that raw number and the member's value. The
 * header's templates call Read then ToMember on get, and ToEngine then Write on set, so a
 * conversion applies only when a row goes through them.
 */
#include "CalibrationBodiesBinding.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "TgIoSupport.h"

namespace TgIoCalibrationBodies::Binding {

// Pins values beyond the int32 range to its ends before the cast, so the cast never overflows. The
// cast drops any fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
int32_t Saturate(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(v, lo, hi));
}

int32_t RoundHalfAway(double v) {
  if (std::isnan(v)) return 0;
  // Saturated first, so that the half added or taken away keeps the value inside the int32 range.
  const double s = std::clamp(v, double{std::numeric_limits<int32_t>::min()}, double{std::numeric_limits<int32_t>::max()});
  // Adding or taking away a half and then truncating toward zero rounds halves away from zero. For
  // example, 2.5 gives 3, -2.5 gives -3, and 2.4 becomes 2.9 and so 2.
  return static_cast<int32_t>(s > 0 ? s + 0.5 : s - 0.5);
}

// Positive, NonZero and NegativeCode give 1 or 0, which a bool member takes as true or false
// through FromNumber.
double ToMember(const Bind& bind, double raw) {
  switch (bind.conv) {
  case Plain: return raw;
  case Diameter: return raw / 2;
  case Magnitude: return std::fabs(raw);
  case Rounded: return RoundHalfAway(raw);
  case Clamped: return std::clamp(raw, static_cast<double>(bind.low), static_cast<double>(bind.high));
  case Positive: return raw > 0 ? 1 : 0;
  case NonZero: return raw != 0 ? 1 : 0;
  case NegativeCode: return RoundHalfAway(raw) < 0 ? 1 : 0;
  case ShapeCode: {
    // The int64 keeps the negation of the smallest int32 in range. For example, -2.6 rounds to -3
    // and gives 3, 0 is raised to 1, and 7 is limited to 3.
    const int64_t code = RoundHalfAway(raw);
    return static_cast<double>(std::clamp<int64_t>(code < 0 ? -code : code, 1, 3));
  }
  }
  return raw;
}

// Only Diameter is undone on set. Every other conversion sends the member's number unchanged, so a
// bool member arrives as 1 or 0 from ToNumber.
double ToEngine(const Bind& bind, double value) { return bind.conv == Diameter ? 2 * value : value; }

namespace {

// Any axis other than X or Y reads Z.
double Component(const ZykVector3d& v, Axis axis) { return axis == X ? v.X : axis == Y ? v.Y : v.Z; }

// memcpy reads the field without relying on the record's alignment or type, so any offset that
// offsetof gives can be used.
template <class T> T Field(const Place& at, int offset) {
  T v{};
  std::memcpy(&v, at.record + offset, sizeof v);
  return v;
}

template <class T> void SetField(const Place& at, int offset, T v) { std::memcpy(at.record + offset, &v, sizeof v); }

} // namespace

double Read(const Bind& bind, const Place& at) {
  switch (bind.where) {
  case Where::None: return 0;
  case Where::Slot: return Component(ZykGlobalParams_CalibrationBody(at.gp, bind.number), bind.axis);
  case Where::IntCode: return ZykGlobalParams_CalibrationBodyInt(at.gp, bind.number);
  case Where::BoolCode: return ZykGlobalParams_CalibrationBodyBool(at.gp, bind.number);
  case Where::IntCall: return bind.getInt(at.gp);
  case Where::DoubleCall: return bind.getDouble(at.gp);
  case Where::Indexed: return bind.getIndexed(at.gp, bind.number);
  // The record kinds read through Place::record, which only the block bodies set; the other bodies
  // pass only the global parameters.
  case Where::RecordDouble: return Field<double>(at, bind.number);
  case Where::RecordInt: return Field<int32_t>(at, bind.number);
  }
  return 0;
}

zStatus Write(const Bind& bind, const Place& at, double value) {
  switch (bind.where) {
  case Where::None: return zOK;
  case Where::Slot:
    switch (bind.axis) {
    case X: return ZykGlobalParams_SetCalibrationBodyX(at.gp, value, bind.number);
    case Y: return ZykGlobalParams_SetCalibrationBodyY(at.gp, value, bind.number);
    case Z: return ZykGlobalParams_SetCalibrationBodyZ(at.gp, value, bind.number);
    }
    return zFAIL;
  case Where::IntCode: return ZykGlobalParams_SetCalibrationBodyInt(at.gp, Saturate(value), bind.number);
  case Where::BoolCode: return ZykGlobalParams_SetCalibrationBodyBool(at.gp, Saturate(value), bind.number);
  case Where::IntCall: return bind.setInt(at.gp, Saturate(value));
  // DoubleCall setters also take an index, and 0 is passed because this binding has none.
  case Where::DoubleCall: return bind.setDouble(at.gp, value, 0);
  case Where::Indexed: return bind.setDouble(at.gp, value, bind.number);
  case Where::RecordDouble: SetField(at, bind.number, value); return zOK;
  // Integer record fields are saturated in the same way as the engine's integer codes.
  case Where::RecordInt: SetField(at, bind.number, Saturate(value)); return zOK;
  }
  return zFAIL;
}

void RegisterMember(Tl::Params::Group& group, Tl::Params::ParamsBase& member, const char* key, const char* label,
                    const char* units) {
  TgIo::Register(group, member, key, label);
  if (units != nullptr) TgIo::SetUnits(member, units);
}

ZykGlobalParams* ParamsOf(ZykElement* element) { return ZykElement_GlobalParams(element); }

// Unlike ParamsOf, a missing parameter set is an error here, because a set has nowhere to write.
ZykGlobalParams* ParamsForSet(ZykElement* element, const char* origin) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  if (gp == nullptr) ThrowStatus(zFAIL, origin);
  return gp;
}

} // namespace TgIoCalibrationBodies::Binding
