/*
 * Flattens an engine journal or an enumeration member into plain vectors, so the structure tests
 * can compare a whole sequence with one EXPECT_EQ and read any mismatch directly; each helper
 * keeps the order in which the journal or member yields its entries.
 */
#include "DefTestSupport.h"

namespace TgIoTest {

std::vector<std::string> WriteNames(const ZykTopoTest::EngineJournal& journal) {
  std::vector<std::string> out;
  for (const auto& c : journal.Writes()) out.push_back(c.name);
  return out;
}

// Filters Calls() rather than Writes(), so the result also holds calls that read from the engine,
// such as the editability queries.
std::vector<ZykTopoTest::Call> CallsTo(const ZykTopoTest::EngineJournal& journal, const std::string& name) {
  std::vector<ZykTopoTest::Call> out;
  for (const auto& c : journal.Calls())
    if (c.name == name) out.push_back(c);
  return out;
}

std::vector<int64_t> OptionValues(const Tl::Params::ParamsBase& member) {
  std::vector<int64_t> out;
  for (const auto& o : member.Options()) out.push_back(o.value);
  return out;
}

std::vector<std::string> OptionTexts(const Tl::Params::ParamsBase& member) {
  std::vector<std::string> out;
  for (const auto& o : member.Options()) out.push_back(o.text);
  return out;
}

} // namespace TgIoTest
