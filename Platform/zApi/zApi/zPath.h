// Paths. Drive-letter paths ("C:/TlTools/...", any letter) are mapped below the folder that the
// environment variable ZAPI_DRIVE_ROOT names ("<root>/C/TlTools/...", letter in upper case); without it,
// below $HOME/.zapi-drives. All functions accept both '/' and '\'. The zPath_* text functions work on
// the text as given (no mapping) and refuse a result that does not fit `out` (zERROR_BUFFER_SIZE, "").
#pragma once
#include <zApi/zObject.h>

zAPI_BEGIN

/* The path on this machine for a platform path: drive-letter paths are mapped, others kept. */
zAPI zStatus zPath_ToNative(const char* path, char* out, zSize capacity);
zAPI zBool zPath_IsAbsolute(const char* path);
zAPI zStatus zPath_Combine(const char* dir, const char* name, char* out, zSize capacity);
zAPI zStatus zPath_Directory(const char* path, char* out, zSize capacity);
zAPI zStatus zPath_FileName(const char* path, char* out, zSize capacity);
zAPI zStatus zPath_BaseName(const char* path, char* out, zSize capacity); /* file name without extension */
zAPI zStatus zPath_Extension(const char* path, char* out, zSize capacity);  /* without the dot */
zAPI zStatus zPath_StripExtension(const char* path, char* out, zSize capacity);
zAPI zStatus zPath_ToAbsolute(const char* path, char* out, zSize capacity); /* relative: below the current folder */
zAPI zStatus zPath_ToCanonical(const char* path, char* out, zSize capacity); /* removes "." and ".." */

zAPI zBool zDirectory_Exists(const char* path);
zAPI zStatus zDirectory_Create(const char* path); /* with missing parents */
zAPI zStatus zDirectory_Application(char* out, zSize capacity); /* folder of the running program, ending with its separator */
/* The folder for this user's own application data, which may not exist yet: $XDG_DATA_HOME or
   $HOME/.local/share on POSIX systems, %LOCALAPPDATA% (else the user's temporary folder) on Windows.
   zERROR_UNAVAILABLE when the system names none. */
zAPI zStatus zDirectory_UserData(char* out, zSize capacity);
/* Whether this process can make new files in the folder `path` (tried with a file it removes again). */
zAPI zBool zDirectory_IsWritable(const char* path);
/* Replaces the items of `names` (a list of zString) with the names of the regular files of `path` that
   match `pattern` ("*" or "*.tif", the extension in any case), sorted by name. */
zAPI zStatus zDirectory_ListFiles(const char* path, const char* pattern, zArrayList names);

zAPI_END
