// The tool library as the host loads it: the bundled sample job and the committed inventory.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <string>

#include <gtest/gtest.h>
#include <host/HostTestSupport.h>
#include "JobRunner.h"

namespace fs = std::filesystem;

namespace {

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The bundled job with a DataMatrix time limit that no machine reaches: its results must not depend
// on how busy the machine is (an emulated build on a loaded one included).
TlPryx::JobSpec BundledJobWithoutTimeLimit() {
  TlPryx::JobSpec job = TlPryx::LoadJob(fs::path(BARCODE_EXAMPLES_DIR) / "barcode.json");
  for (auto& step : job.steps) step.params.emplace_back("TimeOut", 0);
  return job;
}

TEST(SurfaceBarcode_Job, BundledSamplesDecodeWithTheirDiagnosticImages) {
  const TlPryxTest::TempDir out;
  const auto result =
      TlPryx::RunJob(BundledJobWithoutTimeLimit(), TlPryx::RunOptions{out.Path(), TlPryxTest::BinDir(), nullptr});
  ASSERT_EQ(result.steps.size(), 3u);
  EXPECT_EQ(FirstLine(out.Path() / "datamatrix" / "Code.jsonl"), R"({"set":0,"text":"SN 2026-0042 LOT B7"})");
  EXPECT_NE(FirstLine(out.Path() / "datamatrix" / "Valid.jsonl").find(R"("value":1.0)"), std::string::npos);
  EXPECT_EQ(FirstLine(out.Path() / "qr" / "Code.jsonl"), R"({"set":0,"text":"https://example.test/part/42"})");
  for (const char* step : {"datamatrix", "qr"})
    for (const char* image : {"DiagnosticSurface_0.png", "DecodeImage_0.png", "DotpeenImage_0.png"})
      EXPECT_TRUE(fs::is_regular_file(out.Path() / step / image)) << step << "/" << image;
}

// The job learns the raised code's settings after the first input set, which the QR defaults cannot
// read, and reads it in the second with what it learned.
TEST(SurfaceBarcode_Job, LearningRunsFromAJobBetweenInputSets) {
  const TlPryxTest::TempDir out;
  std::ostringstream log;
  TlPryx::RunOptions options{out.Path(), TlPryxTest::BinDir(), &log};
  const auto result = TlPryx::RunJob(BundledJobWithoutTimeLimit(), options);
  ASSERT_EQ(result.steps.size(), 3u);
  EXPECT_EQ(result.steps[2].inputSets, 2u);
  EXPECT_EQ(Lines(out.Path() / "qr_learned" / "Code.jsonl"),
            (std::vector<std::string>{R"({"set":0,"text":""})", R"({"set":1,"text":"https://example.test/part/42"})"}));
  EXPECT_NE(log.str().find("Single code found during learn process"), std::string::npos) << log.str();

  // An action due after more input sets than the step runs fails the job, and so does a named action
  // the tool does not have.
  struct Case {
    std::string name;
    std::string action;
    int64_t after;
    std::string error;
  };
  const Case cases[] = {{"never due", "", 3, "due after 3 input sets, but the step ran 2"},
                        {"unknown action", "Calibrate", 1, "the tool has no action 'Calibrate'"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlPryx::JobSpec job = BundledJobWithoutTimeLimit();
    job.steps.erase(job.steps.begin(), job.steps.begin() + 2);
    job.steps[0].actions = {{c.after, c.action, {{"Mode", "Learn parameters for type"}}}};
    const TlPryxTest::TempDir failed;
    try {
      TlPryx::RunJob(job, TlPryx::RunOptions{failed.Path(), TlPryxTest::BinDir(), nullptr});
      ADD_FAILURE() << "the job ran";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

// Surfaces of codes on parts (height maps from photos of printed codes) read with the defaults but
// for the code type, each beside its text. The tilted EAN-13: no scan line reads it whole one way,
// each reads one half along the line and the other back along it, as the image scanner turns there.
TEST(SurfaceBarcode_Job, SampleSurfacesReadRight) {
  struct Case {
    const char* file;
    const char* codeType;
    const char* text;
  };
  const Case cases[] = {{"ean13-tilted-20.tif", "EAN13", "4000539017100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string job = std::string(R"({"name": "sample", "steps": [{"name": "read", "tool": "ZykAppSurfaceBarcode",
      "params": {"UseRegion": false, "DataType": "Heightmap", "TimeOut": 0, "CodeType": ")") + c.codeType + R"("},
      "inputs": {"SurfaceInput": {"kind": "surface", "files": ["samples/)" + c.file + R"("]}}}]})";
    const TlPryxTest::TempDir out;
    const auto result = TlPryx::RunJob(TlPryx::ParseJob(job, fs::path(BARCODE_TESTS_DIR) / "sample.json"),
                                       TlPryx::RunOptions{out.Path(), TlPryxTest::BinDir(), nullptr});
    ASSERT_EQ(result.steps.size(), 1u);
    EXPECT_EQ(FirstLine(out.Path() / "read" / "Code.jsonl"), std::string(R"({"set":0,"text":")") + c.text + R"("})");
  }
}

// The registered tool, its parameter tree and its interface are reviewed: any change shows up as a
// difference to the committed inventory.
TEST(SurfaceBarcode_Job, InfoMatchesTheCommittedInventory) {
  const auto result =
      TlPryxTest::RunProgram(TlPryxTest::BinDir() / "tlpryx", {"info", "--json", "ZykAppSurfaceBarcode"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path golden = fs::path(BARCODE_TESTS_DIR) / "SurfaceBarcodeInfo.json";
  EXPECT_EQ(result.out, TlPryxTest::ReadText(golden))
      << "regenerate with: tlpryx info --json ZykAppSurfaceBarcode > " << golden.string();
}

} // namespace
