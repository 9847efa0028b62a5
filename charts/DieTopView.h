#pragma once

#include <QGraphicsItem>
#include <QPainter>
#include <vector>

namespace corvalith {

// The half die seen from above, in cm: segment middles from the die inlet
// (the die's centre) to the die end, the depths measured from the lip exit.
struct DieOutline {
    double DieLength = 0.0;
    double LipLength = 0.0;
    std::vector<double> Position;
    std::vector<double> ManifoldRadius;
    std::vector<double> Slit1Length;
    std::vector<double> Slit2Length;
};

// Paints the outline to scale (one scale for both directions) into `area`:
// lip, slit(2) and preland as bands behind the lip exit, the manifold as a
// band of its diameter along its centre line behind the preland's back edge.
void PaintDieTopView(QPainter& painter, const QRectF& area, const DieOutline& die);

// The same drawing as an item of a figure's scene.
class DieTopViewItem final : public QGraphicsItem {
public:
    DieTopViewItem(DieOutline die, const QRectF& area) : die_(std::move(die)), area_(area) {}
    QRectF boundingRect() const override { return area_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        PaintDieTopView(*painter, area_, die_);
    }

private:
    DieOutline die_;
    QRectF area_;
};

}  // namespace corvalith
