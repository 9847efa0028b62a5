#include <cstdio>
#include <nlohmann/json.hpp>

#include "report/Chars.h"
#include "run/DesignReport.h"

// The die temperatures' parts of a design's outputs: left out of the page's
// module with the rest of the die temperatures (run/ThermalUnavailable.cpp).

namespace corvalith {

namespace {

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Mpa(double mpa) { return Format("%.4f", mpa); }

std::string Shortest(double value) {
    char buffer[32];
    const auto [end, error] = ShortestChars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

std::string DesignTemperatureLines(const DesignTemperatures& th) {
    std::string t;
    t += "Die temperatures: melt " + Format("%g", th.InletTemperature) +
         " \u00b0C at the inlet, walls " +
         (th.Walls == "adiabatic" ? std::string("insulated")
          : th.Walls == "uniform" ? "at " + Format("%g", th.WallTemperature) + " \u00b0C"
                                  : "in " + th.WallsGiven) +
         "; rho " + Format("%g", th.Density) + " kg/m3, c " + Format("%g", th.HeatCapacity) +
         " J/(kg.K), k " + Format("%g", th.Conductivity) + " W/(m.K)\n";
    t += "Designed for them in " + std::to_string(th.Redesigns) +
         " redesigns, each for the element temperatures of the die before it,\n"
         "    until no slit(1) length moved by more than 1e-9 of itself (last " +
         Format("%.1e", th.Slit1Change) + ");\n    the same rule isothermal: inlet pressure " +
         Mpa(th.IsothermalDesignInletPressure) + " MPa\n";
    return t;
}

std::string DesignTemperatureCheckText(const DieDesign& d, const DesignTemperatures& th) {
    std::string t;
    char line[256];
    t += "\nDie temperatures: the designed die through the thermal network (temperatures to "
         "1e-9 K,\nat the initial lip height)\n";
    t += "    inlet pressure " + Mpa(th.InletPressure) + " MPa (" +
         Mpa(th.IsothermalInletPressure) + " MPa with the melt at " +
         Format("%g", th.InletTemperature) + " \u00b0C throughout)\n";
    std::snprintf(line, sizeof line, "    largest deviation from Q/N: %.2e (segment %d)\n",
                  th.LargestDeviation, th.Segment);
    t += line;
    t += " Seg  Slit(1)  Slit(1) isothermal   Entry    Exit\n";
    t += "         (cm)              (cm)    (\u00b0C)    (\u00b0C)\n";
    for (std::size_t i = 0; i < d.Segments.size(); ++i) {
        std::snprintf(line, sizeof line, "%4zu %8.4f %18.4f %7.2f %7.2f\n", i + 1,
                      d.Segments[i].Slit1Length, th.IsothermalSlit1Length[i],
                      th.EntryTemperature[i], th.ExitTemperature[i]);
        t += line;
    }
    t += "The robustness and the nearest straight tapers below take the melt at its inlet\n"
         "temperature throughout.\n";
    return t;
}

std::string DesignTemperatureCsvHeader() {
    return ",isothermal_slit1_length_cm,entry_temperature_c,exit_temperature_c";
}

std::string DesignTemperatureCsvRow(const DesignTemperatures& th, std::size_t i) {
    std::string row;
    for (const double v :
         {th.IsothermalSlit1Length[i], th.EntryTemperature[i], th.ExitTemperature[i]})
        row += "," + Shortest(v);
    return row;
}

std::string DesignJsonWithTemperatures(const DesignResults& run) {
    const std::string plain = DesignJsonText(run);
    if (!run.Thermal) return plain;
    const DesignTemperatures& t = *run.Thermal;
    // The design's own JSON read back: its numbers are the shortest texts that
    // read back to the same doubles, so they come out as they went in.
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(plain);
    nlohmann::ordered_json& th = j["thermal"];
    th["inlet_temperature_c"] = t.InletTemperature;
    th["walls"] = t.Walls;
    if (t.Walls == "uniform") th["wall_temperature_c"] = t.WallTemperature;
    th["density_kg_m3"] = t.Density;
    th["heat_capacity_j_kg_k"] = t.HeatCapacity;
    th["conductivity_w_m_k"] = t.Conductivity;
    th["redesigns"] = t.Redesigns;
    th["slit1_change"] = t.Slit1Change;
    th["isothermal_design_inlet_pressure_mpa"] = t.IsothermalDesignInletPressure;
    th["passes"] = t.Passes;
    th["inlet_pressure_mpa"] = t.InletPressure;
    th["isothermal_inlet_pressure_mpa"] = t.IsothermalInletPressure;
    th["largest_deviation"] = t.LargestDeviation;
    th["segment"] = t.Segment;
    th["largest_spread"] = t.LargestSpread;
    th["manifold_temperature_c"] = t.ManifoldTemperature;
    nlohmann::ordered_json& rows = th["segments"];
    rows = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < t.ExitTemperature.size(); ++i)
        rows.push_back({{"isothermal_slit1_length_cm", t.IsothermalSlit1Length[i]},
                        {"entry_temperature_c", t.EntryTemperature[i]},
                        {"exit_temperature_c", t.ExitTemperature[i]}});
    return j.dump(2) + "\n";
}

}  // namespace corvalith
