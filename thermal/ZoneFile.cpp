#include "thermal/ZoneFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "report/Chars.h"
#include "report/InputFile.h"

namespace corvalith {

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ',' || line[i] == ';' || line[i] == '\t') {
            fields.push_back(Trimmed(line.substr(start, i - start)));
            start = i + 1;
        }
    }
    return fields;
}

bool Number(std::string_view text, double& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = ParseDouble(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

std::string Quoted(std::string_view text) {
    constexpr std::size_t Shown = 40;
    std::string shown(text.substr(0, Shown));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return "\"" + shown + (text.size() > Shown ? "...\"" : "\"");
}

std::string Short(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

void Append(WallZones& zones, double from, double to, double setPoint, const std::string& where,
            const char* body) {
    if (zones.Edges.empty()) {
        zones.Edges.push_back(from);
    } else if (from != zones.Edges.back()) {
        throw ThermalError(where + ": the " + body + " zone from " + Short(from) +
                           " mm does not start where the one before ends (" +
                           Short(zones.Edges.back()) + " mm)");
    }
    zones.Edges.push_back(to);
    zones.SetPoint.push_back(setPoint);
}

}  // namespace

DieWalls ParseZones(std::string_view text, const std::string& path) {
    DieWalls walls;
    std::size_t lineNumber = 0;
    std::size_t rows = 0;
    bool seenContent = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        const std::string_view line = Trimmed(raw);
        if (line.empty() || line.front() == '#') continue;
        const std::string where = path + ":" + std::to_string(lineNumber);
        const std::vector<std::string_view> f = Fields(line);
        const bool first = !seenContent;
        seenContent = true;
        double values[3] = {0.0, 0.0, 0.0};
        bool numbers = f.size() == 4;
        for (std::size_t k = 0; numbers && k < 3; ++k) numbers = Number(f[k + 1], values[k]);
        if (first && !numbers && (f.empty() || (f[0] != "manifold" && f[0] != "lip" && f[0] != "all")))
            continue;  // a header
        if (f.size() != 4)
            throw ThermalError(where + ": a zone row has four fields: body, from (mm), to (mm), "
                                       "set point (°C); " + std::to_string(f.size()) + " given");
        if (f[0] != "manifold" && f[0] != "lip" && f[0] != "all")
            throw ThermalError(where + ": the body must be manifold, lip or all, not " + Quoted(f[0]));
        const char* names[3] = {"from", "to", "set point"};
        for (std::size_t k = 0; k < 3; ++k) {
            if (!Number(f[k + 1], values[k]))
                throw ThermalError(where + ": " + names[k] + " " + Quoted(f[k + 1]) +
                                   " is not a finite number");
        }
        const double from = values[0], to = values[1], setPoint = values[2];
        if (from < 0.0) throw ThermalError(where + ": from must not lie below 0 mm (the die's centre)");
        if (!(to > from)) throw ThermalError(where + ": to must lie beyond from");
        if (setPoint < LowestSetPoint || setPoint > HighestSetPoint)
            throw ThermalError(where + ": the set point must lie in [" +
                               std::to_string(static_cast<int>(LowestSetPoint)) + ", " +
                               std::to_string(static_cast<int>(HighestSetPoint)) + "] °C");
        if (++rows > MaxZones)
            throw ThermalError(where + ": more than " + std::to_string(MaxZones) + " zones");
        if (f[0] != "lip") Append(walls.Manifold, from, to, setPoint, where, "manifold");
        if (f[0] != "manifold") Append(walls.Lip, from, to, setPoint, where, "lip");
    }
    const std::string whole = path + ":" + std::to_string(lineNumber == 0 ? 1 : lineNumber);
    if (walls.Manifold.SetPoint.empty())
        throw ThermalError(whole + ": no zone for the manifold body (rows \"manifold\" or \"all\")");
    if (walls.Lip.SetPoint.empty())
        throw ThermalError(whole + ": no zone for the lip body (rows \"lip\" or \"all\")");
    return walls;
}

DieWalls ReadZonesFile(const std::string& path) {
    const InputText input = ReadInputFile(path, ZonesFileByteLimit);
    if (!input.Text) throw ThermalError("Zones file " + path + " " + input.Problem);
    return ParseZones(*input.Text, path);
}

}  // namespace corvalith
