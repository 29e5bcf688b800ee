/* Input-file slots: a folder, its file names sorted by name, a current file and its type. */
#ifndef ZYK_TOPO_GEOM_INPUT_FILES_H
#define ZYK_TOPO_GEOM_INPUT_FILES_H

#include <zApi/zObject.h>
#include <ZykTopoGeomLib/ZykTypes.h>

ZYK_BEGIN

/* File types by extension: 1 "stl", 4 "obj", 8 "ply", 16 "bmp", 32 "xyz", 64 "cmm", 128 "csv",
 * 512 "tgcal", 16384 "png", 32768 "tif"/"tiff", 65536 "raw"; 0 for any other file. The configuration
 * slot lists only "tgcfg" files. */
#define ZYK_FILE_STL 1
#define ZYK_FILE_OBJ 4
#define ZYK_FILE_PLY 8
#define ZYK_FILE_BMP 16
#define ZYK_FILE_XYZ 32
#define ZYK_FILE_CMM 64
#define ZYK_FILE_CSV 128
#define ZYK_FILE_TGCAL 512
#define ZYK_FILE_PNG 16384
#define ZYK_FILE_TIFF 32768
#define ZYK_FILE_RAW 65536

/* The slot's folder as a platform path ("C:/TlTools/..."). */
ZYK_API const char* ZYKElementInputFiles_Directory(ZYKElementInputFiles* files);
/* Reads the folder again (creating it when missing); the current file is cleared. */
ZYK_API zStatus ZYKElementInputFiles_Setup(ZYKElementInputFiles* files);
/* The names of the last Setup as a list of zString, owned by the engine and valid until the next Setup;
 * null before the first Setup. */
ZYK_API zArrayList ZYKElementInputFiles_FileNameList(ZYKElementInputFiles* files);
/* Makes file `index` of the name list current; zERROR_RANGE outside the list. */
ZYK_API zStatus ZYKElementInputFiles_SetCurrentFileIndex(ZYKElementInputFiles* files, int index);
/* Non-zero when there is a current file and it exists now. */
ZYK_API int ZYKElementInputFiles_PathNameExists(ZYKElementInputFiles* files);
/* The current file's platform path; "" without one. */
ZYK_API const char* ZYKElementInputFiles_PathName(ZYKElementInputFiles* files);
ZYK_API int ZYKElementInputFiles_FileType(ZYKElementInputFiles* files);
/* Takes the current file's type as the type of surface the element puts out. */
ZYK_API zStatus ZYKElementInputFiles_SetOutputSufaceType(ZYKElementInputFiles* files);

ZYK_END

#endif
