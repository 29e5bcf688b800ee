// Item types: size, name and the serialisation versions a type can be written in.
#pragma once
#include <zApi/zDefs.h>

zAPI_BEGIN

typedef struct zTypeStruct {
  const char* name;
  zSize size;
  zBool isObject;            /* items are object handles owned by their container */
  const z32s* versions;      /* supported versions, oldest first */
  zSize versionCount;
} zTypeStruct;
typedef const zTypeStruct* zType;

zAPI zType z8s_Type(void);
zAPI zType z8u_Type(void);
zAPI zType z16s_Type(void);
zAPI zType z16u_Type(void);
zAPI zType z32s_Type(void);
zAPI zType z32u_Type(void);
zAPI zType z64s_Type(void);
zAPI zType z64u_Type(void);
zAPI zType z32f_Type(void);
zAPI zType z64f_Type(void);
zAPI zType zBool_Type(void);
zAPI zType zPoint16s_Type(void);
zAPI zType zPoint3d32f_Type(void);
zAPI zType zPoint3d64f_Type(void);
zAPI zType zObject_ItemType(void); /* an owned object handle (arrays, lists, strings, messages) */
/* An untyped item of `size` bytes (1, 2, 4, 8 or 16); the same type is answered for the same size. */
zAPI zType zBytes_GetType(zSize size);
/* Latest version of a type, 0 when it has none. */
zAPI z32s zType_LatestVersion(zType type);
zAPI zBool zType_SupportsVersion(zType type, z32s version);

zAPI_END
