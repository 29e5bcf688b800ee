// C entry points of the calibration body's named values, its records and the builds made from them,
// made from the rows of BodyFields.h.
#include <ZykTopoGeomLib/ZykCalibrationBody.h>
#include <algorithm>
#include <string>
#include "Api.h"
#include "BodyFields.h"

using namespace ZykTopo;

namespace ZykTopo {
namespace {

// Every slot the body kinds keep values in: the slot of each kind's type id and the sub-part slots.
constexpr int kBodySlots[] = {1, 2, 3, 4, 5, 6, 7, 8, 14, 19, 20, 21, 22, 25, 26, 27, 28, 31, 34, 35, 36, 37, 38, 39, 40};
// Codes with their starting values: plane count of the folding checkerboard, polygon sides.
constexpr std::pair<int, int> kBodyInts[] = {{36, 1}, {56, 6}};
// Flags: the ball bar's plane, the sphere's plane.
constexpr int kBodyBools[] = {10, 78};

// Compares each component exactly, with no tolerance, so two positions that differ only by
// rounding count as different bodies in SameBody.
bool SameVector(const ZykVector3d& a, const ZykVector3d& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

// Runs f on the stored body of gp inside GuardStatus, passing the entry point's name and its
// arguments. A null gp yields zFAIL without calling f.
template <class F> zStatus BodySet(const char* name, ZykGlobalParams* gp, std::vector<double> args, F&& f) {
  return GuardStatus(name, {}, std::move(args), [&]() -> zStatus { return gp != nullptr ? f(gp->stored.body) : zFAIL; });
}

// Works like BodySet, for getters. A null gp returns a value-initialised T (0, false or null),
// which is also the fallback handed to GuardValue.
template <class T, class F> T BodyGet(const char* name, ZykGlobalParams* gp, std::vector<double> args, F&& f) {
  return GuardValue<T>(name, T{}, std::move(args), [&]() -> T { return gp != nullptr ? f(gp->stored.body) : T{}; });
}

// The first field of a record that cannot be built from, by its file key; null when there is none.
#define ZYK_CHECK_FIELD(T, field, key, check) \
  if (!BodyCheck::check(r.field)) return key;
// For each record row, defines a Problem overload. It tests the record's fields with their
// BodyCheck rules in the order FIELDS lists them and returns the file key of the first field that
// fails. maybe_unused keeps a record that no Build checks from raising an unused-function warning.
#define ZYK_DEFINE_RECORD_CHECK(Name, Type, member, key, FIELDS) \
  [[maybe_unused]] const char* Problem(const Type& r) {          \
    FIELDS(ZYK_CHECK_FIELD)                                      \
    return nullptr;                                              \
  }
ZYK_BODY_RECORDS(ZYK_DEFINE_RECORD_CHECK)
#undef ZYK_DEFINE_RECORD_CHECK
#undef ZYK_CHECK_FIELD

// Builds the body of type `typeId` from its record `member` of the element's body.
template <class Record>
zStatus Build(const char* name, ZykElement* e, std::vector<double> args, int mode, int typeId, Record BodyData::*member) {
  // The steps run in a fixed order. A null element gives zFAIL, and a nonzero mode gives
  // zERROR_PARAMETER before any field is looked at. A failing field posts one error naming its
  // key, such as "...: <key> is out of range.", and leaves the counter unchanged.
  return GuardStatus(name, {}, std::move(args), [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    if (mode != 0) return zERROR_PARAMETER;
    if (const char* problem = Problem(e->global.stored.body.*member)) {
      e->PostMessage(ZYK_MESSAGE_ERROR, std::string("The calibration body cannot be built: ") + problem + " is out of range.");
      return zERROR_PARAMETER;
    }
    // Counts successful builds per body type id: 11, 13, 17, 18 or 24 from the entry points below.
    // The body values themselves are not changed here.
    ++e->usedObject.blockBuilds[typeId];
    return zOK;
  });
}

} // namespace

// Seeds each of the 25 slots with a zero vector and sets the int and flag codes to their starting
// values. This gives every new body the same slot keys, and SameBody requires the same slot count
// and keys before it compares slot values.
BodyData::BodyData() {
  for (int slot : kBodySlots) slots[slot] = ZykVector3d{0, 0, 0};
  for (const auto& [code, value] : kBodyInts) ints[code] = value;
  for (int code : kBodyBools) bools[code] = 0;
  // The element offers every side and every placement.
  sidePyramid.sideMask = 0x3F;
  sidePyramid.coordUsed = 1;
  sphereArrayPlate.sidesUsed = 1;
  sphereArrayPlate.coordUsed = 1;
  inclinedPyramidArray.coordUsed = 1;
  pyramidGridBall.coordUsed = 1;
}

// Tests the cheap members first and returns false at the first difference. It checks the type, the
// int and flag maps, both cones and the slot count. Then it checks each slot pair in iteration
// order, every scalar and marker field, and finally every field of every record.
bool SameBody(const BodyData& a, const BodyData& b) {
  if (a.type != b.type || a.ints != b.ints || a.bools != b.bools || a.convexCone != b.convexCone ||
      a.concaveCone != b.concaveCone || a.slots.size() != b.slots.size())
    return false;
  // The size test above is needed because std::equal with three iterators reads as many entries
  // from b as a holds. Each pair must match in its key as well as its vector.
  if (!std::equal(a.slots.begin(), a.slots.end(), b.slots.begin(),
                  [](const auto& x, const auto& y) { return x.first == y.first && SameVector(x.second, y.second); }))
    return false;
#define ZYK_SAME_SCALAR(Name, T, member, key, check) \
  if (!(a.member == b.member)) return false;
  ZYK_BODY_SCALAR_FIELDS(ZYK_SAME_SCALAR)
  ZYK_BODY_MARKER_FIELDS(ZYK_SAME_SCALAR)
#undef ZYK_SAME_SCALAR
#define ZYK_SAME_FIELD(T, field, key, check) \
  if (!(ra.field == rb.field)) return false;
#define ZYK_SAME_RECORD(Name, Type, member, key, FIELDS) \
  {                                                      \
    const Type& ra = a.member;                           \
    const Type& rb = b.member;                           \
    FIELDS(ZYK_SAME_FIELD)                               \
  }
  ZYK_BODY_RECORDS(ZYK_SAME_RECORD)
#undef ZYK_SAME_RECORD
#undef ZYK_SAME_FIELD
  return true;
}

} // namespace ZykTopo

extern "C" {

// Defines a getter and a setter for each scalar row, named ZykGlobalParams_<Name> and
// ZykGlobalParams_Set<Name>. The setter tests the value with the row's BodyCheck before storing
// it. A refused value returns zERROR_PARAMETER and leaves the body unchanged; a null gp returns
// zFAIL.
#define ZYK_DEFINE_SCALAR(Name, T, member, key, check)                                                  \
  T ZykGlobalParams_##Name(ZykGlobalParams* gp) {                                                      \
    return BodyGet<T>("ZykGlobalParams_" #Name, gp, {}, [](BodyData& b) { return b.member; });         \
  }                                                                                                    \
  zStatus ZykGlobalParams_Set##Name(ZykGlobalParams* gp, T v) {                                        \
    return BodySet("ZykGlobalParams_Set" #Name, gp, Args(v), [&](BodyData& b) -> zStatus {             \
      if (!BodyCheck::check(v)) return zERROR_PARAMETER;                                               \
      b.member = v;                                                                                    \
      return zOK;                                                                                      \
    });                                                                                                \
  }
// The marker, indexed and record rows below follow the same pattern. A marker setter refuses any
// nonzero set with zERROR_RANGE before it checks the value. For an index outside the array, an
// indexed getter returns 0.0 and its setter returns zERROR_RANGE. A record getter returns a
// pointer into the stored body, or null when gp is null or its owner has bodyRecordsDropped set.
ZYK_BODY_SCALAR_FIELDS(ZYK_DEFINE_SCALAR)
#undef ZYK_DEFINE_SCALAR

#define ZYK_DEFINE_MARKER(Name, T, member, key, check)                                                  \
  T ZykGlobalParams_##Name(ZykGlobalParams* gp) {                                                      \
    return BodyGet<T>("ZykGlobalParams_" #Name, gp, {}, [](BodyData& b) { return b.member; });         \
  }                                                                                                    \
  zStatus ZykGlobalParams_Set##Name(ZykGlobalParams* gp, T v, int set) {                               \
    return BodySet("ZykGlobalParams_Set" #Name, gp, Args(v, set), [&](BodyData& b) -> zStatus {        \
      if (set != 0) return zERROR_RANGE;                                                               \
      if (!BodyCheck::check(v)) return zERROR_PARAMETER;                                               \
      b.member = v;                                                                                    \
      return zOK;                                                                                      \
    });                                                                                                \
  }
ZYK_BODY_MARKER_FIELDS(ZYK_DEFINE_MARKER)
#undef ZYK_DEFINE_MARKER

#define ZYK_DEFINE_INDEXED(Name, member, key)                                                           \
  double ZykGlobalParams_##Name(ZykGlobalParams* gp, int i) {                                          \
    return BodyGet<double>("ZykGlobalParams_" #Name, gp, Args(i), [&](BodyData& b) {                   \
      return InRange(i, static_cast<int>(b.member.size())) ? b.member[static_cast<size_t>(i)] : 0.0;   \
    });                                                                                                \
  }                                                                                                    \
  zStatus ZykGlobalParams_Set##Name(ZykGlobalParams* gp, double v, int i) {                            \
    return BodySet("ZykGlobalParams_Set" #Name, gp, Args(v, i), [&](BodyData& b) -> zStatus {          \
      if (!InRange(i, static_cast<int>(b.member.size()))) return zERROR_RANGE;                         \
      b.member[static_cast<size_t>(i)] = v;                                                            \
      return zOK;                                                                                      \
    });                                                                                                \
  }
ZYK_BODY_INDEXED_FIELDS(ZYK_DEFINE_INDEXED)
#undef ZYK_DEFINE_INDEXED

#define ZYK_DEFINE_RECORD(Name, Type, member, key, FIELDS)                                              \
  Type* ZykGlobalParams_##Name(ZykGlobalParams* gp) {                                                  \
    return GuardValue<Type*>("ZykGlobalParams_" #Name, nullptr, {}, [&]() -> Type* {                   \
      return gp != nullptr && !gp->owner->bodyRecordsDropped ? &gp->stored.body.member : nullptr;      \
    });                                                                                                \
  }
ZYK_BODY_RECORDS(ZYK_DEFINE_RECORD)
#undef ZYK_DEFINE_RECORD

zStatus ZykElement_CreateCuboidPlate(ZykElement* e) {
  // The mode is fixed at 0 and no arguments are recorded, so only a null element or an
  // out-of-range field can stop this build. It counts under type id 11.
  return Build("ZykElement_CreateCuboidPlate", e, {}, 0, 11, &BodyData::cuboidGaugePlate);
}

// The caller's mode is both recorded and checked. Any mode other than 0 returns zERROR_PARAMETER
// without testing the side pyramid's fields.
zStatus ZykElement_UpdateSidePyramid(ZykElement* e, int mode) {
  return Build("ZykElement_UpdateSidePyramid", e, Args(mode), mode, 13, &BodyData::sidePyramid);
}

zStatus ZykElement_CreateSphereArrayPlate(ZykElement* e) {
  return Build("ZykElement_CreateSphereArrayPlate", e, {}, 0, 17, &BodyData::sphereArrayPlate);
}

zStatus ZykElement_CreateInclinedPyramid(ZykElement* e) {
  return Build("ZykElement_CreateInclinedPyramid", e, {}, 0, 18, &BodyData::inclinedPyramidArray);
}

// As with the side pyramid, only mode 0 builds; it counts under type id 24.
zStatus ZykElement_UpdatePyramidBallGrid(ZykElement* e, int mode) {
  return Build("ZykElement_UpdatePyramidBallGrid", e, Args(mode), mode, 24, &BodyData::pyramidGridBall);
}

// Keeps a snapshot of the body in usedObject and bumps its generation only when the snapshot is
// stale. A body of -1 takes the stored body's type, 0 to 29 choose a type, and any other value
// gives zERROR_PARAMETER. Example: after one call, a second call with recreate 0, the same type
// and an unchanged body leaves generation as it was, while recreate 1 raises it by one. Both cases
// return zOK.
zStatus ZykElement_CheckUsedObject(ZykElement* e, int recreate, int body) {
  return GuardStatus("ZykElement_CheckUsedObject", {}, Args(recreate, body), [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    if (body < -1 || body > 29) return zERROR_PARAMETER;
    const BodyData& now = e->global.stored.body;
    const int type = body == -1 ? now.type : body;
    UsedObject& used = e->usedObject;
    // Because of short-circuit order, SameBody, the costliest test, runs only when a snapshot
    // exists and the type matches.
    if (recreate != 0 || !used.built || used.type != type || !SameBody(used.body, now)) {
      used.built = true;
      used.type = type;
      used.body = now;
      ++used.generation;
    }
    return zOK;
  });
}

} // extern "C"
