#include "cli/FileCalculation.h"

#include <unistd.h>

#include <filesystem>

namespace corvalith {

RunOutcome CalculateFile(const std::string& dataFile, char separator, const std::string& reportName,
                         MessageSink& messages, const CalculationChoices& choices,
                         ReportStore* store) {
    RunOptions options = choices;
    options.ReportName = reportName;
    std::optional<std::string> text;
    if (!dataFile.empty()) {
        const bool standardInput = dataFile == StandardStreamName;
        text = standardInput ? ReadDataTextFromStandardInput() : ReadDataText(dataFile);
        if (!text) {
            RunOutcome refused;
            refused.ExitCode = ExitInputRefused;
            refused.Messages.emplace_back(DataFileCanNotOpenMessage);
            messages.ShowMessage(DataFileCanNotOpenMessage);
            return refused;
        }
        std::error_code ignored;
        const auto fullPath =
            standardInput ? std::filesystem::path() : std::filesystem::absolute(dataFile, ignored);
        options.DataFileName = fullPath.empty() ? dataFile : fullPath.string();
    }
    DiskReportStore disk;
    DescriptorReportStore standardOutput(STDOUT_FILENO);
    ReportStore& file =
        reportName == StandardStreamName ? static_cast<ReportStore&>(standardOutput) : disk;
    RunOutcome run = CalculateDataText(text, separator, options, store != nullptr ? store : &file);
    for (const auto& message : run.Messages) messages.ShowMessage(message);
    return run;
}

}  // namespace corvalith
