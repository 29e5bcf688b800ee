// Files. Writers produce whole files or none: zFile_Save goes through zApi::WholeFile (zWholeFile.h).
#pragma once
#include <zApi/zObject.h>

zAPI_BEGIN

/* An open file: a plain handle (not a zObject), freed by zFile_Close. */
typedef struct zFileStruct* zFile;

#define zFILE_MODE_READ 1
#define zFILE_MODE_WRITE 2  /* create or truncate */
#define zFILE_MODE_APPEND 3
#define zFILE_MODE_CREATE_NEW 4 /* create, failing with zERROR_IO when the file exists */

/* Paths go through zPath_ToNative. */
zAPI zBool zFile_Exists(const char* path); /* a regular file */
zAPI zStatus zFile_Delete(const char* path); /* zERROR_NOT_FOUND when there is no such file */
zAPI zStatus zFile_Copy(const char* from, const char* to);
zAPI zStatus zFile_Move(const char* from, const char* to);
zAPI zStatus zFile_Size(const char* path, z64u* size);
/* Writes `size` bytes whole (temporary file, then rename). */
zAPI zStatus zFile_Save(const char* path, const void* data, zSize size);
/* Reads the whole file into a new zArray1 of z8u. */
zAPI zStatus zFile_Load(const char* path, zArray1* bytes, zAlloc alloc);

zAPI zStatus zFile_Construct(zFile* file, const char* path, z32s mode, zAlloc alloc);
zAPI zStatus zFile_Write(zFile file, const void* data, zSize size);
/* Reads up to `size` bytes; `read` receives the count (fewer at the end of the file). Without `read`,
   a short read answers zERROR_FORMAT. */
zAPI zStatus zFile_Read(zFile file, void* data, zSize size, zSize* read);
zAPI zStatus zFile_Flush(zFile file);
/* Closes the file and answers whether every write and the close succeeded. Null-safe. */
zAPI zStatus zFile_Close(zFile* file);

zAPI_END
