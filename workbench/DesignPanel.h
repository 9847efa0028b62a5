#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "design/DieDesign.h"
#include "project/Project.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvalith {

class Document;
class LiveChartView;
class DieOutlineView;

// The design of the die's slit(1) profile (and manifold): options, the
// designed die drawn over the current one, its robustness against the flow
// index, and "Apply", which makes the designed profiles the die.
class DesignPanel final : public QWidget {
    Q_OBJECT

public:
    explicit DesignPanel(QWidget* parent = nullptr);

    // Shows the document's design options.
    void ShowOptions(const Document& document);
    // Designs for the project (nothing while an input is unusable).
    // `why` names what to mend when there is no project.
    void Update(const std::optional<Project>& project, const QString& why = {});

    const std::optional<DieDesign>& Design() const { return design_; }
    QPushButton* ApplyButton() const { return apply_; }
    QLabel* Status() const { return status_; }
    const std::vector<QWidget*>& Charts() const { return charts_; }

    // The design options of a project, as the core takes them.
    static DesignOptions OptionsOf(const Project& project);

signals:
    void Edited(const QString& key, const QVariant& value);
    void ApplyRequested(const SegmentProfiles& profiles);

private:
    QComboBox* manifold_;
    QComboBox* path_;
    QLineEdit* slit1End_;
    QLabel* slit1EndProblem_;
    QPushButton* apply_;
    QLabel* status_;
    DieOutlineView* outline_;
    LiveChartView* slit1_;
    LiveChartView* radius_;
    LiveChartView* robustness_;
    std::vector<QWidget*> charts_;
    std::optional<DieDesign> design_;
};

}  // namespace corvalith
