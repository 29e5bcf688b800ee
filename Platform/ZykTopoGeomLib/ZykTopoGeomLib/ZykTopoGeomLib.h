/* The topographic geometry engine: a flat C interface over opaque handles. */
#ifndef ZYK_TOPO_GEOM_LIB_H
#define ZYK_TOPO_GEOM_LIB_H

#include <ZykTopoGeomLib/ZykCalibrationBody.h>
#include <ZykTopoGeomLib/ZykDistortion.h>
#include <ZykTopoGeomLib/ZykElement.h>
#include <ZykTopoGeomLib/ZykElementMap.h>
#include <ZykTopoGeomLib/ZykElementRun.h>
#include <ZykTopoGeomLib/ZykGeomCommon.h>
#include <ZykTopoGeomLib/ZykGlobalParams.h>
#include <ZykTopoGeomLib/ZykInputFiles.h>
#include <ZykTopoGeomLib/ZykSensorConfig.h>
#include <ZykTopoGeomLib/ZykSideRotation.h>
#include <ZykTopoGeomLib/ZykSimulator.h>
#include <ZykTopoGeomLib/ZykTypes.h>

#endif
