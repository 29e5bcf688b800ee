/*
 * Declares the post-processing and special-handling parameter groups: each constructor adds its
 * members to its own group with key, label, limits, units and a starting used flag. Members marked
 * Unused start hidden until ProfileSort's parameter refresh brings them in: the encoder pair with
 * Consider Trigger Drop, several others with the advanced parameters.
 */
#include "ProfileSortParams.h"

#include "ParamDeclare.h"

namespace Nd::Tools {

using detail::Declare;

ProfileSortParams::PostprocessingParams::PostprocessingParams() {
  Declare(*this, considerTriggerDrop, "ConsiderTriggerDrop", "Consider Trigger Drop");
  // Both encoder settings matter only when trigger drops are considered, so they start out of use.
  Declare(*this, encoderNominalInterval, "EncoderNominalInterval", "Encoder Nominal Interval")
      .Min(int64_t{0})
      .Units("Ticks")
      .Unused();
  Declare(*this, encoderIntervalTol, "EncoderIntervalTol", "Encoder Interval Tol").Min(int64_t{0}).Units("Ticks").Unused();
  // This maximum is whatever lostBinXSizeMax holds while the group is still being built; each
  // parameter refresh sets it again from the current maximum, which keeps the minimum at or below
  // it.
  Declare(*this, lostBinXSizeMin, "LostBinXSizeMin", "Large Gap Filling X Size Min")
      .Min(0)
      .Max(lostBinXSizeMax.Get())
      .Units("pts");
  Declare(*this, lostBinXSizeMax, "LostBinXSizeMax", "Large Gap Filling X Size Max").Min(0).Units("pts");
  Declare(*this, fitBinXSize, "FitBinXSize", "Fit Bin X Size").Min(0).Units("pts").Unused();
  Declare(*this, maxNoiseAmplitude, "MaxNoiseAmplitude", "Max Noise Amplitude").Min(0.0).Units("mm");
  Declare(*this, gapFillBinXSize, "GapFillBinXSize", "Gap Fill X Size").Min(0).Units("pts");
  Declare(*this, gapFillBinYSize, "GapFillBinYSize", "Gap Fill Y Size").Min(0).Units("pts");
  Declare(*this, averageBinXSize, "AverageBinXSize", "Smoothing X Size").Min(0).Units("pts");
  Declare(*this, averageBinYSize, "AverageBinYSize", "Smoothing Y Size").Min(0).Units("pts");
  // Paired like the gap-filling sizes: strict may not exceed loose, and the refresh sets the limit
  // again.
  Declare(*this, maskStepStrict, "MaskStepStrict", "Mask Step (Strict)")
      .Min(0.0)
      .Max(maskStepLoose.Get())
      .Units("mm")
      .Unused();
  Declare(*this, maskStepLoose, "MaskStepLoose", "Mask Step (Loose)").Min(0.0).Units("mm").Unused();
  Declare(*this, goodMaskLength, "GoodMaskLength", "Good Mask Length").Min(0.0).Units("mm").Unused();
  Declare(*this, enableReprocessing, "EnableReprocessing", "Enable Reprocessing").Unused();
}

ProfileSortParams::SpecialHandlingParams::SpecialHandlingParams() {
  Declare(*this, rCornerStartLength, "RCornerStartLength", "R Corner Start Length").Min(0.0).Units("mm");
  Declare(*this, rCornerEndLength, "RCornerEndLength", "R Corner End Length").Min(0.0).Units("mm");
}

} // namespace Nd::Tools
