#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "lip/BoltFlow.h"
#include "lip/BoltSchedule.h"

namespace corvalith {

// A gauge scanner's thickness profile: lines "position,thickness" (mm, um),
// the fields separated by commas, semicolons or tabs (the first line's
// choice holds for the file; with semicolons or tabs a decimal comma is
// read as a point), a first line of names allowed. Lines end in LF or
// CR LF; blank lines are skipped; a UTF-8 byte-order mark is ignored.

// A scanner exports some thousand points: far under this.
inline constexpr std::size_t ProfileFileByteLimit = 4 << 20;

struct ProfilePoint {
    double PositionMm = 0.0;
    double ThicknessUm = 0.0;
    std::size_t Line = 0;  // from 1, counting blank lines too
};

// The points in file order. Throws BoltInputError whose text starts with
// the line it concerns: a field that is no number, a thickness not above 0,
// a position not beyond the one before, fewer than two points.
std::vector<ProfilePoint> ReadThicknessProfile(std::string_view text);

// How the sheet lies on the die. Positions run from the sheet's centre line
// outward, as the die's length runs from its centre inlet to its end; a
// full-width profile is folded about its middle first.
struct SheetMap {
    bool FullWidth = false;
    std::optional<double> SheetWidthMm;  // the whole sheet's; else from NeckInMm or the span
    std::optional<double> NeckInMm;      // per side: the sheet half width is the die's less this
    double TrimMm = 0.0;                 // cut off at each edge (the beads)
};

struct MappedProfile {
    std::vector<double> SheetMm;           // where each segment middle lands on the sheet
    std::vector<double> ThicknessUm;       // there
    std::vector<double> DeviationPercent;  // thickness / mean - 1, per segment
    double SheetHalfWidthMm = 0.0;
    std::size_t PointsUsed = 0;  // within the trimmed sheet (per half)
    // Full width: the largest difference of the two halves at a segment, %
    // of the mean thickness.
    std::optional<double> HalvesDifferPercent;
};

// The profile at the segment middles (die mm): the die's length mapped
// linearly onto the sheet's half width (--sheet-width / 2, else the die's
// length less --neck-in, else the profile's span: its last position plus
// half its last spacing), the points beyond the half width less the trim
// left out, linear between the points and held beyond the outer ones.
// Throws BoltInputError for a trim that leaves no sheet, fewer than two
// points left, a profile over fewer than two bolts (naming the line), or a
// full-width profile with no point on one side.
MappedProfile MapProfile(const std::vector<ProfilePoint>& points, const SheetMap& map,
                         const std::vector<double>& middleMm, double dieLengthMm,
                         const std::vector<double>& boltXMm);

struct MeasuredSchedule {
    PredictedOutflow Predicted;            // of the network
    std::vector<double> MeasuredPercent;   // per segment
    std::vector<double> TargetPercent;     // per segment
    std::vector<double> PredictedPercent;  // the measured profile as the turns change it
    double MeasuredLargest = 0.0;          // largest |measured - target|
    double PredictedLargest = 0.0;         // largest |predicted - target|
};

// Turns from the current openings (the schedule's turns are set to them)
// that take the measured profile to the target (empty: flat): the network
// at the current lip stands for the line, its outflow change with the turns
// added to what is measured (thickness goes as the local flow at a fixed
// line speed), solved as SolveFlatOutflow does. Throws as that does.
MeasuredSchedule ScheduleForMeasured(BoltSchedule& schedule, const BoltNetwork& network,
                                     const std::vector<double>& measuredPercent,
                                     const std::vector<double>& targetPercent, double minTurn);

}  // namespace corvalith
