#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fluid/Melt.h"
#include "project/ProjectBolts.h"
#include "solver/ForwardNetwork.h"

namespace corvalith {

// The version a project file is written with; files of a later version are
// refused rather than half read.
// Version 1 files hold a power-law melt only; a project of another melt
// model is written as version 2, so that a program of version 1 refuses it.
// Version 3 adds die temperatures and bolt settings (ProjectBoltsVersion);
// only a project that carries one of them is written as 3.
inline constexpr int ProjectFormatVersion = 3;
inline constexpr int ProjectThermalVersion = 3;

// Where the melt's three values come from.
enum class MeltSource { Typed, Material };

struct ProjectMelt {
    MeltSource Source = MeltSource::Typed;
    std::string Material;               // name, when Source is Material
    std::optional<double> Temperature;  // degC; the material's reference when absent
    double Viscosity = 1372.9;          // Pa.s
    double ShearRate = 56.8;            // 1/s
    double FlowIndex = 0.407;
    // "power-law" (the three values above), "cross" (ZeroShearViscosity,
    // CriticalStress, FlowIndex) or "carreau-yasuda" (ZeroShearViscosity,
    // InfiniteShearViscosity, RelaxationTime, YasudaExponent, FlowIndex).
    std::string Model = "power-law";
    double ZeroShearViscosity = 5000.0;   // Pa.s
    double CriticalStress = 30000.0;      // Pa
    double InfiniteShearViscosity = 0.0;  // Pa.s
    double RelaxationTime = 0.1;          // s
    double YasudaExponent = 2.0;

    bool operator==(const ProjectMelt&) const = default;
};

// The design options kept with a die, so that a reopened project designs
// the same way.
struct ProjectDesign {
    std::string Manifold = "taper";       // taper | constant-shear
    std::string Path = "straight";        // straight | inclined
    std::optional<double> Slit1End;       // cm, anchor
    std::optional<double> InletPressure;  // MPa, anchor instead of Slit1End
    std::optional<double> RadiusMin;      // cm
    std::optional<double> RadiusInlet;    // cm

    bool operator==(const ProjectDesign&) const = default;
};

// Heater zones of one die body: edges in mm from the inlet, ascending, one
// set point (°C) per zone.
struct ProjectZones {
    std::vector<double> Edges;
    std::vector<double> SetPoints;
    bool operator==(const ProjectZones&) const = default;
};

// The die temperatures (docs/thermal.md): the melt enters at the melt's
// temperature (its material's reference when none is given).
struct ProjectThermal {
    // Switched off, the settings are kept for when they are switched on again.
    bool On = true;
    std::string Walls = "uniform";   // uniform | adiabatic | zones
    double WallTemperature = 220.0;  // °C, for uniform walls
    ProjectZones Manifold;
    ProjectZones Lip;
    double Density = 760.0;        // kg/m3
    double HeatCapacity = 2600.0;  // J/(kg K)
    double Conductivity = 0.22;    // W/(m K)
    bool operator==(const ProjectThermal&) const = default;
};

inline bool operator==(const SegmentProfiles& a, const SegmentProfiles& b) {
    return a.Slit1Length == b.Slit1Length && a.ManifoldRadius == b.ManifoldRadius &&
           a.LipOpening == b.LipOpening && a.ManifoldPieceLength == b.ManifoldPieceLength;
}

// A die, its melt and its operation, everything the workbench calculates
// from. Lengths in cm, flow rate in cm3/s.
struct Project {
    double DieLength = 32.5;
    double Slit1Height = 0.40;
    double Slit2Height = 0.20;
    double InitialLipHeight = 0.24;
    double Slit1LengthInlet = 8.0;
    double Slit1LengthEnd = 3.0;
    double Slit2LengthInlet = 4.0;
    double Slit2LengthEnd = 4.0;
    double LipLength = 1.0;
    double ManifoldRadiusInlet = 2.0;
    double ManifoldRadiusEnd = 1.0;
    int DivisionCount = 20;
    double FlowRate = 9.26;
    ProjectMelt Melt;
    // Per-segment slit(1) length and manifold radius in place of the tapers;
    // empty when the die has straight tapers.
    SegmentProfiles Profiles;
    ProjectDesign Design;
    std::optional<ProjectThermal> Thermal;  // nothing: off, with the defaults
    // The Bolts panel's settings; nothing: the panel's defaults.
    std::optional<ProjectBolts> Bolts;

    bool operator==(const Project&) const = default;
};

// Whether the project calculates with die temperatures.
inline bool DieTemperaturesOn(const Project& project) {
    return project.Thermal && project.Thermal->On;
}

// A project file that cannot be used: the message names the place (a JSON
// line and column, or the key) and what is wrong.
class ProjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The project as JSON text, keys in a fixed order, numbers in their shortest
// form that reads back to the same double.
// The die's keys of a project file and where each lives in a Project, in
// file order; the workbench names its fields by them too.
struct ProjectDieKey {
    const char* Key;
    double Project::*Member;
};
inline constexpr ProjectDieKey ProjectDieKeys[] = {
    {"dieLength", &Project::DieLength},
    {"slit1Height", &Project::Slit1Height},
    {"slit2Height", &Project::Slit2Height},
    {"initialLipHeight", &Project::InitialLipHeight},
    {"slit1LengthInlet", &Project::Slit1LengthInlet},
    {"slit1LengthEnd", &Project::Slit1LengthEnd},
    {"slit2LengthInlet", &Project::Slit2LengthInlet},
    {"slit2LengthEnd", &Project::Slit2LengthEnd},
    {"lipLength", &Project::LipLength},
    {"manifoldRadiusInlet", &Project::ManifoldRadiusInlet},
    {"manifoldRadiusEnd", &Project::ManifoldRadiusEnd},
};

std::string ProjectToJson(const Project& project);

// Reads a project file's text. Throws ProjectError for anything but a
// complete, consistent project of a known version.
Project ProjectFromJson(std::string_view text);

// Checks the values a calculation needs: positive lengths, a division count
// the calculation accepts, profiles of one value per segment, a flow index
// in (0, 1.5]. Throws ProjectError naming the key.
void CheckProject(const Project& project);

// The straight tapers nearest to the project's profiles (least squares over
// the segment middles, inlet and end values where the line meets x = 0 and
// the die length), the profiles dropped: a die the 17-line data file can
// carry. A profile that is absent keeps its taper.
Project WithNearestTapers(const Project& project);

bool HasProfiles(const Project& project);

// The melt model names a project takes.
inline constexpr const char* ProjectMeltModels[] = {"power-law", "cross", "carreau-yasuda"};

// The project's melt when it is not a power law (the network calculates it),
// else nothing.
std::optional<Melt> GeneralizedMeltOf(const ProjectMelt& melt);

// A melt's model and parameters laid into the project's melt; a power law
// keeps its three values.
void SetMeltModel(ProjectMelt& target, const Melt& melt);

}  // namespace corvalith
