// TgIoSimulatorConfig: the simulator's structures. The engine's statuses are not tested here: a value
// the engine refuses stays as the engine has it until the next read.
#include "SimulatorConfig.h"
#include "TgIoSupport.h"

namespace TgIoSimulatorConfig {
namespace {

// Every Get and Set in this file starts here: the untyped element is cast to the engine element,
// dropping const, and its global parameters are what all the groups read and write.
ZykGlobalParams* Global(const void* element) {
  return ZykElement_GlobalParams(static_cast<ZykElement*>(const_cast<void*>(element)));
}

// Hides the member when the engine's editable flag is 0; any other flag value counts as editable.
void Hide(Tl::Params::ParamsBase& member, int editable) { member.UpdateVisibilityIf(editable == 0, Tl::Params::HIDDEN); }

// Units are translated, all but the motion step's.
void SetUnitsOf(Tl::Params::ParamsBase& member, const char* units, bool translate = true) {
  member.EnableUnits();
  member.SetUnits(translate ? TgIo::Tr(units) : units);
}

} // namespace

// Registered with hideable false, so these six members get no visibility of their own;
// simulatorParams hides them together by hiding the whole group.
coordAbcParams::coordAbcParams() {
  TgIo::Register(*this, coordX, "coordX", "Origin X", false);
  TgIo::Register(*this, coordY, "coordY", "Origin Y", false);
  TgIo::Register(*this, coordZ, "coordZ", "Origin Z", false);
  TgIo::Register(*this, coordA, "coordA", "Tilt Angle", false);
  TgIo::Register(*this, coordB, "coordB", "Direction Angle", false);
  TgIo::Register(*this, coordC, "coordC", "Rotation Angle", false);
  for (auto* mm : {&coordX, &coordY, &coordZ}) SetUnitsOf(*mm, "mm");
  for (auto* deg : {&coordA, &coordB, &coordC}) SetUnitsOf(*deg, "deg");
}

void coordAbcParams::GetParamAttrs(const void* element) {
  ZykGlobalParams* gp = Global(element);
  // The array order must match the engine vector: v[0] to v[5] are X, Y, Z, then the angles A, B
  // and C, the same order the setters in SetParamAttrs use.
  Tl::Params::Value<double>* members[] = {&coordX, &coordY, &coordZ, &coordA, &coordB, &coordC};
  // BodyCoordinate is queried once per member, which makes six reads of the same vector.
  for (size_t i = 0; i < 6; ++i) *members[i] = ZykGlobalParams_BodyCoordinate(gp).v[i];
}

// Writes each of the six values through its own setter and passes no editable flag, unlike the
// other groups.
void coordAbcParams::SetParamAttrs(const void* element) {
  ZykGlobalParams* gp = Global(element);
  ZykGlobalParams_SetBodyCoordinateX(gp, coordX);
  ZykGlobalParams_SetBodyCoordinateY(gp, coordY);
  ZykGlobalParams_SetBodyCoordinateZ(gp, coordZ);
  ZykGlobalParams_SetBodyCoordinateA(gp, coordA);
  ZykGlobalParams_SetBodyCoordinateB(gp, coordB);
  ZykGlobalParams_SetBodyCoordinateC(gp, coordC);
}

outputParams::outputParams() {
  TgIo::Register(*this, inputSourceType, "inputSourceType", "Source Surface Type");
  TgIo::Register(*this, inputPixelPitch, "inputPixelPitch", "Profile Resolution");
  TgIo::Register(*this, inputStepY, "inputStepY", "Motion Step");
  TgIo::Register(*this, inputSizeX, "inputSizeX", "Image Width");
  TgIo::Register(*this, inputSizeY, "inputSizeY", "Image Length");
  TgIo::Register(*this, bodyScale, "bodyScale", "Scale up/down");
  SetUnitsOf(inputPixelPitch, "mm");
  // The motion step's compound unit is passed as written.
  SetUnitsOf(inputStepY, "mm / deg", false);
  // Options are cleared first, so the menu holds exactly the three codes 0, 1 and 2.
  inputSourceType.ClearOptions();
  inputSourceType.AddOption(0, TgIo::Tr("Uniform Heightmap"));
  inputSourceType.AddOption(1, TgIo::Tr("Raw Point Cloud"));
  // A value of its own, so that choosing a mesh source is not taken for a raw point cloud.
  inputSourceType.AddOption(2, TgIo::Tr("Mesh"));
}

// For each member the visibility is set from its editable flag before the value is read; a hidden
// member still receives the engine's value, so a later Set writes back what the engine gave.
void outputParams::GetParamAttrs(const void* element) {
  ZykGlobalParams* gp = Global(element);
  Hide(inputPixelPitch, ZykGlobalParams_InputPixelPitchEditable(gp));
  inputPixelPitch = ZykGlobalParams_InputPixelPitch(gp);
  Hide(inputStepY, ZykGlobalParams_InputStepYEditable(gp));
  inputStepY = ZykGlobalParams_InputStepY(gp);
  Hide(inputSizeX, ZykGlobalParams_InputSizeXEditable(gp));
  inputSizeX = ZykGlobalParams_InputSizeX(gp);
  Hide(inputSizeY, ZykGlobalParams_InputSizeYEditable(gp));
  inputSizeY = ZykGlobalParams_InputSizeY(gp);
  Hide(inputSourceType, ZykGlobalParams_InputSourceTypeEditable(gp));
  inputSourceType = ZykGlobalParams_InputSourceType(gp);
  Hide(bodyScale, ZykGlobalParams_BodyScaleEditable(gp));
  bodyScale = ZykGlobalParams_BodyScale(gp);
}

// Each value goes out with the engine's editable flag for it, queried again here rather than taken
// from the Get, so the engine sees the flag as it stands at the write.
void outputParams::SetParamAttrs(const void* element) {
  ZykGlobalParams* gp = Global(element);
  ZykGlobalParams_SetInputPixelPitch(gp, inputPixelPitch, ZykGlobalParams_InputPixelPitchEditable(gp));
  ZykGlobalParams_SetInputStepY(gp, inputStepY, ZykGlobalParams_InputStepYEditable(gp));
  ZykGlobalParams_SetInputSizeX(gp, inputSizeX, ZykGlobalParams_InputSizeXEditable(gp));
  ZykGlobalParams_SetInputSizeY(gp, inputSizeY, ZykGlobalParams_InputSizeYEditable(gp));
  ZykGlobalParams_SetInputSourceType(gp, inputSourceType, ZykGlobalParams_InputSourceTypeEditable(gp));
  ZykGlobalParams_SetBodyScale(gp, bodyScale, ZykGlobalParams_BodyScaleEditable(gp));
}

noiseGenerateParams::noiseGenerateParams() {
  TgIo::Register(*this, misalignment, "misalignment", "Sensor Misalignment");
  TgIo::Register(*this, displacementError, "displacementError", "Displacement Error");
  TgIo::Register(*this, noiseLevel, "noiseLevel", "Surface Noise");
  TgIo::Register(*this, axisErrorA, "axisErrorA", "Axis tilt Error");
  TgIo::Register(*this, axisErrorB, "axisErrorB", "Axis Direction Error");
  for (auto* mm : {&misalignment, &displacementError, &noiseLevel}) SetUnitsOf(*mm, "mm");
  for (auto* deg : {&axisErrorA, &axisErrorB}) SetUnitsOf(*deg, "deg");
}

// Same pattern as the output group: each member's visibility comes from its editable flag, then
// its value is read.
void noiseGenerateParams::GetParamAttrs(const void* element) {
  ZykGlobalParams* gp = Global(element);
  Hide(misalignment, ZykGlobalParams_SensorMisalignmentEditable(gp));
  misalignment = ZykGlobalParams_SensorMisalignment(gp);
  Hide(displacementError, ZykGlobalParams_DisplacementErrorEditable(gp));
  displacementError = ZykGlobalParams_DisplacementError(gp);
  Hide(noiseLevel, ZykGlobalParams_NoiseLevelEditable(gp));
  noiseLevel = ZykGlobalParams_NoiseLevel(gp);
  Hide(axisErrorA, ZykGlobalParams_AxisErrorAEditable(gp));
  axisErrorA = ZykGlobalParams_AxisErrorA(gp);
  Hide(axisErrorB, ZykGlobalParams_AxisErrorBEditable(gp));
  axisErrorB = ZykGlobalParams_AxisErrorB(gp);
}

// Writes the five values with their editable flags, in member order.
void noiseGenerateParams::SetParamAttrs(const void* element) {
  ZykGlobalParams* gp = Global(element);
  ZykGlobalParams_SetMisalignment(gp, misalignment, ZykGlobalParams_MisalignmentEditable(gp));
  ZykGlobalParams_SetScaling(gp, displacementError, ZykGlobalParams_ScalingEditable(gp));
  ZykGlobalParams_SetNoiseLevel(gp, noiseLevel, ZykGlobalParams_NoiseLevelEditable(gp));
  ZykGlobalParams_SetAxisErrorA(gp, axisErrorA, ZykGlobalParams_AxisErrorAEditable(gp));
  ZykGlobalParams_SetAxisErrorB(gp, axisErrorB, ZykGlobalParams_AxisErrorBEditable(gp));
}

backgroundParams::backgroundParams() {
  TgIo::Register(*this, useBottomPlane, "useBottomPlane", "Use Bottom Plane");
  TgIo::Register(*this, bottomPlaneWidth, "bottomPlaneWidth", "Width");
  TgIo::Register(*this, bottomPlaneLength, "bottomPlaneLength", "Length");
  TgIo::Register(*this, useCheckBoard, "useCheckBoard", "Use Checkerboard Texture");
  TgIo::Register(*this, checkerBoardSpacing, "checkerBoardSpacing", "Checkerboard Spacing");
  for (auto* mm : {&bottomPlaneWidth, &bottomPlaneLength, &checkerBoardSpacing}) SetUnitsOf(*mm, "mm");
}

// Width, length and the checkerboard switch take the bottom plane's editable flag, and the spacing
// takes its own; both switches turn the engine's integer into a flag, nonzero being true.
void backgroundParams::GetParamAttrs(const void* element) {
  ZykGlobalParams* gp = Global(element);
  Hide(useBottomPlane, ZykGlobalParams_UseBottomPlaneEditable(gp));
  useBottomPlane = ZykGlobalParams_UseBottomPlane(gp) != 0;
  Hide(bottomPlaneWidth, ZykGlobalParams_UseBottomPlaneEditable(gp));
  bottomPlaneWidth = ZykGlobalParams_BottomPlaneWidth(gp);
  Hide(bottomPlaneLength, ZykGlobalParams_UseBottomPlaneEditable(gp));
  bottomPlaneLength = ZykGlobalParams_BottomPlaneLength(gp);
  Hide(useCheckBoard, ZykGlobalParams_UseBottomPlaneEditable(gp));
  useCheckBoard = ZykGlobalParams_SimulatorCheckBoardUsed(gp) != 0;
  Hide(checkerBoardSpacing, ZykGlobalParams_CheckerBoardSpacingEditable(gp));
  checkerBoardSpacing = ZykGlobalParams_CheckerBoardSpacing(gp);
}

// Width, length and the checkerboard switch are written without an editable flag; the two switches
// go out as 1 or 0.
void backgroundParams::SetParamAttrs(const void* element) {
  ZykGlobalParams* gp = Global(element);
  ZykGlobalParams_SetUseBottomPlane(gp, useBottomPlane ? 1 : 0, ZykGlobalParams_UseBottomPlaneEditable(gp));
  ZykGlobalParams_SetBottomPlaneWidth(gp, bottomPlaneWidth);
  ZykGlobalParams_SetBottomPlaneLength(gp, bottomPlaneLength);
  ZykGlobalParams_SetSimulatorCheckBoardUsed(gp, useCheckBoard ? 1 : 0);
  ZykGlobalParams_SetCheckerBoardSpacing(gp, checkerBoardSpacing, ZykGlobalParams_CheckerBoardSpacingEditable(gp));
}

// A chain of dependent visibility, evaluated top down: the plane switch gates width, length and
// the checkerboard switch, and the checkerboard switch in turn gates the spacing.
void backgroundParams::UpdateParamAttrs() {
  const bool plane = TgIo::Shown(useBottomPlane) && useBottomPlane;
  bottomPlaneWidth.UpdateVisibilityIf(!plane, Tl::Params::HIDDEN);
  bottomPlaneLength.UpdateVisibilityIf(!plane, Tl::Params::HIDDEN);
  useCheckBoard.UpdateVisibilityIf(!plane, Tl::Params::HIDDEN);
  // Read after useCheckBoard's visibility was updated, so hiding the plane hides the spacing too.
  // Example: useBottomPlane shown but false gives plane false, which hides the checkerboard
  // switch, so texture is false and the spacing hides.
  const bool texture = TgIo::Shown(useCheckBoard) && useCheckBoard;
  checkerBoardSpacing.UpdateVisibilityIf(!texture, Tl::Params::HIDDEN);
  // A hidden checkerboard switch is cleared, so the next Set writes 0 for it.
  if (!TgIo::Shown(useCheckBoard)) useCheckBoard = false;
}

// The nested groups are registered as members like plain values, with visibility enabled, so
// GetParamAttrs can hide a whole group at once.
simulatorParams::simulatorParams() {
  TgIo::Register(*this, resetCalibration, "resetCalibration", "Reset Calibration");
  TgIo::Register(*this, coord, "coord", "Coordinate");
  TgIo::Register(*this, output, "output", "Output Stream");
  TgIo::Register(*this, noise, "noise", "Noise Generator");
  TgIo::Register(*this, background, "background", "Background");
  TgIo::Register(*this, exportPartMode, "exportPartMode", "Export Part Frame");
}

// Sets this group's own visibility first, then lets each child read its members; the children's
// Gets set only their own members' visibility, never the group's.
void simulatorParams::GetParamAttrs(const void* element) {
  ZykGlobalParams* gp = Global(element);
  Hide(resetCalibration, ZykGlobalParams_ResetCalibrationEditable(gp));
  resetCalibration = ZykGlobalParams_ResetCalibration(gp) != 0;
  Hide(coord, ZykGlobalParams_BodyCoordinateEditable(gp));
  // Each group shows while any of its values is the user's; the queries stop at the first that is.
  const bool outputShown = ZykGlobalParams_InputPixelPitchEditable(gp) != 0 || ZykGlobalParams_InputStepYEditable(gp) != 0 ||
                           ZykGlobalParams_InputSizeXEditable(gp) != 0 || ZykGlobalParams_InputSizeYEditable(gp) != 0 ||
                           ZykGlobalParams_InputSourceTypeEditable(gp) != 0 || ZykGlobalParams_BodyScaleEditable(gp) != 0;
  // Example: all six flags at 0 hide the output group, while a single editable value, such as the
  // body scale, keeps it shown.
  output.UpdateVisibilityIf(!outputShown, Tl::Params::HIDDEN);
  const bool noiseShown = ZykGlobalParams_MisalignmentEditable(gp) != 0 || ZykGlobalParams_ScalingEditable(gp) != 0 ||
                          ZykGlobalParams_NoiseLevelEditable(gp) != 0 || ZykGlobalParams_AxisErrorAEditable(gp) != 0 ||
                          ZykGlobalParams_AxisErrorBEditable(gp) != 0;
  noise.UpdateVisibilityIf(!noiseShown, Tl::Params::HIDDEN);
  // The background group follows the bottom plane's flag alone, even though its spacing has a flag
  // of its own.
  Hide(background, ZykGlobalParams_UseBottomPlaneEditable(gp));
  coord.GetParamAttrs(element);
  output.GetParamAttrs(element);
  noise.GetParamAttrs(element);
  background.GetParamAttrs(element);
}

// Writes the reset flag as 1 or 0, then the children in the same order as the Get.
void simulatorParams::SetParamAttrs(const void* element) {
  ZykGlobalParams* gp = Global(element);
  ZykGlobalParams_SetResetCalibration(gp, resetCalibration ? 1 : 0, ZykGlobalParams_ResetCalibrationEditable(gp));
  coord.SetParamAttrs(element);
  output.SetParamAttrs(element);
  noise.SetParamAttrs(element);
  background.SetParamAttrs(element);
}

// Only the background group does any work here; the other three UpdateParamAttrs are empty in the
// header.
void simulatorParams::UpdateParamAttrs() {
  coord.UpdateParamAttrs();
  output.UpdateParamAttrs();
  noise.UpdateParamAttrs();
  background.UpdateParamAttrs();
}

} // namespace TgIoSimulatorConfig
