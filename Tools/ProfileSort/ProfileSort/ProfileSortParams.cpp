// The declarations of every group in the parameter tree, from the rows.
#include "ProfileSortParams.h"

#include "ParamDeclare.h"

// Turns one row into a chained declaration. The limits, options and used columns are pasted onto
// prefixes, so MinMax(0.0, 1.0) becomes .Min(0.0).Max(1.0), and Plain, NoLimits or NoOptions
// become nothing. The default, feed and setting columns are ignored here.
#define PROFILESORT_DECLARE(kind, member, key, label, def, units, limits, options, used, ...)                        \
  detail::Declare(*this, member, key, label).Units(units) PROFILESORT_LIMITS_##limits PROFILESORT_OPTIONS_##options   \
      PROFILESORT_USED_##used;
#define PROFILESORT_LIMITS_NoLimits
#define PROFILESORT_LIMITS_Min(min) .Min(min)
#define PROFILESORT_LIMITS_MinMax(min, max) .Min(min).Max(max)
#define PROFILESORT_OPTIONS_NoOptions
#define PROFILESORT_OPTIONS_Options(table) .Options(table)
#define PROFILESORT_USED_Plain
#define PROFILESORT_USED_Used .Used()
#define PROFILESORT_USED_Unused .Unused()

namespace Nd::Tools {

// The members are initialised before this body runs, so limits that call Get() on another member
// see its default.
ProfileSortParams::ProfileSortParams() {
  PROFILESORT_ROOT_ROWS(PROFILESORT_DECLARE)
  objectLengthMode.SetOneShot(true); // "Reset" is carried out and goes back to "Auto"
}

ProfileSortParams::PreprocessingParams::PreprocessingParams() { PROFILESORT_PREPROCESSING_ROWS(PROFILESORT_DECLARE) }

ProfileSortParams::PreprocessingParams::DynamicMaskParams::DynamicMaskParams() {
  PROFILESORT_DYNAMIC_MASK_ROWS(PROFILESORT_DECLARE)
}

ProfileSortParams::TemplateCreationParams::TemplateCreationParams() {
  PROFILESORT_TEMPLATE_CREATION_ROWS(PROFILESORT_DECLARE)
}

ProfileSortParams::ClusterParams::ClusterParams() { PROFILESORT_CLUSTER_ROWS(PROFILESORT_DECLARE) }

ProfileSortParams::PostprocessingParams::PostprocessingParams() { PROFILESORT_POSTPROCESSING_ROWS(PROFILESORT_DECLARE) }

ProfileSortParams::SpecialHandlingParams::SpecialHandlingParams() {
  PROFILESORT_SPECIAL_HANDLING_ROWS(PROFILESORT_DECLARE)
}

// Reads the preprocessing member only for VariableValidProfiles. The other two generation types
// fall back to the root member, whose lower limit is 0 rather than 1.
int32_t EffectiveEmptyProfileCount(const ProfileSortParams& params) {
  const auto& pre = params.preprocessingParams;
  return pre.surfaceGenerationType.Get() == SurfaceGenerationType::VariableValidProfiles
             ? pre.emptyProfileCount.Get()
             : params.emptyProfileCount.Get();
}

} // namespace Nd::Tools
