/*
 * Turns the text of two CSV files into checked numbers for the bolt schedule: measured openings by
 * bolt, and a matrix of influence figures. Both readers split the whole text with CsvLines first,
 * then convert field by field and throw BoltInputError at the first one that does not fit.
 * ReadCurrentOpenings does not know how many bolts the die has, so its rows go through
 * OpeningsByBolt afterwards, which puts them in bolt order and finds missing or surplus bolts.
 */
#include "lip/BoltFiles.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "report/Chars.h"

namespace corvalith {

namespace {

// Fields are views into the text given to CsvLines, so that text must outlive the lines. CsvLines
// puts at least one field in each line, which is why Fields[0] can be read without a check.
struct Line {
    std::size_t Number = 0;  // from 1, counting blank lines too
    std::vector<std::string_view> Fields;
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The lines that hold anything, split at commas.
std::vector<Line> CsvLines(std::string_view text) {
    // Left in place, the mark would stick to the first field, and neither a header name nor a
    // number would be recognised there.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<Line> lines;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may have no line feed. There end + 1 would wrap round to 0, nothing would
        // be removed and the loop would not end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Trim takes off blanks and tabs only, so a carriage return would stay on the last field.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Skipped after counting, so later line numbers still match the file. A line of commas
        // alone is not blank: ",," goes on as three empty fields.
        if (Trim(line).empty()) continue;
        Line parsed;
        parsed.Number = number;
        // Gives one field more than there are commas: "1,0.8," becomes "1", "0.8" and an empty
        // field. Quotes have no meaning here, so a comma between quotes splits too.
        for (;;) {
            const std::size_t comma = line.find(',');
            parsed.Fields.push_back(Trim(line.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            line.remove_prefix(comma + 1);
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

// The whole field has to be used up by the number, so "0.8mm" gives nothing, as do an empty field,
// an infinity and a NaN.
std::optional<double> Number(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = ParseDouble(s.data(), s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string Where(const Line& line) { return "line " + std::to_string(line.Number); }

std::string Quoted(std::string_view s) {
    constexpr std::size_t Shown = 40;
    std::string text(s.substr(0, Shown));
    if (s.size() > Shown) text += "...";
    return "'" + text + "'";
}

}  // namespace

// The first field of the first line decides the layout. A number there means no header: two
// columns, bolt then opening. Otherwise the line is a header and fixes both the columns and the
// row length: "x_mm,bolt,target_mm" gives bolt column 1, opening column 2 and three fields per
// row.
std::vector<MeasuredOpening> ReadCurrentOpenings(std::string_view text) {
    const std::vector<Line> lines = CsvLines(text);
    if (lines.empty()) throw BoltInputError("the file holds no openings");
    std::size_t boltColumn = 0;
    std::size_t openingColumn = 1;
    std::size_t columns = 2;
    std::size_t first = 0;
    if (!Number(lines[0].Fields[0])) {
        const auto& names = lines[0].Fields;
        const auto find = [&](std::string_view name) -> std::optional<std::size_t> {
            for (std::size_t c = 0; c < names.size(); ++c) {
                if (names[c] == name) return c;
            }
            return std::nullopt;
        };
        const auto bolt = find("bolt");
        // opening_mm wins when a header names both columns; target_mm is only looked for in its
        // absence.
        auto opening = find("opening_mm");
        if (!opening) opening = find("target_mm");
        if (!bolt || !opening) {
            throw BoltInputError(Where(lines[0]) +
                                 ": a header must name the columns bolt and opening_mm (or "
                                 "target_mm); rows without a header are bolt,opening_mm");
        }
        boltColumn = *bolt;
        openingColumn = *opening;
        columns = names.size();
        first = 1;
    }
    std::vector<MeasuredOpening> rows;
    std::vector<std::size_t> seenOn;  // by bolt: the line it was given on, 0 if not yet
    for (std::size_t k = first; k < lines.size(); ++k) {
        const Line& line = lines[k];
        if (line.Fields.size() != columns) {
            throw BoltInputError(Where(line) + ": " + std::to_string(line.Fields.size()) +
                                 " fields, expected " + std::to_string(columns));
        }
        const std::string_view boltText = line.Fields[boltColumn];
        int bolt = 0;
        const auto [end, error] =
            std::from_chars(boltText.data(), boltText.data() + boltText.size(), bolt);
        // from_chars reads a minus sign, hence the test against 1. It stops at a point, so "2.0"
        // fails the end test, and a value too large for int comes back as an error.
        if (boltText.empty() || error != std::errc() || end != boltText.data() + boltText.size() ||
            bolt < 1) {
            throw BoltInputError(Where(line) + ": bolt " + Quoted(boltText) +
                                 " is not a whole number from 1");
        }
        const std::string_view openingText = line.Fields[openingColumn];
        const auto opening = Number(openingText);
        if (!opening || !(*opening > 0.0)) {
            throw BoltInputError(Where(line) + ": opening " + Quoted(openingText) +
                                 " is not a positive number of mm");
        }
        const auto index = static_cast<std::size_t>(bolt);
        // A bolt number above MaxBolts is not tracked, or a row for bolt 2000000000 would make
        // seenOn grow to that size. The row is kept, and OpeningsByBolt refuses it when it lies
        // beyond the die.
        if (index <= MaxBolts) {
            if (seenOn.size() <= index) seenOn.resize(index + 1, 0);
            if (seenOn[index] != 0) {
                throw BoltInputError(Where(line) + ": bolt " + std::to_string(bolt) +
                                     " again (first on line " + std::to_string(seenOn[index]) +
                                     ")");
            }
            seenOn[index] = line.Number;
        }
        rows.push_back({bolt, *opening});
    }
    if (rows.empty()) throw BoltInputError("the file holds no openings, only a header");
    return rows;
}

// Rows may come in any order: (2, 0.9), (1, 0.8) for two bolts gives 0.8, 0.9. Bolt numbers must
// be at least 1, as ReadCurrentOpenings ensures, because index - 1 would wrap for 0.
std::vector<double> OpeningsByBolt(const std::vector<MeasuredOpening>& rows, std::size_t bolts) {
    std::vector<double> openings(bolts, 0.0);
    std::vector<bool> given(bolts, false);
    for (const auto& row : rows) {
        const auto index = static_cast<std::size_t>(row.Bolt);
        if (index > bolts) {
            throw BoltInputError("bolt " + std::to_string(row.Bolt) +
                                 " is not on the die, which has " + std::to_string(bolts) +
                                 (bolts == 1 ? " bolt" : " bolts"));
        }
        if (given[index - 1]) {
            throw BoltInputError("bolt " + std::to_string(row.Bolt) + " is given twice");
        }
        given[index - 1] = true;
        openings[index - 1] = row.OpeningMm;
    }
    // Surplus and repeated bolts have been refused above, so a gap in the numbering is all that
    // can still be wrong.
    for (std::size_t j = 0; j < bolts; ++j) {
        if (!given[j]) {
            throw BoltInputError("no opening for bolt " + std::to_string(j + 1) + " (the die has " +
                                 std::to_string(bolts) + (bolts == 1 ? " bolt)" : " bolts)"));
        }
    }
    return openings;
}

// There is no header here: a first line of names is refused as not a number. Row k of the result
// is the k-th line that is not blank.
Matrix ReadInfluenceMatrix(std::string_view text) {
    const std::vector<Line> lines = CsvLines(text);
    if (lines.empty()) throw BoltInputError("the file holds no influence figures");
    if (lines.size() > MaxBolts) {
        throw BoltInputError("more than " + std::to_string(MaxBolts) + " rows");
    }
    Matrix a;
    for (const Line& line : lines) {
        if (line.Fields.size() != lines[0].Fields.size()) {
            throw BoltInputError(Where(line) + ": " + std::to_string(line.Fields.size()) +
                                 " figures, the first row has " +
                                 std::to_string(lines[0].Fields.size()));
        }
        std::vector<double> row;
        for (std::size_t c = 0; c < line.Fields.size(); ++c) {
            const auto value = Number(line.Fields[c]);
            if (!value) {
                throw BoltInputError(Where(line) + ", figure " + std::to_string(c + 1) + ": " +
                                     Quoted(line.Fields[c]) + " is not a number");
            }
            // The bound is on the size, so negative ratios pass.
            if (!(std::fabs(*value) <= MaxInfluenceRatio)) {
                throw BoltInputError(Where(line) + ", figure " + std::to_string(c + 1) + ": " +
                                     Quoted(line.Fields[c]) + " is no gap ratio (within +-10)");
            }
            row.push_back(*value);
        }
        a.push_back(std::move(row));
    }
    return a;
}

}  // namespace corvalith
