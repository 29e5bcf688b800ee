#include "ProfileSortParams.h"

#include "ParamDeclare.h"

namespace Nd::Tools {

using detail::Declare;

ProfileSortParams::ProfileSortParams() {
  Declare(*this, runningMode, "RunningMode", "Running Mode").Options(kRunningModeOptions);
  Declare(*this, preprocessingParams, "PreprocessingParams", "Preprocessing");
  Declare(*this, templateCreationParams, "TemplateCreationParams", "Template Creation");
  Declare(*this, clusterParams, "ClusterParams", "Cluster");
  Declare(*this, postprocessingParams, "PostprocessingParams", "Postprocessing");
  Declare(*this, specialHandlingParams, "SpecialHandlingParams", "Special Handling").Unused();
  Declare(*this, useMultiThread, "UseMultiThread", "Use Multi Thread").Unused();
  Declare(*this, objectLengthMode, "ObjectLengthMode", "Object Length Mode").Options(kObjectLengthModeOptions).Unused();
  Declare(*this, objectLength, "ObjectLength", "Object Length").Min(0.0).Units("mm").Used();
  Declare(*this, minProfileCount, "MinProfileCount", "Min Profile Count").Min(0).Unused();
  Declare(*this, emptyProfileCount, "EmptyProfileCount", "Empty Profile Count").Min(0).Unused();
  Declare(*this, showAdvancedParameters, "ShowAdvancedParameters", "Show Advanced Parameters");
  Declare(*this, enableDiagnostics, "EnableDiagnostics", "Enable Diagnostics").Unused();
  Declare(*this, profileToCompare, "ProfileToCompare", "Profile to Compare").Options(kProfileToCompareOptions).Unused();
  Declare(*this, segmentStartY, "SegmentStartY", "Segment Start Y").Min(0.0).Max(segmentEndY.Get()).Units("mm").Unused();
  Declare(*this, segmentEndY, "SegmentEndY", "Segment End Y").Min(segmentStartY.Get()).Units("mm").Unused();
  Declare(*this, showDynamicMask, "ShowDynamicMask", "Show Dynamic Mask").Unused();
  Declare(*this, disableAllFilters, "DisableAllFilters", "Disable All Filters").Unused();
}

int32_t EffectiveEmptyProfileCount(const ProfileSortParams& params) {
  const auto& pre = params.preprocessingParams;
  return pre.surfaceGenerationType.Get() == SurfaceGenerationType::VariableValidProfiles
             ? pre.emptyProfileCount.Get()
             : params.emptyProfileCount.Get();
}

} // namespace Nd::Tools
