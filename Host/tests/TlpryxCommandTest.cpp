// The tlpryx program itself: info, the sample chained job, and every kind of bad input ending with
// exit code 1, a message on stderr and no output folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

#include <host/HostTestSupport.h>
#include <surfacefiles/SurfaceFiles.h>
#include <tiffio.h>
#include "JobFile.h"
#include "os/HostOs.h"
#include "SurfaceTiff.h"
#include "TiffSupport.h"

namespace fs = std::filesystem;
using namespace TlPryx;
using namespace TlPryxTest;
using ::testing::ElementsAre;
using ::testing::Not;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

fs::path Tlpryx() { return BinDir() / "tlpryx"; }

// The last line of a stream (tool log lines may come before tlpryx's own message).
std::string LastLine(const std::string& text) {
  const size_t end = text.size() && text.back() == '\n' ? text.size() - 1 : text.size();
  const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

} // namespace

TEST(TlPryx_Command, InfoShowsToolParametersInputsAndOutputs) {
  const ProcessResult text = RunProgram(Tlpryx(), {"info", "ZykAppTestTool"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_THAT(text.out, StartsWith("Tool TestTool\n"));
  EXPECT_THAT(text.out, HasSubstr("  mode  \"Mode\"  enum\n      default 0 (\"Generate\")  value 0 (\"Generate\")\n"
                                  "      options  0 \"Generate\"  1 \"Add Offset\"\n"));
  EXPECT_THAT(text.out, HasSubstr("  offset  \"Offset\"  int32\n      default 0  value 0  min -1000  max 1000\n"));
  EXPECT_THAT(text.out, HasSubstr("units \"mm\""));
  EXPECT_THAT(text.out, HasSubstr("  Input  \"Input\"  accepts 14 UniformSurface  enabled  optional"));
  EXPECT_THAT(text.out, HasSubstr("  Render  \"Render\"  rendering 70 Graphic  enabled  priority 0  with Surface\n"));

  const ProcessResult json = RunProgram(Tlpryx(), {"info", "--json", TestToolLibrary().string()});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const Json d = Json::parse(json.out);
  EXPECT_EQ(d["tool"]["type"], "TestTool");
  EXPECT_EQ(d["tool"]["categories"], Json::array({"Test"}));
  EXPECT_EQ(d["tool"]["batchable"], false);
  EXPECT_EQ(d["library"]["version"], "1.0.0.0");
  ASSERT_EQ(d["parameters"].size(), 5u);
  EXPECT_EQ(d["parameters"][1]["key"], "offset");
  EXPECT_EQ(d["parameters"][1]["minimum"], -1000);
  EXPECT_EQ(d["parameters"][1]["sortOrder"], 200);
  EXPECT_EQ(d["parameters"][0]["options"][1]["text"], "Add Offset");
  EXPECT_EQ(d["inputs"][0]["formats"][0]["format"], 14);
  ASSERT_EQ(d["outputs"].size(), 4u);
  EXPECT_EQ(d["outputs"][1]["kind"], "measurement");
}

TEST(TlPryx_Command, SampleChainJobRuns) {
  TempDir dir;
  const ProcessResult run =
      RunProgram(Tlpryx(), {"run", TLPRYX_EXAMPLES_DIR "/chain.json", "--out", (dir / "chain").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, StartsWith("outputs written to " + (dir / "chain").string() + "\n"));
  // The answer below it: each step's strings and measurements, a line each with their first values.
  EXPECT_TRUE(std::regex_search(run.out, std::regex("\n  generate/Sum\\.jsonl: [-0-9.e+]+ \\(set 0\\), [-0-9.e+]+ \\(set 1\\), "
                                                    "[-0-9.e+]+ \\(set 2\\)\n")))
      << run.out;
  EXPECT_TRUE(std::regex_search(run.out, std::regex("\n  offset/Text\\.jsonl: \"shifted[^\"]*\" \\(set 0\\), ")))
      << run.out;
  // Not a terminal, and shorter than a progress line's interval: a summary per step, nothing per set.
  // std::regex: GoogleTest's own expressions on Windows have no bracket classes.
  EXPECT_TRUE(std::regex_search(run.err, std::regex("tlpryx: generate: 3 input sets in [0-9.]+ s, [0-9-]+ sets/s; outputs: "
                                                    "3 graphic, 3 measurement, 3 string, 3 surface; tool [0-9.]+ s, "
                                                    "writing [0-9.]+ s, waiting for input [0-9.]+ s\n")))
      << run.err;
  EXPECT_THAT(run.err, HasSubstr("tlpryx: offset: 3 input sets in "));
  EXPECT_THAT(run.err, Not(HasSubstr("input set 1")));

  TempDir quiet;
  const ProcessResult silent =
      RunProgram(Tlpryx(), {"run", "--quiet", TLPRYX_EXAMPLES_DIR "/chain.json", "--out", (quiet / "chain").string()});
  ASSERT_EQ(silent.exitCode, 0) << silent.err;
  EXPECT_EQ(silent.err, "");
  EXPECT_THAT(silent.out, StartsWith("outputs written to " + (quiet / "chain").string() + "\n"));
  EXPECT_EQ(ReadText(quiet / "chain" / "offset" / "Sum.jsonl"), ReadText(dir / "chain" / "offset" / "Sum.jsonl"));
  EXPECT_THAT(ListNames(dir / "chain"), ElementsAre("generate", "offset", "tlpryx-run.json"));
  const SurfaceImage generated = ReadSurfaceTiff(dir / "chain" / "generate" / "Surface_2.tif");
  const SurfaceImage shifted = ReadSurfaceTiff(dir / "chain" / "offset" / "Surface_2.tif");
  ASSERT_EQ(generated.heights.size(), shifted.heights.size());
  for (size_t i = 0; i < generated.heights.size(); ++i) EXPECT_EQ(shifted.heights[i], generated.heights[i] + 100);
  EXPECT_TRUE(fs::is_regular_file(dir / "chain" / "offset" / "Surface_2.png"));
}

// A "surface" source takes 16-bit signed TIFFs. One without its GeoTIFF scale and tie-point tags is
// read with 1 mm points and height steps, which the run says once for the input, naming the file;
// a file of another kind is refused with where such files go.
TEST(TlPryx_Command, SurfaceFilesWithoutScaleOrOfAnotherKindAreNamed) {
  TempDir dir;
  SurfaceFiles::TiffSpec untagged;
  untagged.samples = std::vector<double>(untagged.width * untagged.length, 7.0);
  SurfaceFiles::WriteTiff(dir / "untagged.tif", untagged);
  SurfaceFiles::TiffSpec tagged = untagged;
  tagged.tags = {{kTagModelPixelScale, TIFF_DOUBLE, {0.1, 0.1, 0.01}}, {kTagModelTiepoint, TIFF_DOUBLE, {0, 0, 0, 5, 7, 3}}};
  SurfaceFiles::WriteTiff(dir / "tagged.tif", tagged);
  SurfaceFiles::TiffSpec floats = untagged;
  floats.bits = 32;
  floats.sampleFormat = SAMPLEFORMAT_IEEEFP;
  SurfaceFiles::WriteTiff(dir / "floats.tif", floats);
  const auto job = [&](const std::string& name, const std::string& files) {
    WriteText(dir / (name + ".json"), R"({"steps": [{"name": "shift", "tool": "ZykAppTestTool",
        "params": {"mode": "Add Offset"}, "inputs": {"Input": {"kind": "surface", "files": [)" + files + "]}}}]}");
    return RunProgram(Tlpryx(), {"run", (dir / (name + ".json")).string(), "--out", (dir / ("out-" + name)).string()});
  };

  const ProcessResult mixed = job("mixed", R"("untagged.tif", "tagged.tif", "untagged.tif")");
  ASSERT_EQ(mixed.exitCode, 0) << mixed.err;
  const std::string warning = "tlpryx: shift: input 'Input': warning: '" + (dir / "untagged.tif").string() +
                              "' has no GeoTIFF scale and tie-point tags (ModelPixelScale, ModelTiepoint): its points "
                              "are taken as 1 mm apart and its heights in steps of 1 mm from 0";
  const size_t at = mixed.err.find(warning);
  EXPECT_NE(at, std::string::npos) << mixed.err;
  EXPECT_EQ(mixed.err.find(": warning: ", at + warning.size()), std::string::npos) << "said once: " << mixed.err;

  const ProcessResult scaled = job("tagged", R"("tagged.tif")");
  ASSERT_EQ(scaled.exitCode, 0) << scaled.err;
  EXPECT_THAT(scaled.err, Not(HasSubstr("warning")));

  const ProcessResult other = job("floats", R"("floats.tif")");
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_THAT(LastLine(other.err), HasSubstr("'" + (dir / "floats.tif").string() +
                                             "' is not a 16-bit signed surface TIFF (it holds 32-bit floating-point "
                                             "samples); the surface data load tool (ZykAppSurfaceDataLoad) reads other "
                                             "TIFF, srf, sur and pcd files as a job's first step"));
  EXPECT_FALSE(fs::exists(dir / "out-floats"));
}

TEST(TlPryx_Command, DefaultOutputFolderIsBesideTheJob) {
  TempDir dir;
  WriteText(dir / "one.json", R"({"steps": [{"name": "gen", "tool": "ZykAppTestTool",
                                   "inputs": {"Input": {"kind": "empty", "count": 1}}}]})");
  const ProcessResult run = RunProgram(Tlpryx(), {"run", (dir / "one.json").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(ListNames(dir / "out" / "one" / "gen"),
              ElementsAre("Render.json", "Sum.jsonl", "Surface_0.png", "Surface_0.srf", "Surface_0.tif", "Text.jsonl"));
}

// A job, its tool library and its outputs in a folder named in Latin, Greek and CJK letters at once,
// which no ANSI code page of Windows holds: arguments and paths must not pass through one.
TEST(TlPryx_Command, NamesInAnyScript) {
  TempDir dir;
  const fs::path folder = dir.Path() / zApi::SystemPath("Prüfung données Δοκιμή 測定");
  fs::create_directories(folder);
  const std::string library = "Werkzeug ü Δ 測" + std::string(Os::kLibrarySuffix);
  fs::copy_file(TestToolLibrary(), folder / zApi::SystemPath(library));
  const fs::path job = folder / "chain.json";
  WriteText(job, R"({"steps": [{"name": "gen", "tool": "./)" + library + R"(",
                   "inputs": {"Input": {"kind": "empty", "count": 1}}}]})");

  const ProcessResult run = RunProgram(Tlpryx(), {"run", zApi::PathText(job)});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const fs::path out = folder / "out" / "chain";
  EXPECT_THAT(run.out, StartsWith("outputs written to " + zApi::PathText(out) + "\n"));
  EXPECT_THAT(ListNames(out / "gen"),
              ElementsAre("Render.json", "Sum.jsonl", "Surface_0.png", "Surface_0.srf", "Surface_0.tif", "Text.jsonl"));

  const ProcessResult info = RunProgram(Tlpryx(), {"info", zApi::PathText(folder / zApi::SystemPath(library))});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_THAT(info.out, StartsWith("Tool TestTool\n"));
}

// Paths beyond the 260 characters where older Windows functions (and MinGW's directory iterators)
// stop, up to 300: an output folder whose parent exists, replaced by a second run; one whose parents
// the run makes; a job's default output beside it in a folder that long.
TEST(TlPryx_Command, PathsOfThreeHundredCharacters) {
  TempDir dir;
  const std::string base = zApi::PathText(fs::absolute(dir.Path()));
  const auto deep = [&base](size_t length) { return LongPathBelow(base, length); };
  const auto exists = [](const std::string& text) { return fs::is_regular_file(zApi::SystemPath(text)); };
  const std::string chain = TLPRYX_EXAMPLES_DIR "/chain.json";

  const std::string existing = deep(270);
  fs::create_directories(zApi::SystemPath(existing));
  const std::string out = existing + "/" + std::string(300 - existing.size() - 1, 'o');
  for (int run = 0; run < 2; ++run) { // made, then replaced
    SCOPED_TRACE(run);
    const ProcessResult made = RunProgram(Tlpryx(), {"run", "--quiet", chain, "--out", out});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_THAT(made.out, StartsWith("outputs written to " + zApi::PathText(zApi::SystemPath(out).lexically_normal()) + "\n"));
    EXPECT_TRUE(exists(out + "/offset/Surface_2.tif"));
  }

  const std::string missing = deep(300);
  const ProcessResult parents = RunProgram(Tlpryx(), {"run", "--quiet", chain, "--out", missing});
  ASSERT_EQ(parents.exitCode, 0) << parents.err;
  EXPECT_TRUE(exists(missing + "/tlpryx-run.json"));

  const std::string folder = deep(296);
  fs::create_directories(zApi::SystemPath(folder));
  WriteText(zApi::SystemPath(folder + "/one.json"), R"({"steps": [{"name": "gen", "tool": "ZykAppTestTool",
                                                  "inputs": {"Input": {"kind": "empty", "count": 1}}}]})");
  const ProcessResult beside = RunProgram(Tlpryx(), {"run", "--quiet", folder + "/one.json"});
  ASSERT_EQ(beside.exitCode, 0) << beside.err;
  EXPECT_TRUE(exists(folder + "/out/one/gen/Surface_0.tif"));
  // Removed through the platform, whose walk reaches these paths (MinGW's directory iterators do not).
  EXPECT_TRUE(zApi::RemoveTree(base));
}

#ifdef TLPRYX_PLANTED_DIR
// A library that a tool library needs is never taken from the folder the run starts in, where anyone
// may have put one: only from beside the tool library, beside tlpryx and from the system's folders.
TEST(TlPryx_Command, NoLibraryIsLoadedFromTheCurrentFolder) {
  const fs::path tool = BinDir() / (std::string("libTlPryxFixtureNeedsPlanted") + Os::kLibrarySuffix);
  const ProcessResult run = RunProgram(Tlpryx(), {"info", zApi::PathText(tool)}, {}, TLPRYX_PLANTED_DIR);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("cannot load"));
  EXPECT_THAT(run.err, Not(HasSubstr("built for host version")));
}
#endif

TEST(TlPryx_Command, BadInputExitsWithOneAndLeavesNoOutput) {
  struct Case {
    std::string name;
    std::string job; // written to job.json; empty: no job file
    std::string message;
    std::map<std::string, std::string> env;
  };
  const std::string gen = R"({"name": "gen", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "empty", "count": 2}}})";
  auto oneStep = [](const std::string& step) { return R"({"name": "bad", "steps": [)" + step + "]}"; };
  auto twoSteps = [&](const std::string& step) { return R"({"name": "bad", "steps": [)" + gen + ", " + step + "]}"; };
  const Case cases[] = {
      {"missing job file", "", "the job file", {}},
      {"malformed JSON", "{\"steps\": [", "is not valid JSON", {}},
      {"bad structure", R"({"steps": "gen"})", "\"steps\" must be a non-empty list", {}},
      {"missing library", oneStep(R"({"name": "s", "tool": "./missing.so"})"), "missing.so' does not exist", {}},
      {"not a plug-in library", oneStep(R"({"name": "s", "tool": "./fake.so"})"), "cannot load", {}},
      {"other host version", oneStep(R"({"name": "s", "tool": "TlPryxFixtureWrongVersion"})"),
       "was built for host version '9.0.0.1'", {}},
      {"create fails", oneStep(gen), "step 'gen': TlPlugin_Create of", {{"ZYK_TEST_DESCRIBE_THROW", "tl"}}},
      {"unknown parameter", oneStep(R"({"name": "s", "tool": "ZykAppTestTool", "params": {"Offset": 1}})"),
       "step 's': unknown parameter 'Offset'", {}},
      {"value above limit", oneStep(R"({"name": "s", "tool": "ZykAppTestTool", "params": {"offset": 1001}})"),
       "parameter 'offset' = 1001: Parameter 'offset' refused: 1001 is above its maximum", {}},
      {"not an option", oneStep(R"({"name": "s", "tool": "ZykAppTestTool", "params": {"mode": "Sideways"}})"),
       "'Sideways' is not an option", {}},
      {"unknown source kind", oneStep(R"({"name": "s", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "tape"}}})"),
       "unknown input source kind 'tape'", {}},
      {"unknown output in route", twoSteps(R"({"name": "s", "tool": "ZykAppTestTool", "inputs": {"Input": {"from": "gen/Surfaces"}}})"),
       "step 'gen' has no output 'Surfaces'", {}},
      {"missing surface file", oneStep(R"({"name": "s", "tool": "ZykAppTestTool", "inputs": {"Input": {"kind": "surface", "files": ["a.tif"]}}})"),
       "missing file", {}},
      {"tool fails in a later step", twoSteps(R"({"name": "s", "tool": "ZykAppTestTool", "params": {"mode": "Add Offset"}, "inputs": {"Input": {"kind": "empty", "count": 1}}})"),
       "step 's': tool 's': Execute failed: Add Offset needs a surface on Input (status -997", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteText(dir / "fake.so", "not a library");
    if (!c.job.empty()) WriteText(dir / "job.json", c.job);
    const ProcessResult run = RunProgram(Tlpryx(), {"run", (dir / "job.json").string()}, c.env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(LastLine(run.err), StartsWith("tlpryx: "));
    EXPECT_THAT(LastLine(run.err), HasSubstr(c.message));
    EXPECT_EQ(run.out, "");
    std::vector<std::string> expected{"fake.so"};
    if (!c.job.empty()) expected.push_back("job.json");
    EXPECT_EQ(ListNames(dir.Path()), expected); // no "out", no staging folder
  }
}

// Windows keeps "NUL", "CON", "COM1" and their kin for devices in every folder: such an output folder
// is refused before the job runs, with the name's reason.
TEST(TlPryx_Command, DeviceNamesAsOutputAreRefusedBeforeTheJobRuns) {
  if (fs::path::preferred_separator != '\\') GTEST_SKIP() << "these are plain names on this system";
  for (const std::string out : {"NUL", "CON", "COM1", "Erg\\COM1", "nul.txt", "Erg\\LPT1\\a"}) {
    SCOPED_TRACE(out);
    TempDir dir;
    const ProcessResult run = RunProgram(Tlpryx(), {"run", TLPRYX_EXAMPLES_DIR "/chain.json", "--out", out}, {}, dir.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(LastLine(run.err), StartsWith("tlpryx: will not write to '" + out + "': '"));
    EXPECT_THAT(LastLine(run.err), HasSubstr("is the name of a device"));
    EXPECT_THAT(run.err, Not(HasSubstr("input sets in"))); // no step ran
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(ListNames(dir.Path()).empty());
  }
}

// Windows drops trailing dots and spaces from a name and reads a ':' as a data stream: "Ergebnis."
// would replace the outputs in "Ergebnis". Such an output folder is refused before the job runs.
TEST(TlPryx_Command, OutputNamesTheSystemWouldChangeAreRefusedBeforeTheJobRuns) {
  if (fs::path::preferred_separator != '\\') GTEST_SKIP() << "these names stand as written on this system";
  struct Case {
    std::string out, name, reason;
  };
  TempDir dir;
  const std::string absolute = zApi::PathText(dir.Path()) + "\\Ergebnis.";
  const Case cases[] = {{absolute, "'Ergebnis.'", "ends in a dot"},
                        {"out ", "'out '", "ends in a space"},
                        {"Erg.\\out", "'Erg.'", "ends in a dot"},
                        {"out:x", "'out:x'", "holds a ':'"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const ProcessResult run = RunProgram(Tlpryx(), {"run", TLPRYX_EXAMPLES_DIR "/chain.json", "--out", c.out}, {}, dir.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(LastLine(run.err), StartsWith("tlpryx: will not write to '" + c.out + "': " + c.name + " " + c.reason));
    EXPECT_THAT(run.err, Not(HasSubstr("input sets in"))); // no step ran
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(ListNames(dir.Path()).empty());
  }
}

TEST(TlPryx_Command, CommandLineMistakes) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "usage: tlpryx info"},
      {{"play"}, "unknown command 'play'"},
      {{"info"}, "info needs a library"},
      {{"info", "--yaml", "ZykAppTestTool"}, "unknown option '--yaml'"},
      {{"info", "NoSuchTool"}, "no tool library 'NoSuchTool'"},
      {{"run"}, "run needs a job file"},
      {{"run", "a.json", "--out"}, "--out needs a folder"},
      {{"run", "a.json", "b.json"}, "run takes one job file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProcessResult run = RunProgram(Tlpryx(), c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr(c.message));
  }
}
