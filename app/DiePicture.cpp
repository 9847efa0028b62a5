/*
 * Draws a labelled diagram of a tapering round manifold and the flat channel leaving it, at fixed
 * pixel positions in an image. Points on the manifold are given by t, which runs from 0 at the
 * inlet to 1 at the far end; Axis and RadiusAt turn it into a position and a radius.
 * SectionOfSegment works out the cut shape once, and the channel, flow and dimension steps all
 * take their coordinates from it. The steps paint over one another, so their order decides what
 * stays visible.
 */
#include "app/DiePicture.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/Appearance.h"

namespace corvalith {

namespace {

const QColor Background(0xA3, 0xFE, 0xFF);
const QColor Ink(0x10, 0x20, 0x40);
const QColor DimensionInk(0x60, 0x10, 0x10);
const QColor FlowInk(0xC0, 0x30, 0x00);
const QColor Metal(0xD8, 0xE2, 0xEC);
const QColor MetalShade(0x8C, 0xA0, 0xB8);

// Oblique projection: planes across the die (constant z) are drawn true to
// shape, the die's length recedes up and to the right.
const QPointF InletCentre(76.0, 124.0);
const QPointF EndCentre(128.0, 34.0);
// The smaller far radius gives the taper. ManifoldOutline needs the difference of the radii to be
// less than the distance between the centres.
constexpr double InletRadius = 27.0;
constexpr double EndRadius = 13.0;
// The cut's centre falls at (104.6, 74.5), with radius 27 - 0.55 * 14 = 19.3.
constexpr double SectionAt = 0.55;     // Zi as a fraction of Z
constexpr double SegmentWidth = 0.16;  // S as a fraction of Z

// The flat channel of segment i in its plane: stage lengths along the flow and
// heights across it, in pixels.
constexpr double Slit1Length = 50.0, Slit2Length = 44.0, LipLength = 34.0;
constexpr double Slit1Height = 16.0, Slit2Height = 8.0, LipHeight = 10.0;

// Values of t outside 0 to 1 are allowed and extend the line past either end; the inlet arrow and
// the axis line use this.
QPointF Axis(double t) { return InletCentre + t * (EndCentre - InletCentre); }
double RadiusAt(double t) { return InletRadius + t * (EndRadius - InletRadius); }

// The vector must not be zero, or the division has no meaning.
QPointF Unit(QPointF v) { return v / std::hypot(v.x(), v.y()); }
// Constants in one source file are initialised from top to bottom, so this must stay below the two
// centres and above Across.
const QPointF Along = Unit(EndCentre - InletCentre);
// A quarter turn of Along, about (-0.87, -0.50). As y grows downwards on the screen, that points
// up and to the left.
const QPointF Across(Along.y(), -Along.x());  // to the left of the axis

// `from` gives only the direction; the head is `size` long and 0.72 * size wide. The painter's
// state is restored, so callers keep their pen and brush, whereas Arrow leaves its own behind.
void Arrowhead(QPainter& p, QPointF tip, QPointF from, double size) {
    const QPointF u = Unit(tip - from);
    const QPointF n(-u.y(), u.x());
    const QPointF base = tip - size * u;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(DimensionInk);
    p.drawPolygon(QPolygonF({tip, base + 0.36 * size * n, base - 0.36 * size * n}));
    p.restore();
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, double width = 1.6) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    const QPointF u = Unit(to - from);
    // The shaft ends 4 pixels short of the tip, inside the 7-pixel head, so that its blunt end
    // does not stick out past the point.
    p.drawLine(from, to - 4.0 * u);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    const QPointF n(-u.y(), u.x());
    const QPointF base = to - 7.0 * u;
    p.drawPolygon(QPolygonF({to, base + 3.2 * n, base - 3.2 * n}));
}

// A dimension: a thin line with an arrowhead at each end.
void Dimension(QPainter& p, QPointF a, QPointF b) {
    p.setPen(QPen(DimensionInk, 0.8));
    p.drawLine(a, b);
    Arrowhead(p, a, b, 4.5);
    Arrowhead(p, b, a, 4.5);
}

void ExtensionLine(QPainter& p, QPointF a, QPointF b) {
    p.setPen(QPen(DimensionInk, 0.6));
    p.drawLine(a, b);
}

// A letter with its subscript, centred on `at`; over a busy part of the
// drawing it gets a patch of background behind it.
void Symbol(QPainter& p, QPointF at, const QString& letter, const QString& index,
            const QColor& colour, bool patch = false) {
    QFont main = WindowFont(12);
    main.setItalic(true);
    QFont sub = WindowFont(9);
    sub.setItalic(true);
    const double mainWidth = QFontMetricsF(main).horizontalAdvance(letter);
    const double subWidth = QFontMetricsF(sub).horizontalAdvance(index);
    // The start of the text baseline: half the joint width to the left of `at` and 4 pixels below
    // it, so that the letter's body sits around `at`. An empty index has no width, and the letter
    // alone is centred.
    const QPointF left = at - QPointF((mainWidth + subWidth) / 2.0, -4.0);
    if (patch) {
        p.setPen(Qt::NoPen);
        // An opacity of 215 out of 255 lets the lines underneath show faintly.
        p.setBrush(QColor(Background.red(), Background.green(), Background.blue(), 215));
        p.drawRoundedRect(
            QRectF(left + QPointF(-1.5, -10.0), QSizeF(mainWidth + subWidth + 4.0, 14.5)), 3.0,
            3.0);
    }
    p.setPen(colour);
    p.setFont(main);
    p.drawText(left, letter);
    p.setFont(sub);
    // The subscript follows half a pixel after the letter and hangs 3 pixels lower.
    p.drawText(left + QPointF(mainWidth + 0.5, 3.0), index);
}

void Text(QPainter& p, QPointF at, const QString& text, const QColor& colour, int pixels) {
    QFont font = WindowFont(pixels);
    font.setItalic(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(at, text);
}

QPainterPath Circle(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// The outline of the manifold: both end circles joined by their outer
// tangents.
QPainterPath ManifoldOutline(QLineF& upper, QLineF& lower) {
    const double length = QLineF(InletCentre, EndCentre).length();
    // Both circles touch a tangent along the same normal, whose part along the axis is the
    // difference of the radii over the distance of the centres: 14 / 103.9 = 0.135. The part
    // across it is then h = 0.991. With equal radii c would be 0 and the tangents parallel to the
    // axis.
    const double c = (InletRadius - EndRadius) / length;
    const double h = std::sqrt(1.0 - c * c);
    const QPointF a = c * Along + h * Across;
    const QPointF b = c * Along - h * Across;
    // A tangent point lies one radius from its centre along the normal; `a` gives the left side
    // and `b` the right.
    upper = QLineF(InletCentre + InletRadius * a, EndCentre + EndRadius * a);
    lower = QLineF(InletCentre + InletRadius * b, EndCentre + EndRadius * b);
    QPainterPath body;
    body.addPolygon(QPolygonF({upper.p1(), upper.p2(), lower.p2(), lower.p1(), upper.p1()}));
    // The polygon has straight ends, and the two circles round them off.
    return body.united(Circle(InletCentre, InletRadius)).united(Circle(EndCentre, EndRadius));
}

struct Channel {
    QPainterPath Section;  // the cut face: manifold circle and flat channel
    // The x positions of the channel's start, the two stage boundaries and the exit; stage k runs
    // from entry k to entry k + 1.
    std::array<double, 4> StageX;
    // The y position of the centre line that all three stages share.
    double Middle = 0.0;
};

Channel SectionOfSegment() {
    const QPointF centre = Axis(SectionAt);
    const double radius = RadiusAt(SectionAt);
    Channel channel;
    channel.Middle = centre.y();
    // The channel starts where its upper and lower edges meet the circle. At half the height, 8,
    // that is sqrt(19.3² - 8²) = 17.6 to the right of the centre, so x = 122.2. The circle's
    // radius must be at least half the first height.
    const double start = centre.x() + std::sqrt(radius * radius - Slit1Height * Slit1Height / 4.0);
    channel.StageX = {start, start + Slit1Length, start + Slit1Length + Slit2Length,
                      start + Slit1Length + Slit2Length + LipLength};
    QPainterPath flat;
    const double heights[3] = {Slit1Height, Slit2Height, LipHeight};
    for (int k = 0; k < 3; ++k) {
        // The first rectangle begins 4 pixels early so that it overlaps the circle and the union
        // becomes one outline without a seam.
        flat.addRect(QRectF(QPointF(channel.StageX[static_cast<std::size_t>(k)] - (k == 0 ? 4 : 0),
                                    centre.y() - heights[k] / 2.0),
                            QPointF(channel.StageX[static_cast<std::size_t>(k) + 1],
                                    centre.y() + heights[k] / 2.0)));
    }
    channel.Section = Circle(centre, radius).united(flat).simplified();
    return channel;
}

void DrawManifold(QPainter& p) {
    QLineF upper, lower;
    const QPainterPath body = ManifoldOutline(upper, lower);
    // The gradient runs at right angles to the axis, across the full inlet diameter, so the bands
    // of shade lie along the manifold.
    QLinearGradient shade(InletCentre + InletRadius * Across, InletCentre - InletRadius * Across);
    shade.setColorAt(0.0, Qt::white);
    shade.setColorAt(0.45, Metal);
    shade.setColorAt(1.0, MetalShade);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawPath(body);

    // Without this the gradient brush would also fill the end circle.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Ink, 1.0));
    p.drawEllipse(EndCentre, EndRadius, EndRadius);
    p.setPen(QPen(Ink, 1.4));
    p.drawLine(upper);
    p.drawLine(lower);
    // The inlet face, nearest to the viewer, seen through.
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawEllipse(InletCentre, InletRadius, InletRadius);

    // Where segment i begins and ends.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Ink, 0.7, Qt::DashLine));
    // The rings stand at t = 0.47 and 0.63, with radii of about 20.4 and 18.2.
    for (double t : {SectionAt - SegmentWidth / 2.0, SectionAt + SegmentWidth / 2.0}) {
        p.drawEllipse(Axis(t), RadiusAt(t), RadiusAt(t));
    }
    // The axis.
    p.setPen(QPen(Ink, 0.6, Qt::DashDotLine));
    p.drawLine(Axis(-0.06), Axis(1.08));
}

void DrawSegmentChannel(QPainter& p, const Channel& channel) {
    // The back edges of the slab of segment i, half its width behind the cut.
    const QPointF back = (SegmentWidth / 2.0) * (EndCentre - InletCentre);
    const double y = channel.Middle;
    const double heights[3] = {Slit1Height, Slit2Height, LipHeight};
    p.setPen(QPen(Ink, 0.8));
    p.setBrush(QColor(0xB0, 0xC4, 0xD8));
    // Top faces come first and the exit face next; the cut face is painted last and covers the
    // front edges.
    for (std::size_t k = 0; k < 3; ++k) {
        const double top = y - heights[k] / 2.0;
        const QPointF a(channel.StageX[k] + (k == 0 ? 2.0 : 0.0), top);
        const QPointF b(channel.StageX[k + 1], top);
        p.drawPolygon(QPolygonF({a, b, b + back, a + back}));
    }
    const QPointF exitTop(channel.StageX[3], y - LipHeight / 2.0);
    const QPointF exitBottom(channel.StageX[3], y + LipHeight / 2.0);
    p.drawPolygon(QPolygonF({exitTop, exitBottom, exitBottom + back, exitTop + back}));

    // The cut face at Zi.
    p.setPen(QPen(Ink, 1.4));
    p.setBrush(QColor(0xF4, 0xF8, 0xFF));
    p.drawPath(channel.Section);
    // A hatch brush leaves the gaps between its lines transparent, so the solid fill from the pass
    // before is needed beneath it.
    p.setBrush(QBrush(QColor(0x30, 0x50, 0x80), Qt::BDiagPattern));
    p.drawPath(channel.Section);
    // Stage boundaries.
    p.setPen(QPen(Ink, 0.8));
    for (std::size_t k = 1; k < 3; ++k) {
        // The line spans the taller of the two neighbouring stages: half-heights of 8 at the first
        // boundary and 5 at the second.
        const double h = std::max(heights[k - 1], heights[k]) / 2.0;
        p.drawLine(QPointF(channel.StageX[k], y - h), QPointF(channel.StageX[k], y + h));
    }
}

void DrawFlows(QPainter& p, const Channel& channel) {
    // Negative t puts this arrow in front of the inlet, pointing into it.
    Arrow(p, Axis(-0.30), Axis(-0.02), FlowInk, 2.0);
    Symbol(p, Axis(-0.30) + QPointF(-12.0, 0.0), "Q", "0", FlowInk);
    // This arrow ends at t = 0.38, before the segment's first ring at 0.47; the next one starts at
    // 0.68, past the second ring at 0.63. The two therefore show the flow before and after the
    // segment.
    Arrow(p, Axis(0.14), Axis(0.38), FlowInk);
    Symbol(p, Axis(0.25) + 13.0 * Across, "q", "i\u22121", FlowInk, true);
    Arrow(p, Axis(0.68), Axis(0.92), FlowInk);
    Symbol(p, Axis(0.80) - 9.0 * Across, "q", "i", FlowInk, true);
    const QPointF exit(channel.StageX[3] + 4.0, channel.Middle);
    Arrow(p, exit, exit + QPointF(30.0, 0.0), FlowInk, 2.0);
    Symbol(p, exit + QPointF(40.0, -1.0), "Q", "i", FlowInk);
}

// A radius of a cut across the die, from its centre in direction `towards`.
void Radius(QPainter& p, double t, QPointF towards, const QString& index, QPointF labelAt,
            bool patch) {
    const QPointF centre = Axis(t);
    // `towards` may have any length but zero, as only its direction counts; the length comes from
    // the taper at t.
    const QPointF rim = centre + RadiusAt(t) * Unit(towards);
    p.setPen(QPen(DimensionInk, 0.8));
    p.drawLine(centre, rim);
    Arrowhead(p, rim, centre, 4.5);
    Symbol(p, labelAt, "R", index, DimensionInk, patch);
}

void DrawDieDimensions(QPainter& p) {
    Radius(p, 0.0, QPointF(1.0, 1.0), "0", Axis(0.0) + QPointF(27.0, 27.0), false);
    Radius(p, 1.0, QPointF(0.0, -1.0), "Z", Axis(1.0) + QPointF(12.0, -9.0), false);
    Radius(p, SectionAt, QPointF(0.0, 1.0), "i",
           Axis(SectionAt) + QPointF(-2.0, RadiusAt(SectionAt) + 8.0), true);

    // Along the die, on its left: the width of segment i, its place and the
    // die length, all measured from the inlet.
    const auto off = [](double t, double offset) { return Axis(t) + offset * Across; };
    const double s0 = SectionAt - SegmentWidth / 2.0, s1 = SectionAt + SegmentWidth / 2.0;
    // 19.3 + 7 = 26.3, which clears the wider ring's 20.4.
    const double sOffset = RadiusAt(SectionAt) + 7.0;
    // Each extension line starts 1.5 pixels off the ring and runs 3 pixels past the dimension
    // line.
    for (double t : {s0, s1}) ExtensionLine(p, off(t, RadiusAt(t) + 1.5), off(t, sOffset + 3.0));
    Dimension(p, off(s0, sOffset), off(s1, sOffset));
    Symbol(p, off(s1 + 0.05, sOffset + 1.0), "S", "", DimensionInk);

    // Dimension lines at 26.3, 40 and 52 pixels from the axis stay apart.
    constexpr double ZiOffset = 40.0, ZOffset = 52.0;
    ExtensionLine(p, off(0.0, InletRadius + 2.0), off(0.0, ZOffset + 3.0));
    // Starts beyond the segment's own dimension line, so as not to cross it.
    ExtensionLine(p, off(SectionAt, sOffset + 3.0), off(SectionAt, ZiOffset + 3.0));
    ExtensionLine(p, off(1.0, EndRadius + 2.0), off(1.0, ZOffset + 3.0));
    Dimension(p, off(0.0, ZiOffset), off(SectionAt, ZiOffset));
    Symbol(p, off(SectionAt * 0.5, ZiOffset + 8.0), "Z", "i", DimensionInk);
    Dimension(p, off(0.0, ZOffset), off(1.0, ZOffset));
    Symbol(p, off(0.80, ZOffset + 8.0), "Z", "", DimensionInk);
    Text(p, off(0.0, ZOffset) + QPointF(-16.0, 16.0), "z = 0", DimensionInk, 11);
}

void DrawChannelDimensions(QPainter& p, const Channel& channel) {
    // Lengths of the three stages below the channel, heights across it.
    const double y = channel.Middle;
    // The walls reach at most 8 pixels below the centre line and their arrows 9 more, so 24 keeps
    // the lengths clear of them.
    const double dimensionY = y + 24.0;
    const double heights[3] = {Slit1Height, Slit2Height, LipHeight};
    const QString lengthNames[3] = {"Y", "X", "L"};
    const QString heightNames[3] = {"J", "H", "T"};
    for (std::size_t k = 0; k < 4; ++k) {
        // Four boundaries share three heights: the first takes the stage on its right, the others
        // the stage on their left, giving indices 0, 0, 1, 2.
        const double h = heights[k == 0 ? 0 : k - 1];
        ExtensionLine(p, QPointF(channel.StageX[k], y + h / 2.0 + 2.0),
                      QPointF(channel.StageX[k], dimensionY + 3.0));
    }
    for (std::size_t k = 0; k < 3; ++k) {
        Dimension(p, QPointF(channel.StageX[k], dimensionY),
                  QPointF(channel.StageX[k + 1], dimensionY));
        const double middle = (channel.StageX[k] + channel.StageX[k + 1]) / 2.0;
        Symbol(p, QPointF(middle, dimensionY + 9.0), lengthNames[k], "i", DimensionInk);
        // Arrows from outside pointing at both walls of the stage.
        const double x = middle + (k == 0 ? 6.0 : 0.0);
        const double top = y - heights[k] / 2.0, bottom = y + heights[k] / 2.0;
        p.setPen(QPen(DimensionInk, 0.8));
        p.drawLine(QPointF(x, top - 9.0), QPointF(x, top));
        p.drawLine(QPointF(x, bottom), QPointF(x, bottom + 9.0));
        // The second stage is only 8 pixels high, which two heads of 4 pixels would fill if they
        // were drawn inside.
        Arrowhead(p, QPointF(x, top), QPointF(x, top - 9.0), 4.0);
        Arrowhead(p, QPointF(x, bottom), QPointF(x, bottom + 9.0), 4.0);
        Symbol(p, QPointF(x, top - 16.0), heightNames[k], "i", DimensionInk, true);
    }
}

}  // namespace

// Everything is in image pixels and does not scale with the size constants. Drawing text needs the
// application object to exist.
QImage DrawDiePicture() {
    QImage image(DiePictureWidth, DiePictureHeight, QImage::Format_RGB32);
    // A new image holds undefined pixels until it is filled.
    image.fill(Background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Channel channel = SectionOfSegment();
    // The manifold goes first because the cut face lies over it, and the arrows and letters must
    // end up on top of both.
    DrawManifold(p);
    DrawSegmentChannel(p, channel);
    DrawFlows(p, channel);
    DrawDieDimensions(p);
    DrawChannelDimensions(p, channel);
    Text(p, QPointF(236.0, 160.0), "S = Z / N", Ink, 12);
    return image;
}

}  // namespace corvalith
