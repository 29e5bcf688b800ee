// Loading tool libraries: the entry points in order, every refusal naming the file, and the library
// staying loaded exactly as long as something made from it lives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <TlPipe/ToolInfo.h>

#include "HostError.h"
#include <host/HostTestSupport.h>
#include "LogCapture.h"
#include "PluginLoader.h"
#include "os/HostOs.h"

namespace fs = std::filesystem;
using namespace TlPryx;
using namespace TlPryxTest;
using ::testing::HasSubstr;

namespace {

// Asks the host whether the library at this path is loaded in this process right now; the tests
// check it before loading and again after dropping handles or tools.
bool IsLoaded(const fs::path& library) { return IsLibraryLoaded(library); }

// A built library by its name without the system's ending (".so", ".dll").
fs::path BuiltLibrary(const std::string& name) { return BinDir() / (name + Os::kLibrarySuffix); }
// A fixture library, named as tool libraries are ("libX.so", "X.dll").
fs::path FixtureLibrary(const std::string& name) { return BuiltLibrary(std::string(Os::kLibraryPrefix).append(name)); }

} // namespace

TEST(TlPryx_PluginLoader, LoadsTheTestToolAndTellsItTheHostVersion) {
  TlPipe::Tools::ToolInfo::SetHostAppVersion("");
  const auto library = PluginLibrary::Load(TestToolLibrary());
  EXPECT_EQ(library->Lib().Name(), "TestTool");
  EXPECT_EQ(library->Lib().Version(), 0x01000000u);
  // ASSERT rather than EXPECT, because the checks below read the library's tool and would mean
  // nothing with a different tool count.
  ASSERT_EQ(library->Tools().size(), 1u);
  EXPECT_EQ(library->Tool().Type(), "TestTool");
  EXPECT_EQ(library->Tool().DisplayName(), "Test Tool");
  EXPECT_EQ(TlPipe::Tools::ToolInfo::HostAppVersion(), "8.6.12.2");
  EXPECT_NE(library->CreateTool(library->Tool()), nullptr);
}

TEST(TlPryx_PluginLoader, LibraryStaysLoadedUntilItsLastToolIsGone) {
  const fs::path file = TestToolLibrary();
  // Precondition: nothing earlier in this process may still hold the library, or the unload checks
  // below would not be testing this scope.
  ASSERT_FALSE(IsLoaded(file));
  std::shared_ptr<TlPipe::Tools::ITool> first, second;
  {
    // The handle dies at the closing brace, leaving only the two tools made from it, so they alone
    // must keep the library loaded.
    auto library = PluginLibrary::Load(file);
    first = library->CreateTool(library->Tool());
    second = library->CreateTool(library->Tool());
  }
  EXPECT_TRUE(IsLoaded(file));
  first.reset();
  EXPECT_TRUE(IsLoaded(file));
  second.reset();
  EXPECT_FALSE(IsLoaded(file));

  // The returned handle is a temporary destroyed at the end of the statement, and no tool was
  // made, so the library must be unloaded again at once.
  PluginLibrary::Load(file); // loaded and dropped at once
  EXPECT_FALSE(IsLoaded(file));
}

TEST(TlPryx_PluginLoader, RefusalsNameTheFileAndTheReason) {
  TempDir dir;
  // The file exists and has the library ending but holds text, so it gets past the existence check
  // and fails at loading.
  WriteText(dir / "fake.so", "this is not a shared library");
  struct Case {
    fs::path file;
    const char* reason;
    bool linkedByTheTest; // stays loaded whatever the loader does
  };
  const Case cases[] = {
      {dir / "missing.so", "does not exist", false},
      {dir / "fake.so", "cannot load", false},
      {BuiltLibrary("libTlApi"), "no entry point TlPlugin_HostVersion", true},
      {FixtureLibrary("TlPryxFixtureNoCreate"), "no entry point TlPlugin_Create", false},
      {FixtureLibrary("TlPryxFixtureWrongVersion"), "built for host version '9.0.0.1', this host is 8.6.12.2", false},
      {FixtureLibrary("TlPryxFixtureNullCreate"), "answered success without a library", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    // The load runs inside HostErrorText so that its refusal becomes the message checked below.
    const std::string message = HostErrorText([&] { PluginLibrary::Load(c.file); });
    EXPECT_THAT(message, HasSubstr(c.file.filename().string()));
    EXPECT_THAT(message, HasSubstr(c.reason));
    // Skipped for libTlApi, which the test binary links itself, so it stays loaded whatever the
    // loader does.
    if (!c.linkedByTheTest) {
      EXPECT_FALSE(IsLoaded(c.file));
    }
  }
}

// The test tool's create is made to fail three ways: the "tl" way reports status -997, while a
// runtime error and a bad_alloc both come out as status 0.
TEST(TlPryx_PluginLoader, FailingCreateReportsItsStatus) {
  struct Case {
    const char* how;
    const char* status;
  };
  for (const Case& c : {Case{"tl", "failed with status -997"}, Case{"runtime", "failed with status 0"},
                        Case{"badalloc", "failed with status 0"}}) {
    SCOPED_TRACE(c.how);
    // Chooses, through the environment, which failure the test tool's create produces in this
    // pass.
    ScopedEnv fail("ZYK_TEST_DESCRIBE_THROW", c.how);
    LogCapture logs;
    const std::string message = HostErrorText([] { PluginLibrary::Load(TestToolLibrary()); });
    // Unlike the refusals above, this message quotes the full path and names the entry point.
    EXPECT_THAT(message, HasSubstr("TlPlugin_Create of '" + TestToolLibrary().string() + "'"));
    EXPECT_THAT(message, HasSubstr(c.status));
    const auto records = logs.Records();
    ASSERT_FALSE(records.empty());
    // Each failure must also be logged, with this exact text as the first record.
    EXPECT_EQ(records.front().text, "EXCEPTION THROWN: ");
  }
  // After all three failed creates, nothing of the library is left loaded.
  EXPECT_FALSE(IsLoaded(TestToolLibrary()));
}
