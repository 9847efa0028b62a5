/*
 * Turns a die design into the nearest data file with straight tapers and measures how evenly that
 * file's die spreads the flow, beside the original die. NearestDataFile fits the tapers, writes
 * the text, then has both texts read back by the window's own rules, so the figures belong to the
 * rounded values in the file. A design with a melt law is measured on the melt network, any other
 * on the power-law network. A refused file or an unsettled network ends in DesignRefused.
 */
#include "design/DesignDataFile.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "solver/Accuracy.h"
#include "solver/ForwardNetwork.h"
#include "meltnetwork/MeltNetwork.h"
#include "solver/Stages.h"

namespace corvalith {

namespace {

// Tenths of a micrometre: finer than any die is made.
std::string FieldText(double value, char separator) {
    // Example: 2.345678 becomes 2.34568, or 2,34568 with a comma as separator.
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", value);
    std::string s = text;
    for (char& c : s)
        if (c == '.') c = separator;
    return s;
}

class CollectedMessages final : public MessageSink {
public:
    void ShowMessage(const std::string& text) override {
        // Texts are gathered instead of shown, joined by "; ", so that a refusal can quote them
        // all in one exception.
        shown += (shown.empty() ? "" : "; ") + text;
    }
    std::string shown;
};

// The melt network at the initial lip height for a data file's die, as a
// melt's calculation settles it before adjustment.
WindowSpread SpreadOfMelt(const std::string& dataFileText, const Melt& melt,
                          const InputFields& fluid, char separator) {
    InputFields fields = DefaultInputFields(separator);
    CollectedMessages messages;
    if (!ApplyDataLines(DataLinesFromText(dataFileText), "designed data file", fields, messages))
        throw DesignRefused("the designed data file is refused: " + messages.shown);
    // ApplyDataLines fills enabled fields only, and DefaultInputFields leaves these three
    // disabled, so the fluid is copied in from the caller's fields.
    for (const std::size_t k : {13u, 14u, 15u}) fields.Texts[k] = fluid.Texts[k];
    ProblemData pd;
    if (ReadInputFields(fields.Texts, fields.UnitIndex, separator, pd) != InputCheck::Accepted)
        throw DesignRefused("the designed data file's division count is refused");
    // SolveMeltNetwork works on the discretised die, so both steps come after the fields are read
    // and before the solve.
    DeriveConstants(pd);
    DiscretiseDie(pd);
    const MeltNetwork network = SolveMeltNetwork(pd, melt, ConvergedTolerance, 100);
    if (!network.Settled)
        throw DesignRefused("the melt network does not settle for the designed data file");
    WindowSpread spread;
    spread.Uniformity =
        1.0 - RootMeanSquare(static_cast<int>(pd.DivisionCount), network.Deviation.data(), 0.0).v();
    for (const double d : network.Deviation)
        spread.LargestDeviation = std::max(spread.LargestDeviation, std::fabs(d));
    return spread;
}

}  // namespace

WindowSpread SpreadInWindow(const std::string& dataFileText, const InputFields& fluid,
                            char separator) {
    InputFields fields = DefaultInputFields(separator);
    CollectedMessages messages;
    if (!ApplyDataLines(DataLinesFromText(dataFileText), "designed data file", fields, messages))
        throw DesignRefused("the window refuses the designed data file: " + messages.shown);
    for (const std::size_t k : {13u, 14u, 15u}) fields.Texts[k] = fluid.Texts[k];
    ProblemData pd;
    if (ReadInputFields(fields.Texts, fields.UnitIndex, separator, pd) != InputCheck::Accepted)
        throw DesignRefused("the window refuses the designed data file's division count");
    // The network without profiles settled as the calculation settles it is
    // the calculation's first settlement.
    if (!SolveForwardNetwork(pd, {}, 0.001, 10000).Settled)
        throw DesignRefused("the window's calculation does not settle for the designed data file");
    WindowSpread spread;
    // The solve above has written the deviations into pd; its entries start at index 1, unlike the
    // melt network's vector.
    spread.Uniformity = 1.0 - pd.DeviationRms;
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i)
        spread.LargestDeviation = std::max(spread.LargestDeviation, std::fabs(pd.FlowDeviation[i]));
    return spread;
}

DesignedDataFile NearestDataFile(const DieDesign& design, const InputFields& fields,
                                 char separator) {
    DesignedDataFile file;
    file.Tapers = NearestStraightTapers(design);
    const StraightTapers& t = file.Tapers;
    // The fitted lines are extended to both die edges, beyond the outermost segments, so an end
    // can fall to zero or below even when the segments' own values are positive.
    for (const double v : {t.Slit1Inlet, t.Slit1End, t.RadiusInlet, t.RadiusEnd}) {
        if (!(v > 0.0) || !std::isfinite(v))
            throw DesignRefused("the nearest straight tapers reach zero within the die");
    }
    InputFields designed = fields;
    designed.Texts[4] = FieldText(t.Slit1Inlet, separator);
    designed.Texts[5] = FieldText(t.Slit1End, separator);
    designed.Texts[9] = FieldText(t.RadiusInlet, separator);
    designed.Texts[10] = FieldText(t.RadiusEnd, separator);
    file.Text = DataFileText(designed);
    if (design.MeltLaw) {
        file.Designed = SpreadOfMelt(file.Text, *design.MeltLaw, fields, separator);
        // The original takes the same route through text and parsing, so the two spreads can be
        // compared directly.
        file.Original = SpreadOfMelt(DataFileText(fields), *design.MeltLaw, fields, separator);
        return file;
    }
    file.Designed = SpreadInWindow(file.Text, fields, separator);
    file.Original = SpreadInWindow(DataFileText(fields), fields, separator);
    return file;
}

}  // namespace corvalith
