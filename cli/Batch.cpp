/*
 * Runs the calculation for many data files on several threads and turns the outcomes into a CSV
 * summary. CollectBatchFiles expands folders into file names, RunBatch fixes the report names up
 * front and lets the workers draw indices from one shared counter, and BatchSummaryCsv prints the
 * entries that come back. A worker writes only to the entry slot of the index it drew, so the
 * results need no lock, and the shared counters are atomic. The mutex serves only the wait of the
 * progress display.
 */
#include "cli/Batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <thread>

#include "cli/CommandLine.h"
#include "cli/FileCalculation.h"
#include "cli/ResultsExport.h"
#include "report/ReportSections.h"

namespace fs = std::filesystem;

namespace corvalith {

namespace {

// Joins the messages of one calculation into one text, so two messages A and B become "A | B".
// Calculate makes a sink per file, so the workers cannot mix their texts.
class CollectedMessages final : public MessageSink {
public:
    void ShowMessage(const std::string& text) override {
        if (!text_.empty()) text_ += " | ";
        text_ += text;
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// BatchEntry::Finished compares with the word "finished"; rewording it here alone would make
// RunBatch count every file as failed.
const char* OutcomeText(int exitCode) {
    switch (exitCode) {
        case ExitDone: return "finished";
        case ExitInputRefused: return "input refused";
        case ExitArithmeticFault: return "arithmetic fault";
        case ExitReportFailed: return "report not written";
        case ExitNotConverging: return "not converging";
        default: return "failed";
    }
}

bool EndsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix.data(), suffix.size()) == 0;
}

// "die.dat.txt" and "die.txt" both give "die.report.txt"; a name used twice
// gets "-2", "-3", ... so no report overwrites another.
std::vector<std::string> ReportNames(const std::vector<std::string>& files,
                                     const std::string& outDir) {
    std::vector<std::string> names;
    std::map<std::string, int> used;
    for (const auto& file : files) {
        std::string stem = fs::path(file).filename().string();
        // The order matters: .txt goes first, so "die.dat.txt" loses both endings, while
        // "die.txt.dat" loses only .dat. The size test keeps a file called just ".txt" from
        // getting an empty stem.
        for (const std::string_view suffix : {".txt", ".dat"}) {
            if (EndsWith(stem, suffix) && stem.size() > suffix.size())
                stem.erase(stem.size() - suffix.size());
        }
        const int count = ++used[stem];
        if (count > 1) stem += "-" + std::to_string(count);
        names.push_back((fs::path(outDir) / (stem + ".report.txt")).string());
    }
    return names;
}

BatchEntry Calculate(const std::string& file, const std::string& report,
                     const BatchOptions& options) {
    CollectedMessages messages;
    const RunOutcome run =
        CalculateFile(file, options.DecimalSeparator, report, messages, options.Choices);
    BatchEntry entry;
    entry.File = file;
    entry.Report = report;
    entry.Outcome = OutcomeText(run.ExitCode);
    entry.Message = messages.Text();
    entry.Warnings = run.Record.Warnings;
    // Before the first settlement these optionals stay empty, and the CSV then shows blank cells
    // instead of zeros.
    if (run.ReachedFirstSettlement) {
        entry.PressureUnit = run.PressureUnit;
        entry.TotalPressure = run.TotalPressure;
        entry.UniformityBefore = run.UniformityBefore;
    }
    if (run.ExitCode == ExitDone) {
        const ProblemData& end = run.Record.End;
        // Segments are counted from 1 to n and element 0 is skipped, hence begin() + 1 below. At
        // least one segment is needed, as both iterators are dereferenced.
        const std::size_t n = end.DivisionCount;
        double maxDeviation = 0.0;
        for (std::size_t i = 1; i <= n; ++i)
            maxDeviation = std::max(maxDeviation, std::fabs(end.FlowDeviation[i]));
        entry.MaxAbsDeviationAfter = maxDeviation;
        const auto [low, high] =
            std::minmax_element(end.LipOpening.begin() + 1, end.LipOpening.begin() + 1 + n);
        entry.MinLipOpening = *low;
        entry.MaxLipOpening = *high;
    }
    return entry;
}

void DrawProgress(std::ostream& out, std::size_t done, std::size_t total, std::size_t failed) {
    constexpr std::size_t Width = 40;
    // The division rounds down, so the bar is full only at the end: 7 of 9 files give 7 * 40 / 9 =
    // 31 marks. An empty batch counts as complete, which also avoids a division by zero.
    const std::size_t filled = total == 0 ? Width : done * Width / total;
    out << "\r[" << std::string(filled, '#') << std::string(Width - filled, '.') << "] " << done
        << '/' << total << " files";
    if (failed > 0) out << ", " << failed << " failed";
    out.flush();
}

std::string Optional(const std::optional<double>& value) {
    return value ? ShortestText(*value) : std::string();
}

}  // namespace

std::vector<std::string> CollectBatchFiles(const std::vector<std::string>& names,
                                           std::string& problem) {
    std::vector<std::string> files;
    for (const auto& name : names) {
        std::error_code error;
        if (fs::is_directory(name, error)) {
            std::vector<std::string> found;
            for (const auto& item : fs::directory_iterator(name, error)) {
                const std::string path = item.path().string();
                // The endings are compared case-sensitively and subfolders are not entered. A file
                // named directly is taken whatever its ending.
                if (item.is_regular_file(error) && EndsWith(path, ".txt") &&
                    !EndsWith(path, ".report.txt"))
                    found.push_back(path);
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::exists(name, error)) {
            files.push_back(name);
        } else {
            // One bad name drops the files collected so far. An empty folder also gives an empty
            // list, so `problem` is what tells the two apart.
            problem = "'" + name + "' is neither a file nor a folder";
            return {};
        }
    }
    return files;
}

std::vector<BatchEntry> RunBatch(const std::vector<std::string>& files,
                                 const BatchOptions& options) {
    const std::vector<std::string> reports = ReportNames(files, options.OutDir);
    std::vector<BatchEntry> entries(files.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> failed{0};
    std::mutex mutex;
    std::condition_variable progressed;

    const auto work = [&] {
        // next++ hands out an index exactly once, so no two workers calculate the same file.
        for (std::size_t k = next++; k < files.size(); k = next++) {
            try {
                entries[k] = Calculate(files[k], reports[k], options);
            } catch (const std::exception& e) {
                // Out of memory and the like: this file fails, the others go on.
                entries[k] = BatchEntry{files[k], reports[k], "failed", e.what(), {}, {},
                                        {},       {},         {},       {},       {}};
            }
            // `failed` is raised before `done`, so once `done` reaches the file count the last
            // progress line has the final number of failures.
            if (!entries[k].Finished()) ++failed;
            ++done;
            if (options.Progress != nullptr) progressed.notify_one();
        }
    };

    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1. It also
    // caps the workers at the number of files: 3 files on 8 cores get 3 threads.
    unsigned threads = options.Threads != 0 ? options.Threads : std::thread::hardware_concurrency();
    threads = std::clamp<unsigned>(threads, 1,
                                   static_cast<unsigned>(std::max<std::size_t>(files.size(), 1)));
    std::vector<std::thread> pool;
    // Starts at 1 because one more worker follows: the calling thread itself, or an extra pool
    // thread when the calling thread draws the progress.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    if (options.Progress != nullptr) {
        // The calling thread draws; a redraw per file would flood a terminal.
        pool.emplace_back(work);
        std::unique_lock lock(mutex);
        while (done < files.size()) {
            DrawProgress(*options.Progress, done, files.size(), failed);
            // The workers notify without holding the mutex, so a wake-up can fall between the test
            // and the wait; the timeout limits that delay to 100 ms.
            progressed.wait_for(lock, std::chrono::milliseconds(100));
        }
        DrawProgress(*options.Progress, done, files.size(), failed);
        *options.Progress << '\n';
    } else {
        work();
    }
    // The workers use this function's locals by reference, so they must all have ended before it
    // returns.
    for (auto& thread : pool) thread.join();
    return entries;
}

std::string BatchSummaryCsv(const std::vector<BatchEntry>& entries) {
    std::string csv =
        "file,report,outcome,message,total_pressure,pressure_unit,uniformity_before,"
        "max_abs_deviation_after,min_lip_opening_cm,max_lip_opening_cm\n";
    for (const auto& e : entries) {
        // The order of the fields has to match the header line above. Warnings are not part of the
        // summary.
        csv += CsvField(e.File) + ',' + CsvField(e.Report) + ',' + CsvField(e.Outcome) + ',' +
               CsvField(e.Message) + ',' + Optional(e.TotalPressure) + ',' + e.PressureUnit + ',' +
               Optional(e.UniformityBefore) + ',' + Optional(e.MaxAbsDeviationAfter) + ',' +
               Optional(e.MinLipOpening) + ',' + Optional(e.MaxLipOpening) + '\n';
    }
    return csv;
}

}  // namespace corvalith
