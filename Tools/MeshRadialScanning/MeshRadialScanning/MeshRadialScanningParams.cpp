// The parameter root: members in order, each with the "used" attribute, and the output kinds.
#include "MeshRadialScanning.h"
#include <NdZykHelper/NdText.h>

namespace Nd::Tools {
namespace {

const char* Tr(const char* text) { return Nd::Tools::NdText(text); }

} // namespace

MeshRadialScanningPlugin::ToolParams::ToolParams() {
  struct Row {
    Tl::Params::ParamsBase& member;
    const char* key;
    const char* label;
  };
  // The rows fix the order in which members join the group, each with its key and translated
  // label.
  const Row rows[] = {
      {enableProcessing, "enableProcessing", "Enable Processing"},
      {fileNameList, "fileNameList", "Configuration File"},
      {sensors, "sensors", "Sensors"},
      {axes, "axes", "Axes Configuration"},
      {frames, "frames", "Frame Configuration"},
      {outputMode, "outputMode", "Output Surface"},
      {storeBcd, "storeBcd", "Store Bcd File"},
  };
  for (const Row& row : rows) {
    AddMember(row.member, row.key, Tr(row.label));
    // The used attribute is switched on so the engine code can grey a member out through SetUsed.
    row.member.EnableUsed(true);
  }
  // Clearing first leaves exactly the three output kinds, whose values 0 to 2 index the engine
  // code's switch table.
  outputMode.ClearOptions();
  outputMode.AddOption(Heightmap, Tr("Heightmap"));
  outputMode.AddOption(PointCloud, Tr("Point Cloud"));
  outputMode.AddOption(Mesh, Tr("Mesh"));
}

} // namespace Nd::Tools
