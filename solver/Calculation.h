#pragma once

#include <array>
#include <string>
#include <vector>

#include "report/ReportStore.h"
#include "solver/ProblemData.h"
#include "solver/Stages.h"

namespace corvalith {

// How a front end shows the program's own messages (a modal box with one OK
// button in the window, standard error on the command line).
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ShowMessage(const std::string& text) = 0;
};

inline constexpr const char* FileCanNotOpenMessage = "File can not open!";
inline constexpr const char* NotConvergingMessage = "Calculation does not converge !";

// What one press of the calculate button works from.
struct CalculationInput {
    FieldTexts Fields;
    int ViscosityUnitIndex = 1;  // 0 gf.s/cm2, 1 Pa.s
    std::string ResultFileName = "result.txt";
    char DecimalSeparator = '.';
};

struct CalculationOptions {
    double SettlementTolerance = 0.001;
    int MaxSweeps = 10000;
    int MaxAdjustmentPasses = 100;
    // When set, receives a copy of the whole state at the first settlement,
    // once the results before adjustment and their pressures are known.
    ProblemData* FirstSettlement = nullptr;
};

enum class CalculationOutcome {
    Finished,
    InputRefused,     // a division-count message was shown; the report is untouched
    ReportNotOpened,  // "File can not open!" was shown
    NotConverging,    // "Calculation does not converge !" was shown
};

struct CalculationResult {
    CalculationOutcome Outcome = CalculationOutcome::Finished;
    int Sweeps = 0;
    int FirstSettlementSweeps = 0;
    int AdjustmentPasses = 0;
    // Sweeps that each settlement took, first settlement first.
    std::vector<int> SweepsPerSettlement;
    // The summary lines of the two result tables as written (the uniformity
    // is that of the first settlement).
    std::vector<std::string> SummaryBefore;
    std::vector<std::string> SummaryAfter;
};

// The window's labels of the sixteen fields (Edit14's in its Pa.s form); the
// data file's keys too.
inline constexpr std::array<const char*, FieldCount> FieldLabels = {
    "Die Length (cm)",
    "Slit(1) Height (cm)",
    "Slit(2) Height (cm)",
    "Initial Lip Height (cm)",
    "Slit(1) Length at Die Inlet (cm)",
    "Slit(1) Length at Die End (cm)",
    "Slit(2) Length at Die Inlet (cm)",
    "Slit(2) Length at Die End (cm)",
    "Lip Length (cm)",
    "Manifold Radius at Die Inlet (cm)",
    "Manifold Radius at Die End (cm)",
    "Number of Division",
    "Total Volumetric Flow Rate (cm3/s)",
    "Standard Viscosity of Fluid (Pa.s)",
    "Standard Shear Rate (1/sec)",
    "Flow Index of Power Law Fluid",
};

// The defaults of the sixteen fields, written with the given separator.
FieldTexts DefaultFieldTexts(char decimalSeparator);

// One whole calculation: reads the fields, writes the report section by
// section and leaves every value in `pd`. Shows its own messages through
// `messages`; throws ConversionError, ArithmeticFault or ReportWriteError,
// after which the report holds exactly the sections written before.
CalculationResult RunCalculation(const CalculationInput& input, ProblemData& pd,
                                 MessageSink& messages, ReportStore& store,
                                 const CalculationOptions& options = {});

}  // namespace corvalith
