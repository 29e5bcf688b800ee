/* Topographic geometry engine: handles and records shared by all its calls.
 * Every handle is owned by the engine; callers never free one (only the element itself is destroyed
 * with ZykElement_Destroy). A null handle is always accepted: getters and queries answer 0 (or an empty
 * text) and setters and actions answer the status 0. */
#ifndef ZYK_TOPO_GEOM_TYPES_H
#define ZYK_TOPO_GEOM_TYPES_H

#include <zApi/zDefs.h>

#ifdef __cplusplus
#define ZYK_BEGIN extern "C" {
#define ZYK_END }
#else
#define ZYK_BEGIN
#define ZYK_END
#endif

#define ZYK_API __attribute__((visibility("default")))

ZYK_BEGIN

typedef struct ZykElement ZykElement;
typedef struct ZykGlobalParams ZykGlobalParams;
typedef struct ZykSensorConfig ZykSensorConfig;
typedef struct ZYKElementInputFiles ZYKElementInputFiles;
typedef struct ZykElementMapIO ZykElementMapIO;
typedef struct ZykElementItem ZykElementItem;

/* Three doubles X, Y, Z (body slots, sensor dimensions, rescaling factors). */
typedef struct ZykVector3d {
  double X, Y, Z;
} ZykVector3d;

/* A placement: origin in mm, three angles in degrees and the convention the angles are read in.
 * Modes: 0 standard angles ABC (direction B about Z, tilt A about Y, rotation C about Z), 1 Euler ZYX,
 * 2 Euler XYZ, 3 Euler ZYZ, 4 Euler ZXZ, 5 affine YZX, 14 reverse angles CAB (C about Z, A about Y,
 * B about Z). In modes 1, 2 and 5 A turns about X, B about Y and C about Z. */
typedef struct BodyCoordRecord {
  double X, Y, Z;
  double A, B, C;
  int32_t mode;
  int32_t padding; /* never read; copied as given */
} BodyCoordRecord;

/* A rigid transform: rows of [R | t], that is m[0..3] = r00 r01 r02 tx, m[4..7] = r10 r11 r12 ty,
 * m[8..11] = r20 r21 r22 tz. */
typedef struct ZykTransform3d {
  double m[12];
} ZykTransform3d;

/* Colour correction of a camera, one factor per channel. */
typedef struct ZykColorCorrection {
  float R, G, B;
} ZykColorCorrection;

/* Input-file slots. */
#define ZYK_FILES_EXTERNAL 0
#define ZYK_FILES_CONFIGURATION 2
#define ZYK_FILES_REFERENCE 5

/* Kinds of the engine message (ZykGlobalParams_HasErrorMessage). */
#define ZYK_MESSAGE_NONE 0
#define ZYK_MESSAGE_INFO 1
#define ZYK_MESSAGE_WARNING 2
#define ZYK_MESSAGE_ERROR 3

#define ZYK_SENSOR_COUNT 16
#define ZYK_AXIS_COUNT 10
#define ZYK_FRAME_COUNT 33

ZYK_END

#endif
