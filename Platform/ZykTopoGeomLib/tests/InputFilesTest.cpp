// Input-file slots: folder listing, sorting, current file and file types.
#include <filesystem>
#include <fstream>
#include <string>
#include <gtest/gtest.h>
#include <zApi/zArray.h>
#include <zApi/zString.h>
#include <zApiTest/TempDriveRoot.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <topo/TopoTestHooks.h>

namespace fs = std::filesystem;

namespace {

// Copies the text of each entry, read as a zString, into a vector in list order.
std::vector<std::string> Names(zArrayList list) {
  std::vector<std::string> out;
  for (size_t i = 0; i < zArrayList_Count(list); ++i)
    out.emplace_back(zString_Text(*static_cast<zString*>(zArrayList_At(list, i))));
  return out;
}

class ZykTopo_InputFiles : public ::testing::Test {
protected:
  zApiTest::TempDriveRoot root;
  ZykTopoTest::ScopedElement e;
  // Creates the slot's folder if needed and writes a one-byte file into it.
  void Touch(int slot, const std::string& name) {
    const std::string folder = ZYKElementInputFiles_Directory(ZykElement_InputFiles(e.get(), slot));
    fs::create_directories(root.Native(folder));
    std::ofstream(root.Native(folder + "/" + name)) << "x";
  }
};

} // namespace

TEST_F(ZykTopo_InputFiles, SlotsHaveTheirOwnFolders) {
  // Slots 0, 2 and 5 each have their own folder under C:/TlTools/TopoGeom.
  EXPECT_STREQ(ZYKElementInputFiles_Directory(ZykElement_InputFiles(e.get(), 0)), "C:/TlTools/TopoGeom/External");
  EXPECT_STREQ(ZYKElementInputFiles_Directory(ZykElement_InputFiles(e.get(), 2)), "C:/TlTools/TopoGeom/Configuration");
  EXPECT_STREQ(ZYKElementInputFiles_Directory(ZykElement_InputFiles(e.get(), 5)), "C:/TlTools/TopoGeom/Reference");
}

TEST_F(ZykTopo_InputFiles, SetupListsTheFolderSortedByName) {
  ZYKElementInputFiles* files = ZykElement_InputFiles(e.get(), 0);
  EXPECT_EQ(ZYKElementInputFiles_FileNameList(files), nullptr) << "no list before the first setup";
  // The first Setup creates the folder, which then lists as empty.
  ASSERT_EQ(ZYKElementInputFiles_Setup(files), zOK) << "a missing folder is made";
  EXPECT_TRUE(fs::is_directory(root.Native("C:/TlTools/TopoGeom/External")));
  EXPECT_EQ(zArrayList_Count(ZYKElementInputFiles_FileNameList(files)), 0u);
  for (const char* name : {"b.stl", "A.obj", "a.ply", "c.txt"}) Touch(0, name);
  // A folder with a mesh-like name must not be listed, because only files are.
  fs::create_directories(root.Native("C:/TlTools/TopoGeom/External/folder.stl"));
  ASSERT_EQ(ZYKElementInputFiles_Setup(files), zOK);
  // Slot 0 takes files of every extension, c.txt included, and A.obj sorts before a.ply.
  EXPECT_EQ(Names(ZYKElementInputFiles_FileNameList(files)), (std::vector<std::string>{"A.obj", "a.ply", "b.stl", "c.txt"}));
}

TEST_F(ZykTopo_InputFiles, ConfigurationSlotListsOnlyConfigurations) {
  // Slot 2 keeps only .tgcfg files, matched regardless of case, so Two.TGCFG is listed.
  for (const char* name : {"One.tgcfg", "notes.txt", "Two.TGCFG", "mesh.stl"}) Touch(2, name);
  ZYKElementInputFiles* files = ZykElement_InputFiles(e.get(), 2);
  ASSERT_EQ(ZYKElementInputFiles_Setup(files), zOK);
  EXPECT_EQ(Names(ZYKElementInputFiles_FileNameList(files)), (std::vector<std::string>{"One.tgcfg", "Two.TGCFG"}));
}

TEST_F(ZykTopo_InputFiles, CurrentFilePathExistenceAndType) {
  struct Case {
    const char* name;
    int type;
  } cases[] = {{"a.stl", 1},   {"b.OBJ", 4},     {"c.ply", 8},     {"d.bmp", 16},      {"e.xyz", 32},
               {"f.cmm", 64},  {"g.csv", 128},   {"h.tgcal", 512}, {"i.png", 16384},   {"j.tif", 32768},
               {"k.tiff", 32768}, {"l.raw", 65536}, {"m.txt", 0},  {"noextension", 0}};
  for (const Case& c : cases) Touch(0, c.name);
  ZYKElementInputFiles* files = ZykElement_InputFiles(e.get(), 0);
  ASSERT_EQ(ZYKElementInputFiles_Setup(files), zOK);
  // Until an index is set there is no current file: the path is empty, it does not exist, and its
  // type is 0.
  EXPECT_EQ(ZYKElementInputFiles_PathNameExists(files), 0);
  EXPECT_STREQ(ZYKElementInputFiles_PathName(files), "");
  EXPECT_EQ(ZYKElementInputFiles_FileType(files), 0);
  const std::vector<std::string> names = Names(ZYKElementInputFiles_FileNameList(files));
  for (const Case& c : cases) {
    // The index is looked up by name, so the loop does not depend on the sort order.
    const auto at = std::find(names.begin(), names.end(), c.name) - names.begin();
    ASSERT_EQ(ZYKElementInputFiles_SetCurrentFileIndex(files, static_cast<int>(at)), zOK);
    EXPECT_EQ(ZYKElementInputFiles_FileType(files), c.type) << c.name;
    EXPECT_EQ(std::string(ZYKElementInputFiles_PathName(files)), std::string("C:/TlTools/TopoGeom/External/") + c.name);
    EXPECT_EQ(ZYKElementInputFiles_PathNameExists(files), 1);
  }
  // Indices run from 0 to size - 1, so both size and -1 are refused.
  EXPECT_EQ(ZYKElementInputFiles_SetCurrentFileIndex(files, static_cast<int>(names.size())), zERROR_RANGE);
  EXPECT_EQ(ZYKElementInputFiles_SetCurrentFileIndex(files, -1), zERROR_RANGE);
  // The current file may vanish behind the engine's back.
  fs::remove(root.Native("C:/TlTools/TopoGeom/External/noextension"));
  // The last current file is noextension, and PathNameExists reflects its removal from disk.
  EXPECT_EQ(ZYKElementInputFiles_PathNameExists(files), 0);
  ASSERT_EQ(ZYKElementInputFiles_SetOutputSufaceType(files), zOK);
  // noextension has type 0, and slot 0's output surface type becomes that value.
  EXPECT_EQ(ZykTopoTest::OutputSurfaceType(e.get(), 0), 0);
  ASSERT_EQ(ZYKElementInputFiles_SetCurrentFileIndex(files, 0), zOK);
  ASSERT_EQ(ZYKElementInputFiles_SetOutputSufaceType(files), zOK);
  // After index 0 is selected, the output surface type follows that file's type.
  EXPECT_EQ(ZykTopoTest::OutputSurfaceType(e.get(), 0), ZYKElementInputFiles_FileType(files));
}

TEST_F(ZykTopo_InputFiles, SetupClearsTheCurrentFile) {
  Touch(5, "r.txt");
  ZYKElementInputFiles* files = ZykElement_InputFiles(e.get(), 5);
  ASSERT_EQ(ZYKElementInputFiles_Setup(files), zOK);
  ASSERT_EQ(ZYKElementInputFiles_SetCurrentFileIndex(files, 0), zOK);
  ASSERT_EQ(ZYKElementInputFiles_Setup(files), zOK);
  // A second Setup drops the current file, so the path is empty again.
  EXPECT_STREQ(ZYKElementInputFiles_PathName(files), "");
}

TEST_F(ZykTopo_InputFiles, DirectoryChangesAreReportedPerSlotUntilReset) {
  ZykGlobalParams* gp = e.gp();
  // No slot reports a change at first.
  EXPECT_EQ(ZykGlobalParams_DirChanged(gp, 2), 0);
  ZykTopoTest::SetDirectory(e.get(), 2, "D:/Elsewhere");
  EXPECT_EQ(ZykGlobalParams_DirChanged(gp, 2), 1);
  // The change is kept per slot, so slot 0 stays unchanged.
  EXPECT_EQ(ZykGlobalParams_DirChanged(gp, 0), 0);
  EXPECT_STREQ(ZYKElementInputFiles_Directory(ZykElement_InputFiles(e.get(), 2)), "D:/Elsewhere");
  EXPECT_EQ(ZykGlobalParams_ResetDirChange(gp, 2), zOK);
  EXPECT_EQ(ZykGlobalParams_DirChanged(gp, 2), 0);
  // Slot 3 is refused with zERROR_PARAMETER.
  EXPECT_EQ(ZykGlobalParams_ResetDirChange(gp, 3), zERROR_PARAMETER);
}
