#include "thermal/TemperatureFigure.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace corvalith {

namespace {

constexpr std::size_t MostPoints = 10000;
using Line = std::vector<std::pair<double, double>>;

// The zones between the die's centre and its end as steps: each set point
// held flat from its zone's first edge to its last, clipped to the die.
Line Steps(const WallZones& zones, double endMm) {
    Line line;
    for (std::size_t z = 0; z < zones.SetPoint.size(); ++z) {
        const double from = z == 0 ? 0.0 : std::clamp(zones.Edges[z], 0.0, endMm);
        const double to =
            z + 1 == zones.SetPoint.size() ? endMm : std::clamp(zones.Edges[z + 1], 0.0, endMm);
        if (to <= from) continue;
        line.emplace_back(from, zones.SetPoint[z]);
        line.emplace_back(to, zones.SetPoint[z]);
    }
    return line;
}

nlohmann::json Pairs(const Line& line) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& [x, y] : line) array.push_back({x, y});
    return array;
}

bool Finite(const nlohmann::json& value) {
    return value.is_number() && std::isfinite(value.get<double>());
}

}  // namespace

TemperatureFigure TemperatureFigureOf(const ProblemData& pd, const ThermalInput& input,
                                      const ThermalNetwork& network) {
    TemperatureFigure figure;
    const double widthMm = pd.SegmentWidth * 10.0;
    const double endMm = widthMm * static_cast<double>(pd.DivisionCount);
    figure.Adiabatic = input.Walls.Adiabatic;
    if (!figure.Adiabatic) {
        figure.ManifoldWall = Steps(input.Walls.Manifold, endMm);
        figure.LipWall = Steps(input.Walls.Lip, endMm);
    }
    for (std::size_t k = 0; k < network.NodeTemperature.size(); ++k)
        figure.Melt.emplace_back(widthMm * static_cast<double>(k), network.NodeTemperature[k]);
    for (std::size_t i = 0; i < network.Segments.size(); ++i)
        figure.Exit.emplace_back(pd.Position[i + 1] * 10.0, network.Segments[i].Exit[2]);
    return figure;
}

std::string TemperatureFigureJson(const TemperatureFigure& figure) {
    nlohmann::json json;
    json["format"] = "corvalith-temperatures";
    json["adiabatic"] = figure.Adiabatic;
    json["manifold_wall"] = Pairs(figure.ManifoldWall);
    json["lip_wall"] = Pairs(figure.LipWall);
    json["melt"] = Pairs(figure.Melt);
    json["exit"] = Pairs(figure.Exit);
    return json.dump(1) + "\n";
}

std::optional<TemperatureFigure> ReadTemperatureFigureJson(std::string_view text,
                                                           std::string& problem) {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        problem = "not a JSON object";
        return std::nullopt;
    }
    if (json.value("format", nlohmann::json()) != "corvalith-temperatures") {
        problem = "\"format\" is not \"corvalith-temperatures\"";
        return std::nullopt;
    }
    TemperatureFigure figure;
    if (json.contains("adiabatic")) {
        if (!json["adiabatic"].is_boolean()) {
            problem = "\"adiabatic\" must be true or false";
            return std::nullopt;
        }
        figure.Adiabatic = json["adiabatic"].get<bool>();
    }
    const std::pair<const char*, Line*> lines[] = {{"manifold_wall", &figure.ManifoldWall},
                                                   {"lip_wall", &figure.LipWall},
                                                   {"melt", &figure.Melt},
                                                   {"exit", &figure.Exit}};
    for (const auto& [key, line] : lines) {
        if (!json.contains(key)) continue;
        const nlohmann::json& array = json[key];
        if (!array.is_array() || array.size() > MostPoints) {
            problem = std::string("\"") + key + "\" must be an array of at most 10000 points";
            return std::nullopt;
        }
        for (const auto& pair : array) {
            if (!pair.is_array() || pair.size() != 2 || !Finite(pair[0]) || !Finite(pair[1])) {
                problem = std::string("\"") + key +
                          "\" must hold [position mm, temperature °C] pairs of finite numbers";
                return std::nullopt;
            }
            line->emplace_back(pair[0].get<double>(), pair[1].get<double>());
        }
    }
    if (figure.Melt.empty() && figure.Exit.empty()) {
        problem = "no \"melt\" or \"exit\" point to draw";
        return std::nullopt;
    }
    return figure;
}

}  // namespace corvalith
