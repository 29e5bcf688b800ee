// Host vision messages: profiles, surfaces, measurements, strings and tool graphics, each a platform
// object (zObject) destroyed with zObject_Destroy. Every accessor is null-safe: a missing handle, or a
// handle of another kind, answers 0 / null (getters) or zFAIL / zERROR_TYPE (setters).
#pragma once
#include <zApi/zArray.h>
#include <zApi/zDefs.h>
#include <zApi/zObject.h>

zAPI_BEGIN

typedef zObject TvDataMsg;
typedef zObject TvProfileMsg;        /* raw profile: zPoint16s points, x count in .x, z count in .y */
typedef zObject TvUniformProfileMsg; /* uniform profile: z16s heights */
typedef zObject TvSurfaceMsg;        /* uniform surface: heights rows x cols */
typedef zObject TvPointCloudMsg;     /* raw surface: points in mm, rows x cols (one row when unordered) */
typedef zObject TvMeshMsg;           /* triangle mesh: vertices in mm, three vertex indices per triangle */
typedef zObject TvMeasurementMsg;
typedef zObject TvStringMsg;
typedef zObject TpGraphic;
typedef zObject TpGraphicLabel;

/* Time stamp of a data message. Bits 0, 4 and 15 of `status` are gate bits. */
typedef struct TvStamp {
  z32u frameIndex;
  z16u status;
  z16u reserved;
  z64u time;    /* 1/1024 ms */
  z64s encoder;
} TvStamp;

#define TV_STAMP_GATE_BITS ((z16u)0x8011)

/* ---- every data message (profiles, surfaces, measurements, strings) ---- */
/* The pipe data type of a data message (TlPipe::PipeDataType value), 0 for anything else. */
zAPI z32s TvDataMsg_DataType(zObject msg);
zAPI zBool TvDataMsg_Is(zObject msg);
zAPI z64u TvDataMsg_Time(TvDataMsg msg);
zAPI zStatus TvDataMsg_SetTime(TvDataMsg msg, z64u time);
zAPI z64s TvDataMsg_Encoder(TvDataMsg msg);
zAPI zStatus TvDataMsg_SetEncoder(TvDataMsg msg, z64s encoder);
/* The stamp held by the message (valid while the message lives); null for a null handle. */
zAPI const TvStamp* TvDataMsg_Stamp(TvDataMsg msg);
zAPI zStatus TvDataMsg_SetStamp(TvDataMsg msg, const TvStamp* stamp);
zAPI zBool TvDataMsg_HasBoundingBox(TvDataMsg msg);
/* Writes the box (centre, then size); zFAIL and nothing written when the message has none. */
zAPI zStatus TvDataMsg_BoundingBox(TvDataMsg msg, zRect3d64f* box);
/* A null box removes the message's box. */
zAPI zStatus TvDataMsg_SetBoundingBox(TvDataMsg msg, const zRect3d64f* box);

/* ---- raw profile ---- */
/* Points start null (x and z -32768), intensities 0. */
zAPI zStatus TvProfileMsg_Construct(TvProfileMsg* msg, zSize pointCount, zBool hasIntensity, zAlloc alloc);
zAPI zBool TvProfileMsg_Is(zObject msg);
zAPI zSize TvProfileMsg_PointCount(TvProfileMsg msg);
zAPI zPoint16s* TvProfileMsg_Points(TvProfileMsg msg);
zAPI zBool TvProfileMsg_HasIntensity(TvProfileMsg msg);
zAPI z8u* TvProfileMsg_Intensity(TvProfileMsg msg);
zAPI zPoint3d64f TvProfileMsg_Offset(TvProfileMsg msg);
zAPI zPoint3d64f TvProfileMsg_Scale(TvProfileMsg msg);
zAPI zStatus TvProfileMsg_SetOffset(TvProfileMsg msg, zPoint3d64f offset);
zAPI zStatus TvProfileMsg_SetScale(TvProfileMsg msg, zPoint3d64f scale);

/* ---- uniform profile ---- */
zAPI zStatus TvUniformProfileMsg_Construct(TvUniformProfileMsg* msg, zSize count, zBool hasIntensity,
                                           zAlloc alloc);
zAPI zBool TvUniformProfileMsg_Is(zObject msg);
zAPI zSize TvUniformProfileMsg_Count(TvUniformProfileMsg msg);
zAPI zArray1 TvUniformProfileMsg_PointsArray(TvUniformProfileMsg msg); /* z16s, owned by the message */
zAPI zBool TvUniformProfileMsg_HasIntensity(TvUniformProfileMsg msg);
zAPI zArray1 TvUniformProfileMsg_IntensityArray(TvUniformProfileMsg msg); /* z8u or null */
zAPI zPoint3d64f TvUniformProfileMsg_Offset(TvUniformProfileMsg msg);
zAPI zPoint3d64f TvUniformProfileMsg_Scale(TvUniformProfileMsg msg);
zAPI zStatus TvUniformProfileMsg_SetOffset(TvUniformProfileMsg msg, zPoint3d64f offset);
zAPI zStatus TvUniformProfileMsg_SetScale(TvUniformProfileMsg msg, zPoint3d64f scale);

/* ---- uniform surface ---- */
/* Heights of `pointType` (z16s for a height map), `length` rows x `width` columns, zero-filled; with
   intensities a z8u array of the same shape. `pointType` must be a plain (non-object) type. */
zAPI zStatus TvSurfaceMsg_Construct(TvSurfaceMsg* msg, zType pointType, zSize width, zSize length,
                                    zBool hasIntensity, zAlloc alloc);
/* A surface over arrays that already hold it: the message takes a reference to `points` (rows x columns
   of a plain type) and to `intensity` (null, or z8u of the same shape), copying nothing. Whoever made
   them must not write them while the message lives. Attached arrays (views) are refused. */
zAPI zStatus TvSurfaceMsg_ConstructShared(TvSurfaceMsg* msg, zArray2 points, zArray2 intensity);
zAPI zBool TvSurfaceMsg_Is(zObject msg);
zAPI zSize TvSurfaceMsg_Width(TvSurfaceMsg msg);  /* columns */
zAPI zSize TvSurfaceMsg_Length(TvSurfaceMsg msg); /* rows */
zAPI zType TvSurfaceMsg_PointType(TvSurfaceMsg msg);
/* Layer `index` (only 0 exists); owned by the message. */
zAPI zArray2 TvSurfaceMsg_PointsArray(TvSurfaceMsg msg, zSize index);
zAPI zBool TvSurfaceMsg_HasIntensity(TvSurfaceMsg msg);
zAPI zArray2 TvSurfaceMsg_IntensityArray(TvSurfaceMsg msg, zSize index);
zAPI zPoint3d64f TvSurfaceMsg_Offset(TvSurfaceMsg msg);
zAPI zPoint3d64f TvSurfaceMsg_Scale(TvSurfaceMsg msg);
zAPI zStatus TvSurfaceMsg_SetOffset(TvSurfaceMsg msg, zPoint3d64f offset);
zAPI zStatus TvSurfaceMsg_SetScale(TvSurfaceMsg msg, zPoint3d64f scale);
/* Pixel format the sender gave (1 for the tools' height maps). */
zAPI z32s TvSurfaceMsg_PixelFormat(TvSurfaceMsg msg);
zAPI zStatus TvSurfaceMsg_SetPixelFormat(TvSurfaceMsg msg, z32s pixelFormat);

/* ---- point cloud (raw surface) ---- */
/* `length` rows x `width` columns of points, all null at first (x, y and z NaN); an unordered cloud is
   one row. With intensities a z8u array of the same shape, zero-filled. Arrays are owned by the message
   and hold rows one after the other. */
zAPI zStatus TvPointCloudMsg_Construct(TvPointCloudMsg* msg, zSize width, zSize length, zBool hasIntensity,
                                       zAlloc alloc);
zAPI zBool TvPointCloudMsg_Is(zObject msg);
zAPI zSize TvPointCloudMsg_Width(TvPointCloudMsg msg);
zAPI zSize TvPointCloudMsg_Length(TvPointCloudMsg msg);
zAPI zPoint3d32f* TvPointCloudMsg_Points(TvPointCloudMsg msg);
zAPI zBool TvPointCloudMsg_HasIntensity(TvPointCloudMsg msg);
zAPI z8u* TvPointCloudMsg_Intensity(TvPointCloudMsg msg);
/* A null point: its z is not a number. */
zAPI zBool TvPointCloud_IsNullPoint(const zPoint3d32f* point);

/* ---- mesh ---- */
/* `vertexCount` vertices (zero-filled) and `triangleCount` triangles of three z32u vertex indices
   (zero-filled); the sender fills both and keeps every index below the vertex count. */
zAPI zStatus TvMeshMsg_Construct(TvMeshMsg* msg, zSize vertexCount, zSize triangleCount, zAlloc alloc);
zAPI zBool TvMeshMsg_Is(zObject msg);
zAPI zSize TvMeshMsg_VertexCount(TvMeshMsg msg);
zAPI zPoint3d32f* TvMeshMsg_Vertices(TvMeshMsg msg);
zAPI zSize TvMeshMsg_TriangleCount(TvMeshMsg msg);
zAPI z32u* TvMeshMsg_Indices(TvMeshMsg msg); /* 3 x TriangleCount */

/* ---- measurement ---- */
zAPI zStatus TvMeasurementMsg_Construct(TvMeasurementMsg* msg, z64f value, zBool valid, zAlloc alloc);
zAPI zBool TvMeasurementMsg_Is(zObject msg);
zAPI z64f TvMeasurementMsg_Value(TvMeasurementMsg msg); /* z64F_NULL for a null handle */
zAPI zBool TvMeasurementMsg_IsValid(TvMeasurementMsg msg);
zAPI zBool TvMeasurementMsg_HasPosition(TvMeasurementMsg msg);
zAPI zStatus TvMeasurementMsg_Position(TvMeasurementMsg msg, zPoint3d64f* position);
zAPI zStatus TvMeasurementMsg_SetPosition(TvMeasurementMsg msg, const zPoint3d64f* position); /* null removes */

/* ---- string ---- */
/* Copies `length` bytes of `text`, or the whole zero-terminated text when length is (zSize)-1. */
zAPI zStatus TvStringMsg_Construct(TvStringMsg* msg, const char* text, zSize length, zAlloc alloc);
zAPI zBool TvStringMsg_Is(zObject msg);
zAPI const char* TvStringMsg_Text(TvStringMsg msg); /* "" for a null handle */
zAPI zSize TvStringMsg_Length(TvStringMsg msg);
zAPI zBool TvStringMsg_HasPosition(TvStringMsg msg);
zAPI zStatus TvStringMsg_Position(TvStringMsg msg, zPoint3d64f* position);
zAPI zStatus TvStringMsg_SetPosition(TvStringMsg msg, const zPoint3d64f* position);

/* ---- tool graphics ---- */
typedef struct TpGraphicPointSet {
  const zPoint3d64f* points; /* valid while the graphic lives and is not changed */
  zSize count;
  z64f size;
  z32u colour; /* ARGB */
  z32s shape;
} TpGraphicPointSet;

typedef struct TpGraphicPolyline {
  const zPoint3d64f* points;
  zSize count;
  z64f width;
  z32u colour;
} TpGraphicPolyline;

zAPI zStatus TpGraphic_Construct(TpGraphic* graphic, zAlloc alloc);
zAPI zBool TpGraphic_Is(zObject obj);
/* Copies `count` points as one point set. */
zAPI zStatus TpGraphic_AddPoints(TpGraphic graphic, const zPoint3d64f* points, zSize count, z64f size,
                                 z32u colour, z32s shape);
/* Copies `count` points as one connected line (count >= 2). */
zAPI zStatus TpGraphic_AddPolyline(TpGraphic graphic, const zPoint3d64f* points, zSize count, z64f width,
                                   z32u colour);
/* The graphic takes the label over (the caller's reference moves to the graphic); on failure the label
   stays the caller's. A label already in the graphic is refused. */
zAPI zStatus TpGraphic_AddLabel(TpGraphic graphic, TpGraphicLabel label);
zAPI zSize TpGraphic_PointSetCount(TpGraphic graphic);
zAPI zStatus TpGraphic_PointSetAt(TpGraphic graphic, zSize index, TpGraphicPointSet* set);
zAPI zSize TpGraphic_PolylineCount(TpGraphic graphic);
zAPI zStatus TpGraphic_PolylineAt(TpGraphic graphic, zSize index, TpGraphicPolyline* line);
zAPI zSize TpGraphic_LabelCount(TpGraphic graphic);
zAPI TpGraphicLabel TpGraphic_LabelAt(TpGraphic graphic, zSize index); /* borrowed */

zAPI zStatus TpGraphicLabel_Construct(TpGraphicLabel* label, zAlloc alloc);
zAPI zBool TpGraphicLabel_Is(zObject obj);
zAPI zStatus TpGraphicLabel_SetText(TpGraphicLabel label, const char* text);
zAPI const char* TpGraphicLabel_Text(TpGraphicLabel label); /* "" for a null handle */
zAPI zStatus TpGraphicLabel_SetPosition(TpGraphicLabel label, zPoint3d64f position);
zAPI zPoint3d64f TpGraphicLabel_Position(TpGraphicLabel label);

zAPI_END
