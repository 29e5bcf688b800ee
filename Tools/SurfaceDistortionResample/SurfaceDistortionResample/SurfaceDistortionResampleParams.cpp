// The parameter root: members in order, labels, units, read-only results, option lists, descriptions.
#include "SurfaceDistortionResample.h"
#include <NdZykHelper/NdText.h>

namespace Nd::Tools {
namespace {

// Labels, units and option names go through Tr; descriptions go through Described, which also
// passes "tools" as NdText's first argument.
const char* Tr(const char* text) { return Nd::Tools::NdText(text); }
const char* Described(const char* text) { return Nd::Tools::NdText("tools", text); }

} // namespace

// Registers every member in the order of the rows, and Members() reports that same order, as the
// key-order test checks. After that it fills the option lists and picks Point Cloud as the output
// kind. The working mode is left unset here.
DistortionCorr2dPlugin::ToolParams::ToolParams() {
  // A row describes one member. A null units or description pointer means the member gets none,
  // and readOnly marks the calibration results that the user cannot edit.
  struct Row {
    Tl::Params::ParamsBase& member;
    const char* key;
    const char* label;
    const char* units;
    bool readOnly;
    const char* description;
  };
  // Each key is the name that settings and tests use to address the member, for example
  // {"workingMode", 0}.
  const Row rows[] = {
      {enableProcessing, "enableProcessing", "Enable Processing", nullptr, false,
       "When enabled, the tool actively processes each incoming surface."},
      {workingMode, "workingMode", "Working Mode", nullptr, false,
       "Selects the operation mode. Use \"Alignment\" mode to align the system using a checkerboard target, then "
       "switch to \"Resampling\" mode to apply the alignment to live surface data."},
      {fileNameList, "fileNameList", "Configuration File", nullptr, false, nullptr},
      {sensor, "sensor", "Sensor Configuration", nullptr, false, nullptr},
      {calibrated, "calibrated", "Aligned", nullptr, true,
       "Indicates whether the system has been successfully calibrated. Becomes true after a successful Alignment "
       "run or after loading a calibration file. Resampling mode requires this to be true."},
      {polynOrder, "polynOrder", "Polynomial Order", nullptr, false,
       "Order of the polynomial used to model the distortion map during Alignment. Higher values capture more "
       "complex distortion patterns but may overfit if the calibration data is sparse. The default of 5 suits most "
       "setups."},
      {searchWidth, "searchWidth", "Search Width", "pts", false,
       "Number of pixels at each boundary of the height map excluded from corner detection during Alignment. "
       "Increase this value to prevent boundary artefacts from being misidentified as checkerboard corners."},
      {useRotationCenter, "useRotationCenter", "Rotation Center as Origin", nullptr, false,
       "When enabled, incorporates the centre of rotation into the distortion correction transform."},
      {outputSurface, "outputSurface", "Output Surface", nullptr, false, "The output surface format"},
      {outputWidth, "outputWidth", "Output Width (0=full)", "mm", false,
       "Width of the resampled output region in mm. Set to 0 to cover the full restored surface. Only applies to "
       "Heightmap output in Resampling mode."},
      {outputLength, "outputLength", "Output Length (0=full)", "mm", false,
       "Length of the resampled output region along the scan direction in mm. Set to 0 to cover the full restored "
       "surface. Only applies to Heightmap output in Resampling mode."},
      {scaleX, "scaleX", "Scale X (0=estimating)", "mm", false,
       "Output resolution in the X direction in mm per pixel for Heightmap output in Resampling mode. Smaller "
       "values produce a finer grid but increase data volume."},
      {scaleY, "scaleY", "Scale Y (0=original)", "mm", false,
       "Output resolution in the Y direction in mm per pixel for Heightmap output in Resampling mode. Smaller "
       "values produce a finer grid but increase data volume."},
      {scaling, "scaling", "R Scaling", nullptr, true,
       "Calibrated scale factor determined during Alignment. Updated after each successful alignment run or when "
       "a calibration file is loaded."},
      {checkBoardWidth, "checkBoardWidth", "Checkerboard Width", "mm", true,
       "Calibrated border width of the detected checkerboard in mm, calculated during Alignment. Set automatically "
       "after a successful alignment run."},
      {uncertainty, "uncertainty", "Uncertainty", "mm", true,
       "Calibration deviation in mm after Alignment, indicating the residual fitting error. Lower values indicate "
       "better calibration quality."},
      {radius, "radius", "Radius", "mm", true,
       "Calibrated distance from the rotation axis to the sensor's central axis in mm, determined during "
       "Alignment."},
  };
  // Each row gets the same treatment: it is added, made visible and given its optional extras.
  // Whether it is hidden later depends on mode and processing, not on anything here.
  for (const Row& row : rows) {
    AddMember(row.member, row.key, Tr(row.label));
    row.member.EnableVisibility(true);
    // Only searchWidth ("pts") and the mm rows carry units. The other rows never call EnableUnits.
    if (row.units != nullptr) {
      row.member.EnableUnits();
      row.member.SetUnits(Tr(row.units));
    }
    // Five rows are read-only: calibrated, scaling, checkBoardWidth, uncertainty and radius.
    if (row.readOnly) row.member.SetReadOnly(true);
    // fileNameList and sensor are the only rows with no description.
    if (row.description != nullptr) {
      row.member.EnableDescription();
      row.member.SetDescription(Described(row.description));
    }
  }
  // The lists are cleared before options are added, so each list holds exactly the entries below,
  // whatever the member started with.
  workingMode.ClearOptions();
  workingMode.AddOption(Resampling, Tr("Resampling"));
  workingMode.AddOption(Alignment, Tr("Alignment"));
  polynOrder.ClearOptions();
  // Six orders, 0 to 5 inclusive, each labelled with its digit. For example, order 3 gets the
  // label "3".
  for (int32_t order = 0; order <= 5; ++order) polynOrder.AddOption(order, Tr(std::to_string(order).c_str()));
  outputSurface.ClearOptions();
  outputSurface.AddOption(Heightmap, Tr("Heightmap"));
  outputSurface.AddOption(PointCloud, Tr("Point Cloud"));
  // This assignment runs after the options are in place, so a new tool declares only the
  // PointCloud output.
  outputSurface = PointCloud;
}

} // namespace Nd::Tools
