#pragma once

#include <variant>

namespace corvalith {

// eta = ZeroShearViscosity / (1 + (ZeroShearViscosity * rate / CriticalStress)^(1 - FlowIndex)).
struct CrossMelt {
    double ZeroShearViscosity = 0.0;  // Pa.s
    double CriticalStress = 0.0;      // Pa
    double FlowIndex = 1.0;
};

// eta = InfiniteShearViscosity + (ZeroShearViscosity - InfiniteShearViscosity)
//       * (1 + (RelaxationTime * rate)^YasudaExponent)^((FlowIndex - 1) / YasudaExponent).
struct CarreauYasudaMelt {
    double ZeroShearViscosity = 0.0;      // Pa.s
    double InfiniteShearViscosity = 0.0;  // Pa.s
    double RelaxationTime = 0.0;          // s
    double YasudaExponent = 2.0;
    double FlowIndex = 1.0;
};

// A Cross melt whose zero-shear viscosity follows temperature (kelvin):
// eta0 = D1 * exp(-A1 * (T - T*) / (A2 + T - T*)), T* = D2 + D3 * p with p
// taken as 0 (the die's local pressure is not carried), so T* = D2.
struct CrossWlfMelt {
    double FlowIndex = 1.0;
    double CriticalStress = 0.0;  // Pa
    double D1 = 0.0;              // Pa.s
    double D2 = 0.0;              // K
    double D3 = 0.0;              // K/Pa
    double A1 = 0.0;
    double A2 = 0.0;  // K
};

// A material's viscosity law other than the power law (which stays in
// Material::Fluid).
using GeneralizedMelt = std::variant<CrossMelt, CarreauYasudaMelt, CrossWlfMelt>;

}  // namespace corvalith
