/*
 * Tests the test tool library's exported C entry points, loading it with dlopen the way a host
 * does and calling each entry by its symbol name. The tests cover the host version text, the
 * stored host info, the CreatePluginLib stub, and the two create entries that each build a plugin
 * library holding one tool. They also turn failures inside TestTool::Describe into returned
 * statuses by setting an environment variable, and check which symbols are visible. The last tests
 * call the CreateNdPluginLib template directly with small local tool types, without going through
 * the library.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <NdZykHelper/CommonTool.h>
#include <NdZykHelper/NdCommonTool.h>
#include <TlPipe/ToolPlugin.h>
#include <TlPlugin/PluginLib.h>

#include "TestToolLibrary.h"

namespace {

using namespace NdTest;

// Each test gets a freshly constructed TestToolLibrary, and SetUp stops the test with the dlopen
// error text if loading failed.
class NdZykHelper_EntryPoints : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(lib.Loaded()) << lib.Error(); }
  TestToolLibrary lib;
};

// PluginVersion packs four parts into one byte each, most significant first: 8, 6, 12, 2 gives
// 0x08, 0x06, 0x0C, 0x02.
static_assert(Nd::Tools::PluginVersion(1, 0, 0, 0) == 0x01000000u);
static_assert(Nd::Tools::PluginVersion(8, 6, 12, 2) == 0x08060C02u);
// Only the low byte of each part is kept: 0x101 gives 0x01, 0x1FF gives 0xFF, 0x300 gives 0x00 and
// 0x4AB gives 0xAB.
static_assert(Nd::Tools::PluginVersion(0x101, 0x1FF, 0x300, 0x4AB) == 0x01FF00ABu, "each part masked to 8 bits");

TEST_F(NdZykHelper_EntryPoints, HostVersionBeforeAnythingElse) {
  auto hostVersion = lib.Entry<HostVersionFn>("TlPlugin_HostVersion");
  ASSERT_NE(hostVersion, nullptr);
  EXPECT_STREQ(hostVersion(), "8.6.12.2");
  EXPECT_EQ(hostVersion(), hostVersion()) << "static storage";
}

// Changing the caller's string after the call must not change the stored version, and an empty
// string is accepted with the same status 1.
TEST_F(NdZykHelper_EntryPoints, SetHostInfoStoresACopy) {
  auto setHostInfo = lib.Entry<SetHostInfoFn>("TlPlugin_SetHostInfo");
  ASSERT_NE(setHostInfo, nullptr);
  std::string text = "9.1.0.3";
  EXPECT_EQ(setHostInfo(text), 1);
  text[0] = '7';
  EXPECT_EQ(TlPipe::Tools::ToolInfo::HostAppVersion(), "9.1.0.3");
  EXPECT_EQ(setHostInfo(std::string()), 1);
  EXPECT_EQ(TlPipe::Tools::ToolInfo::HostAppVersion(), "");
}

TEST_F(NdZykHelper_EntryPoints, CreatePluginLibIsNotImplemented) {
  auto createPluginLib = lib.Entry<CreatePluginLibFn>("CreatePluginLib");
  ASSERT_NE(createPluginLib, nullptr);
  // The status is -989 whether the argument is null or points at something.
  EXPECT_EQ(createPluginLib(nullptr), -989);
  int anything = 0;
  EXPECT_EQ(createPluginLib(&anything), -989);
}

TEST_F(NdZykHelper_EntryPoints, CreateRegistersExactlyOneTool) {
  // Both entry names must give the same result, so the same checks run in a loop over them.
  for (const char* entry : {"TlPlugin_Create", "CreateNdPluginDefineLib"}) {
    SCOPED_TRACE(entry);
    auto create = lib.Entry<CreateFn>(entry);
    ASSERT_NE(create, nullptr);
    void* out = nullptr;
    ASSERT_EQ(create(&out), 1);
    // The PluginLibPtr takes ownership of the returned object, so each iteration frees its library
    // again.
    TlPlugin::PluginLibPtr pluginLib(static_cast<TlPlugin::PluginLib*>(out));
    EXPECT_EQ(pluginLib->Name(), "TestTool");
    // 0x01000000 is PluginVersion(1, 0, 0, 0), as the static_assert above shows.
    EXPECT_EQ(pluginLib->Version(), 0x01000000u);
    ASSERT_EQ(pluginLib->Plugins().size(), 1u);
    auto* tools = dynamic_cast<TlPipe::Tools::ToolPlugin*>(pluginLib->Plugins()[0].get());
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->ToolInfos().size(), 1u);
    ASSERT_EQ(tools->Factories().size(), 1u);
    const auto& info = tools->ToolInfos().front();
    EXPECT_EQ(info.Type(), "TestTool");
    EXPECT_EQ(info.DisplayName(), "Test Tool");
    EXPECT_EQ(info.Categories(), std::vector<std::string>{"Test"});
    EXPECT_FALSE(info.Batchability());
    // The info holds the same factory object that the plugin lists, not a second one.
    EXPECT_EQ(info.Factory(), tools->Factories().front());
    ASSERT_NE(info.Factory()->Create(), nullptr);

    // A second call must succeed again and return a distinct object, which is owned and freed
    // separately.
    void* second = nullptr;
    ASSERT_EQ(create(&second), 1);
    TlPlugin::PluginLibPtr secondLib(static_cast<TlPlugin::PluginLib*>(second));
    EXPECT_NE(second, out) << "every call builds a new library object";
  }
}

// Registration failures reach the C boundary as a status, with *out untouched and nothing leaked.
TEST_F(NdZykHelper_EntryPoints, DescribeFailuresAnswerAStatus) {
  // Each case pairs a failure mode of TestTool::Describe with the status expected at the C
  // boundary; a thrown int leaves only the first log record.
  struct Case {
    const char* fail;
    int status;
    bool describedByHost; // LogException / LogBackTrace records follow the line
  };
  const Case cases[] = {
      {"tl", -997, true},
      {"badalloc", 0, true},
      {"runtime", 0, true},
      {"int", 0, false},
  };
  auto create = lib.Entry<CreateFn>("TlPlugin_Create");
  ASSERT_NE(create, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fail);
    // TestTool::Describe reads this variable, and ScopedEnv unsets it at the end of each
    // iteration.
    ScopedEnv env("ZYK_TEST_DESCRIBE_THROW", c.fail);
    Tl::Testing::LogCapture log;
    // out starts as a non-null address, so any write to it by a failing call would be seen.
    void* sentinel = &log;
    void* out = sentinel;
    EXPECT_EQ(create(&out), c.status);
    EXPECT_EQ(out, sentinel);
    const auto records = log.Records();
    ASSERT_FALSE(records.empty());
    // The first record is the one CreateNdPluginLib writes itself, whatever was thrown; the
    // expected line, level and function are the values it logs.
    EXPECT_EQ(records[0].line, 64);
    EXPECT_EQ(records[0].level, 0x8000000000000002ULL);
    EXPECT_EQ(records[0].function, "Nd::Tools::CreateNdPluginLib");
    EXPECT_EQ(records[0].text, "EXCEPTION THROWN: ");
    EXPECT_EQ(records.size() > 1, c.describedByHost);
    if (std::string(c.fail) == "tl") {
      EXPECT_TRUE(log.Contains("describe refused"));
    }
  }
}

// dlsym must find every entry point, while the C++ Describe and the template instantiation must
// not be found.
TEST_F(NdZykHelper_EntryPoints, OnlyTheEntryPointsAreExported) {
  for (const char* entry :
       {"TlPlugin_HostVersion", "TlPlugin_SetHostInfo", "TlPlugin_Create", "CreateNdPluginDefineLib", "CreatePluginLib"})
    EXPECT_NE(lib.Symbol(entry), nullptr) << entry;
  // Nd::Tools::TestTool::Describe(TlPipe::Tools::ToolInfo&) and the registration template stay inside.
  EXPECT_EQ(lib.Symbol("_ZN2Nd5Tools8TestTool8DescribeERN6TlPipe5Tools8ToolInfoE"), nullptr);
  EXPECT_EQ(lib.Symbol("_ZN2Nd5Tools17CreateNdPluginLibINS0_8TestToolEEEiPPvPKcji"), nullptr);
}

// The registration template on its own: the flag and the argument checks.
struct LocalTool : Nd::Tools::CommonTool {
  // A minimal tool whose Describe sets only the type, so that the template can run without the
  // loaded library.
  static void Describe(TlPipe::Tools::ToolInfo& info) { info.SetType("Local"); }
  void Init(TlPipe::Tools::IToolHost&) override {}
  void Execute(TlPipe::Tools::InputSet&) override {}
};

TEST(NdZykHelper_CreateNdPluginLib, FlagAndArguments) {
  void* out = nullptr;
  // A final argument of 1 still builds the library, but with no tool registered in it.
  ASSERT_EQ(Nd::Tools::CreateNdPluginLib<LocalTool>(&out, "Local", 0x01000000u, 1), 1);
  TlPlugin::PluginLibPtr noTools(static_cast<TlPlugin::PluginLib*>(out));
  EXPECT_TRUE(noTools->Plugins().empty()) << "a non-zero flag registers no tool";

  Tl::Testing::LogCapture log;
  // A null out, a null name or an empty name each answer zERROR_PARAMETER, and a non-null out
  // keeps its value.
  EXPECT_EQ(Nd::Tools::CreateNdPluginLib<LocalTool>(nullptr, "Local", 1, 0), zERROR_PARAMETER);
  void* untouched = &log;
  EXPECT_EQ(Nd::Tools::CreateNdPluginLib<LocalTool>(&untouched, nullptr, 1, 0), zERROR_PARAMETER);
  EXPECT_EQ(untouched, static_cast<void*>(&log));
  EXPECT_EQ(Nd::Tools::CreateNdPluginLib<LocalTool>(&untouched, "", 1, 0), zERROR_PARAMETER) << "empty name";
  EXPECT_EQ(untouched, static_cast<void*>(&log));
}

// Describe throws a Tl exception whose status is zOK.
struct SuccessThrowingTool : LocalTool {
  static void Describe(TlPipe::Tools::ToolInfo&) { throw Tl::Exception(1, "f", zOK, "Describe"); }
};

// A caught exception must not be reported as success even when its status is zOK: the answer is
// zFAIL and out stays null.
TEST(NdZykHelper_CreateNdPluginLib, AnExceptionNeverReadsAsSuccess) {
  Tl::Testing::LogCapture log;
  void* out = nullptr;
  EXPECT_EQ(Nd::Tools::CreateNdPluginLib<SuccessThrowingTool>(&out, "Local", 1, 0), zFAIL);
  EXPECT_EQ(out, nullptr);
}

} // namespace
