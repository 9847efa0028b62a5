/*
 * Paints a flat panel with one or two one-pixel bevels, using the palette's light and dark
 * colours. The inner bevel reuses the outer one's routine with the colours swapped, which makes it
 * look sunken. FrameWidth and paintEvent must agree on the same widths.
 */
#include "app/BevelPanel.h"

#include <QPainter>

namespace corvalith {

namespace {

// Light on the top and left edges, dark on the bottom and right: raised.
void DrawBevel(QPainter& p, QRect r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

BevelPanel::BevelPanel(Inner inner, int borderWidth, QWidget* parent)
    : QWidget(parent), inner_(inner), borderWidth_(borderWidth) {
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

// With a border of 2, a lowered panel gives 1 + 2 + 1 = 4, a plain one 3.
int BevelPanel::FrameWidth() const { return 1 + borderWidth_ + (inner_ == Inner::None ? 0 : 1); }

void BevelPanel::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    QRect r = rect().adjusted(0, 0, -1, -1);
    DrawBevel(p, r, light, dark);
    if (inner_ == Inner::Lowered) {
        // Steps over the outer bevel's pixel and the border.
        r.adjust(1 + borderWidth_, 1 + borderWidth_, -1 - borderWidth_, -1 - borderWidth_);
        DrawBevel(p, r, dark, light);
    }
}

}  // namespace corvalith
