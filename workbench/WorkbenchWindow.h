#pragma once

#include <QHash>
#include <QMainWindow>
#include <QUndoStack>
#include <memory>
#include <optional>

#include "project/Evaluation.h"
#include "thermal/DieTemperature.h"
#include "workbench/Document.h"
#include "workbench/WorkbenchDialogs.h"

class QAction;
class QMenu;
class QTabWidget;
class QWidget;

namespace corvalith {

class AnalysePanel;
class BoltsPanel;
class DesignPanel;
class InputPanel;
class SweepPanel;
class ThermalPanel;

// The workbench: inputs on the left, live results on the right in three
// panels (analyse, design, sweep); every edit recalculates at once.
class WorkbenchWindow final : public QMainWindow {
    Q_OBJECT

public:
    explicit WorkbenchWindow(
        std::unique_ptr<WorkbenchDialogs> dialogs = std::make_unique<QtWorkbenchDialogs>(),
        QWidget* parent = nullptr);
    ~WorkbenchWindow() override;

    Document& Doc() { return document_; }
    QUndoStack& UndoStack() { return undo_; }
    InputPanel* Inputs() const { return inputs_; }
    AnalysePanel* Analyse() const { return analyse_; }
    SweepPanel* Sweep() const { return sweep_; }
    DesignPanel* Design() const { return design_; }
    BoltsPanel* Bolts() const { return bolts_; }
    QTabWidget* Panels() const { return panels_; }
    ThermalPanel* Thermal() const { return thermal_; }

    // Types `text` into a field as the user would: one undoable step.
    void Edit(const QString& key, const QVariant& value);
    // Sets values in one undoable step named `what`.
    void Change(const QHash<QString, QVariant>& values, const QString& what);

    // The project of the fields, or nothing while one is unusable.
    std::optional<Project> CurrentProject() const;
    // The last result that could be calculated and the project it came from.
    const Evaluation& LastEvaluation() const { return last_; }
    const std::optional<Project>& LastProject() const { return lastProject_; }
    bool IsStale() const;

    // "analyse", "design", "sweep", "bolts" or "temperatures"; false for another name.
    bool ShowPanel(const QString& name);

    // File operations; each returns false after telling the user why.
    bool OpenProject(const QString& path);
    bool SaveProject(const QString& path);
    bool ImportDataFile(const QString& path);
    // Reads a measured thickness profile into the bolts panel (one undoable
    // step, also when the file is refused: the panel then says why).
    void ImportProfile(const QString& path);
    bool ExportDataFile(const QString& path);
    bool ExportReport(const QString& path);
    bool ExportCsv(const QString& path);
    bool ExportChart(QWidget& chart, const QString& path);
    QString ProjectPath() const { return projectPath_; }

    void Recalculate();

protected:
    void closeEvent(class QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    // Saves to the project's file, or to one the user names when there is
    // none or `choose`; false when refused, cancelled or not written.
    bool SaveInteractively(bool choose);
    // True when the document may go: unchanged, saved or discarded.
    bool MayDiscard();
    // Why the project cannot go into a file, empty when it can.
    QString SaveRefusal() const;
    QString ReportRefusal() const;
    void RouteUndoKeys();
    void LoadMaterials();
    void OnChanged(const QStringList& keys);
    void RememberFile(const QString& path);
    void UpdateRecentMenu();
    void UpdateTitle();
    QString StartFolder() const;
    void RememberFolder(const QString& path);
    bool WriteFile(const QString& path, const QByteArray& bytes, const QString& what);
    void ApplyPalette();
    void UpdateBolts();
    void UpdateDesign();
    // The labels of the unusable fields, in their order on screen.
    static QString ProblemNames(const QHash<QString, QString>& problems);
    // The die temperatures of `project` through the command line's thermal
    // run, into the thermal panel and `evaluation` (the analyse charts);
    // false when it could not run, which the panel then says.
    bool RecalculateThermal(const Project& project, Evaluation& evaluation);

    std::unique_ptr<WorkbenchDialogs> dialogs_;
    Document document_;
    QUndoStack undo_;
    InputPanel* inputs_;
    AnalysePanel* analyse_;
    SweepPanel* sweep_;
    DesignPanel* design_;
    BoltsPanel* bolts_;
    QTabWidget* panels_;
    ThermalPanel* thermal_;
    QMenu* recentMenu_ = nullptr;
    Evaluation last_;
    std::optional<Project> lastProject_;
    // The last finished thermal run's network before adjustment: the next one starts there.
    std::optional<ThermalNetwork> thermalStart_;
    QString projectPath_;
    bool showing_ = false;
};

}  // namespace corvalith
