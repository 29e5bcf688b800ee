// Job files: the accepted shape, and a clear refusal for every malformed one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <host/HostTestSupport.h>
#include "JobFile.h"
#include "JobJson.h"

using namespace TlPryx;
using TlPryxTest::HostErrorText;
using ::testing::HasSubstr;

TEST(TlPryx_JobFile, ParsesStepsInOrderWithParametersInFileOrder) {
  // ParseJob takes the text and the job file's path. The job's folder and default name come from
  // that path.
  const JobSpec job = ParseJob(R"({"name": "demo", "steps": [
      {"name": "gen", "tool": "ZykAppTestTool", "params": {"width": 3, "mode": "Generate", "label": "a"},
       "inputs": {"Input": {"kind": "empty", "count": 2}}},
      {"name": "shift", "tool": "./lib/libX.so", "inputs": {"Input": {"from": "gen/Surface"}}}]})",
                               "/jobs/demo.json");
  EXPECT_EQ(job.name, "demo");
  // The job's folder is the parent of the job file.
  EXPECT_EQ(job.dir, "/jobs");
  ASSERT_EQ(job.steps.size(), 2u);
  // All three parameters are kept, in the order the file gives them.
  ASSERT_EQ(job.steps[0].params.size(), 3u);
  EXPECT_EQ(job.steps[0].params[0].first, "width"); // not sorted: values apply in the file's order
  EXPECT_EQ(job.steps[0].params[1].first, "mode");
  EXPECT_EQ(job.steps[0].inputs[0].kind, "empty");
  EXPECT_EQ(job.steps[1].tool, "./lib/libX.so");
  // A step with no "params" gets an empty list.
  EXPECT_TRUE(job.steps[1].params.empty());
  // An input given by "from" gets the kind "step", and the source is kept in its spec.
  EXPECT_EQ(job.steps[1].inputs[0].kind, "step");
  EXPECT_EQ(job.steps[1].inputs[0].spec["from"], "gen/Surface");
}

TEST(TlPryx_JobFile, ActionsKeepTheirOrderAndParameters) {
  const JobSpec job = ParseJob(R"({"steps": [{"name": "a", "tool": "T", "actions": [
      {"after": 2, "params": {"Mode": "Learn", "Other": 1}},
      {"after": 1, "action": "Calibrate", "params": {"Speed": 0.5}},
      {"after": 2, "action": "Reset"}]}]})",
                               "/x/j.json");
  const auto& actions = job.steps.at(0).actions;
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].after, 2);
  // An action with params but no "action" member has an empty action name.
  EXPECT_EQ(actions[0].action, "");
  ASSERT_EQ(actions[0].params.size(), 2u);
  EXPECT_EQ(actions[0].params[0].first, "Mode");
  // Parameters keep the file's order inside an action too.
  EXPECT_EQ(actions[0].params[1].first, "Other");
  EXPECT_EQ(actions[1].action, "Calibrate");
  EXPECT_EQ(actions[1].params.at(0).second, 0.5);
  EXPECT_EQ(actions[2].action, "Reset");
  EXPECT_TRUE(actions[2].params.empty());
}

TEST(TlPryx_JobFile, NameDefaultsToTheFileStem) {
  // With no "name", the stem of night-run.json becomes the job's name.
  EXPECT_EQ(ParseJob(R"({"steps": [{"name": "a", "tool": "T"}]})", "/x/night-run.json").name, "night-run");
}

TEST(TlPryx_JobFile, RefusesMalformedJobs) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A job name of 65 characters, which is refused below along with "../up".
  const std::string longName(65, 'a');
  const std::string longJob = R"({"name": ")" + longName + R"(", "steps": [{"name": "a", "tool": "T"}]})";
  // Each case checks only that its text appears somewhere in the refusal.
  const Case cases[] = {
      {"{\"steps\": [", "is not valid JSON"},
      {"1e348", "is not valid JSON"}, // a number past double's range: found by fuzzing, it escaped as out_of_range
      {R"({"steps": [{"name": "a", "tool": "T", "params": {"x": -1e999}}]})", "is not valid JSON"},
      {"[]", "must be a JSON object"},
      {R"({"steps": []})", "\"steps\" must be a non-empty list"},
      {R"({"steps": {}})", "\"steps\" must be a non-empty list"},
      {R"({"steps": [{"name": "a", "tool": "T"}], "extra": 1})", "unknown member 'extra'"},
      {R"({"steps": [{"tool": "T"}]})", "step 1: missing 'name'"},
      {R"({"steps": [{"name": "a"}]})", "step 'a': missing 'tool'"},
      {R"({"steps": [{"name": "a", "tool": 5}]})", "'tool' must be a text"},
      {R"({"steps": [{"name": "a", "tool": ""}]})", "\"tool\" is empty"},
      {R"({"steps": [{"name": "a/b", "tool": "T"}]})", "is not a usable step name"},
      {R"({"steps": [{"name": "..", "tool": "T"}]})", "is not a usable step name"},
      {R"({"steps": [{"name": "a", "tool": "T", "param": {}}]})", "unknown member 'param'"},
      {R"({"steps": [{"name": "a", "tool": "T", "params": [1]}]})", "\"params\" must be an object"},
      {R"({"steps": [{"name": "a", "tool": "T", "inputs": {"In": 3}}]})", "must be an object"},
      {R"({"steps": [{"name": "a", "tool": "T", "inputs": {"In": {"count": 3}}}]})", "needs a \"kind\" or a \"from\""},
      {R"({"steps": [{"name": "a", "tool": "T"}, {"name": "a", "tool": "T"}]})", "two steps are named 'a'"},
      {R"({"name": "../up", "steps": [{"name": "a", "tool": "T"}]})", "is not a usable job name"},
      {longJob.c_str(), "is not a usable job name"},
      {R"({"steps": [{"name": "a", "tool": "T", "inputSets": -1}]})", "\"inputSets\" must be a whole number"},
      {R"({"steps": [{"name": "a", "tool": "T", "inputSets": 1.5}]})", "\"inputSets\" must be a whole number"},
      {R"({"steps": [{"name": "a", "tool": "T", "inputSets": 1000001}]})", "\"inputSets\" must be a whole number"},
      {R"({"steps": [{"name": "a", "tool": "T", "actions": {}}]})", "\"actions\" must be a list"},
      {R"({"steps": [{"name": "a", "tool": "T", "actions": [3]}]})", "action 1 must be an object"},
      {R"({"steps": [{"name": "a", "tool": "T", "actions": [{"params": {"M": 1}}]}]})", "\"after\" must be a whole number"},
      {R"({"steps": [{"name": "a", "tool": "T", "actions": [{"after": 0, "params": {"M": 1}}]}]})",
       "\"after\" must be a whole number of input sets from 1"},
      {R"({"steps": [{"name": "a", "tool": "T", "actions": [{"after": 1}]}]})", "needs an \"action\" or \"params\""},
      {R"({"steps": [{"name": "a", "tool": "T", "actions": [{"after": 1, "action": ""}]}]})", "\"action\" is empty"},
      {R"({"steps": [{"name": "a", "tool": "T", "actions": [{"after": 1, "when": 2}]}]})", "unknown member 'when'"},
      {R"({"steps": [{"name": "a", "tool": "T", "actions": [{"after": 1, "params": [1]}]}]})",
       "step 'a', action 1: \"params\" must be an object"},
      // A number beyond any double: the parser's own error, named with the file and the member.
      {R"({"steps": [{"name": "a", "tool": "T", "params": {"width": 1e400}}]})",
       "'/jobs/j.json' is not valid JSON at member 'steps/params/width': "},
      {R"({"name": "j", "steps": [{"name": "a", "tool": "T", "inputs": {"In": {"kind": "empty", "count": -1e999}}}]})",
       "at member 'steps/inputs/In/count'"},
  };
  for (const Case& c : cases) {
    // The case's text is printed with any failure, so the failing case can be found.
    SCOPED_TRACE(c.text);
    // Every case is parsed under the same path, so messages that name the file read
    // '/jobs/j.json'.
    EXPECT_THAT(HostErrorText([&] { ParseJob(c.text, "/jobs/j.json"); }), HasSubstr(c.message));
  }
}

TEST(TlPryx_JobFile, MissingFileIsAClearError) {
  // LoadJob reads from disk, and a missing path is reported with the path quoted.
  EXPECT_THAT(HostErrorText([] { LoadJob("/no/such/job.json"); }), HasSubstr("'/no/such/job.json' does not exist"));
}

// Nesting is bounded wherever it is; a deep file is refused with a short message, never a crash. Found
// with 100 000 levels in a parameter value (its refusal printed it recursively) and 300 000 anywhere.
TEST(TlPryx_JobFile, DeepFilesAreRefused) {
  // nested(2) is "[[]]": depth opening brackets, then as many closing ones.
  const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const auto inParams = [&](size_t depth) {
    // The value sits under four levels (the top object, the steps list, the step and params), so
    // inParams(d) is d + 4 levels deep.
    return R"({"steps": [{"name": "a", "tool": "T", "params": {"deep": )" + nested(depth) + "}}]}";
  };
  const auto inInputs = [&](size_t depth) {
    return R"({"steps": [{"name": "a", "tool": "T", "inputs": {"In": {"kind": "empty", "x": )" + nested(depth) + "}}}]}";
  };
  struct Case {
    const char* name;
    std::string text;
    const char* member; // where the refusal says it was
  };
  const Case cases[] = {
      {"a parameter value 100 000 levels deep", inParams(100000), "at member 'steps/params/deep'"},
      {"a source 300 000 levels deep", inInputs(300000), "at member 'steps/inputs/In/x'"},
      {"the file itself 300 000 levels deep", nested(300000), "is not valid JSON: "},
      {"one level past the bound", inParams(kMaxJsonDepth - 3), "at member 'steps/params/deep'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = HostErrorText([&] { ParseJob(c.text, "/jobs/j.json"); });
    // Every refusal names the bound itself, wherever the depth was reached.
    EXPECT_THAT(text, HasSubstr("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"));
    EXPECT_THAT(text, HasSubstr(c.member));
    // A short message shows that the deep value was not echoed back; 300 000 brackets would be far
    // longer.
    EXPECT_LT(text.size(), 200u) << "the message quotes the value";
  }
  // At the bound a value is read whole (the object, the list, the step and "params" are four levels).
  const JobSpec job = ParseJob(inParams(kMaxJsonDepth - 4), "/jobs/j.json");
  ASSERT_EQ(job.steps.at(0).params.size(), 1u);
  // The deep value is read back from the step's only parameter.
  const Json* value = &job.steps[0].params[0].second;
  size_t depth = 0;
  // Walks down through first elements while the arrays are not empty. The innermost "[]" stops the
  // walk, so of kMaxJsonDepth - 4 arrays it steps kMaxJsonDepth - 5 times.
  for (; value->is_array() && !value->empty(); value = &(*value)[0]) ++depth;
  EXPECT_EQ(depth, kMaxJsonDepth - 5);
}

// Members are indexed as they are read: a wide "params" keeps the file's order, and a repeated member
// keeps its first place with its last value (as the ordered container did).
TEST(TlPryx_JobFile, WideObjectsKeepOrderAndRepeatedMembers) {
  std::string params;
  constexpr int kWide = 20000;
  // Keys run from p19999 down to p0, the reverse of sorted order, so any sorting would show in the
  // result.
  for (int i = kWide - 1; i >= 0; --i) params += "\"p" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  // p5 repeats with a new value, and "last" closes the object without a trailing comma.
  params += R"("p5": "again", "last": true)";
  const JobSpec job = ParseJob(R"({"steps": [{"name": "a", "tool": "T", "params": {)" + params + "}}]}", "/j/j.json");
  const auto& read = job.steps.at(0).params;
  // 20 000 distinct keys plus "last"; the repeated p5 adds no entry.
  ASSERT_EQ(read.size(), static_cast<size_t>(kWide) + 1);
  for (int i = kWide - 1, at = 0; i >= 0; --i, ++at) {
    ASSERT_EQ(read[at].first, "p" + std::to_string(i));
    if (i != 5) {
      // p5 is skipped here and checked below, because its last value replaced the number.
      ASSERT_EQ(read[at].second, i);
    }
  }
  // p5 stays where it was first read. p19999 is at index 0, so p5 is at 19999 - 5 = 19994.
  EXPECT_EQ(read[kWide - 1 - 5].second, "again");
  EXPECT_EQ(read.back().first, "last");
}

// Names from the file are quoted whole up to a NUL or a line break, shown escaped, so the message
// is not cut where it is printed; a very long name is quoted in part.
TEST(TlPryx_JobFile, RefusedNamesAreQuotedPrintably) {
  struct Case {
    std::string text;
    std::string message;
  };
  // A key of 100 000 bytes, far longer than the 80 that are quoted.
  const std::string longKey(100000, 'k');
  // The JSON escapes give the names a real NUL and a real line break, which the messages show as
  // \x00 and \x0a.
  const Case cases[] = {
      {R"({"steps": [{"name": "a\u0000b", "tool": "T"}]})", "step 1: 'a\\x00b' is not a usable step name"},
      {R"({"steps": [{"name": "a\nb", "tool": "T"}]})", "step 1: 'a\\x0ab' is not a usable step name"},
      {R"({"name": "x\u0000", "steps": [{"name": "a", "tool": "T"}]})", "'x\\x00' is not a usable job name"},
      {R"({"steps": [{"name": "a", "tool": "T"}], ")" + longKey + R"(": 1})",
       "unknown member '" + std::string(80, 'k') + "'... (100000 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string text = HostErrorText([&] { ParseJob(c.text, "/jobs/j.json"); });
    // The name must appear whole and escaped, not cut off at the NUL or the line break.
    EXPECT_THAT(text, HasSubstr(c.message));
    // No raw NUL reaches the message, so printing it as C text would not cut it short.
    EXPECT_EQ(text.find('\0'), std::string::npos);
    // The message stays short even for the 100 000-byte key.
    EXPECT_LT(text.size(), 300u);
  }
}
