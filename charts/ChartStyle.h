#pragma once

#include <QFont>

namespace corvalith {

// Pixel sizes, not points: the same text height on screen, in SVG and in PNG,
// and about 8 pt or more once an A4 figure is printed.
QFont FontOfPixels(int pixels, bool bold = false);

// Ticks at 1, 2 or 5 times a power of ten, about `count` of them.
double NiceStep(double span, int count);

}  // namespace corvalith
