// Tool graphics: point sets, polylines and labels, readable back by the host.
#include "MessageObjects.h"

using tlvision::As;
using tlvision::GraphicObject;
using tlvision::Guarded;
using tlvision::LabelObject;
using tlvision::Resolve;

// The allocator argument is ignored. The handle stays null unless construction succeeded.
zStatus TpGraphic_Construct(TpGraphic* graphic, zAlloc) { return tlvision::Make<GraphicObject>(graphic); }

zBool TpGraphic_Is(zObject obj) { return As<GraphicObject>(obj) != nullptr; }

zStatus TpGraphic_AddPoints(TpGraphic graphic, const zPoint3d64f* points, zSize count, z64f size, z32u colour,
                            z32s shape) {
  GraphicObject* g = nullptr;
  if (zStatus s = Resolve(graphic, g); s != zOK) return s;
  // A null array is accepted only with a count of 0, which adds a point set with no points.
  if (!points && count > 0) return zERROR_PARAMETER;
  return Guarded([&] {
    // The points are copied into the graphic, so the caller may change or free its array
    // afterwards. Guarded turns a failed allocation into zERROR_MEMORY, and nothing is added.
    g->pointSets.push_back({std::vector<zPoint3d64f>(points, points + count), size, colour, shape});
    return zOK;
  });
}

zStatus TpGraphic_AddPolyline(TpGraphic graphic, const zPoint3d64f* points, zSize count, z64f width,
                              z32u colour) {
  GraphicObject* g = nullptr;
  if (zStatus s = Resolve(graphic, g); s != zOK) return s;
  // A polyline needs at least two points, so a one-point line is refused with zERROR_PARAMETER.
  if (!points || count < 2) return zERROR_PARAMETER;
  return Guarded([&] {
    g->polylines.push_back({std::vector<zPoint3d64f>(points, points + count), width, colour});
    return zOK;
  });
}

// On zOK the graphic takes over the caller's reference to the label rather than adding one. On any
// error status the label stays with the caller.
zStatus TpGraphic_AddLabel(TpGraphic graphic, TpGraphicLabel label) {
  GraphicObject* g = nullptr;
  if (zStatus s = Resolve(graphic, g); s != zOK) return s;
  LabelObject* l = nullptr;
  // A null label maps Resolve's zFAIL to zERROR_PARAMETER, while an object of another kind keeps
  // zERROR_TYPE.
  if (zStatus s = Resolve(label, l); s != zOK) return s == zFAIL ? zERROR_PARAMETER : s;
  // This is a linear scan over the held labels, so adding n labels costs on the order of n squared
  // comparisons.
  for (const auto& held : g->labels)
    if (held.Get() == label) return zERROR_PARAMETER; // the caller has no second reference to hand over
  return Guarded([&] {
    // Reserving first makes a memory failure happen before the handle is wrapped. A zERROR_MEMORY
    // therefore leaves the label owned by the caller.
    g->labels.reserve(g->labels.size() + 1);
    g->labels.emplace_back(label); // cannot throw after the reserve
    return zOK;
  });
}

zSize TpGraphic_PointSetCount(TpGraphic graphic) {
  auto* g = As<GraphicObject>(graphic);
  return g ? g->pointSets.size() : 0;
}

// The filled set points into the graphic's own storage, so it must not be used after the graphic
// is destroyed.
zStatus TpGraphic_PointSetAt(TpGraphic graphic, zSize index, TpGraphicPointSet* set) {
  GraphicObject* g = nullptr;
  if (zStatus s = Resolve(graphic, g); s != zOK) return s;
  if (!set) return zERROR_PARAMETER;
  // Valid indexes run from 0 to count minus 1. With one point set, index 1 answers zERROR_RANGE.
  if (index >= g->pointSets.size()) return zERROR_RANGE;
  const auto& p = g->pointSets[index];
  *set = {p.points.data(), p.points.size(), p.size, p.colour, p.shape};
  return zOK;
}

zSize TpGraphic_PolylineCount(TpGraphic graphic) {
  auto* g = As<GraphicObject>(graphic);
  return g ? g->polylines.size() : 0;
}

zStatus TpGraphic_PolylineAt(TpGraphic graphic, zSize index, TpGraphicPolyline* line) {
  GraphicObject* g = nullptr;
  if (zStatus s = Resolve(graphic, g); s != zOK) return s;
  if (!line) return zERROR_PARAMETER;
  if (index >= g->polylines.size()) return zERROR_RANGE;
  const auto& p = g->polylines[index];
  *line = {p.points.data(), p.points.size(), p.width, p.colour};
  return zOK;
}

zSize TpGraphic_LabelCount(TpGraphic graphic) {
  auto* g = As<GraphicObject>(graphic);
  return g ? g->labels.size() : 0;
}

// Returns the held handle without adding a reference. It is null for an index at or past the
// count, or for a bad graphic.
TpGraphicLabel TpGraphic_LabelAt(TpGraphic graphic, zSize index) {
  auto* g = As<GraphicObject>(graphic);
  return g && index < g->labels.size() ? g->labels[index].Get() : nullptr;
}

zStatus TpGraphicLabel_Construct(TpGraphicLabel* label, zAlloc) { return tlvision::Make<LabelObject>(label); }

zBool TpGraphicLabel_Is(zObject obj) { return As<LabelObject>(obj) != nullptr; }

zStatus TpGraphicLabel_SetText(TpGraphicLabel label, const char* text) {
  LabelObject* l = nullptr;
  if (zStatus s = Resolve(label, l); s != zOK) return s;
  if (!text) return zERROR_PARAMETER;
  // The text is copied into the label's string, so the caller's buffer need not outlive the call.
  return Guarded([&] {
    l->text = text;
    return zOK;
  });
}

const char* TpGraphicLabel_Text(TpGraphicLabel label) {
  auto* l = As<LabelObject>(label);
  // A null or wrong-kind handle gives an empty string. Otherwise the pointer addresses the label's
  // string and lasts only while that text is unchanged.
  return l ? l->text.c_str() : "";
}

zStatus TpGraphicLabel_SetPosition(TpGraphicLabel label, zPoint3d64f position) {
  return tlvision::SetField(label, &LabelObject::position, position);
}

// Field falls back to the zero point for a null or wrong-kind handle.
zPoint3d64f TpGraphicLabel_Position(TpGraphicLabel label) { return tlvision::Field(label, &LabelObject::position); }
