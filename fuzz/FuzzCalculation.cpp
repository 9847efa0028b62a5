// fuzz_calculation: one whole calculation from arbitrary inputs.
//
// Input: a flags byte, then the field texts, one per line ("\n"), in the
// order Edit1 to Edit16; fields not given keep the window's defaults.
//   bit 0  viscosity unit (0 gf.s/cm2, 1 Pa.s)
//   bit 1  decimal separator ("." or ",")
//   bit 2  lines 14 to 16 set the fluid fields (else they stay fixed, as in
//          the window, whose fluid fields cannot be edited)
//   bit 3  a report of the same name exists before the calculation
// A line break right after the flags byte is skipped, so that seed files
// read as one field per line.
//
// Each input is calculated twice:
//  1. with RunCalculation and a report in memory; the outcome must be exactly
//     one of: finished with the report complete, a division-count message,
//     a conversion error, an arithmetic fault, "Calculation does not
//     converge !". The report must be exactly the sections written before the
//     end, each whole (read back by the report format alone), and an earlier
//     report must be untouched unless the inputs passed their checks;
//  2. by a plain run of the command line (RunCommandLine, in-process, on a
//     data file written from the fields, report on disk) whenever the command
//     line can express the input (fluid fields fixed, field texts without the
//     blanks and line-end characters that a data file cannot carry), and
//     otherwise by RunCalculation again with the report on disk. Exit code,
//     messages and report bytes must agree with the first run.

#include <array>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
#include "datafile/DataFile.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ReportShape.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith::fuzz {

namespace {

constexpr std::string_view EarlierReport = "a report of an earlier calculation\r\n";

struct Decoded {
    CalculationInput input;
    bool earlierReport = false;
};

Decoded Decode(std::string_view bytes) {
    Decoded d;
    const unsigned flags = bytes.empty() ? 0U : static_cast<unsigned char>(bytes[0]);
    if (!bytes.empty()) bytes.remove_prefix(1);
    if (!bytes.empty() && bytes.front() == '\n') bytes.remove_prefix(1);
    d.input.ViscosityUnitIndex = (flags & 1U) != 0 ? 1 : 0;
    d.input.DecimalSeparator = (flags & 2U) != 0 ? ',' : '.';
    const bool fluid = (flags & 4U) != 0;
    d.earlierReport = (flags & 8U) != 0;
    d.input.Fields = DefaultFieldTexts(d.input.DecimalSeparator);
    std::size_t k = 0;
    while (k < FieldCount && !bytes.empty()) {
        const auto end = bytes.find('\n');
        const std::string_view text = bytes.substr(0, end);
        if (k < 13 || fluid) d.input.Fields[k] = std::string(text);
        ++k;
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
        // A final line break still gives a last, empty field.
        if (bytes.empty() && k < FieldCount && (k < 13 || fluid)) d.input.Fields[k] = "";
    }
    return d;
}

// A data file carries a field when its text has no blank (a value ends at
// the first one), no line end and no Ctrl-Z; the fluid fields come from the
// window's design.
bool CommandLineCanExpress(const CalculationInput& input) {
    const FieldTexts defaults = DefaultFieldTexts(input.DecimalSeparator);
    for (std::size_t k = 0; k < FieldCount; ++k) {
        if (k >= 13 && input.Fields[k] != defaults[k]) return false;
        if (input.Fields[k].find_first_of(" \r\n\x1a") != std::string::npos) return false;
    }
    return true;
}

// What a run ended with, as the command line tells it.
struct Observed {
    int exitCode = -1;
    std::string err;  // the messages, one per line
    std::vector<std::string> summary;
    bool operator==(const Observed&) const = default;
};

const char* const DivisionMessages[] = {
    "Number ot Division is not proper !",
    "Number ot Division is not enough ( <10 ) !",
    "Number ot Division is too much !",
};

// Runs RunCalculation on `store` and checks that exactly one outcome came
// about and that the report holds exactly the whole sections written.
Observed Calculate(const CalculationInput& input, ReportStore& store, bool earlierReport,
                   const std::filesystem::path* diskReport) {
    RecordingStore recording(store);
    RecordingMessages messages;
    ProblemData pd;
    Observed seen;
    bool passedInputChecks = true;
    try {
        const CalculationResult result = RunCalculation(input, pd, messages, recording);
        switch (result.Outcome) {
            case CalculationOutcome::Finished:
                FUZZ_CHECK(messages.shown.empty());
                FUZZ_CHECK(recording.sections.size() == check::ReportSectionCount);
                FUZZ_CHECK(result.SummaryBefore.size() == 3 && result.SummaryAfter.size() == 2);
                seen.exitCode = ExitDone;
                seen.summary = result.SummaryBefore;
                seen.summary.insert(seen.summary.end(), result.SummaryAfter.begin(),
                                    result.SummaryAfter.end());
                break;
            case CalculationOutcome::InputRefused: {
                FUZZ_CHECK(messages.shown.size() == 1);
                FUZZ_CHECK(recording.calls == 0);
                const auto divisions = TextToInteger(input.Fields[11]);
                const std::string& shown = messages.shown[0];
                if (!divisions) {
                    FUZZ_CHECK(shown == DivisionMessages[0]);
                } else {
                    FUZZ_CHECK(shown == DivisionMessages[*divisions < 10 ? 1 : 2]);
                    FUZZ_CHECK(*divisions < 10 || *divisions > 100);
                }
                passedInputChecks = false;
                seen.exitCode = ExitInputRefused;
                break;
            }
            case CalculationOutcome::ReportNotOpened:
                // Only a store on disk can refuse to open, and the
                // temporary folder always lets the report be created.
                FUZZ_CHECK(false);
                break;
            case CalculationOutcome::NotConverging:
                FUZZ_CHECK(messages.shown.size() == 1);
                FUZZ_CHECK(messages.shown[0] == "Calculation does not converge !");
                // Before the first settlement, or during the adjustment.
                FUZZ_CHECK(recording.sections.size() == 1 || recording.sections.size() == 3);
                seen.exitCode = ExitNotConverging;
                break;
        }
        for (const auto& m : messages.shown) seen.err += m + "\n";
    } catch (const ConversionError& e) {
        FUZZ_CHECK(messages.shown.empty());
        FUZZ_CHECK(recording.calls == 0);
        FUZZ_CHECK(e.BoxText() == "'" + e.FieldText() + "' は浮動小数点数ではありません.");
        bool isAField = false;
        for (std::size_t k = 0; k < FieldCount; ++k)
            isAField |= k != 11 && input.Fields[k] == e.FieldText();
        FUZZ_CHECK(isAField);
        passedInputChecks = false;
        seen.exitCode = ExitInputRefused;
        seen.err = e.BoxText() + "\n";
    } catch (const ArithmeticFault& e) {
        FUZZ_CHECK(messages.shown.empty());
        // Faults after the last section cannot happen: nothing is left to do.
        FUZZ_CHECK(recording.sections.size() < check::ReportSectionCount);
        if (recording.calls == 0) {
            // Only a field too large for a double faults before the report.
            FUZZ_CHECK(e.Kind() == FaultKind::Overflow);
            passedInputChecks = false;
        }
        const std::string box = e.BoxText();
        FUZZ_CHECK(box == "0 による浮動小数点数除算." || box == "不正な浮動小数点数演算命令." ||
                   box == "浮動小数点数のオーバーフロー.");
        seen.exitCode = ExitArithmeticFault;
        seen.err = box + "\n";
        if (!e.Explanation().empty()) seen.err += e.Explanation() + "\n";
    }
    FUZZ_CHECK(passedInputChecks == (recording.calls > 0));

    // The report, read back from where it was stored.
    std::string report;
    bool exists = false;
    if (diskReport != nullptr) {
        exists = ReadWholeFile(*diskReport, report);
    } else {
        const auto& memory = static_cast<const MemoryReportStore&>(store);
        exists = memory.Exists();
        report = memory.Text();
    }
    if (!passedInputChecks) {
        FUZZ_CHECK(exists == earlierReport);
        if (exists) FUZZ_CHECK(report == EarlierReport);
    } else {
        FUZZ_CHECK(exists);
        std::string written;
        for (const auto& s : recording.sections) written += s;
        FUZZ_CHECK(report == written);
        const auto whole = check::WholeSections(report);
        FUZZ_CHECK(whole.has_value());
        FUZZ_CHECK(*whole == static_cast<int>(recording.sections.size()));
    }
    return seen;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Observed RunPlainCommandLine(const CalculationInput& input, const std::filesystem::path& dataFile,
                             const std::filesystem::path& report) {
    InputFields fields = DefaultInputFields(input.DecimalSeparator);
    fields.Texts = input.Fields;
    fields.UnitIndex = input.ViscosityUnitIndex;
    WriteWholeFile(dataFile, DataFileText(fields));
    std::string args[] = {
        "corvalith-cli", dataFile.string(),     "-o",
        report.string(), "--decimal-separator", std::string(1, input.DecimalSeparator)};
    std::array<char*, std::size(args) + 1> argv{};
    for (std::size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
    std::ostringstream out;
    std::ostringstream err;
    Observed seen;
    seen.exitCode = RunCommandLine(static_cast<int>(std::size(args)), argv.data(), out, err);
    seen.err = err.str();
    if (seen.exitCode == ExitDone) {
        // "Report: <path>", a heading, three lines, a heading, two lines, and
        // the wall shear rates' span where every element carries a flow.
        const auto lines = Lines(out.str());
        FUZZ_CHECK(lines.size() == 8 || lines.size() == 9);
        if (lines.size() == 9)
            FUZZ_CHECK(lines[8].rfind("The die's wall shear rates span ", 0) == 0);
        FUZZ_CHECK(lines[0] == "Report: " + report.string());
        seen.summary = {lines[2], lines[3], lines[4], lines[6], lines[7]};
    } else {
        FUZZ_CHECK(out.str().empty());
    }
    return seen;
}

}  // namespace

}  // namespace corvalith::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalith;
    using namespace corvalith::fuzz;
    const Decoded d = Decode(std::string_view(reinterpret_cast<const char*>(data), size));

    MemoryReportStore memory;
    if (d.earlierReport) memory.WriteSection("report.txt", EarlierReport, OpenMode::Create);
    const Observed first = Calculate(d.input, memory, d.earlierReport, nullptr);

    const auto report = WorkFolder() / "report.txt";
    std::filesystem::remove(report);
    if (d.earlierReport) WriteWholeFile(report, EarlierReport);
    Observed second;
    if (CommandLineCanExpress(d.input)) {
        second = RunPlainCommandLine(d.input, WorkFolder() / "input.txt", report);
    } else {
        CalculationInput onDisk = d.input;
        onDisk.ResultFileName = report.string();
        DiskReportStore disk;
        second = Calculate(onDisk, disk, d.earlierReport, &report);
    }
    FUZZ_CHECK(second == first);

    std::string bytes;
    const bool exists = ReadWholeFile(report, bytes);
    FUZZ_CHECK(exists == memory.Exists());
    if (exists) FUZZ_CHECK(bytes == memory.Text());
    return 0;
}
