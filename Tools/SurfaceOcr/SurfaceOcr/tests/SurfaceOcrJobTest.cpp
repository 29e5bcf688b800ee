// The built library through tlpryx: the committed inventory and the bundled sample job.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include <host/HostTestSupport.h>
#include "JobFile.h"

namespace fs = std::filesystem;

namespace {

// The registered tool, its parameter tree and its interface, as `tlpryx info --json` shows them, are
// reviewed: any change shows up as a difference to the committed inventory.
TEST(SurfaceOcr_Job, InfoMatchesTheCommittedInventory) {
  const auto result = TlPryxTest::RunProgram(TlPryxTest::BinDir() / "tlpryx", {"info", "--json", "ZykAppSurfaceOcr"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path golden = fs::path(SURFACE_OCR_TESTS_DIR) / "SurfaceOcrInfo.json";
  EXPECT_EQ(result.out, TlPryxTest::ReadText(golden))
      << "regenerate with: tlpryx info --json ZykAppSurfaceOcr > " << golden.string();
}

TEST(SurfaceOcr_Job, BundledSampleReadsItsText) {
  TlPryxTest::TempDir out, job;
  // The bundled job as it is, but for the engine's timeout: a loaded machine or an emulator may need
  // more than its default.
  auto steps = TlPryx::Json::parse(TlPryxTest::ReadText(fs::path(SURFACE_OCR_EXAMPLES_DIR) / "ocr.json"));
  steps["steps"][0]["params"]["EngineTimeout"] = 600000;
  TlPryxTest::WriteText(job.Path() / "ocr.json", steps.dump());
  fs::copy_file(fs::path(SURFACE_OCR_EXAMPLES_DIR) / "sample.tif", job.Path() / "sample.tif");
  const auto result = TlPryxTest::RunProgram(
      TlPryxTest::BinDir() / "tlpryx", {"run", (job.Path() / "ocr.json").string(), "--out", out.Path().string()},
      {{"OMP_THREAD_LIMIT", "1"}}); // one engine thread beside the other tests
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path folder = out.Path() / "read";
  EXPECT_NE(TlPryxTest::ReadText(folder / "Text.jsonl").find("\"LOT 42A7\""), std::string::npos)
      << TlPryxTest::ReadText(folder / "Text.jsonl");
  EXPECT_NE(TlPryxTest::ReadText(folder / "Found.jsonl").find("1"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(folder / "DiagnosticImage_0.tif"));
}

} // namespace
