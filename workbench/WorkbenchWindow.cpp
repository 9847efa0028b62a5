/*
 * Holds the workbench's main window: the input fields on the left, the tabbed panels on the right,
 * with one document and one undo stack behind them. What a panel sends becomes a command on the
 * undo stack, the command sets the document's values, and the document's change signal leads to
 * OnChanged, which fills the panels again and recalculates. The last finished evaluation is kept
 * together with the project it belongs to, so failed input leaves old results in view, marked
 * stale. Opening, saving, importing and exporting go through the injected dialogs, and most files
 * are written through WriteFile.
 */
#include "workbench/WorkbenchWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <iterator>

#include "charts/LiveChart.h"
#include "datafile/DataFile.h"
#include "fluid/Materials.h"
#include "project/ThermalEvaluation.h"
#include "report/InputFile.h"
#include "report/ReportStore.h"
#include "workbench/AnalysePanel.h"
#include "workbench/BoltsPanel.h"
#include "workbench/DesignPanel.h"
#include "workbench/InputPanel.h"
#include "workbench/SweepPanel.h"
#include "workbench/ThermalPanel.h"

namespace corvalith {

namespace {

constexpr int MaxRecentFiles = 8;
// A data file is well under a kilobyte; more than this is not one.
constexpr std::size_t MaxProjectBytes = 16 * 1024 * 1024;
const QString ProjectFilter = QObject::tr("Workbench projects (*.cvproj *.json)");
const QString DataFileFilter = QObject::tr("Data files (*.txt *.dat);;All files (*)");
// The classic window's dialog lists *.txt only: what the workbench writes
// is offered under that name.
const QString DataFileSaveFilter = QObject::tr("Data files (*.txt);;All files (*)");

// Collects the messages of the data file reader and the report calculation instead of showing them
// one by one; the caller joins the texts into a single error box, and drops them when the work
// succeeds.
class RecordedMessages final : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { Texts << QString::fromStdString(text); }
    QStringList Texts;
};

const QString ProfileFilter = QObject::tr("Thickness profiles (*.csv *.txt *.tsv);;All files (*)");

// One name per tab, in the order the constructor adds the tabs: ShowPanel uses the index found
// here as the tab index. A tab added or moved there has to be added or moved here too.
const char* const PanelNames[] = {"analyse", "design", "sweep", "bolts", "temperatures"};

// The line a refused data file goes wrong in: the classic window's
// message names none.
QString DataLineProblem(const DataLines& lines, std::size_t bytes) {
    // Checked first, since an oversized file is refused whatever its lines hold.
    if (bytes > DataFileByteLimit) {
        return QObject::tr("Its first %1 lines take more than %2 bytes; a data file's take far "
                           "fewer.")
            .arg(DataLineCount)
            .arg(DataFileByteLimit);
    }
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].find('=') != std::string::npos) continue;
        const QString label = k < FieldLabels.size() ? QString::fromLatin1(FieldLabels[k])
                                                     : QStringLiteral("Viscosity Unit");
        return QObject::tr("Line %1 has no \"=\"; it takes \"%2 = value\".")
            .arg(k + 1)
            .arg(label);
    }
    // Reached when each line has its "=": what is left to name is the unit line, which is the last
    // one and takes only 0 or 1.
    return QObject::tr("Line %1, Viscosity Unit, takes 0 (gf\u00b7s/cm\u00b2) or 1 (Pa\u00b7s).")
        .arg(DataLineCount);
}

}  // namespace

// Builds the window in an order that matters: panels and default values first, then the
// connections, then materials, menus and the first calculation. The sweep panel gets callbacks
// rather than values, so it asks for the project and the material as they are at the moment it
// needs them.
WorkbenchWindow::WorkbenchWindow(std::unique_ptr<WorkbenchDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(std::move(dialogs)),
      inputs_(new InputPanel),
      analyse_(new AnalysePanel),
      sweep_(new SweepPanel([this] { return CurrentProject(); },
                            [this]() -> std::optional<Material> {
                                // The callback hands out a copy, so the sweep does not hold a
                                // pointer into the document's material list. No current material
                                // gives nullopt.
                                const Material* material = document_.CurrentMaterial();
                                if (material == nullptr) return std::nullopt;
                                return *material;
                            })),
      design_(new DesignPanel),
      bolts_(new BoltsPanel),
      panels_(new QTabWidget),
      thermal_(new ThermalPanel) {
    setObjectName("workbench");
    auto* scroll = new QScrollArea;
    scroll->setWidget(inputs_);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMinimumWidth(inputs_->sizeHint().width() + 24);

    panels_->setObjectName("panels");
    panels_->addTab(analyse_, tr("&Analyse"));
    panels_->addTab(design_, tr("&Design"));
    panels_->addTab(sweep_, tr("S&weep"));
    panels_->addTab(bolts_, tr("&Bolts"));
    // Set straight on the document, not through Change: the defaults are no undo step and leave
    // the stack clean. The document's change signal is not connected yet, so the bolts panel is
    // filled by hand on the next line.
    document_.SetValues(BoltsPanel::DefaultValues());
    bolts_->ShowOptions(document_);
    panels_->addTab(thermal_, tr("&Temperatures"));

    auto* splitter = new QSplitter;
    splitter->addWidget(scroll);
    splitter->addWidget(panels_);
    // Extra width goes to the panels; the input fields keep theirs.
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    connect(inputs_, &InputPanel::Edited, this,
            [this](const QString& key, const QVariant& value) { Edit(key, value); });
    // Empty lists stand for straight tapers. The three profiles are cleared in one Change, so a
    // single undo brings them all back.
    connect(inputs_, &InputPanel::StraightTapersRequested, this, [this] {
        Change({{keys::ProfileSlit1, QVariant::fromValue(QList<double>())},
                {keys::ProfileRadius, QVariant::fromValue(QList<double>())},
                {keys::ProfilePiece, QVariant::fromValue(QList<double>())}},
               tr("Straight tapers"));
    });
    connect(design_, &DesignPanel::Edited, this,
            [this](const QString& key, const QVariant& value) { Edit(key, value); });
    // Takes over the designed profiles for slit length, manifold radius and piece length in one
    // step, so the die never stands with only some of them applied.
    connect(design_, &DesignPanel::ApplyRequested, this, [this](const SegmentProfiles& profiles) {
        Change({{keys::ProfileSlit1, QVariant::fromValue(ToList(profiles.Slit1Length))},
                {keys::ProfileRadius, QVariant::fromValue(ToList(profiles.ManifoldRadius))},
                {keys::ProfilePiece, QVariant::fromValue(ToList(profiles.ManifoldPieceLength))}},
               tr("Apply the design"));
    });
    connect(bolts_, &BoltsPanel::Edited, this,
            [this](const QString& key, const QVariant& value) { Edit(key, value); });
    connect(bolts_, &BoltsPanel::ImportRequested, this, [this] {
        const QString path = dialogs_->OpenFile(this, tr("Import a measured thickness profile"),
                                                StartFolder(), ProfileFilter);
        if (!path.isEmpty()) ImportProfile(path);
    });
    // File name, content and problem text belong together and are cleared together; a problem left
    // behind would describe a file that is no longer there.
    connect(bolts_, &BoltsPanel::ClearRequested, this, [this] {
        Change({{keys::BoltMeasuredFile, QString()},
                {keys::BoltMeasuredText, QByteArray()},
                {keys::BoltMeasuredProblem, QString()}},
               tr("Clear the measured profile"));
    });
    // The design and the bolts are worked out while their panel is in view.
    connect(panels_, &QTabWidget::currentChanged, this, [this] {
        // OnChanged leaves these two panels out while they are hidden, so coming into view is the
        // moment they catch up with the document.
        if (panels_->currentWidget() == design_) UpdateDesign();
        if (panels_->currentWidget() == bolts_) UpdateBolts();
    });
    // An empty name means the melt's values are typed in. Source and material change in the same
    // step, so an undo cannot leave one without the other.
    connect(inputs_, &InputPanel::MeltChosen, this, [this](const QString& material) {
        Change({{keys::MeltSource,
                 material.isEmpty() ? QStringLiteral("typed") : QStringLiteral("material")},
                {keys::Material, material}},
               material.isEmpty() ? tr("Typed melt") : tr("Melt %1").arg(material));
    });
    connect(thermal_, &ThermalPanel::Edited, this,
            [this](const QString& key, const QVariant& value) { Edit(key, value); });
    connect(thermal_, &ThermalPanel::Changed, this,
            [this](const QHash<QString, QVariant>& values, const QString& what) {
                Change(values, what);
            });
    // A drag on the zone chart recalculates at every move and is one undo step.
    connect(thermal_, &ThermalPanel::Dragged, this,
            [this](const QString& key, const QVariant& value, const QString& what) {
                // A mouse move that ends on the same value pushes nothing, which also spares a
                // recalculation.
                if (document_.Value(key) == value) return;
                undo_.push(new SetValuesCommand(document_, {{key, value}}, what, true));
            });
    connect(thermal_, &ThermalPanel::DragFinished, this, [this] {
        // At index 0 no command is applied, so there is no drag to end. Otherwise the command just
        // below the index is the latest one applied; EndTyping closes it, so the next drag on the
        // same key starts a step of its own. The stack hands commands out as const, hence the
        // cast.
        if (undo_.index() == 0) return;
        if (const auto* dragged =
                dynamic_cast<const SetValuesCommand*>(undo_.command(undo_.index() - 1)))
            const_cast<SetValuesCommand*>(dragged)->EndTyping();
    });
    // From here on a change of the document refreshes the whole window through OnChanged.
    connect(&document_, &Document::Changed, this, &WorkbenchWindow::OnChanged);
    // Comes before the fields are first shown and calculated, so that both find the materials
    // already in the document.
    LoadMaterials();
    // Keeps the title's modified mark in step with the undo stack, also when undo or redo leads
    // back to the saved state.
    connect(&undo_, &QUndoStack::cleanChanged, this, [this] { UpdateTitle(); });

    BuildMenus();
    // Needs the panels to be in the window already, since it looks for line edits among the
    // window's children.
    RouteUndoKeys();
    inputs_->Show(document_);
    thermal_->ShowValues(document_);
    Recalculate();
    sweep_->ProjectChanged();
    UpdateTitle();

    QSettings settings;
    // With nothing stored, as on a first start, restoreGeometry fails and the window gets a
    // default size.
    if (!restoreGeometry(settings.value("window/geometry").toByteArray())) resize(1280, 860);
    restoreState(settings.value("window/state").toByteArray());
    UpdateRecentMenu();
}

// The window's members, the document and the undo stack among them, are destroyed after this body,
// but the panels are child widgets and go only later, in the base class. Cutting their connections
// here is what keeps a late signal from calling Edit or Change on a document that no longer
// exists.
WorkbenchWindow::~WorkbenchWindow() {
    // A cell editor still open enters its value as the panels go, after the
    // document has gone: nothing they send may reach the window then.
    for (QObject* panel : std::initializer_list<QObject*>{inputs_, analyse_, sweep_, design_,
                                                          bolts_, thermal_})
        panel->disconnect(this);
}

// Builds the menu bar. It runs after the tabs are added, because the View menu is made from them.
// Entries that need a file name check first whether the work can be done at all, where that can be
// known, so the user is not asked for a name in vain.
void WorkbenchWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    // Adds an entry with its shortcut and slot; UnknownKey stands for no shortcut. The action is
    // returned so that a caller can set a fallback key.
    const auto add = [this](QMenu* menu, const QString& text, QKeySequence::StandardKey key,
                            auto slot) {
        QAction* action = menu->addAction(text);
        if (key != QKeySequence::UnknownKey) action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(file, tr("&New"), QKeySequence::New, [this] {
        // Asked before anything is touched: a cancel leaves the die, its path and its undo steps
        // as they were.
        if (!MayDiscard()) return;
        // A new die is a new document: every panel's settings go to their defaults.
        QHash<QString, QVariant> values = Document::ValuesOf(Project{});
        // Laid over the values of the empty project, so the bolt settings go back to their
        // defaults as well and nothing of the previous die stays.
        values.insert(BoltsPanel::ValuesOf(std::nullopt));
        // Goes through the stack so that the panels refresh in the usual way; the stack is then
        // cleared, which makes the new die clean and keeps undo from leading back into the old
        // one.
        Change(values, tr("New die"));
        projectPath_.clear();
        undo_.clear();
        UpdateTitle();
    });
    add(file, tr("&Open..."), QKeySequence::Open, [this] {
        if (!MayDiscard()) return;
        const QString path =
            dialogs_->OpenFile(this, tr("Open project"), StartFolder(), ProjectFilter);
        if (!path.isEmpty()) OpenProject(path);
    });
    recentMenu_ = file->addMenu(tr("Open &Recent"));
    add(file, tr("&Save"), QKeySequence::Save, [this] { SaveInteractively(false); });
    QAction* saveAs =
        add(file, tr("Save &As..."), QKeySequence::SaveAs, [this] { SaveInteractively(true); });
    // Some desktops define no key for Save As or Quit.
    if (QKeySequence::keyBindings(QKeySequence::SaveAs).isEmpty()) {
        saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    }
    file->addSeparator();
    add(file, tr("&Import Data File..."), QKeySequence::UnknownKey, [this] {
        const QString path =
            dialogs_->OpenFile(this, tr("Import data file"), StartFolder(), DataFileFilter);
        if (!path.isEmpty()) ImportDataFile(path);
    });
    add(file, tr("&Export Data File..."), QKeySequence::UnknownKey, [this] {
        if (!CurrentProject()) {
            ExportDataFile({});  // refused before a name is asked for
            return;
        }
        const QString path = dialogs_->SaveFile(this, tr("Export data file"),
                                                StartFolder() + "/die.txt", DataFileSaveFilter);
        if (!path.isEmpty()) ExportDataFile(path);
    });
    add(file, tr("Export &Report..."), QKeySequence::UnknownKey, [this] {
        // The same check as in ExportReport, made here before a file name is asked for.
        if (const QString refusal = ReportRefusal(); !refusal.isEmpty()) {
            dialogs_->ShowError(this, tr("Export report"), refusal);
            return;
        }
        const QString path =
            dialogs_->SaveFile(this, tr("Export report"), StartFolder() + "/result.txt",
                               tr("Reports (*.txt);;All files (*)"));
        if (!path.isEmpty()) ExportReport(path);
    });
    add(file, tr("Export &CSV..."), QKeySequence::UnknownKey, [this] {
        if (!lastProject_ || IsStale()) {
            ExportCsv({});  // refused before a name is asked for
            return;
        }
        const QString path = dialogs_->SaveFile(this, tr("Export CSV"), StartFolder() + "/die.csv",
                                                tr("CSV (*.csv)"));
        if (!path.isEmpty()) ExportCsv(path);
    });
    add(file, tr("Export &Chart Image..."), QKeySequence::Print, [this] {
        // Picks the tab in view; the whole panel is drawn into the image, not one chart of it.
        QWidget* target = panels_->currentWidget();
        const QString path =
            dialogs_->SaveFile(this, tr("Export chart image"), StartFolder() + "/charts.png",
                               tr("PNG image (*.png);;SVG drawing (*.svg)"));
        if (!path.isEmpty()) ExportChart(*target, path);
    });
    file->addSeparator();
    QAction* quit = add(file, tr("&Quit"), QKeySequence::Quit, [this] { close(); });
    if (QKeySequence::keyBindings(QKeySequence::Quit).isEmpty()) {
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    // The stack's own actions: their text names the step they would take back or repeat, and they
    // are disabled when there is none.
    QAction* undo = undo_.createUndoAction(this, tr("&Undo"));
    // Takes all the keys the platform defines for undo, not only the first.
    undo->setShortcuts(QKeySequence::Undo);
    QAction* redo = undo_.createRedoAction(this, tr("&Redo"));
    redo->setShortcuts(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    // The first tab gets Ctrl+1, the next Ctrl+2 and so on, so five tabs end at Ctrl+5. The digits
    // run out after the ninth tab.
    for (int k = 0; k < panels_->count(); ++k) {
        QAction* action = view->addAction(panels_->tabText(k));
        action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + k)));
        connect(action, &QAction::triggered, this, [this, k] { panels_->setCurrentIndex(k); });
    }
    QMenu* sweep = menuBar()->addMenu(tr("S&weep"));
    add(sweep, tr("Export Sweep &CSV..."), QKeySequence::UnknownKey, [this] {
        if (sweep_->Points().empty()) {
            dialogs_->ShowError(this, tr("Export sweep"), tr("Run a sweep first."));
            return;
        }
        const QString path = dialogs_->SaveFile(this, tr("Export sweep CSV"),
                                                StartFolder() + "/sweep.csv", tr("CSV (*.csv)"));
        if (!path.isEmpty()) WriteFile(path, sweep_->Csv().toUtf8(), tr("the sweep"));
    });
}

// Enters the value of one field as an undo step. An unchanged value makes no step, so the document
// does not count as modified and nothing is recalculated. The last argument of the command says
// whether it may merge with the one before it.
void WorkbenchWindow::Edit(const QString& key, const QVariant& value) {
    if (document_.Value(key) == value) return;
    // Typing merges into one step; each choice of a model is its own.
    const QString label =
        BoltsPanel::Label(key).isEmpty() ? FieldLabel(key) : BoltsPanel::Label(key);
    undo_.push(new SetValuesCommand(document_, {{key, value}}, tr("Edit %1").arg(label),
                                    key != QLatin1String(keys::MeltModel)));
}

// Sets several values as one undo step that does not merge with its neighbours. Pushing runs the
// command at once, so the values are in the document and the panels are refreshed when this
// returns; callers that clear the stack afterwards rely on that.
void WorkbenchWindow::Change(const QHash<QString, QVariant>& values, const QString& what) {
    undo_.push(new SetValuesCommand(document_, values, what, false));
}

// The one place where a changed document reaches the panels, whether by typing, undo, redo or a
// file. The changed keys are not looked at: everything is shown again. The fields are filled
// before Recalculate, which then marks the problems in them.
void WorkbenchWindow::OnChanged(const QStringList& /*keys*/) {
    inputs_->Show(document_);
    design_->ShowOptions(document_);
    bolts_->ShowOptions(document_);
    thermal_->ShowValues(document_);
    Recalculate();
    sweep_->ProjectChanged();
    if (panels_->currentWidget() == design_) UpdateDesign();
    if (panels_->currentWidget() == bolts_) UpdateBolts();
}

// Lists the unusable inputs for the "Mend" notes. The first pass gives the die's fields in screen
// order, the second adds the remaining keys in the order of the hash, which is not fixed. Names
// already listed are left out, so keys that share a label appear once.
QString WorkbenchWindow::ProblemNames(const QHash<QString, QString>& problems) {
    // By the labels the fields carry, in their order on screen; the
    // melt's temperature and material are not among the die's fields.
    QStringList names;
    for (const FieldSpec& spec : FieldSpecs()) {
        if (problems.contains(spec.Key)) names << tr(spec.Label);
    }
    for (const QString& key : problems.keys()) {
        if (!names.contains(FieldLabel(key))) names << FieldLabel(key);
    }
    return names.join(", ");
}

// Works from a fresh conversion of the document. When an input cannot be used, the panel gets no
// project and a note naming what to mend; otherwise the note is empty.
void WorkbenchWindow::UpdateDesign() {
    QHash<QString, QString> problems;
    const auto project = document_.ToProject(problems);
    design_->Update(project, project ? QString() : tr("Mend: %1.").arg(ProblemNames(problems)));
}

// Also hands over the document, since the bolt settings and the measured profile are read from its
// values and not only from the project.
void WorkbenchWindow::UpdateBolts() {
    QHash<QString, QString> problems;
    const auto project = document_.ToProject(problems);
    bolts_->Update(document_, project,
                   tr("A die input cannot be used; mend: %1.").arg(ProblemNames(problems)));
}

// Stores the content of the file in the document, not just its path, so undo and redo bring a
// profile back without reading the file again. A file that cannot be read is a step too: the text
// is then empty and the problem text says why, in place of an error box.
void WorkbenchWindow::ImportProfile(const QString& path) {
    const InputText input = ReadInputFile(path.toStdString(), ProfileFileByteLimit);
    const QByteArray bytes = input.Text ? QByteArray::fromStdString(*input.Text) : QByteArray();
    Change({{keys::BoltMeasuredFile, path},
            {keys::BoltMeasuredText, bytes},
            {keys::BoltMeasuredProblem,
             input.Text ? QString() : QString::fromStdString(input.Problem)}},
           tr("Import %1").arg(QFileInfo(path).fileName()));
    RememberFolder(path);
}

// Converts the document anew at each call and drops the reasons for a failure; nullopt means that
// an input cannot be used. Callers that have to name the inputs call ToProject themselves.
std::optional<Project> WorkbenchWindow::CurrentProject() const {
    QHash<QString, QString> problems;
    return document_.ToProject(problems);
}

// The Analyse panel holds the flag, so its note and the CSV export cannot disagree. The
// temperatures panel keeps a stale state of its own.
bool WorkbenchWindow::IsStale() const { return analyse_->IsStale(); }

// Brings the results up to date with the document, at each change. There are three ways out: an
// unusable input or a stopped calculation marks the results stale and leaves last_ and
// lastProject_ alone, and a finished one replaces both.
void WorkbenchWindow::Recalculate() {
    QHash<QString, QString> problems;
    const auto project = document_.ToProject(problems);
    inputs_->MarkProblems(problems);
    thermal_->MarkProblems(problems);
    // The material's values stand in the melt fields even while another
    // field cannot be used.
    if (const Material* material = document_.CurrentMaterial()) {
        // The chosen material can itself give no usable melt; the melt fields then say so instead
        // of keeping the numbers of the material before it.
        if (const auto melt = document_.MaterialMelt()) {
            inputs_->ShowMaterialMelt(*melt, *material);
        } else {
            inputs_->ShowUnusableMaterial(*material);
        }
    }
    if (!project) {
        const QString names = ProblemNames(problems);
        // Stale only if there are results from before; without them there is nothing on the
        // Analyse panel that could be out of date.
        analyse_->SetStale(lastProject_.has_value(), tr("Mend: %1.").arg(names));
        thermal_->SetStale(true, tr("Mend: %1.").arg(names));
        statusBar()->showMessage(tr("An input cannot be used; the results are stale."));
        return;
    }
    // Filled by one of two ways. With temperatures on, the thermal run fills it; if that run does
    // not finish, it has written nothing here, and Evaluate starts from an untouched object.
    Evaluation evaluation;
    // With temperatures the isothermal evaluation is only the fallback.
    if (!DieTemperaturesOn(*project) || !RecalculateThermal(*project, evaluation))
        Evaluate(*project, evaluation);
    // Done on each recalculation with temperatures off, also when the isothermal evaluation below
    // turns out not to have finished.
    if (!DieTemperaturesOn(*project)) thermal_->SetOff();
    if (!evaluation.Finished()) {
        analyse_->SetStale(
            lastProject_.has_value(),
            tr("The calculation stopped: %1").arg(QString::fromStdString(evaluation.Problem)));
        statusBar()->showMessage(QString::fromStdString(evaluation.Problem));
        return;
    }
    // Result and project are replaced together and only here, after a finished calculation, so the
    // CSV export finds results and knows that they belong to a usable input.
    last_ = std::move(evaluation);
    lastProject_ = *project;
    analyse_->Show(last_);
    analyse_->SetStale(false, {});
    statusBar()->clearMessage();
}

// Runs the thermal calculation and translates its record into the evaluation the Analyse panel
// shows. On false the evaluation is unchanged and the caller falls back to the isothermal one; the
// panel has then been told the reason.
bool WorkbenchWindow::RecalculateThermal(const Project& project, Evaluation& evaluation) {
    ThermalEvaluation thermal;
    // Warm from the last keystroke's temperatures: the same results to the loop's tolerance.
    EvaluateThermalLive(project, document_.CurrentMaterial(),
                        thermalStart_ ? &*thermalStart_ : nullptr, thermal);
    // The start temperatures are not touched on a failure, so the next run still starts from those
    // of the last run that finished.
    if (!thermal.Finished()) {
        // Said in the panel; the other panels show the isothermal results.
        thermal_->SetStale(true, QString::fromStdString(thermal.Problem));
        return false;
    }
    thermal_->ShowResults(thermal, project.DieLength);
    thermal_->SetStale(false, {});
    const CalculationRecord& record = thermal.Run.Record;
    // Kept for the next run's start. Until a first run has finished there are none, and the
    // calculation gets a null pointer instead.
    thermalStart_ = record.Thermal->First;
    // The state after the first settlement serves both as the state before adjustment and as the
    // converged one; After is the state at the end of the run.
    evaluation.Before = record.FirstSettlement;
    evaluation.After = record.End;
    evaluation.Converged = record.FirstSettlement;
    evaluation.ConvergedSettled = true;
    evaluation.AdjustmentPasses = record.Result.AdjustmentPasses;
    const auto melt = GeneralizedMeltOf(project.Melt);
    // A melt with a generalized law uses that law; otherwise a power law is made from the
    // project's viscosity, shear rate and flow index.
    evaluation.Law = melt ? *melt
                          : Melt(PowerLawFluid{project.Melt.Viscosity, project.Melt.ShearRate,
                                               project.Melt.FlowIndex});
    // Comes after Law is set, because its address is passed on. For a plain power law a null
    // pointer goes in instead.
    evaluation.WallShearRates =
        WallShearRateSpan(evaluation.After, melt ? &evaluation.Law : nullptr);
    return true;
}

// Gives the input panel and the document the same list of materials. Having no file of one's own
// is the normal case and brings no message.
void WorkbenchWindow::LoadMaterials() {
    std::vector<Material> materials = BuiltInMaterials();
    // The user's own file, as the command line reads it, laid over the
    // built-in entries; a broken one leaves them alone and says why.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/corvalith/materials.json");
    if (QFileInfo::exists(path)) {
        try {
            // The list is assigned only when both reading and merging have succeeded; if either
            // throws, the built-in entries are still whole.
            materials = MergeMaterials(materials, ReadMaterialsFile(path.toStdString()));
        } catch (const FluidError& error) {
            statusBar()->showMessage(QString::fromStdString(error.what()));
        }
    }
    // The panel has to come first: the next line moves the list into the document and leaves
    // nothing here to show.
    inputs_->SetMaterials(materials);
    document_.SetMaterials(std::move(materials));
}

// Brings the panel with this name into view; the names are those in PanelNames, matched exactly,
// and an unknown one returns false and changes nothing.
bool WorkbenchWindow::ShowPanel(const QString& name) {
    for (int k = 0; k < static_cast<int>(std::size(PanelNames)); ++k) {
        if (name == QLatin1String(PanelNames[k])) {
            panels_->setCurrentIndex(k);
            return true;
        }
    }
    return false;
}

// Replaces the die by the one in the file. It does not ask about unsaved changes: the menu entries
// call MayDiscard first. A file that cannot be read or understood leaves the document, the path
// and the undo steps as they were.
bool WorkbenchWindow::OpenProject(const QString& path) {
    // The core's reader: a FIFO or an endless device cannot freeze the window.
    const InputText input = ReadInputFile(QFile::encodeName(path).toStdString(), MaxProjectBytes);
    if (!input.Text) {
        dialogs_->ShowError(this, tr("Open project"),
                            tr("%1 %2").arg(path, QString::fromStdString(input.Problem)));
        return false;
    }
    try {
        // Throws before any value is set, so a broken file cannot be half opened.
        const Project project = ProjectFromJson(*input.Text);
        QHash<QString, QVariant> values = Document::ValuesOf(project);
        values.insert(BoltsPanel::ValuesOf(project.Bolts));
        Change(values, tr("Open %1").arg(QFileInfo(path).fileName()));
        // The step made by Change was only the way to refresh the panels. Clearing the stack makes
        // the opened project the clean state, and undo cannot go back to the die before it.
        undo_.clear();
        projectPath_ = path;
        RememberFile(path);
        UpdateTitle();
        return true;
    } catch (const ProjectError& error) {
        dialogs_->ShowError(this, tr("Open project"),
                            tr("%1 is not a workbench project: %2").arg(path, error.what()));
        return false;
    }
}

// The reason why the project cannot be saved, or an empty text when it can. The bolt settings are
// checked separately because their problems come from the Bolts panel, not from the document's
// conversion.
QString WorkbenchWindow::SaveRefusal() const {
    if (!CurrentProject()) {
        return tr("An input cannot be used (marked in red); mend it before saving.");
    }
    QString bolts;
    BoltsPanel::ProjectBoltsOf(document_, bolts);
    if (!bolts.isEmpty()) return tr("On the Bolts panel: %1. Mend it before saving.").arg(bolts);
    return {};
}

// The reason why there can be no report, or an empty text. An empty answer also tells the caller
// that CurrentProject gives a project, which ExportReport relies on.
QString WorkbenchWindow::ReportRefusal() const {
    const auto project = CurrentProject();
    if (!project) return tr("An input cannot be used (marked in red); mend it before exporting.");
    if (HasProfiles(*project)) {
        return tr(
            "The classic report describes dies of straight tapers; this die has "
            "per-segment profiles. Export the data file of the nearest tapers "
            "and calculate that, or export the CSV.");
    }
    return {};
}

// Saves under the known path, or asks for one if `choose` is set or the project has none yet.
// False means that nothing was saved, be it by refusal, cancel or a failed write; MayDiscard then
// keeps the die.
bool WorkbenchWindow::SaveInteractively(bool choose) {
    if (const QString refusal = SaveRefusal(); !refusal.isEmpty()) {
        dialogs_->ShowError(this, tr("Save project"), refusal);
        return false;
    }
    QString path = choose ? QString() : projectPath_;
    if (path.isEmpty()) {
        path = dialogs_->SaveFile(
            this, tr("Save project"),
            projectPath_.isEmpty() ? StartFolder() + "/die.cvproj" : projectPath_, ProjectFilter);
    }
    return !path.isEmpty() && SaveProject(path);
}

// True when the current die may be replaced or the window closed. It has to be called before the
// change, not after. Entering the open editor's value can itself make the stack unclean, so that
// is done before the stack is looked at.
bool WorkbenchWindow::MayDiscard() {
    // Typing left in a cell editor is work too: entered first, it is asked about.
    if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus))
        focus->clearFocus();
    if (undo_.isClean()) return true;
    const QString name =
        projectPath_.isEmpty() ? tr("untitled") : QFileInfo(projectPath_).fileName();
    switch (dialogs_->AskToSave(this, tr("Unsaved changes"),
                                tr("%1 has changes that are not saved. Save them?").arg(name))) {
        // Saving counts only if it worked: when the file dialog is cancelled or the write fails,
        // the answer is false and the changes stay.
        case UnsavedAnswer::Save: return SaveInteractively(false);
        case UnsavedAnswer::Discard: return true;
        case UnsavedAnswer::Cancel: return false;
    }
    return false;
}

// Writes the project and makes it the current file. Path, clean mark and recent list change only
// after the write has succeeded, so after a failure the window still shows unsaved changes under
// the old name.
bool WorkbenchWindow::SaveProject(const QString& path) {
    const auto project = CurrentProject();
    if (const QString refusal = SaveRefusal(); !refusal.isEmpty()) {
        dialogs_->ShowError(this, tr("Save project"), refusal);
        return false;
    }
    // There is a project here: SaveRefusal gives a text whenever the conversion fails, and that
    // case has returned above.
    Project saved = *project;
    QString boltsProblem;
    saved.Bolts = BoltsPanel::ProjectBoltsOf(document_, boltsProblem);
    if (!WriteFile(path, QByteArray::fromStdString(ProjectToJson(saved)), tr("the project"))) {
        return false;
    }
    projectPath_ = path;
    // The stack remembers this point as saved, so undoing past it counts as modified and redoing
    // back to it as clean.
    undo_.setClean();
    RememberFile(path);
    // Called in addition to the stack's signal, which does not come when the stack was clean
    // already, as when an unchanged die is saved under a new name.
    UpdateTitle();
    return true;
}

// Takes a die from a data file as one undo step. The project path and the earlier steps stay, so
// an undo brings the previous die back. The values are gathered first and set at the end; a
// refused file changes nothing.
bool WorkbenchWindow::ImportDataFile(const QString& path) {
    // Read as the classic window reads a data file: bounded, never waiting.
    const auto bytes = ReadDataText(QFile::encodeName(path).toStdString());
    if (!bytes) {
        dialogs_->ShowError(this, tr("Import data file"),
                            QString::fromLatin1(DataFileCanNotOpenMessage));
        return false;
    }
    const DataLines lines = DataLinesFromText(*bytes);
    InputFields fields = DefaultInputFields('.');
    // The workbench takes the melt from the file too (lines 14 to 16).
    fields.Enabled.fill(true);
    // Joined below with the line that goes wrong, so that the user gets one box with both.
    RecordedMessages messages;
    if (!ApplyDataLines(lines, QFileInfo(path).fileName().toStdString(), fields, messages)) {
        dialogs_->ShowError(this, tr("Import data file"),
                            messages.Texts.join("\n") + "\n" + DataLineProblem(lines, bytes->size()));
        return false;
    }
    QHash<QString, QVariant> values;
    // The data file's order is the window's: the field list follows it.
    static const char* const order[FieldCount] = {
        "dieLength",        "slit1Height",         "slit2Height",       "initialLipHeight",
        "slit1LengthInlet", "slit1LengthEnd",      "slit2LengthInlet",  "slit2LengthEnd",
        "lipLength",        "manifoldRadiusInlet", "manifoldRadiusEnd", "divisionCount",
        "flowRate",         "viscosity",           "shearRate",         "flowIndex"};
    for (int k = 0; k < FieldCount; ++k) {
        // A lone comma becomes a point: "12,5" is entered as "12.5". Text that already has a
        // point, such as "1.234,5", or more than one comma stays as it is, since the comma's
        // meaning is not certain then.
        QString text = QString::fromStdString(fields.Texts[static_cast<std::size_t>(k)]).trimmed();
        // The classic window writes its fields with the regional separator;
        // the workbench's numbers take a point.
        if (text.count(',') == 1 && !text.contains('.')) text.replace(',', '.');
        values.insert(order[k], text);
    }
    if (fields.UnitIndex == 0) {
        // gf.s/cm2 in the file, Pa.s in the workbench.
        bool ok = false;
        const double gf = values.value("viscosity").toString().toDouble(&ok);
        // A viscosity of 2 in the file becomes 196.133. Text that is no number is passed on as it
        // stands, so the document reports it like any other unusable input.
        if (ok) values.insert("viscosity", QString::number(gf * 98.0665, 'g', 15));
    }
    // A data file knows neither materials nor per-segment profiles. Without these values, a
    // material or profiles of the die before would stay in force over the imported numbers.
    values.insert(keys::MeltSource, QStringLiteral("typed"));
    values.insert(keys::ProfileSlit1, QVariant::fromValue(QList<double>()));
    values.insert(keys::ProfileRadius, QVariant::fromValue(QList<double>()));
    values.insert(keys::ProfilePiece, QVariant::fromValue(QList<double>()));
    Change(values, tr("Import %1").arg(QFileInfo(path).fileName()));
    RememberFolder(path);
    return true;
}

// Writes the die in the data file's form. What the form cannot carry is put to the user first, and
// a no ends the export without a file and returns false.
bool WorkbenchWindow::ExportDataFile(const QString& path) {
    auto project = CurrentProject();
    if (!project) {
        dialogs_->ShowError(
            this, tr("Export data file"),
            tr("An input cannot be used (marked in red); mend it before exporting."));
        return false;
    }
    if (HasProfiles(*project)) {
        if (!dialogs_->Ask(this, tr("Export data file"),
                           tr("This die has per-segment profiles of slit(1) length or manifold "
                              "radius; a data file carries straight tapers only. Export the "
                              "nearest straight tapers (least squares) instead?"))) {
            return false;
        }
        // Changes the local copy only; the document keeps its profiles.
        project = WithNearestTapers(*project);
    }
    if (project->Melt.Source == MeltSource::Material &&
        !dialogs_->Ask(this, tr("Export data file"),
                       tr("The melt comes from the material %1; the data file carries its "
                          "values, but the classic window calculates with its fixed fluid and "
                          "leaves them aside. Export the data file?")
                           .arg(QString::fromStdString(project->Melt.Material)))) {
        return false;
    }
    InputFields fields;
    fields.Texts = ProjectFieldTexts(*project);
    fields.Enabled.fill(true);
    // Index 1 is Pa·s, the workbench's own unit, so the viscosity goes out without conversion.
    fields.UnitIndex = 1;
    return WriteFile(path, QByteArray::fromStdString(DataFileText(fields)), tr("the data file"));
}

// Calculates the die again from its field texts, as the classic report needs its own run, and
// writes the file only when that run has finished. The numbers shown in the panels are not used.
bool WorkbenchWindow::ExportReport(const QString& path) {
    if (const QString refusal = ReportRefusal(); !refusal.isEmpty()) {
        dialogs_->ShowError(this, tr("Export report"), refusal);
        return false;
    }
    const auto project = CurrentProject();
    CalculationInput input;
    input.Fields = ProjectFieldTexts(*project);
    input.ViscosityUnitIndex = 1;
    // Only the bare name goes into the calculation; where the file is written is decided by `path`
    // at the end.
    input.ResultFileName = QFileInfo(path).fileName().toStdString();
    ProblemData pd;
    RecordedMessages messages;
    // The report is gathered in memory first, so a calculation that stops halfway leaves an
    // existing file at `path` alone.
    MemoryReportStore store;
    try {
        const CalculationResult result = RunCalculation(input, pd, messages, store);
        // A run can fail in two ways: it ends with another outcome and has left its messages, or
        // it throws an error that carries its own text. Both end in one box and no file.
        if (result.Outcome != CalculationOutcome::Finished) {
            dialogs_->ShowError(this, tr("Export report"), messages.Texts.join("\n"));
            return false;
        }
    } catch (const CalculationError& error) {
        dialogs_->ShowError(this, tr("Export report"), QString::fromStdString(error.BoxText()));
        return false;
    }
    return WriteFile(path, QByteArray::fromStdString(store.Text()), tr("the report"));
}

// Writes the stored results without calculating again. Having no result at all is checked first,
// because the panel is not marked stale then and the second check would let it pass.
bool WorkbenchWindow::ExportCsv(const QString& path) {
    if (!lastProject_) {
        dialogs_->ShowError(this, tr("Export CSV"), tr("There is no result to export."));
        return false;
    }
    if (IsStale()) {
        // The last results are of an input since changed: never written as current.
        dialogs_->ShowError(this, tr("Export CSV"),
                            tr("The results are stale: an input has changed since they were "
                               "calculated. %1")
                                .arg(analyse_->StaleReason()));
        return false;
    }
    return WriteFile(path, QByteArray::fromStdString(EvaluationCsv(last_)), tr("the CSV"));
}

// Writes the image through the chart library's helper rather than WriteFile, which is why the
// folder is remembered here too.
bool WorkbenchWindow::ExportChart(QWidget& chart, const QString& path) {
    QString problem;
    if (!SaveWidgetImage(chart, path, problem)) {
        dialogs_->ShowError(this, tr("Export chart image"),
                            tr("%1 was not written: %2").arg(path, problem));
        return false;
    }
    RememberFolder(path);
    return true;
}

bool WorkbenchWindow::WriteFile(const QString& path, const QByteArray& bytes, const QString& what) {
    // All or nothing: a failed write leaves no partial file behind.
    QSaveFile file(path);
    // The bytes go to a temporary file that takes the place of the target only at commit. A failed
    // open or a short write skips the commit, and a file already at `path` keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        dialogs_->ShowError(this, tr("Write %1").arg(what),
                            tr("%1 was not written: %2").arg(path, file.errorString()));
        return false;
    }
    RememberFolder(path);
    return true;
}

// The folder of the last file read or written, shared by all the file dialogs; the home folder
// until there is one.
QString WorkbenchWindow::StartFolder() const {
    return QSettings().value("files/lastFolder", QDir::homePath()).toString();
}

void WorkbenchWindow::RememberFolder(const QString& path) {
    QSettings().setValue("files/lastFolder", QFileInfo(path).absolutePath());
}

// Puts a file at the head of the recent list. It is stored by its absolute path and an earlier
// entry is removed first, so a file opened again moves up instead of appearing twice. With eight
// entries, a new file makes nine and the oldest is dropped.
void WorkbenchWindow::RememberFile(const QString& path) {
    RememberFolder(path);
    QSettings settings;
    QStringList recent = settings.value("files/recent").toStringList();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > MaxRecentFiles) recent.removeLast();
    settings.setValue("files/recent", recent);
    UpdateRecentMenu();
}

// Builds the menu from the stored list, so it has to be called after each change of that list.
// Files are not checked for existence here; one that has gone is reported when it is opened.
void WorkbenchWindow::UpdateRecentMenu() {
    recentMenu_->clear();
    const QStringList recent = QSettings().value("files/recent").toStringList();
    for (const QString& path : recent) {
        QAction* action = recentMenu_->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, [this, path] {
            if (MayDiscard()) OpenProject(path);
        });
    }
    recentMenu_->setEnabled(!recent.isEmpty());
}

// Has to be called when the project path changes; changes of the clean state come by the stack's
// signal.
void WorkbenchWindow::UpdateTitle() {
    const QString name =
        projectPath_.isEmpty() ? tr("untitled") : QFileInfo(projectPath_).fileName();
    // Qt shows "[*]" as a star while the window is marked modified and as nothing otherwise.
    setWindowTitle(QStringLiteral("%1[*] - Corvalith Workbench").arg(name));
    setWindowModified(!undo_.isClean());
}

// Asks about unsaved work before the window goes; an ignored event keeps it open. Size and layout
// are stored only when it really closes.
void WorkbenchWindow::closeEvent(QCloseEvent* event) {
    if (!MayDiscard()) {
        event->ignore();
        return;
    }
    QSettings settings;
    settings.setValue("window/geometry", saveGeometry());
    settings.setValue("window/state", saveState());
    QMainWindow::closeEvent(event);
}

// Reaches the line edits that exist when it is called. The same filter also sees them lose focus,
// which ends a typing step.
void WorkbenchWindow::RouteUndoKeys() {
    // A field's own text undo would land on the document's stack as a new
    // edit: the keys go to the document's undo instead.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->installEventFilter(this);
}

bool WorkbenchWindow::eventFilter(QObject* watched, QEvent* event) {
    // Leaving a field ends its typing: typing there again later is a new
    // step, so that an undo takes back only the latest.
    if (event->type() == QEvent::FocusOut && undo_.index() > 0) {
        if (const auto* typed =
                dynamic_cast<const SetValuesCommand*>(undo_.command(undo_.index() - 1)))
            const_cast<SetValuesCommand*>(typed)->EndTyping();
    }
    // Qt offers a key first as a ShortcutOverride, and a line edit would accept undo and redo for
    // itself there.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        if (undo || key->matches(QKeySequence::Redo)) {
            if (event->type() == QEvent::ShortcutOverride) {
                // Not taken by the field: the window's Undo and Redo get it.
                event->ignore();
            } else if (undo) {
                // Reached when the shortcut did not take the key, for instance because the Undo
                // action is disabled with nothing to undo. The stack then does nothing, and
                // returning true still keeps the key from the field's own undo.
                undo_.undo();
            } else {
                undo_.redo();
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Follows a change of the desktop's colours, such as from light to dark, while the window is open.
void WorkbenchWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) ApplyPalette();
    QMainWindow::changeEvent(event);
}

// Gives the charts of the Analyse and Sweep panels the theme again, as a chart does not take over
// the new palette by itself.
void WorkbenchWindow::ApplyPalette() {
    for (LiveChartView* chart : analyse_->Charts()) ApplyChartTheme(*chart);
    for (LiveChartView* chart : sweep_->Charts()) ApplyChartTheme(*chart);
}

}  // namespace corvalith
