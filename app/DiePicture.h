#pragma once

#include <QImage>

namespace corvalith {

inline constexpr int DiePictureWidth = 322;
inline constexpr int DiePictureHeight = 176;

// The die picture of the main window: the manifold in oblique projection from
// the inlet to the die end, segment i cut at Zi, and the flat channel of that
// segment with its three stages, lettered as the solver names them.
QImage DrawDiePicture();

}  // namespace corvalith
