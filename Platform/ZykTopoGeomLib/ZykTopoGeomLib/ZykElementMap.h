/* The element map: the items of the built-in tree. A command's item is followed by the items that carry
 * its values (7052, 7017, 7016, 8532, 7058 and 12501 each have one). */
#ifndef ZYK_TOPO_GEOM_ELEMENT_MAP_H
#define ZYK_TOPO_GEOM_ELEMENT_MAP_H

#include <zApi/zObject.h>
#include <ZykTopoGeomLib/ZykTypes.h>

ZYK_BEGIN

/* The items as a list of ZykElementItem* (pointer-sized items), owned by the engine; empty before a
 * tree was built. */
ZYK_API zArrayList ZykElementMapIO_ElementMap(ZykElementMapIO* map);
/* The item that follows the `occurrence`-th (from 0) item of `command`; null when there is none. */
ZYK_API ZykElementItem* ZykElementMapIO_ItemAfterCommand(ZykElementMapIO* map, int command, int occurrence);

ZYK_API int ZykElementItem_Sensitivity1(ZykElementItem* item);
ZYK_API int ZykElementItem_Sensitivity2(ZykElementItem* item);
ZYK_API int ZykElementItem_Sensitivity3(ZykElementItem* item);
ZYK_API zStatus ZykElementItem_SetSensitivity1(ZykElementItem* item, int value);
ZYK_API zStatus ZykElementItem_SetSensitivity2(ZykElementItem* item, int value);
ZYK_API zStatus ZykElementItem_SetSensitivity3(ZykElementItem* item, int value);
ZYK_API int ZykElementItem_ReferenceItemCount(ZykElementItem* item);
ZYK_API zStatus ZykElementItem_SetReferenceItemCount(ZykElementItem* item, uint16_t count);

ZYK_END

#endif
