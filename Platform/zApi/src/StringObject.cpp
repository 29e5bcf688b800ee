// zString: an immutable text object, the item of text lists.
#include <new>
#include <string>

#include <zApi/zString.h>

namespace {

struct StringObject final : zObjectStruct {
  explicit StringObject(const char* t) : zObjectStruct(zKIND_STRING), text(t) {}
  const std::string text;
};

} // namespace

zStatus zString_Construct(zString* str, const char* text, zAlloc) {
  if (!str) return zERROR_PARAMETER;
  *str = nullptr;
  try {
    *str = new StringObject(text ? text : "");
  } catch (const std::bad_alloc&) {
    return zERROR_MEMORY;
  }
  return zOK;
}

const char* zString_Text(zString str) {
  auto* obj = str ? dynamic_cast<StringObject*>(str) : nullptr;
  return obj ? obj->text.c_str() : "";
}
