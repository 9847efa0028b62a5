#include "workbench/DesignPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "charts/LiveChart.h"
#include "project/Evaluation.h"
#include "run/RunDesign.h"
#include "solver/Errors.h"
#include "solver/Stages.h"
#include "workbench/AnalysePanel.h"
#include "workbench/DieOutlineView.h"
#include "workbench/Document.h"

namespace corvalith {

namespace {

const QColor Current(0x1f, 0x77, 0xb4);
const QColor Designed(0xd6, 0x27, 0x28);

std::vector<double> Column(const SegmentArray& values, int count) {
    return {values.begin() + 1, values.begin() + 1 + count};
}

// The die's inputs as the design takes them: read and discretised, with the
// current profiles in place of the tapers.
ProblemData DiscretisedDie(const Project& project) {
    ProblemData pd;
    ReadInputFields(ProjectFieldTexts(project), 1, '.', pd);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    ApplySegmentProfiles(project.Profiles, pd);
    return pd;
}

}  // namespace

DesignOptions DesignPanel::OptionsOf(const Project& project) {
    DesignOptions options;
    options.Manifold = project.Design.Manifold == "constant-shear" ? ManifoldRule::ConstantShear
                                                                   : ManifoldRule::Taper;
    options.Path =
        project.Design.Path == "inclined" ? ManifoldPath::Inclined : ManifoldPath::Straight;
    options.Slit1End = project.Design.Slit1End;
    // MPa in the project, gf/cm2 in the core.
    if (project.Design.InletPressure) {
        options.InletPressure = *project.Design.InletPressure / 0.0980665 * 1000.0;
    }
    options.RadiusMin = project.Design.RadiusMin;
    options.RadiusInlet = project.Design.RadiusInlet;
    return options;
}

DesignPanel::DesignPanel(QWidget* parent)
    : QWidget(parent),
      manifold_(new QComboBox),
      path_(new QComboBox),
      slit1End_(new QLineEdit),
      slit1EndProblem_(new QLabel),
      apply_(new QPushButton(tr("A&pply to the die"))),
      status_(new QLabel),
      outline_(new DieOutlineView),
      slit1_(new LiveChartView("designSlit1", tr("Slit(1) length"),
                               tr("Position along the die (cm)"), tr("Slit(1) length (cm)"))),
      radius_(new LiveChartView("designRadius", tr("Manifold radius"),
                                tr("Position along the die (cm)"), tr("Manifold radius (cm)"))),
      robustness_(new LiveChartView("robustness", tr("Robustness against the melt"),
                                    tr("Flow index"), tr("Largest deviation (%)"))) {
    manifold_->setObjectName("designManifold");
    manifold_->addItem(tr("Taper (the die's radii)"), QStringLiteral("taper"));
    manifold_->addItem(tr("Constant shear (Winter-Fritz)"), QStringLiteral("constant-shear"));
    path_->setObjectName("designPath");
    path_->addItem(tr("Straight"), QStringLiteral("straight"));
    path_->addItem(tr("Inclined (coat hanger)"), QStringLiteral("inclined"));
    slit1End_->setObjectName("designSlit1End");
    slit1End_->setPlaceholderText(tr("die's end value"));
    slit1End_->setMaximumWidth(110);
    slit1EndProblem_->setStyleSheet(QStringLiteral("color: #d62728;"));
    slit1EndProblem_->hide();
    apply_->setObjectName("applyDesign");
    apply_->setEnabled(false);
    status_->setObjectName("designStatus");
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    connect(manifold_, &QComboBox::activated, this,
            [this] { emit Edited(keys::DesignManifold, manifold_->currentData()); });
    connect(path_, &QComboBox::activated, this,
            [this] { emit Edited(keys::DesignPath, path_->currentData()); });
    connect(slit1End_, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit Edited(keys::DesignSlit1End, text); });
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (design_) emit ApplyRequested(design_->Profiles());
    });

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("Manifold")));
    controls->addWidget(manifold_);
    controls->addWidget(new QLabel(tr("Path")));
    controls->addWidget(path_);
    controls->addWidget(new QLabel(tr("Slit(1) length at the end")));
    controls->addWidget(slit1End_);
    controls->addWidget(new QLabel(tr("cm")));
    controls->addStretch(1);
    controls->addWidget(apply_);

    slit1_->AddSeries(tr("Current die"), Current, Qt::DashLine);
    slit1_->AddSeries(tr("Designed"), Designed);
    radius_->AddSeries(tr("Current die"), Current, Qt::DashLine);
    radius_->AddSeries(tr("Designed"), Designed);
    robustness_->AddSeries(tr("Designed die, converged network"), Designed);
    for (LiveChartView* chart : {slit1_, radius_, robustness_}) ApplyChartTheme(*chart);
    charts_ = {outline_, slit1_, radius_, robustness_};

    auto* grid = new QGridLayout;
    grid->addWidget(outline_, 0, 0);
    grid->addWidget(slit1_, 0, 1);
    grid->addWidget(radius_, 1, 0);
    grid->addWidget(robustness_, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(slit1EndProblem_);
    layout->addWidget(status_);
    layout->addLayout(grid, 1);
}

void DesignPanel::ShowOptions(const Document& document) {
    manifold_->setCurrentIndex(
        std::max(0, manifold_->findData(document.Text(keys::DesignManifold))));
    path_->setCurrentIndex(std::max(0, path_->findData(document.Text(keys::DesignPath))));
    if (slit1End_->text() != document.Text(keys::DesignSlit1End)) {
        slit1End_->setText(document.Text(keys::DesignSlit1End));
    }
}

void DesignPanel::Update(const std::optional<Project>& project, const QString& why) {
    design_.reset();
    apply_->setEnabled(false);
    slit1EndProblem_->hide();
    // The design on show is of the inputs before: faded and titled so, the
    // designed die no longer drawn over the current one.
    for (LiveChartView* chart : {slit1_, radius_, robustness_}) chart->SetStale(!project);
    if (!project) {
        outline_->SetDies(outline_->Current(), std::nullopt);
        status_->setText(tr("An input cannot be used; mend it to design. The charts show the "
                            "design of the last usable input.") +
                         (why.isEmpty() ? QString() : " " + why));
        return;
    }
    const ProblemData current = DiscretisedDie(*project);
    const int n = current.DivisionCount;
    const auto x = Column(current.Position, n);
    slit1_->SetPoints(0, x, Column(current.Slit1Length, n));
    radius_->SetPoints(0, x, Column(current.ManifoldRadius, n));
    // Through the command line's own design run, with the project's melt.
    FluidSelection fluid;
    fluid.Model = GeneralizedMeltOf(project->Melt);
    DesignOutcome outcome;
    try {
        outcome = DesignFieldTexts(ProjectFieldTexts(*project), fluid, OptionsOf(*project));
    } catch (const CalculationError& error) {
        outcome.Messages = {error.BoxText()};
    }
    if (outcome.Results) {
        DieDesign& design = outcome.Results->Design;
        const DesignCheck& check = outcome.Results->Check;
        std::vector<double> designedSlit1;
        std::vector<double> designedRadius;
        for (const DesignedSegment& s : design.Segments) {
            designedSlit1.push_back(s.Slit1Length);
            designedRadius.push_back(s.ManifoldRadius);
        }
        slit1_->SetPoints(1, x, designedSlit1);
        radius_->SetPoints(1, x, designedRadius);
        std::vector<double> indices;
        std::vector<double> deviations;
        // The design's own melt among them: the point it was made for.
        std::vector<double> tried = RobustnessFlowIndices();
        const double own = project->Melt.FlowIndex;
        tried.push_back(own);
        std::sort(tried.begin(), tried.end());
        tried.erase(std::unique(tried.begin(), tried.end()), tried.end());
        for (const RobustnessRow& row : DesignRobustness(design, tried)) {
            if (!row.Settled) continue;
            indices.push_back(row.FlowIndex);
            deviations.push_back(100.0 * row.LargestDeviation);
        }
        robustness_->SetPoints(0, indices, deviations);
        // A melt's design has no power-law robustness: no line, and no legend of one.
        robustness_->SetSeriesVisible(0, !design.MeltLaw);
        robustness_->FitAxes(std::min(0.2, own), std::max(1.0, own), 0.01);
        outline_->SetDies(OutlineOf(current), OutlineOf(design));
        status_->setText(
            tr("Designed: inlet pressure %1 MPa; through the converged network every segment "
               "lets out the mean flow within %2 %, %3.")
                .arg(PressureMPa(design.InletPressure), 0, 'f', 3)
                .arg(100.0 * check.LargestDeviation, 0, 'g', 2)
                .arg(check.LipAdjustmentNeeded ? tr("the lip still needs adjusting")
                                               : tr("no lip adjustment needed")) +
            (design.MeltLaw ? tr(" Designed for the %1 melt; the robustness chart varies a "
                                 "power law's flow index and is drawn for power-law designs.")
                                  .arg(QString::fromStdString(project->Melt.Model))
                            : QString()));
        design_ = std::move(design);
        apply_->setEnabled(true);
    } else {
        slit1_->SetPoints(1, {}, {});
        radius_->SetPoints(1, {}, {});
        robustness_->SetPoints(0, {}, {});
        outline_->SetDies(OutlineOf(current), std::nullopt);
        QString text;
        for (const std::string& message : outcome.Messages)
            text += (text.isEmpty() ? "" : " ") + QString::fromStdString(message);
        if (!text.startsWith("No design: ")) text = tr("No design: %1").arg(text);
        status_->setText(text);
    }
    slit1_->FitAxes(0.0, current.DieLength, 0.1);
    radius_->FitAxes(0.0, current.DieLength, 0.1);
}

}  // namespace corvalith
