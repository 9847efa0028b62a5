#include "lip/ThicknessProfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "report/Chars.h"

namespace corvalith {

namespace {

std::string Text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string Where(std::size_t line) { return "line " + std::to_string(line); }

std::string Quoted(std::string_view s) {
    constexpr std::size_t Shown = 40;
    std::string text(s.substr(0, Shown));
    if (s.size() > Shown) text += "...";
    return "'" + text + "'";
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<double> Number(std::string_view s, bool decimalComma) {
    std::string text(s);
    if (decimalComma) std::replace(text.begin(), text.end(), ',', '.');
    std::string_view v = text;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = ParseDouble(v.data(), v.data() + v.size(), value);
    if (v.empty() || error != std::errc() || end != v.data() + v.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Linear through (xs, ys), xs rising, held beyond the ends.
double Interpolate(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
    if (x <= xs.front()) return ys.front();
    if (x >= xs.back()) return ys.back();
    const auto above = std::upper_bound(xs.begin(), xs.end(), x);
    const std::size_t k = static_cast<std::size_t>(above - xs.begin()) - 1;
    const double t = (x - xs[k]) / (xs[k + 1] - xs[k]);
    return ys[k] + (ys[k + 1] - ys[k]) * t;
}

struct Half {
    std::vector<double> DistanceMm;
    std::vector<double> ThicknessUm;
    std::vector<std::size_t> Line;
};

}  // namespace

std::vector<ProfilePoint> ReadThicknessProfile(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<ProfilePoint> points;
    char separator = 0;
    bool first = true;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (Trim(line).empty()) continue;
        if (separator == 0) {
            separator = line.find(';') != std::string_view::npos    ? ';'
                        : line.find('\t') != std::string_view::npos ? '\t'
                                                                    : ',';
        }
        std::vector<std::string_view> fields;
        for (;;) {
            const std::size_t at = line.find(separator);
            fields.push_back(Trim(line.substr(0, at)));
            if (at == std::string_view::npos) break;
            line.remove_prefix(at + 1);
        }
        const bool decimalComma = separator != ',';
        const bool header = first && !Number(fields[0], decimalComma);
        first = false;
        if (header) continue;
        if (fields.size() != 2) {
            throw BoltInputError(Where(number) + ": " + std::to_string(fields.size()) +
                                 " fields, expected 2 (position in mm, thickness in um)");
        }
        const auto position = Number(fields[0], decimalComma);
        if (!position) {
            throw BoltInputError(Where(number) + ": position " + Quoted(fields[0]) +
                                 " is not a number of mm");
        }
        const auto thickness = Number(fields[1], decimalComma);
        if (!thickness || !(*thickness > 0.0)) {
            throw BoltInputError(Where(number) + ": thickness " + Quoted(fields[1]) +
                                 " is not a positive number of um");
        }
        if (!points.empty() && !(*position > points.back().PositionMm)) {
            throw BoltInputError(Where(number) + ": position " + Text(*position) +
                                 " mm is not beyond " + Text(points.back().PositionMm) +
                                 " mm on line " + std::to_string(points.back().Line) +
                                 ": positions must increase");
        }
        points.push_back({*position, *thickness, number});
    }
    if (points.empty()) throw BoltInputError("the file holds no profile points");
    if (points.size() < 2) {
        throw BoltInputError(Where(points[0].Line) +
                             ": the only point; a profile needs two or more");
    }
    return points;
}

MappedProfile MapProfile(const std::vector<ProfilePoint>& points, const SheetMap& map,
                         const std::vector<double>& middleMm, double dieLengthMm,
                         const std::vector<double>& boltXMm) {
    // The one or two halves, distances from the centre line rising.
    std::vector<Half> halves;
    double span = 0.0;
    const double lastSpacing =
        points[points.size() - 1].PositionMm - points[points.size() - 2].PositionMm;
    if (map.FullWidth) {
        const double centre = 0.5 * (points.front().PositionMm + points.back().PositionMm);
        Half right;
        Half left;
        for (const ProfilePoint& p : points) {
            if (p.PositionMm >= centre) {
                right.DistanceMm.push_back(p.PositionMm - centre);
                right.ThicknessUm.push_back(p.ThicknessUm);
                right.Line.push_back(p.Line);
            }
            if (p.PositionMm <= centre) {
                left.DistanceMm.insert(left.DistanceMm.begin(), centre - p.PositionMm);
                left.ThicknessUm.insert(left.ThicknessUm.begin(), p.ThicknessUm);
                left.Line.insert(left.Line.begin(), p.Line);
            }
        }
        halves = {right, left};
        span = points.back().PositionMm - centre + 0.5 * lastSpacing;
    } else {
        Half half;
        for (const ProfilePoint& p : points) {
            if (p.PositionMm < 0.0) {
                throw BoltInputError(Where(p.Line) + ": position " + Text(p.PositionMm) +
                                     " mm lies across the centre line; a profile over the "
                                     "whole sheet needs --full-width");
            }
            half.DistanceMm.push_back(p.PositionMm);
            half.ThicknessUm.push_back(p.ThicknessUm);
            half.Line.push_back(p.Line);
        }
        halves = {half};
        span = points.back().PositionMm + 0.5 * lastSpacing;
    }

    MappedProfile mapped;
    mapped.SheetHalfWidthMm = map.SheetWidthMm ? *map.SheetWidthMm / 2.0
                              : map.NeckInMm   ? dieLengthMm - *map.NeckInMm
                                               : span;
    if (!(mapped.SheetHalfWidthMm > 0.0) || !std::isfinite(mapped.SheetHalfWidthMm)) {
        throw BoltInputError("the sheet's half width comes out at " +
                             Text(mapped.SheetHalfWidthMm) + " mm: no sheet to map the die onto");
    }
    const double kept = mapped.SheetHalfWidthMm - map.TrimMm;
    if (!(kept > 0.0)) {
        throw BoltInputError("--trim " + Text(map.TrimMm) + " mm leaves nothing of the " +
                             Text(mapped.SheetHalfWidthMm) + " mm half sheet");
    }
    for (Half& half : halves) {
        std::size_t inside = 0;
        while (inside < half.DistanceMm.size() && half.DistanceMm[inside] <= kept) ++inside;
        if (inside < 2) {
            throw BoltInputError(
                (half.Line.empty() ? std::string("the profile") : Where(half.Line.front())) +
                ": fewer than two points lie within the sheet's " + Text(kept) +
                " mm from the centre line (half width less trim)" +
                (map.FullWidth ? " on one side of the profile's middle" : ""));
        }
        half.DistanceMm.resize(inside);
        half.ThicknessUm.resize(inside);
        half.Line.resize(inside);
        // The bolts whose place on the sheet the points reach.
        const double scale = mapped.SheetHalfWidthMm / dieLengthMm;
        std::size_t reached = 0;
        for (const double x : boltXMm) {
            const double y = x * scale;
            if (y >= half.DistanceMm.front() - 1e-9 && y <= half.DistanceMm.back() + 1e-9)
                ++reached;
        }
        if (reached < 2 && boltXMm.size() >= 2) {
            throw BoltInputError(Where(half.Line.back()) + ": the profile reaches " +
                                 std::to_string(reached) + (reached == 1 ? " bolt" : " bolts") +
                                 " (from " + Text(half.DistanceMm.front()) + " to " +
                                 Text(half.DistanceMm.back()) +
                                 " mm on the sheet); it must span two or more");
        }
        mapped.PointsUsed = std::max(mapped.PointsUsed, inside);
    }

    const double scale = mapped.SheetHalfWidthMm / dieLengthMm;
    double largestDifference = 0.0;
    for (const double x : middleMm) {
        const double y = x * scale;
        mapped.SheetMm.push_back(y);
        double sum = 0.0;
        std::vector<double> at;
        for (const Half& half : halves) {
            at.push_back(Interpolate(half.DistanceMm, half.ThicknessUm, y));
            sum += at.back();
        }
        mapped.ThicknessUm.push_back(sum / static_cast<double>(halves.size()));
        if (at.size() == 2)
            largestDifference = std::max(largestDifference, std::fabs(at[0] - at[1]));
    }
    double mean = 0.0;
    for (const double t : mapped.ThicknessUm) mean += t;
    mean /= static_cast<double>(mapped.ThicknessUm.size());
    for (const double t : mapped.ThicknessUm)
        mapped.DeviationPercent.push_back(100.0 * (t / mean - 1.0));
    if (map.FullWidth) mapped.HalvesDifferPercent = 100.0 * largestDifference / mean;
    return mapped;
}

MeasuredSchedule ScheduleForMeasured(BoltSchedule& schedule, const BoltNetwork& network,
                                     const std::vector<double>& measuredPercent,
                                     const std::vector<double>& targetPercent, double minTurn) {
    const std::size_t segments = schedule.MiddleMm.size();
    MeasuredSchedule result;
    result.MeasuredPercent = measuredPercent;
    result.TargetPercent =
        targetPercent.empty() ? std::vector<double>(segments, 0.0) : targetPercent;
    const std::vector<double> none(schedule.Rows.size(), 0.0);
    SetTurns(schedule, none, minTurn);
    const OutflowResponse now = ResponseAt(
        network, schedule, LipAtSegments(schedule, OpeningsAfterTurns(schedule, none)), false);
    // What the network must change: the target less what is measured.
    std::vector<double> goal(segments);
    for (std::size_t k = 0; k < segments; ++k)
        goal[k] = now.DeviationPercent[k] + result.TargetPercent[k] - measuredPercent[k];
    result.Predicted = PredictOutflow(schedule, network, minTurn, true, goal);
    for (std::size_t k = 0; k < segments; ++k) {
        result.PredictedPercent.push_back(
            measuredPercent[k] + result.Predicted.DeviationPercent[k] - now.DeviationPercent[k]);
        result.MeasuredLargest = std::max(result.MeasuredLargest,
                                          std::fabs(measuredPercent[k] - result.TargetPercent[k]));
        result.PredictedLargest =
            std::max(result.PredictedLargest,
                     std::fabs(result.PredictedPercent[k] - result.TargetPercent[k]));
    }
    return result;
}

}  // namespace corvalith
