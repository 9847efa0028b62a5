#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/ReportStore.h"
#include "solver/Calculation.h"
#include "solver/Errors.h"

namespace corvalith {

class RecordingMessages final : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

// One calculation with the report in memory, whatever way it ended.
struct CalculationRun {
    CalculationResult result;
    ProblemData pd;
    ProblemData first;  // the state at the first settlement
    std::string report;
    bool reportExists = false;
    std::vector<std::string> messages;
    std::optional<FaultKind> fault;
    std::string faultExplanation;
    std::string errorText;  // text of any error box
};

inline CalculationInput DefaultInput() {
    CalculationInput input;
    input.Fields = DefaultFieldTexts('.');
    return input;
}

// The default die with field `k` (1-based, as Edit1 to Edit16) set to `text`.
inline CalculationInput InputWith(std::initializer_list<std::pair<int, const char*>> changes) {
    CalculationInput input = DefaultInput();
    for (const auto& [k, text] : changes) input.Fields[static_cast<std::size_t>(k - 1)] = text;
    return input;
}

inline CalculationRun Calculate(const CalculationInput& input, CalculationOptions options = {}) {
    CalculationRun run;
    RecordingMessages messages;
    MemoryReportStore store;
    options.FirstSettlement = &run.first;
    try {
        run.result = RunCalculation(input, run.pd, messages, store, options);
    } catch (const ArithmeticFault& e) {
        run.fault = e.Kind();
        run.faultExplanation = e.Explanation();
        run.errorText = e.BoxText();
    } catch (const CalculationError& e) {
        run.errorText = e.BoxText();
    }
    run.report = store.Text();
    run.reportExists = store.Exists();
    run.messages = messages.shown;
    return run;
}

}  // namespace corvalith
