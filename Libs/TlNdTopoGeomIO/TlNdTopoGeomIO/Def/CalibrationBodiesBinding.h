// How the calibration-body structures move their members to and from the engine: each body's row list
// (CalibrationBodiesRows.h) becomes a table of rows, each row one member with its engine value and
// conversion, and a few generic operations register, read and write a body from its table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <NdZykHelper/NdText.h>
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace TgIoCalibrationBodies {

// Throws Tl::Exception with `status` and `origin`, from the source file of the calibration bodies.
[[noreturn]] void ThrowStatus(zStatus status, const char* origin);

namespace Binding {

// Where a member's value lives in the engine.
enum class Where : uint8_t {
  None,         // nowhere: the engine keeps no value for it
  Slot,         // component `axis` of body slot `number`
  IntCode,      // ZykGlobalParams_CalibrationBodyInt, code `number`
  BoolCode,     // ZykGlobalParams_CalibrationBodyBool, code `number`
  IntCall,      // getter (gp), setter (gp, value)
  DoubleCall,   // getter (gp), setter (gp, value, 0)
  Indexed,      // getter (gp, number), setter (gp, value, number)
  RecordDouble, // a double at byte `number` of the body's record
  RecordInt,    // a 32-bit integer at byte `number` of the body's record
};

enum Axis : uint8_t { X, Y, Z };

// Engine value to member (get) and back (set).
enum Conv : uint8_t {
  Plain,        // unchanged both ways
  Diameter,     // the engine keeps twice the member: halved on get, doubled on set
  Magnitude,    // get: the magnitude; set: unchanged
  Rounded,      // get: to the nearest integer, halves away from zero; set: unchanged
  Clamped,      // get: limited to low..high; set: unchanged
  Positive,     // get: true when above 0; set: 1 or 0
  NonZero,      // get: true when not 0; set: 1 or 0
  NegativeCode, // get: true when the value, rounded as Rounded, is below 0
  ShapeCode,    // get: the magnitude of the value rounded as Rounded, limited to 1..3
};

// Who writes the value on set.
enum class Writes : uint8_t {
  Row,     // the generic set, from this row
  Nothing, // nobody: the value is only read
  Body,    // the body's own code, as it depends on other members
};

struct Bind {
  Where where = Where::None;
  int number = 0;
  Axis axis = X;
  Conv conv = Plain;
  Writes writes = Writes::Row;
  int low = 0, high = 0;
  int (*getInt)(ZykGlobalParams*) = nullptr;
  zStatus (*setInt)(ZykGlobalParams*, int) = nullptr;
  double (*getDouble)(ZykGlobalParams*) = nullptr;
  double (*getIndexed)(ZykGlobalParams*, int) = nullptr;
  zStatus (*setDouble)(ZykGlobalParams*, double, int) = nullptr;
};

constexpr Bind Slot(int slot, Axis axis, Conv conv = Plain) {
  Bind b;
  b.where = Where::Slot;
  b.number = slot;
  b.axis = axis;
  b.conv = conv;
  return b;
}
constexpr Bind IntCode(int code, Conv conv = Plain) {
  Bind b;
  b.where = Where::IntCode;
  b.number = code;
  b.conv = conv;
  return b;
}
constexpr Bind ClampedIntCode(int code, int low, int high) {
  Bind b = IntCode(code, Clamped);
  b.low = low;
  b.high = high;
  return b;
}
constexpr Bind BoolCode(int code, Conv conv) {
  Bind b;
  b.where = Where::BoolCode;
  b.number = code;
  b.conv = conv;
  return b;
}
constexpr Bind IntCall(int (*get)(ZykGlobalParams*), zStatus (*set)(ZykGlobalParams*, int)) {
  Bind b;
  b.where = Where::IntCall;
  b.getInt = get;
  b.setInt = set;
  return b;
}
constexpr Bind DoubleCall(double (*get)(ZykGlobalParams*), zStatus (*set)(ZykGlobalParams*, double, int)) {
  Bind b;
  b.where = Where::DoubleCall;
  b.getDouble = get;
  b.setDouble = set;
  return b;
}
constexpr Bind Indexed(double (*get)(ZykGlobalParams*, int), zStatus (*set)(ZykGlobalParams*, double, int), int index) {
  Bind b;
  b.where = Where::Indexed;
  b.number = index;
  b.getIndexed = get;
  b.setDouble = set;
  return b;
}
// A field of type T at byte `offset` of the body's record; rows name it with TGIO_FIELD.
template <class T> constexpr Bind RecordField(std::size_t offset, Conv conv = Plain) {
  static_assert(std::is_same_v<T, double> || std::is_same_v<T, int32_t>, "a record field is a double or an int32");
  Bind b;
  b.where = std::is_same_v<T, double> ? Where::RecordDouble : Where::RecordInt;
  b.number = static_cast<int>(offset);
  b.conv = conv;
  return b;
}
constexpr Bind Unbound() { return Bind{}; }
constexpr Bind ReadOnly(Bind b) {
  b.writes = Writes::Nothing;
  return b;
}
constexpr Bind WrittenByBody(Bind b) {
  b.writes = Writes::Body;
  return b;
}

struct OptionText {
  int value;
  const char* text;
};

struct Options {
  std::span<const OptionText> items;
  bool translated; // texts looked up in the catalogue
};

// Where a body's values are: the global parameters and, for the block bodies, the record.
struct Place {
  ZykGlobalParams* gp = nullptr;
  std::byte* record = nullptr;
};

// The nearest 32-bit integer, halves away from zero; out-of-range values saturate, NaN gives 0.
int32_t RoundHalfAway(double v);
// An integral number as a 32-bit integer, saturating; NaN gives 0.
int32_t Saturate(double v);
// The member's value from the engine's raw value, and the engine's value from the member's.
double ToMember(const Bind& bind, double raw);
double ToEngine(const Bind& bind, double value);
// The raw engine value and its write; Where::None reads 0 and writes nothing (status 1).
double Read(const Bind& bind, const Place& at);
zStatus Write(const Bind& bind, const Place& at, double value);

// Members as numbers.
inline double ToNumber(const Tl::Params::Value<double>& m) { return m.Get(); }
inline double ToNumber(const Tl::Params::Value<int32_t>& m) { return m.Get(); }
inline double ToNumber(const Tl::Params::Value<bool>& m) { return m.Get() ? 1.0 : 0.0; }
template <class E> double ToNumber(const Tl::Params::Enum<E>& m) { return static_cast<double>(m.Get()); }
inline void FromNumber(Tl::Params::Value<double>& m, double v) { m.Set(v); }
inline void FromNumber(Tl::Params::Value<int32_t>& m, double v) { m.Set(Saturate(v)); }
inline void FromNumber(Tl::Params::Value<bool>& m, double v) { m.Set(v != 0); }
template <class E> void FromNumber(Tl::Params::Enum<E>& m, double v) { m.Set(static_cast<E>(Saturate(v))); }

template <class Body> struct Row {
  const char* key;
  const char* label;
  const char* units;       // null: none
  Bind bind;               // Where::None for structure members
  const Options* options;  // enumerations only
  bool structure;          // a member structure, moved by its owner's code
  Tl::Params::ParamsBase& (*member)(Body&);
  double (*load)(const Body&);
  void (*store)(Body&, double);
  void (*fillOptions)(Body&, const Options&);
};

template <auto M> struct Access;
template <class B, class T, T B::*M> struct Access<M> {
  static Tl::Params::ParamsBase& Member(B& b) { return b.*M; }
  static double Load(const B& b) { return ToNumber(b.*M); }
  static void Store(B& b, double v) { FromNumber(b.*M, v); }
  static void FillOptions(B& b, const Options& options);
};

template <class B, class T, T B::*M> void Access<M>::FillOptions(B& b, const Options& options) {
  if constexpr (requires(T& e) { e.ClearOptions(); }) {
    T& e = b.*M;
    e.ClearOptions();
    for (const OptionText& o : options.items) {
      using Value = decltype(e.Get());
      e.AddOption(static_cast<Value>(o.value), options.translated ? Nd::Tools::NdText(o.text) : o.text);
    }
  }
}

template <class B> struct BodyOf;
template <class B, class T> struct BodyOf<T B::*> {
  using type = B;
};

template <auto M>
constexpr Row<typename BodyOf<decltype(M)>::type> ValueRow(const char* key, const char* label, const char* units, Bind bind,
                                                           const Options* options = nullptr) {
  return {key,         label,  units, bind, options, false, &Access<M>::Member, &Access<M>::Load, &Access<M>::Store,
          &Access<M>::FillOptions};
}

template <auto M> constexpr Row<typename BodyOf<decltype(M)>::type> StructureRow(const char* key, const char* label) {
  return {key, label, nullptr, Unbound(), nullptr, true, &Access<M>::Member, nullptr, nullptr, nullptr};
}

// The table of a body, specialised next to the body's code.
template <class Body> std::span<const Row<Body>> RowsOf();

template <class Body> const Row<Body>& RowFor(std::string_view key) {
  for (const Row<Body>& row : RowsOf<Body>())
    if (key == row.key) return row;
  ThrowStatus(zERROR_PARAMETER, "TgIoCalibrationBodies::Binding::RowFor");
}

// Registers every member in table order with its key and translated label, its units and options, and
// enables its visibility.
void RegisterMember(Tl::Params::Group& group, Tl::Params::ParamsBase& member, const char* key, const char* label,
                    const char* units);

template <class Body> void Register(Body& body) {
  for (const Row<Body>& row : RowsOf<Body>()) {
    RegisterMember(body, row.member(body), row.key, row.label, row.units);
    if (row.options != nullptr) row.fillOptions(body, *row.options);
  }
}

template <class Body> void GetRow(Body& body, const Row<Body>& row, const Place& at) {
  if (row.structure || row.bind.where == Where::None) return;
  row.store(body, ToMember(row.bind, Read(row.bind, at)));
}

// Writes one row; with an `origin`, a status other than 1 throws.
template <class Body> void SetRow(const Body& body, const Row<Body>& row, const Place& at, const char* origin) {
  if (row.structure || row.bind.where == Where::None || row.bind.writes != Writes::Row) return;
  const zStatus status = Write(row.bind, at, ToEngine(row.bind, row.load(body)));
  if (origin != nullptr && status != zOK) ThrowStatus(status, origin);
}

// Reads the rows named by `keys`, in that order; without keys every row in table order.
template <class Body> void Get(Body& body, const Place& at, std::initializer_list<std::string_view> keys = {}) {
  if (keys.size() == 0)
    for (const Row<Body>& row : RowsOf<Body>()) GetRow(body, row, at);
  for (std::string_view key : keys) GetRow(body, RowFor<Body>(key), at);
}

// Writes the rows named by `keys`, in that order; without keys every row in table order. With an
// `origin` every status is tested and the first other than 1 throws.
template <class Body>
void Set(const Body& body, const Place& at, const char* origin, std::initializer_list<std::string_view> keys = {}) {
  if (keys.size() == 0)
    for (const Row<Body>& row : RowsOf<Body>()) SetRow(body, row, at, origin);
  for (std::string_view key : keys) SetRow(body, RowFor<Body>(key), at, origin);
}

// The element's global parameters; null when there are none.
ZykGlobalParams* ParamsOf(ZykElement* element);
// The same for a set, which cannot go on without them: throws status 0 with `origin`.
ZykGlobalParams* ParamsForSet(ZykElement* element, const char* origin);

// A body that reads and writes its whole table in table order and tests no status: get leaves the
// members as they are without global parameters, set throws status 0 with `origin`.
template <class Body> void GetTable(Body& body, ZykElement* element) {
  if (ZykGlobalParams* gp = ParamsOf(element)) Get(body, Place{gp});
}
template <class Body> void SetTable(const Body& body, ZykElement* element, const char* origin) {
  Set(body, Place{ParamsForSet(element, origin)}, nullptr);
}

} // namespace Binding
} // namespace TgIoCalibrationBodies

// A field of a body's record by its name in the engine's record type: TGIO_FIELD(ZykSidePyramid, xCount).
#define TGIO_FIELD(Record, field, ...)                                                                 \
  ::TgIoCalibrationBodies::Binding::RecordField<std::remove_cvref_t<decltype(Record::field)>>(         \
      offsetof(Record, field) __VA_OPT__(, ) __VA_ARGS__)

// Rows of a body table (see CalibrationBodiesRows.h for the kinds); `Self` names the body.
#define TGIO_ROW(kind, name, label, ...) TGIO_ROW_##kind(name, label, __VA_ARGS__)
#define TGIO_ROW_Mm(name, label, bind) ::TgIoCalibrationBodies::Binding::ValueRow<&Self::name>(#name, label, "mm", bind),
#define TGIO_ROW_Deg(name, label, bind) ::TgIoCalibrationBodies::Binding::ValueRow<&Self::name>(#name, label, "deg", bind),
#define TGIO_ROW_Int(name, label, bind) ::TgIoCalibrationBodies::Binding::ValueRow<&Self::name>(#name, label, nullptr, bind),
#define TGIO_ROW_Flag(name, label, bind) ::TgIoCalibrationBodies::Binding::ValueRow<&Self::name>(#name, label, nullptr, bind),
#define TGIO_ROW_Choice(name, label, bind, init, options) \
  ::TgIoCalibrationBodies::Binding::ValueRow<&Self::name>(#name, label, nullptr, bind, &options),
#define TGIO_ROW_Side(name, label, bind) \
  ::TgIoCalibrationBodies::Binding::ValueRow<&Self::name>(#name, label, nullptr, bind, &kSideModes),
#define TGIO_ROW_Sub(name, label, Type) ::TgIoCalibrationBodies::Binding::StructureRow<&Self::name>(#name, label),

// Defines the table of `Body` from its row list.
#define TGIO_BODY_TABLE(Body, ROWS)                                                                  \
  template <> std::span<const ::TgIoCalibrationBodies::Binding::Row<Body>>                          \
  TgIoCalibrationBodies::Binding::RowsOf<Body>() {                                                  \
    using Self = Body;                                                                              \
    static const Row<Self> rows[] = {ROWS(TGIO_ROW)};                                               \
    return rows;                                                                                    \
  }

// Constructor, get and set of a body that moves its whole table in table order.
#define TGIO_TABLE_BODY(Body)                                                                         \
  Body::Body() { ::TgIoCalibrationBodies::Binding::Register(*this); }                               \
  void Body::GetParamAttrs(ZykElement* element) { ::TgIoCalibrationBodies::Binding::GetTable(*this, element); } \
  void Body::SetParamAttrs(ZykElement* element) {                                                   \
    ::TgIoCalibrationBodies::Binding::SetTable(*this, element, "TgIoCalibrationBodies::" #Body "::SetParamAttrs"); \
  }
