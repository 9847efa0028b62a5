#pragma once

#include <QList>
#include <QPoint>
#include <optional>

#include "charts/LiveChart.h"

namespace corvalith {

// The wall set points across the die's width as steps, one line per body
// (0 manifold, 1 lip), that the mouse edits: a zone's step dragged up or
// down moves its set point, a step between two zones dragged sideways
// moves their common edge. Values are shown in cm; edges are kept in mm.
class ZoneChartView final : public LiveChartView {
    Q_OBJECT

public:
    explicit ZoneChartView(QWidget* parent = nullptr);

    // The zones as the document holds them; the axes are fitted again
    // unless a drag is on, so that the step under the mouse stays there.
    void SetZones(const QList<double> (&edges)[2], const QList<double> (&setPoints)[2],
                  double dieWidthMm);
    void SetEditable(bool editable);

    // What a press at `pos` (view coordinates) would take hold of.
    struct Handle {
        int Body = 0;
        int Index = 0;      // the zone, or the edge between zones Index - 1 and Index
        bool Edge = false;  // false: the zone's set point
        bool operator==(const Handle&) const = default;
    };
    std::optional<Handle> HandleAt(QPoint pos) const;
    // Where the middle of a zone's step or an inner edge is drawn, in view coordinates.
    QPoint PointOf(const Handle& handle) const;
    bool Dragging() const { return drag_.has_value(); }

signals:
    // A drag moved zone `index`'s set point, or the edge `index` (between
    // zones index - 1 and index): the body's new zones.
    void Dragged(int body, const QList<double>& edges, const QList<double>& setPoints, bool edge,
                 int index);
    // The mouse let go: the drag is one step.
    void DragFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF ToView(double xCm, double y) const;
    QPointF ToValue(QPoint pos) const;
    void Redraw();

    QList<double> edges_[2];
    QList<double> setPoints_[2];
    double widthMm_ = 325.0;
    bool editable_ = false;
    std::optional<Handle> drag_;
};

}  // namespace corvalith
