#include "workbench/DieOutlineView.h"

#include <QPainter>

namespace corvalith {

DieOutlineView::DieOutlineView(QWidget* parent) : QWidget(parent) {
    setObjectName("dieTopView");
    setMinimumSize(240, 180);
}

void DieOutlineView::SetDies(DieOutline current, std::optional<DieOutline> designed) {
    current_ = std::move(current);
    designed_ = std::move(designed);
    update();
}

void DieOutlineView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    const QRectF area = rect();
    painter.drawText(area.adjusted(0, 6, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     designed_ ? tr("Designed die from above") : tr("Die from above"));
    // Each die is drawn to its own scale, so the designed one alone: laid
    // over the current one its edges would not line up.
    PaintDieTopView(painter, area.adjusted(0, 16, 0, 0), designed_ ? *designed_ : current_);
}

DieOutline OutlineOf(const ProblemData& pd) {
    DieOutline die;
    die.DieLength = pd.DieLength;
    die.LipLength = pd.LipLength;
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
        die.Position.push_back(pd.Position[i]);
        die.ManifoldRadius.push_back(pd.ManifoldRadius[i]);
        die.Slit1Length.push_back(pd.Slit1Length[i]);
        die.Slit2Length.push_back(pd.Slit2Length[i]);
    }
    return die;
}

DieOutline OutlineOf(const DieDesign& design) {
    DieOutline die = OutlineOf(design.Inputs);
    for (std::size_t i = 0; i < design.Segments.size() && i < die.Position.size(); ++i) {
        die.Slit1Length[i] = design.Segments[i].Slit1Length;
        die.ManifoldRadius[i] = design.Segments[i].ManifoldRadius;
    }
    return die;
}

}  // namespace corvalith
