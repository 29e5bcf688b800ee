// The profile sort parameter tree: the root group and its five sub-groups. Members are named after
// their keys; the tool reads and writes them directly.
#pragma once
#include <cstdint>
#include <Tl/Params.h>

#include "ProfileSortEnums.h"

namespace Nd::Tools {

class ProfileSortParams : public Tl::Params::Group {
public:
  template <class T> using Value = Tl::Params::Value<T>;
  template <class E> using Enum = Tl::Params::Enum<E>;

  class PreprocessingParams : public Tl::Params::Group {
  public:
    class DynamicMaskParams : public Tl::Params::Group {
    public:
      DynamicMaskParams();
      Value<double> maskZTol{0.4};
      Value<double> maskZTolUp{0.6};
      Value<double> maskZTolDown{0.4};
      Value<int32_t> diffOffsetY{2};
      Value<double> diffThreshold{0.08};
    };

    PreprocessingParams();
    Value<double> profileStartX{5.0};
    Value<double> profileEndX{12.0};
    Value<double> profileInterval{0.016};
    Enum<SurfaceGenerationType> surfaceGenerationType{SurfaceGenerationType::FixedLength};
    Value<int32_t> emptyProfileCount{50};
    Value<int32_t> profileStitchCount{13000};
    Value<int32_t> maxProfilesCount{20000};
    Value<double> yInterval{0.03};
    Value<int32_t> minPointCountPerProfile{20};
    Value<bool> maxTimeIntervalEnabled{true};
    Value<double> maxTimeInterval{200.0};
    DynamicMaskParams dynamicMaskParams;
  };

  class TemplateCreationParams : public Tl::Params::Group {
  public:
    TemplateCreationParams();
    Enum<PreferExposureMode> preferExposureMode{PreferExposureMode::PreferLow};
    Value<double> lowIntensityFactor{0.5};
    Value<double> referenceZTol{0.1};
    Enum<SortDirection> sortDirection{SortDirection::LeftToRight};
    Enum<SortMethod> sortMethod{SortMethod::Linear};
    Value<int32_t> sortBinXSize{20};
    Value<double> sortZTol{0.2};
  };

  class ClusterParams : public Tl::Params::Group {
  public:
    ClusterParams();
    Value<double> maxPointDistance{0.1};
    Value<int32_t> minPointCountCluster{10};
  };

  class PostprocessingParams : public Tl::Params::Group {
  public:
    PostprocessingParams();
    Value<bool> considerTriggerDrop{false};
    Value<int64_t> encoderNominalInterval{30};
    Value<int64_t> encoderIntervalTol{5};
    Value<int32_t> lostBinXSizeMin{0};
    Value<int32_t> lostBinXSizeMax{50};
    Value<int32_t> fitBinXSize{15};
    Value<double> maxNoiseAmplitude{0.0};
    Value<int32_t> gapFillBinXSize{5};
    Value<int32_t> gapFillBinYSize{3};
    Value<int32_t> averageBinXSize{3};
    Value<int32_t> averageBinYSize{3};
    Value<double> maskStepStrict{0.05};
    Value<double> maskStepLoose{0.2};
    Value<double> goodMaskLength{1.5};
    Value<bool> enableReprocessing{true};
  };

  class SpecialHandlingParams : public Tl::Params::Group {
  public:
    SpecialHandlingParams();
    Value<double> rCornerStartLength{0.0};
    Value<double> rCornerEndLength{0.0};
  };

  ProfileSortParams();
  Enum<RunningMode> runningMode{RunningMode::Fastest};
  PreprocessingParams preprocessingParams;
  TemplateCreationParams templateCreationParams;
  ClusterParams clusterParams;
  PostprocessingParams postprocessingParams;
  SpecialHandlingParams specialHandlingParams;
  Value<bool> useMultiThread{true};
  Enum<ObjectLengthMode> objectLengthMode{ObjectLengthMode::Auto};
  Value<double> objectLength{0.0};
  Value<int32_t> minProfileCount{20};
  Value<int32_t> emptyProfileCount{50};
  Value<bool> showAdvancedParameters{false};
  Value<bool> enableDiagnostics{false};
  Enum<ProfileToCompare> profileToCompare{ProfileToCompare::Base};
  Value<double> segmentStartY{0.0};
  Value<double> segmentEndY{1.0};
  Value<bool> showDynamicMask{true};
  Value<bool> disableAllFilters{false};
};

// The empty-profile count the algorithm gets. Two members carry the key "EmptyProfileCount": in
// "Variable Length - Valid Profiles" the one shown in Preprocessing decides, otherwise the root one.
int32_t EffectiveEmptyProfileCount(const ProfileSortParams& params);

} // namespace Nd::Tools
