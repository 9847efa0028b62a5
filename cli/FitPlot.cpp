#include "cli/FitPlot.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/PlotProgram.h"
#include "fluid/Melt.h"

namespace corvalith {

namespace {

constexpr int CurvePoints = 81;
constexpr double BeyondRows = 0.25;  // decades of curve past the outermost rows

nlohmann::json Pair(double rate, double viscosity) { return nlohmann::json::array({rate, viscosity}); }

}  // namespace

std::string FitPlotJson(const std::vector<ViscosityPoint>& rows, const Material& entry,
                        bool shiftsWithTemperature, const std::string& title) {
    double lowest = HUGE_VAL;
    double highest = 0.0;
    // Rows by temperature, in rising order (rows without one under 0).
    std::map<double, std::vector<const ViscosityPoint*>> groups;
    const bool withTemperatures = !rows.empty() && rows.front().Temperature.has_value();
    for (const ViscosityPoint& p : rows) {
        lowest = std::min(lowest, p.ShearRate);
        highest = std::max(highest, p.ShearRate);
        groups[withTemperatures ? *p.Temperature : 0.0].push_back(&p);
    }
    const double from = std::log10(lowest) - BeyondRows;
    const double to = std::log10(highest) + BeyondRows;
    nlohmann::json curves = nlohmann::json::array();
    for (const auto& [temperature, group] : groups) {
        const std::optional<double> at =
            withTemperatures && shiftsWithTemperature ? std::optional<double>(temperature)
                                                      : std::nullopt;
        const Melt melt = MeltOf(entry, at);
        nlohmann::json measured = nlohmann::json::array();
        for (const ViscosityPoint* p : group) measured.push_back(Pair(p->ShearRate, p->Viscosity));
        nlohmann::json fitted = nlohmann::json::array();
        for (int i = 0; i < CurvePoints; ++i) {
            const double rate = std::pow(10.0, from + (to - from) * i / (CurvePoints - 1));
            const double viscosity = Viscosity(melt, rate);
            if (std::isfinite(viscosity) && viscosity > 0.0) fitted.push_back(Pair(rate, viscosity));
        }
        nlohmann::json curve{{"temperature_c", nullptr}, {"rows", measured}, {"fit", fitted}};
        if (withTemperatures) curve["temperature_c"] = temperature;
        curves.push_back(curve);
    }
    nlohmann::json figure{{"format", "corvalith-fit"},
                          {"title", title},
                          {"model", entry.Model ? ModelName(*entry.Model) : "power-law"},
                          {"curves", curves}};
    return figure.dump(1) + "\n";
}

bool DrawFitPlot(const std::string& json, const std::string& plot, std::string& problem) {
    std::string name =
        (std::filesystem::temp_directory_path() / "corvalith-fit-XXXXXX.json").string();
    const int fd = ::mkstemps(name.data(), 5);
    if (fd < 0) {
        problem = "no temporary file for the chart's data";
        return false;
    }
    ::close(fd);
    bool drawn = false;
    {
        std::ofstream file(name, std::ios::binary | std::ios::trunc);
        file << json;
        file.close();
        if (file) {
            drawn = RunPlotProgramWith({"--fit", name, std::filesystem::absolute(plot).string()},
                                       problem);
        } else {
            problem = "the chart's data could not be written to " + name;
        }
    }
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    return drawn;
}

}  // namespace corvalith
