#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "cli/ResultsExport.h"
#include "datafile/DataFile.h"
#include "report/ReportStore.h"
#include "solver/Calculation.h"

namespace corvalith::testing {

inline std::string GoldenPath(const std::string& name) {
    return std::string(CORVALITH_GOLDEN_DIR) + "/" + name;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class IgnoredMessages final : public MessageSink {
public:
    void ShowMessage(const std::string&) override {}
};

// A die calculated in memory: its record and its report text.
struct MemoryRun {
    CalculationRecord Record;
    std::string Report;
};

inline MemoryRun CalculateInMemory(int divisions, int unitIndex, char separator) {
    MemoryRun run;
    CalculationInput& input = run.Record.Input;
    input.Fields = DefaultFieldTexts(separator);
    input.Fields[11] = std::to_string(divisions);
    input.ViscosityUnitIndex = unitIndex;
    input.DecimalSeparator = separator;
    CalculationOptions options;
    options.FirstSettlement = &run.Record.FirstSettlement;
    MemoryReportStore store;
    IgnoredMessages messages;
    run.Record.Result = RunCalculation(input, run.Record.End, messages, store, options);
    run.Report = store.Text();
    return run;
}

}  // namespace corvalith::testing
