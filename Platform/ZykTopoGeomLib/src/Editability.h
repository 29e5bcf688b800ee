// Editability answers: one row per query, answered from the element's table. A built-in tree sets its
// command's defaults; test support may override single answers by the query's C name.
#pragma once
#include <map>
#include <string>
#include <string_view>

// Queries of the sensor configuration (X(name)) and of the global parameters (G(name)).
#define ZYK_SENSOR_EDIT_QUERIES(X)                                                                      \
  X(SensorSeriesNumberEditable) X(EditUseQorvParameters) X(UseRobotControl) X(EditSensorType)          \
  X(EditPoseCoordX) X(SensorAxisUsedEditable) X(SensorPropertyEditable) X(EditXReversed)               \
  X(EditYReversed) X(EditZReversed) X(EditOffsetX) X(EditXRange) X(SensorAxisStartEditable)            \
  X(SensorAxisEndEditable) X(SensorAxisZeroPosEditable) X(SensorAxisStepEditable)                      \
  X(SensorAxisDirectionEditable) X(EditRigidCoordA) X(EditRigidCoordB) X(DisplaySensorIndexEditable)   \
  X(AxisUsedEditable) X(AxisStartPositionEditable) X(AxisEndPositionEditable)                          \
  X(AxisZeroPositionEditable) X(AxisStepEditable) X(AxisDirectionEditable) X(AxisOrderEditable)        \
  X(AxisScalingEditable) X(AxisLocationXEditable) X(AxisLocationYEditable) X(AxisLocationZEditable)    \
  X(ProfileOffsetEditable) X(ProfileCountEditable) X(FrameSensorGroupEditable)

#define ZYK_GLOBAL_EDIT_QUERIES(G)                                                                     \
  G(InvertYEditable) G(StartProcessingEditable) G(FrameCountEditable) G(MeshOutputEditable)             \
  G(PointCloudOutputEditable) G(SurfaceOutputTransEditable) G(UseArrayedHeightmapEditable)              \
  G(UseArrayedRawSurfaceEditable) G(SurfaceOutputDiffEditable) G(EditUseMarker)                        \
  G(InputSourceTypeEditable) G(InputPixelPitchEditable) G(InputStepYEditable) G(InputSizeXEditable)    \
  G(InputSizeYEditable) G(BodyScaleEditable) G(SensorMisalignmentEditable) G(MisalignmentEditable)     \
  G(DisplacementErrorEditable) G(ScalingEditable) G(NoiseLevelEditable) G(AxisErrorAEditable)          \
  G(AxisErrorBEditable) G(UseBottomPlaneEditable) G(CheckerBoardSpacingEditable)                       \
  G(ResetCalibrationEditable) G(BodyCoordinateEditable) G(StoreBcdFileEditable) G(UseBcdViewerEditable) \
  G(BcdViewerExists) G(OutputTransModeEditable) G(SensorCountEditable) G(WorkingModeEditable)          \
  G(RotationCenterEditable)

namespace ZykTopo {

class EditabilityTable {
public:
  EditabilityTable() { Reset(0); }
  // Loads the defaults of a command's tree (0: no tree yet); overrides are dropped.
  void Reset(int command);
  // `name` is the query's full C name ("ZykSensorConfig_EditXRange"); unknown names answer false.
  // Inline: test support overrides answers from outside the engine's library.
  bool Override(std::string_view name, int answer) {
    auto it = answers_.find(name);
    if (it == answers_.end()) return false;
    it->second = answer;
    return true;
  }
  int Answer(const char* name) const;
  static bool Known(std::string_view name);

private:
  std::map<std::string, int, std::less<>> answers_;
};

} // namespace ZykTopo
