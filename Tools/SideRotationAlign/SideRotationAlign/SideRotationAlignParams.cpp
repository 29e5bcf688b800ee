// The parameter root: members in order, labels and the three option lists.
#include <string>
#include <NdZykHelper/NdText.h>
#include "SideRotationAlign.h"

namespace Nd::Tools {
namespace {

// Every label and option text below goes through NdText by this one call; the plain numbers of the
// marker count do not.
const char* Tr(const char* text) { return Nd::Tools::NdText(text); }

} // namespace

// The row order is the members' order, and so the key order a new tool lists; adding a row in the
// middle moves every later key.
SideRotationAlignPlugin::ToolParams::ToolParams() {
  struct Row {
    Tl::Params::ParamsBase& member;
    const char* key;
    const char* label;
    bool hideable;
  };
  // The five rows marked hideable are exactly the members that GetElementParams and
  // SetElementParams may hide from the engine's editable flags; the other five are never hidden by
  // this tool.
  const Row rows[] = {
      {enableProcessing, "enableProcessing", "Enable Processing", true},
      {fileNameList, "fileNameList", "Configuration File", false},
      {sensors, "sensors", "Sensor Configuration", false},
      {axes, "axes", "Axes Configuration", false},
      {frames, "frames", "Frame Configuration", false},
      {cylinder, "cylinder", "Target", false},
      {stickMarkerCount, "stickMarkerCount", "Stick Marker Count", true},
      {transformFormat, "transformFormat", "Transform Format", true},
      {samplingStep, "samplingStep", "Sampling Step", true},
      {outputSurface, "outputSurface", "Output Difference Surface", true},
  };
  for (const Row& row : rows) {
    AddMember(row.member, row.key, Tr(row.label));
    if (row.hideable) row.member.EnableVisibility(true);
  }
  // Option values run from 0 to 10, with 0 shown as Not Used and each other value shown as its own
  // number.
  stickMarkerCount.ClearOptions();
  stickMarkerCount.AddOption(0, Tr("Not Used"));
  for (int32_t n = 1; n <= 10; ++n) stickMarkerCount.AddOption(n, std::to_string(n));
  transformFormat.ClearOptions();
  const char* const formats[] = {"Standard Angles ABC", "Euler Angles ZYX", "Euler Angles XYZ",
                                 "Euler Angles ZYZ",    "Euler Angles ZXZ", "Affine Angles YZX"};
  // The option value, from 0 to 5, is what SetElementParams hands to SetOutputTransMode, so the
  // table's order must stay as it is.
  for (int32_t f = 0; f < 6; ++f) transformFormat.AddOption(f, Tr(formats[f]));
  samplingStep.ClearOptions();
  // The engine's steps; the fifth is 32, not 16.
  const char* const steps[] = {"1", "2", "4", "8", "32"};
  // The option index is what reaches the engine, not the text: choosing "32" writes 4.
  for (int32_t s = 0; s < 5; ++s) samplingStep.AddOption(s, Tr(steps[s]));
}

} // namespace Nd::Tools
