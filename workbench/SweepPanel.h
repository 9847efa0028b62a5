#pragma once

#include <QFutureWatcher>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "project/Sweep.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace corvalith {

class LiveChartView;

// One input over a range: uniformity before adjustment, largest lip change,
// inlet pressure and longest retention time against it. The points are
// calculated on a worker thread; a sweep can be cancelled.
class SweepPanel final : public QWidget {
    Q_OBJECT

public:
    // `project` gives the die to sweep, or nothing while an input is unusable.
    // `material`: the melt's material, for temperature sweeps.
    SweepPanel(std::function<std::optional<Project>()> project,
               std::function<std::optional<Material>()> material, QWidget* parent = nullptr);
    ~SweepPanel() override;

    void SetInput(SweepInput input, double low, double high, int count);
    // Starts a sweep; false with a reason in the status line when the range
    // or the die cannot be used.
    bool Start();
    void Cancel();
    bool IsRunning() const;
    // The inputs changed: the model's own inputs offered, and a sweep of the
    // die as it was marked stale.
    void ProjectChanged();
    bool IsStale() const { return stale_; }
    void WaitForFinished();

    const std::vector<SweepPoint>& Points() const { return points_; }
    SweepInput Input() const;
    QString Csv() const;
    const std::vector<LiveChartView*>& Charts() const { return charts_; }
    QProgressBar* Progress() const { return progress_; }
    QLabel* Status() const { return status_; }

signals:
    void Finished();

private:
    void Draw();
    void Done();
    void OfferInputs(const std::optional<Project>& project);
    void MarkStaleIfChanged();

    std::function<std::optional<Project>()> project_;
    std::function<std::optional<Material>()> material_;
    QComboBox* input_;
    QLineEdit* low_;
    QLineEdit* high_;
    QSpinBox* count_;
    QPushButton* run_;
    QPushButton* cancel_;
    QProgressBar* progress_;
    QTimer* progressDelay_;
    QLabel* status_;
    std::vector<LiveChartView*> charts_;
    std::vector<SweepPoint> points_;
    std::vector<double> planned_;
    bool wasCancelled_ = false;
    bool stale_ = false;
    std::optional<Project> swept_;  // the project the points were calculated for
    QString doneText_;              // the status line the finished sweep left
    SweepInput running_ = SweepInput::FlowIndex;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::shared_ptr<std::atomic<int>> done_;
    QFutureWatcher<std::vector<SweepPoint>> watcher_;
};

}  // namespace corvalith
