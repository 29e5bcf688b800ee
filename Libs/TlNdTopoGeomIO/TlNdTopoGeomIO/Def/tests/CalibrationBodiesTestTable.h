// The calibration bodies as the tests know them: every bound member with its engine location and
// conversion, written out by hand, and the ways to seed, read and compare the engine's body values.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace TgIoTest::Bodies {

// An engine location.
struct Loc {
  enum Kind { Slot, IntCode, BoolCode, Named, Indexed, Record } kind;
  int number = 0;          // slot, code, index or byte offset
  char axis = 0;           // 'x', 'y', 'z' of a slot
  std::string name;        // Named: the value's C name without prefix; Indexed, Record: the getter's
  bool isDouble = true;    // Named and Record: a double, else a 32-bit integer

  bool operator<(const Loc& o) const;
  std::string Text() const;
};

Loc SlotX(int slot);
Loc SlotY(int slot);
Loc SlotZ(int slot);
Loc Int(int code);
Loc Bool(int code);
Loc NamedInt(const std::string& name);
Loc NamedDouble(const std::string& name);
Loc Cone(const std::string& getter, int index);
Loc RecD(const std::string& record, int offset);
Loc RecI(const std::string& record, int offset);

// How the member shows the engine value.
enum class Conv {
  Plain,      // unchanged
  Half,       // the engine keeps twice the member
  Magnitude,  // get: the magnitude; set: unchanged
  Round,      // get: nearest integer, halves away from zero
  Sides,      // get: limited to 4..6
  Positive,   // get: above 0; set: 1 or 0
  NonZero,    // get: not 0; set: 1 or 0
  GridSpacing,// get: magnitude of slot 25 Z; set: +spacing with a bright background, else -spacing
  GridBack,   // get: slot 25 Z above 0; set: the sign of slot 25 Z
  GridBall,   // get: slot 25 Y above 0; set false: slot 25 Y and `ballRadius` become 0
  DotsShape,  // get: |round(slot 37 Z)| limited to 1..3; set: the shape, negated with random patterns
  DotsRandom, // get: round(slot 37 Z) below 0; set: the sign of slot 37 Z
};

struct Row {
  std::string key; // member path inside the body ("coord/cmmX" for a member structure's member)
  Loc loc;
  Conv conv;
};

// A body kind as the tests drive it.
struct BodyKind {
  std::string name; // class name, for the origin "TgIoCalibrationBodies::<name>::SetParamAttrs"
  int typeId;
  std::string member; // the selection's member
  std::vector<Row> rows;
  std::function<std::unique_ptr<Tl::Params::Group>()> make;
  std::function<void(Tl::Params::Group&, ZykElement*)> get, set;
};

const std::vector<BodyKind>& AllBodies();
const BodyKind& BodyNamed(const std::string& name);

// The engine value at a location, as a number, and its write through the engine's interface.
double Read(ZykElement* e, const Loc& loc);
void Write(ZykElement* e, const Loc& loc, double value);
// Keys of the location in ZykTopoTest::BodyBytes.
std::set<std::string> BytesKeys(const Loc& loc);

// Fills every location of every body with its own value that each conversion keeps as it is, the
// records' other words with a pattern, MarkType with 7 (a cone marker) and every record flag with "shown".
void SeedAll(ZykElement* e);

// A member of a body by path, as a number (bools 0 or 1), and a host-checked write.
double MemberValue(const Tl::Params::Group& body, const std::string& path);
Tl::Params::ParamsBase& MemberAt(const Tl::Params::Group& body, const std::string& path);
// A value for the member that differs from its current one (an option for enumerations).
Tl::Params::Variant FreshValue(const Tl::Params::Group& body, const std::string& path);

// What the member should show after a get, from the engine.
double ExpectedMember(ZykElement* e, const Row& row);
// What the engine should hold after a set, from the body's members.
double ExpectedEngine(const Tl::Params::Group& body, const Row& row);

// Keys whose bytes differ between two BodyBytes snapshots.
std::set<std::string> Changed(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after);

} // namespace TgIoTest::Bodies
