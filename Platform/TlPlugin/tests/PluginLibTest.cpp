/*
 * Checks that PluginLib refuses an empty name and a null plug-in, keeps the name and version word
 * unchanged, and that Destroy accepts null.
 */
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <TlPlugin/PluginLib.h>

namespace {

TEST(TlPlugin_PluginLib, CreateAndAddRefusals) {
  EXPECT_TL_THROW(TlPlugin::PluginLib::Create("", 1), zERROR_PARAMETER, "empty");
  TlPlugin::PluginLibPtr lib(TlPlugin::PluginLib::Create("Lib", 0x01020304));
  EXPECT_EQ(lib->Name(), "Lib");
  EXPECT_EQ(lib->Version(), 0x01020304u);
  EXPECT_TL_THROW(lib->AddPlugin(nullptr), zERROR_PARAMETER, "null");
  EXPECT_TRUE(lib->Plugins().empty());
  TlPlugin::PluginLib::Destroy(nullptr);
}

} // namespace
