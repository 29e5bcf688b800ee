// The parts of the profile sort algorithm's data as named groups; ProfileSortAlgo is made of them and
// keeps their member names. Its settings are ProfileSortSettings.
#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <zApi/zDefs.h>

#include "CellStore.h"
#include "Grid.h"
#include "IndexRange.h"
#include "ObjectFactory.h"
#include "PointRecord.h"
#include "ProfileSortAlgoUtils.h"
#include "WorkingLists.h"

namespace Nd::Tools {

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

// Where the run stands: what the set-up derived, the current part and surface, and the geometry.
struct ProfileSortRunState {
  static constexpr uint64_t kNoTime = std::numeric_limits<uint64_t>::max();

  // --- Set up with the settings ---
  int32_t hasIntensity = 0;              // the first message of the first frame has intensities
  uint64_t lastTime = kNoTime;           // time of the previous frame
  double noiseAmplitudeCounts = 0.0;     // maxNoiseAmplitude in heights, not rounded
  std::string recordFolder;              // folder of the recordings (SetRecordFolder)
  int32_t goodMaskRow = IndexRange::InvalidIndex;
  int32_t lastSurfaceGenerationType = 0; // the type at the last set-up
  int32_t gateOpen = 0;
  int32_t reinitRequested = 0;           // the tool must set the algorithm up before the next frame
  IndexRange startCornerRange;
  IndexRange endCornerRange;
  int32_t segmentStartRow = 0;           // segmentStartY in rows

  // --- The current part and surface ---
  int32_t startPhase = 0;
  int32_t endPhase = 0;
  int32_t reprocessArmed = 0;
  IndexRange reprocessRange;
  int32_t emptyRun = 0;                  // consecutive invalid profiles of the current part
  int32_t startJumpRow = 0;
  int32_t endJumpRow = 0;
  int32_t currentRow = 0;                // the row the next frame fills
  // Rows every surface buffer holds: the configured surfaceRows at set-up, more as a variable-length
  // surface grows (GrowRows); a completed surface leaves it at its own row count, from which the next
  // variable-length surface grows.
  int32_t rowCapacity = 0;
  // Rows of the surface the last completing Append finished, rows of dropped triggers included; the
  // surface box and the outputs describe these rows.
  int32_t resultRows = 0;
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
};

// The surface buffers and per-bin arrays: sized at set-up (CheckRequiredObjects) and reused.
struct ProfileSortBuffers {
  // --- Surface storage: rowCapacity x binCount, row-major ---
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
};

// Scratch reused from frame to frame, so that steady-state frames allocate nothing.
struct ProfileSortScratch {
  // The bin of every possible X count (-1: outside the bins), derived once per set-up, so that binning
  // a point is one look-up.
  std::vector<int32_t> binOfX;
  int32_t binTableBins = -1; // the bin count binOfX was derived for

  std::vector<PointRecord> framePoints;
  std::vector<uint32_t> frameBins;
  // The two products of an intensity blend for every level (BlendTables), and the factor they hold.
  std::array<double, 256> blendFirst{};
  std::array<double, 256> blendOther{};
  double blendFactor = 0.0;
  bool blendReady = false;
  Clusters clusters;
  std::vector<uint32_t> clusterFirst;
  std::vector<uint32_t> clusterLast;
  std::vector<zPoint2d64f> fitPoints;
  std::vector<zPoint2d64f> fitIntensityPoints;
  std::vector<int32_t> gapLeft;  // the large-gap fill's windows: the left one a ring, nearest first
  std::vector<int32_t> gapRight;
  std::vector<double> gapSolve; // the large-gap fill's solves for every bin of a gap, one array per term
  std::vector<int32_t> gapPlan; // the large-gap fill's planner: its windows and the gaps it planned
  std::vector<uint64_t> gapCacheKeys; // the large-gap fill's weights of recurring gap shapes
  std::vector<double> gapCacheValues;
  std::vector<int64_t> nearestAhead;
  FilterWorkspace filterWorkspace;

  // What the last pass over each row read and wrote, so that a forward re-run whose row would read
  // the same takes the row as it stands (Process). `version` changes whenever a pass changes the row's
  // heights or intensities, and with its first pass since the rows were forgotten (0 until then);
  // `referenceVersion` is the row before's version when the pass read it.
  struct RowMemo {
    uint64_t version = 0;
    uint64_t referenceVersion = 0;
    uint8_t inputs = 0; // ForwardInputs of the pass; 0: the pass cannot be taken again
  };
  std::vector<RowMemo> rowMemos;
  uint64_t lastRowVersion = 0;
  std::vector<int16_t> heightsBefore; // the row as it stood before the pass
  std::vector<uint8_t> intensitiesBefore;
};

} // namespace Nd::Tools
