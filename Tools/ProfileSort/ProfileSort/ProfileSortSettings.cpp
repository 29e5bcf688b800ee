/*
 * Hands the algorithm every parameter whose row's feed is Copy. Each row macro expands through
 * PROFILESORT_COPY, which becomes an assignment for a Copy row and nothing for an Explicit one.
 * Each block binds `group` to one parameter group, because the row macros name members relative to
 * it. On the way, switches become 1/0 and choices become their int32 value.
 */
#include "ProfileSortSettings.h"

#define PROFILESORT_COPY(kind, member, key, label, def, units, limits, options, used, feed, setting)                 \
  PROFILESORT_COPY_##feed(kind, member, setting)
#define PROFILESORT_COPY_Explicit(kind, member, setting)
#define PROFILESORT_COPY_Copy(kind, member, setting) settings.setting = PROFILESORT_AS_##kind(group.member.Get());

namespace Nd::Tools {

void CopySettings(const ProfileSortParams& params, ProfileSortSettings& settings) {
  {
    const auto& group = params;
    PROFILESORT_ROOT_ROWS(PROFILESORT_COPY)
  }
  {
    const auto& group = params.preprocessingParams;
    PROFILESORT_PREPROCESSING_ROWS(PROFILESORT_COPY)
  }
  {
    const auto& group = params.preprocessingParams.dynamicMaskParams;
    PROFILESORT_DYNAMIC_MASK_ROWS(PROFILESORT_COPY)
  }
  {
    const auto& group = params.templateCreationParams;
    PROFILESORT_TEMPLATE_CREATION_ROWS(PROFILESORT_COPY)
  }
  {
    const auto& group = params.clusterParams;
    PROFILESORT_CLUSTER_ROWS(PROFILESORT_COPY)
  }
  {
    const auto& group = params.postprocessingParams;
    PROFILESORT_POSTPROCESSING_ROWS(PROFILESORT_COPY)
  }
  {
    const auto& group = params.specialHandlingParams;
    PROFILESORT_SPECIAL_HANDLING_ROWS(PROFILESORT_COPY)
  }
}

} // namespace Nd::Tools
