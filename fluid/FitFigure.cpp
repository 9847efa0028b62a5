#include "fluid/FitFigure.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "fluid/Melt.h"

namespace corvalith {

namespace {

constexpr int CurvePoints = 81;
constexpr double BeyondRows = 0.25;  // decades of curve past the outermost rows
constexpr std::size_t MostCurves = 1000;

nlohmann::json Pairs(const std::vector<std::pair<double, double>>& points) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& [rate, viscosity] : points) array.push_back({rate, viscosity});
    return array;
}

bool Positive(const nlohmann::json& value) {
    return value.is_number() && std::isfinite(value.get<double>()) && value.get<double>() > 0.0;
}

// [[rate, viscosity]...] into `points`; false when an entry is not a pair of
// positive finite numbers.
bool ReadPairs(const nlohmann::json& array, std::vector<std::pair<double, double>>& points) {
    if (!array.is_array()) return false;
    for (const auto& pair : array) {
        if (!pair.is_array() || pair.size() != 2 || !Positive(pair[0]) || !Positive(pair[1]))
            return false;
        points.emplace_back(pair[0].get<double>(), pair[1].get<double>());
    }
    return true;
}

}  // namespace

FitFigure FitFigureOf(const std::vector<ViscosityPoint>& rows, const Material& entry,
                      bool shiftsWithTemperature, const std::string& title) {
    FitFigure figure;
    figure.Title = title;
    figure.Model = entry.Model ? ModelName(*entry.Model) : "power-law";
    if (rows.empty()) return figure;
    double lowest = HUGE_VAL;
    double highest = 0.0;
    // Rows by temperature, in rising order (rows without one under 0).
    std::map<double, std::vector<const ViscosityPoint*>> groups;
    const bool withTemperatures = rows.front().Temperature.has_value();
    for (const ViscosityPoint& p : rows) {
        lowest = std::min(lowest, p.ShearRate);
        highest = std::max(highest, p.ShearRate);
        groups[withTemperatures ? *p.Temperature : 0.0].push_back(&p);
    }
    const double from = std::log10(lowest) - BeyondRows;
    const double to = std::log10(highest) + BeyondRows;
    for (const auto& [temperature, group] : groups) {
        FitCurve curve;
        if (withTemperatures) curve.Temperature = temperature;
        const Melt melt = MeltOf(
            entry, withTemperatures && shiftsWithTemperature ? curve.Temperature : std::nullopt);
        for (const ViscosityPoint* p : group) curve.Rows.emplace_back(p->ShearRate, p->Viscosity);
        for (int i = 0; i < CurvePoints; ++i) {
            const double rate = std::pow(10.0, from + (to - from) * i / (CurvePoints - 1));
            const double viscosity = Viscosity(melt, rate);
            if (std::isfinite(viscosity) && viscosity > 0.0)
                curve.Fitted.emplace_back(rate, viscosity);
        }
        figure.Curves.push_back(std::move(curve));
    }
    return figure;
}

std::string FitFigureJson(const FitFigure& figure) {
    nlohmann::json curves = nlohmann::json::array();
    for (const FitCurve& c : figure.Curves) {
        nlohmann::json curve{
            {"temperature_c", nullptr}, {"rows", Pairs(c.Rows)}, {"fit", Pairs(c.Fitted)}};
        if (c.Temperature) curve["temperature_c"] = *c.Temperature;
        curves.push_back(curve);
    }
    const nlohmann::json json{{"format", "corvalith-fit"},
                              {"title", figure.Title},
                              {"model", figure.Model},
                              {"curves", curves}};
    return json.dump(1) + "\n";
}

std::optional<FitFigure> ReadFitFigureJson(std::string_view text, std::string& problem) {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        problem = "not a JSON object";
        return std::nullopt;
    }
    if (json.value("format", nlohmann::json()) != "corvalith-fit") {
        problem = "\"format\" is not \"corvalith-fit\"";
        return std::nullopt;
    }
    FitFigure figure;
    const auto text_of = [&](const char* key, std::string& into) {
        if (!json.contains(key)) return true;
        if (!json[key].is_string()) return false;
        into = json[key].get<std::string>();
        return true;
    };
    if (!text_of("title", figure.Title) || !text_of("model", figure.Model)) {
        problem = "\"title\" and \"model\" must be texts";
        return std::nullopt;
    }
    const auto curves = json.find("curves");
    if (curves == json.end() || !curves->is_array() || curves->empty() ||
        curves->size() > MostCurves) {
        problem = "\"curves\" must be an array of 1 to 1000 curves";
        return std::nullopt;
    }
    std::size_t points = 0;
    for (std::size_t k = 0; k < curves->size(); ++k) {
        const nlohmann::json& c = (*curves)[k];
        const std::string where = "curve " + std::to_string(k + 1) + ": ";
        if (!c.is_object()) {
            problem = where + "not an object";
            return std::nullopt;
        }
        FitCurve curve;
        if (c.contains("temperature_c") && !c["temperature_c"].is_null()) {
            const nlohmann::json& t = c["temperature_c"];
            if (!t.is_number() || !std::isfinite(t.get<double>())) {
                problem = where + "\"temperature_c\" must be a number or null";
                return std::nullopt;
            }
            curve.Temperature = t.get<double>();
        }
        if (!ReadPairs(c.value("rows", nlohmann::json::array()), curve.Rows) ||
            !ReadPairs(c.value("fit", nlohmann::json::array()), curve.Fitted)) {
            problem = where +
                      "\"rows\" and \"fit\" must hold [shear rate, viscosity] pairs "
                      "of numbers above zero";
            return std::nullopt;
        }
        points += curve.Rows.size() + curve.Fitted.size();
        figure.Curves.push_back(std::move(curve));
    }
    if (points == 0) {
        problem = "the curves hold no point";
        return std::nullopt;
    }
    return figure;
}

}  // namespace corvalith
