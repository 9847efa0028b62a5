/*
 * Writes a finished design with its checks as one JSON object and reads such a text back for
 * drawing. DesignJsonText converts the pressures from gf/cm2 to MPa on the way out and leaves the
 * other quantities in their units. ReadDesignJson takes just the part the figure needs and gives
 * back nothing, with a reason, at the first required number it cannot use. The two share no table
 * of keys, so a key renamed in one has to be renamed in the other.
 */
#include "design/DesignJson.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <variant>

namespace corvalith {

namespace {

using Json = nlohmann::ordered_json;

const char* RuleName(ManifoldRule rule) {
    return rule == ManifoldRule::Taper ? "taper" : "constant-shear";
}
const char* PathName(ManifoldPath path) {
    return path == ManifoldPath::Straight ? "straight" : "inclined";
}

// A finite number at `key` of `object`, or nothing.
std::optional<double> NumberAt(const Json& object, const char* key) {
    // The object test comes first because `object` may be whatever the text holds at that place,
    // say a string or a list; it then counts as a missing number.
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return std::nullopt;
    const double value = found->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::string DesignJsonText(const DesignResults& run) {
    const DieDesign& d = run.Design;
    const ProblemData& pd = d.Inputs;
    Json j;
    // The ordered JSON type keeps keys as they are inserted, so the order of these statements is
    // the order in the output.
    j["format"] = "corvalith-design";
    j["version"] = 1;
    j["die"] = {{"die_length_cm", pd.DieLength},
                {"slit1_height_cm", pd.Slit1Height},
                {"slit2_height_cm", pd.Slit2Height},
                {"lip_opening_cm", pd.InitialLipHeight},
                {"slit2_length_inlet_cm", pd.Slit2LengthInlet},
                {"slit2_length_end_cm", pd.Slit2LengthEnd},
                {"lip_length_cm", pd.LipLength},
                {"divisions", pd.DivisionCount},
                {"total_flow_rate_cm3_s", pd.TotalFlowRate},
                {"viscosity_gf_s_cm2", pd.Viscosity},
                {"shear_rate_1_s", pd.ShearRate},
                {"flow_index", pd.FlowIndex}};
    if (d.MeltLaw) {
        // The die's power-law fields were not designed with: the melt's own law instead.
        const Melt& melt = *d.MeltLaw;
        // The keys stay in their places with null as value. ReadDesignJson does not ask for these
        // two, but it does need flow_index, which is set from the melt below.
        j["die"]["viscosity_gf_s_cm2"] = nullptr;
        j["die"]["shear_rate_1_s"] = nullptr;
        Json parameters;
        // A melt of a further type would leave `parameters` null until it has a branch here.
        if (const auto* cross = std::get_if<CrossMelt>(&melt)) {
            parameters = {{"zero_shear_viscosity", cross->ZeroShearViscosity},
                          {"critical_stress", cross->CriticalStress},
                          {"flow_index", cross->FlowIndex}};
        } else if (const auto* cy = std::get_if<CarreauYasudaMelt>(&melt)) {
            parameters = {{"zero_shear_viscosity", cy->ZeroShearViscosity},
                          {"infinite_shear_viscosity", cy->InfiniteShearViscosity},
                          {"relaxation_time", cy->RelaxationTime},
                          {"yasuda_exponent", cy->YasudaExponent},
                          {"flow_index", cy->FlowIndex}};
        }
        j["die"]["flow_index"] = std::visit([](const auto& m) { return m.FlowIndex; }, melt);
        j["melt"] = {{"model", ModelName(melt)}, {"parameters", parameters}};
    }
    j["manifold"] = RuleName(d.Options.Manifold);
    j["path"] = PathName(d.Options.Path);
    j["inlet_pressure_mpa"] = d.InletPressure * MpaPerGfCm2;
    Json segments = Json::array();
    for (const DesignedSegment& s : d.Segments) {
        segments.push_back({{"position_cm", s.Position},
                            {"manifold_radius_cm", s.ManifoldRadius},
                            {"slit1_length_cm", s.Slit1Length},
                            {"manifold_piece_cm", s.PieceLength},
                            {"manifold_flow_cm3_s", s.ManifoldFlow},
                            {"manifold_pressure_mpa", s.ManifoldPressure * MpaPerGfCm2},
                            {"manifold_shear_rate_1_s", s.ManifoldShearRate},
                            {"slit1_shear_rate_1_s", s.Slit1ShearRate},
                            {"retention_time_s", s.RetentionTime}});
    }
    j["segments"] = segments;
    Json nodes = Json::array();
    // One more entry than there are segments, since a node bounds each segment on both sides.
    for (const double p : d.NodePressure) nodes.push_back(p * MpaPerGfCm2);
    j["node_pressure_mpa"] = nodes;
    j["check"] = {{"settled", run.Check.Settled},
                  {"sweeps", run.Check.Sweeps},
                  {"largest_deviation", run.Check.LargestDeviation},
                  {"segment", run.Check.Segment},
                  {"lip_adjustment_needed", run.Check.LipAdjustmentNeeded}};
    // Present only when the check was made and settled; an unsettled network has no deviation
    // worth writing.
    if (run.AsBuilt && run.AsBuilt->Settled)
        j["check"]["built_inclined_largest_deviation"] = run.AsBuilt->LargestSpread;
    Json robustness = Json::array();
    for (const RobustnessRow& r : run.Robustness) {
        Json row = {{"flow_index", r.FlowIndex}, {"settled", r.Settled}};
        // Null stands for no result, so that it cannot be taken for a deviation of zero;
        // ReadDesignJson turns it into NaN.
        row["largest_deviation"] = r.Settled ? Json(r.LargestDeviation) : Json(nullptr);
        robustness.push_back(row);
    }
    j["robustness"] = robustness;
    const DesignedDataFile& f = run.DataFile;
    j["nearest_straight_tapers"] = {{"slit1_length_inlet_cm", f.Tapers.Slit1Inlet},
                                    {"slit1_length_end_cm", f.Tapers.Slit1End},
                                    {"manifold_radius_inlet_cm", f.Tapers.RadiusInlet},
                                    {"manifold_radius_end_cm", f.Tapers.RadiusEnd},
                                    {"uniformity", f.Designed.Uniformity},
                                    {"largest_deviation", f.Designed.LargestDeviation},
                                    {"given_die_uniformity", f.Original.Uniformity},
                                    {"given_die_largest_deviation", f.Original.LargestDeviation}};
    return j.dump(2) + "\n";
}

std::optional<DesignDrawing> ReadDesignJson(std::string_view text, std::string& problem) {
    // With exceptions switched off, a malformed text gives a discarded value, which the next line
    // tests along with valid JSON that is no object, such as a list.
    const Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        problem = "not JSON";
        return std::nullopt;
    }
    DesignDrawing d;
    // Stores a value only when it passes. A text already in `problem` is kept, so the first
    // failure is the one reported, and the caller has to pass in an empty string.
    const auto need = [&](const Json& object, const char* key, double& value, bool positive) {
        const auto number = NumberAt(object, key);
        if (!number || (positive && !(*number > 0.0))) {
            if (problem.empty())
                problem = std::string(key) +
                          (positive ? " must be a number above zero" : " must be a number");
            return false;
        }
        value = *number;
        return true;
    };
    // Takes the place of a missing object, so that its keys fail like any missing number. It must
    // outlive the references bound to it, and operator[] on a const object may not be given an
    // absent key.
    const Json empty = Json::object();
    const Json& die = j.contains("die") ? j["die"] : empty;
    // The && chain stops at the first failure, so `problem` names the first bad key in this order.
    bool ok = need(die, "die_length_cm", d.DieLength, true) &&
              need(die, "lip_length_cm", d.LipLength, true) &&
              need(die, "slit2_length_inlet_cm", d.Slit2LengthInlet, true) &&
              need(die, "slit2_length_end_cm", d.Slit2LengthEnd, true) &&
              need(die, "flow_index", d.FlowIndex, true) &&
              need(j, "inlet_pressure_mpa", d.InletPressureMpa, true);
    if (!ok) return std::nullopt;
    const auto name = [&](const char* key, std::string& value) {
        // A missing name is no error and leaves the string empty.
        if (j.contains(key) && j[key].is_string()) value = j[key].get<std::string>();
    };
    name("manifold", d.Manifold);
    name("path", d.Path);
    if (!j.contains("segments") || !j["segments"].is_array() || j["segments"].size() < 2 ||
        j["segments"].size() > static_cast<std::size_t>(MaxDivisionCount)) {
        problem = "segments must be a list of 2 to 100 segments";
        return std::nullopt;
    }
    for (const Json& s : j["segments"]) {
        double position = 0.0, radius = 0.0, slit1 = 0.0;
        if (!need(s, "position_cm", position, true) ||
            !need(s, "manifold_radius_cm", radius, true) ||
            !need(s, "slit1_length_cm", slit1, true))
            return std::nullopt;
        // `need` has already put the position above zero. In a 10 cm die, 2, 5, 5 is refused at
        // the third value, and so is 2, 5, 10, since the die end itself is outside the range.
        if (position >= d.DieLength || (!d.Position.empty() && !(position > d.Position.back()))) {
            problem = "segment positions must rise inside the die";
            return std::nullopt;
        }
        d.Position.push_back(position);
        d.ManifoldRadius.push_back(radius);
        d.Slit1Length.push_back(slit1);
    }
    const Json& tapers =
        j.contains("nearest_straight_tapers") ? j["nearest_straight_tapers"] : empty;
    // The two taper lengths need only be finite; zero or negative ones pass here.
    if (!need(tapers, "slit1_length_inlet_cm", d.TaperSlit1Inlet, false) ||
        !need(tapers, "slit1_length_end_cm", d.TaperSlit1End, false))
        return std::nullopt;
    if (j.contains("robustness") && j["robustness"].is_array()) {
        for (const Json& r : j["robustness"]) {
            double index = 0.0;
            if (!need(r, "flow_index", index, true)) return std::nullopt;
            // Both lists grow together, so entry k of one belongs to entry k of the other; a null
            // or missing deviation becomes NaN.
            d.RobustnessFlowIndex.push_back(index);
            d.RobustnessDeviation.push_back(
                NumberAt(r, "largest_deviation").value_or(std::nan("")));
        }
    }
    return d;
}

}  // namespace corvalith
