// The settings the tool hands the algorithm at set-up. Those that take a parameter's value as it is
// are made from the parameter rows (the row's "setting", with its default); the rest are set by hand
// in ProfileSort::ApplySettings and listed below with defaults taken from the parameters' own.
#pragma once
#include <cstdint>

#include "ProfileSortParams.h"

#define PROFILESORT_SETTING(kind, member, key, label, def, units, limits, options, used, feed, setting)              \
  PROFILESORT_SETTING_##feed(kind, def, setting)
#define PROFILESORT_SETTING_Explicit(kind, def, setting)
#define PROFILESORT_SETTING_Copy(kind, def, setting) PROFILESORT_SETTING_TYPE_##kind setting = PROFILESORT_AS_##kind(def);
#define PROFILESORT_SETTING_TYPE_Double double
#define PROFILESORT_SETTING_TYPE_Int32 int32_t
#define PROFILESORT_SETTING_TYPE_Int64 int64_t
#define PROFILESORT_SETTING_TYPE_Bool int32_t
#define PROFILESORT_SETTING_TYPE_Choice int32_t
// A parameter value as the algorithm keeps it: switches as 1/0, choices as their value.
#define PROFILESORT_AS_Double(v) (v)
#define PROFILESORT_AS_Int32(v) (v)
#define PROFILESORT_AS_Int64(v) (v)
#define PROFILESORT_AS_Bool(v) ((v) ? 1 : 0)
#define PROFILESORT_AS_Choice(v) static_cast<int32_t>(v)

namespace Nd::Tools {

struct ProfileSortSettings {
  PROFILESORT_ROOT_ROWS(PROFILESORT_SETTING)
  PROFILESORT_PREPROCESSING_ROWS(PROFILESORT_SETTING)
  PROFILESORT_DYNAMIC_MASK_ROWS(PROFILESORT_SETTING)
  PROFILESORT_TEMPLATE_CREATION_ROWS(PROFILESORT_SETTING)
  PROFILESORT_CLUSTER_ROWS(PROFILESORT_SETTING)
  PROFILESORT_POSTPROCESSING_ROWS(PROFILESORT_SETTING)
  PROFILESORT_SPECIAL_HANDLING_ROWS(PROFILESORT_SETTING)

  // Set by hand; their defaults follow the parameters' own.
  // After clipping to the frame: the centre of bin 0, mm.
  double xStart = ProfileSortParams::PreprocessingParams::Defaults::profileStartX;
  // In message time units.
  double maxTimeInterval = ProfileSortParams::PreprocessingParams::Defaults::maxTimeInterval * kTimeUnitsPerMs;
  // See EffectiveEmptyProfileCount.
  int32_t emptyProfileCount = ProfileSortParams::Defaults::emptyProfileCount;
  // In "Custom" mode; learned while 0.
  double objectLength = ProfileSortParams::Defaults::objectLength;
  // Outside "Custom" mode.
  int32_t minProfileCount = ProfileSortParams::Defaults::minProfileCount;
  // With diagnostics only.
  int32_t showDynamicMask =
      ProfileSortParams::Defaults::showDynamicMask && ProfileSortParams::Defaults::enableDiagnostics ? 1 : 0;
};

// The hand-over's plain copies: every row whose feed is Copy.
void CopySettings(const ProfileSortParams& params, ProfileSortSettings& settings);

} // namespace Nd::Tools
