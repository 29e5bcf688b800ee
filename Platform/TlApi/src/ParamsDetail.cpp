// Texts and paths of the parameter tree's messages.
#include <Tl/Params.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace Tl::Params {

// Turns parameter-tree facts into the texts of the tree's messages. VisibilityTypeName names each
// single visibility bit and gives an empty text for any other value. The two throw helpers raise
// zERROR_PARAMETER with fixed wording, and ThrowRefused always names SetVariant as its origin.
// MemberPath and VariantText build the key path and the value text that refusals and validation
// messages quote.
const char* VisibilityTypeName(VisibilityType type) {
  switch (type) {
  case HIDDEN: return "HIDDEN";
  case ADVANCED: return "ADVANCED";
  case EXPERIMENTAL: return "EXPERIMENTAL";
  case DEBUG: return "DEBUG";
  case DEPRECATED: return "DEPRECATED";
  case INTERNAL: return "INTERNAL";
  }
  return "";
}

namespace detail {

void ThrowMustEnable(const char* what, const char* origin) {
  // A null name still yields a message, "Must enable '' before setting the value.", instead of
  // building a string from null.
  const std::string property = what != nullptr ? what : "";
  TL_THROW_TEXT(zERROR_PARAMETER, origin, "Must enable '" + property + "' before setting the value.");
}

void ThrowRefused(const std::string& path, const std::string& why) {
  TL_THROW_TEXT(zERROR_PARAMETER, "Tl::Params::ParamsBase::SetVariant",
                "Parameter '" + path + "' refused: " + why + ".");
}

std::string MemberPath(const ParamsBase& member) {
  std::vector<const std::string*> keys;
  // Only nodes that have a parent contribute, so the root's own key never appears; gain under
  // filter under the root collects gain, then filter.
  for (const ParamsBase* node = &member; node->Parent() != nullptr; node = node->Parent())
    keys.push_back(&node->Key());
  if (keys.empty()) return member.Key();
  std::string path;
  // Keys were collected leaf first, so reverse iteration joins them root first, giving
  // "filter/gain".
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += **it;
  }
  return path;
}

std::string VariantText(const Variant& value) {
  struct Text {
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(int32_t v) const { return std::to_string(v); }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const {
      // Tested first because to_chars may write a sign for NaN; this way the text is always "nan".
      if (std::isnan(v)) return "nan";
      char text[64];
      // For example, 2.0 prints as "2" and 10.5 as "10.5", as the refusal texts in the tests
      // expect.
      const auto result = std::to_chars(text, text + sizeof text, v); // shortest text that reads back
      return std::string(text, result.ptr);
    }
    // The quotes keep a text such as '7' apart from the number 7 in a message.
    std::string operator()(const std::string& v) const { return "'" + v + "'"; }
  };
  return std::visit(Text{}, value);
}

} // namespace detail
} // namespace Tl::Params
