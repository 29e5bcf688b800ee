// The profile sorting algorithm: turns a stream of raw profile frames into uniform surfaces, one row
// per frame on a fixed grid of X bins. The tool writes the settings, sets the algorithm up
// (CheckRequiredObjects, SetRecordFolder, currentRow 0...), hands every frame to Append and reads the
// result members when Append reports a completed surface.
//
// Storage: every surface buffer is an owned Grid; exchanging two of them swaps their storage, so no
// two buffers alias. The points of every row are kept grouped by bin in a CellStore that is refilled
// in place, and all storage is sized at set-up and reused, so steady-state frames allocate nothing.
// A surface with rows for dropped triggers is built in the spare buffers (droppedHeights...) and
// exchanged into `heights` with exactly n + D rows; the buffers come back when the next surface starts
// or at the next set-up.
#pragma once
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <zApi/zDefs.h>

#include "CellStore.h"
#include "FrameWriter.h"
#include "Grid.h"
#include "IndexRange.h"
#include "ObjectFactory.h"
#include "PointRecord.h"
#include "ProfileSortAlgoUtils.h"
#include "TriggerDropHandler.h"
#include "WorkingLists.h"

namespace Nd::Tools {

// The ordered profile messages of one input set: one, or the low and then the high exposure.
using Frame = std::span<const Tl::Object>;

// Millimetre settings turned into counts, rows and bins once per set-up, so that the per-point work
// compares integers.
struct DerivedCounts {
  int32_t maskTol = 0;        // heights
  int32_t maskTolUp = 0;
  int32_t maskTolDown = 0;
  int32_t referenceTol = 0;
  int32_t sortTol = 0;
  double binScale = 0.0;      // bins per profile X count
  double binOrigin = 0.0;     // bin of profile X count 0
  int32_t diffThreshold = 0;  // heights
  int32_t largestSmoothGap = 0; // bins
  int32_t goodMaskRows = 1;
  int32_t cornerStartRows = 0;
  int32_t strictStep = 0;     // heights
  int32_t looseStep = 0;      // heights
  int32_t minValidBins = 0;
  int32_t clusterXDistance = 0; // bins
  int32_t clusterZDistance = 0; // heights
};

class ProfileSortAlgo {
public:
  static constexpr int16_t kNullHeight = -32768;
  static constexpr uint64_t kNoTime = std::numeric_limits<uint64_t>::max();
  // Largest surface buffer (rows x bins) set up; anything larger is refused, not attempted.
  static constexpr int64_t kMaxSurfaceCells = int64_t{1} << 28;

  ProfileSortAlgo();
  ProfileSortAlgo(const ProfileSortAlgo&) = delete;
  ProfileSortAlgo& operator=(const ProfileSortAlgo&) = delete;

  // Lets the recorder check `folder` (recording is switched off when it cannot be used) and keeps it.
  void SetRecordFolder(const char* folder);
  // Sizes, creates or drops every working buffer for the current binCount, surfaceRows, intensity
  // and switch settings. Rows already filled survive a growth of surfaceRows. Refuses a negative bin
  // count, fewer than one row or more than kMaxSurfaceCells cells with -997 and a user error. As the
  // set-up of the tool, it also answers a pending reinitRequested (cleared).
  void CheckRequiredObjects();
  // Once per set-up (paramsReady): reads the first message's geometry and derives the counts.
  void CalculateParamsOnce(Frame frame);
  // Clears the per-part reprocessing state.
  void ResetPartState();

  // ---- The per-frame road ----
  // Sorts one frame into the next row. Answers the row just filled, or 0 when the frame was not
  // used; when the frame completed a surface, `surfaceComplete` is set (the answer is then
  // surfaceRows - 1) and heights, intensities, surfaceRows and the surface box describe it until the
  // next call. A frame with a missing first message, a message that is no raw profile or a scale that
  // is not a positive finite number fails with -997 before anything changes; an empty one with 0.
  int64_t Append(Frame frame);
  // A pause longer than maxTimeInterval since the previous frame restarts the surface.
  void CheckMaxTimeInterval(Frame frame);
  // The first message's stamp has a gate bit set; opens the gate for a new surface.
  bool IsGateActive(Frame frame);
  void ResetForNextSurface(uint8_t messageCount);
  // Counts empty profiles; answers true when a run of them completed a variable-length surface. A run
  // before any valid profile of a surface of type 1 sets emptyStart instead.
  bool NextBatteryComes(bool valid);
  // The user error of a part dropped at maxProfiles rows.
  void ReportAbandonedPart();
  // Makes room for more rows (at least one more).
  void GrowRows();
  // Sorts the frame's points into the cells of row currentRow; `valid` says whether it had enough.
  void BinProfiles(Frame frame, zBool& valid);
  // The frame holds more than minPointCount measured points: a valid profile.
  bool HasEnoughPoints(Frame frame) const noexcept;
  // BinProfiles' way for a frame of one or two messages in X order (see BinProfiles.cpp).
  bool BinSortedFrame(Frame frame, size_t& binned);

  // ---- Row processing (forward: direction 0, backward: 1) ----
  void Process(int32_t row, int32_t direction);
  void ResetForReprocessing(int32_t row);
  // Drops the points outside the band around the reference (SetMaskBands, then the drop).
  void ApplyDynamicMask(std::span<const int16_t> reference, int32_t row, bool reprocess, int32_t direction);
  // The band of every bin around the reference (bins without one keep all points), and the bins the
  // re-run clears. The next CreateBaseProfile drops the points outside the bands.
  void SetMaskBands(std::span<const int16_t> reference, int32_t row, bool reprocess, int32_t direction);
  void KeepProfileToCompare(int32_t row, int32_t direction, int32_t kind);
  void CreateBaseProfile(int32_t row);
  void ResolveMultiEntries(bool enough, std::span<const int16_t> reference, int32_t row);
  void RemoveNoises(bool enough, std::span<const int16_t> reference, int32_t row);
  void RefineAreas(int32_t row, int32_t direction);
  void FillLostAreas(int32_t row);
  void UpdateMask(int32_t row, int32_t direction);

  // ---- Reprocessing ----
  void CheckReprocessTrigger(int32_t row);
  bool DetectSuddenChange(int32_t row) const;
  void TrackValidRows(bool valid);
  void UpdateReprocessing(bool valid);
  void ReprocessBegin();
  void ReprocessEnd();
  void Reprocess(IndexRange& range, bool backward);
  // Searches reprocessRange for a smooth row; `found` invalid when none, `toleranceMm` the tolerance
  // that passed (-DBL_MAX when none).
  void FindSmoothRow(int32_t jumpRow, int32_t& found, double& toleranceMm) const;
  bool IsSmoothRow(int32_t row, int32_t tolerance) const;

  // ---- Completion of a surface ----
  void FinishSurface(bool learn);
  void LearnObjectLength();
  void FilterSurface();

  // --- Settings, written by the tool at set-up (keys of the parameters that feed them) ---
  int32_t hasIntensity = 0;              // the first message of the first frame has intensities
  double xStart = 5.0;                   // ProfileStartX after clipping: centre of bin 0, mm
  double xInterval = 0.016;              // ProfileInterval: bin width, mm
  int32_t surfaceRows = 13000;           // ProfileStitchCount: rows of a surface, capacity of the buffers
  int32_t maxProfiles = 20000;           // maxProfilesCount
  double yInterval = 0.03;               // YInterval, mm
  int32_t minPointCount = 20;            // MinPointCountPerProfile
  int32_t maxTimeIntervalEnabled = 1;    // MaxTimeIntervalEnabled
  double maxTimeInterval = 200.0 * 1024; // MaxTimeInterval in message time units
  uint64_t lastTime = kNoTime;           // time of the previous frame
  double maskZTol = 0.4;                 // MaskZTol, mm
  double maskZTolUp = 0.6;               // MaskZTolUP, mm
  double maskZTolDown = 0.4;             // MaskZTolDown, mm
  double referenceZTol = 0.1;            // ReferenceZTol, mm
  int32_t preferExposureMode = 1;        // PreferExposureMode; 0 when frames hold one message
  double lowIntensityFactor = 0.5;       // LowIntensityFactor; -DBL_MAX when blending is off
  int32_t sortDirection = 0;             // SortDirection
  int32_t sortMethod = 0;                // SortMethod
  int32_t sortBinXSize = 20;             // SortBinXSize, bins
  double sortZTol = 0.2;                 // SortZTol, mm
  double maxPointDistance = 0.1;         // MaxPointDistance, mm
  int32_t minPointCountCluster = 10;     // MinPointCountCluster
  int32_t lostBinXSizeMin = 0;           // LostBinXSizeMin, bins
  int32_t lostBinXSizeMax = 50;          // LostBinXSizeMax, bins
  int32_t fitBinXSize = 15;              // FitBinXSize, bins
  double maxNoiseAmplitude = 0.0;        // MaxNoiseAmplitude, mm
  double noiseAmplitudeCounts = 0.0;     // maxNoiseAmplitude in heights, not rounded
  int32_t gapFillBinXSize = 5;           // GapFillBinXSize, bins
  int32_t gapFillBinYSize = 3;           // GapFillBinYSize, rows
  int32_t averageBinXSize = 3;           // AverageBinXSize, bins
  int32_t averageBinYSize = 3;           // AverageBinYSize, rows
  int32_t useMultiThread = 1;            // UseMultiThread
  int32_t runningMode = 0;               // RunningMode; 1 records every frame
  std::string recordFolder;              // folder of the recordings (SetRecordFolder)
  FrameWriter writer;
  TriggerDropHandler dropHandler;
  double objectLength = 0.0;             // ObjectLength in "Custom" mode; learned while 0
  int32_t minProfileCount = 20;          // MinProfileCount
  double maskStepStrict = 0.05;          // MaskStepStrict, mm
  double maskStepLoose = 0.2;            // MaskStepLoose, mm
  double goodMaskLength = 1.5;           // GoodMaskLength, mm
  double rCornerStartLength = 0.0;       // RCornerStartLength, mm
  double rCornerEndLength = 0.0;         // RCornerEndLength, mm
  int32_t goodMaskRow = IndexRange::InvalidIndex;
  int32_t surfaceGenerationType = 0;     // SurfaceGenerationType
  int32_t lastSurfaceGenerationType = 0; // the type at the last set-up
  int32_t emptyProfileCount = 50;        // EmptyProfileCount (see EffectiveEmptyProfileCount)
  int32_t gateOpen = 0;
  int32_t reinitRequested = 0;           // the tool must set the algorithm up before the next frame
  IndexRange startCornerRange;
  IndexRange endCornerRange;
  int32_t diagnostics = 0;               // EnableDiagnostics
  int32_t enableReprocessing = 1;        // EnableReprocessing
  int32_t profileToCompare = 0;          // ProfileToCompare
  int32_t diffOffsetY = 2;               // DiffOffsetY, rows
  double diffThreshold = 0.08;           // DiffThreshold, mm
  double segmentStartY = 0.0;            // SegmentStartY, mm
  int32_t segmentStartRow = 0;           // segmentStartY in rows
  double segmentEndY = 1.0;              // SegmentEndY, mm
  int32_t showDynamicMask = 0;           // ShowDynamicMask with diagnostics

  // --- Per-part and per-surface state ---
  int32_t startPhase = 0;
  int32_t endPhase = 0;
  int32_t reprocessArmed = 0;
  IndexRange reprocessRange;
  int32_t emptyRun = 0;                  // consecutive invalid profiles of the current part
  int32_t startJumpRow = 0;
  int32_t endJumpRow = 0;
  int32_t currentRow = 0;                // the row the next frame fills
  int32_t surfaceFinished = 0;
  int32_t validSeen = 0;
  int32_t binCount = 0;
  int32_t surfaceComplete = 0;           // the last Append completed a surface (never read from its answer)
  int32_t gateAbandoned = 0;             // a gated part was abandoned: frames wait for the gate to close
  int32_t partAbandoned = 0;             // a part of type 1 was abandoned: frames wait for its empty run
  int32_t emptyStart = 0;                // type 1: the rows so far are a run of empty profiles too long to keep
  int32_t insertedRows = 0;              // rows of dropped triggers in the finished surface
  int32_t paramsReady = 0;               // CalculateParamsOnce ran since the last set-up
  int32_t singleInput = 0;               // frames hold one message
  DerivedCounts derived;

  // --- Geometry ---
  zPoint3d64f profileOffset{};           // of the first message of the first frame
  zPoint3d64f profileScale{};
  zPoint3d64f surfaceOffset{};           // of the result surface
  zPoint3d64f surfaceScale{};
  zPoint3d64f surfaceCentre{};           // box of the result surface
  zPoint3d64f surfaceSize{};

  // --- Surface storage: surfaceRows x binCount, row-major ---
  Grid<int16_t> heights;                 // the result heights
  Grid<uint8_t> intensities;             // the result intensities, sized while hasIntensity
  Grid<int16_t> smoothBuffer;            // target of the Y smoothing, while averageBinYSize >= 1
  Grid<int16_t> savedRows;               // rows saved while reprocessing; diagnostics or reprocessing
  Grid<int16_t> droppedHeights;          // spare buffers: a surface with the rows of dropped triggers
  Grid<uint8_t> droppedIntensities;      // is built here, then exchanged with heights
  std::vector<zBool> rowValid;           // per row: enough points
  CellStore cells;                       // per row the points grouped by bin
  WorkingLists binLists;                 // the current row's points per bin, for one pass
  std::vector<int32_t> bandLow;          // per bin: the dynamic mask's band (SetMaskBands)
  std::vector<int32_t> bandHigh;
  int32_t maskBands = 0;                 // the bands wait for CreateBaseProfile

  // --- Per-bin arrays (platform arrays of binCount items, made by the factory) ---
  Tl::Object lastValid;                  // z16s: the last valid height of the part
  Tl::Object lastValidBackup;            // z16s: lastValid kept during a reprocessing pass
  Tl::Object exposureMarks;              // z8s: only while preferExposureMode is not 0
  Tl::Object previousRow;                // z16s, diagnostics: the last row processed forward
  Tl::Object baseRow;                    // z16s, diagnostics
  Tl::Object denoisedRow;                // z16s, diagnostics
  Tl::Object compareForward;             // z16s, diagnostics
  Tl::Object compareBackward;            // z16s, diagnostics
  Tl::Object maskUpperPoints;            // list of zPoint3d32f, diagnostics
  Tl::Object maskLowerPoints;            // list of zPoint3d32f, diagnostics

  ObjectFactory factory;
  zAlloc allocator = nullptr;            // the tool's allocator, passed on to platform arrays

  // The jitter of large-gap fills; tests seed it to repeat fills exactly.
  JitterGenerator jitter;

private:
  // Puts the surface buffers that a surface with dropped-trigger rows set aside back in place; with
  // `restoreRows` surfaceRows goes back to the row count before the insertion.
  void RestoreSurfaceBuffers(bool restoreRows) noexcept;
  // The box of the result surface for the current surfaceRows.
  void UpdateSurfaceBox() noexcept;
  std::span<int16_t> Bins16(const Tl::Object& array) const noexcept;
  // The small-gap estimate of one null bin, written when both windows hold a height.
  void FillSmallGap(std::span<int16_t> h, std::span<uint8_t> in, int64_t bin);

  int32_t intensitiesAside = 0; // the intensities of a surface with dropped-trigger rows are swapped in

  // The bin of every possible X count (-1: outside the bins), derived once per set-up, so that binning
  // a point is one look-up.
  std::vector<int32_t> binOfX;
  int32_t binTableBins = -1; // the bin count binOfX was derived for

  // Scratch reused from frame to frame, so that steady-state frames allocate nothing.
  std::vector<PointRecord> framePoints;
  std::vector<uint32_t> frameBins;
  std::vector<PointRecord> rowPoints; // a row grouped by bin, and its bins' starts
  std::vector<uint32_t> rowStarts;
  Clusters clusters;
  std::vector<uint32_t> clusterFirst;
  std::vector<uint32_t> clusterLast;
  std::vector<zPoint2d64f> fitPoints;
  std::vector<zPoint2d64f> fitIntensityPoints;
  std::vector<int64_t> nearestAhead;
  FilterWorkspace filterWorkspace;
};

} // namespace Nd::Tools
