/*
 * Turns a ConfigSnapshot into the engine's text format and parses that text back into a snapshot.
 * WriteConfig emits the version line, then each ConfigFields entry whose writer gives a non-empty
 * value, then the body's slots, ints and bools under generated keys. ReadConfig works in two
 * passes. The first collects every "key = value" line into a map, checking the version line, the
 * '=', the caller's accept filter and duplicate keys. The second hands each known field key to
 * that field's reader, and any key left over must parse as a body key through ReadBodyKey or the
 * read fails.
 */
#include "ConfigFile.h"
#include <map>
#include <unordered_map>
#include "Catalogue.h"
#include "ConfigFields.h"

namespace ZykTopo {
namespace {

// Strips blanks from both ends, and also a trailing '\r', so files with CRLF line ends read the
// same as LF files.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A raw value kept with its line number, so that errors found in the second pass of ReadConfig can
// still name the line.
struct Entry {
  std::string value;
  int line;
};

// "body.slot.<id>.x", "body.int.<code>", "body.bool.<code>": the body's values kept by slot and code.
std::string ReadBodyKey(std::string_view key, std::string_view value, BodyData& body, bool& isBodyKey) {
  // Set first, so an error return below still marks the key as a body key; only the final
  // fall-through clears it, which lets ReadConfig tell "unknown key" from "bad body value".
  isBodyKey = true;
  auto number = [](std::string_view s, int& out) { return ParseValue(s, out); };
  if (key.starts_with("body.slot.")) {
    // 10 is the length of "body.slot.". For "body.slot.3.y" rest is "3.y", giving slot 3 and axis
    // "y".
    std::string_view rest = key.substr(10);
    const size_t dot = rest.find('.');
    int slot = 0;
    if (dot == std::string_view::npos || !number(rest.substr(0, dot), slot)) return "malformed body slot key";
    const std::string_view axis = rest.substr(dot + 1);
    double v = 0;
    if (!ParseValue(value, v)) return "not a valid number";
    // Indexing creates the slot on its first axis, so an axis missing from the file keeps the
    // default of a fresh vector.
    ZykVector3d& p = body.slots[slot];
    if (axis == "x") p.X = v;
    else if (axis == "y") p.Y = v;
    else if (axis == "z") p.Z = v;
    else return "malformed body slot key";
    return {};
  }
  const bool isInt = key.starts_with("body.int.");
  const bool isBool = key.starts_with("body.bool.");
  if (isInt || isBool) {
    int code = 0, v = 0;
    // Skips "body.int." (9 characters) or "body.bool." (10 characters) to reach the numeric code.
    if (!number(key.substr(isInt ? 9 : 10), code)) return "malformed body code key";
    if (!ParseValue(value, v)) return "not a valid number";
    (isInt ? body.ints : body.bools)[code] = isBool ? (v != 0) : v;
    return {};
  }
  isBodyKey = false;
  return {};
}

} // namespace

// Every sensor first gets model 0, and then sensor 0 alone is overwritten with model 1.
ConfigSnapshot DefaultConfig() {
  ConfigSnapshot c;
  for (SensorRecord& s : c.sensors.sensors) ApplyModel(*FindModel(0), s);
  ApplyModel(*FindModel(1), c.sensors.sensors[0]);
  return c;
}

std::string WriteConfig(const ConfigSnapshot& config) {
  std::string out(kConfigVersionLine);
  out += '\n';
  // A field with nothing to write (a model the configuration does not have) is left out.
  for (const ConfigField& f : ConfigFields()) {
    const std::string value = f.write(config);
    if (!value.empty()) out += f.key + " = " + value + '\n';
  }
  const BodyData& body = config.globals.body;
  for (const auto& [slot, p] : body.slots) {
    const std::string key = "body.slot." + std::to_string(slot) + ".";
    out += key + "x = " + FormatValue(p.X) + '\n';
    out += key + "y = " + FormatValue(p.Y) + '\n';
    out += key + "z = " + FormatValue(p.Z) + '\n';
  }
  for (const auto& [code, v] : body.ints) out += "body.int." + std::to_string(code) + " = " + FormatValue(v) + '\n';
  for (const auto& [code, v] : body.bools) out += "body.bool." + std::to_string(code) + " = " + FormatValue(v) + '\n';
  return out;
}

std::string ReadConfig(std::string_view text, ConfigSnapshot& config, const ConfigLimits& limits,
                       const std::function<bool(std::string_view key)>& accept) {
  // Checked before any parsing, so an oversized file is refused without splitting a single line.
  if (text.size() > kMaxConfigFileSize) return "the file is larger than 4 MiB";
  if (text.find('\0') != std::string_view::npos) return "the file holds a NUL byte";
  // The transparent comparator lets find() look up a string key. Because emplace refuses an
  // existing key, duplicates are detected below.
  std::map<std::string, Entry, std::less<>> entries;
  bool versionSeen = false;
  int lineNo = 0;
  // pos jumps past each '\n'; a last line with no newline ends at text.size(), which stops the
  // loop.
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    // '#' only starts a comment as the first non-blank character; a '#' after a value stays part
    // of that value.
    if (line.empty() || line.front() == '#') continue;
    // The first line that is neither blank nor a comment must equal the version line exactly after
    // trimming; anything else rejects the file.
    if (!versionSeen) {
      if (line != kConfigVersionLine) return "line " + std::to_string(lineNo) + ": not a configuration of this engine";
      versionSeen = true;
      continue;
    }
    // The split is at the first '=', so a value may itself contain '='.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return "line " + std::to_string(lineNo) + ": no '='";
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (key.empty()) return "line " + std::to_string(lineNo) + ": empty key";
    if (!accept(key)) return "line " + std::to_string(lineNo) + ": key '" + std::string(key) + "' does not belong here";
    if (!entries.emplace(std::string(key), Entry{std::string(value), lineNo}).second)
      return "line " + std::to_string(lineNo) + ": key '" + std::string(key) + "' given twice";
  }
  // An empty file, or one with only comments, ends here.
  if (!versionSeen) return "the version line is missing";

  // Fields are read in ConfigFields order, so the error reported is the first bad field in that
  // order, not necessarily the earliest bad line.
  for (const ConfigField& f : ConfigFields()) {
    auto it = entries.find(f.key);
    if (it == entries.end()) continue;
    const std::string problem = f.read(config, it->second.value, limits);
    if (!problem.empty()) return "line " + std::to_string(it->second.line) + ": " + f.key + ": " + problem;
    // Removing handled keys leaves only body keys or unknown keys for the loop below, which visits
    // them in key order.
    entries.erase(it);
  }
  for (const auto& [key, entry] : entries) {
    bool isBodyKey = false;
    const std::string problem = ReadBodyKey(key, entry.value, config.globals.body, isBodyKey);
    if (!isBodyKey) return "line " + std::to_string(entry.line) + ": unknown key '" + key + "'";
    if (!problem.empty()) return "line " + std::to_string(entry.line) + ": " + key + ": " + problem;
  }
  return {};
}

} // namespace ZykTopo
