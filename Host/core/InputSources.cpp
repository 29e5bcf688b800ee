// The table of input source kinds. A new kind: a file of its own defining its maker, and one row here.
#include <algorithm>
#include <zApi/zSystemPath.h>

#include "HostError.h"
#include "InputSource.h"

#define TLPRYX_INPUT_SOURCE_KINDS(X)                                                                            \
  X("empty", MakeEmptySource)     /* a count of input sets without messages, for generators */              \
  X("surface", MakeSurfaceSource) /* surface TIFF files, one per input set */                               \
  X("sot", MakeSotSource)         /* a raw-profile recording, one input set per recorded frame */           \
  X("step", MakeStepSource)       /* {"from": "step/output"}: an earlier step's output, set by set */

namespace TlPryx {

#define TLPRYX_DECLARE_MAKER(kind, maker) std::unique_ptr<InputSource> maker(const Json&, const SourceContext&);
TLPRYX_INPUT_SOURCE_KINDS(TLPRYX_DECLARE_MAKER)
#undef TLPRYX_DECLARE_MAKER

namespace {

struct SourceKind {
  const char* name;
  SourceMaker make;
};

#define TLPRYX_KIND_ROW(kind, maker) {kind, &maker},
constexpr SourceKind kKinds[] = {TLPRYX_INPUT_SOURCE_KINDS(TLPRYX_KIND_ROW)};
#undef TLPRYX_KIND_ROW

} // namespace

std::unique_ptr<InputSource> MakeInputSource(const std::string& kind, const Json& spec, const SourceContext& context) {
  for (const SourceKind& row : kKinds)
    if (kind == row.name) return row.make(spec, context);
  std::string known;
  for (const SourceKind& row : kKinds) known += (known.empty() ? "" : ", ") + std::string(row.name);
  throw HostError(context.where + ": unknown input source kind " + Quoted(kind) + " (known: " + known + ")");
}

std::vector<std::string> InputSourceKinds() {
  std::vector<std::string> names;
  for (const SourceKind& row : kKinds) names.emplace_back(row.name);
  return names;
}

void CheckSourceMembers(const Json& spec, std::initializer_list<const char*> allowed, const SourceContext& context) {
  for (const auto& item : spec.items()) {
    const std::string& key = item.key(); // not a structured binding: clang 14 lambdas cannot capture those
    const bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; });
    if (!known) throw HostError(context.where + ": unknown source member " + Quoted(key));
  }
}

const Json& RequireSourceMember(const Json& spec, const char* key, const SourceContext& context) {
  const auto it = spec.find(key);
  if (it == spec.end()) throw HostError(context.where + ": the source needs " + Quoted(key));
  return *it;
}

std::filesystem::path SourceFile(const Json& name, const SourceContext& context) {
  if (!name.is_string() || name.get<std::string>().empty())
    throw HostError(context.where + ": a file name must be a non-empty text");
  std::filesystem::path file = zApi::SystemPath(name.get<std::string>());
  if (file.is_relative()) file = context.baseDir / file;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (!std::filesystem::exists(status)) throw HostError(context.where + ": missing file " + Quoted(zApi::PathText(file)));
  if (!std::filesystem::is_regular_file(status))
    throw HostError(context.where + ": " + Quoted(zApi::PathText(file)) + " is not a regular file");
  return file;
}

} // namespace TlPryx
