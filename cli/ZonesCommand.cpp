/*
 * Searches for the heater-zone set points that give the most uniform outflow before lip
 * adjustment, prints them and can save them as a zones file. The command first checks its own
 * options, then selects the thermal input and the fluid, runs an ordinary calculation to obtain
 * the die and melt, and starts the search from that record. The order matters, because selecting
 * the thermal input fills the temperature that the fluid selection reads. Errors go to one stream
 * and results to the other, with different exit codes for refused input, a search that fails and
 * an output file that can not be written.
 */
#include "cli/ZonesCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <ostream>

#include "report/ReportStore.h"
#include "run/ArgumentText.h"
#include "run/MeltChoice.h"
#include "run/RunOutcome.h"
#include "thermal/ZoneFile.h"
#include "thermal/ZoneSettings.h"

namespace corvalith {

namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Short(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Opens in binary so that line ends stay LF, and replaces an existing file. The close comes first
// in the condition, so the file is closed even after a short write, and an error that shows only
// when buffered data is flushed still counts as a failure.
bool WriteText(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// Edges holds one more entry than SetPoint, zone z lying between edges z and z + 1. Edges 0, 500,
// 1000 with set points 195 and 205 give the rows 0,500,195.00 and 500,1000,205.00 for that body.
// The pairs hold pointers, so the walls are not copied.
std::string ZonesCsv(const DieWalls& walls) {
    std::string csv = "body,from_mm,to_mm,set_point_c\n";
    for (const auto& [name, zones] :
         {std::pair{"manifold", &walls.Manifold}, std::pair{"lip", &walls.Lip}}) {
        for (std::size_t z = 0; z < zones->SetPoint.size(); ++z)
            csv += std::string(name) + "," + Short(zones->Edges[z]) + "," +
                   Short(zones->Edges[z + 1]) + "," + Fixed(zones->SetPoint[z], 2) + "\n";
    }
    return csv;
}

}  // namespace

CLI::App* AddZonesCommand(CLI::App& app) {
    return app.add_subcommand(
        "zones",
        "heater-zone set points that make the outflow most uniform before the lip is touched");
}

// The parser writes into `options` by reference, so it must live until parsing ends. There is no
// flag for insulated walls here, as the search needs set points to vary. Range and zone count stay
// text until RunZonesCommand checks them.
void AddZonesOptions(CLI::App& zones, ZonesCommandOptions& options) {
    zones.add_option("DATAFILE", options.DataFile, "17-line input data file (default: the window's die)")
        ->type_name("DATAFILE");
    zones.add_option("--melt-temperature", options.Thermal.MeltTemperature,
                     "melt temperature at the die inlet, °C")
        ->type_name("T")
        ->required();
    CLI::Option* wall =
        zones.add_option("--wall-temperature", options.Thermal.WallTemperature,
                         "the walls to start from, °C (default: the melt temperature)")
            ->type_name("T");
    zones.add_option("--zones", options.Thermal.Zones,
                     "the zone layout and the set points to start from (a zones file)")
        ->type_name("FILE.csv")
        ->excludes(wall);
    zones.add_option("--zone-count", options.ZoneCount,
                     "without --zones: that many zones of equal width across the die, the "
                     "manifold and the lip body each (default 5)")
        ->type_name("Z");
    zones.add_option("--range", options.Range,
                     "set points within this many kelvin of the melt temperature (default 10)")
        ->type_name("K");
    zones.add_option("--density", options.Thermal.Density, "melt density, kg/m3 (default 760)")
        ->type_name("KG/M3");
    zones.add_option("--heat-capacity", options.Thermal.HeatCapacity,
                     "melt heat capacity, J/(kg.K) (default 2600)")
        ->type_name("J/(KG.K)");
    zones.add_option("--conductivity", options.Thermal.Conductivity,
                     "melt thermal conductivity, W/(m.K) (default 0.22)")
        ->type_name("W/(M.K)");
    zones.add_option("-o,--output", options.Output, "also write the zones found as a zones file")
        ->type_name("FILE.csv");
    AddFluidOptions(zones, options.Fluid);
    zones.footer(
        "\nLeast squares of the flow deviations at the initial lip height over the zone set\n"
        "points, each within --range of the melt temperature, by Gauss-Newton with the\n"
        "network's sensitivity to each zone. Prints the set points and the uniformity\n"
        "(1 - RMS of the deviations) before and after. The zones file written with -o is\n"
        "read by --zones.");
}

// Takes the options by value because it fills in a default wall temperature and lets SelectThermal
// write the fluid's temperature; the caller's copy stays as typed.
int RunZonesCommand(ZonesCommandOptions options, char separator, std::ostream& out,
                    std::ostream& err) {
    // Text that is no number, a value outside (0, 100] and a NaN all end as -1, so one message
    // covers them.
    const double range = [&] {
        try {
            const double value = TextToReal(options.Range, '.');
            if (value > 0.0 && value <= 100.0) return value;
        } catch (const std::exception&) {
        }
        return -1.0;
    }();
    if (range < 0.0) {
        err << "--range: must be a number of kelvin in (0, 100] (" << options.Range << " given)\n";
        return ExitInputRefused;
    }
    // Text that is not a whole number becomes 0, which the range check below refuses together with
    // real zeros.
    const int count = TextToInteger(options.ZoneCount).value_or(0);
    if (count < 1 || count > 50) {
        err << "--zone-count: must be a whole number from 1 to 50 (" << options.ZoneCount
            << " given)\n";
        return ExitInputRefused;
    }
    // SelectThermal insists on walls, so without any the melt temperature's text serves as the
    // wall temperature. It then has to meet the wall's limits as well: a melt at 600 with no walls
    // given is refused under --wall-temperature.
    const bool evenZones = options.Thermal.Zones.empty();
    if (evenZones && options.Thermal.WallTemperature.empty())
        options.Thermal.WallTemperature = options.Thermal.MeltTemperature;
    RunOptions run;
    run.ReportName = "zones";
    try {
        // Must come before SelectFluid, since it puts the melt temperature into options.Fluid.
        run.Thermal = SelectThermal(options.Thermal, options.Fluid);
    } catch (const std::runtime_error& e) {
        err << e.what() << '\n';
        return ExitInputRefused;
    }
    std::vector<Material> materials = BuiltInMaterials();
    std::string problem;
    materials = LoadMaterials(options.Fluid.MaterialsFile, problem);
    // A materials file that can not be used is only a warning; the run goes on with the list
    // LoadMaterials returned.
    if (!problem.empty()) err << "Materials file not used: " << problem << '\n';
    try {
        run.Fluid = SelectFluid(options.Fluid, materials);
    } catch (const FluidError& e) {
        err << e.what() << '\n';
        return ExitInputRefused;
    }
    // Stays without a value when no data file is named, which is different from an empty text; the
    // calculation then takes the window's die.
    std::optional<std::string> text;
    if (!options.DataFile.empty()) {
        text = ReadDataText(options.DataFile);
        if (!text) {
            err << DataFileCanNotOpenMessage << '\n';
            return ExitInputRefused;
        }
        run.DataFileName = options.DataFile;
    }
    // The die and melt read as a calculation reads them, the report kept in memory.
    const RunOutcome outcome = CalculateDataText(text, separator, run);
    // A failed calculation passes on its own messages and exit code, and the search is not
    // started.
    if (outcome.ExitCode != ExitDone) {
        for (const std::string& m : outcome.Messages) err << m << '\n';
        return outcome.ExitCode;
    }
    const CalculationRecord& record = outcome.Record;
    ThermalInput start = run.Thermal->Input;
    // DieLength is in centimetres and zones are in millimetres, hence the factor 10: a die of 100
    // cm with 5 zones gets zones of 200 mm. All of them start from the one wall temperature, read
    // back from the manifold's first zone.
    if (evenZones)
        start.Walls = EvenZones(record.End.DieLength * 10.0, count, start.Walls.Manifold.SetPoint[0]);
    ZoneSettings found;
    try {
        const ThermalMelt melt = ThermalMeltFor(record.End, record.Input.ViscosityUnitIndex,
                                                run.Fluid, run.Thermal->Law);
        found = FindZoneSettings(record.End, melt, start, range);
    } catch (const ThermalError& e) {
        // The options were accepted earlier, so a ThermalError at this point is reported as a
        // failed solution, not as refused input.
        err << e.what() << '\n';
        return ExitNotConverging;
    }
    if (!found.Found) {
        err << found.Problem << '\n';
        return ExitNotConverging;
    }
    out << "Zone set points for the most uniform outflow before lip adjustment (within "
        << Short(range) << " K of " << Short(start.InletTemperature) << " \u00b0C):\n";
    out << "body      from_mm   to_mm     set_point_c\n";
    // Runs on across both bodies and is not reset, because AtBound lists the manifold zones first
    // and the lip zones after them: with 5 zones each, the first lip zone is entry 5.
    std::size_t index = 0;
    for (const auto& [name, zones] : {std::pair{"manifold", &found.Walls.Manifold},
                                      std::pair{"lip", &found.Walls.Lip}}) {
        for (std::size_t z = 0; z < zones->SetPoint.size(); ++z, ++index) {
            char line[160];
            // The strings made by Short live until the whole call ends, so the pointers passed to
            // snprintf stay valid while it formats.
            std::snprintf(line, sizeof line, "%-9s %-9s %-9s %.2f%s\n", name,
                          Short(zones->Edges[z]).c_str(), Short(zones->Edges[z + 1]).c_str(),
                          zones->SetPoint[z], found.AtBound[index] ? "  (at the range's bound)" : "");
            out << line;
        }
    }
    out << "Uniformity before adjustment (1-SD): " << Fixed(found.UniformityBefore, 4)
        << " at the starting walls, " << Fixed(found.UniformityAfter, 4)
        << " with these set points (" << found.Iterations << " Gauss-Newton steps)\n";
    // The results are already printed, so a failed write loses only the file. Set points are
    // stored to two decimals, so one found at 203.4567 is read back by --zones as 203.46.
    if (!options.Output.empty() && !WriteText(options.Output, ZonesCsv(found.Walls))) {
        err << "File can not be written: " << options.Output << '\n';
        return ExitReportFailed;
    }
    return ExitDone;
}

}  // namespace corvalith
