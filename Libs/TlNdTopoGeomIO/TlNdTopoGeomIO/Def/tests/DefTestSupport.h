// What the structure tests share: an engine element, its journal and short ways to read it.
#pragma once
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <Tl/Params.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <topo/TopoTestHooks.h>

namespace TgIoTest {

class EngineTest : public ::testing::Test {
protected:
  ZykTopoTest::ScopedElement e;
  ZykElement* element() const { return e.get(); }
  ZykSensorConfig* config() const { return e.config(); }
  ZykGlobalParams* gp() const { return e.gp(); }
};

// Names of the engine's setters and actions called since the journal began (or was cleared).
std::vector<std::string> WriteNames(const ZykTopoTest::EngineJournal& journal);
// The calls named `name`, in order.
std::vector<ZykTopoTest::Call> CallsTo(const ZykTopoTest::EngineJournal& journal, const std::string& name);

inline bool Hidden(const Tl::Params::ParamsBase& member) { return !member.IsShown(); }

// Option values of an enumeration, in order.
std::vector<int64_t> OptionValues(const Tl::Params::ParamsBase& member);
std::vector<std::string> OptionTexts(const Tl::Params::ParamsBase& member);

} // namespace TgIoTest
