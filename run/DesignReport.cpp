/*
 * Writes a finished die design out as text, once as a report for reading and once as CSV. Both
 * walk the same segments and calculate nothing beyond unit and percent conversions: pressures
 * arrive in gf/cm2 and are multiplied to MPa as they are printed. The report rounds to fixed
 * columns, while the CSV takes its numbers from ShortestChars. Parts about temperatures, the built
 * die and robustness depend on what the results hold.
 */
#include "run/DesignReport.h"

#include <cstdio>

#include "report/Chars.h"

namespace corvalith {

namespace {

// A failed conversion gives an empty text, which in the CSV leaves an empty cell and keeps the
// later columns in place.
std::string Shortest(double value) {
    char buffer[32];
    const auto [end, error] = ShortestChars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Mpa(double gfPerCm2) { return Format("%.4f", gfPerCm2 * MpaPerGfCm2); }

const char* RuleName(ManifoldRule rule) {
    return rule == ManifoldRule::Taper ? "taper" : "constant-shear";
}
const char* PathName(ManifoldPath path) {
    return path == ManifoldPath::Straight ? "straight" : "inclined";
}

// A given inlet pressure takes precedence over the slit length. Without one, the length from the
// options is named, or the input data's end length when the options leave it out.
std::string AnchorText(const DieDesign& d) {
    if (d.Options.InletPressure)
        return "the inlet pressure " + Mpa(*d.Options.InletPressure) + " MPa";
    return "slit(1) length " +
           Format("%.4f", d.Options.Slit1End.value_or(d.Inputs.Slit1LengthEnd)) +
           " cm at the middle of the last segment";
}

}  // namespace

std::string DesignReportText(const DesignResults& run) {
    const DieDesign& d = run.Design;
    std::string t;
    // Shared by the formatted lines below. snprintf cuts at 255 characters without a word, newline
    // included, so longer wording needs a larger buffer.
    char line[256];
    t += "Die design: manifold " + std::string(RuleName(d.Options.Manifold)) + ", path " +
         PathName(d.Options.Path) + ", " + std::to_string(d.Segments.size()) + " segments\n";
    t += "Fluid: " + run.Fluid + "\n";
    if (run.Thermal) t += DesignTemperatureLines(*run.Thermal);
    t += "Anchored by " + AnchorText(d) + "\n";
    t += "Inlet pressure: " + Mpa(d.InletPressure) + " MPa\n";
    if (d.Options.Path == ManifoldPath::Inclined)
        t +=
            "Inclined manifold path found in " + std::to_string(d.PathIterations) + " iterations\n";
    t += "\n";
    t +=
        " Seg  Position   Radius  Slit(1)  Manifold  Manifold  Shear rate  Shear rate  Retention\n";
    t += "                                    piece  pressure    manifold     slit(1)       time\n";
    t += "          (cm)     (cm)     (cm)     (cm)     (MPa)       (1/s)       (1/s)        (s)\n";
    for (std::size_t i = 0; i < d.Segments.size(); ++i) {
        const DesignedSegment& s = d.Segments[i];
        // The columns end at characters 4, 14, 23, 32, 41, 51, 63, 75 and 86, as in the units line
        // above, so a width changed here must be changed there too. Widths are minimums: a larger
        // figure pushes the rest of its row to the right.
        std::snprintf(line, sizeof line,
                      "%4zu %9.4f %8.4f %8.4f %8.4f %9.4f %11.3f %11.3f %10.1f\n", i + 1,
                      s.Position, s.ManifoldRadius, s.Slit1Length, s.PieceLength,
                      s.ManifoldPressure * MpaPerGfCm2, s.ManifoldShearRate, s.Slit1ShearRate,
                      s.RetentionTime);
        t += line;
    }
    const DesignCheck& c = run.Check;
    // The tolerance is fixed wording, not read from the check, so it has to be kept in step by
    // hand.
    t += "\nCheck: the designed die through the forward network (settlement tolerance 1e-10)\n";
    if (!c.Settled) {
        t += "    the network did not settle within its limits\n";
    } else {
        t += "    settled after " + std::to_string(c.Sweeps) +
             (c.Sweeps == 1 ? " sweep" : " sweeps") + "; inlet pressure " + Mpa(c.InletPressure) +
             " MPa\n";
        // This deviation is printed as the plain fraction, 0.00002 as 2.00e-05, unlike the later
        // ones, which are multiplied by 100 for percent.
        std::snprintf(line, sizeof line, "    largest deviation from Q/N: %.2e (segment %d)\n",
                      c.LargestDeviation, c.Segment);
        t += line;
        t += std::string("    lip adjustment still needed: ") +
             (c.LipAdjustmentNeeded ? "yes (a segment deviates by more than 1 %)" : "none") + "\n";
    }
    if (run.Thermal)
        t +=
            "    (the melt at its inlet temperature throughout; with the die temperatures below)\n";
    // An as-built run that did not settle is left out without a line; a settled one shows its
    // spread in percent, 0.0123 as 1.230.
    if (run.AsBuilt && run.AsBuilt->Settled) {
        std::snprintf(
            line, sizeof line,
            "Built as a coat hanger (the manifold's centre line along the preland's back\n"
            "edge, longer than the straight path): largest deviation %.3f %%\n",
            run.AsBuilt->LargestSpread * 100.0);
        t += line;
    }
    if (run.Thermal) t += DesignTemperatureCheckText(d, *run.Thermal);
    // With a melt law the robustness table is skipped whatever rows the results hold, as its
    // closing statement rests on the power law's scaling.
    if (d.MeltLaw) {
        t += "\nA melt with a Newtonian plateau does not scale with the flow rate as a power law\n"
             "does: the distribution holds at the designed flow rate and temperature.\n";
    } else {
        t += "\nRobustness: largest deviation from the mean outflow of this geometry for a melt\n"
             "of another flow index (same viscosity at the standard shear rate)\n";
        t += "    flow index   largest deviation (%)\n";
        // A row that did not settle keeps its place in the table: the words are padded to the 21
        // characters of the figure.
        for (const RobustnessRow& r : run.Robustness) {
            if (r.Settled)
                std::snprintf(line, sizeof line, "    %10.2f   %21.3f\n", r.FlowIndex,
                              r.LargestDeviation * 100.0);
            else
                std::snprintf(line, sizeof line, "    %10.2f   %21s\n", r.FlowIndex,
                              "does not settle");
            t += line;
        }
        // With n = 0.5, four times the flow rate doubles the pressures throughout; their ratios
        // stay, and so does the share of flow through each segment.
        t += "Flow rate and viscosity level do not change a power-law die's distribution: "
             "every\npressure scales with (flow rate)^n and with the viscosity, the geometry "
             "stays.\n";
    }
    const DesignedDataFile& f = run.DataFile;
    t += "\nNearest straight tapers (least squares), as a data file gives them:\n";
    std::snprintf(line, sizeof line,
                  "    slit(1) length %.4f cm at the die inlet, %.4f cm at the die end\n",
                  f.Tapers.Slit1Inlet, f.Tapers.Slit1End);
    t += line;
    std::snprintf(line, sizeof line,
                  "    manifold radius %.4f cm at the die inlet, %.4f cm at the die end\n",
                  f.Tapers.RadiusInlet, f.Tapers.RadiusEnd);
    t += line;
    t += d.MeltLaw
             ? "The melt network before adjustment (uniformity, largest deviation):\n"
             : "The window's calculation before adjustment (uniformity, largest deviation):\n";
    std::snprintf(line, sizeof line, "    nearest straight tapers  %.4f  %6.2f %%\n",
                  f.Designed.Uniformity, f.Designed.LargestDeviation * 100.0);
    t += line;
    std::snprintf(line, sizeof line, "    the die as given         %.4f  %6.2f %%\n",
                  f.Original.Uniformity, f.Original.LargestDeviation * 100.0);
    t += line;
    if (d.Options.Path == ManifoldPath::Inclined)
        t += "    (the window's network runs the manifold straight along the die)\n";
    return t;
}

// A null thermal leaves the temperature columns out; header and rows test the same pointer, so
// that they agree. The nine fixed columns are the segment number and the eight values of the inner
// loop, which must keep the header's order.
std::string DesignCsvText(const DieDesign& d, const DesignTemperatures* thermal) {
    std::string t =
        "segment,position_cm,manifold_radius_cm,slit1_length_cm,manifold_piece_cm,"
        "manifold_pressure_mpa,manifold_shear_rate_1_s,slit1_shear_rate_1_s,retention_time_s";
    t += (thermal != nullptr ? DesignTemperatureCsvHeader() : std::string()) + "\n";
    for (std::size_t i = 0; i < d.Segments.size(); ++i) {
        const DesignedSegment& s = d.Segments[i];
        t += std::to_string(i + 1);
        for (const double v : {s.Position, s.ManifoldRadius, s.Slit1Length, s.PieceLength,
                               s.ManifoldPressure * MpaPerGfCm2, s.ManifoldShearRate,
                               s.Slit1ShearRate, s.RetentionTime})
            t += "," + Shortest(v);
        if (thermal != nullptr) t += DesignTemperatureCsvRow(*thermal, i);
        t += "\n";
    }
    return t;
}

}  // namespace corvalith
