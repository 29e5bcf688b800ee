// The tool library as the host loads it: the bundled sample job and the committed inventory.
#include <filesystem>
#include <fstream>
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

TEST(SurfaceBarcode_Job, BundledSamplesDecodeWithTheirDiagnosticImages) {
  const TlPryxTest::TempDir out;
  const auto result = TlPryx::RunJob(TlPryx::LoadJob(fs::path(BARCODE_EXAMPLES_DIR) / "barcode.json"),
                                     TlPryx::RunOptions{out.Path(), TlPryxTest::BinDir(), nullptr});
  ASSERT_EQ(result.steps.size(), 2u);
  EXPECT_EQ(FirstLine(out.Path() / "datamatrix" / "Code.jsonl"), R"({"set":0,"text":"SN 2026-0042 LOT B7"})");
  EXPECT_NE(FirstLine(out.Path() / "datamatrix" / "Valid.jsonl").find(R"("value":1.0)"), std::string::npos);
  EXPECT_EQ(FirstLine(out.Path() / "qr" / "Code.jsonl"), R"({"set":0,"text":"https://example.test/part/42"})");
  for (const char* step : {"datamatrix", "qr"})
    for (const char* image : {"DiagnosticSurface_0.png", "DecodeImage_0.png", "DotpeenImage_0.png"})
      EXPECT_TRUE(fs::is_regular_file(out.Path() / step / image)) << step << "/" << image;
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
