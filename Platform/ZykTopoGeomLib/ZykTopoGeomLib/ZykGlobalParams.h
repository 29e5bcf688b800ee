/* Global parameters of an element (ZykElement_GlobalParams). Setters that take an `editable` argument
 * expect the answer of the matching editability query made just before: with 0 the engine keeps its
 * own value and answers 1. */
#ifndef ZYK_TOPO_GEOM_GLOBAL_PARAMS_H
#define ZYK_TOPO_GEOM_GLOBAL_PARAMS_H

#include <ZykTopoGeomLib/ZykTypes.h>

ZYK_BEGIN

/* Sensors: the count in use (0 .. the maximum, at most 16; others are refused with zERROR_RANGE). */
ZYK_API int ZykGlobalParams_SensorMaxCount(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_SensorCount(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetSensorCount(ZykGlobalParams* gp, int count);
ZYK_API zStatus ZykGlobalParams_SetSensorTopCount(ZykGlobalParams* gp, int count);
/* Bit set of the sensor families the element supports (0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40). */
ZYK_API int ZykGlobalParams_SupportedSensorType(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_CurrentInputType(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_InvertY(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetInvertY(ZykGlobalParams* gp, int invert, int editable);
ZYK_API int ZykGlobalParams_InvertYEditable(ZykGlobalParams* gp);

ZYK_API int ZykGlobalParams_StartProcessing(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetStartProcessing(ZykGlobalParams* gp, int start, int editable);
ZYK_API int ZykGlobalParams_StartProcessingEditable(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_ProfileRecordingMode(ZykGlobalParams* gp);

/* Frames: the count in use and the largest count the element offers. */
ZYK_API int ZykGlobalParams_FrameCount(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_FrameMaxCount(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_FrameCountEditable(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetFrameCount(ZykGlobalParams* gp, int count, int maxCount, int editable);

/* Input-file folders: non-zero when the folder of a slot changed since its last reset. */
ZYK_API int ZykGlobalParams_DirChanged(ZykGlobalParams* gp, int slot);
ZYK_API zStatus ZykGlobalParams_ResetDirChange(ZykGlobalParams* gp, int slot);

/* Name under which ZykElement_StoreSensorConfigration stores the configuration. A name that is empty,
 * is "." or "..", starts with ".", holds '/', '\\', ':' or a control character, or is longer than 128
 * bytes is refused with zERROR_PARAMETER and an error message; the stored name is then unchanged.
 * The name counts as changed while it differs from the name last stored or loaded. */
ZYK_API zStatus ZykGlobalParams_SetCalibCoreName(ZykGlobalParams* gp, const char* name);
ZYK_API int ZykGlobalParams_IsCalibCoreNameChanged(ZykGlobalParams* gp);

/* The engine message of the last file operation: kind 0 none, 1 information, 2 warning, 3 error. */
ZYK_API int ZykGlobalParams_HasErrorMessage(ZykGlobalParams* gp);
ZYK_API const char* ZykGlobalParams_ErrorMessage(ZykGlobalParams* gp);

/* Image inputs: zoom in px/mm and the rescaling of scaled data files. */
ZYK_API double ZykGlobalParams_ImageZoom(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetImageZoom(ZykGlobalParams* gp, double zoom);
ZYK_API ZykVector3d ZykGlobalParams_RescalingFactor(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetRescalingFactor(ZykGlobalParams* gp, ZykVector3d factor);
ZYK_API zStatus ZykGlobalParams_SetUseRescaling(ZykGlobalParams* gp, int use);

/* Calibration body: the type id (0 none, 1..29), the masks of the types the element offers (bit id-1),
 * and the body's values kept by slot (three doubles) and by code (an int, a flag). */
ZYK_API int ZykGlobalParams_CalibrationBodyType(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetCalibrationBodyType(ZykGlobalParams* gp, int type, unsigned int editableMask);
ZYK_API unsigned int ZykGlobalParams_CalibrationBodyTypeEditable(ZykGlobalParams* gp);
ZYK_API unsigned int ZykGlobalParams_BaseCalibType(ZykGlobalParams* gp);
ZYK_API ZykVector3d ZykGlobalParams_CalibrationBody(ZykGlobalParams* gp, int slot);
ZYK_API zStatus ZykGlobalParams_SetCalibrationBodyX(ZykGlobalParams* gp, double value, int slot);
ZYK_API zStatus ZykGlobalParams_SetCalibrationBodyY(ZykGlobalParams* gp, double value, int slot);
ZYK_API zStatus ZykGlobalParams_SetCalibrationBodyZ(ZykGlobalParams* gp, double value, int slot);
ZYK_API int ZykGlobalParams_CalibrationBodyInt(ZykGlobalParams* gp, int code);
ZYK_API zStatus ZykGlobalParams_SetCalibrationBodyInt(ZykGlobalParams* gp, int value, int code);
ZYK_API int ZykGlobalParams_CalibrationBodyBool(ZykGlobalParams* gp, int code);
ZYK_API zStatus ZykGlobalParams_SetCalibrationBodyBool(ZykGlobalParams* gp, int value, int code);

ZYK_END

#endif
