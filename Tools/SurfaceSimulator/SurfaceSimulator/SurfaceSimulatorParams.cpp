/*
 * Builds the tool's parameter tree. Each member is registered under its key with a translated
 * label in the order of the rows, which is the order shown and differs from the declaration order:
 * the simulator comes before the target, and arrayed surfaces before the processing mode. Every
 * member starts out usable, and the processing mode offers five named values. The mesh viewer
 * stays hidden until the engine reports a viewer.
 */
#include "SurfaceSimulator.h"
#include <Tl/TlGetText.h>

namespace Nd::Tools {
namespace {

// Looks up the text's translation in the "nd" domain.
const char* Tr(const char* text) { return Tl::TlGetText::DGetText("nd", text); }

} // namespace

SurfaceSimulatorPlugin::ToolParams::ToolParams() {
  struct Row {
    Tl::Params::ParamsBase& member;
    const char* key;
    const char* label;
  };
  const Row rows[] = {
      {enableProcessing, "enableProcessing", "Enable Processing"},
      {externFile, "externFile", "External Files"},
      {fileNameList, "fileNameList", "Configuration File"},
      {sensors, "sensors", "Sensors"},
      {simulator, "simulator", "Simulator Config"},
      {body, "body", "Target"},
      {axes, "axes", "Axes Configuration"},
      {useArrayedSurface, "useArrayedSurface", "Use Arrayed Surfaces"},
      {outputMode, "outputMode", "Processing Mode"},
      {storeBcd, "storeBcd", "Store Bcd File"},
      {useMeshViewer, "useMeshViewer", "Use Telvar Mesh Viewer"},
  };
  for (const Row& row : rows) AddMember(row.member, row.key, Tr(row.label));
  for (const Row& row : rows) row.member.EnableUsed(true);
  // Any default options are dropped first, so only these five values are offered.
  outputMode.ClearOptions();
  outputMode.AddOption(Mesh, Tr("Mesh"));
  outputMode.AddOption(PointCloudActive, Tr("Point Cloud Active"));
  outputMode.AddOption(PointCloudAll, Tr("Point Cloud All"));
  outputMode.AddOption(HeightmapActive, Tr("Heightmap Active"));
  outputMode.AddOption(HeightmapAll, Tr("Heightmap All"));
  // Hidden from the start; GetElementParams and UpdateParamAttrs show it only if the engine
  // reports a viewer.
  useMeshViewer.SetUsed(false);
}

} // namespace Nd::Tools
