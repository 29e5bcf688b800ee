// The built library under tlpryx: its committed inventory.
#include <filesystem>
#include <gtest/gtest.h>

#include <host/HostTestSupport.h>

namespace fs = std::filesystem;

// The registered tool, its parameter tree and its interface, as `tlpryx info --json` shows them, are
// reviewed changes: the committed inventory must match.
TEST(SurfaceConverter_Job, InfoMatchesTheCommittedInventory) {
  const auto result =
      TlPryxTest::RunProgram(TlPryxTest::BinDir() / "tlpryx", {"info", "--json", "ZykAppSurfaceConverter"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path golden = fs::path(SURFACECONVERTER_TESTS_DIR) / "SurfaceConverterInfo.json";
  EXPECT_EQ(result.out, TlPryxTest::ReadText(golden))
      << "regenerate with: tlpryx info --json ZykAppSurfaceConverter > " << golden.string();
}
