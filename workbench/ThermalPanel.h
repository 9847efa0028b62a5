#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>
#include <utility>

#include "project/Project.h"
#include "project/ThermalEvaluation.h"

class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace corvalith {

class Document;
class LiveChartView;
class ZoneChartView;
class ZoneCellDelegate;

namespace keys {
inline constexpr const char* ThermalOn = "thermal.on";        // bool
inline constexpr const char* ThermalWalls = "thermal.walls";  // uniform | adiabatic | zones
inline constexpr const char* WallTemperature = "thermal.wallTemperature";      // text, degC
inline constexpr const char* Density = "thermal.density";                      // text
inline constexpr const char* HeatCapacity = "thermal.heatCapacity";            // text
inline constexpr const char* Conductivity = "thermal.conductivity";            // text
inline constexpr const char* ManifoldEdges = "thermal.manifoldEdges";          // QList<double>, mm
inline constexpr const char* ManifoldSetPoints = "thermal.manifoldSetPoints";  // QList<double>
inline constexpr const char* LipEdges = "thermal.lipEdges";                    // QList<double>
inline constexpr const char* LipSetPoints = "thermal.lipSetPoints";            // QList<double>
}  // namespace keys

// The die temperatures of the document's values; switched off, they are kept
// (On false) unless they are the defaults or one cannot be used, which then
// gives nothing. With them on, an unusable value goes into `problems` by its key.
std::optional<ProjectThermal> ThermalOfValues(const Document& document,
                                              QHash<QString, QString>& problems);
// The values of a project's die temperatures (off when it has none).
void AddThermalValues(const Project& project, QHash<QString, QVariant>& values);

// Die temperatures: the melt's inlet temperature, the walls (one
// temperature, insulated or heater zones per body), the melt's heat
// properties; live results of the thermal network.
class ThermalPanel final : public QWidget {
    Q_OBJECT

public:
    explicit ThermalPanel(QWidget* parent = nullptr);

    void ShowValues(const Document& document);
    void MarkProblems(const QHash<QString, QString>& problems);
    void ShowResults(const ThermalEvaluation& evaluation, double dieLengthCm);
    // Stale: the charts keep the last usable result; `reason` says why.
    void SetStale(bool stale, const QString& reason);
    // Temperatures switched off: a plain note, and the charts faded only when they
    // hold temperatures calculated before.
    void SetOff();
    bool IsStale() const { return stale_; }

    QLineEdit* Field(const QString& key) const { return edits_.value(key); }
    QCheckBox* Enabled() const { return enabled_; }
    QComboBox* Walls() const { return walls_; }
    QTableWidget* Zones() const { return zones_; }
    LiveChartView* ExitChart() const { return exit_; }
    LiveChartView* ManifoldChart() const { return manifold_; }
    ZoneChartView* ZoneChart() const { return zoneChart_; }
    QLabel* Summary() const { return summary_; }
    QLabel* StaleNote() const { return staleNote_; }

signals:
    // One field typed into (merging), or values set in one step.
    void Edited(const QString& key, const QVariant& value);
    void Changed(const QHash<QString, QVariant>& values, const QString& what);
    // One mouse move of a drag on the zone chart (merging into one step
    // until DragFinished), and its end.
    void Dragged(const QString& key, const QVariant& value, const QString& what);
    void DragFinished();

private:
    void ZoneCellEdited(int row, int column);
    // The body (0 manifold, 1 lip) and zone of the selected row, or of the first.
    std::optional<std::pair<int, int>> CurrentZone() const;
    void AddZone();
    void RemoveZone();

    QCheckBox* enabled_;
    QComboBox* walls_;
    QHash<QString, QLineEdit*> edits_;
    QTableWidget* zones_;
    LiveChartView* exit_;
    LiveChartView* manifold_;
    ZoneChartView* zoneChart_;
    ZoneCellDelegate* cellDelegate_;
    QLabel* summary_;
    QLabel* staleNote_;
    QLabel* problem_;
    // The zones as last shown: manifold rows first, then lip rows.
    QList<double> edges_[2];
    QList<double> setPoints_[2];
    bool showing_ = false;
    bool stale_ = false;
    bool hasResults_ = false;
};

}  // namespace corvalith
