#include "workbench/ThermalPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

#include "charts/LiveChart.h"
#include "report/Chars.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"
#include "thermal/ZoneFile.h"
#include "workbench/AnalysePanel.h"
#include "workbench/Document.h"
#include "workbench/ZoneChart.h"

namespace corvalith {

namespace {

struct HeatField {
    const char* Key;
    const char* Label;
    double Default;
    double Low;
    double High;
};
const HeatField HeatFields[] = {
    {keys::Density, "Density (kg/m3)", DefaultDensity, 1.0, 1e5},
    {keys::HeatCapacity, "Heat capacity (J/(kg.K))", DefaultHeatCapacity, 1.0, 1e5},
    {keys::Conductivity, "Conductivity (W/(m.K))", DefaultConductivity, 1e-4, 1e3},
};

const char* const WallModes[] = {"uniform", "adiabatic", "zones"};

QString Shortest(double value) {
    char buffer[64];
    const auto end = ShortestChars(buffer, buffer + sizeof buffer, value).ptr;
    return QString::fromLatin1(buffer, static_cast<int>(end - buffer));
}

std::optional<double> Read(const QString& text, double low, double high, QString& problem) {
    try {
        const double value = TextToReal(text.trimmed().toStdString(), '.');
        if (value >= low && value <= high) return value;
        problem = QObject::tr("Enter a value from %1 to %2.").arg(low).arg(high);
    } catch (const CalculationError&) {
        problem = QObject::tr("Enter a number.");
    }
    return std::nullopt;
}

// The zones of one body checked as the project file checks them.
QString ZonesProblem(const QList<double>& edges, const QList<double>& setPoints) {
    if (setPoints.isEmpty() || edges.size() != setPoints.size() + 1)
        return QObject::tr("Each zone needs a from and a to edge and a set point.");
    for (qsizetype i = 0; i < setPoints.size(); ++i) {
        if (!(setPoints[i] >= LowestSetPoint && setPoints[i] <= HighestSetPoint))
            return QObject::tr("Zone %1: the set point must lie in [-50, 500] \u00b0C.").arg(i + 1);
        if (!(edges[i + 1] > edges[i]))
            return QObject::tr("Zone %1: its edges must ascend.").arg(i + 1);
    }
    return {};
}

const char* const EdgeKeys[] = {keys::ManifoldEdges, keys::LipEdges};
const char* const SetPointKeys[] = {keys::ManifoldSetPoints, keys::LipSetPoints};

}  // namespace

// The zone table's cell editor: Ctrl+Z takes back typing not yet entered,
// else it goes to the document's undo, as in every other field; an editor
// open when the document changes under it is closed without entering.
class ZoneCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor_ = editor;
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QStyledItemDelegate::setEditorData(editor, index);
        if (const auto* line = qobject_cast<QLineEdit*>(editor)) entered_ = line->text();
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        entering_ = true;
        QStyledItemDelegate::setModelData(editor, model, index);
        entering_ = false;
    }
    void DropEditor() {
        if (editor_ && !entering_) emit closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
    }
    QWidget* OpenEditor() const { return editor_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* line = qobject_cast<QLineEdit*>(object);
        if (line != nullptr &&
            (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool undo = key->matches(QKeySequence::Undo);
            if (undo || key->matches(QKeySequence::Redo)) {
                if (undo && line->text() != entered_) {
                    if (event->type() == QEvent::ShortcutOverride) {
                        event->accept();
                    } else {
                        emit closeEditor(line, QAbstractItemDelegate::RevertModelCache);
                    }
                    return true;
                }
                // Not taken by the cell: the window's Undo and Redo get it.
                if (event->type() == QEvent::ShortcutOverride) event->ignore();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    mutable QPointer<QWidget> editor_;
    mutable QString entered_;
    mutable bool entering_ = false;
};

std::optional<ProjectThermal> ThermalOfValues(const Document& document,
                                              QHash<QString, QString>& shown) {
    QHash<QString, QString> problems;
    ProjectThermal thermal;
    thermal.On = document.Value(keys::ThermalOn).toBool();
    thermal.Walls = document.Text(keys::ThermalWalls).toStdString();
    if (thermal.Walls.empty()) thermal.Walls = "uniform";
    QString problem;
    if (thermal.Walls == "uniform") {
        if (const auto value = Read(document.Text(keys::WallTemperature), LowestSetPoint,
                                    HighestSetPoint, problem)) {
            thermal.WallTemperature = *value;
        } else {
            problems.insert(keys::WallTemperature, problem);
        }
    }
    for (const HeatField& field : HeatFields) {
        const QString text = document.Text(field.Key);
        double value = field.Default;
        if (!text.trimmed().isEmpty()) {
            if (const auto read = Read(text, field.Low, field.High, problem)) {
                value = *read;
            } else {
                problems.insert(field.Key, problem);
            }
        }
        if (field.Key == keys::Density) thermal.Density = value;
        if (field.Key == keys::HeatCapacity) thermal.HeatCapacity = value;
        if (field.Key == keys::Conductivity) thermal.Conductivity = value;
    }
    ProjectZones* zones[] = {&thermal.Manifold, &thermal.Lip};
    for (int body = 0; body < 2; ++body) {
        const auto edges = document.Value(EdgeKeys[body]).value<QList<double>>();
        const auto setPoints = document.Value(SetPointKeys[body]).value<QList<double>>();
        zones[body]->Edges.assign(edges.begin(), edges.end());
        zones[body]->SetPoints.assign(setPoints.begin(), setPoints.end());
        if (thermal.Walls == "zones") {
            if (const QString wrong = ZonesProblem(edges, setPoints); !wrong.isEmpty())
                problems.insert(EdgeKeys[body], wrong);
        }
    }
    // Switched off, the settings stay in the project unless they are the defaults or
    // cannot be used; nothing of them then blocks the calculation.
    if (!thermal.On) {
        ProjectThermal off;
        off.On = false;
        if (!problems.isEmpty() || thermal == off) return std::nullopt;
        return thermal;
    }
    shown.insert(problems);
    return thermal;
}

void AddThermalValues(const Project& project, QHash<QString, QVariant>& values) {
    const ProjectThermal thermal = project.Thermal.value_or(ProjectThermal{});
    values.insert(keys::ThermalOn, DieTemperaturesOn(project));
    values.insert(keys::ThermalWalls, QString::fromStdString(thermal.Walls));
    values.insert(keys::WallTemperature, Shortest(thermal.WallTemperature));
    values.insert(keys::Density, Shortest(thermal.Density));
    values.insert(keys::HeatCapacity, Shortest(thermal.HeatCapacity));
    values.insert(keys::Conductivity, Shortest(thermal.Conductivity));
    const ProjectZones* zones[] = {&thermal.Manifold, &thermal.Lip};
    for (int body = 0; body < 2; ++body) {
        values.insert(EdgeKeys[body], QVariant::fromValue(ToList(zones[body]->Edges)));
        values.insert(SetPointKeys[body], QVariant::fromValue(ToList(zones[body]->SetPoints)));
    }
}

ThermalPanel::ThermalPanel(QWidget* parent)
    : QWidget(parent),
      enabled_(new QCheckBox(tr("Calculate with die &temperatures"))),
      walls_(new QComboBox),
      zones_(new QTableWidget(0, 4)),
      exit_(new LiveChartView("thermalExit", tr("Melt temperature at the exit"),
                              tr("Position (cm)"), tr("Temperature (\u00b0C)"))),
      manifold_(new LiveChartView("thermalManifold", tr("Melt temperature along the manifold"),
                                  tr("Position (cm)"), tr("Temperature (\u00b0C)"))),
      zoneChart_(new ZoneChartView),
      cellDelegate_(new ZoneCellDelegate(this)),
      summary_(new QLabel),
      staleNote_(new QLabel),
      problem_(new QLabel) {
    setObjectName("thermalPanel");
    enabled_->setObjectName("thermalOn");
    walls_->setObjectName("thermalWalls");
    walls_->addItems({tr("One wall temperature"), tr("Insulated (adiabatic)"), tr("Heater zones")});
    zones_->setObjectName("thermalZones");
    zones_->setHorizontalHeaderLabels(
        {tr("Body"), tr("From (mm)"), tr("To (mm)"), tr("Set point (\u00b0C)")});
    zones_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    zones_->verticalHeader()->setVisible(false);
    zones_->setItemDelegate(cellDelegate_);
    summary_->setObjectName("thermalSummary");
    summary_->setWordWrap(true);
    staleNote_->setObjectName("thermalStale");
    staleNote_->setWordWrap(true);
    staleNote_->setStyleSheet(QStringLiteral("color: #d62728;"));
    staleNote_->hide();
    problem_->setObjectName("thermalProblem");
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #d62728;"));
    problem_->hide();

    auto* form = new QFormLayout;
    const auto addEdit = [&](const QString& key, const QString& label) {
        auto* edit = new QLineEdit;
        edit->setObjectName(key);
        edits_.insert(key, edit);
        form->addRow(label, edit);
        connect(edit, &QLineEdit::textEdited, this,
                [this, key](const QString& text) { emit Edited(key, text); });
    };
    addEdit(keys::Temperature, tr("Melt temperature at the inlet (\u00b0C)"));
    form->addRow(tr("Walls"), walls_);
    addEdit(keys::WallTemperature, tr("Wall temperature (\u00b0C)"));
    for (const HeatField& field : HeatFields) addEdit(field.Key, tr(field.Label));

    auto* addZone = new QPushButton(tr("&Split zone"));
    addZone->setObjectName("thermalSplitZone");
    auto* removeZone = new QPushButton(tr("&Merge with next"));
    removeZone->setObjectName("thermalMergeZone");
    auto* zoneButtons = new QHBoxLayout;
    zoneButtons->addWidget(addZone);
    zoneButtons->addWidget(removeZone);
    zoneButtons->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(enabled_);
    left->addLayout(form);
    left->addWidget(zones_);
    left->addLayout(zoneButtons);
    left->addWidget(problem_);

    auto* charts = new QVBoxLayout;
    charts->addWidget(summary_);
    charts->addWidget(staleNote_);
    charts->addWidget(zoneChart_, 1);
    charts->addWidget(exit_, 1);
    charts->addWidget(manifold_, 1);
    exit_->AddSeries(tr("Exit"), QColor("#d62728"));
    exit_->AddSeries(tr("Lip wall"), QColor("#7f7f7f"), Qt::DashLine);
    manifold_->AddSeries(tr("Manifold"), QColor("#1f77b4"));
    manifold_->AddSeries(tr("Manifold wall"), QColor("#7f7f7f"), Qt::DashLine);
    for (LiveChartView* chart : {exit_, manifold_, static_cast<LiveChartView*>(zoneChart_)})
        ApplyChartTheme(*chart);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(charts, 3);

    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_)
            emit Changed({{keys::ThermalOn, on}},
                         on ? tr("Die temperatures on") : tr("Die temperatures off"));
    });
    connect(walls_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (showing_ || index < 0) return;
        QHash<QString, QVariant> values{{keys::ThermalWalls, QString(WallModes[index])}};
        // Zones chosen for the first time: four per body at the wall temperature.
        if (index == 2 && setPoints_[0].isEmpty() && setPoints_[1].isEmpty()) {
            const double width = property("dieWidthMm").toDouble();
            QString problem;
            const double wall = Read(edits_.value(keys::WallTemperature)->text(), LowestSetPoint,
                                     HighestSetPoint, problem)
                                    .value_or(220.0);
            QList<double> edges, points;
            for (int k = 0; k <= 4; ++k) edges << width * k / 4.0;
            for (int k = 0; k < 4; ++k) points << wall;
            for (int body = 0; body < 2; ++body) {
                values.insert(EdgeKeys[body], QVariant::fromValue(edges));
                values.insert(SetPointKeys[body], QVariant::fromValue(points));
            }
        }
        emit Changed(values, tr("Walls: %1").arg(walls_->currentText()));
    });
    connect(zones_, &QTableWidget::cellChanged, this, &ThermalPanel::ZoneCellEdited);
    connect(zoneChart_, &ZoneChartView::Dragged, this,
            [this](int body, const QList<double>& edges, const QList<double>& points, bool edge,
                   int index) {
                const QString name = body == 0 ? tr("manifold") : tr("lip");
                if (edge) {
                    emit Dragged(EdgeKeys[body], QVariant::fromValue(edges),
                                 tr("Drag the %1 edge between zones %2 and %3")
                                     .arg(name)
                                     .arg(index)
                                     .arg(index + 1));
                } else {
                    emit Dragged(SetPointKeys[body], QVariant::fromValue(points),
                                 tr("Drag the set point of %1 zone %2").arg(name).arg(index + 1));
                }
            });
    connect(zoneChart_, &ZoneChartView::DragFinished, this, &ThermalPanel::DragFinished);
    connect(addZone, &QPushButton::clicked, this, &ThermalPanel::AddZone);
    connect(removeZone, &QPushButton::clicked, this, &ThermalPanel::RemoveZone);
}

void ThermalPanel::ShowValues(const Document& document) {
    showing_ = true;
    const bool on = document.Value(keys::ThermalOn).toBool();
    enabled_->setChecked(on);
    QString mode = document.Text(keys::ThermalWalls);
    int index = 0;
    for (int k = 0; k < 3; ++k)
        if (mode == QLatin1String(WallModes[k])) index = k;
    walls_->setCurrentIndex(index);
    for (auto it = edits_.begin(); it != edits_.end(); ++it) {
        const QString text = document.Text(it.key());
        if (it.value()->text() != text) it.value()->setText(text);
        it.value()->setEnabled(on);
    }
    walls_->setEnabled(on);
    edits_.value(keys::WallTemperature)->setEnabled(on && index == 0);
    QString problem;
    const auto length = Read(document.Text("dieLength"), 1e-9, 1e9, problem);
    setProperty("dieWidthMm", 10.0 * length.value_or(32.5));
    int rows = 0;
    for (int body = 0; body < 2; ++body) {
        edges_[body] = document.Value(EdgeKeys[body]).value<QList<double>>();
        setPoints_[body] = document.Value(SetPointKeys[body]).value<QList<double>>();
        rows += static_cast<int>(setPoints_[body].size());
    }
    // The document changed under an open cell: its typing is not entered.
    cellDelegate_->DropEditor();
    zones_->setRowCount(rows);
    int row = 0;
    for (int body = 0; body < 2; ++body) {
        for (qsizetype k = 0; k < setPoints_[body].size(); ++k, ++row) {
            const auto cell = [&](int column, const QString& text, bool editable) {
                auto* item = new QTableWidgetItem(text);
                if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                item->setData(Qt::UserRole, body);
                item->setData(Qt::UserRole + 1, static_cast<int>(k));
                zones_->setItem(row, column, item);
            };
            cell(0, body == 0 ? tr("manifold") : tr("lip"), false);
            cell(1, k < edges_[body].size() ? Shortest(edges_[body][k]) : QString(), true);
            cell(2, k + 1 < edges_[body].size() ? Shortest(edges_[body][k + 1]) : QString(), true);
            cell(3, Shortest(setPoints_[body][k]), true);
        }
    }
    zones_->setEnabled(on && index == 2);
    const double widthMm = property("dieWidthMm").toDouble();
    if (index == 2) {
        zoneChart_->SetZones(edges_, setPoints_, widthMm);
    } else {
        // One wall temperature is one zone per body; insulated walls have none.
        QString wrong;
        const auto wall =
            Read(document.Text(keys::WallTemperature), LowestSetPoint, HighestSetPoint, wrong);
        const QList<double> edges[2] = {{0.0, widthMm}, {0.0, widthMm}};
        QList<double> points[2];
        if (on && index == 0 && wall) points[0] = points[1] = {*wall};
        zoneChart_->SetZones(edges, points, widthMm);
    }
    zoneChart_->SetEditable(on && index == 2);
    showing_ = false;
}

void ThermalPanel::ZoneCellEdited(int row, int column) {
    if (showing_) return;
    QTableWidgetItem* item = zones_->item(row, column);
    if (item == nullptr || column == 0) return;
    const int body = item->data(Qt::UserRole).toInt();
    const int k = item->data(Qt::UserRole + 1).toInt();
    QString problem;
    const auto value = Read(item->text(), -1e6, 1e6, problem);
    if (!value) {
        // Not a number: the cell goes back to the value it had.
        showing_ = true;
        item->setText(column == 3 ? Shortest(setPoints_[body].value(k))
                                  : Shortest(edges_[body].value(column == 1 ? k : k + 1)));
        showing_ = false;
        problem_->setText(tr("A zone cell takes a number."));
        problem_->show();
        return;
    }
    QList<double> edges = edges_[body];
    QList<double> points = setPoints_[body];
    if (column == 3) {
        points[k] = *value;
        emit Changed({{SetPointKeys[body], QVariant::fromValue(points)}},
                     tr("Set point of zone %1").arg(k + 1));
    } else {
        const qsizetype edge = column == 1 ? k : k + 1;
        if (edge < edges.size()) edges[edge] = *value;
        emit Changed({{EdgeKeys[body], QVariant::fromValue(edges)}},
                     tr("Edge of zone %1").arg(k + 1));
    }
}

std::optional<std::pair<int, int>> ThermalPanel::CurrentZone() const {
    const int row = zones_->currentRow();
    const QTableWidgetItem* item = zones_->item(row < 0 ? 0 : row, 0);
    if (item == nullptr) return std::nullopt;
    return std::pair{item->data(Qt::UserRole).toInt(), item->data(Qt::UserRole + 1).toInt()};
}

void ThermalPanel::AddZone() {
    const auto zone = CurrentZone();
    if (!zone) return;
    const auto [body, k] = *zone;
    QList<double> edges = edges_[body];
    QList<double> points = setPoints_[body];
    if (k + 1 >= edges.size()) return;
    edges.insert(k + 1, 0.5 * (edges[k] + edges[k + 1]));
    points.insert(k, points[k]);
    emit Changed({{EdgeKeys[body], QVariant::fromValue(edges)},
                  {SetPointKeys[body], QVariant::fromValue(points)}},
                 tr("Split zone %1").arg(k + 1));
}

void ThermalPanel::RemoveZone() {
    const auto zone = CurrentZone();
    if (!zone) return;
    const auto [body, k] = *zone;
    QList<double> edges = edges_[body];
    QList<double> points = setPoints_[body];
    if (k + 1 >= points.size()) return;
    edges.removeAt(k + 1);
    points.removeAt(k + 1);
    emit Changed({{EdgeKeys[body], QVariant::fromValue(edges)},
                  {SetPointKeys[body], QVariant::fromValue(points)}},
                 tr("Merge zone %1").arg(k + 1));
}

void ThermalPanel::MarkProblems(const QHash<QString, QString>& problems) {
    for (auto it = edits_.begin(); it != edits_.end(); ++it) {
        const QString reason = problems.value(it.key());
        it.value()->setStyleSheet(reason.isEmpty() ? QString()
                                                   : QStringLiteral("border: 2px solid #d62728;"));
        it.value()->setToolTip(reason);
        it.value()->setProperty("problem", reason);
    }
    QStringList zones;
    for (const char* key : EdgeKeys)
        if (problems.contains(key))
            zones << (key == keys::ManifoldEdges ? tr("Manifold zones: ") : tr("Lip zones: ")) +
                         problems.value(key);
    problem_->setText(zones.join('\n'));
    problem_->setVisible(!zones.isEmpty());
}

void ThermalPanel::ShowResults(const ThermalEvaluation& evaluation, double dieLengthCm) {
    hasResults_ = true;
    const ThermalRecord& t = *evaluation.Run.Record.Thermal;
    const ThermalNetwork& end = t.End;
    const std::size_t n = end.Segments.size();
    std::vector<double> x(n), exit(n), wall(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = dieLengthCm * (static_cast<double>(i) + 0.5) / static_cast<double>(n);
        exit[i] = end.Segments[i].Exit[2];
        wall[i] = end.Segments[i].Wall[2];
    }
    const bool adiabatic = t.Input.Walls.Adiabatic;
    exit_->SetPoints(0, x, exit);
    exit_->SetPoints(1, x, wall);
    exit_->SetSeriesVisible(1, !adiabatic);
    exit_->FitAxes(0.0, dieLengthCm, 1.0);
    const std::size_t nodes = end.NodeTemperature.size();
    std::vector<double> xs(nodes), pieceWall(nodes);
    for (std::size_t k = 0; k < nodes; ++k) {
        xs[k] =
            nodes > 1 ? dieLengthCm * static_cast<double>(k) / static_cast<double>(nodes - 1) : 0.0;
        pieceWall[k] = t.Input.Walls.Manifold.At(10.0 * xs[k]);
    }
    manifold_->SetPoints(0, xs, end.NodeTemperature);
    manifold_->SetPoints(1, xs, pieceWall);
    manifold_->SetSeriesVisible(1, !adiabatic);
    manifold_->FitAxes(0.0, dieLengthCm, 1.0);
    double low = 1e300, high = -1e300;
    for (const double v : exit) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    summary_->setText(
        tr("Inlet pressure %1 MPa (isothermal at %2 \u00b0C: %3 MPa); exit temperatures "
           "%4 to %5 \u00b0C; %6 passes.")
            .arg(end.Network.NodePressure[0] / 1e6, 0, 'f', 4)
            .arg(t.Input.InletTemperature)
            .arg(t.IsothermalInletPressureEnd / 1e6, 0, 'f', 4)
            .arg(low, 0, 'f', 2)
            .arg(high, 0, 'f', 2)
            .arg(end.Passes));
}

void ThermalPanel::SetStale(bool stale, const QString& reason) {
    stale_ = stale;
    staleNote_->setStyleSheet(QStringLiteral("color: #d62728;"));
    staleNote_->setText(stale ? tr("Stale: %1").arg(reason) : QString());
    staleNote_->setVisible(stale && !reason.isEmpty());
    exit_->SetStale(stale);
    manifold_->SetStale(stale);
}

void ThermalPanel::SetOff() {
    stale_ = hasResults_;
    staleNote_->setStyleSheet(QString());
    staleNote_->setText(
        hasResults_ ? tr("Die temperatures are off; the charts show the last ones calculated.")
                    : tr("Die temperatures are off: tick \u201cCalculate with die "
                         "temperatures\u201d to calculate them."));
    staleNote_->setVisible(true);
    exit_->SetStale(hasResults_);
    manifold_->SetStale(hasResults_);
}

}  // namespace corvalith
