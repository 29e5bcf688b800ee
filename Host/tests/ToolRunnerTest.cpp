// The harness through the test plug-in: the host's calls in order, recorded outputs, dynamic inputs,
// parameter changes, failures and log capture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Tl/Logging.h>
#include <TlPipe/CommonTool.h>
#include <TlVision/TlVision.h>

#include <host/HostTestSupport.h>
#include "PluginLoader.h"
#include "SurfaceMessages.h"
#include "ToolRunner.h"

using namespace TlPryx;
using namespace TlPryxTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Loads the test tool library, creates its tool and returns a runner already through Init, so each
// test starts where SetParams and Start are allowed; OrderOfCallsIsChecked below shows the calls
// that throw before Init.
std::unique_ptr<ToolRunner> MakeRunner() {
  auto library = PluginLibrary::Load(TestToolLibrary());
  auto runner = std::make_unique<ToolRunner>(library->CreateTool(library->Tool()), RunnerOptions{"test"});
  runner->Init();
  return runner;
}

// With no messages the input still appears in the set but carries nothing, which is how the
// failure test gives Add Offset no surface to shift.
TlPipe::Tools::MessageInput Input(const std::string& name, std::vector<Tl::Object> messages = {}) {
  return TlPipe::Tools::MessageInput{name, std::move(messages)};
}

// A failed construction marks the test failed through EXPECT_EQ but still returns the object, so
// the test runs on.
Tl::Object Measurement(double value) {
  Tl::Object msg;
  EXPECT_EQ(TvMeasurementMsg_Construct(msg.Out(), value, 1, nullptr), zOK);
  return msg;
}

// Keeps the runner's own order of inputs, which ElementsAre checks.
std::vector<std::string> InputIds(const ToolRunner& runner) {
  std::vector<std::string> ids;
  for (const auto& input : runner.Inputs()) ids.push_back(input.Id());
  return ids;
}

// A tool that moves values as tools do: "limit" caps "level" in every change, choosing another "kind"
// sets "level" back to 0, and "request" is a one-shot that the tool carries out and sets back.
class MovingTool : public TlPipe::Tools::CommonTool {
public:
  // Each member's key is what MovedError's values name; request being one-shot means the runner
  // carries it out and does not read it back.
  struct MovingParams : Tl::Params::Group {
    MovingParams() {
      AddMember(kind, "kind", "Kind");
      AddMember(level, "level", "Level");
      AddMember(limit, "limit", "Limit");
      AddMember(request, "request", "Request");
      request.SetOneShot(true);
    }
    Tl::Params::Value<int32_t> kind{0};
    Tl::Params::Value<int32_t> level{0};
    Tl::Params::Value<int32_t> limit{10};
    Tl::Params::Value<bool> request{false};
  } params;
  // The kind seen at the previous update, to tell a change of kind; starting at 0 like kind
  // itself, a first update with kind 0 leaves level alone.
  int32_t lastKind = 0;
  // How many requests the tool carried out.
  int requests = 0;

  void Init(TlPipe::Tools::IToolHost& host) override { CommonTool::Init(host, params); }

protected:
  void Execute(TlPipe::Tools::InputSet&) override {}
  // Order matters: the kind reset runs before the cap and the request is always set back to false.
  // Example: level 5 then kind 2 sets level to 0 in the second change; the runner must give 5
  // again.
  void UpdateParams() override {
    if (params.kind.Get() != lastKind) params.level = 0;
    lastKind = params.kind.Get();
    if (params.level.Get() > params.limit.Get()) params.level = params.limit.Get();
    if (params.request.Get()) ++requests;
    params.request = false;
  }
};

// A runner of a new MovingTool given `values`; the error the step fails with, or "".
std::string MovedError(const std::vector<std::pair<std::string, Json>>& values, std::shared_ptr<MovingTool>* kept = nullptr) {
  // The tool is shared so a caller can read its params and counters after the runner is gone; only
  // a HostError becomes the returned text, and any other exception escapes.
  auto tool = std::make_shared<MovingTool>();
  if (kept) *kept = tool;
  ToolRunner runner(tool, RunnerOptions{"moving"});
  runner.Init();
  try {
    runner.SetParams(values);
  } catch (const HostError& e) {
    return e.what();
  }
  return {};
}

} // namespace

// Every value a step gives holds when it starts: a value a later change moved goes in again; one that
// cannot hold with the others fails naming its key, the value given, the value held and the change
// that moved it; a one-shot request is carried out and not read back.
TEST(TlPryx_ToolRunner, EveryValueHoldsOrTheStepNamesTheOneThatDoesNot) {
  std::shared_ptr<MovingTool> tool;
  // Request true is counted once and never read back as a value that failed to hold.
  EXPECT_EQ(MovedError({{"level", Json(5)}, {"kind", Json(2)}, {"request", Json(true)}}, &tool), "");
  EXPECT_EQ(tool->params.level.Get(), 5) << "set back by the kind given after it, and given again";
  EXPECT_EQ(tool->params.kind.Get(), 2);
  EXPECT_EQ(tool->requests, 1);
  // Level 12 is capped to the default limit 10 first; the later limit 20 lets it hold when given
  // again.
  EXPECT_EQ(MovedError({{"level", Json(12)}, {"limit", Json(20)}}), "") << "the limit given after it lets it hold";
  EXPECT_EQ(MovedError({{"level", Json(3)}, {"level", Json(4)}}, &tool), "") << "a key given twice: the last value";
  EXPECT_EQ(tool->params.level.Get(), 4);

  // The limit given second caps level to 8, so the error names the change of 'limit'.
  EXPECT_EQ(MovedError({{"level", Json(9)}, {"limit", Json(8)}}),
            "parameter 'level' = 9 does not hold: the tool holds 8, since the change of 'limit' = 8");
  // Here level 9 is capped in its own change, since limit 8 came first.
  EXPECT_EQ(MovedError({{"limit", Json(8)}, {"level", Json(9)}}),
            "parameter 'level' = 9 does not hold: the tool holds 8, set in the change that gave it");
}

TEST(TlPryx_ToolRunner, RecordsEveryOutputInOrderWithItsInputSet) {
  auto runner = MakeRunner();
  runner->SetParams({{"width", Json(3)}, {"offset", Json(5)}, {"label", Json("L")}});
  runner->Start();
  EXPECT_TRUE(runner->ProcessInputSet({Input("Input")}));
  EXPECT_TRUE(runner->ProcessInputSet({Input("Input")}));
  runner->Stop();

  const auto& recorded = runner->Recorded();
  // Four outputs per input set over two sets gives 8; order counts every record and inputSet is
  // order / 4.
  ASSERT_EQ(recorded.size(), 8u);
  std::vector<std::string> ids;
  for (size_t i = 0; i < recorded.size(); ++i) {
    ids.push_back(recorded[i].outputId);
    EXPECT_EQ(recorded[i].order, i);
    EXPECT_EQ(recorded[i].inputSet, i / 4);
    // The tool keeps nothing of what it sent: the record holds the only reference.
    EXPECT_EQ(zObject_RefCount(recorded[i].message.Get()), 1);
  }
  EXPECT_THAT(ids, ElementsAre("Surface", "Sum", "Render", "Text", "Surface", "Sum", "Render", "Text"));
  EXPECT_EQ(runner->InputSetsRun(), 2u);

  const SurfaceImage surface = SurfaceFromMessage(runner->RecordedOn("Surface")[1]->message.Get());
  EXPECT_EQ(surface.width, 3u);
  EXPECT_EQ(surface.length, 4u);
  // Width 3 by length 4 is 12 heights starting at the offset 5: 5 to 16, whose sum 126 is the Sum
  // checked next.
  EXPECT_THAT(surface.heights, ElementsAre(5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
  EXPECT_DOUBLE_EQ(TvMeasurementMsg_Value(runner->RecordedOn("Sum")[0]->message.Get()), 126.0);
  EXPECT_STREQ(TvStringMsg_Text(runner->RecordedOn("Text")[0]->message.Get()), "L");
  zObject graphic = runner->RecordedOn("Render")[0]->message.Get();
  ASSERT_EQ(TpGraphic_LabelCount(graphic), 1u);
  EXPECT_STREQ(TpGraphicLabel_Text(TpGraphic_LabelAt(graphic, 0)), "L");
}

TEST(TlPryx_ToolRunner, ReleasesTheRecordsOfEarlierInputSetsOnly) {
  auto runner = MakeRunner();
  runner->Start();
  // Before any set is processed, releasing must be a harmless no-op.
  runner->ReleaseEarlierInputSets(); // nothing run yet: nothing to release
  runner->ProcessInputSet({Input("Input")});
  const Tl::Object first = runner->RecordedOn("Surface").front()->message;
  runner->ReleaseEarlierInputSets();
  ASSERT_EQ(runner->Recorded().size(), 4u) << "the latest input set's outputs stay";
  runner->ProcessInputSet({Input("Input")});
  // Two references: the local first and the runner's record of set 0, still held because set 0 is
  // now an earlier set only after the second set ran.
  EXPECT_EQ(zObject_RefCount(first.Get()), 2);
  runner->ReleaseEarlierInputSets();
  EXPECT_EQ(zObject_RefCount(first.Get()), 1) << "the runner holds no reference to the first set any more";
  ASSERT_EQ(runner->Recorded().size(), 4u);
  for (const auto& record : runner->Recorded()) EXPECT_EQ(record.inputSet, 1u);
  // Set 0 took orders 0 to 3, so the first kept record is 4.
  EXPECT_EQ(runner->Recorded().front().order, 4u) << "the order counts everything sent";
}

TEST(TlPryx_ToolRunner, TakingTheRecordsKeepsTheirOrderAndSets) {
  auto runner = MakeRunner();
  runner->Start();
  std::vector<RecordedOutput> taken;
  for (int set = 0; set < 3; ++set) {
    EXPECT_TRUE(runner->ProcessInputSet({Input("Input")}));
    // Taking empties Recorded while order and inputSet keep counting across takes.
    for (RecordedOutput& record : runner->TakeRecorded()) taken.push_back(std::move(record));
    EXPECT_TRUE(runner->Recorded().empty());
  }
  runner->Stop();
  ASSERT_EQ(taken.size(), 12u);
  for (size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(taken[i].order, i); // counts on across takes
    EXPECT_EQ(taken[i].inputSet, i / 4);
  }
  // Time inside the tool is accumulated over the sets run.
  EXPECT_GT(runner->ToolSeconds(), 0.0);
}

TEST(TlPryx_ToolRunner, RecordedMessagesOutliveTheToolAndItsLibrary) {
  Tl::Object kept;
  {
    auto runner = MakeRunner();
    runner->Start();
    runner->ProcessInputSet({Input("Input")});
    // The copy taken here is read after the runner and its library have gone out of scope.
    kept = runner->RecordedOn("Surface").front()->message;
  }
  EXPECT_EQ(SurfaceFromMessage(kept.Get()).PointCount(), 32u);
}

TEST(TlPryx_ToolRunner, RereadsDynamicInputsAfterEachParameterChange) {
  auto runner = MakeRunner();
  EXPECT_THAT(InputIds(*runner), ElementsAre("Input"));
  // Changing mode makes the runner read the tool's inputs again; the number 0 names the same
  // option as "Generate".
  runner->SetParam("mode", Json("Add Offset"));
  EXPECT_THAT(InputIds(*runner), ElementsAre("Input", "OffsetInput"));
  ASSERT_NE(runner->FindInput("OffsetInput"), nullptr);
  EXPECT_TRUE(runner->FindInput("OffsetInput")->IsDynamic());
  runner->SetParam("mode", Json(0));
  EXPECT_THAT(InputIds(*runner), ElementsAre("Input"));
}

TEST(TlPryx_ToolRunner, RoutesASurfaceAndAMeasurementIntoOneInputSet) {
  auto generator = MakeRunner();
  generator->SetParam("width", Json(2));
  generator->Start();
  // Width 2 by length 4 gives 8 heights from 0, the offset left at its default.
  generator->ProcessInputSet({Input("Input")});

  auto shifter = MakeRunner();
  shifter->SetParams({{"mode", Json("Add Offset")}, {"offset", Json(1)}});
  shifter->Start();
  shifter->ProcessInputSet({Input("Input", {generator->RecordedOn("Surface")[0]->message}),
                            Input("OffsetInput", {Measurement(-20)})});
  const SurfaceImage shifted = SurfaceFromMessage(shifter->RecordedOn("Surface")[0]->message.Get());
  // The generator's heights 0 to 7 moved by the measurement's -20.
  EXPECT_THAT(shifted.heights, ElementsAre(-20, -19, -18, -17, -16, -15, -14, -13));
}

TEST(TlPryx_ToolRunner, ToolFailuresCarryTheToolsStatusAndText) {
  auto runner = MakeRunner();
  runner->SetParam("mode", Json("Add Offset"));
  runner->Start();
  try {
    // The runner rethrows the tool's failure as a ToolError carrying its status and text.
    runner->ProcessInputSet({Input("Input")}); // no surface to shift
    ADD_FAILURE() << "no error";
  } catch (const ToolError& e) {
    EXPECT_EQ(e.Status(), -997);
    EXPECT_THAT(e.what(), HasSubstr("Execute failed: Add Offset needs a surface on Input"));
    EXPECT_THAT(e.what(), HasSubstr("Nd::Tools::TestTool::Execute"));
  }
  // A set that failed is not counted as run.
  EXPECT_EQ(runner->InputSetsRun(), 0u);
  // An input id the tool does not declare is refused as a ToolError.
  EXPECT_THROW(runner->ProcessInputSet({Input("Nope")}), ToolError); // not declared by the tool
}

TEST(TlPryx_ToolRunner, RefusedParameterLeavesTheValue) {
  auto runner = MakeRunner();
  // 5000 is above the maximum, 'nope' is no key and 'Sideways' no option; each throws and leaves
  // offset at 0.
  EXPECT_THROW(runner->SetParam("offset", Json(5000)), HostError);
  EXPECT_THROW(runner->SetParam("nope", Json(1)), HostError);
  EXPECT_THROW(runner->SetParam("mode", Json("Sideways")), HostError);
  Tl::Params::ParamsBase* offset = runner->Params().FindPath("offset");
  ASSERT_NE(offset, nullptr);
  EXPECT_EQ(std::get<int32_t>(offset->GetVariant()), 0);
  // The minimum itself is accepted.
  runner->SetParam("offset", Json(-1000));
  EXPECT_EQ(std::get<int32_t>(offset->GetVariant()), -1000);
}

TEST(TlPryx_ToolRunner, OrderOfCallsIsChecked) {
  auto library = PluginLibrary::Load(TestToolLibrary());
  // Built without RunnerOptions, and Init deliberately not yet called.
  ToolRunner runner(library->CreateTool(library->Tool()));
  EXPECT_THROW(runner.Start(), HostError);
  EXPECT_THROW(runner.Params(), HostError);
  runner.Init();
  // Init alone is not enough: ProcessInputSet needs Start, and a second Init is refused.
  EXPECT_THROW(runner.ProcessInputSet({Input("Input")}), HostError);
  EXPECT_THROW(runner.Init(), HostError);
}

TEST(TlPryx_ToolRunner, CapturesLogsWhileAliveInAnyEndingOrder) {
  std::vector<std::string> seenOutside;
  // SetLogSink returns the sink it replaced, which is put back at the end so later tests keep
  // their logging.
  const auto previous = Tl::Logging::SetLogSink([&](const Tl::Logging::LogRecord& r) {
    seenOutside.push_back(r.text);
    return zOK;
  });
  {
    auto first = MakeRunner();
    auto second = MakeRunner();
    // Both runners are alive, so both capture this record and it does not reach the outside sink.
    Tl::Logging::Tl_Log(1, "f", Tl::Logging::LevelUserInfo, "test", "both %d", 2);
    // Ending the older runner first must not stop the younger one's capture.
    first.reset(); // ended before the one made after it
    Tl::Logging::Tl_Log(2, "f", Tl::Logging::LevelUserWarning, "test", "second only");
    const auto records = second->Logs();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "both 2");
    EXPECT_EQ(records[1].text, "second only");
    EXPECT_EQ(records[1].level, Tl::Logging::LevelUserWarning);
  }
  // With both runners gone, logging reaches the outside sink again, the only record it sees.
  Tl::Logging::Tl_Log(3, "f", Tl::Logging::LevelUserInfo, "test", "after");
  Tl::Logging::SetLogSink(previous);
  EXPECT_THAT(seenOutside, ElementsAre("after"));
}
