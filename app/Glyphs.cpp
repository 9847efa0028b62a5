#include "app/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

// The resources live in a static library, whose registration the linker
// would otherwise drop.
static void InitialiseResources() { Q_INIT_RESOURCE(app); }

namespace corvalith {

namespace {

constexpr int GlyphSize = 18;

// Glyphs are drawn at twice their size so that they stay crisp on screens
// that scale.
QPixmap BlankGlyph() {
    QPixmap pixmap(GlyphSize * 2, GlyphSize * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

QIcon CheckMarkGlyph() {
    QPixmap pixmap = BlankGlyph();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tick;
    tick.moveTo(2.5, 9.5);
    tick.lineTo(7.0, 14.5);
    tick.lineTo(15.5, 3.5);
    p.setPen(QPen(QColor(0x00, 0x50, 0x00), 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(QColor(0x10, 0xB0, 0x10), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return QIcon(pixmap);
}

QIcon OpenDoorGlyph() {
    QPixmap pixmap = BlankGlyph();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The door frame and the dark opening behind the door.
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.0));
    p.setBrush(QColor(0x80, 0x80, 0x80));
    p.drawRect(QRectF(5.5, 1.5, 11.0, 15.0));
    p.setBrush(QColor(0x10, 0x10, 0x40));
    p.drawRect(QRectF(7.5, 3.5, 7.0, 13.0));
    // The door leaf, swung towards the viewer on its left hinge.
    QPainterPath leaf;
    leaf.moveTo(7.5, 3.5);
    leaf.lineTo(1.5, 1.0);
    leaf.lineTo(1.5, 17.5);
    leaf.lineTo(7.5, 16.5);
    leaf.closeSubpath();
    p.setPen(QPen(QColor(0x60, 0x40, 0x00), 1.0));
    p.setBrush(QColor(0xE0, 0xB0, 0x30));
    p.drawPath(leaf);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x20, 0x00));
    p.drawEllipse(QPointF(3.2, 9.5), 0.9, 0.9);
    // The floor line.
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.0));
    p.drawLine(QPointF(0.5, 17.5), QPointF(17.5, 17.5));
    return QIcon(pixmap);
}

QIcon ApplicationIcon() {
    InitialiseResources();
    QSvgRenderer renderer(QStringLiteral(":/corvalith/corvalith.svg"));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        renderer.render(&p);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace corvalith
