#include "project/ProjectBolts.h"

#include <charconv>
#include <cmath>
#include <set>

#include "lip/BoltOptions.h"
#include "lip/BoltSchedule.h"
#include "project/Project.h"
#include "project/ProjectBoltsJson.h"
#include "report/Chars.h"

namespace corvalith {

namespace {

using Json = nlohmann::ordered_json;

struct SettingKey {
    const char* Key;
    double ProjectBolts::*Member;
    BoltOption Option;
    const char* Rule;
};
constexpr SettingKey SettingKeys[] = {
    {"pitch", &ProjectBolts::PitchMm, BoltOption::Pitch, "must be a positive number of mm"},
    {"first", &ProjectBolts::FirstMm, BoltOption::First,
     "must be a number of mm from the inlet end (0 or more)"},
    {"lead", &ProjectBolts::LeadMm, BoltOption::Lead,
     "must be a positive number of mm per revolution"},
    {"transmission", &ProjectBolts::Transmission, BoltOption::Transmission, "must lie in (0, 1]"},
};

[[noreturn]] void Refuse(const std::string& where, const std::string& what) {
    throw ProjectError(where + ": " + what);
}

std::string Shortest(double value) {
    char buffer[64];
    const auto end = ShortestChars(buffer, buffer + sizeof buffer, value).ptr;
    return {buffer, end};
}

double Number(const Json& value, const std::string& where) {
    if (!value.is_number()) Refuse(where, "is not a number");
    const double number = value.get<double>();
    if (!std::isfinite(number)) Refuse(where, "is not a finite number");
    return number;
}

const Json& Member(const Json& object, const char* key, const std::string& where) {
    if (!object.contains(key)) Refuse(where + "." + key, "is missing");
    return object.at(key);
}

void CheckKeys(const Json& object, const std::string& where, const std::set<std::string>& known) {
    if (!object.is_object()) Refuse(where, "is not an object");
    for (const auto& item : object.items()) {
        if (!known.contains(item.key())) Refuse(where + "." + item.key(), "is not a known key");
    }
}

}  // namespace

std::string ProfilePointsText(const std::vector<ProjectProfilePoint>& points) {
    std::string text = "position_mm,thickness_um\n";
    for (const auto& p : points)
        text += Shortest(p.PositionMm) + "," + Shortest(p.ThicknessUm) + "\n";
    return text;
}

void CheckProjectBolts(const ProjectBolts& bolts) {
    for (const auto& [key, member, option, rule] : SettingKeys) {
        if (!BoltOptionAccepts(option, bolts.*member)) Refuse(std::string("bolts.") + key, rule);
    }
    for (std::size_t i = 0; i < bolts.Neighbour.size(); ++i) {
        if (!(std::fabs(bolts.Neighbour[i]) <= MaxInfluenceRatio))
            Refuse("bolts.neighbour[" + std::to_string(i) + "]", "must lie within +-10");
    }
    const std::string profile = "bolts.measuredProfile";
    if (bolts.MeasuredFile.empty() != bolts.Measured.empty())
        Refuse(profile, "needs a file name and its points, or neither");
    if (bolts.Measured.size() == 1) Refuse(profile + ".points", "needs two or more points");
    for (std::size_t i = 0; i < bolts.Measured.size(); ++i) {
        const std::string where = profile + ".points[" + std::to_string(i) + "]";
        const auto& p = bolts.Measured[i];
        if (!std::isfinite(p.PositionMm) || !std::isfinite(p.ThicknessUm))
            Refuse(where, "is not a pair of finite numbers");
        if (!(p.ThicknessUm > 0.0)) Refuse(where, "thickness must be greater than zero");
        if (i > 0 && !(p.PositionMm > bolts.Measured[i - 1].PositionMm))
            Refuse(where, "position must be beyond the one before");
    }
}

Json ProjectBoltsToJson(const ProjectBolts& bolts) {
    Json object;
    for (const auto& entry : SettingKeys) object[entry.Key] = bolts.*(entry.Member);
    if (!bolts.Neighbour.empty()) object["neighbour"] = bolts.Neighbour;
    if (!bolts.Measured.empty()) {
        Json points = Json::array();
        for (const auto& p : bolts.Measured) points.push_back({p.PositionMm, p.ThicknessUm});
        object["measuredProfile"] = Json{{"file", bolts.MeasuredFile}, {"points", points}};
    }
    return object;
}

ProjectBolts ProjectBoltsFromJson(const Json& object) {
    const std::string where = "bolts";
    CheckKeys(object, where,
              {"pitch", "first", "lead", "transmission", "neighbour", "measuredProfile"});
    ProjectBolts bolts;
    for (const auto& entry : SettingKeys) {
        bolts.*(entry.Member) = Number(Member(object, entry.Key, where), where + "." + entry.Key);
    }
    if (object.contains("neighbour")) {
        const Json& list = object.at("neighbour");
        if (!list.is_array() || list.empty())
            Refuse(where + ".neighbour", "is not a list of ratios");
        for (std::size_t i = 0; i < list.size(); ++i) {
            bolts.Neighbour.push_back(
                Number(list[i], where + ".neighbour[" + std::to_string(i) + "]"));
        }
    }
    if (object.contains("measuredProfile")) {
        const std::string at = where + ".measuredProfile";
        const Json& profile = object.at("measuredProfile");
        CheckKeys(profile, at, {"file", "points"});
        const Json& file = Member(profile, "file", at);
        if (!file.is_string() || file.get<std::string>().empty())
            Refuse(at + ".file", "is not a file name");
        bolts.MeasuredFile = file.get<std::string>();
        const Json& points = Member(profile, "points", at);
        if (!points.is_array()) Refuse(at + ".points", "is not a list of points");
        if (points.size() < 2) Refuse(at + ".points", "needs two or more points");
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::string point = at + ".points[" + std::to_string(i) + "]";
            if (!points[i].is_array() || points[i].size() != 2)
                Refuse(point, "is not a [position, thickness] pair");
            bolts.Measured.push_back({Number(points[i][0], point), Number(points[i][1], point)});
        }
    }
    CheckProjectBolts(bolts);
    return bolts;
}

}  // namespace corvalith
