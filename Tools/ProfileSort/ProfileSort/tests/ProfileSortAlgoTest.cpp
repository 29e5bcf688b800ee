/*
 * Tests the set-up and parameter derivation of ProfileSortAlgo. CheckRequiredObjects sizes the
 * working storage from surfaceRows, binCount and the switches. CalculateParamsOnce derives the
 * geometry and the counts from the first message of a frame, ResetPartState reopens a part, and
 * SetRecordFolder checks the record path. Most tests set the sizes with Sized, call
 * CheckRequiredObjects, and then feed CalculateParamsOnce a frame built from MakeProfileMessage.
 */
#include "ProfileSortAlgo.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <zApi/zArray.h>
#include <zApiTest/TempDriveRoot.h>

#include "ProfileFixtures.h"

namespace {

using Nd::Tools::IndexRange;
using Nd::Tools::PointRecord;
using Nd::Tools::ProfileSortAlgo;
using ProfileSortTesting::MakeProfileMessage;
using ProfileSortTesting::MessageSpec;

// The null height; new height storage is expected to be filled with it.
constexpr int16_t kNull = -32768;

// Only sets the two size fields; nothing is allocated until CheckRequiredObjects runs.
void Sized(ProfileSortAlgo& algo, int32_t rows = 100, int32_t bins = 438) {
  algo.surfaceRows = rows;
  algo.binCount = bins;
}

// Reads the array's items as z16s, so the caller must pass an array that holds z16s.
const z16s* Items16(const Tl::Object& array) { return static_cast<const z16s*>(zArray1_Data(array.Get())); }

TEST(ProfileSort_Algo, WorkingStorageFollowsTheSwitches) {
  struct Case {
    const char* name;
    int32_t diagnostics, reprocessing, averageY, preferExposure, intensity;
    bool saved, smooth, marks, diagnosticArrays;
  };
  // Each case gives the switch values and the storage it expects: defaults expect saved rows, a
  // smoothing buffer and exposure marks but no diagnostic arrays; everything off expects none of
  // these; diagnostics expects all of them.
  const std::vector<Case> cases = {
      {"defaults", 0, 1, 3, 1, 0, true, true, true, false},
      {"everything off", 0, 0, 0, 0, 0, false, false, false, false},
      {"diagnostics", 1, 0, 1, 2, 1, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileSortAlgo algo;
    Sized(algo);
    algo.diagnostics = c.diagnostics;
    algo.enableReprocessing = c.reprocessing;
    algo.averageBinYSize = c.averageY;
    algo.preferExposureMode = c.preferExposure;
    algo.hasIntensity = c.intensity;
    algo.CheckRequiredObjects();
    EXPECT_EQ(algo.heights.Rows(), 100u);
    EXPECT_EQ(algo.heights.Cols(), 438u);
    // The last cell is checked to show that the whole grid is filled with null, not just its
    // start.
    EXPECT_EQ(algo.heights.At(99, 437), kNull);
    EXPECT_EQ(algo.intensities.Size(), c.intensity ? 100u * 438u : 0u);
    EXPECT_EQ(algo.cells.Rows(), 100u);
    EXPECT_EQ(algo.cells.Bins(), 438u);
    EXPECT_EQ(algo.binLists.Bins(), 438u);
    EXPECT_EQ(algo.rowValid.size(), 100u);
    EXPECT_EQ(algo.savedRows.Size(), c.saved ? 100u * 438u : 0u);
    EXPECT_EQ(algo.smoothBuffer.Size(), c.smooth ? 100u * 438u : 0u);
    EXPECT_EQ(zArray1_Count(algo.lastValid.Get()), 438u);
    EXPECT_EQ(zArray1_ItemType(algo.lastValidBackup.Get()), z16s_Type());
    EXPECT_EQ(static_cast<bool>(algo.exposureMarks), c.marks);
    if (c.marks) {
      EXPECT_EQ(zArray1_ItemType(algo.exposureMarks.Get()), z8s_Type());
    }
    // All seven diagnostic arrays exist exactly when the case expects diagnostic arrays.
    for (const Tl::Object* diagnostic : {&algo.previousRow, &algo.baseRow, &algo.denoisedRow, &algo.compareForward,
                                         &algo.compareBackward, &algo.maskUpperPoints, &algo.maskLowerPoints})
      EXPECT_EQ(static_cast<bool>(*diagnostic), c.diagnosticArrays);
    if (c.diagnosticArrays) {
      EXPECT_EQ(Items16(algo.previousRow)[437], kNull);
      EXPECT_EQ(zArrayList_ItemType(algo.maskUpperPoints.Get()), zPoint3d32f_Type());
    }
  }
}

TEST(ProfileSort_Algo, DiagnosticArraysGoWhenDiagnosticsAreSwitchedOff) {
  ProfileSortAlgo algo;
  Sized(algo);
  algo.diagnostics = 1;
  algo.CheckRequiredObjects();
  algo.diagnostics = 0;
  algo.preferExposureMode = 0;
  algo.averageBinYSize = 0;
  algo.CheckRequiredObjects();
  EXPECT_FALSE(algo.previousRow);
  EXPECT_FALSE(algo.maskLowerPoints);
  EXPECT_FALSE(algo.exposureMarks);
  EXPECT_TRUE(algo.smoothBuffer.Empty());
  // A capacity of 0 shows the buffer's memory was released, not just emptied.
  EXPECT_EQ(algo.smoothBuffer.Capacity(), 0u);
}

TEST(ProfileSort_Algo, SetUpAgainWithTheSameSizesAllocatesNothing) {
  ProfileSortAlgo algo;
  Sized(algo);
  algo.diagnostics = 1;
  algo.hasIntensity = 1;
  algo.CheckRequiredObjects();
  // The storage addresses are recorded so that equal addresses after the second set-up show that
  // nothing was reallocated.
  const void* storage[] = {algo.heights.Data(), algo.intensities.Data(), algo.savedRows.Data(),
                           algo.smoothBuffer.Data(), algo.lastValid.Get(), algo.previousRow.Get(),
                           algo.maskUpperPoints.Get()};
  Items16(algo.previousRow); // the previous row survives a set-up with the same size
  // A value written into the previous row must still be there after the set-up, so the contents
  // are kept and not refilled.
  static_cast<z16s*>(zArray1_Data(algo.previousRow.Get()))[3] = 12;
  algo.CheckRequiredObjects();
  const void* again[] = {algo.heights.Data(), algo.intensities.Data(), algo.savedRows.Data(),
                         algo.smoothBuffer.Data(), algo.lastValid.Get(), algo.previousRow.Get(),
                         algo.maskUpperPoints.Get()};
  for (size_t i = 0; i < std::size(storage); ++i) EXPECT_EQ(storage[i], again[i]) << i;
  EXPECT_EQ(Items16(algo.previousRow)[3], 12);
}

TEST(ProfileSort_Algo, GrowingTheRowsKeepsTheFilledRows) {
  ProfileSortAlgo algo;
  Sized(algo, 10, 5);
  algo.hasIntensity = 1;
  algo.CheckRequiredObjects();
  algo.heights.At(9, 4) = 321;
  algo.intensities.At(9, 4) = 77;
  algo.rowValid[9] = 1;
  const PointRecord point{55, 1, 1};
  const uint32_t bin = 2;
  // Places one point of height 55 in bin 2 of row 9, to check later that cell contents survive the
  // growth.
  algo.cells.AssignRow(9, std::span(&point, 1), std::span(&bin, 1));

  // Growing from 10 to 15 rows must keep rows 0 to 9 and give null heights, invalid flags and
  // empty cells in rows 10 to 14.
  algo.surfaceRows = 15; // a variable-length surface grows by half
  algo.CheckRequiredObjects();
  EXPECT_EQ(algo.heights.Rows(), 15u);
  EXPECT_EQ(algo.heights.At(9, 4), 321);
  EXPECT_EQ(algo.heights.At(14, 4), kNull);
  EXPECT_EQ(algo.intensities.At(9, 4), 77);
  EXPECT_EQ(algo.rowValid[9], 1);
  EXPECT_EQ(algo.rowValid[14], 0);
  ASSERT_EQ(algo.cells.Cell(9, 2).size(), 1u);
  EXPECT_EQ(algo.cells.Cell(9, 2)[0].height, 55);
  EXPECT_TRUE(algo.cells.Cell(14, 2).empty());

  // A different bin count discards every row, including those filled above.
  algo.binCount = 6; // another grid: everything starts over
  algo.CheckRequiredObjects();
  EXPECT_EQ(algo.heights.At(9, 4), kNull);
  EXPECT_TRUE(algo.cells.Cell(9, 2).empty());
}

TEST(ProfileSort_Algo, AbsurdSurfaceSizesAreRefusedWithUserError) {
  struct Case {
    int32_t rows, bins;
  };
  // The cases cover negative bins, zero or negative rows, and row-by-bin products far too large to
  // allocate; each must throw zERROR_PARAMETER, log exactly one user error and leave the heights
  // empty.
  for (const Case& c : {Case{100, -1}, Case{0, 438}, Case{-5, 438}, Case{20000, 20000}, Case{INT32_MAX, INT32_MAX},
                        Case{INT32_MAX, 2}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.bins));
    Tl::Testing::LogCapture log;
    ProfileSortAlgo algo;
    Sized(algo, c.rows, c.bins);
    EXPECT_TL_THROW(algo.CheckRequiredObjects(), zERROR_PARAMETER, "");
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Records()[0].level, Tl::Logging::LevelUserError);
    EXPECT_TRUE(algo.heights.Empty());
  }
  ProfileSortAlgo zeroBins; // a range that leaves no bin is a surface without columns, not an error
  Sized(zeroBins, 10, 0);
  zeroBins.CheckRequiredObjects();
  EXPECT_EQ(zeroBins.heights.Rows(), 10u);
  Tl::Testing::LogCapture log;
  // With logging made to fail with -3, the test expects the set-up to throw -3 instead of
  // zERROR_PARAMETER.
  log.FailAll(-3);
  ProfileSortAlgo failing;
  Sized(failing, 0, 1);
  EXPECT_TL_THROW(failing.CheckRequiredObjects(), -3, "");
}

TEST(ProfileSort_Algo, SmoothingBufferSwapNeverAliasesTheHeights) {
  ProfileSortAlgo algo;
  Sized(algo, 4, 3);
  algo.CheckRequiredObjects();
  algo.heights.At(0, 0) = 1;
  algo.smoothBuffer.At(0, 0) = 2;
  // After the swap the heights hold the former smoothing buffer; the next set-up must still leave
  // the two grids as separate storage.
  swap(algo.heights, algo.smoothBuffer);
  algo.CheckRequiredObjects(); // a set-up after the exchange
  EXPECT_NE(algo.heights.Data(), algo.smoothBuffer.Data());
  EXPECT_EQ(algo.heights.At(0, 0), 2);
  algo.heights.At(0, 0) = 9;
  EXPECT_EQ(algo.smoothBuffer.At(0, 0), 1);
}

// Builds `messages` identical two-point profile messages. The defaults use an X scale of 0.01, a Z
// scale of 0.001 and an offset of X 2 and Z -10, and intensities 5 and 6 are added on request.
std::vector<Tl::Object> Frame(size_t messages, bool intensities, zPoint3d64f scale = {0.01, 0.0, 0.001},
                              zPoint3d64f offset = {2.0, 0.0, -10.0}) {
  std::vector<Tl::Object> frame;
  for (size_t i = 0; i < messages; ++i) {
    MessageSpec spec;
    spec.scale = scale;
    spec.offset = offset;
    spec.points = {{1, 1}, {2, 2}};
    if (intensities) spec.intensities = {5, 6};
    frame.push_back(MakeProfileMessage(spec));
  }
  return frame;
}

TEST(ProfileSort_Algo, GeometryAndCountsComeFromTheFirstMessage) {
  ProfileSortAlgo algo;
  Sized(algo, 1000, 438);
  algo.xStart = 5.0;
  algo.xInterval = 0.016;
  algo.yInterval = 0.03;
  algo.segmentStartY = 0.45;
  algo.goodMaskLength = 0.01; // less than a row still gives one
  algo.rCornerStartLength = 0.3;
  algo.maxNoiseAmplitude = 0.0025;
  algo.CheckRequiredObjects();
  algo.CalculateParamsOnce(Frame(2, false));
  EXPECT_EQ(algo.paramsReady, 1);
  EXPECT_EQ(algo.singleInput, 0);
  EXPECT_EQ(algo.profileScale.x, 0.01);
  EXPECT_EQ(algo.profileOffset.z, -10.0);
  // The surface X offset comes from xStart (5.0), not from the profile offset (2.0), while Z keeps
  // the profile's -10.
  EXPECT_EQ(algo.surfaceOffset.x, 5.0);
  EXPECT_EQ(algo.surfaceOffset.y, 0.0);
  EXPECT_EQ(algo.surfaceOffset.z, -10.0);
  EXPECT_EQ(algo.surfaceScale.y, 0.03);
  EXPECT_DOUBLE_EQ(algo.surfaceSize.x, 438 * 0.016);
  EXPECT_DOUBLE_EQ(algo.surfaceSize.y, 1000 * 0.03);
  EXPECT_DOUBLE_EQ(algo.surfaceSize.z, 65535 * 0.001);
  EXPECT_DOUBLE_EQ(algo.surfaceCentre.z, -10.0 + 65535 * 0.001 / 2);
  EXPECT_DOUBLE_EQ(algo.surfaceCentre.x, 5.0 + 438 * 0.016 / 2);

  const auto& d = algo.derived;
  // 0.45 / 0.03 = 15 rows.
  EXPECT_EQ(algo.segmentStartRow, 15);
  EXPECT_EQ(d.maskTol, 400);
  EXPECT_EQ(d.maskTolUp, 600);
  EXPECT_EQ(d.maskTolDown, 400);
  EXPECT_EQ(d.referenceTol, 100);
  EXPECT_EQ(d.sortTol, 200);
  // 0.01 / 0.016 = 0.625 bins per profile step, and the origin is (2 - 5) / 0.016 = -187.5 bins.
  EXPECT_DOUBLE_EQ(d.binScale, 0.01 / 0.016);
  EXPECT_DOUBLE_EQ(d.binOrigin, (2.0 - 5.0) / 0.016);
  EXPECT_EQ(d.diffThreshold, 80);
  EXPECT_EQ(d.largestSmoothGap, 50); // 0.1 / 0.016 rounds to 6, gap fill 5, large gaps 50
  // A mask length of 0.01 is less than the 0.03 row interval, yet it still gives one row.
  EXPECT_EQ(d.goodMaskRows, 1);
  // 0.3 / 0.03 = 10 rows.
  EXPECT_EQ(d.cornerStartRows, 10);
  EXPECT_EQ(d.strictStep, 50);
  EXPECT_EQ(d.looseStep, 200);
  EXPECT_EQ(d.minValidBins, 175); // 0.4 x 438 = 175.2
  EXPECT_EQ(d.clusterXDistance, 6);
  EXPECT_EQ(d.clusterZDistance, 100);
  // The noise amplitude in Z counts: 0.0025 / 0.001 = 2.5.
  EXPECT_DOUBLE_EQ(algo.noiseAmplitudeCounts, 2.5);
}

TEST(ProfileSort_Algo, YIntervalOfZeroMakesTheYScaleTheXInterval) {
  ProfileSortAlgo algo;
  Sized(algo);
  algo.yInterval = 0.0;
  algo.CheckRequiredObjects();
  algo.CalculateParamsOnce(Frame(1, false));
  // With yInterval 0, the Y scale falls back to xInterval, and the Y size becomes 100 rows times
  // that.
  EXPECT_EQ(algo.surfaceScale.y, algo.xInterval);
  EXPECT_DOUBLE_EQ(algo.surfaceSize.y, 100 * algo.xInterval);
}

TEST(ProfileSort_Algo, ExposureSettingsFollowTheFrame) {
  struct Case {
    const char* name;
    size_t messages;
    bool intensities;
    int32_t mode, modeAfter;
    bool blending;
  };
  // One message sets the preferred mode to 0. Blending (a low-intensity factor of 0.5 instead of
  // -DBL_MAX) is expected only with two messages that carry intensities and mode 1.
  const std::vector<Case> cases = {
      {"one message", 1, true, 1, 0, false},
      {"two with intensities, prefer low", 2, true, 1, 1, true},
      {"two without intensities", 2, false, 1, 1, false},
      {"two with intensities, prefer high", 2, true, 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileSortAlgo algo;
    Sized(algo, 10, 20);
    algo.preferExposureMode = c.mode;
    algo.CheckRequiredObjects();
    algo.CalculateParamsOnce(Frame(c.messages, c.intensities));
    EXPECT_EQ(algo.preferExposureMode, c.modeAfter);
    EXPECT_EQ(algo.hasIntensity, c.intensities ? 1 : 0);
    // The intensity storage (10 x 20 = 200) follows the frame, even though the set-up ran with
    // hasIntensity 0.
    EXPECT_EQ(algo.intensities.Size(), c.intensities ? 200u : 0u);
    EXPECT_EQ(algo.lowIntensityFactor, c.blending ? 0.5 : -DBL_MAX);
  }
}

TEST(ProfileSort_Algo, ParamsAreDerivedOncePerSetUp) {
  ProfileSortAlgo algo;
  Sized(algo, 10, 20);
  algo.CheckRequiredObjects();
  algo.CalculateParamsOnce(Frame(1, false, {0.01, 0, 0.001}));
  // The second call is ignored while paramsReady is set, so the first scale stays; clearing the
  // flag lets the next call derive the values again.
  algo.CalculateParamsOnce(Frame(1, false, {0.02, 0, 0.002}));
  EXPECT_EQ(algo.profileScale.z, 0.001);
  algo.paramsReady = 0;
  algo.CalculateParamsOnce(Frame(1, false, {0.02, 0, 0.002}));
  EXPECT_EQ(algo.profileScale.z, 0.002);
}

TEST(ProfileSort_Algo, CountsFromUnusableScalesSaturate) {
  struct Case {
    double zScale;
    int32_t maskTol;
  };
  // A Z scale of 0 saturates to INT32_MAX, -0 saturates to INT32_MIN, NaN gives 0, and 1e-300
  // overflows to INT32_MAX.
  for (const Case& c : {Case{0.0, INT32_MAX}, Case{-0.0, INT32_MIN}, Case{std::nan(""), 0}, Case{1e-300, INT32_MAX}}) {
    ProfileSortAlgo algo;
    Sized(algo, 10, 20);
    algo.CheckRequiredObjects();
    algo.CalculateParamsOnce(Frame(1, false, {0.01, 0, c.zScale}));
    EXPECT_EQ(algo.derived.maskTol, c.maskTol) << c.zScale;
  }
}

TEST(ProfileSort_Algo, FirstMessageThatIsNoProfileFailsAndLeavesParamsToDerive) {
  ProfileSortAlgo algo;
  Sized(algo, 10, 20);
  algo.CheckRequiredObjects();
  // A default Object in the frame is not a profile and gives zERROR_PARAMETER; an empty frame
  // gives zFAIL; in both cases paramsReady stays 0.
  std::vector<Tl::Object> frame(1);
  EXPECT_TL_THROW(algo.CalculateParamsOnce(frame), zERROR_PARAMETER, "");
  EXPECT_TL_THROW(algo.CalculateParamsOnce({}), zFAIL, "");
  EXPECT_EQ(algo.paramsReady, 0);
}

TEST(ProfileSort_Algo, ResetPartStateOpensTheStartPhase) {
  ProfileSortAlgo algo;
  Sized(algo, 10, 20);
  algo.CheckRequiredObjects();
  algo.endPhase = 1;
  algo.startCornerRange = {1, 5};
  algo.reprocessRange = {2, 3};
  algo.enableReprocessing = 0;
  algo.reprocessArmed = 1;
  // A non-null value in bin 4 shows that the reset refills every bin of lastValid with null.
  static_cast<z16s*>(zArray1_Data(algo.lastValid.Get()))[4] = 7;
  algo.ResetPartState();
  EXPECT_EQ(algo.startPhase, 1);
  EXPECT_EQ(algo.endPhase, 0);
  EXPECT_EQ(algo.goodMaskRow, IndexRange::InvalidIndex);
  EXPECT_TRUE(algo.startCornerRange.IsInvalid());
  EXPECT_TRUE(algo.endCornerRange.IsInvalid());
  EXPECT_TRUE(algo.reprocessRange.IsInvalid());
  EXPECT_EQ(algo.startJumpRow, IndexRange::InvalidIndex);
  EXPECT_EQ(algo.endJumpRow, IndexRange::InvalidIndex);
  EXPECT_EQ(algo.reprocessArmed, 0);
  for (size_t b = 0; b < 20; ++b) {
    EXPECT_EQ(Items16(algo.lastValid)[b], kNull);
    EXPECT_EQ(Items16(algo.lastValidBackup)[b], kNull);
  }
}

TEST(ProfileSort_Algo, RecordFolderThatCannotBeUsedSwitchesRecordingOff) {
  zApiTest::TempDriveRoot drives;
  Tl::Testing::LogCapture log;
  ProfileSortAlgo algo;
  algo.runningMode = 1;
  algo.SetRecordFolder("ProfileSort");
  EXPECT_EQ(algo.runningMode, 0);
  EXPECT_TRUE(log.Contains("ProfileSort is an invalid folder path"));
  algo.runningMode = 1;
  algo.SetRecordFolder("C:/TlTools/ProfileSort");
  EXPECT_EQ(algo.runningMode, 1);
  EXPECT_EQ(algo.recordFolder, "C:/TlTools/ProfileSort");
  // "C:/" plus 253 characters is 256 characters; this is refused with zERROR_BUFFER_SIZE and the
  // previous folder is kept.
  const std::string tooLong = "C:/" + std::string(253, 'x');
  EXPECT_TL_THROW(algo.SetRecordFolder(tooLong.c_str()), zERROR_BUFFER_SIZE, "");
  EXPECT_EQ(algo.recordFolder, "C:/TlTools/ProfileSort");
}

TEST(ProfileSort_Algo, ConstructionStartsWithoutStorage) {
  ProfileSortAlgo algo;
  // Before ResetPartState the ranges and jump rows are 0, not InvalidIndex.
  EXPECT_EQ(algo.startCornerRange.first, 0);
  EXPECT_EQ(algo.reprocessRange.last, 0);
  EXPECT_EQ(algo.startJumpRow, 0);
  EXPECT_TRUE(algo.heights.Empty());
  EXPECT_FALSE(algo.lastValid);
  EXPECT_EQ(algo.allocator, nullptr);
  EXPECT_FALSE(algo.writer.IsOpen());
  EXPECT_FALSE(algo.dropHandler.Enabled());
}

} // namespace
