#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <tesseract/baseapi.h>
#include <tl/ExpectTlThrow.h>

#include <zApi/zPath.h>
#include <zApiTest/ScopedVariable.h>
#include <zApi/zSystemPath.h>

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
  // The tool joins its names with '/', which every system takes (Windows spells the folder with backslashes).
  const std::string patterns = folder.string() + "/eng.user-patterns";
  EXPECT_EQ(ReadFile(folder / "configs" / "bazaar"), "user_patterns_file     " + patterns + "\n");
  EXPECT_EQ(ReadFile(patterns), "\\d\\d-\\A\\A\n");
  EXPECT_EQ(UpdateTessConfigFiles("\\d", folder.string()), std::vector<std::string>{"bazaar"});
  // Without a pattern the configuration is emptied, and not named to the engine, which refuses an empty
  // file (and said so on the console).
  testing::internal::CaptureStderr();
  SetUpEngine(LanguageMode::Alphanumeric, "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::exists(folder / "configs" / "bazaar"));
  EXPECT_EQ(ReadFile(folder / "configs" / "bazaar"), "");
  EXPECT_EQ(UpdateTessConfigFiles("", folder.string()), std::vector<std::string>{});
}

TEST_F(SurfaceOcr_TrainedData, TheEnginesOwnOutputStaysOffTheConsole) {
  Install("eng");
  SetUpEngine(LanguageMode::Alphanumeric, "");
  // The engine's note on a file it cannot open, one of the lines it writes through its own log.
  testing::internal::CaptureStderr();
  engine.ReadConfigFile((root / "no such configuration").string().c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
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

TEST_F(SurfaceOcr_TrainedData, EveryFailedSetUpSaysWhy) {
  const std::string model = ReadFile(SURFACE_OCR_ENG_MODEL);
  ASSERT_GT(model.size(), 4096u);
  const struct {
    const char* name;
    void (*prepare)(const fs::path& folder, const std::string& model);
    const char* reason;
  } cases[] = {
      {"empty model", [](const fs::path& f, const std::string&) { std::ofstream(f / "eng.traineddata"); },
       "the engine refused the model"},
      {"truncated model",
       [](const fs::path& f, const std::string& m) {
         std::ofstream(f / "eng.traineddata", std::ios::binary) << m.substr(0, m.size() / 3);
       },
       "the engine refused the model"},
      {"random bytes",
       [](const fs::path& f, const std::string&) {
         std::string noise(5000, '\0');
         for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);
         std::ofstream(f / "eng.traineddata", std::ios::binary) << noise;
       },
       "the engine refused the model"},
      // The configuration cannot be written: its folder, or the file itself, is taken by something else.
      {"configs is a file", [](const fs::path& f, const std::string&) { std::ofstream(f / "configs"); },
       "cannot create the folder"},
      {"bazaar is a folder", [](const fs::path& f, const std::string&) { fs::create_directories(f / "configs" / "bazaar"); },
       "cannot write"},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    c.prepare(folder, model);
    const auto failure = Tl::Testing::CatchTlException([&] { SetUpEngine(LanguageMode::Alphanumeric, ""); });
    ASSERT_TRUE(failure.has_value()) << c.name;
    EXPECT_NE(failure->Text().find(c.reason), std::string::npos) << c.name << ": " << failure->Text();
    EXPECT_NE(failure->Text().find(folder.string()), std::string::npos) << c.name << ": " << failure->Text();
  }
}

// A trained-data folder named in Latin, Greek and CJK letters at once, as a program folder or a user's
// own data folder may be: the engine, which opens its files by narrow names, still finds the model,
// the configuration and the patterns file.
TEST_F(SurfaceOcr_TrainedData, AFolderNamedInAnyScript) {
  folder = root / zApi::SystemPath("Prüfung données Δοκιμή 測定") / "tessdata";
  Install("eng");
  const std::string text = zApi::PathText(folder);
  ASSERT_NO_THROW(SetupTessApi(engine, PSM::SingleLine, LanguageMode::Alphanumeric, "", "", "\\d\\d-\\A\\A", text));
  EXPECT_STREQ(engine.GetInitLanguagesAsString(), "eng");
  std::string patterns;
  EXPECT_TRUE(engine.GetVariableAsString("user_patterns_file", &patterns));
  EXPECT_EQ(ReadFile(fs::path(patterns)), "\\d\\d-\\A\\A\n");
}

TEST_F(SurfaceOcr_TrainedData, LongPathsAreTakenOrRefusedWithAReason) {
  // A deep program folder: the way to the trained data is long, the folder itself is not.
  const fs::path deep = root / std::string(200, 'd') / std::string(40, 'e') / "bin";
  // The canonical folder is spelt with '/' on every system.
  EXPECT_EQ(TrainedDataFolderOf(deep.string(), "test"),
            (root / std::string(200, 'd') / "res" / "tessdata").generic_string());
  EXPECT_TRUE(fs::is_directory(root / std::string(200, 'd') / "res" / "tessdata"));
  // A trained-data folder beyond what a path may hold, at once and at the set-up.
  const fs::path longer = root / std::string(240, 'l') / "x" / "bin";
  EXPECT_TL_THROW(TrainedDataFolderOf(longer.string(), "test"), zERROR_BUFFER_SIZE, "is too long");
  const std::string nearly = (root / std::string(230, 'n')).string();
  EXPECT_TL_THROW(UpdateTessConfigFiles("", nearly), zERROR_BUFFER_SIZE, "is too long");
}

using zApiTest::ScopedVariable;

// Installed where users cannot write: the set-up writes its files into the user's own folder and hands
// the engine that path.
TEST_F(SurfaceOcr_TrainedData, AFolderUsersCannotWriteKeepsTheFilesInTheirOwn) {
  const fs::path shared = SURFACE_OCR_READONLY_TESSDATA;
  ASSERT_TRUE(fs::is_regular_file(shared / "eng.traineddata")) << "the test's fixture made no folder " << shared;
  if (std::ofstream(shared / "written-by-the-test")) {
    fs::remove(shared / "written-by-the-test");
    GTEST_SKIP() << "neither permissions nor the immutable flag keep this process from writing into " << shared
                 << " on this file system";
  }
  // The user's data folder: the variable each system reads for it.
  const fs::path user = root / "user data";
  const ScopedVariable posix("XDG_DATA_HOME", user.string()), windows("LOCALAPPDATA", user.string());
  const std::string own = user.generic_string() + "/" + kUserConfigRelative;

  EXPECT_FALSE(zDirectory_IsWritable(shared.string().c_str()));
  EXPECT_EQ(ConfigFolderFor(shared.string()), own);
  ASSERT_NO_THROW(SetupTessApi(engine, PSM::SingleLine, LanguageMode::Alphanumeric, "", "", "\\d\\d-\\A\\A",
                               shared.string()));
  EXPECT_EQ(ReadFile(own + "/configs/bazaar"), "user_patterns_file     " + own + "/eng.user-patterns\n");
  EXPECT_EQ(ReadFile(own + "/eng.user-patterns"), "\\d\\d-\\A\\A\n");
  // The engine read the configuration from there.
  std::string patterns;
  EXPECT_TRUE(engine.GetVariableAsString("user_patterns_file", &patterns));
  EXPECT_EQ(patterns, own + "/eng.user-patterns");
  EXPECT_STREQ(engine.GetInitLanguagesAsString(), "eng");
  EXPECT_FALSE(fs::exists(shared / "configs"));

  // Without a pattern the file is emptied there, and the engine is not sent to it.
  EXPECT_EQ(UpdateTessConfigFiles("", shared.string()), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(own + "/configs/bazaar"), "");
  EXPECT_EQ(UpdateTessConfigFiles("\\d", shared.string()), std::vector<std::string>{own + "/configs/bazaar"});
  // A writable folder keeps its files, named as before.
  Install("eng");
  EXPECT_EQ(ConfigFolderFor(folder.string()), folder.string());
}

} // namespace
