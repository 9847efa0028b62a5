#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace corvalith {

inline const QColor Maroon(0x80, 0x00, 0x00);
inline const QColor Blue(0x00, 0x00, 0xFF);
inline const QColor Black(0x00, 0x00, 0x00);

// The design's Japanese proportional gothic where installed, else IPAPGothic,
// else the system's sans-serif face.
QString WindowFontFamily();

// The window font at a character height in pixels.
QFont WindowFont(int pixelHeight);

// Font and text colour of one control; the colour covers labels, captions,
// button texts and edit-box texts alike.
void SetLook(QWidget* widget, int pixelHeight, const QColor& textColour);

// Where the face in use is wider than the design's, narrows the letter
// spacing of `label` until its caption ends within `right` (in its parent's
// coordinates); the character height stays.
void FitCaption(QLabel* label, int right);

// Moves a window so that its frame is centred on its screen.
void CentreOnScreen(QWidget* window, QSize outerSize);

}  // namespace corvalith
