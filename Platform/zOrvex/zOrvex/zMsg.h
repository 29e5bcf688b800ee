// The sensor platform's message record: a list of object handles (profile messages) sent as one.
#pragma once
#include <zApi/zArray.h>
#include <zApi/zObject.h>

zAPI_BEGIN

/* An empty record; its data list holds owned object handles (zObject_ItemType): zArrayList_Add(list,
   &handle) hands the caller's reference to the record. */
zAPI zStatus zMsg_Construct(zMsg* msg, zAlloc alloc);
/* The record's data list (owned by the record), null for a null handle or another object. */
zAPI zArrayList zMsg_Data(zMsg msg);
zAPI zBool zMsg_Is(zObject obj);

zAPI_END
