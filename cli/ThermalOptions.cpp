/*
 * Turns the die-temperature options from typed text into checked input for a thermal run, and
 * reports a finished run as a console summary, a plot and extra CSV columns. The command-line
 * parser fills the texts first; the selection step then parses them, looks up the material and
 * writes the melt temperature into the fluid options, so it must run before the fluid itself is
 * selected. The summary and the plot read a finished record and count on its thermal part being
 * present. No state is kept here between calls.
 */
#include "cli/ThermalOptions.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string_view>
#include <variant>

#include "cli/PlotProgram.h"
#include "cli/ResultsExport.h"
#include "run/ArgumentText.h"
#include "run/MeltChoice.h"
#include "thermal/TemperatureFigure.h"
#include "thermal/ZoneFile.h"

namespace corvalith {

namespace {

// Parses with a point as the decimal sign, whatever separator the data file uses, and puts the
// option's name in front of every message. Both ends of the range are allowed; a caller that needs
// an open end has to shift the bound it passes.
double OptionValue(const std::string& option, const std::string& text, double low, double high,
                   const char* range) {
    double value = 0.0;
    try {
        value = TextToReal(text, '.');
    } catch (const ArithmeticFault&) {
        throw ThermalError(option + ": " + BeyondDoubleRange + " (" + text + " given)");
    } catch (const CalculationError&) {
        throw ThermalError(option + ": \"" + text + "\" is not a number");
    }
    // Written as a negated "inside" test so that a NaN, which fails both comparisons, is refused
    // as well.
    if (!(value >= low && value <= high))
        throw ThermalError(option + ": must lie in " + range + " (" + text + " given)");
    return value;
}

// Significant digits rather than decimals: at the default of 6, 0.22 prints as 0.22, 200.0 as 200
// and 1234567 as 1.23457e+06.
std::string Short(double value, int digits = 6) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

// The parser keeps references to the fields of `texts`, so the struct must outlive the parse.
// Values stay text here because ranges and numbers are checked later, in SelectThermal, and an
// empty text is what marks an option as not given.
void AddThermalOptions(CLI::App& app, ThermalOptionTexts& texts, bool table) {
    const char* group = "Die temperatures (docs/thermal.md)";
    CLI::Option* melt =
        app.add_option("--melt-temperature", texts.MeltTemperature,
                       "melt temperature at the die inlet, °C: the die's heat balance with "
                       "viscous heating, the melt following its material's temperature law")
            ->type_name("T")
            ->group(group);
    CLI::Option* wall = app.add_option("--wall-temperature", texts.WallTemperature,
                                       "one wall temperature for the whole die, °C")
                            ->type_name("T")
                            ->needs(melt)
                            ->group(group);
    CLI::Option* zones =
        app.add_option("--zones", texts.Zones,
                       "heater zones: CSV rows of body (manifold, lip, all), from mm, to mm, "
                       "set point °C, across the width from the inlet")
            ->type_name("FILE.csv")
            ->needs(melt)
            ->group(group);
    CLI::Option* adiabatic =
        app.add_flag("--adiabatic", texts.Adiabatic, "insulated walls: no heat crosses them")
            ->needs(melt)
            ->group(group);
    // An exclusion in CLI11 works in both directions, so these two lines cover all three pairs of
    // wall options. At most one kind of wall can therefore reach SelectThermal from this parser.
    wall->excludes(zones)->excludes(adiabatic);
    zones->excludes(adiabatic);
    app.add_option("--density", texts.Density, "melt density, kg/m3 (default 760)")
        ->type_name("KG/M3")
        ->needs(melt)
        ->group(group);
    app.add_option("--heat-capacity", texts.HeatCapacity,
                   "melt heat capacity, J/(kg.K) (default 2600)")
        ->type_name("J/(KG.K)")
        ->needs(melt)
        ->group(group);
    app.add_option("--conductivity", texts.Conductivity,
                   "melt thermal conductivity, W/(m.K) (default 0.22)")
        ->type_name("W/(M.K)")
        ->needs(melt)
        ->group(group);
    // Without the table the --thermal flag is not registered at all, so the parser rejects it and
    // texts.Table keeps its default of false.
    if (!table) return;
    app.add_flag("--thermal", texts.Table,
                 "print the temperatures of every segment after the summary")
        ->needs(melt)
        ->group(group);
}

// Compares whole names after cutting at the first '=': "--zones=a.csv" becomes "--zones" and
// matches, while "--zone" does not. With no '=' the whole argument is kept. The list must stay in
// step with AddThermalOptions, since an option added only there would not be recognised here.
bool NamesThermalOption(const char* argument) {
    std::string_view name(argument);
    name = name.substr(0, name.find('='));
    for (const char* option : {"--melt-temperature", "--wall-temperature", "--zones", "--adiabatic",
                               "--density", "--heat-capacity", "--conductivity", "--thermal"})
        if (name == option) return true;
    return false;
}

// Builds the figure from the state at the end of the run, not from the one before adjustment. The
// plot path is made absolute, so it does not depend on the working directory of the plot program;
// the report path is passed on as given.
bool DrawThermalPlot(const CalculationRecord& record, const std::string& reportPath,
                     const std::string& plotPath, std::string& problem) {
    const ThermalRecord& thermal = *record.Thermal;
    const std::string json =
        TemperatureFigureJson(TemperatureFigureOf(record.End, thermal.Input, thermal.End));
    return RunPlotProgramOnJson("--temperatures", json,
                                {reportPath, std::filesystem::absolute(plotPath).string()},
                                problem);
}

// Works from the melt through the walls and heat properties to the material, throwing at the first
// problem. `fluid` is changed only in the last step, so a throw leaves it as it was.
ThermalOptions SelectThermal(const ThermalOptionTexts& texts, FluidOptionTexts& fluid) {
    ThermalOptions options;
    ThermalInput& in = options.Input;
    // OptionValue accepts its lower bound, so the bound is set 1e-9 above absolute zero to make
    // that end of the range open, as the message states.
    in.InletTemperature = OptionValue("--melt-temperature", texts.MeltTemperature,
                                      -ZeroCelsius + 1e-9, 1000.0, "(-273.15, 1000] °C");
    // The parser ties the wall options to the melt temperature but not the other way round, so a
    // melt temperature without walls is caught here.
    if (texts.WallTemperature.empty() && texts.Zones.empty() && !texts.Adiabatic)
        throw ThermalError(
            "--melt-temperature: give the walls too: --wall-temperature T, --zones FILE.csv or "
            "--adiabatic");
    // WallsGiven records the choice in words beside the walls themselves: "adiabatic", a number
    // such as "200", or the zones file's name.
    if (texts.Adiabatic) {
        in.Walls.Adiabatic = true;
        options.WallsGiven = "adiabatic";
    } else if (!texts.WallTemperature.empty()) {
        const double wall = OptionValue("--wall-temperature", texts.WallTemperature, LowestSetPoint,
                                        HighestSetPoint, "[-50, 500] °C");
        in.Walls = UniformWalls(wall);
        options.WallsGiven = Short(wall);
    } else {
        in.Walls = ReadZonesFile(texts.Zones);
        options.WallsGiven = "zones of " + texts.Zones;
    }
    // An empty text leaves the default already in in.Heat, which the material's own value may
    // still replace below.
    if (!texts.Density.empty())
        in.Heat.Density = OptionValue("--density", texts.Density, 1.0, 1e5, "[1, 1e5] kg/m3");
    if (!texts.HeatCapacity.empty())
        in.Heat.HeatCapacity =
            OptionValue("--heat-capacity", texts.HeatCapacity, 1.0, 1e5, "[1, 1e5] J/(kg.K)");
    if (!texts.Conductivity.empty())
        in.Heat.Conductivity =
            OptionValue("--conductivity", texts.Conductivity, 1e-4, 1e3, "[1e-4, 1e3] W/(m.K)");
    if (fluid.Material.empty())
        throw ThermalError(
            "--melt-temperature: needs --material NAME, a material with a temperature law "
            "(corvalith-cli materials lists them)");
    std::string problem;
    const std::vector<Material> materials = LoadMaterials(fluid.MaterialsFile, problem);
    // Points into `materials`, so the entry is copied into options.Law before that vector goes out
    // of scope.
    const Material* material = FindMaterial(materials, fluid.Material);
    // An unknown material is refused by the fluid options with the list of names.
    if (material != nullptr) {
        options.Law = *material;
        // The entry's heat properties unless an option gives them.
        if (texts.Density.empty() && material->Density) in.Heat.Density = *material->Density;
        // The test is on the typed text, not on the value, so an option that repeats the default
        // still wins: --heat-capacity 2600 stays 2600 even when the material lists 2300.
        if (texts.HeatCapacity.empty() && material->HeatCapacity)
            in.Heat.HeatCapacity = *material->HeatCapacity;
        if (texts.Conductivity.empty() && material->Conductivity)
            in.Heat.Conductivity = *material->Conductivity;
        // A Cross-WLF model carries its temperature dependence within itself. Any other material
        // needs both a shift law and the reference temperature that the shift starts from.
        const bool wlf = material->Model && std::holds_alternative<CrossWlfMelt>(*material->Model);
        if (!wlf && (material->Shift.Law == ShiftLaw::None || !material->ReferenceTemperature))
            throw ThermalError("--melt-temperature: material \"" + material->Name +
                               "\" has no temperature law, which the die temperatures need");
    }
    // The melt temperature is handed over as text, so the fluid options parse the same characters.
    // A --temperature given as well is compared as text too: 200 beside 200 passes, 200.0 beside
    // 200 is refused.
    if (fluid.Temperature.empty()) {
        fluid.Temperature = texts.MeltTemperature;
    } else if (fluid.Temperature != texts.MeltTemperature) {
        throw ThermalError("--temperature: the melt is taken at --melt-temperature (" +
                           texts.MeltTemperature + "); give one of the two");
    }
    return options;
}

// Prints in a fixed order: fluid, walls and heat properties, convergence, the plain summary lines
// before and after adjustment, then pressures and temperatures at the end. The per-segment table
// follows only when `table` is set.
void PrintThermalSummary(std::ostream& out, const CalculationRecord& record, bool table) {
    const ThermalRecord& t = *record.Thermal;
    const FluidSelection& fluid = record.Fluid;
    // Without a fluid model the melt is described by the viscosity, shear rate and flow index
    // fields as they were entered, with the viscosity in its own unit.
    if (fluid.Model) {
        out << "Fluid: " << MeltParameters(*fluid.Model);
    } else {
        const FieldTexts& f = record.Input.Fields;
        out << "Fluid: " << f[ViscosityField]
            << (record.Input.ViscosityUnitIndex == UnitPaSec ? " Pa.s" : " gf.s/cm2") << " at "
            << f[ShearRateField] << " 1/s, flow index " << f[FlowIndexField];
    }
    out << " (material " << fluid.Material << " at " << Short(t.Input.InletTemperature)
        << " \u00b0C)\n";
    const DieWalls& walls = t.Input.Walls;
    out << "Die temperatures: melt " << Short(t.Input.InletTemperature)
        << " \u00b0C at the inlet, walls ";
    // One temperature is printed only when both bodies have a single zone at exactly the same set
    // point. A manifold at 200 and a lip at 205 print as "in 1 manifold and 1 lip zones".
    if (walls.Adiabatic) {
        out << "insulated";
    } else if (walls.Manifold.SetPoint.size() == 1 && walls.Lip.SetPoint.size() == 1 &&
               walls.Manifold.SetPoint[0] == walls.Lip.SetPoint[0]) {
        out << "at " << Short(walls.Manifold.SetPoint[0]) << " \u00b0C";
    } else {
        out << "in " << walls.Manifold.SetPoint.size() << " manifold and "
            << walls.Lip.SetPoint.size() << " lip zones";
    }
    out << "; rho " << Short(t.Input.Heat.Density) << " kg/m3, c "
        << Short(t.Input.Heat.HeatCapacity) << " J/(kg.K), k " << Short(t.Input.Heat.Conductivity)
        << " W/(m.K)\n";
    out << "Converged: network by Newton to 1e-10, temperatures to " << Short(ThermalTolerance)
        << " K (" << t.First.Passes << " passes before adjustment, " << t.End.Passes
        << " at the end)\n";
    const CalculationResult& result = record.Result;
    out << "Before adjustment:\n";
    for (const auto& line : result.SummaryBefore) out << line << '\n';
    out << "After adjustment (" << result.AdjustmentPasses
        << (result.AdjustmentPasses == 1 ? " pass):\n" : " passes):\n");
    for (const auto& line : result.SummaryAfter) out << line << '\n';
    // Node 0 is the inlet, and 1e6 takes pascals to MPa: 2.5e7 prints as 25.0000. The second
    // figure is the same pressure with viscous heating and wall heat left out, for comparison.
    out << "Inlet pressure after adjustment: " << Fixed(t.End.Network.NodePressure[0] / 1e6, 4)
        << " MPa (" << Fixed(t.IsothermalInletPressureEnd / 1e6, 4) << " MPa with the melt at "
        << Short(t.Input.InletTemperature) << " \u00b0C throughout)\n";
    // The seeds lie far outside any temperature, so the first segment replaces both. Exit[2] is
    // the temperature leaving the lip, the last of the three stretches.
    double low = 1e300, high = -1e300;
    for (const SegmentTemperatures& s : t.End.Segments) {
        low = std::min(low, s.Exit[2]);
        high = std::max(high, s.Exit[2]);
    }
    out << "Exit temperatures after adjustment: " << Fixed(low, 2) << " to " << Fixed(high, 2)
        << " \u00b0C; manifold end " << Fixed(t.End.NodeTemperature.back(), 2) << " \u00b0C\n";
    if (!table) return;
    out << "segment  position_cm  entry_C  slit1_K  slit2_K  lip_K  exit_C  manifold_wall_C  "
           "lip_wall_C\n";
    for (std::size_t i = 0; i < t.End.Segments.size(); ++i) {
        const SegmentTemperatures& s = t.End.Segments[i];
        char line[200];
        // The three middle columns are rises over successive stretches, so entry plus rises gives
        // the exit: an entry of 200 and exits of 201, 203 and 203.5 print rises of 1, 2 and 0.5.
        // Position is read one entry ahead of the segment index.
        std::snprintf(line, sizeof line, "%7zu  %11.3f  %7.3f  %7.3f  %7.3f  %5.3f  %6.3f", i + 1,
                      record.End.Position[i + 1], s.Entry, s.Exit[0] - s.Entry,
                      s.Exit[1] - s.Exit[0], s.Exit[2] - s.Exit[1], s.Exit[2]);
        out << line;
        // Insulated walls have no temperature to show.
        if (t.Input.Walls.Adiabatic) {
            out << "        insulated   insulated\n";
        } else {
            // Wall[0] and Wall[2] fill the manifold and lip columns; the middle entry is not
            // shown.
            std::snprintf(line, sizeof line, "  %15.2f  %10.2f\n", s.Wall[0], s.Wall[2]);
            out << line;
        }
    }
}

// Starts with a comma and has no line end, so it can be appended to an existing header. Names and
// order must match the values in ThermalCsvRow.
std::string ThermalCsvHeader() {
    return ",entry_temperature_c,rise_slit1_k,rise_slit2_k,rise_lip_k,exit_temperature_c";
}

// `segment` counts from zero and must be below the number of segments. Unlike the printed table,
// the values are not rounded: ShortestText gives digits that read back to the same double.
std::string ThermalCsvRow(const ThermalRecord& thermal, std::size_t segment) {
    const SegmentTemperatures& s = thermal.End.Segments[segment];
    std::string row;
    for (const double v :
         {s.Entry, s.Exit[0] - s.Entry, s.Exit[1] - s.Exit[0], s.Exit[2] - s.Exit[1], s.Exit[2]})
        row += "," + ShortestText(v);
    return row;
}

}  // namespace corvalith
