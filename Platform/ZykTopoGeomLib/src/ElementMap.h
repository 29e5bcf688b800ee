// The element map's items and the platform list that mirrors them.
#pragma once
#include "Model.h"
#include "Tree.h"

namespace ZykTopo {

// Replaces the items with those of `tree` and refreshes the list.
void BuildTreeItems(ZykElementMapIO& map, const TreeProfile& tree);
// Makes the platform list hold the current items; throws std::bad_alloc when the runtime refuses.
void RebuildMapList(ZykElementMapIO& map);

} // namespace ZykTopo
