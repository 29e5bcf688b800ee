// The external-file list: loads by file type, scaling members, colour coding, and the mended faults
// (a file is selected only after its load succeeded; the rescaling lives for the loading update only;
// long names).
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <zApiTest/ScopedVariable.h>
#include <zApiTest/TempDriveRoot.h>
#include <TlNdTopoGeomIO/Def/ExternalFileList.h>
#include "DefTestSupport.h"

namespace fs = std::filesystem;
using namespace TgIoTest;
using namespace TgIoExternalFileList;

namespace {
// The drive path the list scans, loads from and deletes in; tests place files there through
// root.Native, and the folder-error test expects this path in its message.
const std::string kFolder = "C:/TlTools/TopoGeom/External";
// An ASCII STL solid with two facets, so a successful load gives the engine a mesh of two
// triangles; "not a mesh" bytes are the failing counterpart.
const char* const kTetra =
    "solid t\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n  endloop\n endfacet\n"
    " facet normal 0 0 0\n  outer loop\n   vertex 0 0 0\n   vertex 0 1 0\n   vertex 0 0 1\n  endloop\n endfacet\n"
    "endsolid t\n";
} // namespace

// Each test gets a fresh engine element from EngineTest, its own temporary drive root and a new
// FileNameList, so no file or selection carries over between tests.
class TgIo_ExternalFileList : public EngineTest {
protected:
  // Native turns a drive path such as kFolder into the file-system path the list uses, so every
  // Put lands where the list looks.
  zApiTest::TempDriveRoot root;
  FileNameList list;

  // The folder is created first because ofstream does not create directories; binary mode writes
  // the bytes unchanged.
  void Put(const std::string& name, const std::string& bytes) {
    fs::create_directories(root.Native(kFolder));
    std::ofstream(root.Native(kFolder + "/" + name), std::ios::binary) << bytes;
  }
  // The choice value of `name` after a refresh.
  unsigned ChoiceOf(const std::string& name) {
    // Treats an option's position as its choice value, with "Not Used" at 0 followed by the file
    // names; a name that is not listed gives texts.size(), one past the last option.
    const auto texts = OptionTexts(list.flieList);
    return static_cast<unsigned>(std::find(texts.begin(), texts.end(), name) - texts.begin());
  }
  // Reproduces the user's steps: an optional Refresh rebuilds the file options from the folder, a
  // Load update switches the mode, and only the update after the choice loads the file, so its
  // result is the load's result.
  bool LoadFile(const std::string& name, bool refresh = true) {
    if (refresh) {
      list.operation = OperationRefresh;
      list.UpdateParamAttrs(element());
    }
    list.operation = OperationLoad;
    list.UpdateParamAttrs(element());
    // The choice is set between the Load update and the loading update; the journal in each test
    // therefore records the load call on the last update.
    list.flieList = ChoiceOf(name);
    return list.UpdateParamAttrs(element());
  }
};

// Value 2 is not among the operation options, and fileName is the third member; only fileName is
// shown before any file is loaded.
TEST_F(TgIo_ExternalFileList, Construction) {
  EXPECT_EQ(list.operation.Get(), OperationRefresh);
  EXPECT_EQ(OptionValues(list.operation), (std::vector<int64_t>{0, 1, 3, 4, 5}));
  EXPECT_TRUE(Hidden(list.flieList));
  EXPECT_FALSE(Hidden(list.fileName));
  EXPECT_TRUE(Hidden(list.colorCoding));
  EXPECT_TRUE(Hidden(list.imageZoom));
  EXPECT_TRUE(Hidden(list.scalingFactor));
  EXPECT_EQ(list.imageZoom.Units(), "px/mm");
  EXPECT_EQ(list.Members()[2]->Key(), "fileName");
}

TEST_F(TgIo_ExternalFileList, MeshLoadsThroughTheEngine) {
  Put("part.stl", kTetra);
  // Opened after Put, so it records only the calls made by the load.
  ZykTopoTest::EngineJournal journal;
  EXPECT_TRUE(LoadFile("part.stl"));
  EXPECT_EQ(CallsTo(journal, "ZykElement_LoadMeshFile").size(), 1u);
  EXPECT_EQ(ZykTopoTest::MeshOf(element()).triangleCount, 2u);
  // fileName is the base name without the extension, and a successful load returns the operation
  // to Normal.
  EXPECT_EQ(list.fileName.Get(), "part");
  EXPECT_TRUE(Hidden(list.imageZoom));
  EXPECT_TRUE(Hidden(list.scalingFactor));
  EXPECT_EQ(list.operation.Get(), OperationNormal);
}

TEST_F(TgIo_ExternalFileList, ScalingMembersFollowTheFileType) {
  // For each file type: whether zoom and factor are shown, and the rescaling flag the engine holds
  // after the load; only .xyz uses the factor and rescaling (1), image and raw types show only the
  // zoom.
  struct Case {
    const char* name;
    bool zoom, factor;
    int useRescaling;
  } cases[] = {{"cloud.xyz", false, true, 1}, {"image.bmp", true, false, 0}, {"image.png", true, false, 0},
               {"image.tif", true, false, 0}, {"raw.raw", true, false, 0}};
  for (const Case& c : cases) Put(c.name, "data");
  for (const Case& c : cases) {
    // A fresh journal per case, so the SetImageZoom check below covers this case's load alone.
    ZykTopoTest::EngineJournal journal;
    // The user's factor reaches the engine with the update that loads the file.
    list.operation = OperationRefresh;
    ASSERT_TRUE(list.UpdateParamAttrs(element()));
    // Set after the refresh and before the load; for .xyz the engine's rescaling factor then holds
    // 2.5 in X and Z.
    list.scalingFactor = 2.5;
    ASSERT_TRUE(LoadFile(c.name, false)) << c.name;
    EXPECT_EQ(!Hidden(list.imageZoom), c.zoom) << c.name;
    EXPECT_EQ(!Hidden(list.scalingFactor), c.factor) << c.name;
    EXPECT_EQ(ZykTopoTest::UseRescaling(element()), c.useRescaling) << c.name;
    if (c.factor) {
      const ZykVector3d f = ZykGlobalParams_RescalingFactor(gp());
      EXPECT_EQ(f.X, 2.5);
      EXPECT_EQ(f.Z, 2.5);
    }
    // Zoom is written even for types that hide it, such as .xyz.
    EXPECT_FALSE(CallsTo(journal, "ZykGlobalParams_SetImageZoom").empty()) << "zoom is written every time";
  }
}

// Loading .xyz turns rescaling on; a following Normal update turns it off but keeps the name and
// visibility, and a Refresh turns it off and clears the name.
TEST_F(TgIo_ExternalFileList, RescalingLivesForTheUpdateThatLoadedTheFile) {
  Put("cloud.xyz", "data");
  ASSERT_TRUE(LoadFile("cloud.xyz"));
  ASSERT_EQ(ZykTopoTest::UseRescaling(element()), 1);
  list.operation = OperationNormal;
  ASSERT_TRUE(list.UpdateParamAttrs(element()));
  EXPECT_EQ(ZykTopoTest::UseRescaling(element()), 0) << "every update starts without rescaling";
  EXPECT_FALSE(Hidden(list.scalingFactor)) << "the members keep the visibility of the last load";
  EXPECT_EQ(list.fileName.Get(), "cloud");
  ASSERT_TRUE(LoadFile("cloud.xyz"));
  EXPECT_EQ(ZykTopoTest::UseRescaling(element()), 1);
  list.operation = OperationRefresh;
  ASSERT_TRUE(list.UpdateParamAttrs(element()));
  EXPECT_EQ(ZykTopoTest::UseRescaling(element()), 0);
  EXPECT_EQ(list.fileName.Get(), "") << "refresh clears the selection";
}

// A failed load leaves the name of the last good file and keeps the operation at Load instead of
// returning to Normal; the element still holds good.stl's mesh afterwards.
TEST_F(TgIo_ExternalFileList, FailedLoadSelectsNothing) {
  Put("good.stl", kTetra);
  Put("bad.stl", "not a mesh");
  ASSERT_TRUE(LoadFile("good.stl"));
  EXPECT_FALSE(LoadFile("bad.stl", false));
  EXPECT_EQ(list.fileName.Get(), "good");
  EXPECT_EQ(list.operation.Get(), OperationLoad);
  // The next update that reaches set-attributes still names the loaded file.
  list.operation = OperationNormal;
  ASSERT_TRUE(list.UpdateParamAttrs(element()));
  EXPECT_EQ(list.fileName.Get(), "good");
  EXPECT_EQ(ZykTopoTest::MeshOf(element()).source, kFolder + "/good.stl");
}

// 150 characters: the base name comes back whole, with no cut.
TEST_F(TgIo_ExternalFileList, BaseNameHasNoLengthLimit) {
  const std::string name(150, 'm');
  Put(name + ".stl", kTetra);
  ASSERT_TRUE(LoadFile(name + ".stl"));
  EXPECT_EQ(list.fileName.Get(), name);
}

// For raw images the colour coding is shown and its mode (4) becomes sensor 0's camera mode; for
// .bmp it is hidden and no camera-mode call appears during that load.
TEST_F(TgIo_ExternalFileList, RawColourImagesShowAndWriteTheColourCoding) {
  Put("raw.raw", "data");
  Put("image.bmp", "data");
  list.colorCoding.mode = 4;
  ASSERT_TRUE(LoadFile("raw.raw"));
  EXPECT_FALSE(Hidden(list.colorCoding));
  EXPECT_EQ(ZykTopoTest::SensorExtrasOf(element(), 0).cameraMode, 4u);
  list.colorCoding.mode = 2;
  ZykTopoTest::EngineJournal journal;
  ASSERT_TRUE(LoadFile("image.bmp"));
  EXPECT_TRUE(Hidden(list.colorCoding));
  EXPECT_TRUE(CallsTo(journal, "ZykSensorConfig_SetCameraMode").empty());
}

// Choosing 0 ("Not Used") after a Load update clears the name and still reports success, but the
// operation stays at Load.
TEST_F(TgIo_ExternalFileList, NotUsedClearsTheNameAndKeepsLoad) {
  Put("part.stl", kTetra);
  ASSERT_TRUE(LoadFile("part.stl"));
  list.operation = OperationLoad;
  list.UpdateParamAttrs(element());
  list.flieList = 0;
  EXPECT_TRUE(list.UpdateParamAttrs(element()));
  EXPECT_EQ(list.fileName.Get(), "");
  EXPECT_EQ(list.operation.Get(), OperationLoad);
}

// With Delete active, choosing b.stl removes the file from disk, clears the selection and rebuilds
// the options from what is left.
TEST_F(TgIo_ExternalFileList, DeleteClearsTheSelection) {
  Put("a.stl", kTetra);
  Put("b.stl", kTetra);
  ASSERT_TRUE(LoadFile("a.stl"));
  list.operation = OperationDelete;
  list.UpdateParamAttrs(element());
  list.flieList = ChoiceOf("b.stl");
  EXPECT_TRUE(list.UpdateParamAttrs(element()));
  EXPECT_FALSE(fs::exists(root.Native(kFolder + "/b.stl")));
  EXPECT_EQ(list.fileName.Get(), "");
  EXPECT_EQ(OptionTexts(list.flieList), (std::vector<std::string>{"Not Used", "a.stl"}));
}

// Get takes the zoom as written and the factor's Z component: {1, 2, 4} gives 4.
TEST_F(TgIo_ExternalFileList, GetReadsTheScalingValues) {
  ASSERT_EQ(ZykGlobalParams_SetImageZoom(gp(), 3.5), zOK);
  ASSERT_EQ(ZykGlobalParams_SetRescalingFactor(gp(), ZykVector3d{1, 2, 4}), zOK);
  list.GetParamAttrs(element());
  EXPECT_EQ(list.imageZoom.Get(), 3.5);
  EXPECT_EQ(list.scalingFactor.Get(), 4);
  // Without the external-files input slot, a fresh list keeps its default zoom of 1.0 and its
  // update reports failure.
  ZykTopoTest::DropInputSlot(element(), ZYK_FILES_EXTERNAL);
  FileNameList other;
  other.GetParamAttrs(element());
  EXPECT_EQ(other.imageZoom.Get(), 1.0) << "without the slot nothing is read";
  EXPECT_FALSE(other.UpdateParamAttrs(element()));
}

// A folder the list cannot make says which, as this machine has it: a file in its way, or a home folder
// that cannot be written, where the drives lie without ZAPI_DRIVE_ROOT.
TEST_F(TgIo_ExternalFileList, AFolderThatCannotBeMadeIsNamed) {
  // On Windows the drive paths are the machine's own, shared by every test running beside this one.
  if (fs::path::preferred_separator != '/') GTEST_SKIP() << "a file in C:/TlTools would stand in other tests' way";
  // A plain file named TopoGeom stands where a folder must go, so creating kFolder fails and
  // GetParamAttrs throws zERROR_IO naming the native path.
  fs::create_directories(root.Native("C:/TlTools"));
  std::ofstream(root.Native("C:/TlTools/TopoGeom")) << "in the way";
  auto error = Tl::Testing::CatchTlException([&] { list.GetParamAttrs(element()); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Status(), zERROR_IO);
  EXPECT_EQ(error->Origin(), "TgIoExternalFileList::FileNameList::GetParamAttrs");
  EXPECT_NE(error->Text().find("'" + root.Native(kFolder) + "'"), std::string::npos) << error->what();
  EXPECT_NE(error->Text().find("cannot be made or read"), std::string::npos) << error->what();
  // Removed so that the second case fails only because of the home folder.
  fs::remove(root.Native("C:/TlTools/TopoGeom"));
  // HOME points at a file; with ZAPI_DRIVE_ROOT unset while these variables live, the drives lie
  // under HOME/.zapi-drives, which cannot be made, and the message gives that path together with
  // kFolder.
  const std::string home = root.Root() + "/home";
  std::ofstream(home) << "not a folder";
  const zApiTest::ScopedVariable drives("ZAPI_DRIVE_ROOT", nullptr), user("HOME", home);
  error = Tl::Testing::CatchTlException([&] { list.GetParamAttrs(element()); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Text(), "the folder '" + home + "/.zapi-drives/C/TlTools/TopoGeom/External' (" + kFolder +
                               ") cannot be made or read");
}
