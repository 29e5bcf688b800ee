/*
 * Maps each calibration body type to the engine locations behind its parameter members and the
 * conversion between stored and shown values, and gives tests the means to read, write, seed and
 * compare those locations. Build assembles one BodyKind per body group, holding its type id,
 * member key, rows and callbacks that create the group and run its get and set; AllBodies builds
 * that list once, and the other helpers work from it. A Loc names a location as a slot axis, an
 * int or bool code, a named getter pair, an indexed cone parameter or a byte offset into a record,
 * and Read, Write and BytesKeys dispatch on its kind. SeedAll fills every location with a distinct
 * value; ExpectedMember turns an engine value into the member a get should produce, ExpectedEngine
 * turns a member into what a set should store, and Changed lists the keys whose bytes differ
 * between two snapshots.
 */
#include "CalibrationBodiesTestTable.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <TlNdTopoGeomIO/Def/CalibrationBodies.h>

namespace TgIoTest::Bodies {

bool Loc::operator<(const Loc& o) const {
  // Orders by kind, number, axis and name so a Loc can key the std::map and std::set in SeedAll;
  // isDouble takes no part, so two Locs that differ only in it count as one.
  return std::tie(kind, number, axis, name) < std::tie(o.kind, o.number, o.axis, o.name);
}

// Used in error messages, for example SlotX(4) reads "slot 4 x" and RecD("SidePyramidParams", 104)
// reads "SidePyramidParams+104".
std::string Loc::Text() const {
  switch (kind) {
  case Slot: return "slot " + std::to_string(number) + " " + std::string(1, axis);
  case IntCode: return "int code " + std::to_string(number);
  case BoolCode: return "bool code " + std::to_string(number);
  case Named: return name;
  case Indexed: return name + "[" + std::to_string(number) + "]";
  case Record: return name + "+" + std::to_string(number);
  }
  return "?";
}

// Slot axes always hold doubles, so these constructors mark isDouble.
Loc SlotX(int slot) { return Loc{Loc::Slot, slot, 'x', {}, true}; }
Loc SlotY(int slot) { return Loc{Loc::Slot, slot, 'y', {}, true}; }
Loc SlotZ(int slot) { return Loc{Loc::Slot, slot, 'z', {}, true}; }
// Int and bool codes are integers; Write truncates the value with static_cast<int>.
Loc Int(int code) { return Loc{Loc::IntCode, code, 0, {}, false}; }
Loc Bool(int code) { return Loc{Loc::BoolCode, code, 0, {}, false}; }
// A named location must use the constructor that matches its entry in CallsOf, because only that
// pair of function pointers is filled there.
Loc NamedInt(const std::string& name) { return Loc{Loc::Named, 0, 0, name, false}; }
Loc NamedDouble(const std::string& name) { return Loc{Loc::Named, 0, 0, name, true}; }
// The getter name selects between the convex and concave cone accessors in Read and Write; rows
// use indices 0 to 4.
Loc Cone(const std::string& getter, int index) { return Loc{Loc::Indexed, index, 0, getter, true}; }
// The offset counts bytes from the start of the record that RecordOf returns.
Loc RecD(const std::string& record, int offset) { return Loc{Loc::Record, offset, 0, record, true}; }
Loc RecI(const std::string& record, int offset) { return Loc{Loc::Record, offset, 0, record, false}; }

namespace {

using namespace TgIoCalibrationBodies;

// Binds the group type T to three callbacks: create a new T, run its get, and run its set. The
// callbacks static_cast the group to T, so they may only be given a group that the create callback
// made.
template <class T> BodyKind Kind(const std::string& name, int typeId, const std::string& member, std::vector<Row> rows) {
  return BodyKind{name,
                  typeId,
                  member,
                  std::move(rows),
                  [] { return std::unique_ptr<Tl::Params::Group>(new T()); },
                  [](Tl::Params::Group& g, ZykElement* e) { static_cast<T&>(g).GetParamAttrs(e); },
                  [](Tl::Params::Group& g, ZykElement* e) { static_cast<T&>(g).SetParamAttrs(e); }};
}

// The placement inside a record, from `base`.
std::vector<Row> CoordRows(const std::string& record, int base) {
  // The placement takes six doubles, 8 bytes apart from base, and then the mode as a 32-bit int at
  // base + 48; with base 104, X sits at 104, C at 144 and mode at 152.
  return {{"coord/cmmX", RecD(record, base), Conv::Plain},      {"coord/cmmY", RecD(record, base + 8), Conv::Plain},
          {"coord/cmmZ", RecD(record, base + 16), Conv::Plain}, {"coord/cmmA", RecD(record, base + 24), Conv::Plain},
          {"coord/cmmB", RecD(record, base + 32), Conv::Plain}, {"coord/cmmC", RecD(record, base + 40), Conv::Plain},
          {"coord/cmmMode", RecI(record, base + 48), Conv::Plain}};
}

// Takes the first list by value and appends the second, so the caller's rows are moved in rather
// than copied twice.
std::vector<Row> Join(std::vector<Row> a, const std::vector<Row>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<BodyKind> Build() {
  // Plain passes values through unchanged; Half shows half of what the engine stores, so a stored
  // 9.0 reads as a radius of 4.5.
  const Conv P = Conv::Plain, H = Conv::Half;
  // The order of entries decides SeedAll's numbering: a location gets its seed from the first row,
  // in this order, that names it.
  std::vector<BodyKind> k;
  // The cube's cone rows reuse slot 4 of the cone body, and radius and distance live in slots 39
  // and 40, so seeding the cube also seeds those cone slots.
  k.push_back(Kind<CubeParams>("CubeParams", 1, "cube",
                               {{"width", SlotX(1), P},
                                {"length", SlotY(1), P},
                                {"height", SlotZ(1), P},
                                {"markerType", NamedInt("MarkType"), P},
                                {"markerCount", NamedInt("MarkCount"), P},
                                {"cone/radius1", SlotX(4), H},
                                {"cone/radius2", SlotY(4), H},
                                {"cone/height", SlotZ(4), P},
                                {"radius", SlotY(39), P},
                                {"distance", SlotZ(40), P}}));
  k.push_back(Kind<CylinderParams>("CylinderParams", 2, "cylinder", {{"radius", SlotX(2), H}, {"height", SlotZ(2), P}}));
  // usePlane reads bool code 78 as on only when the value is positive, while the ball bar's code
  // 10 counts any nonzero value.
  k.push_back(Kind<SphereParams>("SphereParams", 3, "sphere",
                                 {{"radius", SlotZ(3), H},
                                  {"usePlane", Bool(78), Conv::Positive},
                                  {"width", SlotX(3), P},
                                  {"length", SlotY(3), P}}));
  k.push_back(Kind<ConeParams>("ConeParams", 4, "cone",
                               {{"radius1", SlotX(4), H}, {"radius2", SlotY(4), H}, {"height", SlotZ(4), P}}));
  k.push_back(Kind<PyramidParams>("PyramidParams", 5, "pyramid",
                                  {{"bottomWidth", SlotX(5), H}, {"topWidth", SlotY(5), H}, {"height", SlotZ(5), P}}));
  k.push_back(Kind<BallBarParams>("BallBarParams", 6, "ballBar",
                                  {{"radius1", SlotX(6), H},
                                   {"radius2", SlotY(6), H},
                                   {"distance", SlotZ(6), P},
                                   {"usePlane", Bool(10), Conv::NonZero},
                                   {"planePosZ", SlotX(36), P},
                                   {"planeThick", SlotZ(34), P}}));
  k.push_back(Kind<SixSidePyramodParams>("SixSidePyramodParams", 7, "sixSidePyramid",
                                         {{"bottomWidth", SlotX(7), H}, {"topWidth", SlotY(7), H}, {"height", SlotZ(7), P}}));
  k.push_back(Kind<CylinderPyramidParams>("CylinderPyramidParams", 8, "cylinderPyramid",
                                          {{"bottomWidth", SlotX(8), P},
                                           {"topWidth", SlotY(8), P},
                                           {"pyramidHeight", SlotZ(8), P},
                                           {"pyramidCount", SlotY(31), Conv::Round},
                                           {"cylinderRadius", SlotX(31), H},
                                           {"cylinderHeight", SlotZ(31), P}}));
  // Convex and concave cones share one row layout and differ only in the getter name and group
  // type, which the ternary picks by id.
  for (auto [name, member, id, getter] : {std::tuple{"ConvexConeParams", "convexCone", 9, "ConvexConeParam"},
                                          std::tuple{"ConcaveConeParams", "concaveCone", 10, "ConcaveConeParam"}}) {
    std::vector<Row> rows = {{"radius1", Cone(getter, 0), P},
                             {"radius2", Cone(getter, 1), P},
                             {"radius", Cone(getter, 2), P},
                             {"height1", Cone(getter, 3), P},
                             {"height", Cone(getter, 4), P}};
    k.push_back(id == 9 ? Kind<ConvexConeParams>(name, id, member, rows) : Kind<ConcaveConeParams>(name, id, member, rows));
  }
  const std::string gauge = "CuboidGaugePlate";
  // The gauge fields start at byte 56; the last double at 112 ends at 120, the size SeedAll fills.
  k.push_back(Kind<CubidGaugeParams>("CubidGaugeParams", 11, "cubidGauge",
                                     {{"plateWidth", RecD(gauge, 56), P},
                                      {"plateLength", RecD(gauge, 64), P},
                                      {"plateHeight", RecD(gauge, 72), P},
                                      {"topWidth", RecD(gauge, 80), P},
                                      {"bottomWidth", RecD(gauge, 88), P},
                                      {"topLength", RecD(gauge, 96), P},
                                      {"bottomLength", RecD(gauge, 104), P},
                                      {"height", RecD(gauge, 112), P}}));
  const std::string wedge = "WedgePyramidParams";
  // No row covers bytes 16 to 23, so after seeding they keep the 0xA5 fill.
  k.push_back(Kind<WedgePyramidParams>("WedgePyramidParams", 12, "wedgePyramid",
                                       {{"wedgeWidth", RecD(wedge, 0), P},
                                        {"wedgeLength", RecD(wedge, 8), P},
                                        {"wedgeHeight2", RecD(wedge, 24), P},
                                        {"wedgeAngle", RecD(wedge, 32), P},
                                        {"pyramidWith1", RecD(wedge, 40), P},
                                        {"pyramidWith2", RecD(wedge, 48), P},
                                        {"pyramidHeight", RecD(wedge, 56), P},
                                        {"pyramidCenterX", RecD(wedge, 64), P},
                                        {"pyramidCenterY", RecD(wedge, 72), P}}));
  const std::string side = "SidePyramidParams";
  // Counts are ints at 72 to 80, dimensions doubles at 0 to 64, the placement starts at 104, and
  // the six side flags are ints at 172 to 192.
  k.push_back(Kind<SidePyramidParams>("SidePyramidParams", 13, "sidePyramid",
                                      Join({{"xCount", RecI(side, 72), P},
                                            {"yCount", RecI(side, 76), P},
                                            {"zCount", RecI(side, 80), P},
                                            {"plateWidth", RecD(side, 0), P},
                                            {"plateLength", RecD(side, 8), P},
                                            {"plateHeight", RecD(side, 16), P},
                                            {"topWidth", RecD(side, 24), P},
                                            {"bottomWidth", RecD(side, 32), P},
                                            {"height", RecD(side, 40), P},
                                            {"xDistance", RecD(side, 48), P},
                                            {"yDistance", RecD(side, 56), P},
                                            {"zDistance", RecD(side, 64), P},
                                            {"positiveX", RecI(side, 172), P},
                                            {"positiveY", RecI(side, 176), P},
                                            {"negativeX", RecI(side, 180), P},
                                            {"negativeY", RecI(side, 184), P},
                                            {"positiveZ", RecI(side, 188), P},
                                            {"negativeZ", RecI(side, 192), P}},
                                           CoordRows(side, 104))));
  const std::string sphereArray = "SphereArrayPlate";
  // This record places its ints at 96 to 104 and its placement at 128; the last side flag at 216
  // ends at the 220 bytes SeedAll fills.
  k.push_back(Kind<SphereArrayParams>("SphereArrayParams", 17, "sphereArray",
                                      Join({{"xCount", RecI(sphereArray, 96), P},
                                            {"yCount", RecI(sphereArray, 100), P},
                                            {"zCount", RecI(sphereArray, 104), P},
                                            {"plateWidth", RecD(sphereArray, 0), P},
                                            {"plateLength", RecD(sphereArray, 8), P},
                                            {"plateHeight", RecD(sphereArray, 16), P},
                                            {"baseTopSizeX", RecD(sphereArray, 24), P},
                                            {"baseTopSizeY", RecD(sphereArray, 32), P},
                                            {"baseTopHeight", RecD(sphereArray, 40), P},
                                            {"radius", RecD(sphereArray, 48), P},
                                            {"centerHeight", RecD(sphereArray, 64), P},
                                            {"xDistance", RecD(sphereArray, 72), P},
                                            {"yDistance", RecD(sphereArray, 80), P},
                                            {"zDistance", RecD(sphereArray, 88), P},
                                            {"positiveX", RecI(sphereArray, 196), P},
                                            {"positiveY", RecI(sphereArray, 200), P},
                                            {"negativeX", RecI(sphereArray, 204), P},
                                            {"negativeY", RecI(sphereArray, 208), P},
                                            {"positiveZ", RecI(sphereArray, 212), P},
                                            {"negativeZ", RecI(sphereArray, 216), P}},
                                           CoordRows(sphereArray, 128))));
  const std::string inclined = "InclinedPyramidArray";
  k.push_back(Kind<InclinedBallPlateParams>("InclinedBallPlateParams", 18, "inclinedBallPlate",
                                            Join({{"xCount", RecI(inclined, 88), P},
                                                  {"yCount", RecI(inclined, 92), P},
                                                  {"plateWidth", RecD(inclined, 0), P},
                                                  {"plateLength", RecD(inclined, 8), P},
                                                  {"plateHeight", RecD(inclined, 16), P},
                                                  {"baseTopSizeX", RecD(inclined, 24), P},
                                                  {"baseTopSizeY", RecD(inclined, 32), P},
                                                  {"baseTopHeight", RecD(inclined, 40), P},
                                                  {"pyramidTopWidth", RecD(inclined, 48), P},
                                                  {"pyramidBottomWidth", RecD(inclined, 56), P},
                                                  {"pyramidHeight", RecD(inclined, 64), P},
                                                  {"xDistance", RecD(inclined, 72), P},
                                                  {"yDistance", RecD(inclined, 80), P}},
                                                 CoordRows(inclined, 112))));
  const std::string grid = "PyramidGridBallParams";
  // The rows are listed out of offset order, with baseHeight at 72 between pyramidHeight and
  // xDistance, while the flank flag at 96 shows as a bool for any nonzero value.
  k.push_back(Kind<PyramidGridBallsParams>("PyramidGridBallsParams", 24, "pyramidBallGrid",
                                           Join({{"xCount", RecI(grid, 80), P},
                                                 {"yCount", RecI(grid, 84), P},
                                                 {"topWidth", RecD(grid, 0), P},
                                                 {"bottomWidth", RecD(grid, 8), P},
                                                 {"topLength", RecD(grid, 16), P},
                                                 {"bottomLength", RecD(grid, 24), P},
                                                 {"pyramidHeight", RecD(grid, 32), P},
                                                 {"baseHeight", RecD(grid, 72), P},
                                                 {"xDistance", RecD(grid, 40), P},
                                                 {"yDistance", RecD(grid, 48), P},
                                                 {"radius", RecD(grid, 56), P},
                                                 {"centerHeight", RecD(grid, 64), P},
                                                 {"onFlankSides", RecI(grid, 96), Conv::NonZero}},
                                                CoordRows(grid, 112))));
  k.push_back(Kind<CheckerBoardParams>("CheckerBoardParams", 14, "checkerBoard",
                                       {{"width", SlotX(14), P},
                                        {"length", SlotY(14), P},
                                        {"spacing", SlotZ(14), P},
                                        {"markerType", NamedInt("CheckerBoardMarkerType"), P}}));
  // `ballRadius` before `useBall`: once the ball is off, set clears the radius.
  k.push_back(Kind<GridPlaneParams>("GridPlaneParams", 25, "gridPlane",
                                    {{"size", SlotX(25), P},
                                     {"spacing", SlotZ(25), Conv::GridSpacing},
                                     {"back", SlotZ(25), Conv::GridBack},
                                     {"ballRadius", SlotY(25), P},
                                     {"useBall", SlotY(25), Conv::GridBall}}));
  k.push_back(Kind<TripleBallsParams>("TripleBallsParams", 26, "tripleBalls",
                                      {{"width", SlotX(26), P}, {"length", SlotY(26), P}, {"radius", SlotZ(26), Conv::Magnitude}}));
  k.push_back(Kind<PolygonSphereParams>("PolygonSphereParams", 20, "polygonShere",
                                        {{"sideCount", Int(56), Conv::Sides},
                                         {"ballRadius", SlotX(20), P},
                                         {"polygonRadius", SlotY(20), P},
                                         {"polygonHeight", SlotZ(20), P},
                                         {"centerX", SlotX(35), P},
                                         {"centerY", SlotY(35), P},
                                         {"centerZ", SlotZ(35), P}}));
  k.push_back(Kind<CubeSphereParams>("CubeSphereParams", 21, "cubeShere",
                                     {{"width", SlotX(21), P}, {"radius", SlotZ(21), P}, {"distance", SlotY(21), P}}));
  k.push_back(Kind<FoldingCheckerParams>("FoldingCheckerParams", 22, "foldingChecker",
                                         {{"width", SlotX(22), P},
                                          {"length", SlotY(22), P},
                                          {"spacing", SlotZ(22), P},
                                          {"planeCount", Int(36), P},
                                          {"angle", SlotZ(36), P},
                                          {"thick", SlotY(36), P},
                                          {"radius", SlotZ(19), P}}));
  // Uses the same slot 21 fields as the cubeShere entry, so SeedAll seeds these rows through that
  // earlier entry.
  k.push_back(Kind<CubeSphereNormalParams>("CubeSphereNormalParams", 23, "CubeSphereNormal",
                                           {{"width", SlotX(21), P}, {"distance", SlotY(21), P}, {"radius", SlotZ(21), P}}));
  k.push_back(Kind<DotsPlaneParams>("DotsPlaneParams", 27, "dotsPlane",
                                    {{"width", SlotX(27), P},
                                     {"length", SlotY(27), P},
                                     {"radius", SlotZ(27), P},
                                     {"useRand", SlotZ(37), Conv::DotsRandom},
                                     {"shape", SlotZ(37), Conv::DotsShape},
                                     {"countX", NamedInt("DotsPlaneCountX"), P},
                                     {"countY", NamedInt("DotsPlaneCountY"), P},
                                     {"count", NamedInt("DotsPlaneCount"), P},
                                     {"distX", SlotX(37), P},
                                     {"distY", SlotY(37), P}}));
  k.push_back(Kind<DrawingPlaneParams>("DrawingPlaneParams", 28, "drawingPlane",
                                       {{"width", SlotX(28), P},
                                        {"length", SlotY(28), P},
                                        {"thick", SlotZ(28), P},
                                        {"contourMode", NamedInt("DrawingPlaneContourMode"), P},
                                        {"shape", NamedInt("DrawingPlaneShape"), P},
                                        {"dX", SlotX(38), P},
                                        {"dY", SlotY(38), P}}));
  k.push_back(Kind<RandomMarkersParams>("RandomMarkersParams", 29, "randomMarker",
                                        {{"radius", NamedDouble("StickMarkerRadius"), P},
                                         {"thick", NamedDouble("StickMarkerThick"), P},
                                         {"count", NamedInt("StickMarkerCount"), P}}));
  return k;
}

// Either the int pair or the double pair is filled for a name, and the other pair is null.
struct NamedCalls {
  int (*getInt)(ZykGlobalParams*);
  zStatus (*setInt)(ZykGlobalParams*, int);
  double (*getDouble)(ZykGlobalParams*);
  zStatus (*setDouble)(ZykGlobalParams*, double, int);
};

NamedCalls CallsOf(const std::string& name) {
  static const std::map<std::string, NamedCalls> calls = {
      {"MarkType", {ZykGlobalParams_MarkType, ZykGlobalParams_SetMarkType, nullptr, nullptr}},
      {"MarkCount", {ZykGlobalParams_MarkCount, ZykGlobalParams_SetMarkCount, nullptr, nullptr}},
      {"CheckerBoardMarkerType", {ZykGlobalParams_CheckerBoardMarkerType, ZykGlobalParams_SetCheckerBoardMarkerType, nullptr, nullptr}},
      {"DotsPlaneCountX", {ZykGlobalParams_DotsPlaneCountX, ZykGlobalParams_SetDotsPlaneCountX, nullptr, nullptr}},
      {"DotsPlaneCountY", {ZykGlobalParams_DotsPlaneCountY, ZykGlobalParams_SetDotsPlaneCountY, nullptr, nullptr}},
      {"DotsPlaneCount", {ZykGlobalParams_DotsPlaneCount, ZykGlobalParams_SetDotsPlaneCount, nullptr, nullptr}},
      {"DrawingPlaneShape", {ZykGlobalParams_DrawingPlaneShape, ZykGlobalParams_SetDrawingPlaneShape, nullptr, nullptr}},
      {"DrawingPlaneContourMode",
       {ZykGlobalParams_DrawingPlaneContourMode, ZykGlobalParams_SetDrawingPlaneContourMode, nullptr, nullptr}},
      {"StickMarkerCount", {ZykGlobalParams_StickMarkerCount, ZykGlobalParams_SetStickMarkerCount, nullptr, nullptr}},
      {"StickMarkerRadius", {nullptr, nullptr, ZykGlobalParams_StickMarkerRadius, ZykGlobalParams_SetStickMarkerRadius}},
      {"StickMarkerThick", {nullptr, nullptr, ZykGlobalParams_StickMarkerThick, ZykGlobalParams_SetStickMarkerThick}},
  };
  // at throws std::out_of_range for a name missing from the map.
  return calls.at(name);
}

std::byte* RecordOf(ZykElement* e, const std::string& name) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(e);
  void* r = nullptr;
  // Unknown names leave r null, which the check below turns into a std::logic_error.
  if (name == "CuboidGaugePlate") r = ZykGlobalParams_CuboidGaugePlate(gp);
  else if (name == "WedgePyramidParams") r = ZykGlobalParams_WedgePyramidParams(gp);
  else if (name == "SidePyramidParams") r = ZykGlobalParams_SidePyramidParams(gp);
  else if (name == "SphereArrayPlate") r = ZykGlobalParams_SphereArrayPlate(gp);
  else if (name == "InclinedPyramidArray") r = ZykGlobalParams_InclinedPyramidArray(gp);
  else if (name == "PyramidGridBallParams") r = ZykGlobalParams_PyramidGridBallParams(gp);
  if (r == nullptr) throw std::logic_error("no record " + name);
  return static_cast<std::byte*>(r);
}

// Record sizes up to the end of the last field.
const std::map<std::string, size_t> kRecordSizes = {{"CuboidGaugePlate", 120},    {"WedgePyramidParams", 80},
                                                    {"SidePyramidParams", 196},   {"SphereArrayPlate", 220},
                                                    {"InclinedPyramidArray", 172}, {"PyramidGridBallParams", 172}};

void PutInt(ZykElement* e, const std::string& record, int offset, int32_t v) {
  // memcpy writes the value without assuming alignment of the record's byte offset.
  std::memcpy(RecordOf(e, record) + offset, &v, sizeof v);
}

} // namespace

const std::vector<BodyKind>& AllBodies() {
  // A function-local static is built on first use, once, with thread-safe initialization.
  static const std::vector<BodyKind> bodies = Build();
  return bodies;
}

const BodyKind& BodyNamed(const std::string& name) {
  // A linear search by class name; an unknown name throws instead of returning a missing entry.
  for (const BodyKind& b : AllBodies())
    if (b.name == name) return b;
  throw std::logic_error("no body " + name);
}

double Read(ZykElement* e, const Loc& loc) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(e);
  switch (loc.kind) {
  case Loc::Slot: {
    const ZykVector3d v = ZykGlobalParams_CalibrationBody(gp, loc.number);
    // Any axis other than 'x' or 'y' reads Z.
    return loc.axis == 'x' ? v.X : loc.axis == 'y' ? v.Y : v.Z;
  }
  case Loc::IntCode: return ZykGlobalParams_CalibrationBodyInt(gp, loc.number);
  case Loc::BoolCode: return ZykGlobalParams_CalibrationBodyBool(gp, loc.number);
  case Loc::Named: {
    const NamedCalls c = CallsOf(loc.name);
    // The pointer chosen follows loc.isDouble, so the name's entry must fill the pair that
    // matches.
    return loc.isDouble ? c.getDouble(gp) : c.getInt(gp);
  }
  case Loc::Indexed:
    return loc.name == "ConvexConeParam" ? ZykGlobalParams_ConvexConeParam(gp, loc.number)
                                         : ZykGlobalParams_ConcaveConeParam(gp, loc.number);
  case Loc::Record: {
    // Record values are copied straight out of the engine's memory: 8 bytes for a double, 4 bytes
    // for an int32 widened to double.
    const std::byte* r = RecordOf(e, loc.name) + loc.number;
    if (loc.isDouble) {
      double d = 0;
      std::memcpy(&d, r, sizeof d);
      return d;
    }
    int32_t i = 0;
    std::memcpy(&i, r, sizeof i);
    return i;
  }
  }
  return 0;
}

// Writes through the engine's setters where it has them, and a nonzero status throws
// std::logic_error naming the location.
void Write(ZykElement* e, const Loc& loc, double value) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(e);
  zStatus status = zOK;
  switch (loc.kind) {
  case Loc::Slot:
    status = loc.axis == 'x'   ? ZykGlobalParams_SetCalibrationBodyX(gp, value, loc.number)
             : loc.axis == 'y' ? ZykGlobalParams_SetCalibrationBodyY(gp, value, loc.number)
                               : ZykGlobalParams_SetCalibrationBodyZ(gp, value, loc.number);
    break;
  case Loc::IntCode: status = ZykGlobalParams_SetCalibrationBodyInt(gp, static_cast<int>(value), loc.number); break;
  case Loc::BoolCode: status = ZykGlobalParams_SetCalibrationBodyBool(gp, static_cast<int>(value), loc.number); break;
  case Loc::Named: {
    const NamedCalls c = CallsOf(loc.name);
    status = loc.isDouble ? c.setDouble(gp, value, 0) : c.setInt(gp, static_cast<int>(value));
    break;
  }
  case Loc::Indexed:
    status = loc.name == "ConvexConeParam" ? ZykGlobalParams_SetConvexConeParam(gp, value, loc.number)
                                           : ZykGlobalParams_SetConcaveConeParam(gp, value, loc.number);
    break;
  // Record writes go straight into memory, so status stays zOK and nothing can refuse them.
  case Loc::Record:
    if (loc.isDouble) std::memcpy(RecordOf(e, loc.name) + loc.number, &value, sizeof value);
    else PutInt(e, loc.name, loc.number, static_cast<int32_t>(value));
    break;
  }
  if (status != zOK) throw std::logic_error("the engine refused " + loc.Text());
}

// Names the snapshot keys a location covers, one per 4-byte word of a record. A record double
// spans two keys, for example RecD("SidePyramidParams", 104) gives "+104" and "+108", while the
// other kinds give one key each.
std::set<std::string> BytesKeys(const Loc& loc) {
  switch (loc.kind) {
  case Loc::Slot: return {"slot." + std::to_string(loc.number) + "." + std::string(1, loc.axis)};
  case Loc::IntCode: return {"int." + std::to_string(loc.number)};
  case Loc::BoolCode: return {"bool." + std::to_string(loc.number)};
  case Loc::Named: return {loc.name};
  case Loc::Indexed: return {loc.name + "." + std::to_string(loc.number)};
  case Loc::Record:
    if (loc.isDouble) return {loc.name + "+" + std::to_string(loc.number), loc.name + "+" + std::to_string(loc.number + 4)};
    return {loc.name + "+" + std::to_string(loc.number)};
  }
  return {};
}

void SeedAll(ZykElement* e) {
  // Fills every record with 0xA5 up to its size first, so bytes that no row writes still differ
  // from zero.
  for (const auto& [record, size] : kRecordSizes) std::memset(RecordOf(e, record), 0xA5, size);
  // Values each conversion keeps as they are, where the plain rule would not do.
  const std::map<Loc, double> special = {
      {SlotY(31), 7},         {SlotZ(25), -13.5},     {SlotZ(37), -2},       {Int(56), 5},
      {Int(36), 4},           {Bool(78), 1},          {Bool(10), 1},         {NamedInt("MarkType"), 7},
      {NamedInt("MarkCount"), 3}, {NamedInt("CheckerBoardMarkerType"), 6}, {NamedInt("DrawingPlaneShape"), 3},
      {NamedInt("DrawingPlaneContourMode"), 1}, {RecI("PyramidGridBallParams", 96), 1}};
  std::set<Loc> done;
  int k = 0;
  for (const BodyKind& body : AllBodies())
    for (const Row& row : body.rows) {
      // A location shared by several rows is written once, by its first row, and k counts distinct
      // locations only.
      if (!done.insert(row.loc).second) continue;
      ++k;
      auto it = special.find(row.loc);
      const bool isDouble = row.loc.kind == Loc::Slot || row.loc.kind == Loc::Indexed || row.loc.isDouble;
      // Every other location gets a value unique to it: doubles 100 + 7.25k, ints 200 + k; the
      // cube's width, the first location, receives 107.25.
      Write(e, row.loc, it != special.end() ? it->second : isDouble ? 100 + 7.25 * k : 200 + k);
    }
  // Everything offered: all sides, the placements.
  PutInt(e, "SidePyramidParams", 100, 0x3F);
  PutInt(e, "SidePyramidParams", 160, 1);
  PutInt(e, "SphereArrayPlate", 124, 1);
  PutInt(e, "SphereArrayPlate", 184, 1);
  PutInt(e, "InclinedPyramidArray", 168, 1);
  PutInt(e, "PyramidGridBallParams", 168, 1);
}

Tl::Params::ParamsBase& MemberAt(const Tl::Params::Group& body, const std::string& path) {
  // Paths such as "coord/cmmX" reach members of nested groups, and a path that resolves to nothing
  // throws.
  Tl::Params::ParamsBase* m = body.FindPath(path);
  if (m == nullptr) throw std::logic_error("no member " + path);
  return *m;
}

double MemberValue(const Tl::Params::Group& body, const std::string& path) {
  const Tl::Params::Variant v = MemberAt(body, path).GetVariant();
  // bool becomes 1 or 0 and the integer types widen to double, so member and engine values compare
  // as doubles; any other variant throws.
  if (const bool* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (const int32_t* i = std::get_if<int32_t>(&v)) return *i;
  if (const int64_t* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const double* d = std::get_if<double>(&v)) return *d;
  throw std::logic_error("not a number: " + path);
}

// Returns a value guaranteed to differ from the current one: a flipped bool, int32 + 3, double +
// 0.75, or for an int64 option the first offered option with another value. Any other variant
// makes std::get throw std::bad_variant_access.
Tl::Params::Variant FreshValue(const Tl::Params::Group& body, const std::string& path) {
  const Tl::Params::ParamsBase& m = MemberAt(body, path);
  const Tl::Params::Variant v = m.GetVariant();
  if (const bool* b = std::get_if<bool>(&v)) return !*b;
  if (const int32_t* i = std::get_if<int32_t>(&v)) return *i + 3;
  if (const double* d = std::get_if<double>(&v)) return *d + 0.75;
  const int64_t current = std::get<int64_t>(v);
  for (const auto& o : m.Options())
    if (o.value != current) return o.value;
  throw std::logic_error("no other option for " + path);
}

double ExpectedMember(ZykElement* e, const Row& row) {
  // Converts the stored value into the member a get should produce, according to the row's
  // conversion.
  const double raw = Read(e, row.loc);
  const double code = std::round(raw); // halves away from zero
  switch (row.conv) {
  case Conv::Plain: return raw;
  case Conv::Half: return raw / 2;
  case Conv::Magnitude:
  case Conv::GridSpacing: return std::fabs(raw);
  case Conv::Round: return code;
  case Conv::Sides: return std::clamp(raw, 4.0, 6.0);
  case Conv::Positive:
  case Conv::GridBack:
  // Positive and NonZero differ on negatives: a stored -1 gives 0 under Positive and 1 under
  // NonZero.
  case Conv::GridBall: return raw > 0 ? 1 : 0;
  case Conv::NonZero: return raw != 0 ? 1 : 0;
  // Rounding comes before the clamp, so a stored -2.4 becomes code -2 and reads as shape 2 with
  // useRand 1.
  case Conv::DotsShape: return std::clamp(std::fabs(code), 1.0, 3.0);
  case Conv::DotsRandom: return code < 0 ? 1 : 0;
  }
  return raw;
}

// Gives the value a set should store for a member. Shared-slot rows combine their partner member,
// so for the grid plane, spacing 13.5 with back 0 stores -13.5.
double ExpectedEngine(const Tl::Params::Group& body, const Row& row) {
  const double m = MemberValue(body, row.key);
  switch (row.conv) {
  case Conv::Half: return 2 * m;
  case Conv::GridSpacing: return MemberValue(body, "back") != 0 ? m : -m;
  case Conv::GridBack: return m != 0 ? MemberValue(body, "spacing") : -MemberValue(body, "spacing");
  // The shared slot is expected to hold whatever the ballRadius member holds.
  case Conv::GridBall: return MemberValue(body, "ballRadius");
  // Shape 2 with useRand 1 stores -2, which is the seed this same slot starts from.
  case Conv::DotsShape: return MemberValue(body, "useRand") != 0 ? -m : m;
  case Conv::DotsRandom: return m != 0 ? -MemberValue(body, "shape") : MemberValue(body, "shape");
  default: return m;
  }
}

// Reports keys whose bytes differ, plus keys present in only one of the two snapshots, so a field
// that appears or vanishes also counts as changed.
std::set<std::string> Changed(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after) {
  std::set<std::string> out;
  for (const auto& [key, bytes] : after) {
    auto it = before.find(key);
    if (it == before.end() || it->second != bytes) out.insert(key);
  }
  for (const auto& [key, bytes] : before)
    if (after.count(key) == 0) out.insert(key);
  return out;
}

} // namespace TgIoTest::Bodies
