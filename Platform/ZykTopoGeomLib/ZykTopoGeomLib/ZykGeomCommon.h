/* Geometry kernel: placements (BodyCoordRecord) to transforms and back, in every angle mode. */
#ifndef ZYK_TOPO_GEOM_GEOM_COMMON_H
#define ZYK_TOPO_GEOM_GEOM_COMMON_H

#include <ZykTopoGeomLib/ZykTypes.h>

ZYK_BEGIN

/* The transform of `coord` with its angles read in `mode` (the record's own mode field is ignored).
 * An unknown mode gives the identity rotation with the record's origin. */
ZYK_API ZykTransform3d ZykGeomCommon_Transform3dWithMode(BodyCoordRecord coord, int mode);
/* The zero placement (origin 0, angles 0) in `mode`. */
ZYK_API BodyCoordRecord ZykGeomCommon_ZeroTransformCoordinate(int mode);
/* a x b: b applied first, then a. */
ZYK_API ZykTransform3d ZykGeomCommon_Matrix_AxB(ZykTransform3d a, ZykTransform3d b);
/* The placement of `transform` in `mode`, canonical: the first and last angles in (-180, 180], the
 * middle angle in [-90, 90] (modes 1, 2, 5) or [0, 180] (modes 0, 3, 4, 14). At gimbal lock the last
 * angle (C in modes 0, 2, 3, 4; A in modes 1, 5; B in mode 14) is 0. An unknown mode gives angles 0. */
ZYK_API BodyCoordRecord ZykGeomCommon_SetCoordinateUseMode(ZykTransform3d transform, int mode);

ZYK_END

#endif
