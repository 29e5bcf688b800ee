// A step's values in every order, through the host's tool runner as tlpryx gives them: each order
// loads the same surface with every value the step gives, or fails before any input set naming the
// key whose value cannot hold. The tool fills the Custom Config values from the file chosen and
// switches Custom Config off for a file with placement tags; a folder or format chosen later moves the
// file: none of that may leave a value other than the one given.
#include <algorithm>
#include <numeric>
#include <optional>
#include <gmock/gmock.h>
#include <tiffio.h>

#include <host/ToolHarness.h>

#include "LoadFixtures.h"
#include "surfacefiles/SurfaceFiles.h"

namespace {

using namespace LoadTesting;
using TlPryx::Json;

struct Outcome {
  std::optional<TlPryx::SurfaceImage> surface; // what the one input set sent
  std::string error;                           // or why the step could not start
};

// A new tool given `values` in `order` (after `first`), then one input set.
Outcome LoadInOrder(const HostTesting::Settings& first, const HostTesting::Settings& values,
                    const std::vector<size_t>& order) {
  HostTesting::Settings ordered = first;
  for (const size_t i : order) ordered.push_back(values[i]);
  auto tool = std::make_shared<ProbeLoad>();
  TlPryx::ToolRunner runner(tool, TlPryx::RunnerOptions{"load"});
  runner.Init();
  Outcome outcome;
  try {
    runner.SetParams(ordered);
  } catch (const TlPryx::HostError& e) {
    outcome.error = e.what();
    return outcome;
  }
  runner.Start();
  Tl::Object pace;
  TvSurfaceMsg_Construct(pace.Out(), z16s_Type(), 0, 0, 0, nullptr);
  std::vector<TlPipe::Tools::MessageInput> set;
  set.push_back({"StreamInput", {}});
  set.back().messages.push_back(std::move(pace));
  runner.ProcessInputSet(std::move(set));
  if (runner.RecordedOn("Surface").empty()) return outcome;
  outcome.surface = TlPryx::SurfaceFromMessage(runner.RecordedOn("Surface").back()->message.Get());
  return outcome;
}

std::string OrderText(const HostTesting::Settings& values, const std::vector<size_t>& order) {
  std::string text;
  for (const size_t i : order) text += values[i].first + " ";
  return text;
}

struct SurfaceDataLoad_ValueOrder : ::testing::Test {
  SurfaceDataLoad_ValueOrder() { fs::create_directories(dir / "data"); }
  TlPryxTest::TempDir dir;
  zApiTest::TempDriveRoot drives; // the default folder ("C:/TlTools/SurfaceData") is not there
  TlPryxTest::ScopedEnv workspace{"TLPRYX_WORKSPACE", zApi::PathText(dir / "workspace")};
};

// Every order of `values` after `first` loads the 4 x 3 surface with X scale 0.05 and Y scale 0.25.
void ExpectTheSameSurfaceInEveryOrder(const HostTesting::Settings& first, const HostTesting::Settings& values) {
  std::vector<size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  do {
    const Outcome outcome = LoadInOrder(first, values, order);
    ASSERT_TRUE(outcome.error.empty()) << OrderText(values, order) << "\n" << outcome.error;
    ASSERT_TRUE(outcome.surface) << OrderText(values, order);
    ASSERT_EQ(outcome.surface->width, 4u) << OrderText(values, order);
    ASSERT_EQ(outcome.surface->scale[0], 0.05) << OrderText(values, order);
    ASSERT_EQ(outcome.surface->scale[1], 0.25) << OrderText(values, order);
  } while (std::next_permutation(order.begin(), order.end()));
}

struct SurfaceDataLoad_ValueOrderFiles : SurfaceDataLoad_ValueOrder {
  SurfaceDataLoad_ValueOrderFiles() {
    SurfaceFiles::TiffSpec floats; // no placement tags: the spacing comes from the job
    floats.bits = 32;
    floats.sampleFormat = SAMPLEFORMAT_IEEEFP;
    floats.samples = {0.5, 0.25, 0.125, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    SurfaceFiles::WriteTiff(dir / "data" / "floats.tif", floats);
    // With tags: choosing it puts the tags' values in and switches Custom Config off.
    SurfaceFiles::TiffSpec tagged;
    tagged.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    tagged.tags = {{33550, TIFF_DOUBLE, {0.5, 0.5, 0.01}}, {33922, TIFF_DOUBLE, {0, 0, 0, 1, 2, 3}}};
    SurfaceFiles::WriteTiff(dir / "data" / "tagged.tif", tagged);
    // The first file of the format, which the choice must move away from.
    SurfaceFiles::WriteTiff(dir / "data" / "a_first.tif", tagged);
  }
  HostTesting::Settings Values(const char* file, bool withXScale) const {
    HostTesting::Settings values = {{"LocalMode", true},
                                    {"LoadFileLocal/FolderPathLocal", zApi::PathText(dir / "data")},
                                    {"LoadFileLocal/FormatLocal", "tif"},
                                    {"LoadFileLocal/FileLocal", file},
                                    {"LoadFileLocal/CustomConfig", true},
                                    {"LoadFileLocal/YScale", 0.25}};
    if (withXScale) values.push_back({"LoadFileLocal/XScale", 0.05});
    return values;
  }
};

// Every order of the Custom Config values with the choice of folder, format and file, for a float TIFF
// without placement tags: each loads the surface with the job's spacing.
TEST_F(SurfaceDataLoad_ValueOrderFiles, CustomValuesHoldInEveryOrder) {
  ExpectTheSameSurfaceInEveryOrder({{"LoadFileLocal/AutoLoad", true}, {"LoadFileLocal/XScale", 0.05}},
                                   Values("floats.tif", false));
}

// The same with both scales in the orders (5040 each), for the float TIFF and for one with tags.
TEST_F(SurfaceDataLoad_ValueOrderFiles, CustomValuesHoldInEveryOrderOfSeven) {
  for (const char* file : {"floats.tif", "tagged.tif"}) {
    SCOPED_TRACE(file);
    ExpectTheSameSurfaceInEveryOrder({{"LoadFileLocal/AutoLoad", true}}, Values(file, true));
  }
}

// A file the format given does not list: in every order the step fails naming the file's key and the
// choices there are, never loading another file of the folder in its place.
TEST_F(SurfaceDataLoad_ValueOrder, AFileTheFormatDoesNotListFailsInEveryOrder) {
  LoadTesting::WriteSrf(dir / "data" / "a.srf", SmallSurface(false));
  SurfaceFiles::TiffSpec tagged;
  tagged.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  SurfaceFiles::WriteTiff(dir / "data" / "other.tif", tagged);
  const HostTesting::Settings values = {{"LocalMode", true},
                                        {"LoadFileLocal/FolderPathLocal", zApi::PathText(dir / "data")},
                                        {"LoadFileLocal/FormatLocal", "tif"},
                                        {"LoadFileLocal/FileLocal", "a.srf"},
                                        {"LoadFileLocal/AutoLoad", true}};
  std::vector<size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  do {
    const Outcome outcome = LoadInOrder({}, values, order);
    EXPECT_FALSE(outcome.surface) << OrderText(values, order) << "loaded a file the step did not give";
    EXPECT_THAT(outcome.error, ::testing::HasSubstr("'LoadFileLocal/FileLocal' = \"a.srf\""))
        << OrderText(values, order);
    EXPECT_THAT(outcome.error, ::testing::HasSubstr("(the choices: 'other.tif')")) << OrderText(values, order);
  } while (std::next_permutation(order.begin(), order.end()));
}

// A one-shot request (a Load) is carried out and set back by the tool: it is not expected to stay.
TEST_F(SurfaceDataLoad_ValueOrder, AOneShotRequestIsCarriedOutAndNotReadBack) {
  LoadTesting::WriteSrf(dir / "data" / "a.srf", SmallSurface(false));
  const HostTesting::Settings values = {{"LoadFileLocal/FolderPathLocal", zApi::PathText(dir / "data")},
                                        {"LocalMode", true},
                                        {"LoadFileLocal/FileLocal", "a.srf"},
                                        {"LoadFileLocal/OperationLocal", "Load"}};
  const Outcome outcome = LoadInOrder({}, values, {0, 1, 2, 3});
  ASSERT_TRUE(outcome.error.empty()) << outcome.error;
  ASSERT_TRUE(outcome.surface);
  EXPECT_EQ(outcome.surface->heights, SmallSurface(false).heights);
}

} // namespace
