#include "workbench/ZoneChart.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "thermal/ZoneFile.h"

namespace corvalith {

namespace {

// How near (pixels) the mouse must come to a step or an edge to take it.
constexpr double Reach = 8.0;
// Set points move in tenths of a kelvin (n / 10, the double nearest the
// decimal the table shows), edges in whole millimetres.
constexpr double TenthsPerKelvin = 10.0;
constexpr double EdgeStepMm = 1.0;

}  // namespace

ZoneChartView::ZoneChartView(QWidget* parent)
    : LiveChartView("thermalZoneChart", tr("Wall set points (drag a zone or an edge)"),
                    tr("Position (cm)"), tr("Set point (\u00b0C)"), parent) {
    AddSeries(tr("Manifold body"), QColor("#1f77b4"));
    // Dashed, so that a manifold step under a lip step at the same set point still shows.
    AddSeries(tr("Lip body"), QColor("#ff7f0e"), Qt::DashLine);
    setMouseTracking(true);
}

void ZoneChartView::SetZones(const QList<double> (&edges)[2], const QList<double> (&setPoints)[2],
                             double dieWidthMm) {
    // Every edit shows the values again: unchanged zones cost no redraw.
    if (edges[0] == edges_[0] && edges[1] == edges_[1] && setPoints[0] == setPoints_[0] &&
        setPoints[1] == setPoints_[1] && dieWidthMm == widthMm_ && !Series(0)->points().isEmpty())
        return;
    // A drag holds on to its zone only while its body keeps its zones (an
    // undo under the mouse may take a split back).
    if (drag_ && (setPoints[drag_->Body].size() != setPoints_[drag_->Body].size() ||
                  edges[drag_->Body].size() != setPoints[drag_->Body].size() + 1))
        drag_.reset();
    for (int body = 0; body < 2; ++body) {
        edges_[body] = edges[body];
        setPoints_[body] = setPoints[body];
    }
    widthMm_ = dieWidthMm;
    Redraw();
}

void ZoneChartView::SetEditable(bool editable) {
    editable_ = editable;
    if (!editable) drag_.reset();
    setEnabled(editable);
}

void ZoneChartView::Redraw() {
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (int body = 0; body < 2; ++body) {
        std::vector<double> x, y;
        const QList<double>& e = edges_[body];
        const QList<double>& s = setPoints_[body];
        for (qsizetype k = 0; k < s.size() && k + 1 < e.size(); ++k) {
            x.insert(x.end(), {e[k] / 10.0, e[k + 1] / 10.0});
            y.insert(y.end(), {s[k], s[k]});
            low = std::min(low, s[k]);
            high = std::max(high, s[k]);
        }
        SetPoints(body, x, y);
    }
    // The axes stay put under a drag, so that the step follows the mouse,
    // unless the step leaves them.
    const bool inside = low >= YAxis()->min() && high <= YAxis()->max();
    if (!drag_ || !inside) FitAxes(0.0, widthMm_ / 10.0, 5.0);
}

QPointF ZoneChartView::ToView(double xCm, double y) const {
    const QPointF inChart = chart()->mapToPosition(QPointF(xCm, y), Series(0));
    return mapFromScene(chart()->mapToScene(inChart));
}

QPointF ZoneChartView::ToValue(QPoint pos) const {
    return chart()->mapToValue(chart()->mapFromScene(mapToScene(pos)), Series(0));
}

std::optional<ZoneChartView::Handle> ZoneChartView::HandleAt(QPoint pos) const {
    std::optional<Handle> best;
    double nearest = Reach;
    for (int body = 0; body < 2; ++body) {
        const QList<double>& e = edges_[body];
        const QList<double>& s = setPoints_[body];
        if (s.isEmpty() || e.size() != s.size() + 1) continue;
        // Edges first: at a corner the edge is the finer target.
        for (qsizetype k = 1; k < s.size(); ++k) {
            const QPointF a = ToView(e[k] / 10.0, s[k - 1]);
            const QPointF b = ToView(e[k] / 10.0, s[k]);
            const double top = std::min(a.y(), b.y()) - Reach;
            const double bottom = std::max(a.y(), b.y()) + Reach;
            const double dx = std::abs(pos.x() - a.x());
            if (pos.y() >= top && pos.y() <= bottom && dx <= nearest) {
                nearest = dx;
                best = Handle{body, static_cast<int>(k), true};
            }
        }
        for (qsizetype k = 0; k < s.size(); ++k) {
            const QPointF a = ToView(e[k] / 10.0, s[k]);
            const QPointF b = ToView(e[k + 1] / 10.0, s[k]);
            const double dy = std::abs(pos.y() - a.y());
            // At a tie the lip's step, drawn over the manifold's, is taken.
            if (pos.x() >= a.x() && pos.x() <= b.x() && dy <= nearest &&
                !(best && best->Edge && dy == nearest)) {
                nearest = dy;
                best = Handle{body, static_cast<int>(k), false};
            }
        }
    }
    return best;
}

QPoint ZoneChartView::PointOf(const Handle& handle) const {
    const QList<double>& e = edges_[handle.Body];
    const QList<double>& s = setPoints_[handle.Body];
    const auto k = static_cast<qsizetype>(handle.Index);
    if (handle.Edge)
        return ToView(e[k] / 10.0, 0.5 * (s[k - 1] + s[k])).toPoint();
    return ToView(0.5 * (e[k] + e[k + 1]) / 10.0, s[k]).toPoint();
}

void ZoneChartView::mousePressEvent(QMouseEvent* event) {
    if (editable_ && event->button() == Qt::LeftButton) {
        if (const auto handle = HandleAt(event->position().toPoint())) {
            drag_ = handle;
            event->accept();
            return;
        }
    }
    LiveChartView::mousePressEvent(event);
}

void ZoneChartView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (!drag_) {
        const auto handle = editable_ ? HandleAt(pos) : std::nullopt;
        if (!handle) {
            unsetCursor();
        } else {
            setCursor(handle->Edge ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        }
        LiveChartView::mouseMoveEvent(event);
        return;
    }
    const Handle h = *drag_;
    QList<double> edges = edges_[h.Body];
    QList<double> points = setPoints_[h.Body];
    const auto k = static_cast<qsizetype>(h.Index);
    const QPointF value = ToValue(pos);
    if (h.Edge) {
        const double mm = std::round(value.x() * 10.0);
        // An edge stays between its neighbours, a millimetre clear of each.
        edges[k] = std::clamp(mm, edges[k - 1] + EdgeStepMm, edges[k + 1] - EdgeStepMm);
    } else {
        const double t = std::round(value.y() * TenthsPerKelvin) / TenthsPerKelvin;
        points[k] = std::clamp(t, LowestSetPoint, HighestSetPoint);
    }
    event->accept();
    if (edges == edges_[h.Body] && points == setPoints_[h.Body]) return;
    edges_[h.Body] = edges;
    setPoints_[h.Body] = points;
    Redraw();
    emit Dragged(h.Body, edges, points, h.Edge, h.Index);
}

void ZoneChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_ && event->button() == Qt::LeftButton) {
        drag_.reset();
        event->accept();
        Redraw();
        emit DragFinished();
        return;
    }
    LiveChartView::mouseReleaseEvent(event);
}

}  // namespace corvalith
