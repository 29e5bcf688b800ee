// The profile sorting algorithm: turns a stream of raw profile frames into uniform surfaces, one row
// per frame on a fixed grid of X bins. The tool writes the settings (ProfileSortSettings), sets the
// algorithm up (SetUpRun), hands every frame to Append and reads the result members when Append
// reports a completed surface.
//
// Storage: every surface buffer is an owned Grid; exchanging two of them swaps their storage, so no
// two buffers alias. The points of every row are kept grouped by bin in a CellStore that is refilled
// in place, and all storage is sized at set-up and reused, so steady-state frames allocate nothing.
// A surface with rows for dropped triggers is built in the spare buffers (droppedHeights...) and
// exchanged into `heights` with exactly n + D rows; the buffers come back when the next surface starts
// or at the next set-up.
#pragma once
#include <cstdint>
#include <span>
#include <Tl/Object.h>
#include <zApi/zDefs.h>

#include "FrameWriter.h"
#include "ProfileSortAlgoParts.h"
#include "ProfileSortAlgoUtils.h"
#include "ProfileSortSettings.h"
#include "TriggerDropHandler.h"

namespace Nd::Tools {

// The ordered profile messages of one input set: one, or the low and then the high exposure.
using Frame = std::span<const Tl::Object>;

// The settings, the run's state and the buffers are public, as the tool and the tests read and set them;
// the scratch space is the algorithm's own.
class ProfileSortAlgo : public ProfileSortSettings,
                        public ProfileSortRunState,
                        public ProfileSortBuffers,
                        private ProfileSortScratch {
public:
  static constexpr int16_t kNullHeight = -32768;
  // Largest surface buffer (rows x bins) set up; anything larger is refused, not attempted.
  static constexpr int64_t kMaxSurfaceCells = int64_t{1} << 28;

  ProfileSortAlgo();
  ProfileSortAlgo(const ProfileSortAlgo&) = delete;
  ProfileSortAlgo& operator=(const ProfileSortAlgo&) = delete;

  // Sets the algorithm up for a run with the settings as they stand, as the tool does before the first
  // frame and whenever a set-up is due: buffers sized (CheckRequiredObjects), the recorder's folder when
  // one is given (SetRecordFolder), row 0 next, the next frame's geometry derived again.
  void SetUpRun(const char* folder = nullptr);
  // Lets the recorder check `folder` (recording is switched off when it cannot be used) and keeps it.
  void SetRecordFolder(const char* folder);
  // Sizes, creates or drops every working buffer for the current binCount, the configured surfaceRows
  // (which become the row capacity), intensity and switch settings. Rows already filled survive a
  // growth. Refuses a negative bin count, fewer than one row or more than kMaxSurfaceCells cells with
  // -997 and a user error. As the set-up of the tool, it also answers a pending reinitRequested (cleared).
  void CheckRequiredObjects();
  // Once per set-up (paramsReady): reads the first message's geometry and derives the counts.
  void CalculateParamsOnce(Frame frame);
  // Clears the per-part reprocessing state.
  void ResetPartState();

  // ---- The per-frame road ----
  // Sorts one frame into the next row. Answers the row just filled, or 0 when the frame was not
  // used; when the frame completed a surface, `surfaceComplete` is set (the answer is then
  // resultRows - 1) and heights, intensities, resultRows and the surface box describe it until the
  // next call. A frame with a missing first message, a message that is no raw profile or a scale that
  // is not a positive finite number fails with -997 before anything changes; an empty one with 0.
  int64_t Append(Frame frame);
  // A pause longer than maxTimeInterval since the previous frame restarts the surface.
  void CheckMaxTimeInterval(Frame frame);
  // The first message's stamp has a gate bit set; opens the gate for a new surface.
  bool IsGateActive(Frame frame);
  void ResetForNextSurface(uint8_t messageCount);
  // Clears the rows up to `row` that this surface has not reached yet (heights null, intensities 0):
  // rows are reached in order, each before its first frame.
  void ReachRow(int32_t row) noexcept;
  // Clears every row this surface has not reached: FinishSurface does first, as they still hold an
  // older one.
  void ClearUnreachedRows() noexcept;
  // Counts empty profiles; answers true when a run of them completed a variable-length surface. A run
  // before any valid profile of a surface of type 1 sets emptyStart instead.
  bool NextBatteryComes(bool valid);
  // The user error of a part dropped at maxProfiles rows.
  void ReportAbandonedPart();
  // Makes room for more rows (at least one more): the row capacity grows by half.
  void GrowRows();
  // Sorts the frame's points into the cells of row currentRow; `valid` says whether it had enough.
  void BinProfiles(Frame frame, zBool& valid);
  // The frame holds more than minPointCount measured points: a valid profile.
  bool HasEnoughPoints(Frame frame) const noexcept;
  // BinProfiles' way for a frame of one or two messages in X order, written into `row` (room for every
  // point of the frame and binCount + 1 offsets; see BinProfiles.cpp).
  bool BinSortedFrame(Frame frame, CellStore::RowSpace row, size_t& binned);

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
  // Fills the blend tables for `factor` unless they hold it already.
  void BlendTables(double factor) noexcept;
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

  // --- Parts: the recorder, the trigger-drop handler and the jitter of large-gap fills ---
  FrameWriter writer;
  TriggerDropHandler dropHandler;
  // Tests seed the jitter to repeat fills exactly.
  JitterGenerator jitter;
  // A forward re-run takes a row as it stands when its pass would read what the row's last pass read
  // (same reference row, same mask switches, no jitter drawn); off, every row is sorted again. The
  // count of rows so taken is for tests and benchmarks.
  bool reuseRows = true;
  int64_t reusedRows = 0;

private:
  // Puts the surface buffers that a surface with dropped-trigger rows set aside back in place; with
  // `restoreRows` the row counts go back to those before the insertion.
  void RestoreSurfaceBuffers(bool restoreRows) noexcept;
  // CheckRequiredObjects for the current rowCapacity.
  void SizeBuffers();
  // The box of the result surface for the current resultRows.
  void UpdateSurfaceBox() noexcept;
  std::span<int16_t> Bins16(const Tl::Object& array) const noexcept;
  // What a forward pass over `row` reads besides the row's points and the reference row, as flags
  // (never 0), or 0 when the pass cannot be taken again (other directions, corners, diagnostics).
  uint8_t ForwardInputs(int32_t row, int32_t direction, bool enough, bool reprocess,
                        std::span<const int16_t> reference) const noexcept;
  // Process's record of its pass over `row`: the row's version moves on when its bytes changed.
  void KeepRowBefore(size_t row);
  void RememberRow(size_t row, uint8_t inputs);
  // Every row's record is dropped: rows were changed or moved outside Process.
  void ForgetRows() noexcept;
  // The large-gap fill of one row (LargeGapFill.cpp); `in` empty without intensities.
  void FillLargeGaps(std::span<int16_t> h, std::span<uint8_t> in);
  // The small-gap estimate of one null bin, written when both windows hold a height.
  void FillSmallGap(std::span<int16_t> h, std::span<uint8_t> in, int64_t bin);

  void ClearSurfaceRow(size_t row) noexcept;

  int32_t reachedRows = 0; // rows of heights and intensities cleared since the surface started
  int32_t intensitiesAside = 0; // the intensities of a surface with dropped-trigger rows are swapped in
};

} // namespace Nd::Tools
