#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <tesseract/baseapi.h>
#include <tl/ExpectTlThrow.h>

#include "TessSetup.h"

namespace fs = std::filesystem;

namespace {

using namespace Nd::Tools;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A trained-data folder of the test's own, with the models asked for.
class SurfaceOcr_TrainedData : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/ocr-tessdata-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    folder = root / "tessdata";
  }
  void TearDown() override { fs::remove_all(root); }
  void Install(const char* language) {
    fs::create_directories(folder);
    fs::copy_file(SURFACE_OCR_ENG_MODEL, folder / (std::string(language) + ".traineddata"));
  }
  void SetUpEngine(LanguageMode mode, const std::string& pattern, const std::string& whitelist = {},
             const std::string& blacklist = {}) {
    SetupTessApi(engine, PSM::SingleLine, mode, whitelist, blacklist, pattern, folder.string());
  }

  fs::path root, folder;
  tesseract::TessBaseAPI engine;
};

TEST_F(SurfaceOcr_TrainedData, ConfigurationFilesAreWrittenExactly) {
  Install("eng");
  SetUpEngine(LanguageMode::Alphanumeric, "\\d\\d-\\A\\A");
  const std::string patterns = (folder / "eng.user-patterns").string();
  EXPECT_EQ(ReadFile(folder / "configs" / "bazaar"), "user_patterns_file     " + patterns + "\n");
  EXPECT_EQ(ReadFile(patterns), "\\d\\d-\\A\\A\n");
  // Without a pattern the configuration is emptied, and still named to the engine.
  SetUpEngine(LanguageMode::Alphanumeric, "");
  EXPECT_TRUE(fs::exists(folder / "configs" / "bazaar"));
  EXPECT_EQ(ReadFile(folder / "configs" / "bazaar"), "");
  EXPECT_EQ(UpdateTessConfigFiles("", folder.string()), std::vector<std::string>{"bazaar"});
}

TEST_F(SurfaceOcr_TrainedData, NumericReadsDigitsAndWritesOnlyForAPattern) {
  Install("digits");
  SetUpEngine(LanguageMode::Numeric, "");
  EXPECT_FALSE(fs::exists(folder / "configs"));
  EXPECT_STREQ(engine.GetInitLanguagesAsString(), "digits");
  SetUpEngine(LanguageMode::Numeric, "\\d\\d\\d");
  EXPECT_EQ(ReadFile(folder / "eng.user-patterns"), "\\d\\d\\d\n");
  // English is missing: the other modes fail, Numeric still works.
  EXPECT_TL_THROW(SetUpEngine(LanguageMode::Alphanumeric, ""), zERROR_NOT_READY, "eng.traineddata");
  EXPECT_NO_THROW(SetUpEngine(LanguageMode::Numeric, ""));
}

TEST_F(SurfaceOcr_TrainedData, SetUpAppliesListsAndSegmentation) {
  Install("eng");
  SetUpEngine(LanguageMode::Whitelist, "", "0123456789ABC", "xyz");
  EXPECT_EQ(engine.GetPageSegMode(), tesseract::PSM_SINGLE_LINE);
  std::string value;
  EXPECT_TRUE(engine.GetVariableAsString("tessedit_char_whitelist", &value));
  EXPECT_EQ(value, "0123456789ABC");
  EXPECT_TRUE(engine.GetVariableAsString("tessedit_char_blacklist", &value));
  EXPECT_EQ(value, "");
  SetupTessApi(engine, PSM::SingleBlock, LanguageMode::Blacklist, "0123", "xyz", "", folder.string());
  EXPECT_EQ(engine.GetPageSegMode(), tesseract::PSM_SINGLE_BLOCK);
  EXPECT_TRUE(engine.GetVariableAsString("tessedit_char_blacklist", &value));
  EXPECT_EQ(value, "xyz");
  EXPECT_TRUE(engine.GetVariableAsString("tessedit_char_whitelist", &value));
  EXPECT_EQ(value, "");
}

TEST_F(SurfaceOcr_TrainedData, MissingOrBrokenModelsFailTheSetUp) {
  // No folder: a configuration-free Numeric set-up finds none; others create it with their
  // configuration, then find no model.
  EXPECT_TL_THROW(SetUpEngine(LanguageMode::Numeric, ""), zERROR_NOT_READY, "no trained-data folder");
  EXPECT_TL_THROW(SetUpEngine(LanguageMode::Blacklist, ""), zERROR_NOT_READY, "no model");
  EXPECT_TRUE(fs::is_regular_file(folder / "configs" / "bazaar"));
  // A model the engine cannot load fails like a missing one instead of reading with nothing.
  std::ofstream(folder / "eng.traineddata") << "not a model at all";
  EXPECT_TL_THROW(SetUpEngine(LanguageMode::Alphanumeric, ""), zERROR_NOT_READY, "refused");
}

TEST_F(SurfaceOcr_TrainedData, OverlongPathsAreRefused) {
  const std::string deep = (root / std::string(240, 'd')).string();
  EXPECT_TL_THROW(UpdateTessConfigFiles("", deep), zERROR_BUFFER_SIZE, "");
}

} // namespace
