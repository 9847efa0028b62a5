#include "workbench/BoltsPanel.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>
#include <variant>

#include "charts/LiveChart.h"
#include "lip/BoltOptions.h"
#include "project/Evaluation.h"
#include "report/Chars.h"
#include "run/RunOutcome.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"
#include "workbench/AnalysePanel.h"
#include "workbench/Document.h"

namespace corvalith {

namespace {

const QColor Turns(0x1f, 0x77, 0xb4);
const QColor MeasuredColour(0x7f, 0x7f, 0x7f);
const QColor PredictedColour(0xd6, 0x27, 0x28);
const QColor TargetColour(0x2c, 0xa0, 0x2c);
const QString RedFrame = QStringLiteral("border: 2px solid #d62728;");

struct FieldRow {
    const char* Key;
    const char* Label;
    const char* Unit;
    const char* Default;
};
// The defaults of `corvalith-cli bolts` where it has them (transmission 1,
// uncoupled), the README's example die where it asks for a value.
constexpr FieldRow Fields[] = {
    {keys::BoltPitch, QT_TRANSLATE_NOOP("BoltsPanel", "Bolt pitch"), "mm", "25.4"},
    {keys::BoltFirst, QT_TRANSLATE_NOOP("BoltsPanel", "First bolt at"), "mm from the inlet end",
     "12.7"},
    {keys::BoltLead, QT_TRANSLATE_NOOP("BoltsPanel", "Thread lead"), "mm per revolution", "0.5"},
    {keys::BoltTransmission, QT_TRANSLATE_NOOP("BoltsPanel", "Transmission"),
     "gap change per unit of travel, (0, 1]", "1"},
    {keys::BoltNeighbour, QT_TRANSLATE_NOOP("BoltsPanel", "Neighbour coupling"),
     "R1[,R2,...]; empty: uncoupled", ""},
};

// The settings of the fields by the command line's rules (lip/BoltOptions.h),
// refused in the fields' words; `problems` maps a refused field's key to its
// reason.
BoltSettings SettingsOf(const Document& document, std::vector<double>& ratios,
                        QHash<QString, QString>& problems) {
    BoltSettings s;
    const auto number = [&](const char* key, BoltOption option) -> double {
        try {
            return ReadBoltOption(option, document.Text(key).toStdString(),
                                  BoltsPanel::Label(key).toStdString());
        } catch (const BoltOptionError& e) {
            problems.insert(key, QString::fromStdString(e.what()));
            return 0.0;
        }
    };
    s.PitchMm = number(keys::BoltPitch, BoltOption::Pitch);
    s.FirstMm = number(keys::BoltFirst, BoltOption::First);
    s.LeadMm = number(keys::BoltLead, BoltOption::Lead);
    s.Transmission = number(keys::BoltTransmission, BoltOption::Transmission);
    const QString neighbour = document.Text(keys::BoltNeighbour).trimmed();
    if (!neighbour.isEmpty()) {
        try {
            ratios = ReadNeighbourRatios(neighbour.toStdString(),
                                         BoltsPanel::Label(keys::BoltNeighbour).toStdString());
        } catch (const BoltOptionError& e) {
            problems.insert(keys::BoltNeighbour, QString::fromStdString(e.what()));
            ratios.clear();
        }
    }
    return s;
}

QString Fixed(double value, int decimals) {
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;
    return QString::number(value, 'f', decimals);
}

QString DirectionText(TurnDirection d) {
    switch (d) {
        case TurnDirection::Leave: return QObject::tr("leave");
        case TurnDirection::Out: return QObject::tr("out (opens)");
        case TurnDirection::In: return QObject::tr("in (closes)");
    }
    return {};
}

}  // namespace

QHash<QString, QVariant> BoltsPanel::DefaultValues() {
    QHash<QString, QVariant> values;
    for (const FieldRow& row : Fields) values.insert(row.Key, QString::fromLatin1(row.Default));
    values.insert(keys::BoltMeasuredFile, QString());
    values.insert(keys::BoltMeasuredText, QByteArray());
    values.insert(keys::BoltMeasuredProblem, QString());
    return values;
}

QString BoltsPanel::Label(const QString& key) {
    for (const FieldRow& row : Fields) {
        if (key == QLatin1String(row.Key)) return tr(row.Label);
    }
    if (key == QLatin1String(keys::BoltMeasuredFile) ||
        key == QLatin1String(keys::BoltMeasuredText) ||
        key == QLatin1String(keys::BoltMeasuredProblem))
        return tr("Measured thickness profile");
    return {};
}

std::optional<ProjectBolts> BoltsPanel::ProjectBoltsOf(const Document& document, QString& problem) {
    problem.clear();
    std::vector<double> ratios;
    QHash<QString, QString> problems;
    const BoltSettings settings = SettingsOf(document, ratios, problems);
    for (const FieldRow& row : Fields) {
        if (problems.contains(row.Key)) {
            problem = problems.value(row.Key);
            return std::nullopt;
        }
    }
    ProjectBolts bolts;
    bolts.PitchMm = settings.PitchMm;
    bolts.FirstMm = settings.FirstMm;
    bolts.LeadMm = settings.LeadMm;
    bolts.Transmission = settings.Transmission;
    bolts.Neighbour = ratios;
    const QString file = document.Text(keys::BoltMeasuredFile);
    if (!file.isEmpty()) {
        const QString readProblem = document.Text(keys::BoltMeasuredProblem);
        if (!readProblem.isEmpty()) {
            problem = tr("%1: the file %2").arg(file, readProblem);
            return std::nullopt;
        }
        try {
            const QByteArray bytes = document.Value(keys::BoltMeasuredText).toByteArray();
            for (const ProfilePoint& p : ReadThicknessProfile(
                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
                bolts.Measured.push_back({p.PositionMm, p.ThicknessUm});
            }
        } catch (const BoltInputError& e) {
            problem = tr("%1: %2").arg(file, QString::fromStdString(e.what()));
            return std::nullopt;
        }
        bolts.MeasuredFile = file.toStdString();
    }
    if (bolts == ProjectBolts{}) return std::nullopt;
    return bolts;
}

QHash<QString, QVariant> BoltsPanel::ValuesOf(const std::optional<ProjectBolts>& bolts) {
    const ProjectBolts b = bolts.value_or(ProjectBolts{});
    const auto shortest = [](double value) {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return QString::fromLatin1(buffer, end - buffer);
    };
    QHash<QString, QVariant> values;
    values.insert(keys::BoltPitch, shortest(b.PitchMm));
    values.insert(keys::BoltFirst, shortest(b.FirstMm));
    values.insert(keys::BoltLead, shortest(b.LeadMm));
    values.insert(keys::BoltTransmission, shortest(b.Transmission));
    QStringList ratios;
    for (double r : b.Neighbour) ratios << shortest(r);
    values.insert(keys::BoltNeighbour, ratios.join(','));
    values.insert(keys::BoltMeasuredFile, QString::fromStdString(b.MeasuredFile));
    values.insert(keys::BoltMeasuredText,
                  b.Measured.empty() ? QByteArray()
                                     : QByteArray::fromStdString(ProfilePointsText(b.Measured)));
    values.insert(keys::BoltMeasuredProblem, QString());
    return values;
}

BoltsPanel::BoltsPanel(QWidget* parent)
    : QWidget(parent),
      profile_(new QLabel),
      profileProblem_(new QLabel),
      import_(new QPushButton(tr("&Import measured profile..."))),
      clear_(new QPushButton(tr("Clear profile"))),
      summary_(new QLabel),
      staleNote_(new QLabel),
      table_(new QTableWidget),
      turns_(new LiveChartView("boltTurnsLive", tr("Turns per bolt"),
                               tr("Bolt position from the inlet end (mm)"),
                               tr("Turns (positive opens)"))),
      thickness_(new LiveChartView("boltThicknessLive", tr("Thickness"),
                                   tr("Position along the die (mm)"),
                                   tr("Thickness deviation (%)"))) {
    auto* grid = new QGridLayout;
    int line = 0;
    for (const FieldRow& row : Fields) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(row.Key));
        edit->setMaximumWidth(110);
        auto* problem = new QLabel;
        problem->setStyleSheet(QStringLiteral("color: #d62728;"));
        problem->setWordWrap(true);
        problem->hide();
        const QString key = QString::fromLatin1(row.Key);
        connect(edit, &QLineEdit::textEdited, this,
                [this, key](const QString& text) { emit Edited(key, text); });
        grid->addWidget(new QLabel(tr(row.Label)), line, 0);
        grid->addWidget(edit, line, 1);
        grid->addWidget(new QLabel(tr(row.Unit)), line, 2);
        grid->addWidget(problem, line, 3);
        edits_.insert(key, edit);
        problems_.insert(key, problem);
        ++line;
    }
    grid->setColumnStretch(3, 1);

    import_->setObjectName("importProfile");
    clear_->setObjectName("clearProfile");
    profile_->setObjectName("profileFile");
    profileProblem_->setObjectName("profileProblem");
    profileProblem_->setStyleSheet(QStringLiteral("color: #d62728;"));
    profileProblem_->setWordWrap(true);
    profileProblem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    profileProblem_->hide();
    connect(import_, &QPushButton::clicked, this, [this] { emit ImportRequested(); });
    connect(clear_, &QPushButton::clicked, this, [this] { emit ClearRequested(); });
    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(import_);
    profileRow->addWidget(clear_);
    profileRow->addWidget(profile_, 1);

    summary_->setObjectName("boltSummary");
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    staleNote_->setObjectName("boltStale");
    staleNote_->setWordWrap(true);
    staleNote_->setStyleSheet(QStringLiteral("color: #d62728;"));
    staleNote_->hide();

    table_->setObjectName("boltTable");
    table_->setColumnCount(7);
    table_->setHorizontalHeaderLabels(
        {tr("Bolt"), tr("Position\n(mm)"), tr("Gap change\nwanted (\u00b5m)"),
         tr("Bolt travel\n(\u00b5m)"), tr("Turns"), tr("Degrees"), tr("Direction")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Its minimum width holds every column (ShowSchedule).
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    turns_->AddSeries(tr("Turns"), Turns);
    thickness_->AddSeries(tr("Measured"), MeasuredColour, Qt::DashLine);
    thickness_->AddSeries(tr("Predicted after the turns"), PredictedColour);
    thickness_->AddSeries(tr("Target"), TargetColour, Qt::DotLine);
    for (LiveChartView* chart : {turns_, thickness_}) ApplyChartTheme(*chart);
    thickness_->hide();

    auto* charts = new QVBoxLayout;
    charts->addWidget(turns_, 1);
    charts->addWidget(thickness_, 1);
    auto* results = new QHBoxLayout;
    results->addWidget(table_, 4);
    results->addLayout(charts, 5);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(profileRow);
    layout->addWidget(profileProblem_);
    layout->addWidget(staleNote_);
    layout->addWidget(summary_);
    layout->addLayout(results, 1);
}

void BoltsPanel::ShowOptions(const Document& document) {
    for (auto it = edits_.begin(); it != edits_.end(); ++it) {
        const QString text = document.Text(it.key());
        if (it.value()->text() != text) it.value()->setText(text);
    }
    const QString file = document.Text(keys::BoltMeasuredFile);
    profile_->setText(file.isEmpty() ? tr("No measured profile: the turns for uniform outflow.")
                                     : tr("Measured profile: %1").arg(file));
    clear_->setEnabled(!file.isEmpty());
}

void BoltsPanel::SetStale(bool stale, const QString& reason) {
    // Only a schedule on show can be stale.
    stale_ = stale && schedule_.has_value();
    staleNote_->setText(
        schedule_ ? tr("Stale: the schedule shows the last usable input. %1").arg(reason) : reason);
    staleNote_->setVisible(stale);
    table_->setEnabled(!stale_);
    // The summary's figures are the faded schedule's.
    summary_->setEnabled(!stale_);
    for (LiveChartView* chart : {turns_, thickness_}) chart->SetStale(stale_);
}

void BoltsPanel::Update(const Document& document, const std::optional<Project>& project,
                        const QString& why) {
    std::vector<double> ratios;
    QHash<QString, QString> problems;
    BoltSettings settings = SettingsOf(document, ratios, problems);
    const auto mark = [&] {
        for (auto it = edits_.begin(); it != edits_.end(); ++it) {
            const QString reason = problems.value(it.key());
            it.value()->setStyleSheet(reason.isEmpty() ? QString() : RedFrame);
            it.value()->setToolTip(reason);
            it.value()->setProperty("problem", reason);
            problems_.value(it.key())->setText(reason);
            problems_.value(it.key())->setVisible(!reason.isEmpty());
        }
    };
    const QString file = document.Text(keys::BoltMeasuredFile);
    QString profileProblem;
    std::vector<ProfilePoint> points;
    if (!file.isEmpty()) {
        const QString readProblem = document.Text(keys::BoltMeasuredProblem);
        if (!readProblem.isEmpty()) {
            profileProblem = tr("%1: the file %2").arg(file, readProblem);
        } else {
            try {
                const QByteArray bytes = document.Value(keys::BoltMeasuredText).toByteArray();
                points = ReadThicknessProfile(
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            } catch (const BoltInputError& e) {
                profileProblem = tr("%1: %2").arg(file, QString::fromStdString(e.what()));
            }
        }
    }
    const auto showProfileProblem = [&] {
        profileProblem_->setText(profileProblem);
        profileProblem_->setVisible(!profileProblem.isEmpty());
    };
    mark();
    showProfileProblem();
    if (!problems.isEmpty() || !profileProblem.isEmpty()) {
        QStringList names;
        for (const FieldRow& row : Fields) {
            if (problems.contains(row.Key)) names << tr(row.Label);
        }
        if (!profileProblem.isEmpty()) names << tr("the measured profile");
        SetStale(true, tr("Mend: %1.").arg(names.join(", ")));
        return;
    }
    if (!project) {
        SetStale(true, why);
        return;
    }
    if (HasProfiles(*project)) {
        SetStale(true, tr("No schedule: the bolts take the die of the fields' tapers, as "
                          "corvalith-cli bolts takes a data file; the die's own segment "
                          "profiles (an applied design) cannot go into it. Straight tapers "
                          "(in the inputs) bring it back."));
        return;
    }
    // The command line's calculation for bolts: every settlement converged
    // to 1e-10, the project's melt.
    RunOptions options;
    options.Converged = true;
    options.Fluid.Model = GeneralizedMeltOf(project->Melt);
    const RunOutcome calculation = CalculateFields(ProjectFieldTexts(*project), 1, '.', options);
    if (calculation.ExitCode != ExitDone) {
        QStringList messages;
        for (const std::string& m : calculation.Messages) messages << QString::fromStdString(m);
        SetStale(true, tr("No schedule: the calculation stopped: %1").arg(messages.join(' ')));
        return;
    }
    const ProblemData& adjusted = calculation.Record.End;
    const double dieLengthMm = adjusted.DieLength * 10.0;
    try {
        const std::size_t bolts =
            BoltPositions(settings.FirstMm, settings.PitchMm, dieLengthMm).size();
        if (!ratios.empty()) {
            settings.Influence = NeighbourInfluence(bolts, ratios);
            settings.InfluenceSource =
                tr("%1 %2")
                    .arg(Label(keys::BoltNeighbour), document.Text(keys::BoltNeighbour))
                    .toStdString();
        }
        BoltSchedule schedule = ComputeBoltSchedule(adjusted, settings);
        std::optional<MappedProfile> mapped;
        if (!points.empty()) {
            std::vector<double> x;
            for (const BoltRow& row : schedule.Rows) x.push_back(row.XMm);
            try {
                mapped = MapProfile(points, SheetMap{}, schedule.MiddleMm, dieLengthMm, x);
            } catch (const BoltInputError& e) {
                profileProblem = tr("%1: %2").arg(file, QString::fromStdString(e.what()));
                showProfileProblem();
                SetStale(true, tr("Mend: the measured profile."));
                return;
            }
        }
        const BoltNetwork network = NetworkFor(adjusted, options.Fluid.Model);
        std::optional<MeasuredSchedule> measured;
        PredictedOutflow predicted;
        if (mapped) {
            measured = ScheduleForMeasured(schedule, network, mapped->DeviationPercent, {},
                                           settings.MinTurn);
            predicted = measured->Predicted;
        } else {
            predicted = PredictOutflow(schedule, network, settings.MinTurn, true);
        }
        schedule_ = std::move(schedule);
        predicted_ = std::move(predicted);
        measured_ = std::move(measured);
        leadMm_ = settings.LeadMm;
    } catch (const BoltInputError& e) {
        const QString reason = QString::fromStdString(e.what());
        // A coupling the solve refuses is the coupling field's fault.
        if (!ratios.empty() && reason.contains(Label(keys::BoltNeighbour))) {
            problems.insert(keys::BoltNeighbour, reason);
            mark();
            SetStale(true, tr("Mend: %1.").arg(Label(keys::BoltNeighbour)));
        } else {
            SetStale(true, tr("No schedule: %1").arg(reason));
        }
        return;
    } catch (const SensitivityNotSettled& e) {
        SetStale(true, tr("No schedule: %1").arg(QString::fromStdString(e.what())));
        return;
    } catch (const CalculationError& e) {
        SetStale(true, tr("No schedule: %1").arg(QString::fromStdString(e.BoxText())));
        return;
    }
    SetStale(false, {});
    ShowSchedule();
}

void BoltsPanel::ShowSchedule() {
    const BoltSchedule& schedule = *schedule_;
    table_->setRowCount(static_cast<int>(schedule.Rows.size()));
    std::vector<double> x;
    std::vector<double> turns;
    for (std::size_t i = 0; i < schedule.Rows.size(); ++i) {
        const BoltRow& r = schedule.Rows[i];
        const QString cells[] = {QString::number(r.Bolt),   Fixed(r.XMm, 1),
                                 Fixed(r.ChangeUm, 1),      Fixed(r.Turns * leadMm_ * 1000.0, 1),
                                 Fixed(r.Turns, 3),         Fixed(r.Degrees, 0),
                                 DirectionText(r.Direction)};
        for (int c = 0; c < 7; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c < 6) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(static_cast<int>(i), c, item);
        }
        x.push_back(r.XMm);
        turns.push_back(r.Turns);
    }
    // The whole table in view, no sideways scrolling.
    table_->resizeColumnsToContents();
    int columns = 0;
    for (int c = 0; c < table_->columnCount(); ++c)
        columns += std::max(table_->columnWidth(c), table_->horizontalHeader()->sectionSizeHint(c));
    table_->setMinimumWidth(columns + table_->verticalScrollBar()->sizeHint().width() +
                            2 * table_->frameWidth());
    turns_->SetPoints(0, x, turns);
    const double lengthMm =
        schedule.MiddleMm.empty() ? 0.0 : schedule.MiddleMm.back() + schedule.MiddleMm.front();
    turns_->FitAxes(0.0, std::max(lengthMm, x.empty() ? 0.0 : x.back()), 0.1);
    thickness_->setVisible(measured_.has_value());
    if (measured_) {
        thickness_->SetPoints(0, schedule.MiddleMm, measured_->MeasuredPercent);
        thickness_->SetPoints(1, schedule.MiddleMm, measured_->PredictedPercent);
        thickness_->SetPoints(2, schedule.MiddleMm, measured_->TargetPercent);
        thickness_->FitAxes(0.0, lengthMm, 0.1);
        summary_->setText(
            tr("%1 bolts. Largest deviation from the target thickness: %2 % "
               "measured, %3 % predicted after the turns.")
                .arg(schedule.Rows.size())
                .arg(Fixed(measured_->MeasuredLargest, 3), Fixed(measured_->PredictedLargest, 3)));
    } else {
        summary_->setText(tr("%1 bolts. Predicted after the turns (a forward run of the "
                             "converged network): largest deviation %2 % of the mean outflow, "
                             "at segment %3.")
                              .arg(schedule.Rows.size())
                              .arg(Fixed(predicted_->LargestPercent, 3))
                              .arg(predicted_->LargestSegment));
    }
}

}  // namespace corvalith
