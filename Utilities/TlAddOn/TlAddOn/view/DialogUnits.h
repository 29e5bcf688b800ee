// Dialog units of the dialog's 9-point font, in pixels.
#pragma once
#include <QRect>
#include <QSize>
#include <cmath>

namespace TlAddOn::DialogUnits {

inline constexpr double kX = 1.75;
inline constexpr double kY = 1.875;

inline int X(int du) { return static_cast<int>(std::lround(du * kX)); }
inline int Y(int du) { return static_cast<int>(std::lround(du * kY)); }
inline QRect Rect(int x, int y, int w, int h) { return {X(x), Y(y), X(w), Y(h)}; }
inline QSize Size(int w, int h) { return {X(w), Y(h)}; }

} // namespace TlAddOn::DialogUnits
