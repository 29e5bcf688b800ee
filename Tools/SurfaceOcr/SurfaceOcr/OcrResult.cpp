#include "OcrResult.h"

#include <algorithm>
#include <cstring>
#include <Tl/Exception.h>
#include <zApi/zString.h>

namespace Nd::Tools {

void TrimTrailingLineFeeds(char* text) {
  if (text == nullptr) return;
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == '\n') text[--length] = '\0';
}

bool MatchesIgnoringBlanks(const std::string& text, const std::string& expected) {
  auto stripped = [](std::string s) {
    std::erase(s, ' ');
    std::erase(s, '\n');
    return s;
  };
  return stripped(text) == stripped(expected);
}

Tl::Object ConstructGraphic(const char* text, const zPoint3d64f& position, zAlloc alloc) {
  static constexpr const char* origin = "Nd::Tools::ConstructGraphic";
  Tl::Object graphic;
  TL_CHECK(TpGraphic_Construct(graphic.Out(), alloc), origin);
  Tl::Object label;
  TL_CHECK(TpGraphicLabel_Construct(label.Out(), alloc), origin);
  TL_CHECK(TpGraphicLabel_SetPosition(label.Get(), position), origin);
  const bool empty = text == nullptr || zStrEquals(text, "");
  TL_CHECK(TpGraphicLabel_SetText(label.Get(), empty ? "[NULL]" : text), origin);
  TL_CHECK(TpGraphic_AddLabel(graphic.Get(), label.Get()), origin);
  label.Release(); // the graphic holds it now
  return graphic;
}

} // namespace Nd::Tools
