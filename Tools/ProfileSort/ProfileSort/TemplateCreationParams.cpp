/*
 * Constructors of two parameter groups of ProfileSortParams: each one declares every field with
 * its key and display label, then chains bounds, units, option lists or an Unused mark onto the
 * declaration.
 */
#include "ProfileSortParams.h"

#include "ParamDeclare.h"

namespace Nd::Tools {

using detail::Declare;

ProfileSortParams::TemplateCreationParams::TemplateCreationParams() {
  // Every template-creation parameter but referenceZTol is marked Unused, and referenceZTol is the
  // only one that takes only a minimum and a unit.
  Declare(*this, preferExposureMode, "PreferExposureMode", "Prefer Exposure Mode")
      .Options(kPreferExposureModeOptions)
      .Unused();
  Declare(*this, lowIntensityFactor, "LowIntensityFactor", "LowIntensity Factor").Min(0.0).Max(1.0).Unused();
  Declare(*this, referenceZTol, "ReferenceZTol", "Reference Z Tol.").Min(0.0).Units("mm");
  Declare(*this, sortDirection, "SortDirection", "Sort Direction").Options(kSortDirectionOptions).Unused();
  Declare(*this, sortMethod, "SortMethod", "Sort Method").Options(kSortMethodOptions).Unused();
  Declare(*this, sortBinXSize, "SortBinXSize", "Sort Bin X Size").Min(0).Units("pts").Unused();
  Declare(*this, sortZTol, "SortZTol", "Sort Z Tol").Min(0.0).Units("mm").Unused();
}

// Neither cluster parameter is marked Unused; both take a minimum of zero.
ProfileSortParams::ClusterParams::ClusterParams() {
  Declare(*this, maxPointDistance, "MaxPointDistance", "Max Point Distance").Min(0.0).Units("mm");
  Declare(*this, minPointCountCluster, "MinPointCountCluster", "Min Point Count").Min(0).Units("pts");
}

} // namespace Nd::Tools
