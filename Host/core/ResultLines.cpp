/*
 * Reads back what each step wrote after a run and turns each output file into one summary line.
 * ResultLines walks the step records in order and opens step/output.jsonl under the output folder.
 * It counts every non-empty row and renders only the first `shown`, through ValueText, or as a raw
 * excerpt when a row is not JSON. Files that cannot be opened are skipped without a line.
 */
#include "ResultLines.h"

#include <cstdio>
#include <fstream>
#include <limits>
#include <zApi/zSystemPath.h>

#include "HostError.h"
#include "JobJson.h"

namespace TlPryx {
namespace {

// A value equal to this lowest finite double prints as "none", the same as a value that is not a
// number.
constexpr double kDoubleNull = -std::numeric_limits<double>::max(); // a measurement without a result

// One JSON line as the user reads it: a string's text, or a measurement's value (with "invalid" when
// the tool said so, "none" for no result).
std::string ValueText(const Json& line) {
  std::string text;
  if (const auto string = line.find("text"); string != line.end() && string->is_string()) {
    text = JsonExcerpt(*string, 60);
  } else if (const auto value = line.find("value"); value != line.end()) {
    // Only a numeric value other than the null marker is printed; %.6g keeps six significant
    // digits, so 3.14159265 shows as 3.14159.
    if (value->is_number() && value->get<double>() != kDoubleNull) {
      char number[32];
      std::snprintf(number, sizeof number, "%.6g", value->get<double>());
      text = number;
    } else {
      text = "none";
    }
    if (const auto valid = line.find("valid"); valid != line.end() && valid->is_boolean() && !valid->get<bool>())
      text += " invalid";
  } else {
    return JsonExcerpt(line, 60);
  }
  if (const auto set = line.find("set"); set != line.end() && set->is_number_unsigned())
    text += " (set " + std::to_string(set->get<uint64_t>()) + ")";
  return text;
}

} // namespace

std::vector<std::string> ResultLines(const JobResult& result, size_t shown) {
  std::vector<std::string> lines;
  for (const StepRecord& step : result.records)
    for (const auto& output : step.outputs) {
      const std::string name = step.name + "/" + output.Id() + ".jsonl";
      std::ifstream in(result.outDir / zApi::SystemPath(name), std::ios::binary);
      if (!in) continue;
      std::string text, row;
      uint64_t count = 0;
      while (std::getline(in, row)) {
        if (row.empty()) continue;
        // Rows beyond `shown` still raise the count so the tail can give the total: with shown 3
        // and 5 rows the line ends ", ... (5 in all)".
        if (count++ >= shown) continue; // counted, not shown
        // Parsed without exceptions: a malformed row comes back discarded and is shown as its
        // first 60 characters.
        const Json line = Json::parse(row, nullptr, false);
        text += (text.empty() ? "" : ", ") + (line.is_discarded() ? Excerpt(row, 60) : ValueText(line));
      }
      // An existing file with only empty rows still gets a line, reading "nothing".
      if (count == 0) text = "nothing";
      else if (count > shown) text += ", ... (" + std::to_string(count) + " in all)";
      lines.push_back(name + ": " + text);
    }
  return lines;
}

} // namespace TlPryx
