// String messages: a copied text with an optional position.
#include <cstring>

#include "MessageObjects.h"

using tlvision::As;
using tlvision::StringObject;

zStatus TvStringMsg_Construct(TvStringMsg* msg, const char* text, zSize length, zAlloc) {
  return tlvision::Make<StringObject>(msg, [&](StringObject& obj) {
    // A length of (zSize)-1 means the text ends at its NUL. A null text is accepted only with
    // length 0 or -1 and leaves the string empty.
    if (!text && length != 0 && length != static_cast<zSize>(-1)) return zERROR_PARAMETER;
    // With an explicit length, exactly that many bytes are copied, embedded NULs included. In that
    // case Length can exceed strlen of Text.
    if (text) obj.text.assign(text, length == static_cast<zSize>(-1) ? std::strlen(text) : length);
    return zOK;
  });
}

zBool TvStringMsg_Is(zObject msg) { return As<StringObject>(msg) != nullptr; }

const char* TvStringMsg_Text(TvStringMsg msg) {
  auto* m = As<StringObject>(msg);
  // A null or wrong-kind handle answers an empty string. Otherwise the pointer lives only as long
  // as the message.
  return m ? m->text.c_str() : "";
}

zSize TvStringMsg_Length(TvStringMsg msg) {
  auto* m = As<StringObject>(msg);
  return m ? m->text.size() : 0;
}

zBool TvStringMsg_HasPosition(TvStringMsg msg) { return tlvision::HasOptional(msg, &StringObject::position); }

zStatus TvStringMsg_Position(TvStringMsg msg, zPoint3d64f* position) {
  return tlvision::GetOptional(msg, &StringObject::position, position);
}

zStatus TvStringMsg_SetPosition(TvStringMsg msg, const zPoint3d64f* position) {
  return tlvision::SetOptional(msg, &StringObject::position, position);
}
