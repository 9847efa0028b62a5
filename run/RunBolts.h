#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/DataFile.h"
#include "lip/BoltFiles.h"
#include "lip/BoltFlow.h"
#include "lip/BoltOptions.h"
#include "lip/BoltSchedule.h"
#include "lip/BumpTest.h"
#include "lip/ThicknessProfile.h"
#include "run/RunOutcome.h"

namespace corvalith {

// A file a bolts job reads: its text, or why it could not be read.
struct BoltsFile {
    // How messages name it: "--current cur.csv" on the command line,
    // "current" for a key or an argument.
    std::string Name;
    // How the table and the JSON name it (the path as given).
    std::string Shown;
    std::string Text;
    // Not empty when the file could not be read: "is missing", as
    // report/InputFile.h says it; the job is refused with Name and it.
    std::string Problem;
};

// A bump test: the profiles before and after bolt Bolt was turned by Turns.
struct BoltsBump {
    BoltsFile Before;
    BoltsFile After;
    std::size_t Bolt = 1;  // from 1, at most MaxBolts
    double Turns = 1.0;    // not 0
    // Where the influence matrix with the measured column goes, as the table
    // names it; empty for none.
    std::string InfluenceOut;
};

// Every bolt option as a value; a front end maps its syntax onto these.
struct BoltsSettings {
    // Pitch, first, lead, transmission, min turn and interpolation; the
    // current openings and the coupling come from the fields below.
    BoltSettings Bolts;
    // The openings now: a file of rows bolt,opening_mm, or one value per bolt
    // in bolt order (refused as "current: N openings for M bolts").
    std::optional<BoltsFile> Current;
    std::optional<std::vector<double>> CurrentByBolt;
    // Neighbour coupling R1, R2, ...: the text as given names it in the
    // table, NeighbourName in messages ("--neighbour 0.3,0.1", "neighbour").
    std::optional<std::vector<double>> Neighbour;
    std::string NeighbourText;
    std::string NeighbourName = "neighbour";
    // A measured influence matrix: a file, or the matrix (named "influence").
    std::optional<BoltsFile> Influence;
    std::optional<Matrix> InfluenceMatrix;
    bool Sensitivity = false;
    // The report's openings (settled to 0.001) as targets, not uniform flow.
    bool ClassicTargets = false;
    // A scanner's thickness profile, evened out to flat or to Target.
    std::optional<BoltsFile> Measured;
    std::optional<BoltsFile> Target;
    SheetMap Sheet;
    std::optional<BoltsBump> Bump;
};

// One bolts job: the die as a data file's text (the window's defaults when
// there is none) or as the sixteen fields, and the fluid, convergence and die
// temperatures as a calculation takes them.
struct BoltsJob {
    std::optional<std::string> DataText;
    // When given, the die comes from these fields instead of DataText.
    std::optional<FieldTexts> Fields;
    int UnitIndex = UnitPaSec;
    // The data file could not be read: the job is refused as the calculation
    // refuses it, after the bolt files.
    bool DataFileUnreadable = false;
    char Separator = '.';
    // The report is kept in memory only; Converged is the job's own (the
    // network converged unless ClassicTargets). With Thermal the targets are
    // the adjusted openings of the run with die temperatures and the turns
    // are set to them: the bolts' network has no heat balance, so nothing is
    // predicted through it, and a measured profile, a bump test or the
    // sensitivity is refused (ExitUsage).
    RunOptions Options;
    BoltsSettings Bolts;
};

struct BoltsOutcome {
    int ExitCode = ExitDone;  // an ExitCode
    // Every message in the order shown.
    std::vector<std::string> Messages;
    // Once the schedule is made (ExitCode ExitDone): the table as `bolts -o`
    // writes it, the CSV, the JSON (docs/json-schema.md, which the chart
    // draws from) and, with a bump test, the influence matrix with the
    // measured column.
    std::string Table;
    std::string Csv;
    std::string Json;
    std::string InfluenceCsv;
    // The figures behind them.
    double DieLengthMm = 0.0;
    BoltSchedule Schedule;
    std::optional<Matrix> Sensitivity;
    PredictedOutflow Predicted;
    std::optional<MappedProfile> Profile;
    std::optional<MeasuredSchedule> MeasuredResult;
    std::optional<BumpColumn> Bump;
    // "uniform-outflow", "adjusted-openings", "measured-profile", "bump-test"
    // or "thermal-adjusted-openings".
    std::string Targets;
};

// The lip-bolt schedule of one job. Every front end makes its schedule here.
BoltsOutcome RunBolts(const BoltsJob& job);

// A thickness profile given as rows (position mm, thickness um) as the CSV
// text a profile file holds, checked as that is read. Throws JobRefused
// "<name>: row N: ..." for a row that is not two numbers or is refused.
std::string ProfileRowsText(const std::string& name, const std::vector<std::vector<double>>& rows);

}  // namespace corvalith
