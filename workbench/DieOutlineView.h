#pragma once

#include <QWidget>
#include <optional>

#include "charts/DieTopView.h"
#include "design/DieDesign.h"
#include "solver/ProblemData.h"

namespace corvalith {

// The half die seen from above (the design's drawing): the designed die when
// there is one, else the current die.
class DieOutlineView final : public QWidget {
    Q_OBJECT

public:
    explicit DieOutlineView(QWidget* parent = nullptr);

    void SetDies(DieOutline current, std::optional<DieOutline> designed);
    const DieOutline& Current() const { return current_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DieOutline current_;
    std::optional<DieOutline> designed_;
};

// The outline of a discretised die (profiles in place).
DieOutline OutlineOf(const ProblemData& pd);
DieOutline OutlineOf(const DieDesign& design);

}  // namespace corvalith
