/*
 * Builds, once, the ordered table of configuration keys. Each key has a write closure that formats
 * one value of a ConfigSnapshot as text, and a read closure that parses text, checks it and stores
 * it, returning an empty string or the reason for refusal. The table runs through the counts, each
 * sensor, axis and frame, the calibration body's values and records, the calibration status and
 * date, and the distortion model. Numbers pass through std::to_chars and std::from_chars, so their
 * text does not depend on locale and a written double reads back to the same value. Text is
 * quoted, with backslash escapes for quote and backslash.
 */
#include "ConfigFields.h"
#include <charconv>
#include <cmath>
#include <type_traits>
#include <tuple>
#include "BodyFields.h"
#include "Catalogue.h"
#include "SensorFields.h"

namespace ZykTopo {
namespace {

// With no precision argument, to_chars writes the shortest text that reads back exactly; for
// example, 0.1 becomes "0.1". If the 64-byte buffer were too small, the result would be an empty
// string.
template <class T> std::string FormatNumber(T v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

// The whole text must be one number. "12x", "", " 12" and a leading '+' are refused, as is a value
// outside the type's range, such as "3000000000" for int. v is written only on success.
template <class T> bool ParseNumber(std::string_view text, T& v) {
  T parsed{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  v = parsed;
  return true;
}

// A field over a value reached by `at` (a reference into the snapshot), with a setter check.
template <class T, class At, class Chk> ConfigField Field(std::string key, At at, Chk check) {
  return ConfigField{
      std::move(key),
      [at](const ConfigSnapshot& c) { return FormatValue(at(const_cast<ConfigSnapshot&>(c))); },
      [at, check](ConfigSnapshot& c, std::string_view text, const ConfigLimits&) -> std::string {
        T v{};
        if (!ParseValue(text, v)) return "not a valid number";
        if (!check(v)) return "value out of range";
        at(c) = v;
        return {};
      }};
}

// A count of the stored globals, from 0 to one of the element's limits.
ConfigField CountField(std::string key, int StoredGlobals::*count, int ConfigLimits::*max, const char* refusal) {
  return ConfigField{
      std::move(key), [count](const ConfigSnapshot& c) { return FormatValue(c.globals.*count); },
      [count, max, refusal](ConfigSnapshot& c, std::string_view text, const ConfigLimits& limits) -> std::string {
        int v = 0;
        if (!ParseValue(text, v)) return "not a valid number";
        if (v < 0 || v > limits.*max) return refusal;
        c.globals.*count = v;
        return {};
      }};
}

// For example, Indexed("sensor", 2, "model") gives "sensor.2.model".
std::string Indexed(const char* prefix, size_t i, std::string_view rest) {
  return std::string(prefix) + "." + std::to_string(i) + "." + std::string(rest);
}

std::vector<ConfigField> BuildFields() {
  std::vector<ConfigField> f;
  f.push_back(CountField("sensors.count", &StoredGlobals::sensorCount, &ConfigLimits::sensorMaxCount,
                         "sensor count outside 0 to the element's maximum"));
  f.push_back(Field<int>("sensors.invertY", [](ConfigSnapshot& c) -> int& { return c.globals.invertY; },
                         [](int& v) { return Check::Flag(v); }));
  f.push_back(CountField("frames.count", &StoredGlobals::frameCount, &ConfigLimits::frameMaxCount,
                         "frame count outside 0 to the element's maximum"));

  // sensor.<i>.model is read by looking the id up in the catalogue. An id the catalogue lacks is
  // refused. A known id overwrites the sensor's type code, resolutions, ranges, clearance and
  // dimension with the catalogue's values.
  for (size_t i = 0; i < ZYK_SENSOR_COUNT; ++i) {
    f.push_back(ConfigField{
        Indexed("sensor", i, "model"),
        [i](const ConfigSnapshot& c) { return FormatValue(c.sensors.sensors[i].model); },
        [i](ConfigSnapshot& c, std::string_view text, const ConfigLimits&) -> std::string {
          int v = 0;
          if (!ParseValue(text, v)) return "not a valid number";
          const ModelSpec* spec = FindModel(v);
          if (spec == nullptr) return "unknown sensor model";
          ApplyModel(*spec, c.sensors.sensors[i]);
          return {};
        }});
// Each sensor row gives a key "sensor.<i>.<key>", checked by that row's Check rule.
#define ZYK_SENSOR_FIELD(Name, T, member, key, check)                                                   \
  f.push_back(Field<T>(Indexed("sensor", i, key),                                                      \
                       [i](ConfigSnapshot& c) -> T& { return c.sensors.sensors[i].member; },           \
                       [](T& v) { return Check::check(v); }));
    ZYK_SENSOR_VI_FIELDS(ZYK_SENSOR_FIELD)
    ZYK_SENSOR_IV_FIELDS(ZYK_SENSOR_FIELD)
    ZYK_SENSOR_OTHER_FIELDS(ZYK_SENSOR_FIELD)
#undef ZYK_SENSOR_FIELD
  }

  for (size_t a = 0; a < ZYK_AXIS_COUNT; ++a) {
#define ZYK_AXIS_FIELD(Name, T, member, key, check)                                                     \
  f.push_back(Field<T>(Indexed("axis", a, key), [a](ConfigSnapshot& c) -> T& { return c.sensors.axes[a].member; }, \
                       [](T& v) { return Check::check(v); }));
    ZYK_AXIS_FIELDS(ZYK_AXIS_FIELD)
    ZYK_AXIS_COORD_FIELDS(ZYK_AXIS_FIELD)
#undef ZYK_AXIS_FIELD
  }

  // Besides its rows, each frame has six start values and six end values, with keys
  // frame.<n>.start.0 to start.5 and end.0 to end.5.
  for (size_t fr = 0; fr < ZYK_FRAME_COUNT; ++fr) {
#define ZYK_FRAME_FIELD(Name, T, member, key, check)                                                    \
  f.push_back(Field<T>(Indexed("frame", fr, key), [fr](ConfigSnapshot& c) -> T& { return c.sensors.frames[fr].member; }, \
                       [](T& v) { return Check::check(v); }));
    ZYK_FRAME_FIELDS(ZYK_FRAME_FIELD)
#undef ZYK_FRAME_FIELD
    for (size_t a = 0; a < 6; ++a) {
      f.push_back(Field<double>(Indexed("frame", fr, "start." + std::to_string(a)),
                                [fr, a](ConfigSnapshot& c) -> double& { return c.sensors.frames[fr].start[a]; },
                                [](double& v) { return Check::Any(v); }));
      f.push_back(Field<double>(Indexed("frame", fr, "end." + std::to_string(a)),
                                [fr, a](ConfigSnapshot& c) -> double& { return c.sensors.frames[fr].end[a]; },
                                [](double& v) { return Check::Any(v); }));
    }
  }

  // This is the same range, 0 to 29, that ZykElement_CheckUsedObject accepts for an explicit body
  // type.
  f.push_back(Field<int>("body.type", [](ConfigSnapshot& c) -> int& { return c.globals.body.type; },
                         [](int& v) { return v >= 0 && v <= 29; }));
#define ZYK_BODY_COORD(member, key)                                                                     \
  f.push_back(Field<double>("body.coord." key, [](ConfigSnapshot& c) -> double& { return c.sensors.calibBodyCoord.member; }, \
                            [](double& v) { return Check::Any(v); }));
  ZYK_BODY_COORD(X, "x") ZYK_BODY_COORD(Y, "y") ZYK_BODY_COORD(Z, "z")
  ZYK_BODY_COORD(A, "a") ZYK_BODY_COORD(B, "b") ZYK_BODY_COORD(C, "c")
#undef ZYK_BODY_COORD
  f.push_back(Field<int>("body.coord.mode", [](ConfigSnapshot& c) -> int& { return c.sensors.calibBodyCoord.mode; },
                         [](int& v) { return Check::BodyMode(v); }));
// Scalar and marker values share one path here. The marker setter's set argument has no
// counterpart in the file; only the BodyCheck rule applies.
#define ZYK_BODY_VALUE(Name, T, member, key, check)                                                     \
  f.push_back(Field<T>(key, [](ConfigSnapshot& c) -> T& { return c.globals.body.member; },               \
                       [](T& v) { return BodyCheck::check(v); }));
  ZYK_BODY_SCALAR_FIELDS(ZYK_BODY_VALUE)
  ZYK_BODY_MARKER_FIELDS(ZYK_BODY_VALUE)
#undef ZYK_BODY_VALUE
#define ZYK_BODY_INDEXED(Name, member, key)                                                             \
  for (size_t i = 0; i < std::tuple_size_v<decltype(BodyData::member)>; ++i)                                               \
    f.push_back(Field<double>(std::string(key) + "." + std::to_string(i),                               \
                              [i](ConfigSnapshot& c) -> double& { return c.globals.body.member[i]; },   \
                              [](double& v) { return Check::Any(v); }));
  ZYK_BODY_INDEXED_FIELDS(ZYK_BODY_INDEXED)
#undef ZYK_BODY_INDEXED
  // A file keeps whatever a record held; the builds check the values.
#define ZYK_RECORD_FIELD(T, field, key, check)                                                          \
  f.push_back(Field<T>(prefix + key, [record](ConfigSnapshot& c) -> T& { return record(c).field; },     \
                       [](T& v) { return Check::Any(v); }));
#define ZYK_BODY_RECORD(Name, Type, member, key, FIELDS)                                                \
  {                                                                                                    \
    const std::string prefix = std::string(key) + ".";                                                 \
    auto record = [](ConfigSnapshot& c) -> Type& { return c.globals.body.member; };                    \
    FIELDS(ZYK_RECORD_FIELD)                                                                           \
  }
  ZYK_BODY_RECORDS(ZYK_BODY_RECORD)
#undef ZYK_BODY_RECORD
#undef ZYK_RECORD_FIELD
  f.push_back(Field<int>("calibration.status", [](ConfigSnapshot& c) -> int& { return c.sensors.calibrationStatus; },
                         [](int& v) { return Check::Any(v); }));
  // The date is stored as quoted text, so quotes and backslashes inside it survive a write
  // followed by a read.
  f.push_back(ConfigField{
      "calibration.date", [](const ConfigSnapshot& c) { return FormatText(c.sensors.calibrationDate); },
      [](ConfigSnapshot& c, std::string_view text, const ConfigLimits&) -> std::string {
        std::string v;
        if (!ParseText(text, v)) return "not a valid text";
        c.sensors.calibrationDate = std::move(v);
        return {};
      }});
  // The distortion model and its results; written only when there is a model.
  auto distortion = [](ConfigSnapshot& c) -> DistortionData& { return c.globals.distortion; };
  // Adds one distortion key whose value type T follows from what member returns. The writer leaves
  // the value empty while modelOrder is negative. The reader stores whatever parses, refusing only
  // non-finite doubles such as "inf" or "nan", and does not look at modelOrder.
  auto modelField = [&f, distortion](std::string key, auto member) {
    using T = std::remove_reference_t<decltype(member(std::declval<DistortionData&>()))>;
    f.push_back(ConfigField{
        "distortion." + key,
        [distortion, member](const ConfigSnapshot& c) {
          DistortionData& d = distortion(const_cast<ConfigSnapshot&>(c));
          return d.modelOrder < 0 ? std::string() : FormatValue(member(d));
        },
        [distortion, member](ConfigSnapshot& c, std::string_view text, const ConfigLimits&) -> std::string {
          T v{};
          if (!ParseValue(text, v)) return "not a valid number";
          if constexpr (std::is_same_v<T, double>)
            if (!std::isfinite(v)) return "value out of range";
          member(distortion(c)) = v;
          return {};
        }});
  };
  // A negative order blanks every distortion value when written. Reading accepts only 0 to
  // kMaxPolynOrder, and an empty value is refused as not a valid number.
  f.push_back(ConfigField{
      "distortion.order",
      [distortion](const ConfigSnapshot& c) {
        const DistortionData& d = distortion(const_cast<ConfigSnapshot&>(c));
        return d.modelOrder < 0 ? std::string() : FormatValue(d.modelOrder);
      },
      [distortion](ConfigSnapshot& c, std::string_view text, const ConfigLimits&) -> std::string {
        int v = 0;
        if (!ParseValue(text, v)) return "not a valid number";
        if (v < 0 || v > kMaxPolynOrder) return "value out of range";
        distortion(c).modelOrder = v;
        return {};
      }});
  modelField("performed", [](DistortionData& d) -> int& { return d.performed; });
  modelField("boardWidth", [](DistortionData& d) -> double& { return d.boardWidth; });
  modelField("deviation", [](DistortionData& d) -> double& { return d.deviation; });
  modelField("radius", [](DistortionData& d) -> double& { return d.radius; });
  modelField("scale.x", [](DistortionData& d) -> double& { return d.scaleX; });
  modelField("scale.y", [](DistortionData& d) -> double& { return d.scaleY; });
  modelField("range.x", [](DistortionData& d) -> double& { return d.rangeX; });
  modelField("range.y", [](DistortionData& d) -> double& { return d.rangeY; });
  // Each pass builds the keys of one polynomial, such as distortion.forward.x.0 or
  // distortion.inverse.spread. fwd is captured by value, so each accessor keeps its own
  // polynomial.
  for (const char* which : {"forward", "inverse"}) {
    const bool fwd = std::string_view(which) == "forward";
    auto poly = [fwd](DistortionData& d) -> Polynomial2d& { return fwd ? d.forward : d.inverse; };
    const std::string p = std::string(which) + ".";
    modelField(p + "centreU", [poly](DistortionData& d) -> double& { return poly(d).centreU; });
    modelField(p + "centreV", [poly](DistortionData& d) -> double& { return poly(d).centreV; });
    modelField(p + "spread", [poly](DistortionData& d) -> double& { return poly(d).spread; });
    // Adds one key per term for x and for y, from 0 to kMaxPolynTerms - 1.
    for (size_t k = 0; k < kMaxPolynTerms; ++k) {
      modelField(p + "x." + std::to_string(k), [poly, k](DistortionData& d) -> double& { return poly(d).x[k]; });
      modelField(p + "y." + std::to_string(k), [poly, k](DistortionData& d) -> double& { return poly(d).y[k]; });
    }
  }
  return f;
}

} // namespace

// Built on the first call and kept for the life of the program, so references into it stay valid.
// The order is the one BuildFields produces.
const std::vector<ConfigField>& ConfigFields() {
  static const std::vector<ConfigField> fields = BuildFields();
  return fields;
}

std::string FormatValue(int v) { return FormatNumber(v); }
std::string FormatValue(unsigned v) { return FormatNumber(v); }
std::string FormatValue(double v) { return FormatNumber(v); }
std::string FormatValue(float v) { return FormatNumber(v); }
bool ParseValue(std::string_view t, int& v) { return ParseNumber(t, v); }
bool ParseValue(std::string_view t, unsigned& v) { return ParseNumber(t, v); }
bool ParseValue(std::string_view t, double& v) { return ParseNumber(t, v); }
bool ParseValue(std::string_view t, float& v) { return ParseNumber(t, v); }

std::string FormatText(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

bool ParseText(std::string_view text, std::string& v) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  std::string out;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    char ch = text[i];
    if (static_cast<unsigned char>(ch) < 0x20) return false;
    if (ch == '\\') {
      if (i + 2 >= text.size()) return false; // a backslash before the closing quote
      ch = text[++i];
      if (ch != '"' && ch != '\\') return false;
    } else if (ch == '"') {
      return false;
    }
    out += ch;
  }
  v = std::move(out);
  return true;
}

} // namespace ZykTopo
