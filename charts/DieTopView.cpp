#include "charts/DieTopView.h"

#include <QFont>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "charts/ChartStyle.h"

namespace corvalith {

namespace {

// A profile through the segment middles, carried on straight to the die
// inlet and the die end.
std::vector<QPointF> Profile(const DieOutline& die, const std::vector<double>& depth) {
    const std::size_t n = die.Position.size();
    std::vector<QPointF> points;
    const auto extend = [&](std::size_t a, std::size_t b, double x) {
        const double slope = (depth[b] - depth[a]) / (die.Position[b] - die.Position[a]);
        return QPointF(x, depth[a] + slope * (x - die.Position[a]));
    };
    points.push_back(extend(0, 1, 0.0));
    for (std::size_t i = 0; i < n; ++i) points.emplace_back(die.Position[i], depth[i]);
    points.push_back(extend(n - 2, n - 1, die.DieLength));
    return points;
}

}  // namespace

void PaintDieTopView(QPainter& painter, const QRectF& area, const DieOutline& die) {
    const std::size_t n = die.Position.size();
    if (n < 2 || !(die.DieLength > 0.0)) return;
    std::vector<double> slit2(n), preland(n), centre(n);
    double deepest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        slit2[i] = die.LipLength + die.Slit2Length[i];
        preland[i] = slit2[i] + die.Slit1Length[i];
        centre[i] = preland[i] + die.ManifoldRadius[i];
        deepest = std::max(deepest, centre[i] + die.ManifoldRadius[i]);
    }
    // One scale, leaving room for the labels around the drawing.
    const double left = 56.0, right = 28.0, top = 40.0, bottom = 64.0;
    const double scale = std::min((area.width() - left - right) / die.DieLength,
                                  (area.height() - top - bottom) / deepest);
    // Centred in the height the drawing leaves free.
    const double spare = (area.height() - top - bottom - deepest * scale) / 2.0;
    const QPointF origin(area.left() + left, area.top() + top + spare + deepest * scale);
    const auto at = [&](QPointF cm) {
        return QPointF(origin.x() + cm.x() * scale, origin.y() - cm.y() * scale);
    };
    const auto band = [&](const std::vector<QPointF>& lower, const std::vector<QPointF>& upper) {
        QPolygonF polygon;
        for (const QPointF& p : lower) polygon << at(p);
        for (auto p = upper.rbegin(); p != upper.rend(); ++p) polygon << at(*p);
        return polygon;
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<double> lipDepth(n, die.LipLength);
    const std::vector<QPointF> exit = {QPointF(0.0, 0.0), QPointF(die.DieLength, 0.0)};
    const std::vector<QPointF> lip = Profile(die, lipDepth);
    const std::vector<QPointF> slit2Edge = Profile(die, slit2);
    const std::vector<QPointF> back = Profile(die, preland);
    const QPen edge(QColor(0x33, 0x33, 0x33), 1.0);
    painter.setPen(edge);
    painter.setBrush(QColor(0xc7, 0xc7, 0xc7));
    painter.drawPolygon(band(exit, lip));
    painter.setBrush(QColor(0xae, 0xc7, 0xe8));
    painter.drawPolygon(band(lip, slit2Edge));
    painter.setBrush(QColor(0x98, 0xdf, 0x8a));
    painter.drawPolygon(band(slit2Edge, back));

    // The manifold: its diameter across its centre line, which runs at one
    // radius behind the preland's back edge.
    const std::vector<QPointF> line = Profile(die, centre);
    std::vector<double> radius(die.ManifoldRadius);
    radius.insert(radius.begin(), radius.front());
    radius.push_back(radius.back());
    std::vector<QPointF> inner, outer;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const QPointF a = line[k == 0 ? 0 : k - 1];
        const QPointF b = line[k + 1 == line.size() ? k : k + 1];
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double length = std::hypot(dx, dy);
        const QPointF normal(-dy / length, dx / length);
        inner.push_back(line[k] - normal * radius[k]);
        outer.push_back(line[k] + normal * radius[k]);
    }
    // The half die ends at its centre and at its end.
    painter.save();
    painter.setClipRect(QRectF(at(QPointF(0.0, deepest + 1.0)), at(QPointF(die.DieLength, -1.0))));
    painter.setBrush(QColor(0xff, 0xbb, 0x78));
    painter.drawPolygon(band(inner, outer));
    QPen centrePen(QColor(0xd6, 0x27, 0x28), 1.2, Qt::DashDotLine);
    painter.setPen(centrePen);
    QPolygonF centreLine;
    for (const QPointF& p : line) centreLine << at(p);
    painter.drawPolyline(centreLine);
    painter.restore();

    // Die centre (the inlet, a line of symmetry) and die end.
    painter.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.0, Qt::DashDotLine));
    painter.drawLine(at(QPointF(0.0, -0.6)), at(QPointF(0.0, deepest + 0.6)));
    painter.setPen(edge);
    painter.setFont(FontOfPixels(12));
    const auto label = [&](QPointF cm, const QString& text, Qt::Alignment align) {
        const QPointF p = at(cm);
        const QRectF box(p.x() - 150.0, p.y() - 9.0, 300.0, 18.0);
        painter.drawText(align == Qt::AlignLeft    ? box.translated(150.0, 0.0)
                         : align == Qt::AlignRight ? box.translated(-150.0, 0.0)
                                                   : box,
                         static_cast<int>(align | Qt::AlignVCenter), text);
    };
    const double mid = die.DieLength * 0.5;
    const std::size_t m = n / 2;
    label(QPointF(mid, die.LipLength / 2.0), "Lip", Qt::AlignHCenter);
    label(QPointF(mid, (die.LipLength + slit2[m]) / 2.0), "Slit(2)", Qt::AlignHCenter);
    label(QPointF(mid, (slit2[m] + preland[m]) / 2.0), "Slit(1), preland", Qt::AlignHCenter);
    label(QPointF(die.Position[m] + 0.6, centre[m] + die.ManifoldRadius[m] + 0.8), "Manifold",
          Qt::AlignLeft);
    label(QPointF(0.0, deepest + 1.6), "Die inlet (centre)", Qt::AlignLeft);
    label(QPointF(die.DieLength, -1.2), "Die end", Qt::AlignRight);
    label(QPointF(0.0, -1.2), "Lip exit", Qt::AlignLeft);

    // Scale bar: a round length about a fifth of the die.
    double bar = std::pow(10.0, std::floor(std::log10(die.DieLength / 5.0)));
    for (const double f : {5.0, 2.0}) {
        if (bar * f <= die.DieLength / 4.0) {
            bar *= f;
            break;
        }
    }
    const QPointF barStart(area.left() + left, area.bottom() - 20.0);
    painter.setPen(QPen(Qt::black, 2.0));
    painter.drawLine(barStart, barStart + QPointF(bar * scale, 0.0));
    painter.setPen(edge);
    painter.drawText(QRectF(barStart.x() + bar * scale + 8.0, barStart.y() - 9.0, 200.0, 18.0),
                     Qt::AlignLeft | Qt::AlignVCenter, QString("%1 cm, to scale").arg(bar));
    painter.restore();
}

}  // namespace corvalith
