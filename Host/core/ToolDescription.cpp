/*
 * Builds a JSON description of one tool and renders it as text. DescribeTool gathers the library's
 * name and version and the tool's registration info. It also gathers the runner's current input
 * and output declarations. Through a visitor over the parameter tree, it adds one flat row for
 * each group and each value. FormatDescription reads back only the keys DescribeTool writes, so
 * both sides must change together. Each key it reads with get<> has to be present in every row
 * that reaches that read.
 */
#include "ToolDescription.h"

#include <cmath>
#include <sstream>

namespace TlPryx {
namespace {

// Non-finite doubles (NaN, infinities) become null because JSON has no literal for them. Every
// other alternative converts as it stands.
Json FromVariant(const Tl::Params::Variant& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, double>) return std::isfinite(v) ? Json(v) : Json(nullptr);
        else return Json(v);
      },
      value);
}

// Returns "?" for any value outside the listed enumerators, for example an integer cast to Kind.
const char* KindName(Tl::Params::ParamsBase::Kind kind) {
  using Kind = Tl::Params::ParamsBase::Kind;
  switch (kind) {
  case Kind::Group: return "group";
  case Kind::Bool: return "bool";
  case Kind::Int32: return "int32";
  case Kind::Int64: return "int64";
  case Kind::Double: return "double";
  case Kind::String: return "string";
  case Kind::Enum: return "enum";
  }
  return "?";
}

// Returns "?" for any value outside the four listed kinds.
const char* OutputKindName(TlPipe::Tools::OutputKind kind) {
  using Kind = TlPipe::Tools::OutputKind;
  switch (kind) {
  case Kind::Data: return "data";
  case Kind::Measurement: return "measurement";
  case Kind::Rendering: return "rendering";
  case Kind::String: return "string";
  }
  return "?";
}

// Walks single bits upward while the bit is not above the mask; `bit != 0` ends the loop once the
// shift passes the top bit. For mask 5, bits 1 and 4 are named. A bit whose name is null or empty
// is shown as "bit 4".
Json Visibility(const Tl::Params::ParamsBase& member) {
  Json names = Json::array();
  for (uint32_t bit = 1; bit != 0 && bit <= member.Visibility(); bit <<= 1)
    if (member.Visibility() & bit) {
      const char* name = Tl::Params::VisibilityTypeName(static_cast<Tl::Params::VisibilityType>(bit));
      names.push_back(name && *name ? std::string(name) : "bit " + std::to_string(bit));
    }
  return names;
}

// `path` is the key path the visitor gives, and it becomes the row's "key".
Json CommonFields(const Tl::Params::ParamsBase& member, const std::string& path) {
  Json entry{{"key", path}, {"title", member.Title()}, {"kind", KindName(member.GetKind())}};
  return entry;
}

// Group rows and value rows both get the used, shown, visibility and sortOrder keys, since
// FormatParam reads them unconditionally. readOnly and folder are written only when true, so the
// reader tests for their presence.
void AddFlags(Json& entry, const Tl::Params::ParamsBase& member) {
  entry["used"] = member.Used();
  entry["shown"] = member.IsShown();
  entry["visibility"] = Visibility(member);
  entry["sortOrder"] = member.SortOrder();
  if (member.ReadOnly()) entry["readOnly"] = true;
  if (member.FolderPath()) entry["folder"] = true;
}

// Appends one row per group and per value in the order the tree's Accept visits them. `rows_`
// refers to the caller's array, which must outlive the describer.
class Describer : public Tl::Params::ConstVisitor {
public:
  explicit Describer(Json& rows) : rows_(rows) {}
  bool EnterGroup(const Tl::Params::Group& group, const std::string& path) override {
    // The root gets no row, so the rows describe only members below it.
    if (path.empty()) return true; // the root itself
    Json entry = CommonFields(group, path);
    AddFlags(entry, group);
    rows_.push_back(std::move(entry));
    return true;
  }
  void VisitValue(const Tl::Params::ParamsBase& member, const std::string& path) override {
    Json entry = CommonFields(member, path);
    // A value row is told apart from a group row by the "default" key, which FormatParam tests.
    entry["default"] = FromVariant(member.DefaultVariant());
    entry["value"] = FromVariant(member.GetVariant());
    if (const auto min = member.Minimum()) entry["minimum"] = FromVariant(*min);
    if (const auto max = member.Maximum()) entry["maximum"] = FromVariant(*max);
    if (member.UnitsEnabled()) entry["units"] = member.Units();
    // Only enumerations carry options; EnumValue depends on this to add an option's text.
    if (member.GetKind() == Tl::Params::ParamsBase::Kind::Enum) {
      Json options = Json::array();
      for (const auto& option : member.Options()) options.push_back({{"value", option.value}, {"text", option.text}});
      entry["options"] = std::move(options);
    }
    if (member.DescriptionEnabled()) entry["description"] = member.Description();
    AddFlags(entry, member);
    rows_.push_back(std::move(entry));
  }

private:
  Json& rows_;
};

// Strings are wrapped in quotes without escaping anything. Other values use the compact dump form,
// and the replace handler turns invalid UTF-8 into replacement characters instead of failing.
std::string Scalar(const Json& value) {
  if (value.is_string()) { // appended piece by piece: GCC 12 misreads "\"" + std::string&& at -O2 (-Wrestrict)
    std::string quoted = "\"";
    quoted += value.get_ref<const std::string&>();
    quoted += '"';
    return quoted;
  }
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Expects a boolean JSON value; get<bool> fails on any other type.
std::string YesNo(const Json& value) { return value.get<bool>() ? "yes" : "no"; }

// An enumeration's value with its option's text: 1 ("Add Offset").
std::string EnumValue(const Json& p, const Json& value) {
  std::string text = Scalar(value);
  // Only integer values are matched against options, and a value matching no option is printed
  // alone. For value 1 with option text Add Offset, the result is 1 ("Add Offset").
  if (p.contains("options") && value.is_number_integer())
    for (const Json& option : p["options"])
      if (option["value"] == value) return text + " (\"" + option["text"].get<std::string>() + "\")";
  return text;
}

// Writes the first line with key, title and kind. A value line follows only for value rows, then
// an options line, then the flags line, then the description. Each "\n      " starts a
// continuation line indented by six spaces.
void FormatParam(std::ostream& out, const Json& p) {
  out << "  " << p["key"].get<std::string>() << "  \"" << p["title"].get<std::string>() << "\"  "
      << p["kind"].get<std::string>() << "\n      ";
  if (p.contains("default")) {
    out << "default " << EnumValue(p, p["default"]) << "  value " << EnumValue(p, p["value"]);
    if (p.contains("minimum")) out << "  min " << Scalar(p["minimum"]);
    if (p.contains("maximum")) out << "  max " << Scalar(p["maximum"]);
    if (p.contains("units")) out << "  units \"" << p["units"].get<std::string>() << "\"";
    out << "\n      ";
  }
  if (p.contains("options")) {
    out << "options";
    for (const Json& option : p["options"])
      out << "  " << option["value"].get<int64_t>() << " \"" << option["text"].get<std::string>() << "\"";
    out << "\n      ";
  }
  out << "used " << YesNo(p["used"]) << "  shown " << YesNo(p["shown"]);
  // An empty visibility mask gives an empty array, so the section is left out.
  if (!p["visibility"].empty()) {
    out << "  visibility";
    for (const Json& name : p["visibility"]) out << " " << name.get<std::string>();
  }
  out << "  order " << p["sortOrder"].get<int>();
  if (p.contains("readOnly")) out << "  read-only";
  if (p.contains("folder")) out << "  folder (a relative one from the job's folder)";
  out << "\n";
  // A description the tool has enabled but left empty prints nothing.
  if (p.contains("description") && !p["description"].get<std::string>().empty())
    out << "      " << p["description"].get<std::string>() << "\n";
}

} // namespace

// Returns "Unknown" for values outside the listed types. Callers print it next to the numeric
// value, so the number is never lost.
const char* PipeDataTypeName(TlPipe::PipeDataType type) {
  using T = TlPipe::PipeDataType;
  switch (type) {
  case T::None: return "None";
  case T::Measurement: return "Measurement";
  case T::Profile: return "Profile";
  case T::RawProfile: return "RawProfile";
  case T::UniformSurface: return "UniformSurface";
  case T::PointCloud: return "PointCloud";
  case T::Mesh: return "Mesh";
  case T::String: return "String";
  case T::Image: return "Image";
  case T::Graphic: return "Graphic";
  }
  return "Unknown";
}

std::string VersionText(uint32_t version) {
  return std::to_string(version >> 24) + "." + std::to_string((version >> 16) & 0xFF) + "." +
         std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF);
}

Json DescribeParams(const Tl::Params::Group& root) {
  Json rows = Json::array();
  Describer describer(rows);
  // Rows come out in the visiting order of Accept, so parents come before their members only if
  // the visitor enters groups first.
  root.Accept(describer);
  return rows;
}

// Takes the declarations the runner read last, and runner.Params() throws HostError before Init.
// This must therefore be called after the runner's Init, and it shows the interface as it stood
// after the latest parameter change.
Json DescribeTool(const TlPlugin::PluginLib& lib, const TlPipe::Tools::ToolInfo& info, const ToolRunner& runner) {
  Json inputs = Json::array();
  for (const auto& input : runner.Inputs()) {
    Json formats = Json::array();
    for (const auto& f : input.AcceptedDataFormats())
      formats.push_back({{"format", static_cast<int32_t>(f.format)}, {"name", PipeDataTypeName(f.format)}, {"flag", f.flag}});
    inputs.push_back({{"id", input.Id()},
                      {"displayName", input.DisplayName()},
                      {"formats", formats},
                      {"priority", input.Priority()},
                      {"enabled", input.IsEnabled()},
                      {"optional", input.IsOptional()},
                      {"dynamic", input.IsDynamic()}});
  }
  Json outputs = Json::array();
  for (const auto& output : runner.Outputs()) {
    outputs.push_back({{"id", output.Id()},
                       {"displayName", output.DisplayName()},
                       {"kind", OutputKindName(output.Kind())},
                       {"format", static_cast<int32_t>(output.DataFormat())},
                       {"formatName", PipeDataTypeName(output.DataFormat())},
                       {"formatFlag", output.DataFormatFlag()},
                       {"priority", output.Priority()},
                       {"enabled", output.IsEnabled()},
                       {"dynamic", output.IsDynamic()},
                       {"associations", output.Associations()}});
  }
  // The nested keys here are exactly the ones FormatDescription reads; a renamed key must be
  // renamed in both places.
  return Json{{"library", {{"name", lib.Name()}, {"version", VersionText(lib.Version())}}},
              {"tool",
               {{"type", info.Type()},
                {"displayName", info.DisplayName()},
                {"description", info.Description()},
                {"categories", info.Categories()},
                {"batchable", info.Batchability()}}},
              {"parameters", DescribeParams(runner.Params())},
              {"inputs", inputs},
              {"outputs", outputs}};
}

std::string FormatDescription(const Json& d) {
  std::ostringstream out;
  const Json& tool = d["tool"];
  out << "Tool " << tool["type"].get<std::string>() << "\n"
      << "  display name  " << tool["displayName"].get<std::string>() << "\n"
      << "  description   " << tool["description"].get<std::string>() << "\n"
      << "  category      ";
  // Categories are joined with ", ". An empty list leaves the category label with nothing after
  // it.
  for (size_t i = 0; i < tool["categories"].size(); ++i)
    out << (i ? ", " : "") << tool["categories"][i].get<std::string>();
  out << "\n  batchable     " << YesNo(tool["batchable"]) << "\n"
      << "  library       " << d["library"]["name"].get<std::string>() << " "
      << d["library"]["version"].get<std::string>() << "\n";

  // Every section heading carries its row count, so an empty section still shows "(0)".
  out << "\nParameters (" << d["parameters"].size() << ")\n";
  for (const Json& p : d["parameters"]) FormatParam(out, p);

  out << "\nInputs (" << d["inputs"].size() << ")\n";
  for (const Json& input : d["inputs"]) {
    out << "  " << input["id"].get<std::string>() << "  \"" << input["displayName"].get<std::string>() << "\"  accepts";
    for (const Json& f : input["formats"])
      out << " " << f["format"].get<int>() << " " << f["name"].get<std::string>() << (f["flag"].get<bool>() ? " (flag)" : "");
    out << "  " << (input["enabled"].get<bool>() ? "enabled" : "disabled") << "  "
        << (input["optional"].get<bool>() ? "optional" : "required") << (input["dynamic"].get<bool>() ? "  dynamic" : "")
        << "  priority " << input["priority"].get<int>() << "\n";
  }
  out << "\nOutputs (" << d["outputs"].size() << ")\n";
  for (const Json& output : d["outputs"]) {
    out << "  " << output["id"].get<std::string>() << "  \"" << output["displayName"].get<std::string>() << "\"  "
        << output["kind"].get<std::string>() << " " << output["format"].get<int>() << " "
        << output["formatName"].get<std::string>() << (output["formatFlag"].get<bool>() ? " (flag)" : "") << "  "
        << (output["enabled"].get<bool>() ? "enabled" : "disabled") << (output["dynamic"].get<bool>() ? "  dynamic" : "")
        << "  priority " << output["priority"].get<int>();
    // An output with no associations prints no "with" part.
    if (!output["associations"].empty()) {
      out << "  with";
      for (const Json& a : output["associations"]) out << " " << a.get<std::string>();
    }
    out << "\n";
  }
  return out.str();
}

} // namespace TlPryx
