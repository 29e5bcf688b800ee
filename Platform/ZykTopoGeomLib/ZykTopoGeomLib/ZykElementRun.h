/* The ports of an element's tree, its output switches and the run over one input set. Data types are
 * the host's pipe data type values (14 uniform surface, 15 point cloud, 16 mesh). */
#ifndef ZYK_TOPO_GEOM_ELEMENT_RUN_H
#define ZYK_TOPO_GEOM_ELEMENT_RUN_H

#include <zApi/zObject.h>
#include <ZykTopoGeomLib/ZykTypes.h>

ZYK_BEGIN

typedef struct ZykPortInfo {
  const char* id;          /* owned by the engine, valid until the tree or the switches change */
  const char* displayName;
  int32_t dataType;
} ZykPortInfo;

/* The inputs of the tree (7052 none; 7017 a mesh; 7016 and 7058 a surface). */
ZYK_API int ZykElement_InputCount(ZykElement* element);
ZYK_API zStatus ZykElement_InputInfo(ZykElement* element, int index, ZykPortInfo* info);
/* The outputs the tree's output switches select now. */
ZYK_API int ZykElement_OutputCount(ZykElement* element);
ZYK_API zStatus ZykElement_OutputInfo(ZykElement* element, int index, ZykPortInfo* info);

/* Output switches. */
ZYK_API int ZykGlobalParams_MeshOutputUsed(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetMeshOutputUsed(ZykGlobalParams* gp, int used);
ZYK_API int ZykGlobalParams_MeshOutputEditable(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_PointCloudOutputUsed(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetPointCloudOutputUsed(ZykGlobalParams* gp, int used);
ZYK_API int ZykGlobalParams_PointCloudOutputEditable(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_SurfaceOutputTransUsed(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetSurfaceOutputTransUsed(ZykGlobalParams* gp, int used);
ZYK_API int ZykGlobalParams_SurfaceOutputTransEditable(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_UseArrayedHeightmap(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetUseArrayedHeightmap(ZykGlobalParams* gp, int used);
ZYK_API int ZykGlobalParams_UseArrayedHeightmapEditable(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_UseArrayedRawSurface(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetUseArrayedRawSurface(ZykGlobalParams* gp, int used);
ZYK_API int ZykGlobalParams_UseArrayedRawSurfaceEditable(ZykGlobalParams* gp);
ZYK_API int ZykGlobalParams_SurfaceOutputDiffUsed(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetSurfaceOutputDiffUsed(ZykGlobalParams* gp, int used);
ZYK_API int ZykGlobalParams_SurfaceOutputDiffEditable(ZykGlobalParams* gp);

/* Runs the element on one input set: `messages[i]` is the first message of input i (null when absent),
 * `count` the tree's input count. The results replace those of the last run. */
ZYK_API zStatus ZykElement_Run(ZykElement* element, const zObject* messages, int count);
ZYK_API int ZykElement_ResultCount(ZykElement* element);
/* Result `index`: its output id (valid until the next run) and a new reference to its message, which
 * the caller destroys. */
ZYK_API zStatus ZykElement_Result(ZykElement* element, int index, const char** outputId, zObject* message);

ZYK_END

#endif
