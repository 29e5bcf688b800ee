// Fixtures of the surface data load tests: the tool in the host harness, files written into a
// temporary folder, and what the tool sent.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include <host/HostTestSupport.h>
#include "SurfaceDataLoad.h"
#include "SurfaceImage.h"
#include "ToolRunner.h"
#include <zApi/zSystemPath.h>
#include <zApiTest/TempDriveRoot.h>

namespace LoadTesting {

namespace fs = std::filesystem;

class ProbeLoad : public Nd::Tools::SurfaceDataLoad {
public:
  SurfaceDataLoadParams& LoadParams() { return params; }
};

// A small surface: 3 x 2 with a null point, offset (1.25, -2.5, 0.75), scale (0.1, 0.2, 0.001).
TlPryx::SurfaceImage SmallSurface(bool withIntensity, int16_t first = 10);
void WriteSrf(const fs::path& file, const TlPryx::SurfaceImage& surface);
// prefix + number + suffix (no number when it is negative). Built by appending: GCC 12 warns falsely
// about overlapping copies in chains of string additions.
std::string NumberedName(const char* prefix, int number, const char* suffix);

struct LoadHarness {
  LoadHarness();
  // A parameter change; answers the tool's failure status, 1 when it went through.
  int Set(const std::string& path, const TlPryx::Json& value);
  void Local(const fs::path& folder); // LocalMode on, FolderPathLocal
  // One input set; answers the tool's failure status, 1 when it ran.
  int Run();
  double LastStatus() const;
  size_t Count(const std::string& output) const { return runner->RecordedOn(output).size(); }
  TlPryx::SurfaceImage LastSurface() const;
  zObject LastMessage(const std::string& output) const;
  std::vector<std::string> UserErrors() const;
  // Information lines the tool logged that begin with `prefix`.
  size_t InfoLines(const std::string& prefix) const;
  ProbeLoad& Tool() { return *tool; }
  Nd::Tools::SurfaceDataLoad::LocalFileLoadTool& LocalGroup() { return tool->LoadParams().loadFileLocal; }

  TlPryxTest::TempDir dir;
  // Drive paths ("C:/TlTools/SurfaceData") and the workspace land in the temporary folder.
  zApiTest::TempDriveRoot drives;
  TlPryxTest::ScopedEnv workspace{"TLPRYX_WORKSPACE", zApi::PathText(dir / "workspace")};
  std::shared_ptr<ProbeLoad> tool;
  std::unique_ptr<TlPryx::ToolRunner> runner;
  std::string lastError;
};

} // namespace LoadTesting
