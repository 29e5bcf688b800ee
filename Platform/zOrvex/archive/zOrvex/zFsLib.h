// The platform library object. Archive containers belong to it: they can be constructed only while a
// library object lives. Destroyed with zObject_Destroy.
#pragma once
#include <zApi/zObject.h>

zAPI_BEGIN

    typedef zObject zFsLib;

zAPI zStatus zFsLib_Construct(zFsLib* lib, zAlloc alloc);
zAPI zBool zFsLib_Is(zObject obj);

zAPI_END
