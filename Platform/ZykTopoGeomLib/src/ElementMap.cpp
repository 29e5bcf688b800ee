#include "ElementMap.h"
#include <new>
#include <ZykTopoGeomLib/ZykElementMap.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>
#include "Api.h"

using namespace ZykTopo;

namespace ZykTopo {

void BuildTreeItems(ZykElementMapIO& map, const TreeProfile& tree) {
  std::vector<std::unique_ptr<ZykElementItem>> items;
  for (size_t k = 0; k < tree.commandItems.size(); ++k) {
    const int command = tree.commandItems[k];
    auto marker = std::make_unique<ZykElementItem>();
    marker->command = command;
    items.push_back(std::move(marker));
    auto values = std::make_unique<ZykElementItem>();
    if (command == tree.command) values->sensitivity[1] = tree.outputMode;
    if (k < tree.itemDefaults.size()) {
      values->sensitivity[0] = tree.itemDefaults[k].first;
      values->sensitivity[1] = tree.itemDefaults[k].second;
    }
    items.push_back(std::move(values));
  }
  map.items.swap(items);
  RebuildMapList(map);
}

void RebuildMapList(ZykElementMapIO& map) {
  zArrayList raw = nullptr;
  if (zArrayList_Construct(&raw, zBytes_GetType(sizeof(void*)), map.items.size(), nullptr) != zOK)
    throw std::bad_alloc();
  ObjectHandle list(raw);
  for (const auto& item : map.items) {
    const ZykElementItem* p = item.get();
    if (zArrayList_Add(list.get(), &p) != zOK) throw std::bad_alloc();
  }
  map.list = std::move(list);
}

} // namespace ZykTopo

namespace {

int ItemValue(const char* name, ZykElementItem* item, int slot) {
  return GuardValue<int>(name, 0, {}, [&] { return item != nullptr ? item->sensitivity[slot] : 0; });
}

zStatus SetItemValue(const char* name, ZykElementItem* item, int slot, int value) {
  return GuardStatus(name, {}, Args(value), [&]() -> zStatus {
    if (item == nullptr) return zFAIL;
    item->sensitivity[slot] = value;
    return zOK;
  });
}

} // namespace

extern "C" {

zArrayList ZykElementMapIO_ElementMap(ZykElementMapIO* map) {
  return GuardValue<zArrayList>("ZykElementMapIO_ElementMap", nullptr, {},
                                [&] { return map != nullptr ? map->list.get() : nullptr; });
}

ZykElementItem* ZykElementMapIO_ItemAfterCommand(ZykElementMapIO* map, int command, int occurrence) {
  return GuardValue<ZykElementItem*>("ZykElementMapIO_ItemAfterCommand", nullptr, Args(command, occurrence),
                                     [&]() -> ZykElementItem* {
                                       if (map == nullptr || occurrence < 0) return nullptr;
                                       int seen = 0;
                                       for (size_t i = 0; i < map->items.size(); ++i) {
                                         if (map->items[i]->command != command) continue;
                                         if (seen++ != occurrence) continue;
                                         return i + 1 < map->items.size() ? map->items[i + 1].get() : nullptr;
                                       }
                                       return nullptr;
                                     });
}

int ZykElementItem_Sensitivity1(ZykElementItem* item) { return ItemValue("ZykElementItem_Sensitivity1", item, 0); }
int ZykElementItem_Sensitivity2(ZykElementItem* item) { return ItemValue("ZykElementItem_Sensitivity2", item, 1); }
int ZykElementItem_Sensitivity3(ZykElementItem* item) { return ItemValue("ZykElementItem_Sensitivity3", item, 2); }
zStatus ZykElementItem_SetSensitivity1(ZykElementItem* item, int v) { return SetItemValue("ZykElementItem_SetSensitivity1", item, 0, v); }
zStatus ZykElementItem_SetSensitivity2(ZykElementItem* item, int v) { return SetItemValue("ZykElementItem_SetSensitivity2", item, 1, v); }
zStatus ZykElementItem_SetSensitivity3(ZykElementItem* item, int v) { return SetItemValue("ZykElementItem_SetSensitivity3", item, 2, v); }

int ZykElementItem_ReferenceItemCount(ZykElementItem* item) {
  return GuardValue<int>("ZykElementItem_ReferenceItemCount", 0, {},
                         [&] { return item != nullptr ? item->referenceItemCount : 0; });
}

zStatus ZykElementItem_SetReferenceItemCount(ZykElementItem* item, uint16_t count) {
  return GuardStatus("ZykElementItem_SetReferenceItemCount", {}, Args(count), [&]() -> zStatus {
    if (item == nullptr) return zFAIL;
    item->referenceItemCount = count;
    return zOK;
  });
}

} // extern "C"
