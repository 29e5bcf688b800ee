// One- and two-dimensional arrays and growable lists. An array either owns its items (constructed with
// a count) or is a view attached to memory that someone else keeps alive. Items of an object item type
// (zObject_ItemType, zString_Type) are handles the container owns: they are destroyed with it, and when
// an item is removed, cleared, zeroed or cut off by a resize. A view owns neither memory nor handles.
// A missing handle answers 0 or null (status 0 for setters); a handle of another kind zERROR_TYPE.
#pragma once
#include <zApi/zObject.h>

zAPI_BEGIN

/* Zero-filled array of `count` items; count 0 gives an empty array ready to be attached. */
zAPI zStatus zArray1_Construct(zArray1* arr, zType type, zSize count, zAlloc alloc);
/* Makes `arr` a view of `count` items at `data` (not owned); drops what it held. */
zAPI zStatus zArray1_Attach(zArray1 arr, void* data, zSize count);
zAPI zStatus zArray1_Resize(zArray1 arr, zSize count); /* owned arrays only; new items are zero */
zAPI zStatus zArray1_Zero(zArray1 arr);
zAPI zSize zArray1_Count(zArray1 arr);
zAPI zType zArray1_ItemType(zArray1 arr);
zAPI void* zArray1_Data(zArray1 arr);
zAPI void* zArray1_Item(zArray1 arr, zSize index); /* null outside the array */

/* Zero-filled rows x cols array (dimension 0 = rows, dimension 1 = columns), row-major. */
zAPI zStatus zArray2_Construct(zArray2* arr, zType type, zSize rows, zSize cols, zAlloc alloc);
/* The same without the zero fill, for a caller that writes every item before anything reads it (items
   of an object item type still start null). */
zAPI zStatus zArray2_ConstructUnfilled(zArray2* arr, zType type, zSize rows, zSize cols, zAlloc alloc);
zAPI zStatus zArray2_Attach(zArray2 arr, void* data, zSize rows, zSize cols);
/* True for an array attached to outside memory: its items live only as long as their owner keeps them. */
zAPI zBool zArray2_IsView(zArray2 arr);
zAPI zStatus zArray2_Zero(zArray2 arr);
zAPI zSize zArray2_Length(zArray2 arr, zSize dimension); /* 0 rows, 1 columns */
zAPI zSize zArray2_Rows(zArray2 arr);
zAPI zSize zArray2_Cols(zArray2 arr);
zAPI zType zArray2_ItemType(zArray2 arr);
zAPI void* zArray2_Data(zArray2 arr);
zAPI void* zArray2_Row(zArray2 arr, zSize row);
zAPI void* zArray2_Item(zArray2 arr, zSize row, zSize col);

zAPI zStatus zArrayList_Construct(zArrayList* list, zType type, zSize capacity, zAlloc alloc);
/* Copies the item's bytes; a list of an object item type takes over the caller's reference. */
zAPI zStatus zArrayList_Add(zArrayList list, const void* item);
zAPI zStatus zArrayList_Insert(zArrayList list, zSize index, const void* item); /* index <= count */
zAPI zStatus zArrayList_Remove(zArrayList list, zSize index);
zAPI zStatus zArrayList_Resize(zArrayList list, zSize count); /* new items are zero */
zAPI zStatus zArrayList_Clear(zArrayList list); /* keeps the capacity */
zAPI zStatus zArrayList_Reserve(zArrayList list, zSize capacity);
zAPI zSize zArrayList_Count(zArrayList list);
zAPI zSize zArrayList_Capacity(zArrayList list);
zAPI zType zArrayList_ItemType(zArrayList list);
zAPI void* zArrayList_Data(zArrayList list);
zAPI void* zArrayList_At(zArrayList list, zSize index);

zAPI_END
