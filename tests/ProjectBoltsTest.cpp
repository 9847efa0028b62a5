// The Bolts panel's settings and measured profile in a project file.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "lip/ThicknessProfile.h"
#include "project/Project.h"
#include "project/ProjectBolts.h"

namespace corvalith {
namespace {

using Json = nlohmann::json;

ProjectBolts SomeBolts() {
    ProjectBolts bolts;
    bolts.PitchMm = 30.0;
    bolts.FirstMm = 0.1 + 0.2;  // a double without a short decimal
    bolts.LeadMm = 0.75;
    bolts.Transmission = 0.8;
    bolts.Neighbour = {0.3, -0.05};
    bolts.MeasuredFile = "/home/line/scan 7.csv";
    bolts.Measured = {{0.0, 101.5}, {12.5, 1e-7}, {325.0 / 3.0, 99.25}, {650.0, 100.0}};
    return bolts;
}

TEST(ProjectBoltsTest, SettingsAndProfilePointsSurviveSavingAndReopening) {
    Project project;
    project.Bolts = SomeBolts();
    const std::string text = ProjectToJson(project);
    EXPECT_EQ(Json::parse(text)["version"], 3);
    const Project reopened = ProjectFromJson(text);
    ASSERT_TRUE(reopened.Bolts.has_value());
    EXPECT_EQ(*reopened.Bolts, *project.Bolts);
    EXPECT_EQ(ProjectToJson(reopened), text);
    // A Cross melt with bolt settings is version 3 as well.
    project.Melt.Model = "cross";
    EXPECT_EQ(Json::parse(ProjectToJson(project))["version"], 3);
}

// The workbench hands the points to the profile reader as a file's text.
TEST(ProjectBoltsTest, PointsTextReadsBackToTheSameDoubles) {
    const ProjectBolts bolts = SomeBolts();
    const auto points = ReadThicknessProfile(ProfilePointsText(bolts.Measured));
    ASSERT_EQ(points.size(), bolts.Measured.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].PositionMm, bolts.Measured[i].PositionMm) << i;
        EXPECT_EQ(points[i].ThicknessUm, bolts.Measured[i].ThicknessUm) << i;
    }
}

// Projects without bolt settings keep the versions and keys they had.
TEST(ProjectBoltsTest, ProjectsWithoutBoltSettingsAreWrittenAsBefore) {
    Project power;
    const Json powerJson = Json::parse(ProjectToJson(power));
    EXPECT_EQ(powerJson["version"], 1);
    EXPECT_FALSE(powerJson.contains("bolts"));
    Project cross;
    cross.Melt.Model = "cross";
    const Json crossJson = Json::parse(ProjectToJson(cross));
    EXPECT_EQ(crossJson["version"], 2);
    EXPECT_FALSE(crossJson.contains("bolts"));
    EXPECT_FALSE(ProjectFromJson(ProjectToJson(cross)).Bolts.has_value());
}

TEST(ProjectBoltsTest, UnusableBoltSettingsAreRefusedNamingTheKey) {
    Project project;
    project.Bolts = SomeBolts();
    const Json valid = Json::parse(ProjectToJson(project));
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"bolts in a version 2 file", [](Json& j) { j["version"] = 2; },
         "bolts: needs version 3 or later"},
        {"pitch zero", [](Json& j) { j["bolts"]["pitch"] = 0; },
         "bolts.pitch: must be a positive number of mm"},
        {"first before the inlet end", [](Json& j) { j["bolts"]["first"] = -1; },
         "bolts.first: must be a number of mm from the inlet end (0 or more)"},
        {"lead missing", [](Json& j) { j["bolts"].erase("lead"); }, "bolts.lead: is missing"},
        {"transmission above 1", [](Json& j) { j["bolts"]["transmission"] = 1.2; },
         "bolts.transmission: must lie in (0, 1]"},
        {"coupling beyond 10", [](Json& j) { j["bolts"]["neighbour"][1] = 11; },
         "bolts.neighbour[1]: must lie within +-10"},
        {"coupling a text", [](Json& j) { j["bolts"]["neighbour"] = "0.3"; },
         "bolts.neighbour: is not a list of ratios"},
        {"unknown key", [](Json& j) { j["bolts"]["torque"] = 3; },
         "bolts.torque: is not a known key"},
        {"profile without a file name", [](Json& j) { j["bolts"]["measuredProfile"]["file"] = ""; },
         "bolts.measuredProfile.file: is not a file name"},
        {"one point",
         [](Json& j) {
             j["bolts"]["measuredProfile"]["points"] = {{1, 100}};
         },
         "bolts.measuredProfile.points: needs two or more points"},
        {"positions not rising",
         [](Json& j) { j["bolts"]["measuredProfile"]["points"][2][0] = 12.5; },
         "bolts.measuredProfile.points[2]: position must be beyond the one before"},
        {"thickness zero", [](Json& j) { j["bolts"]["measuredProfile"]["points"][0][1] = 0; },
         "bolts.measuredProfile.points[0]: thickness must be greater than zero"},
        {"point of three numbers",
         [](Json& j) {
             j["bolts"]["measuredProfile"]["points"][1] = {1, 2, 3};
         },
         "bolts.measuredProfile.points[1]: is not a [position, thickness] pair"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json changed = valid;
        c.change(changed);
        try {
            ProjectFromJson(changed.dump());
            ADD_FAILURE() << "accepted";
        } catch (const ProjectError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace corvalith
