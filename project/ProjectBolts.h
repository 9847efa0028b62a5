#pragma once

#include <string>
#include <vector>

namespace corvalith {

// A point of a measured thickness profile, as lip/ThicknessProfile.h reads it.
struct ProjectProfilePoint {
    double PositionMm = 0.0;
    double ThicknessUm = 0.0;

    bool operator==(const ProjectProfilePoint&) const = default;
};

// The Bolts panel's settings kept with a die (those of `corvalith-cli bolts`
// --pitch, --first, --lead, --transmission, --neighbour), and the measured
// profile's points themselves, so that the project stands alone.
struct ProjectBolts {
    double PitchMm = 25.4;
    double FirstMm = 12.7;
    double LeadMm = 0.5;
    double Transmission = 1.0;
    std::vector<double> Neighbour;  // R1, R2, ...; empty: uncoupled
    std::string MeasuredFile;       // where the profile was imported from; empty: none
    std::vector<ProjectProfilePoint> Measured;

    bool operator==(const ProjectBolts&) const = default;
};

// The version a project with bolt settings is written with.
inline constexpr int ProjectBoltsVersion = 3;

// The points as a profile file ReadThicknessProfile reads back to the same
// doubles: a line of names, then "position,thickness" in shortest form.
std::string ProfilePointsText(const std::vector<ProjectProfilePoint>& points);

// Throws ProjectError naming the "bolts." key of a value the settings refuse:
// the bolt options' own rules (lip/BoltOptions.h), a profile as the profile
// reader takes it (two or more points, positions rising, thicknesses above
// zero), a file name exactly when there are points.
void CheckProjectBolts(const ProjectBolts& bolts);

}  // namespace corvalith
