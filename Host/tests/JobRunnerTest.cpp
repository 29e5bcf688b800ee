// Jobs through the harness: a chained job's outputs on disk and in the records, surfaces read back
// as inputs, the output folder replaced as a whole, and the job faults found at run time.
#include <fstream>
#include <regex>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <TlVision/TlVision.h>

#include "HostError.h"
#include <host/HostTestSupport.h>
#include "JobRunner.h"
#include "OutputFolder.h"
#include "SurfaceMessages.h"
#include "SurfaceTiff.h"

namespace fs = std::filesystem;
using namespace TlPryx;
using namespace TlPryxTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Two chained steps: "gen" runs once for each of three empty input sets, and "shift" takes gen's
// Surface output of each set and adds -7 to every height. The tests below rely on each gen surface
// having 20 points with heights 0..19, a scale of 0.25 and the label "g".
const char* kChain = R"({"name": "chain", "steps": [
  {"name": "gen", "tool": "ZykAppTestTool", "params": {"width": 5, "scale": 0.25, "label": "g"},
   "inputs": {"Input": {"kind": "empty", "count": 3}}},
  {"name": "shift", "tool": "ZykAppTestTool", "params": {"mode": "Add Offset", "offset": -7},
   "inputs": {"Input": {"from": "gen/Surface"}}}]})";

// The job is parsed as if read from dir/job.json, so relative file names in it resolve against
// dir. With an empty `out`, the outputs go to dir/out/<job name>.
JobResult RunText(const std::string& text, const fs::path& dir, const fs::path& out = {}, bool keepRecords = false) {
  // No stream is given for progress, so these runs write no progress line.
  RunOptions options{out, BinDir(), nullptr};
  options.keepRecords = keepRecords;
  return RunJob(ParseJob(text, dir / "job.json"), options);
}

// Splits at each '\n' and drops any text after the last one. A file ending in a newline gives one
// element per line with no empty last element, and text with no newline gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

} // namespace

TEST(TlPryx_JobRunner, ChainedJobWritesEveryStepsOutputs) {
  TempDir dir;
  // keepRecords is true so that shift's own recorded outputs stay in result.records[1], which the
  // loop below reads back.
  const JobResult result = RunText(kChain, dir.Path(), {}, true);
  const fs::path out = dir / "out" / "chain";
  EXPECT_EQ(result.outDir, out);
  EXPECT_THAT(ListNames(out), ElementsAre("gen", "shift", "tlpryx-run.json"));
  // The staging folder the run writes into is made inside dir, so an empty listing apart from
  // "out" shows it was moved or removed.
  EXPECT_THAT(ListNames(dir.Path()), ElementsAre("out")); // no staging folder left
  EXPECT_THAT(ListNames(dir / "out"), ElementsAre("chain"));
  // 12 files: three input sets times a .tif, .png and .srf surface each, plus one Sum, Text and
  // Render file for the whole step.
  EXPECT_THAT(ListNames(out / "shift"),
              ElementsAre("Render.json", "Sum.jsonl", "Surface_0.png", "Surface_0.srf", "Surface_0.tif",
                          "Surface_1.png", "Surface_1.srf", "Surface_1.tif", "Surface_2.png", "Surface_2.srf",
                          "Surface_2.tif", "Text.jsonl"));
  ASSERT_EQ(result.steps.size(), 2u);
  EXPECT_EQ(result.steps[0].inputSets, 3u);
  EXPECT_EQ(result.steps[1].inputSets, 3u);
  // toolType is the type the tool reports, which differs from the library name the job uses.
  EXPECT_EQ(result.steps[1].toolType, "TestTool");

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const SurfaceImage generated = ReadSurfaceTiff(out / "gen" / ("Surface_" + std::to_string(i) + ".tif"));
    const SurfaceImage shifted = ReadSurfaceTiff(out / "shift" / ("Surface_" + std::to_string(i) + ".tif"));
    ASSERT_EQ(generated.PointCount(), 20u);
    ASSERT_EQ(shifted.PointCount(), 20u);
    for (size_t p = 0; p < 20; ++p) {
      EXPECT_EQ(generated.heights[p], static_cast<int16_t>(p));
      EXPECT_EQ(shifted.heights[p], static_cast<int16_t>(p) - 7);
    }
    EXPECT_EQ(shifted.scale, (std::array<double, 3>{0.25, 0.25, 0.25})); // carried through the route
    // The file holds what the tool sent.
    const SurfaceImage sent = SurfaceFromMessage(result.records[1].recorded[4 * i].message.Get());
    EXPECT_EQ(sent.heights, shifted.heights);
  }
  // 50.0 equals the sum of the 20 shifted heights: 0+…+19 = 190, less 20×7 = 140.
  EXPECT_THAT(Lines(ReadText(out / "shift" / "Sum.jsonl")),
              ElementsAre(R"({"set":0,"value":50.0,"valid":true})", R"({"set":1,"value":50.0,"valid":true})",
                          R"({"set":2,"value":50.0,"valid":true})"));
  EXPECT_THAT(Lines(ReadText(out / "gen" / "Text.jsonl")).front(), R"({"set":0,"text":"g"})");
  const Json render = Json::parse(ReadText(out / "gen" / "Render.json"));
  ASSERT_EQ(render.size(), 3u);
  EXPECT_EQ(render[2]["set"], 2);
  EXPECT_EQ(render[2]["labels"][0]["text"], "g");

  const Json manifest = Json::parse(ReadText(out / kRunManifestName));
  EXPECT_EQ(manifest["job"], "chain");
  EXPECT_EQ(manifest["steps"][1]["inputSets"], 3);
  EXPECT_EQ(manifest["steps"][1]["files"].size(), 12u);
  // Written with '/' on every system: a folder made on one system is replaced by a run on another.
  for (const auto& step : manifest["steps"])
    for (const auto& file : step["files"]) {
      const std::string entry = file.get<std::string>();
      EXPECT_EQ(entry.find('\\'), std::string::npos) << entry;
      // rfind(prefix, 0) == 0 holds only when the entry starts with "<step name>/".
      EXPECT_EQ(entry.rfind(step["name"].get<std::string>() + "/", 0), 0u) << entry;
    }
}

// At a terminal, once the input sets have run, the line shows the writing: a bar, the files done of
// those the step's surfaces make (three each), and the summary replaces it.
TEST(TlPryx_JobRunner, TerminalShowsTheOutputsBeingWritten) {
  TempDir dir;
  std::ostringstream shown;
  RunOptions options{{}, BinDir(), &shown};
  // InPlace redraws one line with carriage returns and erase-line codes, which the pattern below
  // expects.
  options.display = ProgressDisplay::InPlace;
  // Two input sets each give one surface, and each surface makes three files, hence "of 6 files".
  // The pattern needs a 20-character bar of '#' or ' ', then ESC[K to clear the line, then a
  // return and a second clear before the summary line.
  RunJob(ParseJob(R"({"name": "gen", "steps": [{"name": "gen", "tool": "ZykAppTestTool", "params": {"width": 5},
                      "inputs": {"Input": {"kind": "empty", "count": 2}}}]})",
                  dir / "job.json"),
         options);
  // std::regex: GoogleTest's own expressions on Windows have no bracket classes.
  EXPECT_TRUE(std::regex_search(shown.str(), std::regex("\rtlpryx: gen: 2 input sets run, writing \\[[# ]{20}\\] "
                                                        "[0-9]+%, [0-6] of 6 files[^\x1b]*\x1b\\[K\r\x1b\\[K"
                                                        "tlpryx: gen: 2 input sets in ")))
      << shown.str();
}

// A job names its tool by name, by file name or by a path in the system's own form.
TEST(TlPryx_JobRunner, ToolLibrariesByNameAndPath) {
  TempDir dir;
  fs::create_directories(dir / "lib");
  const fs::path built = TestToolLibrary();
  const std::string file = built.filename().string();
  // The copy in dir/lib has the same file name as the built library, so the lookups below show
  // which place each spelling of the name searches.
  fs::copy_file(built, dir / "lib" / file);
  // A bare tool name, and below a bare file name, resolve to the library in BinDir even though a
  // copy with that file name sits in dir/lib.
  EXPECT_EQ(ResolveToolLibrary("ZykAppTestTool", dir.Path(), BinDir()), built);
  EXPECT_EQ(ResolveToolLibrary(file, dir.Path(), BinDir()), built);
  // A relative path is taken against the job's folder.
  EXPECT_EQ(ResolveToolLibrary("lib/" + file, dir.Path(), BinDir()), dir / "lib" / file);
  // An absolute path ignores the job folder passed, here one that does not exist.
  EXPECT_EQ(ResolveToolLibrary((dir / "lib" / file).string(), "/elsewhere", BinDir()), dir / "lib" / file);
  if (fs::path::preferred_separator == '\\') {
    EXPECT_EQ(ResolveToolLibrary("lib\\" + file, dir.Path(), BinDir()), dir / "lib" / file);
    EXPECT_EQ(ResolveToolLibrary((dir / "lib" / file).make_preferred().string(), "C:/elsewhere", BinDir()),
              dir / "lib" / file);
  } else {
    // A backslash is part of a name here, and no name of a tool library has one.
    EXPECT_THROW(ResolveToolLibrary("lib\\" + file, dir.Path(), BinDir()), HostError);
  }
}

// The run manifest is written from the list kept on disk as the run goes: every step's files in the
// order they were written, steps without files too, the same JSON as before, and the list itself gone.
TEST(TlPryx_JobRunner, ManifestListsEveryStepsFilesInOrder) {
  TempDir dir;
  // Input-set counts 0, 2, 0, 1, 0: steps with no input sets come first, between and last.
  const JobResult result = RunText(R"({"name": "m", "steps": [
    {"name": "none", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "empty", "count": 0}}},
    {"name": "two", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "empty", "count": 2}}},
    {"name": "again", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "empty", "count": 0}}},
    {"name": "one", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "empty", "count": 1}}},
    {"name": "last", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "empty", "count": 0}}}]})",
                                   dir.Path());
  const fs::path out = dir / "out" / "m";
  const std::string text = ReadText(out / kRunManifestName);
  const Json manifest = Json::parse(text);
  // The manifest is exactly the JSON dumped with a two-space indent plus a final newline.
  EXPECT_EQ(text, manifest.dump(2) + "\n");
  ASSERT_EQ(manifest["steps"].size(), 5u);
  // Within a step, each set's .tif, .png and .srf come in set order, and the step-wide Sum, Text
  // and Render files come last. A step with no input sets lists no files at all.
  const std::vector<std::string> files[] = {
      {},
      {"two/Surface_0.tif", "two/Surface_0.png", "two/Surface_0.srf", "two/Surface_1.tif", "two/Surface_1.png",
       "two/Surface_1.srf", "two/Sum.jsonl", "two/Text.jsonl", "two/Render.json"},
      {},
      {"one/Surface_0.tif", "one/Surface_0.png", "one/Surface_0.srf", "one/Sum.jsonl", "one/Text.jsonl",
       "one/Render.json"},
      {}};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(manifest["steps"][i]["files"].get<std::vector<std::string>>(), files[i]);
    EXPECT_EQ(result.steps[i].fileCount, files[i].size());
  }
  // Steps without files still get their folder. Names are in byte order, so "tlpryx-run.json"
  // sorts between "one" and "two".
  EXPECT_THAT(ListNames(out), ElementsAre("again", "last", "none", "one", kRunManifestName, "two"));
}

// Written outputs are let go; only what a later step takes is kept for it.
TEST(TlPryx_JobRunner, KeepsOnlyTheOutputsALaterStepTakes) {
  TempDir dir;
  // keepRecords is left false, so only outputs some later step routes in stay recorded.
  const JobResult result = RunText(kChain, dir.Path());
  ASSERT_EQ(result.records.size(), 2u);
  // Three entries: gen's Surface output for each of its three sets, which shift takes.
  ASSERT_EQ(result.records[0].recorded.size(), 3u);
  for (const RecordedOutput& kept : result.records[0].recorded) EXPECT_EQ(kept.outputId, "Surface");
  EXPECT_EQ(result.records[0].recorded[2].inputSet, 2u);
  // Shift is the last step, so nothing it sent is kept.
  EXPECT_TRUE(result.records[1].recorded.empty());
  EXPECT_EQ(result.records[1].outputs.size(), 4u); // the declarations stay
  EXPECT_EQ(result.steps[1].outputs, (OutputCounts{{"graphic", 3}, {"measurement", 3}, {"string", 3}, {"surface", 3}}));
  EXPECT_EQ(result.steps[1].fileCount, 12u);
}

TEST(TlPryx_JobRunner, SurfaceFilesFeedAStep) {
  TempDir dir;
  RunText(kChain, dir.Path());
  const std::string job = R"({"name": "reload", "steps": [
    {"name": "again", "tool": "ZykAppTestTool", "params": {"mode": "Add Offset", "offset": 1000},
     "inputs": {"Input": {"kind": "surface", "files": ["out/chain/shift/Surface_2.tif", "out/chain/gen/Surface_0.tif"]}}}]})";
  const JobResult result = RunText(job, dir.Path());
  ASSERT_EQ(result.steps[0].inputSets, 2u);
  const SurfaceImage first = ReadSurfaceTiff(result.outDir / "again" / "Surface_0.tif");
  const SurfaceImage second = ReadSurfaceTiff(result.outDir / "again" / "Surface_1.tif");
  // Shift's Surface_2 starts at height 0-7 = -7, so adding 1000 gives 993.
  EXPECT_EQ(first.heights.front(), 993);
  // Gen's Surface_0 ends at height 19, so adding 1000 gives 1019.
  EXPECT_EQ(second.heights.back(), 1019);
  // The scale is read from the .tif file and carried into the new outputs.
  EXPECT_EQ(first.scale, (std::array<double, 3>{0.25, 0.25, 0.25}));
}

TEST(TlPryx_JobRunner, RerunReplacesTheOutputFolderWhole) {
  TempDir dir;
  RunText(kChain, dir.Path());
  std::string shorter = kChain;
  // Replaces the 10-character text "count": 3 at its first place, which is gen's input, so the
  // rerun makes a single set.
  shorter.replace(shorter.find("\"count\": 3"), 10, "\"count\": 1");
  RunText(shorter, dir.Path());
  // Only set 0's files remain: the earlier Surface_1 and Surface_2 files went with the earlier
  // folder.
  EXPECT_THAT(ListNames(dir / "out" / "chain" / "gen"),
              ElementsAre("Render.json", "Sum.jsonl", "Surface_0.png", "Surface_0.srf", "Surface_0.tif", "Text.jsonl"));
  EXPECT_THAT(ListNames(dir / "out"), ElementsAre("chain"));
}

// Windows removes no file that another program holds open: the new outputs are published all the same,
// and the run says where what is left of the earlier ones waits.
TEST(TlPryx_JobRunner, EarlierOutputsHeldOpenAreLeftAsideAndNamed) {
  TempDir dir;
  RunText(kChain, dir.Path());
  // Keeps one earlier output file open across the rerun.
  std::ifstream held(dir / "out" / "chain" / "gen" / "Text.jsonl", std::ios::binary);
  ASSERT_TRUE(held);
  const JobResult result = RunText(kChain, dir.Path());
  EXPECT_EQ(result.outDir, dir / "out" / "chain");
  EXPECT_TRUE(fs::exists(dir / "out" / "chain" / kRunManifestName));
  EXPECT_THAT(ListNames(dir / "out" / "chain"), ElementsAre("gen", "shift", "tlpryx-run.json"));
  // POSIX removes an open file; Windows does not.
  EXPECT_EQ(result.leftover.empty(), fs::path::preferred_separator == '/');
  if (result.leftover.empty()) {
    EXPECT_THAT(ListNames(dir / "out"), ElementsAre("chain")) << "the system removed the open file";
  } else {
    // The leftover is kept beside the output folder, inside dir/out.
    EXPECT_EQ(result.leftover.parent_path(), dir / "out");
    EXPECT_TRUE(fs::exists(result.leftover / "gen" / "Text.jsonl"));
  }
}

TEST(TlPryx_JobRunner, RunTimeFaultsLeaveNoOutputFolder) {
  struct Case {
    std::string name;
    std::string step2; // the second step of the chain
    std::string message;
  };
  // Ends in ", " so that each case's step2 follows as the second step, and "]}" closes the job.
  // Gen makes two input sets, which the "uneven sources" case sets against a source of one.
  const std::string head = R"({"name": "bad", "steps": [
    {"name": "gen", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "empty", "count": 2}}}, )";
  // Each message is matched as a substring of the error the run throws.
  const Case cases[] = {
      {"unknown output", R"({"name": "s", "tool": "ZykAppTestTool", "inputs": {"Input": {"from": "gen/Nope"}}})",
       "step 's': input 'Input': route 'gen/Nope': step 'gen' has no output 'Nope'"},
      {"unknown step", R"({"name": "s", "tool": "ZykAppTestTool", "inputs": {"Input": {"from": "later/Surface"}}})",
       "names no earlier step 'later'"},
      {"bad route", R"({"name": "s", "tool": "ZykAppTestTool", "inputs": {"Input": {"from": "gen"}}})",
       "is not of the form"},
      {"unknown input", R"({"name": "s", "tool": "ZykAppTestTool", "inputs": {"Nope": {"kind": "empty", "count": 1}}})",
       "step 's': the tool has no input 'Nope'"},
      {"unknown kind", R"({"name": "s", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "tape"}}})",
       "input 'Input': unknown input source kind 'tape' (known: empty, surface"},
      {"bad count", R"({"name": "s", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "empty", "count": -1}}})",
       "\"count\" must be a whole number"},
      {"extra member", R"({"name": "s", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "empty", "count": 1, "x": 0}}})",
       "unknown source member 'x'"},
      {"missing surface", R"({"name": "s", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "surface", "files": ["nope.tif"]}}})",
       "missing file"},
      {"surface that is no file", R"({"name": "s", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "surface", "files": ["."]}}})",
       "is not a regular file"},
      {"uneven sources", R"({"name": "s", "tool": "ZykAppTestTool", "params": {"mode": "Add Offset"},
         "inputs": {"Input": {"from": "gen/Surface"}, "OffsetInput": {"kind": "empty", "count": 1}}})",
       "give different numbers of input sets"},
      {"tool failure", R"({"name": "s", "tool": "ZykAppTestTool", "params": {"mode": "Add Offset"},
         "inputs": {"Input": {"kind": "empty", "count": 1}}})",
       "Add Offset needs a surface on Input"},
      {"unknown library", R"({"name": "s", "tool": "NoSuchTool"})", "no tool library 'NoSuchTool'"},
      {"input sets for a tool with inputs",
       R"({"name": "s", "tool": "ZykAppTestTool", "inputSets": 2, "inputs": {"Input": {"kind": "empty", "count": 1}}})",
       "\"inputSets\" is for a tool that takes no input"},
      {"library name with a path", R"({"name": "s", "tool": "../x/y.so"})", "does not exist or is not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // HostErrorText runs the lambda and returns the text of the HostError it throws.
    EXPECT_THAT(HostErrorText([&] { RunText(head + c.step2 + "]}", dir.Path()); }), HasSubstr(c.message));
    // The job text is never written to disk, so dir must be entirely empty: no output folder and
    // no staging folder.
    EXPECT_TRUE(ListNames(dir.Path()).empty()) << "left: " << ::testing::PrintToString(ListNames(dir.Path()));
  }
}

// A file the user added to an earlier run's outputs is never deleted by a rerun.
TEST(TlPryx_JobRunner, WillNotReplaceOutputsHoldingForeignFiles) {
  // A file at the top of the outputs, one inside a step's folder, and a folder the run never made.
  for (const fs::path& added : {fs::path("notes.txt"), fs::path("gen") / "mine.txt", fs::path("extra") / "x"}) {
    SCOPED_TRACE(added.string());
    TempDir dir;
    RunText(kChain, dir.Path());
    const fs::path out = dir / "out" / "chain";
    fs::create_directories((out / added).parent_path());
    WriteText(out / added, "keep me");
    EXPECT_THAT(HostErrorText([&] { RunText(kChain, dir.Path()); }),
                HasSubstr("holds '" + added.begin()->string()));
    EXPECT_EQ(ReadText(out / added), "keep me");
    EXPECT_THAT(ListNames(dir / "out"), ElementsAre("chain"));
  }
}

TEST(TlPryx_JobRunner, WillNotReplaceAFolderItDidNotWrite) {
  TempDir dir;
  fs::create_directories(dir / "mine");
  WriteText(dir / "mine" / "notes.txt", "keep me");
  // Dir/mine holds no run manifest, so the run refuses to replace it.
  EXPECT_THAT(HostErrorText([&] { RunText(kChain, dir.Path(), dir / "mine"); }),
              HasSubstr("is not an output folder of tlpryx"));
  EXPECT_THAT(ListNames(dir / "mine"), ElementsAre("notes.txt"));
  // Nothing beside "mine" shows that no staging folder was left behind.
  EXPECT_THAT(ListNames(dir.Path()), ElementsAre("mine"));
}
