#include "workbench/SweepPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include "charts/LiveChart.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"
#include "workbench/AnalysePanel.h"

namespace corvalith {

namespace {

std::optional<double> NumberOf(const QLineEdit* edit) {
    try {
        const double value = TextToReal(edit->text().trimmed().toStdString(), '.');
        if (std::isfinite(value)) return value;
    } catch (const CalculationError&) {
    }
    return std::nullopt;
}

}  // namespace

SweepPanel::SweepPanel(std::function<std::optional<Project>()> project,
                       std::function<std::optional<Material>()> material, QWidget* parent)
    : QWidget(parent),
      project_(std::move(project)),
      material_(std::move(material)),
      input_(new QComboBox),
      low_(new QLineEdit(QStringLiteral("0.2"))),
      high_(new QLineEdit(QStringLiteral("1"))),
      count_(new QSpinBox),
      run_(new QPushButton(tr("Run sweep"))),
      cancel_(new QPushButton(tr("Cancel"))),
      progress_(new QProgressBar),
      progressDelay_(new QTimer(this)),
      status_(new QLabel) {
    input_->setObjectName("sweepInput");
    low_->setObjectName("sweepLow");
    high_->setObjectName("sweepHigh");
    count_->setObjectName("sweepCount");
    run_->setObjectName("runSweep");
    cancel_->setObjectName("cancelSweep");
    progress_->setObjectName("sweepProgress");
    status_->setObjectName("sweepStatus");
    for (const auto& info : SweepInputs()) {
        input_->addItem(tr(info.Label), static_cast<int>(info.Input));
    }
    input_->setCurrentIndex(input_->findData(static_cast<int>(SweepInput::FlowIndex)));
    count_->setRange(2, 10000);
    count_->setValue(41);
    cancel_->setEnabled(false);
    progress_->hide();
    progressDelay_->setSingleShot(true);
    progressDelay_->setInterval(150);
    connect(progressDelay_, &QTimer::timeout, progress_, &QWidget::show);

    // A new input starts from half to one and a half times its value.
    connect(input_, &QComboBox::activated, this, [this] {
        const auto current = project_();
        if (!current) return;
        const auto melt = material_();
        const double value = SweepValueOf(*current, Input(), melt ? &*melt : nullptr);
        low_->setText(QString::number(value * 0.5, 'g', 6));
        high_->setText(QString::number(value * 1.5, 'g', 6));
    });
    connect(run_, &QPushButton::clicked, this, &SweepPanel::Start);
    connect(cancel_, &QPushButton::clicked, this, &SweepPanel::Cancel);
    connect(&watcher_, &QFutureWatcher<std::vector<SweepPoint>>::finished, this, &SweepPanel::Done);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("Sweep")));
    controls->addWidget(input_, 1);
    controls->addWidget(new QLabel(tr("from")));
    controls->addWidget(low_);
    controls->addWidget(new QLabel(tr("to")));
    controls->addWidget(high_);
    controls->addWidget(new QLabel(tr("points")));
    controls->addWidget(count_);
    controls->addWidget(run_);
    controls->addWidget(cancel_);

    const QString x = tr("Swept input");
    charts_ = {
        new LiveChartView("sweepUniformity", tr("Uniformity before adjustment"), x,
                          tr("1 - RMS deviation")),
        new LiveChartView("sweepLipChange", tr("Largest lip change"), x, tr("Lip change (cm)")),
        new LiveChartView("sweepInletPressure", tr("Inlet pressure"), x, tr("Pressure (MPa)")),
        new LiveChartView("sweepRetention", tr("Longest retention time"), x,
                          tr("Retention time (s)")),
    };
    auto* grid = new QGridLayout;
    for (std::size_t k = 0; k < charts_.size(); ++k) {
        charts_[k]->AddSeries(charts_[k]->Title(), QColor(0x1f, 0x77, 0xb4));
        charts_[k]->SetLegendShown(false);
        ApplyChartTheme(*charts_[k]);
        grid->addWidget(charts_[k], static_cast<int>(k / 2), static_cast<int>(k % 2));
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(progress_);
    layout->addWidget(status_);
    layout->addLayout(grid, 1);
}

SweepPanel::~SweepPanel() {
    Cancel();
    WaitForFinished();
}

SweepInput SweepPanel::Input() const {
    return static_cast<SweepInput>(input_->currentData().toInt());
}

void SweepPanel::SetInput(SweepInput input, double low, double high, int count) {
    input_->setCurrentIndex(input_->findData(static_cast<int>(input)));
    low_->setText(QString::number(low, 'g', 17));
    high_->setText(QString::number(high, 'g', 17));
    count_->setValue(count);
}

bool SweepPanel::Start() {
    if (IsRunning()) return false;
    const auto project = project_();
    const auto low = NumberOf(low_);
    const auto high = NumberOf(high_);
    if (!project) {
        status_->setText(tr("An input on the left cannot be used; mend it first."));
        return false;
    }
    if (!low || !high) {
        status_->setText(tr("The range needs two numbers."));
        return false;
    }
    if (const std::string problem = SweepInputProblem(*project, Input()); !problem.empty()) {
        status_->setText(QString::fromStdString(problem) + ".");
        return false;
    }
    running_ = Input();
    swept_ = project;
    stale_ = false;
    const auto values = SweepValues(*low, *high, count_->value());
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    done_ = std::make_shared<std::atomic<int>>(0);
    progress_->setRange(0, static_cast<int>(values.size()));
    progress_->setValue(0);
    progressDelay_->start();
    run_->setEnabled(false);
    cancel_->setEnabled(true);
    status_->setText(tr("Calculating %1 points...").arg(values.size()));
    planned_ = values;
    // The curves drawn belong to the sweep before until this one is done.
    for (LiveChartView* chart : charts_) chart->SetStale(!points_.empty());
    auto cancelled = cancelled_;
    auto done = done_;
    auto* bar = progress_;
    const SweepInput input = running_;
    // A temperature shifts the melt's material: taken now, as the die is.
    const std::optional<Material> material = material_();
    watcher_.setFuture(
        QtConcurrent::run([project = *project, input, values, cancelled, done, bar, material] {
            return RunSweep(
                project, input, values,
                [cancelled, done, bar](int count) {
                    done->store(count);
                    QMetaObject::invokeMethod(
                        bar, [bar, done] { bar->setValue(done->load()); }, Qt::QueuedConnection);
                    return !cancelled->load();
                },
                material ? &*material : nullptr);
        }));
    return true;
}

void SweepPanel::Cancel() {
    if (cancelled_) cancelled_->store(true);
}

bool SweepPanel::IsRunning() const { return watcher_.isRunning(); }

void SweepPanel::WaitForFinished() { watcher_.waitForFinished(); }

void SweepPanel::Done() {
    progressDelay_->stop();
    progress_->hide();
    run_->setEnabled(true);
    cancel_->setEnabled(false);
    points_ = watcher_.result();
    const bool cancelled = cancelled_ && cancelled_->load() && points_.size() < planned_.size();
    wasCancelled_ = cancelled;
    for (LiveChartView* chart : charts_) chart->SetStale(false);
    int failed = 0;
    for (const auto& point : points_) failed += point.Problem.empty() ? 0 : 1;
    doneText_ =
        (cancelled ? tr("Cancelled after %1 points.") : tr("%1 points.")).arg(points_.size()) +
        (failed > 0 ? tr(" %1 did not finish; see the CSV.").arg(failed) : QString());
    status_->setText(doneText_);
    Draw();
    MarkStaleIfChanged();
    emit Finished();
}

void SweepPanel::OfferInputs(const std::optional<Project>& project) {
    auto* items = qobject_cast<QStandardItemModel*>(input_->model());
    if (items == nullptr || !project) return;
    for (int row = 0; row < input_->count(); ++row) {
        const auto input = static_cast<SweepInput>(input_->itemData(row).toInt());
        QStandardItem* item = items->item(row);
        const std::string problem = SweepInputProblem(*project, input);
        item->setEnabled(problem.empty());
        item->setToolTip(QString::fromStdString(problem));
    }
}

void SweepPanel::ProjectChanged() {
    const auto project = project_();
    OfferInputs(project);
    if (!IsRunning()) MarkStaleIfChanged();
}

void SweepPanel::MarkStaleIfChanged() {
    if (!swept_) return;
    const auto project = project_();
    // Back to the die that was swept (an undo, say): current again.
    // The design options alone change nothing a sweep shows.
    const auto withoutDesign = [](Project p) {
        p.Design = {};
        return p;
    };
    stale_ = !(project && withoutDesign(*project) == withoutDesign(*swept_));
    for (LiveChartView* chart : charts_) chart->SetStale(stale_);
    status_->setText(doneText_ +
                     (stale_ ? tr(" The inputs have changed since: these curves are of the die "
                                  "as it was; run the sweep again.")
                             : QString()));
}

void SweepPanel::Draw() {
    std::vector<double> x;
    std::vector<std::vector<double>> y(4);
    for (const auto& point : points_) {
        if (!point.Problem.empty()) continue;
        x.push_back(point.Value);
        y[0].push_back(point.Uniformity);
        y[1].push_back(point.LargestLipChange);
        y[2].push_back(point.InletPressure);
        y[3].push_back(point.LongestRetention);
    }
    const double low = x.empty() ? 0.0 : *std::min_element(x.begin(), x.end());
    const double high = x.empty() ? 1.0 : *std::max_element(x.begin(), x.end());
    for (std::size_t k = 0; k < charts_.size(); ++k) {
        charts_[k]->XAxis()->setTitleText(tr(InfoOf(running_).Label));
        charts_[k]->SetPoints(0, x, y[k]);
        charts_[k]->FitAxes(low, high, 1e-4);
    }
}

QString SweepPanel::Csv() const {
    QString csv = QString::fromStdString(SweepCsv(running_, points_));
    if (wasCancelled_) {
        // A last row in the problem column, so that a reader of the file
        // knows the sweep did not reach its end.
        csv += tr(",,,,,\"cancelled after %1 of %2 points; the next value was %3\"\n")
                   .arg(points_.size())
                   .arg(planned_.size())
                   .arg(QString::number(planned_[points_.size()], 'g',
                                        QLocale::FloatingPointShortest));
    }
    if (stale_) {
        csv += tr(",,,,,\"stale: the inputs changed after this sweep; the points are of the die "
                  "as it was\"\n");
    }
    return csv;
}

}  // namespace corvalith
