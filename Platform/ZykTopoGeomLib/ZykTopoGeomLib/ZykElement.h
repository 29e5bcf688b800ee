/* Elements of the topographic geometry engine: one per topographic tool. */
#ifndef ZYK_TOPO_GEOM_ELEMENT_H
#define ZYK_TOPO_GEOM_ELEMENT_H

#include <ZykTopoGeomLib/ZykTypes.h>

ZYK_BEGIN

ZYK_API zStatus ZykElement_Create(ZykElement** element);
/* Null-safe; the handles derived from the element die with it. */
ZYK_API void ZykElement_Destroy(ZykElement* element);

ZYK_API ZykGlobalParams* ZykElement_GlobalParams(ZykElement* element);
ZYK_API ZykSensorConfig* ZykElement_SensorConfig(ZykElement* element);
/* Slot 0 external files, 2 configuration files, 5 reference files; null for any other slot. */
ZYK_API ZYKElementInputFiles* ZykElement_InputFiles(ZykElement* element, int slot);
ZYK_API ZykElementMapIO* ZykElement_ElementMapIO(ZykElement* element);

/* Where the element's messages go as they are posted: `sink` is called with `context`, the message's
 * kind (ZYK_MESSAGE_INFO, _WARNING or _ERROR) and its text, which lives for the call only. The last
 * message stays readable through ZykGlobalParams_ErrorMessage as well. A null sink stops the calls. The
 * sink must not throw and must not call into the element. */
typedef void (*ZykMessageSink)(void* context, int kind, const char* text);
ZYK_API zStatus ZykElement_SetMessageSink(ZykElement* element, ZykMessageSink sink, void* context);

/* Builds the built-in element tree of a tool command: 7052, 7017, 7016 or 7058 (others: zERROR_PARAMETER).
 * The element map then holds the command's items and the editability answers take the command's
 * defaults. */
ZYK_API zStatus ZykElement_CreateBuildInTree(ZykElement* element, int command);

/* Configuration files in the engine's text format (sensors, axes, frames, calibration body). Opening
 * replaces the configuration only when the whole file was read; a missing or malformed file changes
 * nothing. Both operations leave an engine message. Storing writes "<name>.tgcfg" in the folder of
 * slot 2 under the name set with ZykGlobalParams_SetCalibCoreName, whole or not at all; `mode` must
 * be 0. */
ZYK_API zStatus ZykElement_OpenSensorConfigration(ZykElement* element, const char* path);
ZYK_API zStatus ZykElement_StoreSensorConfigration(ZykElement* element, int mode);

/* External files. A mesh (STL, OBJ or PLY) is kept on the element for scanning. Calibration parameters
 * are imported from a CMM placement (".cmm": X Y Z A B C [mode] separated by blanks; ".csv" the same
 * separated by commas; file types 64 and 128) or loaded from the calibration part of a configuration
 * file (".tgcal", file type 512). Each leaves an engine message. */
ZYK_API zStatus ZykElement_LoadMeshFile(ZykElement* element, const char* path);
ZYK_API zStatus ZykElement_ImportCalibrationParams(ZykElement* element, const char* path, int fileType);
ZYK_API zStatus ZykElement_LoadCalibrationParams(ZykElement* element, const char* path);

ZYK_END

#endif
