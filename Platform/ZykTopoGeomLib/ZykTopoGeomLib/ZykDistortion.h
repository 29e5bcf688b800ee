/* Surface distortion (tree 7058): a 2-D polynomial model from measured to true positions, fitted on the
 * corners of a checkerboard (Alignment, working mode 1) and applied to live surfaces (Resampling, 0).
 * The item after 12501 holds the working mode (first sensitivity) and the corner search's border in
 * pixels (second). The model, its results, scales and ranges belong to a stored configuration. */
#ifndef ZYK_TOPO_GEOM_DISTORTION_H
#define ZYK_TOPO_GEOM_DISTORTION_H

#include <ZykTopoGeomLib/ZykTypes.h>

ZYK_BEGIN

/* 0 Resampling, 1 Alignment. */
ZYK_API int ZykGlobalParams_WorkingMode(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetWorkingMode(ZykGlobalParams* gp, int mode, int editable);
ZYK_API int ZykGlobalParams_WorkingModeEditable(ZykGlobalParams* gp);
/* Polynomial order 0 .. 5 of the next alignment. */
ZYK_API int ZykGlobalParams_PolynOrder(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetPolynOrder(ZykGlobalParams* gp, int order);
/* When used, resampled heights count from the rotation axis (the calibrated radius is added). */
ZYK_API int ZykGlobalParams_RotationCenterUsed(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetRotationCenterUsed(ZykGlobalParams* gp, int used, int editable);
ZYK_API int ZykGlobalParams_RotationCenterEditable(ZykGlobalParams* gp);
/* Output pitch of the resampled height map (mm; 0: X estimated from the input, Y the input's). */
ZYK_API ZykVector3d ZykGlobalParams_WorkingScale(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetWorkingScaleX(ZykGlobalParams* gp, double mm);
ZYK_API zStatus ZykGlobalParams_SetWorkingScaleY(ZykGlobalParams* gp, double mm);
/* Width and length of the resampled region, centred on the restored surface (mm; 0: all of it). */
ZYK_API double ZykGlobalParams_PolynRangeX(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetPolynRangeX(ZykGlobalParams* gp, double mm);
ZYK_API double ZykGlobalParams_PolynRangeY(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetPolynRangeY(ZykGlobalParams* gp, double mm);
/* Non-zero while a fitted model exists and is marked calibrated. Marking calibrated without a model is
 * refused (zERROR_NOT_READY); 0 only clears the mark. */
ZYK_API int ZykGlobalParams_CalibrationPerformed(ZykGlobalParams* gp);
ZYK_API zStatus ZykGlobalParams_SetCalibrationPerformed(ZykGlobalParams* gp, int performed);
/* Results of the last alignment: the board's width covered by corners, the RMS deviation of the fit,
 * the mean height of the board (its distance from the rotation axis), all in mm. */
ZYK_API double ZykGlobalParams_BoardWidth(ZykGlobalParams* gp);
ZYK_API double ZykGlobalParams_CalibDeviation(ZykGlobalParams* gp);
ZYK_API double ZykGlobalParams_PolynRadius(ZykGlobalParams* gp);

ZYK_END

#endif
