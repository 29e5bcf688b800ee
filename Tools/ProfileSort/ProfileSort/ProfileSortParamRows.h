// The profile sort parameters, one list of rows per group in display order. Each row is
//   M(kind, member, key, label, default, units, limits, options, used, feed, setting)
// and the group's members and declarations (ProfileSortParams.h), their defaults, the algorithm's
// settings (ProfileSortSettings.h) and the plain copies of the hand-over (ProfileSortRoad.cpp) are all
// made from the lists.
//
// Kinds: Double, Int32, Int64, Bool, Choice (an enumeration: its default names the type) and Group (a
// sub-group: its default is the group's type). Units: a catalogue text or nullptr. Limits: NoLimits,
// Min(x) or MinMax(x, y). Options: NoOptions or Options(table of ProfileSortEnums.h). Used: Plain (no
// "used" flag), Used (a flag that starts in use) or Unused (starts out of use). Feed: Copy, the value
// goes to the algorithm's `setting` as it is (bools and choices as int32_t 1/0 and their value), or
// Explicit, which the hand-over does by hand beside the copies (`setting` then reads "none").
#pragma once
#include <cstdint>

#include "ProfileSortEnums.h"

namespace Nd::Tools {

// The profile count of a fixed-length surface: its default, and what it returns to when the type
// goes back to fixed length.
inline constexpr int32_t kFixedLengthRows = 13000;
// The profile count written while a variable-length type is chosen (the member is then unused).
inline constexpr int32_t kVariableLengthRows = 1000;
// The messages' time unit is 1/1024 ms.
inline constexpr double kTimeUnitsPerMs = 1024.0;

} // namespace Nd::Tools

// The root group's rows, declared in this order. Group rows are Explicit with setting none, since
// a group has no single value to copy. The Copy rows feed runningMode, useMultiThread,
// diagnostics, profileToCompare and the segment bounds. useMultiThread makes OutputPerSurface copy
// the surface with zParallel_ThreadCount() workers instead of one. segmentStartY and segmentEndY
// bound each other, and each reads the other with Get() when the declaration runs, so the first
// limits are the defaults 1.0 and 0.0. The segment surface is sent only when the rounded, clamped
// start row lies below the end row.
#define PROFILESORT_ROOT_ROWS(M)                                                                                      \
  M(Choice, runningMode, "RunningMode", "Running Mode", RunningMode::Fastest, nullptr, NoLimits,                      \
    Options(kRunningModeOptions), Plain, Copy, runningMode)                                                           \
  M(Group, preprocessingParams, "PreprocessingParams", "Preprocessing", PreprocessingParams, nullptr, NoLimits,       \
    NoOptions, Plain, Explicit, none)                                                                                 \
  M(Group, templateCreationParams, "TemplateCreationParams", "Template Creation", TemplateCreationParams, nullptr,    \
    NoLimits, NoOptions, Plain, Explicit, none)                                                                       \
  M(Group, clusterParams, "ClusterParams", "Cluster", ClusterParams, nullptr, NoLimits, NoOptions, Plain, Explicit,   \
    none)                                                                                                             \
  M(Group, postprocessingParams, "PostprocessingParams", "Postprocessing", PostprocessingParams, nullptr, NoLimits,   \
    NoOptions, Plain, Explicit, none)                                                                                 \
  M(Group, specialHandlingParams, "SpecialHandlingParams", "Special Handling", SpecialHandlingParams, nullptr,        \
    NoLimits, NoOptions, Unused, Explicit, none)                                                                      \
  M(Bool, useMultiThread, "UseMultiThread", "Use Multi Thread", true, nullptr, NoLimits, NoOptions, Unused, Copy,     \
    useMultiThread)                                                                                                   \
  M(Choice, objectLengthMode, "ObjectLengthMode", "Object Length Mode", ObjectLengthMode::Auto, nullptr, NoLimits,    \
    Options(kObjectLengthModeOptions), Unused, Explicit, none)                                                        \
  M(Double, objectLength, "ObjectLength", "Object Length", 0.0, "mm", Min(0.0), NoOptions, Used, Explicit, none)      \
  M(Int32, minProfileCount, "MinProfileCount", "Min Profile Count", 20, nullptr, Min(0), NoOptions, Unused, Explicit, \
    none)                                                                                                             \
  M(Int32, emptyProfileCount, "EmptyProfileCount", "Empty Profile Count", 50, nullptr, Min(0), NoOptions, Unused,     \
    Explicit, none)                                                                                                   \
  M(Bool, showAdvancedParameters, "ShowAdvancedParameters", "Show Advanced Parameters", false, nullptr, NoLimits,     \
    NoOptions, Plain, Explicit, none)                                                                                 \
  M(Bool, enableDiagnostics, "EnableDiagnostics", "Enable Diagnostics", false, nullptr, NoLimits, NoOptions, Unused,  \
    Copy, diagnostics)                                                                                                \
  M(Choice, profileToCompare, "ProfileToCompare", "Profile to Compare", ProfileToCompare::Base, nullptr, NoLimits,    \
    Options(kProfileToCompareOptions), Unused, Copy, profileToCompare)                                                \
  M(Double, segmentStartY, "SegmentStartY", "Segment Start Y", 0.0, "mm", MinMax(0.0, segmentEndY.Get()), NoOptions,  \
    Unused, Copy, segmentStartY)                                                                                      \
  M(Double, segmentEndY, "SegmentEndY", "Segment End Y", 1.0, "mm", Min(segmentStartY.Get()), NoOptions, Unused,      \
    Copy, segmentEndY)                                                                                                \
  M(Bool, showDynamicMask, "ShowDynamicMask", "Show Dynamic Mask", true, nullptr, NoLimits, NoOptions, Unused,        \
    Explicit, none)                                                                                                   \
  M(Bool, disableAllFilters, "DisableAllFilters", "Disable All Filters", false, nullptr, NoLimits, NoOptions, Unused, \
    Explicit, none)

// The preprocessing rows. profileInterval and yInterval reach the algorithm as xInterval and
// yInterval, while profileStartX and profileEndX are handed over by hand. surfaceGenerationType is
// copied as its int32_t value, which OutputPerSurface casts back to choose fixed or variable
// sending. This emptyProfileCount shares its key with the root one but has a lower limit of 1
// instead of 0, and EffectiveEmptyProfileCount decides which one is used. profileStitchCount feeds
// surfaceRows and starts at kFixedLengthRows; maxProfilesCount feeds maxProfiles. maxTimeInterval
// is in ms and explicit, while its enabling flag is copied. The last row nests the dynamic mask
// group inside this one.
#define PROFILESORT_PREPROCESSING_ROWS(M)                                                                             \
  M(Double, profileStartX, "ProfileStartX", "X Start", 5.0, "mm", NoLimits, NoOptions, Plain, Explicit, none)         \
  M(Double, profileEndX, "ProfileEndX", "X End", 12.0, "mm", NoLimits, NoOptions, Plain, Explicit, none)              \
  M(Double, profileInterval, "ProfileInterval", "X Interval", 0.016, "mm", Min(0.001), NoOptions, Plain, Copy,        \
    xInterval)                                                                                                        \
  M(Choice, surfaceGenerationType, "SurfaceGenerationType", "Surface Generation Type",                                \
    SurfaceGenerationType::FixedLength, nullptr, NoLimits, Options(kSurfaceGenerationTypeOptions), Plain, Copy,       \
    surfaceGenerationType)                                                                                            \
  M(Int32, emptyProfileCount, "EmptyProfileCount", "Empty Profile Count", 50, nullptr, Min(1), NoOptions, Unused,     \
    Explicit, none)                                                                                                   \
  M(Int32, profileStitchCount, "ProfileStitchCount", "Profile Count", kFixedLengthRows, nullptr, Min(1), NoOptions,   \
    Used, Copy, surfaceRows)                                                                                          \
  M(Int32, maxProfilesCount, "maxProfilesCount", "Max Profile Count", 20000, nullptr, Min(1), NoOptions, Used, Copy,  \
    maxProfiles)                                                                                                      \
  M(Double, yInterval, "YInterval", "Y Interval", 0.03, "mm", Min(0.0001), NoOptions, Plain, Copy, yInterval)         \
  M(Int32, minPointCountPerProfile, "MinPointCountPerProfile", "Min Point Count per Profile", 20, nullptr, Min(0),    \
    NoOptions, Unused, Copy, minPointCount)                                                                           \
  M(Bool, maxTimeIntervalEnabled, "MaxTimeIntervalEnabled", "Max Time Interval Enabled", true, nullptr, NoLimits,     \
    NoOptions, Unused, Copy, maxTimeIntervalEnabled)                                                                  \
  M(Double, maxTimeInterval, "MaxTimeInterval", "Max Time Interval", 200.0, "ms", Min(0.0001), NoOptions, Unused,     \
    Explicit, none)                                                                                                   \
  M(Group, dynamicMaskParams, "DynamicMaskParams", "Dynamic Mask", DynamicMaskParams, nullptr, NoLimits, NoOptions,   \
    Plain, Explicit, none)

// The dynamic mask rows, a sub-group of preprocessing, all copied under their own names, and every
// limit a lower bound of zero. Only maskZTol carries no flag; the up and down tolerances start
// unused. diffOffsetY (in points) and diffThreshold (in mm) drive the diagnostic difference
// surface. OutputPerSurface passes diffOffsetY to BuildDifferenceSurface and turns diffThreshold
// into height units by dividing it by the profile Z scale and rounding with saturation. For
// example, with a Z scale of 0.001 mm the default 0.08 mm becomes a threshold of 80.
#define PROFILESORT_DYNAMIC_MASK_ROWS(M)                                                                              \
  M(Double, maskZTol, "MaskZTol", "Mask Z Tol.", 0.4, "mm", Min(0.0), NoOptions, Plain, Copy, maskZTol)               \
  M(Double, maskZTolUp, "MaskZTolUP", "Mask Z Tol. Up", 0.6, "mm", Min(0.0), NoOptions, Unused, Copy, maskZTolUp)     \
  M(Double, maskZTolDown, "MaskZTolDown", "Mask Z Tol. Down", 0.4, "mm", Min(0.0), NoOptions, Unused, Copy,           \
    maskZTolDown)                                                                                                     \
  M(Int32, diffOffsetY, "DiffOffsetY", "Diff Offset Y", 2, "pts", Min(0), NoOptions, Unused, Copy, diffOffsetY)       \
  M(Double, diffThreshold, "DiffThreshold", "Diff Threshold", 0.08, "mm", Min(0.0), NoOptions, Unused, Copy,          \
    diffThreshold)

// The template creation rows, every one copied under its own name. preferExposureMode,
// sortDirection and sortMethod are choices and reach the algorithm as their int32_t values, not
// their positions in the option tables. For sortMethod those differ: Polynomial is listed second
// but stored as 2. The default exposure mode is PreferLow. lowIntensityFactor is the only row here
// with both bounds, 0 to 1. referenceZTol is the only row without a used flag; all the others
// start unused. sortBinXSize counts points, and sortZTol is in mm.
#define PROFILESORT_TEMPLATE_CREATION_ROWS(M)                                                                         \
  M(Choice, preferExposureMode, "PreferExposureMode", "Prefer Exposure Mode", PreferExposureMode::PreferLow, nullptr, \
    NoLimits, Options(kPreferExposureModeOptions), Unused, Copy, preferExposureMode)                                  \
  M(Double, lowIntensityFactor, "LowIntensityFactor", "LowIntensity Factor", 0.5, nullptr, MinMax(0.0, 1.0),          \
    NoOptions, Unused, Copy, lowIntensityFactor)                                                                      \
  M(Double, referenceZTol, "ReferenceZTol", "Reference Z Tol.", 0.1, "mm", Min(0.0), NoOptions, Plain, Copy,          \
    referenceZTol)                                                                                                    \
  M(Choice, sortDirection, "SortDirection", "Sort Direction", SortDirection::LeftToRight, nullptr, NoLimits,          \
    Options(kSortDirectionOptions), Unused, Copy, sortDirection)                                                      \
  M(Choice, sortMethod, "SortMethod", "Sort Method", SortMethod::Linear, nullptr, NoLimits,                           \
    Options(kSortMethodOptions), Unused, Copy, sortMethod)                                                            \
  M(Int32, sortBinXSize, "SortBinXSize", "Sort Bin X Size", 20, "pts", Min(0), NoOptions, Unused, Copy, sortBinXSize) \
  M(Double, sortZTol, "SortZTol", "Sort Z Tol", 0.2, "mm", Min(0.0), NoOptions, Unused, Copy, sortZTol)

// The cluster rows: a distance in mm and a point count, both copied under their own names. Both
// are bounded only from below, by zero, and neither carries a used flag. Neither takes part in
// another row's limits, so they can be changed independently.
#define PROFILESORT_CLUSTER_ROWS(M)                                                                                   \
  M(Double, maxPointDistance, "MaxPointDistance", "Max Point Distance", 0.1, "mm", Min(0.0), NoOptions, Plain, Copy,  \
    maxPointDistance)                                                                                                 \
  M(Int32, minPointCountCluster, "MinPointCountCluster", "Min Point Count", 10, "pts", Min(0), NoOptions, Plain,      \
    Copy, minPointCountCluster)

// The postprocessing rows. considerTriggerDrop and the two encoder rows are explicit, and the
// encoder rows are the only Int64 rows, counted in ticks. lostBinXSizeMin is capped by
// lostBinXSizeMax, and maskStepStrict by maskStepLoose. Each cap is read with Get() when the
// constructor runs, so it starts as the other row's default, 50 and 0.2. Bin sizes are in points;
// the X by Y pairs for gap filling and smoothing default to 5 by 3 and 3 by 3. The rest,
// enableReprocessing included, are copied under their own names.
#define PROFILESORT_POSTPROCESSING_ROWS(M)                                                                            \
  M(Bool, considerTriggerDrop, "ConsiderTriggerDrop", "Consider Trigger Drop", false, nullptr, NoLimits, NoOptions,   \
    Plain, Explicit, none)                                                                                            \
  M(Int64, encoderNominalInterval, "EncoderNominalInterval", "Encoder Nominal Interval", 30, "Ticks", Min(0),         \
    NoOptions, Unused, Explicit, none)                                                                                \
  M(Int64, encoderIntervalTol, "EncoderIntervalTol", "Encoder Interval Tol", 5, "Ticks", Min(0), NoOptions, Unused,   \
    Explicit, none)                                                                                                   \
  M(Int32, lostBinXSizeMin, "LostBinXSizeMin", "Large Gap Filling X Size Min", 0, "pts",                              \
    MinMax(0, lostBinXSizeMax.Get()), NoOptions, Plain, Copy, lostBinXSizeMin)                                        \
  M(Int32, lostBinXSizeMax, "LostBinXSizeMax", "Large Gap Filling X Size Max", 50, "pts", Min(0), NoOptions, Plain,   \
    Copy, lostBinXSizeMax)                                                                                            \
  M(Int32, fitBinXSize, "FitBinXSize", "Fit Bin X Size", 15, "pts", Min(0), NoOptions, Unused, Copy, fitBinXSize)     \
  M(Double, maxNoiseAmplitude, "MaxNoiseAmplitude", "Max Noise Amplitude", 0.0, "mm", Min(0.0), NoOptions, Plain,     \
    Copy, maxNoiseAmplitude)                                                                                          \
  M(Int32, gapFillBinXSize, "GapFillBinXSize", "Gap Fill X Size", 5, "pts", Min(0), NoOptions, Plain, Copy,           \
    gapFillBinXSize)                                                                                                  \
  M(Int32, gapFillBinYSize, "GapFillBinYSize", "Gap Fill Y Size", 3, "pts", Min(0), NoOptions, Plain, Copy,           \
    gapFillBinYSize)                                                                                                  \
  M(Int32, averageBinXSize, "AverageBinXSize", "Smoothing X Size", 3, "pts", Min(0), NoOptions, Plain, Copy,          \
    averageBinXSize)                                                                                                  \
  M(Int32, averageBinYSize, "AverageBinYSize", "Smoothing Y Size", 3, "pts", Min(0), NoOptions, Plain, Copy,          \
    averageBinYSize)                                                                                                  \
  M(Double, maskStepStrict, "MaskStepStrict", "Mask Step (Strict)", 0.05, "mm", MinMax(0.0, maskStepLoose.Get()),     \
    NoOptions, Unused, Copy, maskStepStrict)                                                                          \
  M(Double, maskStepLoose, "MaskStepLoose", "Mask Step (Loose)", 0.2, "mm", Min(0.0), NoOptions, Unused, Copy,        \
    maskStepLoose)                                                                                                    \
  M(Double, goodMaskLength, "GoodMaskLength", "Good Mask Length", 1.5, "mm", Min(0.0), NoOptions, Unused, Copy,       \
    goodMaskLength)                                                                                                   \
  M(Bool, enableReprocessing, "EnableReprocessing", "Enable Reprocessing", true, nullptr, NoLimits, NoOptions,        \
    Unused, Copy, enableReprocessing)

// The special handling rows: two lengths in mm, copied under their own names, with zero as both
// default and lower limit. Their group row in the root list is Unused, so the group starts out of
// use while the rows themselves carry no flag.
#define PROFILESORT_SPECIAL_HANDLING_ROWS(M)                                                                          \
  M(Double, rCornerStartLength, "RCornerStartLength", "R Corner Start Length", 0.0, "mm", Min(0.0), NoOptions, Plain, \
    Copy, rCornerStartLength)                                                                                         \
  M(Double, rCornerEndLength, "RCornerEndLength", "R Corner End Length", 0.0, "mm", Min(0.0), NoOptions, Plain, Copy, \
    rCornerEndLength)
