// XML documents of the base runtime. A document is a reference-counted object (zObject_Destroy,
// zObject_Share); its items are element handles that stay valid until they or the document go.
// Elements, attributes (in their order), texts, comments and processing instructions survive a load and
// a save. Texts and attributes are read into bounded buffers: a value that does not fit is refused with
// zERROR_BUFFER_SIZE and the buffer holds the empty text, never a cut copy.
#pragma once
#include <zApi/zArray.h>
#include <zApi/zObject.h>

zAPI_BEGIN

    typedef zObject zXml;
typedef struct zXmlItemStruct* zXmlItem;

/* An empty document with an XML declaration (version 1.0, UTF-8). */
zAPI zStatus zXml_Construct(zXml* xml, zAlloc alloc);
/* zERROR_NOT_FOUND when there is no such file, zERROR_FORMAT when it is no well-formed document. */
zAPI zStatus zXml_Load(zXml* xml, const char* path, zAlloc alloc);
/* Parses `size` bytes; the data needs no terminating zero. */
zAPI zStatus zXml_LoadBytes(zXml* xml, const void* data, zSize size, zAlloc alloc);
zAPI zStatus zXml_FromText(zXml* xml, const char* text, zAlloc alloc);
/* Why the last load, parse or save of this thread failed, in words ("not well-formed XML at line 3:
   start-end tags mismatch", "No such file or directory"); "" after a success. */
zAPI const char* zXml_LastError(void);
/* Writes the whole document or nothing (temporary file, then rename). */
zAPI zStatus zXml_Save(zXml xml, const char* path);
/* The serialised document as a new zArray1 of z8u without terminating zero. */
zAPI zStatus zXml_SaveBytes(zXml xml, zArray1* bytes, zAlloc alloc);
zAPI zBool zXml_Is(zObject obj);

/* The document element; zERROR_NOT_FOUND when the document has none. */
zAPI zStatus zXml_FindRoot(zXml xml, zXmlItem* root);
/* First child element named `name` (case-sensitive) of `parent`, or of the document when parent is null. */
zAPI zStatus zXml_FindChild(zXml xml, zXmlItem parent, const char* name, zXmlItem* child);
/* First element along "A/B/C" below `from` (the document when null), first match at each step. */
zAPI zStatus zXml_FindPath(zXml xml, zXmlItem from, const char* path, zXmlItem* item);
/* Child elements in document order, whatever their names; null when there is none (or on a bad handle). */
zAPI zXmlItem zXml_FirstChild(zXml xml, zXmlItem parent);
zAPI zXmlItem zXml_NextSibling(zXml xml, zXmlItem item);
/* The element's name; "" for a bad handle. Valid while the item lives. */
zAPI const char* zXml_ItemName(zXml xml, zXmlItem item);

/* The element's text content ("" when it has none). */
zAPI zStatus zXml_ItemText(zXml xml, zXmlItem item, char* out, zSize capacity);
zAPI zStatus zXml_SetItemText(zXml xml, zXmlItem item, const char* text);
zAPI zBool zXml_HasAttribute(zXml xml, zXmlItem item, const char* name);
/* zERROR_NOT_FOUND when the element has no such attribute. */
zAPI zStatus zXml_Attribute(zXml xml, zXmlItem item, const char* name, char* out, zSize capacity);
/* Sets an existing attribute in place or appends a new one after the others. */
zAPI zStatus zXml_SetAttribute(zXml xml, zXmlItem item, const char* name, const char* value);

/* A new last child element of `parent`; with a null parent the document element (only one allowed). */
zAPI zStatus zXml_AddItem(zXml xml, zXmlItem parent, const char* name, zXmlItem* item);
/* Deep copy of `item` of `src` as the new last child of `parent` in `dst` (documents may be the same). */
zAPI zStatus zXml_CopyItem(zXml dst, zXmlItem parent, zXml src, zXmlItem item, zXmlItem* copy);
/* Removes the element with everything inside it; its handle and those of its descendants die. */
zAPI zStatus zXml_DeleteItem(zXml xml, zXmlItem item);

zAPI_END
