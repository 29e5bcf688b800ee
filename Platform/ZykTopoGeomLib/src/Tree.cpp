/*
 * Holds the built-in tree of each tool command in one static table and returns a pointer into it,
 * or null for a command not in the table. Each entry fills TreeProfile in its member order: the
 * command, its command items, sensor and frame limits, offered axes, output mode, editability
 * answers, input ports and output switches. An entry that ends before itemDefaults leaves that
 * list empty.
 */
#include "Tree.h"

namespace ZykTopo {

const TreeProfile* FindTree(int command) {
  // The table is built on the first call, and the returned pointers stay valid for the whole run.
  // In 7058, the two itemDefaults pairs belong to its two command items, 7058 and 12501, in that
  // order.
  static const TreeProfile trees[] = {
      // The simulator's tool sets its output switches itself.
      {7052, {7052}, 16, 0x7F, 0x3FF, 33, 0,
       {{"ZykGlobalParams_MeshOutputEditable", 0},
        {"ZykGlobalParams_PointCloudOutputEditable", 0},
        {"ZykGlobalParams_SurfaceOutputTransEditable", 0},
        {"ZykGlobalParams_UseArrayedHeightmapEditable", 0},
        {"ZykGlobalParams_UseArrayedRawSurfaceEditable", 0}},
       {}, 0x1F, 0x01},
      // The radial scanning tool switches its three outputs itself.
      {7017, {7017}, 16, 0x07, 0x027, 33, 2,
       {{"ZykSensorConfig_EditPoseCoordX", 0},
        {"ZykSensorConfig_SensorAxisUsedEditable", 0},
        {"ZykGlobalParams_MeshOutputEditable", 0},
        {"ZykGlobalParams_PointCloudOutputEditable", 0},
        {"ZykGlobalParams_SurfaceOutputTransEditable", 0}},
       {{"Mesh", "Mesh", 16}}, 0x07, 0x01},
      {7016, {7016, 8532}, 2, 0x03, 0x03F, 33, 0,
       {{"ZykSensorConfig_EditPoseCoordX", 0}, {"ZykSensorConfig_EditUseQorvParameters", 0}},
       {{"Surface", "Surface", 14}}, 0x24, 0x24},
      {7058, {7058, 12501}, 1, 0x03, 0x024, 1, 0,
       {{"ZykSensorConfig_EditPoseCoordX", 0},
        {"ZykSensorConfig_SensorAxisUsedEditable", 0},
        {"ZykSensorConfig_EditUseQorvParameters", 0},
        {"ZykSensorConfig_DisplaySensorIndexEditable", 0},
        {"ZykGlobalParams_InvertYEditable", 0},
        {"ZykGlobalParams_MeshOutputEditable", 0},
        {"ZykGlobalParams_PointCloudOutputEditable", 0},
        {"ZykGlobalParams_SurfaceOutputTransEditable", 0}},
       {{"Surface", "Surface", 14}}, 0x06, 0x04,
       // Alignment with a point cloud out, corners searched 6 pixels off the border.
       {{0, 1}, {1, 6}}},
  };
  // The first match wins, so a repeated command further down would never be found.
  for (const TreeProfile& t : trees)
    if (t.command == command) return &t;
  return nullptr;
}

} // namespace ZykTopo
