/* The engine's interface compiled as C: a small session through it. Exits 0 when every check holds. */
#include <stdio.h>
#include <string.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

/* Counts failed checks; main turns any count above zero into exit code 1. */
static int failures = 0;

/* Reports and counts a failure instead of stopping, so one run shows every check that fails. */
static void Check(int ok, const char* what) {
  if (!ok) {
    printf("failed: %s\n", what);
    ++failures;
  }
}

int main(void) {
  ZykElement* element = NULL;
  ZykGlobalParams* gp;
  ZykSensorConfig* config;
  BodyCoordRecord coord = {1.0, 2.0, 3.0, 30.0, 45.0, 60.0, 2, 0};
  BodyCoordRecord back;
  ZykTransform3d t;

  /* Unbuffered, so that a run that ends abruptly still shows how far it came. */
  setvbuf(stdout, NULL, _IONBF, 0);
  printf("started\n");
  /* The record's size must agree between C and the engine, or a record passed by value, as at the
     round trip below, would be misread. */
  Check(sizeof(BodyCoordRecord) == 56, "the placement record is 56 bytes");
  Check(ZykElement_Create(&element) == zOK, "create");
  Check(ZykElement_CreateBuildInTree(element, 7052) == zOK, "tree 7052");
  gp = ZykElement_GlobalParams(element);
  config = ZykElement_SensorConfig(element);
  Check(ZykGlobalParams_SetSensorCount(gp, 2) == zOK, "sensor count");
  Check(ZykSensorConfig_SetSensorCoordX(config, 1.5, 1) == zOK, "coordinate");
  Check(ZykSensorConfig_SensorCoordX(config, 1) == 1.5, "coordinate back");
  Check(ZykElementMapIO_ItemAfterCommand(ZykElement_ElementMapIO(element), 7052, 0) != NULL, "item after 7052");
  Check(strcmp(ZykSensorConfig_CalibrationDate(config), "Not Aligned") == 0, "calibration date");
  /* A null configuration reads as 0.0 rather than failing. */
  Check(ZykSensorConfig_SensorCoordX(NULL, 0) == 0.0, "null config");

  /* The pointer points into the element itself, so this write is what the next call reads back. */
  ZykGlobalParams_SidePyramidParams(gp)->xCount = 3;
  Check(ZykGlobalParams_SidePyramidParams(gp)->xCount == 3, "a record edited in place");
  Check(ZykElement_UpdateSidePyramid(element, 0) == zOK, "side pyramid built");
  Check(ZykGlobalParams_SetConvexConeParam(gp, 1.5, 2) == zOK && ZykGlobalParams_ConvexConeParam(gp, 2) == 1.5, "cone value");
  Check(ZykElement_CheckUsedObject(element, 1, -1) == zOK, "used object");
  Check(sizeof(ZykCuboidGaugePlate) == 120, "cuboid gauge plate record");

  t = ZykGeomCommon_Transform3dWithMode(coord, coord.mode);
  back = ZykGeomCommon_SetCoordinateUseMode(t, coord.mode);
  /* C passes through the transform and back, so it is compared within 1e-6; X is compared exactly. */
  Check(back.C > 59.999999 && back.C < 60.000001 && back.X == 1.0, "geometry round trip");

  ZykElement_Destroy(element);
  /* Destroying NULL must be accepted and do nothing. */
  ZykElement_Destroy(NULL);
  /* The summary line appears only when every check held; a runner reads the exit code. */
  if (failures == 0) printf("1 passed, 0 failed\n");
  return failures == 0 ? 0 : 1;
}
