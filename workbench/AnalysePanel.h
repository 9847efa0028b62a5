#pragma once

#include <QWidget>
#include <vector>

#include "project/Evaluation.h"

class QLabel;
class QGridLayout;

namespace corvalith {

class LiveChartView;
class DieOutlineView;

// The live results: outflow deviation before adjustment by the window's rule
// and by the converged network, lip opening after adjustment, the four
// pressures and the retention time along the die, and the melt's viscosity.
class AnalysePanel final : public QWidget {
    Q_OBJECT

public:
    explicit AnalysePanel(QWidget* parent = nullptr);

    void Show(const Evaluation& evaluation);
    // Stale: the charts keep the last usable result; `reason` says why.
    void SetStale(bool stale, const QString& reason);
    bool IsStale() const { return stale_; }
    // What to mend for the results to be current again, when they are stale.
    QString StaleReason() const { return staleReason_; }

    const std::vector<LiveChartView*>& Charts() const { return charts_; }
    LiveChartView* Deviation() const { return deviation_; }
    LiveChartView* Lip() const { return lip_; }
    LiveChartView* Pressure() const { return pressure_; }
    LiveChartView* Retention() const { return retention_; }
    // log10 viscosity over log10 shear rate; the die's wall shear rates
    // drawn over the curve when the melt network gives them.
    LiveChartView* Viscosity() const { return viscosity_; }
    DieOutlineView* TopView() const { return topView_; }
    QLabel* Summary() const { return summary_; }
    QLabel* StaleNote() const { return staleNote_; }

private:
    void ShowViscosity(const Evaluation& evaluation);

    LiveChartView* deviation_;
    LiveChartView* lip_;
    LiveChartView* pressure_;
    LiveChartView* retention_;
    LiveChartView* viscosity_;
    DieOutlineView* topView_;
    std::vector<LiveChartView*> charts_;
    QLabel* summary_;
    QLabel* staleNote_;
    QGridLayout* grid_;
    bool stale_ = false;
    QString staleReason_;
};

// Charts follow the palette: dark lines on light, light on dark.
void ApplyChartTheme(LiveChartView& chart);

}  // namespace corvalith
