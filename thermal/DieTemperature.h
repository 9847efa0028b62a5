#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fluid/Fluid.h"
#include "fluid/Melt.h"
#include "meltnetwork/MeltNetwork.h"
#include "solver/ProblemData.h"

namespace corvalith {

// A temperature input or state the thermal calculation cannot use; the text
// names the option, file line or element at fault.
class ThermalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the melt's viscosity follows temperature, as the time-temperature
// shift ln a_T from the inlet temperature T0 to T (°C):
//   exponential  ln a = -Coefficient (T - T0)
//   Arrhenius    ln a = E/R (1/T - 1/T0), kelvin
//   WLF          ln a = -A1 (T - D2)/(A2 + T - D2) + A1 (T0 - D2)/(A2 + T0 - D2), kelvin
struct TemperatureLaw {
    enum class Kind { Exponential, Arrhenius, Wlf };
    Kind Law = Kind::Exponential;
    double Coefficient = 0.0;       // 1/K
    double ActivationEnergy = 0.0;  // J/mol
    double A1 = 0.0;
    double A2 = 0.0;  // K
    double D2 = 0.0;  // K
    double LogShift(double temperature, double inletTemperature) const;
};

// The melt as the die sees it: its law at the inlet temperature, how it
// shifts with temperature, and the exponent m for which the wall stress at a
// fixed flow scales as a^m (the flow index for a power law, whose stress is
// homogeneous in the rate; 1 for a melt with a Newtonian plateau, exact there).
struct ThermalMelt {
    Melt AtInlet;
    TemperatureLaw Law;
    double StressExponent = 1.0;
};

// A melt whose viscosity at a fixed shear rate (a power law) or on its
// plateau (the other models) falls as exp(-b (T - T0)), b in 1/K.
ThermalMelt WithExponentialLaw(const Melt& atInlet, double b);

// The material's law from its temperature shift (or its WLF constants),
// with `atInlet` the melt it gives at the inlet temperature. Throws
// ThermalError naming the material when it has no temperature law.
ThermalMelt ThermalMeltOf(const Material& material, const Melt& atInlet);

// The melt's heat properties, SI. Defaults: rounded typical values of a
// polyethylene melt near 200 °C.
struct MeltHeat {
    double Density = 760.0;        // kg/m3
    double HeatCapacity = 2600.0;  // J/(kg K)
    double Conductivity = 0.22;    // W/(m K)
};
inline constexpr double DefaultDensity = 760.0;
inline constexpr double DefaultHeatCapacity = 2600.0;
inline constexpr double DefaultConductivity = 0.22;

// Zones across the width: edges in mm from the die's inlet (its centre) to
// its end, ascending, one set point (°C) per zone (Edges.size() = SetPoint.size() + 1).
// A position outside the edges takes the nearest zone.
struct WallZones {
    std::vector<double> Edges;
    std::vector<double> SetPoint;
    double At(double positionMm) const;
};

// The die walls: the manifold body (manifold pieces and slit(1)) and the
// lip body (slit(2) and the lip) each by zones, or insulated.
struct DieWalls {
    bool Adiabatic = false;
    WallZones Manifold;
    WallZones Lip;
};
// One wall temperature everywhere.
DieWalls UniformWalls(double temperature);

struct ThermalInput {
    double InletTemperature = 0.0;  // °C
    DieWalls Walls;
    MeltHeat Heat;
    bool Dissipation = true;  // viscous heating; off only to check the isothermal limit
};

// The fully developed Nusselt numbers on the hydraulic diameter (2 H for a
// wide slit, 2 R for a tube) of a power-law melt of local index n. With
// dissipation, walls at one temperature and the heat the flow generates
// conducted to them: Nu = 4 (3 + s) / B_slit, 2 (3 + s) / B_tube, s = 1/n,
// which gives 17.5 and 9.6 at n = 1 (docs/thermal.md derives them). Without
// dissipation, the Newtonian values at a uniform wall heat flux: 8.235 and
// 4.364 (Shah and London 1978).
double SlitNusselt(double flowIndex, bool dissipation);
double TubeNusselt(double flowIndex, bool dissipation);

// One element's bulk temperature along its length: rho c Q dT/dz = Q (-dp/dz)
// - hP (T - Tw), the dissipation Q (-dp/dz) following the viscosity factor
// a(T)^m along the element (its integral the element's flow times drop).
struct ElementHeat {
    double Flow = 0.0;               // m3/s
    double Drop = 0.0;               // Pa
    double WallConductance = 0.0;    // h times the wall area, W/K: 0 for insulated walls
    double WallTemperature = 0.0;    // °C
    double InletTemperature = 0.0;   // °C
    double MeanFactor = 1.0;         // the element's present mean of a^m
};
struct ElementMarch {
    double ExitTemperature = 0.0;
    double MeanTemperature = 0.0;  // along the length
    double MeanFactor = 1.0;       // mean of a(T)^m along the length
};
// Marched in `steps` pieces, each relaxing exponentially towards its
// equilibrium Tw + (dissipation per length)/(hP) at its middle's dissipation
// (second order; exact for a dissipation-free or temperature-independent element).
// Factors are relative to the melt at `dieInlet` (°C), the temperature
// melt.AtInlet holds.
ElementMarch MarchElement(const ElementHeat& element, const ThermalMelt& melt, double dieInlet,
                          double rhoC, int steps = 16);

// Temperatures of a solved die.
struct SegmentTemperatures {
    double Entry = 0.0;               // °C, mixed from its two manifold nodes
    std::array<double, 3> Exit{};     // after slit(1), slit(2), lip
    std::array<double, 3> Mean{};     // along slit(1), slit(2), lip
    std::array<double, 3> Wall{};     // °C, NaN-free; the inlet temperature when insulated
};

struct ThermalNetwork {
    bool Settled = false;
    int Passes = 0;                          // Picard passes: temperatures, network, march
    MeltNetwork Network;                     // at the settled temperatures
    ElementShifts Shifts;                    // a per element
    std::vector<double> NodeTemperature;     // °C along the manifold, nodes 1..N+1
    std::vector<double> PieceMean;           // °C along each manifold piece
    std::vector<SegmentTemperatures> Segments;
    std::vector<double> LipOpening;          // cm
    std::string Problem;
};

// The tolerance of the Picard loop: temperatures settle when no element's
// mean temperature moves by more than this (K) in one pass.
inline constexpr double ThermalTolerance = 1e-9;
inline constexpr int ThermalMaxPasses = 200;

// The die `pd` holds after DiscretiseDie at the lip openings (cm; empty for
// the initial lip height): temperatures fixed, element shifts, the network
// converged to `tolerance`, flows, temperatures marched from the inlet
// along the manifold and down each segment, until they settle. `start`
// (a neighbouring solution) gives the first temperatures when given.
ThermalNetwork SolveThermalNetwork(const ProblemData& pd, const ThermalMelt& melt,
                                   const ThermalInput& input, double tolerance,
                                   int maxIterations, const std::vector<double>& lipOpenings = {},
                                   const ThermalNetwork* start = nullptr);

struct AdjustedThermalNetwork {
    bool Finished = false;
    int Passes = 0;
    ThermalNetwork Network;
    std::string Problem;
};

// The lip adjustment around it: while a segment deviates by more than 1 %,
// every lip is set so that its segment passes the mean flow at its present
// mean pressure and entry temperature, its three elements at the
// temperatures that flow gives them, and the thermal network solved again.
AdjustedThermalNetwork AdjustThermalNetwork(const ProblemData& pd, const ThermalMelt& melt,
                                            const ThermalInput& input, const ThermalNetwork& first,
                                            double tolerance, int maxIterations, int maxPasses);

}  // namespace corvalith
