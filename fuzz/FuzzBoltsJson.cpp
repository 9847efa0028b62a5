// fuzz_bolts_json: byte 0 picks the separator (bit 0: ',') and whether the
// options go on to a schedule of the window's default die (bit 1), then the
// bolt options' JSON as the page's module takes it. The options are refused
// with one JobRefused naming a key, or come out in range and consistent;
// a schedule made from them ends in one of the run's exit codes, and a
// schedule made holds no NaN or infinity in its texts and a JSON that reads.

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "run/BoltsJob.h"
#include "run/JobJson.h"

namespace {

bool NamesAKey(std::string_view text) {
    for (const std::string_view key :
         {"bolts", "pitch", "first", "lead", "transmission", "min_turn", "interpolate", "neighbour",
          "influence", "current", "measured", "target", "full_width", "sheet_width", "neck_in",
          "trim", "sensitivity", "classic_targets"}) {
        if (text.substr(0, key.size()) == key && text.substr(key.size(), 2) == ": ") return true;
    }
    return false;
}

// No field of a table, a CSV or a JSON reads as NaN or infinity; words such
// as "influence" are no such field.
bool NoNonFinite(const std::string& text) {
    std::string field;
    for (const char c : text + "\n") {
        if (c == ' ' || c == ',' || c == '\n' || c == ':' || c == '[' || c == ']') {
            std::string lower;
            for (const char f : field)
                if (f != '-' && f != '+') lower += static_cast<char>(f | 0x20);
            if (lower == "nan" || lower == "inf" || lower == "infinity") return false;
            field.clear();
        } else {
            field += c;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalith;
    if (size == 0) return 0;
    const char separator = (data[0] & 1U) != 0 ? ',' : '.';
    const bool schedule = (data[0] & 2U) != 0;
    const std::string_view json(reinterpret_cast<const char*>(data) + 1, size - 1);
    BoltsSettings o;
    try {
        o = BoltsOptionsFromJson(json, separator);
    } catch (const JobRefused& e) {
        FUZZ_CHECK(NamesAKey(e.what()));
        return 0;
    }
    const BoltSettings& s = o.Bolts;
    FUZZ_CHECK(BoltOptionAccepts(BoltOption::Pitch, s.PitchMm));
    FUZZ_CHECK(BoltOptionAccepts(BoltOption::First, s.FirstMm));
    FUZZ_CHECK(BoltOptionAccepts(BoltOption::Lead, s.LeadMm));
    FUZZ_CHECK(BoltOptionAccepts(BoltOption::Transmission, s.Transmission));
    FUZZ_CHECK(BoltOptionAccepts(BoltOption::MinTurn, s.MinTurn));
    FUZZ_CHECK(!(o.Neighbour && (o.Influence || o.InfluenceMatrix)));
    FUZZ_CHECK(!o.Neighbour || !o.Neighbour->empty());
    for (const double r : o.Neighbour.value_or(std::vector<double>()))
        FUZZ_CHECK(std::isfinite(r) && std::fabs(r) <= MaxInfluenceRatio);
    for (const auto& row : o.InfluenceMatrix.value_or(Matrix())) {
        for (const double r : row)
            FUZZ_CHECK(std::isfinite(r) && std::fabs(r) <= MaxInfluenceRatio);
    }
    FUZZ_CHECK(o.Measured || (!o.Target && !o.Sheet.FullWidth && !o.Sheet.SheetWidthMm &&
                              !o.Sheet.NeckInMm && o.Sheet.TrimMm == 0.0));
    FUZZ_CHECK(!(o.Sheet.SheetWidthMm && o.Sheet.NeckInMm));
    FUZZ_CHECK(!(o.Measured && o.ClassicTargets));
    FUZZ_CHECK(!o.Sheet.SheetWidthMm ||
               (std::isfinite(*o.Sheet.SheetWidthMm) && *o.Sheet.SheetWidthMm > 0.0));
    FUZZ_CHECK(!o.Sheet.NeckInMm || (std::isfinite(*o.Sheet.NeckInMm) && *o.Sheet.NeckInMm >= 0.0));
    FUZZ_CHECK(std::isfinite(o.Sheet.TrimMm) && o.Sheet.TrimMm >= 0.0);
    if (!schedule) return 0;

    BoltsJob job;
    job.Separator = separator;
    job.Bolts = o;
    const BoltsOutcome out = RunBolts(job);
    FUZZ_CHECK(out.ExitCode == ExitDone || out.ExitCode == ExitInputRefused ||
               out.ExitCode == ExitArithmeticFault || out.ExitCode == ExitNotConverging);
    if (out.ExitCode != ExitDone) {
        FUZZ_CHECK(!out.Messages.empty() && out.Table.empty() && out.Json.empty());
        return 0;
    }
    FUZZ_CHECK(!out.Schedule.Rows.empty());
    FUZZ_CHECK(NoNonFinite(out.Table) && NoNonFinite(out.Csv) && NoNonFinite(out.Json));
    const auto parsed = nlohmann::json::parse(out.Json, nullptr, false);
    FUZZ_CHECK(!parsed.is_discarded() && parsed.at("bolts").size() == out.Schedule.Rows.size());
    return 0;
}
