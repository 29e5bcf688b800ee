/*
 * Builds a Json tree from text through nlohmann's SAX interface, so that object members can be
 * indexed, nesting bounded, and a failure reported with the member being read. TreeBuilder keeps a
 * stack of open containers: each value event places the value into the innermost one, and each
 * start or end event pushes or pops a level. ParseJobJson drives the parse and turns each failure
 * into a HostError. JsonExcerpt writes a value as JSON text of bounded length for messages.
 */
#include "JobJson.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "HostError.h"

namespace TlPryx {
namespace {

// Only parse_error and a too-deep Open return false, and that ends the parse.
class TreeBuilder final : public nlohmann::json_sax<Json> {
public:
  Json TakeRoot() { return std::move(root_); }
  const std::string& Error() const { return error_; }

  // The keys of the open objects, lists' levels left out: "steps/params/width".
  std::string Member() const {
    // Tracing {"steps": [{"params": {"width": x}}]} while x is being read: the root is keyed
    // "steps", the list is skipped, the next object is keyed "params" and the innermost is keyed
    // "width", giving "steps/params/width". A member whose value is already placed is no longer
    // keyed, so it is not named.
    std::string member;
    for (const Level& level : levels_) {
      if (!level.value->is_object() || !level.keyed) continue;
      if (!member.empty()) member += "/";
      member += level.key;
    }
    return member;
  }

  bool null() override { return Put(Json(nullptr)); }
  bool boolean(bool value) override { return Put(Json(value)); }
  bool number_integer(number_integer_t value) override { return Put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Put(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return Put(Json(value)); }
  bool string(string_t& value) override { return Put(Json(std::move(value))); }
  bool binary(binary_t& value) override { return Put(Json::binary(std::move(value))); }

  bool start_object(std::size_t) override { return Open(Json::object()); }
  bool start_array(std::size_t) override { return Open(Json::array()); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  // The key is only recorded; the member is created when its value reaches Place.
  bool key(string_t& value) override {
    Level& level = levels_.back();
    level.key = std::move(value);
    level.keyed = true;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    error_ = error.what();
    return false;
  }

private:
  // `value` points into the tree. It stays valid because only the innermost open container ever
  // grows: a parent gets no new member until its open child is closed. `keyed` means a key is
  // waiting for its value.
  struct Level {
    Json* value;
    std::unique_ptr<std::unordered_map<std::string, size_t>> index; // objects: member -> place
    std::string key;
    bool keyed = false;
  };

  // Stores `value` where the parser is and answers it; null when nesting went too deep.
  Json* Place(Json&& value) {
    if (levels_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Level& level = levels_.back();
    if (level.value->is_array()) {
      auto& list = level.value->get_ref<Json::array_t&>();
      list.push_back(std::move(value));
      return &list.back();
    }
    auto& members = level.value->get_ref<Json::object_t&>();
    // A new key gets the next position; a repeated key finds its first one. So {"a":1,"b":2,"a":3}
    // gives a=3 in first place, then b=2.
    const auto [at, fresh] = level.index->emplace(level.key, members.size());
    level.keyed = false;
    if (fresh) {
      // The container's own emplace would search every member first.
      members.Container::emplace_back(std::move(level.key), std::move(value));
      return &members.Container::back().second;
    }
    Json& slot = (members.begin() + static_cast<std::ptrdiff_t>(at->second))->second;
    slot = std::move(value);
    return &slot;
  }

  // Scalars open no level, so the placed address is not needed.
  bool Put(Json&& value) {
    Place(std::move(value));
    return true;
  }

  bool Open(Json&& container) {
    // The check comes before placing, so at most 256 levels are ever open; the 257th container
    // stops the parse with error_ set.
    if (levels_.size() >= kMaxJsonDepth) {
      error_ = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    const bool object = container.is_object();
    // The key stays on the level until the value is placed, so that an error inside names it.
    std::string key = levels_.empty() ? std::string() : levels_.back().key;
    const bool keyed = !levels_.empty() && levels_.back().keyed;
    Json* placed = Place(std::move(container));
    if (!levels_.empty()) {
      levels_.back().key = std::move(key);
      levels_.back().keyed = keyed;
    }
    levels_.push_back({placed, object ? std::make_unique<std::unordered_map<std::string, size_t>>() : nullptr, {}, false});
    return true;
  }

  bool Close() {
    // The closed container is now its parent's finished value, so clearing `keyed` stops Member
    // from naming it.
    levels_.pop_back();
    if (!levels_.empty()) levels_.back().keyed = false;
    return true;
  }

  Json root_;
  std::vector<Level> levels_;
  std::string error_;
};

// Appends `value` as JSON text until `out` passes `limit` bytes; false when it had to stop. Each level
// writes a byte first, so the recursion ends within `limit` levels however deep the value is.
bool AppendExcerpt(const Json& value, std::string& out, size_t limit) {
  // When a nested call stops, each caller returns at once without its closing bracket. Keys and
  // scalars are dumped with replacement characters, so invalid UTF-8 does not throw. A scalar is
  // written whole, so it may run past `limit`; JsonExcerpt cuts the rest.
  if (out.size() > limit) return false;
  if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const Json& element : value) {
      if (!first) out += ',';
      first = false;
      if (!AppendExcerpt(element, out, limit)) return false;
    }
    out += ']';
  } else if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, element] : value.items()) {
      if (!first) out += ',';
      first = false;
      out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace) + ':';
      if (!AppendExcerpt(element, out, limit)) return false;
    }
    out += '}';
  } else {
    out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return out.size() <= limit;
}

} // namespace

Json ParseJobJson(std::string_view text, const std::string& where) {
  TreeBuilder builder;
  bool parsed = false;
  try {
    // An exception from the library becomes a HostError without a member; a false return came
    // through the builder, which knows the member.
    parsed = Json::sax_parse(text, &builder);
  } catch (const nlohmann::json::exception& e) {
    throw HostError(where + " is not valid JSON: " + e.what());
  }
  if (!parsed) {
    const std::string member = builder.Member();
    throw HostError(where + " is not valid JSON" + (member.empty() ? "" : " at member " + Quoted(member)) + ": " +
                    builder.Error());
  }
  return builder.TakeRoot();
}

std::string JsonExcerpt(const Json& value, size_t limit) {
  std::string text;
  if (AppendExcerpt(value, text, limit)) return text;
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut; // whole UTF-8 characters
  text.resize(cut);
  return text + "...";
}

} // namespace TlPryx
