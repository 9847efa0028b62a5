#pragma once

#include <QHash>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "lip/BoltFlow.h"
#include "lip/BoltSchedule.h"
#include "lip/ThicknessProfile.h"
#include "project/Project.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace corvalith {

class Document;
class LiveChartView;

// Keys of the bolt panel's values in the document (texts as typed; the
// measured profile's file, its bytes, and why it could not be read).
namespace keys {
inline constexpr const char* BoltPitch = "bolts.pitch";
inline constexpr const char* BoltFirst = "bolts.first";
inline constexpr const char* BoltLead = "bolts.lead";
inline constexpr const char* BoltTransmission = "bolts.transmission";
inline constexpr const char* BoltNeighbour = "bolts.neighbour";
inline constexpr const char* BoltMeasuredFile = "bolts.measuredFile";
inline constexpr const char* BoltMeasuredText = "bolts.measuredText";
inline constexpr const char* BoltMeasuredProblem = "bolts.measuredProblem";
}  // namespace keys

// The lip-bolt schedule of `corvalith-cli bolts` for the die in the
// fields: bolt pitch, first position, thread lead, transmission and
// neighbour coupling, optionally a measured thickness profile; the turns per
// bolt in a table and a chart, recalculated on every key.
class BoltsPanel final : public QWidget {
    Q_OBJECT

public:
    explicit BoltsPanel(QWidget* parent = nullptr);

    // The values a new document starts with: those `bolts` is shown with
    // in the README (the die's 25.4 mm pitch from 12.7 mm, 0.5 mm lead).
    static QHash<QString, QVariant> DefaultValues();
    static QString Label(const QString& key);
    // The values as a project file keeps them: nothing when they are the
    // defaults without a profile. Nothing either, with `problem` set, when a
    // field or the profile cannot be used (a save would lose it).
    static std::optional<ProjectBolts> ProjectBoltsOf(const Document& document, QString& problem);
    // The values of a project's settings (the defaults for nothing), the
    // profile's points as a profile file's text.
    static QHash<QString, QVariant> ValuesOf(const std::optional<ProjectBolts>& bolts);

    void ShowOptions(const Document& document);
    // The schedule for `project` (nothing while a die input is unusable:
    // `why` says so), through the calculation `corvalith-cli bolts` runs.
    void Update(const Document& document, const std::optional<Project>& project,
                const QString& why);

    const std::optional<BoltSchedule>& Schedule() const { return schedule_; }
    const std::optional<PredictedOutflow>& Predicted() const { return predicted_; }
    const std::optional<MeasuredSchedule>& Measured() const { return measured_; }
    bool IsStale() const { return stale_; }
    QLineEdit* Edit(const QString& key) const { return edits_.value(key); }
    QLabel* Problem(const QString& key) const { return problems_.value(key); }
    QLabel* ProfileLine() const { return profile_; }
    QLabel* ProfileProblem() const { return profileProblem_; }
    QLabel* Summary() const { return summary_; }
    QLabel* StaleNote() const { return staleNote_; }
    QTableWidget* Table() const { return table_; }
    QPushButton* ImportButton() const { return import_; }
    QPushButton* ClearButton() const { return clear_; }
    LiveChartView* TurnsChart() const { return turns_; }
    LiveChartView* ThicknessChart() const { return thickness_; }

signals:
    void Edited(const QString& key, const QVariant& value);
    void ImportRequested();
    void ClearRequested();

private:
    void SetStale(bool stale, const QString& reason);
    void ShowSchedule();

    QHash<QString, QLineEdit*> edits_;
    QHash<QString, QLabel*> problems_;
    QLabel* profile_;
    QLabel* profileProblem_;
    QPushButton* import_;
    QPushButton* clear_;
    QLabel* summary_;
    QLabel* staleNote_;
    QTableWidget* table_;
    LiveChartView* turns_;
    LiveChartView* thickness_;
    std::optional<BoltSchedule> schedule_;
    std::optional<PredictedOutflow> predicted_;
    std::optional<MeasuredSchedule> measured_;
    double leadMm_ = 0.0;
    bool stale_ = false;
};

}  // namespace corvalith
