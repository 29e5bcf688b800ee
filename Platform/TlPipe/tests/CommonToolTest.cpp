/*
 * Tests CommonTool through ProbeTool, which declares a required "Main" input, an optional "Aux"
 * input and an "Out" output, and records each input set, parameter update and gain value it sees.
 * Most tests use a fixture whose SetUp has already run Init against a RecordingHost, which counts
 * interface changes and keeps each message sent per output. Between them the tests check
 * declarations, nested parameter updates, checking and collecting inputs, message release,
 * metrics, dynamic outputs, sending, saved parameters, action defaults and the plug-in/factory
 * path.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pipe/Messages.h>
#include <pipe/RecordingHost.h>
#include <tl/TlTestSupport.h>
#include <Tl/Object.h>
#include <TlPipe/CommonTool.h>
#include <TlPipe/ToolFactory.h>
#include <TlPipe/ToolInfo.h>
#include <TlPipe/ToolPlugin.h>
#include <TlVision/TlVision.h>

namespace {

using TlPipe::PipeDataType;
using TlPipe::Tools::InputSet;
using TlPipe::Tools::MessageInput;

// The group is named "p" with one int32 member, "gain", defaulting to 1; tests reach it by the
// path "gain".
struct ProbeParams : Tl::Params::Group {
  ProbeParams() : Tl::Params::Group("p") { AddMember(gain, "gain", "Gain"); }
  Tl::Params::Value<int32_t> gain{1};
};

// Records what the base hands it; "Main" is required, "Aux" optional.
class ProbeTool : public TlPipe::Tools::CommonTool {
public:
  // Inputs and the output are declared before CommonTool::Init receives the host and params; the
  // first test reads them back after Init.
  void Init(TlPipe::Tools::IToolHost& host) override {
    AddInput("Main").AddAcceptedDataFormat(PipeDataType::Measurement, false);
    AddInput("Aux").SetOptional(true);
    AddOutput("Out").SetDataFormat(PipeDataType::Measurement);
    CommonTool::Init(host, params);
  }
  using CommonTool::AddInput;
  using CommonTool::AddOutput;
  using CommonTool::FindOutput;
  using CommonTool::RemoveOutput;
  using CommonTool::Send;
  using CommonTool::SendString;

  // This is the group passed to Init, so Params() answers its address.
  ProbeParams params;
  std::vector<std::vector<std::string>> sets; // item names of every set run
  int updates = 0;
  int gainSeen = 0;
  bool throwInExecute = false;

protected:
  // Names are recorded in the order the set holds them, so tests can compare that order with what
  // they passed. A throw here exercises the base's failure path.
  void Execute(InputSet& inputs) override {
    if (throwInExecute) TL_THROW(zERROR_PARAMETER, "ProbeTool::Execute");
    std::vector<std::string> names;
    for (size_t i = 0; i < inputs.Count(); ++i) names.push_back(inputs.At(i).Name());
    sets.push_back(names);
  }
  // Counting calls and copying gain shows when the base runs this and with which value.
  void UpdateParams() override {
    ++updates;
    gainSeen = params.gain;
  }
};

using PipeTest::Measurement;

class TlPipe_CommonTool : public ::testing::Test {
protected:
  void SetUp() override { tool.Init(host); }
  Pipe::Testing::RecordingHost host;
  ProbeTool tool;
};

TEST_F(TlPipe_CommonTool, HostReadsDeclarationsAfterInit) {
  ASSERT_EQ(tool.InputCount(), 2u);
  EXPECT_EQ(tool.InputAt(0).Id(), "Main");
  EXPECT_TRUE(tool.InputAt(0).Accepts(PipeDataType::Measurement));
  EXPECT_TRUE(tool.InputAt(1).IsOptional());
  ASSERT_EQ(tool.OutputCount(), 1u);
  EXPECT_EQ(tool.OutputAt(0).DataFormat(), PipeDataType::Measurement);
  EXPECT_EQ(tool.Params(), &tool.params);
  EXPECT_TL_THROW(tool.InputAt(2), zERROR_RANGE, "");
  EXPECT_TL_THROW(tool.OutputAt(1), zERROR_RANGE, "");
  EXPECT_EQ(tool.LifeCycle(), TlPipe::Tools::ITool::ToolLifeCycle::Initialized);
}

// Only the outermost End runs UpdateParams and raises the event, and it does so once, even though
// the value changed inside the inner Begin.
TEST_F(TlPipe_CommonTool, ParameterChangeRunsUpdateParamsOnceAtTheOutermostEnd) {
  int events = 0;
  tool.ParamsChangedEvent().Subscribe([&](TlPipe::Tools::ITool::ParamsChangeType) { ++events; });
  Tl::Params::Group& root = tool.BeginUpdateParams("outer");
  tool.BeginUpdateParams("inner");
  root.FindPath("gain")->SetVariant(int32_t{7});
  tool.EndUpdateParams();
  EXPECT_EQ(tool.updates, 0);
  tool.EndUpdateParams();
  EXPECT_EQ(tool.updates, 1);
  EXPECT_EQ(tool.gainSeen, 7);
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(root.FindPath("gain")->Changed()) << "changes are reset once the tool has reacted";
  // An End with no matching Begin still counts as one change, so updates goes from 1 to 2.
  tool.EndUpdateParams(); // an End on its own is one change
  EXPECT_EQ(tool.updates, 2);
}

// Without Init, host calls throw zERROR_NOT_READY and Params() is null.
TEST(TlPipe_CommonToolBeforeInit, RefusesHostCalls) {
  ProbeTool tool;
  EXPECT_TL_THROW(tool.BeginUpdateParams("x"), zERROR_NOT_READY, "");
  EXPECT_TL_THROW(tool.ProcessInputSet(nullptr, 0), zERROR_NOT_READY, "");
  EXPECT_EQ(tool.Params(), nullptr);
}

TEST_F(TlPipe_CommonTool, ProcessInputSetChecksTheInputs) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    bool runs;
  };
  // Names are passed in the listed order; runs says whether Execute should see the set or the call
  // should throw zERROR_PARAMETER.
  const Case cases[] = {
      {"required only", {"Main"}, true},
      {"both", {"Aux", "Main"}, true},
      {"required missing", {"Aux"}, false},
      {"undeclared input", {"Main", "Other"}, false},
      {"input twice", {"Main", "Main"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MessageInput> inputs;
    for (const auto& n : c.names) inputs.push_back({n, {Measurement(1)}});
    // The same tool serves every case, so the count taken here shows that a refused case added no
    // set.
    const size_t before = tool.sets.size();
    if (c.runs) {
      EXPECT_TRUE(tool.ProcessInputSet(inputs.data(), inputs.size()));
      ASSERT_EQ(tool.sets.size(), before + 1);
      EXPECT_EQ(tool.sets.back(), c.names);
    } else {
      EXPECT_TL_THROW(tool.ProcessInputSet(inputs.data(), inputs.size()), zERROR_PARAMETER, "");
      EXPECT_EQ(tool.sets.size(), before);
    }
  }
}

// Aux alone cannot complete a set because Main is required, so Process answers false. Main then
// completes the set with Aux and Main in arrival order. The next Main runs alone because the
// collected set was emptied.
TEST_F(TlPipe_CommonTool, ProcessCollectsUntilRequiredInputsArrive) {
  EXPECT_FALSE(tool.Process({"Aux", {Measurement(1)}}));
  EXPECT_TRUE(tool.sets.empty());
  EXPECT_TRUE(tool.Process({"Main", {Measurement(2)}}));
  ASSERT_EQ(tool.sets.size(), 1u);
  EXPECT_EQ(tool.sets[0], (std::vector<std::string>{"Aux", "Main"}));
  EXPECT_TRUE(tool.Process({"Main", {Measurement(3)}})) << "the collected set was used up";
  EXPECT_EQ(tool.sets[1], (std::vector<std::string>{"Main"}));
}

// The base refills one set for every input set; once a set has run, or failed, it holds none of its
// messages.
TEST_F(TlPipe_CommonTool, InputSetLetsTheMessagesGoWhenItHasRun) {
  Tl::Object m = Measurement(1);
  MessageInput both[] = {{"Main", {m}}, {"Aux", {m}}};
  MessageInput main{"Main", {m}};
  // This count already includes the MessageInputs' copies, so getting back to it after a run means
  // the set holds no share of m.
  const int held = zObject_RefCount(m.Get());
  EXPECT_TRUE(tool.ProcessInputSet(both, 2));
  EXPECT_EQ(zObject_RefCount(m.Get()), held);
  EXPECT_TRUE(tool.ProcessInputSet(&main, 1));
  ASSERT_EQ(tool.sets.size(), 2u);
  // After the two-item set, the one-item set must count only its own item.
  EXPECT_EQ(tool.sets[1], (std::vector<std::string>{"Main"})) << "no item of the larger set left over";
  tool.throwInExecute = true;
  // The same release must happen when Execute throws.
  EXPECT_TL_THROW(tool.ProcessInputSet(both, 2), zERROR_PARAMETER, "");
  EXPECT_EQ(zObject_RefCount(m.Get()), held);
}

// items[0] counts sets (2, the failing one included) and items[1] counts failures (1);
// ResetMetrics sets the set count back to 0.
TEST_F(TlPipe_CommonTool, MetricsCountSetsAndFailures) {
  MessageInput in{"Main", {Measurement(1)}};
  tool.ProcessInputSet(&in, 1);
  tool.throwInExecute = true;
  EXPECT_TL_THROW(tool.ProcessInputSet(&in, 1), zERROR_PARAMETER, "");
  const auto& items = tool.UpdateMetrics().items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(std::get<int64_t>(items[0].second), 2);
  EXPECT_EQ(std::get<int64_t>(items[1].second), 1);
  tool.ResetMetrics();
  EXPECT_EQ(std::get<int64_t>(tool.UpdateMetrics().items[0].second), 0);
}

TEST_F(TlPipe_CommonTool, DynamicOutputsAreVisibleAndReported) {
  const int before = host.interfaceChanges;
  // Inserting at index 0 puts "Extra" before "Out" and reports one interface change to the host;
  // removing index 0 reports a second.
  auto& added = tool.AddOutput("Extra", 0);
  EXPECT_EQ(host.interfaceChanges, before + 1);
  ASSERT_EQ(tool.OutputCount(), 2u);
  EXPECT_EQ(&tool.OutputAt(0), &added);
  auto* out = tool.FindOutput("Out");
  tool.RemoveOutput(0);
  EXPECT_EQ(host.interfaceChanges, before + 2);
  ASSERT_EQ(tool.OutputCount(), 1u);
  EXPECT_EQ(tool.FindOutput("Out"), out) << "other entries keep their address";
  EXPECT_EQ(tool.FindOutput("Extra"), nullptr);
  // An id that already exists is refused, and the text must contain "exists".
  EXPECT_TL_THROW(tool.AddOutput("Out"), zERROR_PARAMETER, "exists");
  EXPECT_TL_THROW(tool.RemoveOutput(5), zERROR_RANGE, "");
}

TEST_F(TlPipe_CommonTool, SendReachesHostUnlessDisabled) {
  auto& out = *tool.FindOutput("Out");
  tool.Send(out, Measurement(4), 0);
  ASSERT_EQ(host.CountOf("Out"), 1u);
  EXPECT_EQ(TvMeasurementMsg_Value(host.Last("Out")), 4);
  out.Enable(false);
  tool.Send(out, Measurement(5), 0);
  EXPECT_EQ(host.CountOf("Out"), 1u);

  // An output with the same id that does not belong to the tool is refused.
  TlPipe::Tools::ToolOutputInfo foreign("Out");
  EXPECT_TL_THROW(tool.Send(foreign, Measurement(1), 0), zERROR_PARAMETER, "not this tool's");
  out.Enable(true);
  EXPECT_TL_THROW(tool.Send(out, Tl::Object(), 0), zERROR_PARAMETER, "null message");
}

TEST_F(TlPipe_CommonTool, SendStringCopiesTextAndKeepsAPosition) {
  auto& out = *tool.FindOutput("Out");
  std::string text = "code-123";
  // A length of (size_t)-1 sends the whole zero-terminated text, copied at send time, so the later
  // edit to text does not show.
  tool.SendString(out, text.c_str(), static_cast<size_t>(-1), {1, 2, 3});
  text[0] = 'X';
  EXPECT_STREQ(TvStringMsg_Text(host.Last("Out")), "code-123");
  zPoint3d64f p{};
  ASSERT_EQ(TvStringMsg_Position(host.Last("Out"), &p), zOK);
  EXPECT_EQ(p.y, 2);
  // Length 2 keeps "ab", and a position of all nulls gives a message with no position.
  tool.SendString(out, "abc", 2, {z64F_NULL, z64F_NULL, z64F_NULL});
  EXPECT_STREQ(TvStringMsg_Text(host.Last("Out")), "ab");
  EXPECT_FALSE(TvStringMsg_HasPosition(host.Last("Out")));
}

// Saved values are copied into params and UpdateParams runs exactly once.
TEST_F(TlPipe_CommonTool, OnCreateAppliesSavedValues) {
  auto saved = std::make_shared<ProbeParams>();
  saved->gain = 42;
  tool.OnCreate(saved);
  EXPECT_EQ(tool.params.gain.Get(), 42);
  EXPECT_EQ(tool.updates, 1);
}

TEST_F(TlPipe_CommonTool, ActionDefaults) {
  EXPECT_FALSE(tool.IsActionEnabled("anything"));
  EXPECT_EQ(tool.GetActionParams("a"), nullptr);
  EXPECT_TL_THROW(tool.InvokeAction("a", tool.params), zERROR_NOT_FOUND, "no action");
  EXPECT_EQ(tool.ActionTarget(), static_cast<TlCommon::IActionTarget*>(&tool));
}

// Factories create tools of the given type, ToolInfos entries keep their addresses as more are
// added, categories ignore repeats, and the host version text is shared by the process.
TEST(TlPipe_ToolPlugin, FactoryCreatesToolsAndHostVersionIsShared) {
  auto plugin = TlPipe::Tools::ToolPlugin::Create();
  auto& info = plugin->ToolInfos().emplace_back();
  auto factory = std::make_shared<TlPipe::Tools::ToolFactory<ProbeTool>>();
  plugin->Factories().push_back(factory);
  info.SetFactory(factory);
  auto& second = plugin->ToolInfos().emplace_back();
  EXPECT_EQ(plugin->ToolInfos().front().Factory(), factory) << "entries stay in place as more are added";
  EXPECT_NE(&second, &info);
  auto tool = info.Factory()->Create();
  ASSERT_NE(dynamic_cast<ProbeTool*>(tool.get()), nullptr);

  info.AddCategory("A");
  info.AddCategory("A");
  EXPECT_EQ(info.Categories().size(), 1u);
  TlPipe::Tools::ToolInfo::SetHostAppVersion("1.2");
  EXPECT_EQ(TlPipe::Tools::ToolInfo::HostAppVersion(), "1.2");
}

} // namespace
