// The engine's fuzz targets load every input into one element: making one costs more than most loads.
#pragma once
#include <cstdlib>

#include <ZykTopoGeomLib/ZykElement.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace ZykFuzz {

inline ZykElement* EngineElement() {
  static ZykElement* const element = [] {
    ZykElement* made = nullptr;
    if (ZykElement_Create(&made) != zOK) std::abort();
    return made;
  }();
  return element;
}

} // namespace ZykFuzz
