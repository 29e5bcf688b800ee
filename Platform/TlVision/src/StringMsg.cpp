// String messages: a copied text with an optional position.
#include <cstring>
#include <new>

#include "MessageObjects.h"

using tlvision::As;
using tlvision::Resolve;
using tlvision::StringObject;

zStatus TvStringMsg_Construct(TvStringMsg* msg, const char* text, zSize length, zAlloc) {
  if (!msg) return zERROR_PARAMETER;
  *msg = nullptr;
  if (!text && length != 0 && length != static_cast<zSize>(-1)) return zERROR_PARAMETER;
  try {
    auto* obj = new StringObject();
    try {
      if (text) obj->text.assign(text, length == static_cast<zSize>(-1) ? std::strlen(text) : length);
    } catch (...) {
      delete obj;
      throw;
    }
    *msg = obj;
    return zOK;
  } catch (const std::bad_alloc&) {
    return zERROR_MEMORY;
  } catch (const std::length_error&) {
    return zERROR_MEMORY;
  }
}

zBool TvStringMsg_Is(zObject msg) { return As<StringObject>(msg) != nullptr; }

const char* TvStringMsg_Text(TvStringMsg msg) {
  auto* m = As<StringObject>(msg);
  return m ? m->text.c_str() : "";
}

zSize TvStringMsg_Length(TvStringMsg msg) {
  auto* m = As<StringObject>(msg);
  return m ? m->text.size() : 0;
}

zBool TvStringMsg_HasPosition(TvStringMsg msg) {
  auto* m = As<StringObject>(msg);
  return m && m->hasPosition;
}

zStatus TvStringMsg_Position(TvStringMsg msg, zPoint3d64f* position) {
  StringObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  if (!position) return zERROR_PARAMETER;
  if (!m->hasPosition) return zFAIL;
  *position = m->position;
  return zOK;
}

zStatus TvStringMsg_SetPosition(TvStringMsg msg, const zPoint3d64f* position) {
  StringObject* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  m->hasPosition = position != nullptr;
  m->position = position ? *position : zPoint3d64f{};
  return zOK;
}
