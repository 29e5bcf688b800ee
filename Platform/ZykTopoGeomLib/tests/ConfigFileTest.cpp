// Configuration files: a full round trip is bit-identical; a bad file changes nothing and says why.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <gtest/gtest.h>
#include <zApi/zSystemPath.h>
#include <zApiTest/TempDriveRoot.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <topo/TopoTestHooks.h>
#include "SensorFields.h"

namespace fs = std::filesystem;
using ZykTopoTest::ScopedElement;

namespace {

const char* const kConfigFolder = "C:/TlTools/TopoGeom/Configuration";

// Values that do not print short, so that a lossy writer shows.
double Odd(int k, int seed) { return (k + 1) * 0.1 + seed / 3.0 + 1e-13 * k; }

template <class T> uint64_t Bits(T v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  return bits;
}

// Every value the file holds, as read through the C interface and the hooks, bit for bit.
std::vector<uint64_t> Snapshot(ZykElement* e) {
  ZykSensorConfig* c = ZykElement_SensorConfig(e);
  ZykGlobalParams* gp = ZykElement_GlobalParams(e);
  std::vector<uint64_t> s;
  for (int i = 0; i < ZYK_SENSOR_COUNT; ++i) {
    s.push_back(Bits(ZykSensorConfig_SensorMode(c, i)));
    s.push_back(Bits(ZykSensorConfig_SensorType(c, i)));
#define GET(Name, T, member, key, check) s.push_back(Bits(ZykSensorConfig_##Name(c, i)));
    ZYK_SENSOR_VI_FIELDS(GET)
    ZYK_SENSOR_IV_FIELDS(GET)
#undef GET
    const ZykVector3d d = ZykSensorConfig_SensorDimension(c, i);
    const ZykTopoTest::SensorExtras x = ZykTopoTest::SensorExtrasOf(e, i);
    for (double v : {d.X, d.Y, d.Z, x.scanRate}) s.push_back(Bits(v));
    for (float v : {x.colorCorrection.R, x.colorCorrection.G, x.colorCorrection.B}) s.push_back(Bits(v));
    s.push_back(x.cameraMode);
  }
  for (int a = 0; a < ZYK_AXIS_COUNT; ++a) {
#define GET(Name, T, member, key, check) s.push_back(Bits(ZykSensorConfig_##Name(c, a)));
    ZYK_AXIS_FIELDS(GET)
#undef GET
    const BodyCoordRecord r = ZykSensorConfig_AxisCoordinate(c, a);
    for (double v : {r.X, r.Y, r.Z, r.A, r.B}) s.push_back(Bits(v));
  }
  for (int f = 0; f < ZYK_FRAME_COUNT; ++f) {
#define GET(Name, T, member, key, check) s.push_back(Bits(ZykSensorConfig_##Name(c, f)));
    ZYK_FRAME_FIELDS(GET)
#undef GET
    for (int a = 0; a < 6; ++a) {
      s.push_back(Bits(ZykSensorConfig_FrameProfileStartPosition(c, f, a)));
      s.push_back(Bits(ZykSensorConfig_FrameProfileEndPosition(c, f, a)));
    }
  }
  const BodyCoordRecord b = ZykSensorConfig_CalibBodyCoord(c);
  for (double v : {b.X, b.Y, b.Z, b.A, b.B, b.C}) s.push_back(Bits(v));
  s.push_back(Bits(b.mode));
  s.push_back(Bits(ZykSensorConfig_CalibrationStatus(c)));
  for (char ch : std::string(ZykSensorConfig_CalibrationDate(c))) s.push_back(static_cast<unsigned char>(ch));
  s.push_back(Bits(ZykGlobalParams_SensorCount(gp)));
  s.push_back(Bits(ZykGlobalParams_InvertY(gp)));
  s.push_back(Bits(ZykGlobalParams_FrameCount(gp)));
  s.push_back(Bits(ZykGlobalParams_CalibrationBodyType(gp)));
  for (int slot : {0, 2, 1005}) {
    const ZykVector3d v = ZykGlobalParams_CalibrationBody(gp, slot);
    for (double d : {v.X, v.Y, v.Z}) s.push_back(Bits(d));
  }
  for (int code : {3, 40}) {
    s.push_back(Bits(ZykGlobalParams_CalibrationBodyInt(gp, code)));
    s.push_back(Bits(ZykGlobalParams_CalibrationBodyBool(gp, code)));
  }
  return s;
}

template <class T, class Chk> T Pick(int k, int seed, Chk check) {
  T v{};
  if constexpr (std::is_floating_point_v<T>) v = static_cast<T>(Odd(k, seed));
  else v = static_cast<T>((k + seed) % 4);
  if (!check(v)) v = T{1};
  return v;
}

// Writes a different value into everything the file holds; `seed` tells the variants apart.
void FillEverything(ZykElement* e, int seed) {
  ZykSensorConfig* c = ZykElement_SensorConfig(e);
  ZykGlobalParams* gp = ZykElement_GlobalParams(e);
  const int models[] = {1, 22, 33, 46, 47, 51, 53, 0};
  int k = 0;
  for (int i = 0; i < ZYK_SENSOR_COUNT; ++i) {
    ASSERT_EQ(ZykSensorConfig_SetSensorMode(c, i, models[(i + seed) % 8]), zOK);
#define SET_VI(Name, T, member, key, check)                                                            \
  ASSERT_EQ(ZykSensorConfig_Set##Name(c, Pick<T>(k++, seed, [](T& x) { return ZykTopo::Check::check(x); }), i), zOK) << #Name;
#define SET_IV(Name, T, member, key, check)                                                            \
  ASSERT_EQ(ZykSensorConfig_Set##Name(c, i, Pick<T>(k++, seed, [](T& x) { return ZykTopo::Check::check(x); })), zOK) << #Name;
    ZYK_SENSOR_VI_FIELDS(SET_VI)
    ZYK_SENSOR_IV_FIELDS(SET_IV)
    ASSERT_EQ(ZykSensorConfig_SetSensorSizeX(c, Odd(k++, seed), i), zOK);
    ASSERT_EQ(ZykSensorConfig_SetSensorSizeY(c, Odd(k++, seed), i), zOK);
    ASSERT_EQ(ZykSensorConfig_SetSensorSizeZ(c, Odd(k++, seed), i), zOK);
    ASSERT_EQ(ZykSensorConfig_SetSensorScanRate(c, i, Odd(k++, seed)), zOK);
    ASSERT_EQ(ZykSensorConfig_SetCameraMode(c, i, static_cast<unsigned>((i + seed) % 6)), zOK);
    const ZykColorCorrection corr{static_cast<float>(Odd(k, seed)), static_cast<float>(Odd(k + 1, seed)),
                                  static_cast<float>(Odd(k + 2, seed))};
    k += 3;
    ASSERT_EQ(ZykSensorConfig_SetCameraColorCorrection(c, i, corr), zOK);
  }
  for (int i = 0; i < ZYK_AXIS_COUNT; ++i) {
    ZYK_AXIS_FIELDS(SET_IV)
    ZYK_AXIS_COORD_FIELDS(SET_IV)
  }
  for (int i = 0; i < ZYK_FRAME_COUNT; ++i) {
    ZYK_FRAME_FIELDS(SET_IV)
    for (int a = 0; a < 6; ++a) {
      ASSERT_EQ(ZykSensorConfig_SetFrameProfileStartPosition(c, i, a, Odd(k++, seed)), zOK);
      ASSERT_EQ(ZykSensorConfig_SetFrameProfileEndPosition(c, i, a, Odd(k++, seed)), zOK);
    }
  }
#undef SET_VI
#undef SET_IV
  ASSERT_EQ(ZykSensorConfig_SetCalibBodyCoord(c, BodyCoordRecord{Odd(1, seed), Odd(2, seed), Odd(3, seed), Odd(4, seed),
                                                                 Odd(5, seed), Odd(6, seed), seed % 2 ? 14 : 2, 0}),
            zOK);
  // Appended, not `"..." + std::to_string(...)`: GCC 12 misreads that at -O2 on 32-bit targets (-Wrestrict).
  std::string date = "2024-05-0";
  date += std::to_string(seed % 9);
  date += " \"quoted\" \\ done";
  ZykTopoTest::SetCalibration(e, seed, date);
  ASSERT_EQ(ZykGlobalParams_SetSensorCount(gp, 3 + seed % 5), zOK);
  ASSERT_EQ(ZykGlobalParams_SetInvertY(gp, seed % 2, 1), zOK);
  ASSERT_EQ(ZykGlobalParams_SetFrameCount(gp, 2 + seed % 7, 33, 1), zOK);
  ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyType(gp, 1 + seed % 14, ZykGlobalParams_CalibrationBodyTypeEditable(gp)), zOK);
  for (int slot : {0, 2, 1005}) {
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyX(gp, Odd(slot, seed), slot), zOK);
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyY(gp, -Odd(slot + 1, seed), slot), zOK);
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyZ(gp, Odd(slot + 2, seed) * 1e6, slot), zOK);
  }
  for (int code : {3, 40}) {
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyInt(gp, code * 1000 + seed, code), zOK);
    ASSERT_EQ(ZykGlobalParams_SetCalibrationBodyBool(gp, (code + seed) % 2, code), zOK);
  }
}

void WriteText(const std::string& native, const std::string& text) {
  fs::create_directories(fs::path(native).parent_path());
  std::ofstream(native, std::ios::binary) << text;
}

class ZykTopo_ConfigFile : public ::testing::Test {
protected:
  zApiTest::TempDriveRoot root;
  ScopedElement e;
  std::string Native(const std::string& name) const { return root.Native(std::string(kConfigFolder) + "/" + name); }
  std::string Message() const { return ZykGlobalParams_ErrorMessage(e.gp()); }
};

} // namespace

TEST_F(ZykTopo_ConfigFile, SaveChangeEverythingLoadIsBitIdentical) {
  FillEverything(e.get(), 1);
  const std::vector<uint64_t> saved = Snapshot(e.get());
  ASSERT_EQ(ZykGlobalParams_SetCalibCoreName(e.gp(), "RoundTrip"), zOK);
  ASSERT_EQ(ZykElement_StoreSensorConfigration(e.get(), 0), zOK) << Message();
  EXPECT_EQ(ZykGlobalParams_HasErrorMessage(e.gp()), ZYK_MESSAGE_INFO);
  EXPECT_EQ(ZykGlobalParams_IsCalibCoreNameChanged(e.gp()), 0);
  ASSERT_TRUE(fs::is_regular_file(Native("RoundTrip.tgcfg")));

  FillEverything(e.get(), 2);
  const std::vector<uint64_t> changed = Snapshot(e.get());
  ASSERT_EQ(changed.size(), saved.size());
  size_t differing = 0;
  for (size_t i = 0; i < saved.size(); ++i) differing += saved[i] != changed[i];
  EXPECT_GT(differing, saved.size() * 9 / 10) << "the change must touch nearly everything";

  ASSERT_EQ(ZykElement_OpenSensorConfigration(e.get(), (std::string(kConfigFolder) + "/RoundTrip.tgcfg").c_str()), zOK)
      << Message();
  EXPECT_EQ(Snapshot(e.get()), saved);
  EXPECT_EQ(ZykTopoTest::CalibCoreName(e.get()), "RoundTrip");
}

TEST_F(ZykTopo_ConfigFile, AFileWithSomeKeysKeepsTheDefaultsForTheRest) {
  FillEverything(e.get(), 3);
  WriteText(Native("Partial.tgcfg"), "ZykTopoGeomConfig 1\n# a comment\n\nsensors.count = 2\r\nsensor.0.affine.x = 0.5\n");
  ASSERT_EQ(ZykElement_OpenSensorConfigration(e.get(), (std::string(kConfigFolder) + "/Partial.tgcfg").c_str()), zOK)
      << Message();
  ScopedElement fresh;
  ASSERT_EQ(ZykSensorConfig_SetSensorCoordX(fresh.config(), 0.5, 0), zOK);
  ASSERT_EQ(ZykGlobalParams_SetSensorCount(fresh.gp(), 2), zOK);
  EXPECT_EQ(Snapshot(e.get()), Snapshot(fresh.get()));
}

TEST_F(ZykTopo_ConfigFile, AMalformedFileChangesNothingAndSaysWhy) {
  const std::string v = "ZykTopoGeomConfig 1\n";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"no version line", "sensors.count = 2\n"},
      {"other version", "ZykTopoGeomConfig 2\nsensors.count = 2\n"},
      {"no '='", v + "sensors.count 2\n"},
      {"empty key", v + " = 2\n"},
      {"unknown key", v + "sensors.cuont = 2\n"},
      {"key twice", v + "sensors.count = 2\nsensors.count = 3\n"},
      {"trailing junk in a number", v + "sensor.0.affine.x = 1.5x\n"},
      {"empty value", v + "sensor.0.affine.x =\n"},
      {"coordinate mode out of range", v + "sensor.1.rigid.mode = 9\n"},
      {"sensor count above the maximum", v + "sensors.count = 17\n"},
      {"unknown sensor model", v + "sensor.2.model = 25\n"},
      {"unterminated text", v + "calibration.date = \"2024\n"},
      {"text with a stray quote", v + "calibration.date = \"a\"b\"\n"},
      {"malformed body slot key", v + "body.slot.x.y = 1\n"},
      {"body slot with a bad axis", v + "body.slot.3.w = 1\n"},
      {"NUL byte", v + std::string("sensors.count = 2\0\n", 19)},
      {"a valid line after a bad one", v + "sensor.0.affine.x = nope\nsensors.count = 2\n"},
  };
  FillEverything(e.get(), 4);
  const std::vector<uint64_t> before = Snapshot(e.get());
  for (const Case& c : cases) {
    WriteText(Native("Bad.tgcfg"), c.text);
    EXPECT_EQ(ZykElement_OpenSensorConfigration(e.get(), (std::string(kConfigFolder) + "/Bad.tgcfg").c_str()), zERROR_FORMAT)
        << c.what;
    EXPECT_EQ(ZykGlobalParams_HasErrorMessage(e.gp()), ZYK_MESSAGE_ERROR) << c.what;
    EXPECT_NE(Message().find("malformed"), std::string::npos) << c.what << ": " << Message();
    EXPECT_EQ(Snapshot(e.get()), before) << c.what;
  }
}

TEST_F(ZykTopo_ConfigFile, AMissingFileChangesNothing) {
  FillEverything(e.get(), 5);
  const std::vector<uint64_t> before = Snapshot(e.get());
  EXPECT_EQ(ZykElement_OpenSensorConfigration(e.get(), "C:/TlTools/TopoGeom/Configuration/Gone.tgcfg"), zERROR_NOT_FOUND);
  EXPECT_EQ(ZykGlobalParams_HasErrorMessage(e.gp()), ZYK_MESSAGE_ERROR);
  EXPECT_NE(Message().find("Gone"), std::string::npos);
  EXPECT_EQ(ZykElement_OpenSensorConfigration(e.get(), ""), zERROR_PARAMETER);
  EXPECT_EQ(ZykElement_OpenSensorConfigration(e.get(), nullptr), zERROR_PARAMETER);
  EXPECT_EQ(Snapshot(e.get()), before);
}

TEST_F(ZykTopo_ConfigFile, StoreWritesWholeOrNothing) {
  ASSERT_EQ(ZykElement_StoreSensorConfigration(e.get(), 0), zERROR_NOT_READY) << "no name set yet";
  ASSERT_EQ(ZykGlobalParams_SetCalibCoreName(e.gp(), "Blocked"), zOK);
  // A folder where the file would go: the rename cannot put the file in place.
  fs::create_directories(Native("Blocked.tgcfg"));
  EXPECT_EQ(ZykElement_StoreSensorConfigration(e.get(), 0), zERROR_IO);
  EXPECT_EQ(ZykGlobalParams_HasErrorMessage(e.gp()), ZYK_MESSAGE_ERROR);
  EXPECT_EQ(ZykGlobalParams_IsCalibCoreNameChanged(e.gp()), 1) << "a failed store commits nothing";
  for (const auto& entry : fs::directory_iterator(root.Native(kConfigFolder)))
    EXPECT_EQ(entry.path().filename(), "Blocked.tgcfg") << "no temporary file is left behind";
  EXPECT_EQ(ZykElement_StoreSensorConfigration(e.get(), 1), zERROR_PARAMETER);
}

TEST_F(ZykTopo_ConfigFile, StoredFileIsTheEnginesTextFormat) {
  ASSERT_EQ(ZykSensorConfig_SetSensorCoordX(e.config(), 0.1, 0), zOK);
  ASSERT_EQ(ZykGlobalParams_SetCalibCoreName(e.gp(), "Text"), zOK);
  ASSERT_EQ(ZykElement_StoreSensorConfigration(e.get(), 0), zOK);
  std::ifstream in(Native("Text.tgcfg"));
  std::string first, line;
  std::getline(in, first);
  EXPECT_EQ(first, "ZykTopoGeomConfig 1");
  bool found = false;
  while (std::getline(in, line)) found = found || line == "sensor.0.affine.x = 0.1";
  EXPECT_TRUE(found) << "doubles in their shortest exact form";
}

TEST_F(ZykTopo_ConfigFile, CalibrationFileLoadsOnlyTheCalibrationPart) {
  const std::string folder = "C:/TlTools/TopoGeom/External";
  WriteText(root.Native(folder + "/Body.tgcal"),
            "ZykTopoGeomConfig 1\nbody.type = 14\nbody.coord.x = 2.5\nbody.slot.7.z = 3\ncalibration.date = \"today\"\n");
  ASSERT_EQ(ZykSensorConfig_SetSensorCoordX(e.config(), 9.0, 0), zOK);
  ASSERT_EQ(ZykElement_LoadCalibrationParams(e.get(), (folder + "/Body.tgcal").c_str()), zOK) << Message();
  EXPECT_EQ(ZykGlobalParams_CalibrationBodyType(e.gp()), 14);
  EXPECT_EQ(ZykSensorConfig_CalibBodyCoord(e.config()).X, 2.5);
  EXPECT_EQ(ZykGlobalParams_CalibrationBody(e.gp(), 7).Z, 3);
  EXPECT_STREQ(ZykSensorConfig_CalibrationDate(e.config()), "today");
  EXPECT_EQ(ZykSensorConfig_SensorCoordX(e.config(), 0), 9.0) << "sensor values are not the calibration's";

  WriteText(root.Native(folder + "/Sensor.tgcal"), "ZykTopoGeomConfig 1\nbody.type = 2\nsensors.count = 4\n");
  EXPECT_EQ(ZykElement_LoadCalibrationParams(e.get(), (folder + "/Sensor.tgcal").c_str()), zERROR_FORMAT);
  EXPECT_EQ(ZykGlobalParams_CalibrationBodyType(e.gp()), 14);
}

// Calibration files in a folder named in Latin, Greek and CJK letters at once (no ANSI code page of
// Windows holds them) are read through the system's path.
TEST_F(ZykTopo_ConfigFile, CalibrationFilesInAFolderNamedInAnyScript) {
  const std::string folder = "C:/TlTools/TopoGeom/External/Prüfung Δοκιμή 測定";
  const fs::path native = zApi::SystemPath(root.Native(folder));
  fs::create_directories(native);
  std::ofstream(native / zApi::SystemPath("Körper 測.tgcal"), std::ios::binary)
      << "ZykTopoGeomConfig 1\nbody.type = 14\nbody.coord.x = 2.5\n";
  ASSERT_EQ(ZykElement_LoadCalibrationParams(e.get(), (folder + "/Körper 測.tgcal").c_str()), zOK) << Message();
  EXPECT_EQ(ZykSensorConfig_CalibBodyCoord(e.config()).X, 2.5);
  std::ofstream(native / zApi::SystemPath("Lage ü.cmm"), std::ios::binary) << "1 2 3\t4 5 6\n";
  ASSERT_EQ(ZykElement_ImportCalibrationParams(e.get(), (folder + "/Lage ü.cmm").c_str(), 64), zOK) << Message();
  EXPECT_EQ(ZykSensorConfig_CalibBodyCoord(e.config()).X, 1);
}

TEST_F(ZykTopo_ConfigFile, ImportsACmmPlacement) {
  const std::string folder = "C:/TlTools/TopoGeom/External";
  struct Case {
    const char* file;
    std::string text;
    int type;
    zStatus status;
    BodyCoordRecord want;
  } cases[] = {
      {"a.cmm", "1 2 3\t4 5 6\n", 64, zOK, {1, 2, 3, 4, 5, 6, 0, 0}},
      {"b.csv", "1.5,2,3,4,5,6,14\r\n", 128, zOK, {1.5, 2, 3, 4, 5, 6, 14, 0}},
      {"c.cmm", "1 2 3\n", 64, zERROR_FORMAT, {}},
      {"d.cmm", "1 2 3 4 5 6 3.5\n", 64, zERROR_FORMAT, {}},
      {"e.cmm", "1 2 3 4 5 6 99\n", 64, zERROR_FORMAT, {}},
      {"f.cmm", "1 2 3 4 5 6 0 8\n", 64, zERROR_FORMAT, {}},
      {"g.cmm", "1 2 x 4 5 6\n", 64, zERROR_FORMAT, {}},
      {"h.cmm", "1 2 3 4 5 6\n", 32, zERROR_PARAMETER, {}},
  };
  for (const Case& c : cases) {
    ScopedElement fresh;
    WriteText(root.Native(folder + "/" + c.file), c.text);
    const BodyCoordRecord before = ZykSensorConfig_CalibBodyCoord(fresh.config());
    EXPECT_EQ(ZykElement_ImportCalibrationParams(fresh.get(), (folder + "/" + c.file).c_str(), c.type), c.status) << c.file;
    const BodyCoordRecord got = ZykSensorConfig_CalibBodyCoord(fresh.config());
    const BodyCoordRecord want = c.status == zOK ? c.want : before;
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << c.file;
    EXPECT_EQ(ZykGlobalParams_HasErrorMessage(fresh.gp()), c.status == zOK ? ZYK_MESSAGE_INFO : ZYK_MESSAGE_ERROR);
  }
}
