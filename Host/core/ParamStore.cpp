/*
 * Indexes a parameter tree by path once, at construction. Indexer keeps a pointer to each value
 * member and to each named group, and the value paths in visiting order, so the tree must outlive
 * the store. Find resolves a path, telling a group apart from an unknown name. ToVariant turns
 * JSON into a Variant. Apply sets a member, with errors that name the path and the member's
 * choices. Holds compares a wanted value with the current one.
 */
#include "ParamStore.h"

#include <limits>
#include <optional>

#include "HostError.h"
#include "JobJson.h"

namespace TlPryx {
namespace {

class Indexer : public Tl::Params::Visitor {
public:
  Indexer(std::map<std::string, Tl::Params::ParamsBase*, std::less<>>& leaves,
          std::map<std::string, Tl::Params::Group*, std::less<>>& groups, std::vector<std::string>& paths)
      : leaves_(leaves), groups_(groups), paths_(paths) {}
  bool EnterGroup(Tl::Params::Group& group, const std::string& path) override {
    // The root's path is empty and is not indexed, so Find("") reports an unknown parameter. For a
    // repeated path, emplace keeps the first member, but `paths_` still lists every visit.
    if (!path.empty()) groups_.emplace(path, &group);
    return true;
  }
  void VisitValue(Tl::Params::ParamsBase& member, const std::string& path) override {
    leaves_.emplace(path, &member);
    paths_.push_back(path);
  }

private:
  std::map<std::string, Tl::Params::ParamsBase*, std::less<>>& leaves_;
  std::map<std::string, Tl::Params::Group*, std::less<>>& groups_;
  std::vector<std::string>& paths_;
};

} // namespace

ParamStore::ParamStore(Tl::Params::Group& root) {
  Indexer indexer(leaves_, groups_, paths_);
  root.Accept(indexer);
}

Tl::Params::ParamsBase& ParamStore::Find(std::string_view path) const {
  if (const auto it = leaves_.find(path); it != leaves_.end()) return *it->second;
  if (groups_.find(path) != groups_.end())
    throw HostError("parameter " + QuotedExcerpt(path) + " is a group, not a value");
  throw HostError("unknown parameter " + QuotedExcerpt(path));
}

Tl::Params::Variant ParamStore::ToVariant(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  // Unsigned is tested before signed because unsigned JSON numbers also count as integers. 2^63 -
  // 1 still fits; 2^63 is refused.
  if (value.is_number_unsigned()) {
    const auto wide = value.get<uint64_t>();
    if (wide > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      throw HostError("the integer " + JsonExcerpt(value) + " is too large");
    return static_cast<int64_t>(wide);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  throw HostError("a parameter value must be true/false, a number or a text, not " + JsonExcerpt(value));
}

void ParamStore::Apply(std::string_view path, const Json& value) const {
  Tl::Params::ParamsBase& member = Find(path);
  const std::string where = "parameter " + QuotedExcerpt(path);
  // A read-only member is refused before its value is converted, so its error never concerns the
  // value.
  if (member.ReadOnly()) throw HostError(where + " is read-only");
  Tl::Params::Variant variant;
  try {
    variant = ToVariant(value);
  } catch (const HostError& e) {
    throw HostError(where + ": " + e.what());
  }
  try {
    member.SetVariant(variant);
  } catch (const Tl::Exception& e) {
    std::string choices;
    const bool isEnum = member.GetKind() == Tl::Params::ParamsBase::Kind::Enum;
    const bool isText = std::holds_alternative<std::string>(variant);
    // Choices are listed for any Enum refusal, and for a String member only when text was given.
    if (isEnum || (isText && member.GetKind() == Tl::Params::ParamsBase::Kind::String)) {
      // A value refused by a member with choices: say which there are, by number too where a number
      // was given.
      const auto options = member.Options();
      // At most 8 choices are shown, each prefixed by its number when no text was given, e.g. "0
      // 'Off', 1 'On'". Ten options add ", ... (10 in all)".
      for (size_t i = 0; i < options.size() && i < 8; ++i)
        choices += (i ? ", " : "") + (isText ? "" : std::to_string(options[i].value) + " ") + QuotedExcerpt(options[i].text);
      if (options.size() > 8) choices += ", ... (" + std::to_string(options.size()) + " in all)";
      choices = options.empty() ? " (it has no choices now)" : " (the choices: " + choices + ")";
    }
    // The tool's own text is preferred over what(), cut to 160 characters.
    throw HostError(where + " = " + JsonExcerpt(value) + ": " + Excerpt(e.Text().empty() ? e.what() : e.Text(), 160) +
                    choices);
  }
}

bool ParamStore::Holds(std::string_view path, const Json& value) const {
  const Tl::Params::ParamsBase& member = Find(path);
  Tl::Params::Variant wanted;
  try {
    wanted = ToVariant(value);
  } catch (const HostError&) {
    return false;
  }
  const Tl::Params::Variant current = member.GetVariant();
  // A text for an Enum is matched by option text and then compared as the option's integer; a text
  // that names no option is not held.
  if (const auto* text = std::get_if<std::string>(&wanted); text && member.GetKind() == Tl::Params::ParamsBase::Kind::Enum) {
    for (const auto& option : member.Options())
      if (option.text == *text) return Tl::Params::detail::IntegerOf(current) == option.value;
    return false;
  }
  const auto number = [](const Tl::Params::Variant& v) -> std::optional<double> {
    if (const auto integer = Tl::Params::detail::IntegerOf(v)) return static_cast<double>(*integer);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return std::nullopt;
  };
  // Values that both read as numbers are compared as doubles, so 3 matches 3.0; anything else
  // needs an exact Variant match.
  if (const auto a = number(wanted), b = number(current); a && b) return *a == *b;
  return wanted == current;
}

} // namespace TlPryx
