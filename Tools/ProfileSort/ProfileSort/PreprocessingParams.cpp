/*
 * Declares the pre-processing parameters and the nested dynamic-mask group, which is itself added
 * as one member of the pre-processing group.
 */
#include "ProfileSortParams.h"

#include "ParamDeclare.h"

namespace Nd::Tools {

using detail::Declare;

ProfileSortParams::PreprocessingParams::PreprocessingParams() {
  Declare(*this, profileStartX, "ProfileStartX", "X Start").Units("mm");
  Declare(*this, profileEndX, "ProfileEndX", "X End").Units("mm");
  Declare(*this, profileInterval, "ProfileInterval", "X Interval").Min(0.001).Units("mm");
  // The choices come from the enum's option table; Options clears earlier choices first, so
  // declaring twice adds no duplicates.
  Declare(*this, surfaceGenerationType, "SurfaceGenerationType", "Surface Generation Type")
      .Options(kSurfaceGenerationTypeOptions);
  // Which count is in use depends on the generation type: the refresh uses Profile Count for fixed
  // types, Max Profile Count for the two variable ones and Empty Profile Count only for variable
  // valid profiles.
  Declare(*this, emptyProfileCount, "EmptyProfileCount", "Empty Profile Count").Min(1).Unused();
  Declare(*this, profileStitchCount, "ProfileStitchCount", "Profile Count").Min(1).Used();
  Declare(*this, maxProfilesCount, "maxProfilesCount", "Max Profile Count").Min(1).Used();
  Declare(*this, yInterval, "YInterval", "Y Interval").Min(0.0001).Units("mm");
  Declare(*this, minPointCountPerProfile, "MinPointCountPerProfile", "Min Point Count per Profile").Min(0).Unused();
  Declare(*this, maxTimeIntervalEnabled, "MaxTimeIntervalEnabled", "Max Time Interval Enabled").Unused();
  Declare(*this, maxTimeInterval, "MaxTimeInterval", "Max Time Interval").Min(0.0001).Units("ms").Unused();
  Declare(*this, dynamicMaskParams, "DynamicMaskParams", "Dynamic Mask");
}

ProfileSortParams::PreprocessingParams::DynamicMaskParams::DynamicMaskParams() {
  Declare(*this, maskZTol, "MaskZTol", "Mask Z Tol.").Min(0.0).Units("mm");
  Declare(*this, maskZTolUp, "MaskZTolUP", "Mask Z Tol. Up").Min(0.0).Units("mm").Unused();
  Declare(*this, maskZTolDown, "MaskZTolDown", "Mask Z Tol. Down").Min(0.0).Units("mm").Unused();
  Declare(*this, diffOffsetY, "DiffOffsetY", "Diff Offset Y").Min(0).Units("pts").Unused();
  Declare(*this, diffThreshold, "DiffThreshold", "Diff Threshold").Min(0.0).Units("mm").Unused();
}

} // namespace Nd::Tools
