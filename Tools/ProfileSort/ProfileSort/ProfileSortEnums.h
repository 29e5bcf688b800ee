// The enumerations of the profile sort parameters, with their options in display order.
#pragma once
#include <cstdint>

namespace Nd::Tools {

// Each value is fixed explicitly because the algorithm receives a choice as its int32_t value
// through the Copy feed, and OutputPerSurface casts that value back. Renumbering one would change
// what an existing setting means.
enum class RunningMode : int32_t { Fastest = 0, SaveAllProfiles = 1, Replay = 2 };
enum class ObjectLengthMode : int32_t { Auto = 0, Custom = 1, Reset = 2 };
enum class ProfileToCompare : int32_t { Base = 0, Multi = 1, RemoveNoises = 2, Final = 3, LastValid = 4 };
// OutputPerSurface treats both Variable types alike: it centres the surface on X = Y = 0 and sends
// only the result rows. FixedLength sends every row of the height buffer.
enum class SurfaceGenerationType : int32_t { FixedLength = 0, VariableValidProfiles = 1, VariableExternalGating = 2 };
enum class PreferExposureMode : int32_t { TreatEqually = 0, PreferLow = 1, PreferHigh = 2 };
enum class SortDirection : int32_t { LeftToRight = 0, RightToLeft = 1 };
enum class SortMethod : int32_t { Linear = 0, Average = 1, Polynomial = 2 };

// One entry of an options table: the stored value and the text shown for it. The tables below set
// the display order, which can differ from the numeric order.
template <class E> struct EnumOption {
  E value;
  const char* label;
};

// Each table is inline constexpr, so every translation unit shares one definition and it is built
// at compile time.
inline constexpr EnumOption<RunningMode> kRunningModeOptions[] = {
    {RunningMode::Fastest, "Fastest"},
    {RunningMode::SaveAllProfiles, "Save All Profiles"},
    {RunningMode::Replay, "Replay"},
};
inline constexpr EnumOption<ObjectLengthMode> kObjectLengthModeOptions[] = {
    {ObjectLengthMode::Auto, "Auto"},
    {ObjectLengthMode::Custom, "Custom"},
    {ObjectLengthMode::Reset, "Reset"},
};
inline constexpr EnumOption<ProfileToCompare> kProfileToCompareOptions[] = {
    {ProfileToCompare::Base, "Base"},
    {ProfileToCompare::Multi, "Multi"},
    {ProfileToCompare::RemoveNoises, "Remove Noises"},
    {ProfileToCompare::Final, "Final"},
    {ProfileToCompare::LastValid, "Last Valid"},
};
inline constexpr EnumOption<SurfaceGenerationType> kSurfaceGenerationTypeOptions[] = {
    {SurfaceGenerationType::FixedLength, "Fixed Length"},
    {SurfaceGenerationType::VariableValidProfiles, "Variable Length - Valid Profiles"},
    {SurfaceGenerationType::VariableExternalGating, "Variable Length - External Gating"},
};
inline constexpr EnumOption<PreferExposureMode> kPreferExposureModeOptions[] = {
    {PreferExposureMode::TreatEqually, "Treat Equally"},
    {PreferExposureMode::PreferLow, "Prefer Low Exposure"},
    {PreferExposureMode::PreferHigh, "Prefer High Exposure"},
};
inline constexpr EnumOption<SortDirection> kSortDirectionOptions[] = {
    {SortDirection::LeftToRight, "Left to Right"},
    {SortDirection::RightToLeft, "Right to Left"},
};
// Listed with "Polynomial" before "Average"; the stored values stay 2 and 1.
inline constexpr EnumOption<SortMethod> kSortMethodOptions[] = {
    {SortMethod::Linear, "Linear"},
    {SortMethod::Polynomial, "Polynomial"},
    {SortMethod::Average, "Average"},
};

} // namespace Nd::Tools
