/*
 * Evaluates the viscosity laws of the melt variants: it checks parameters, names and prints them,
 * computes viscosity, shear stress and its slope, and inverts stress back to shear rate. One
 * overload per law of Name, Parameters, Problem and Stress does the work, and the public functions
 * pick the overload by visiting the variant. MeltOf comes first in the flow: it turns a material
 * and an optional temperature into a Melt with the temperature already folded into its parameters,
 * so the curve functions take only a rate or a stress. Nothing here keeps state between calls.
 */
#include "fluid/Melt.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace corvalith {

namespace {

// Merges several lambdas into one callable for std::visit. The using-declaration puts their call
// operators into a single overload set; without it the lookup across several bases would be
// ambiguous.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::string Short(double value) {
    // Six significant digits, for reading rather than for an exact round trip: 30000 prints as
    // 30000, 1234567 as 1.23457e+06. Even the longest result fits the 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string Positive(const char* key, double value) {
    // The finite test has to come first: a NaN compares false with zero and would slip through the
    // second test.
    if (!std::isfinite(value)) return std::string("\"") + key + "\" must be a finite number";
    if (value <= 0.0) return std::string("\"") + key + "\" must be greater than zero";
    return {};
}

// An index of 1 is accepted and means no shear thinning. Zero is refused because the inversions
// divide by the index.
std::string ThinningIndex(double value) {
    if (!std::isfinite(value) || value <= 0.0 || value > 1.0)
        return "\"flow_index\" must lie in (0, 1]";
    return {};
}

// The arguments are all built before the call, so the order of the list, not the cost of a check,
// decides which problem is reported.
std::string First(std::initializer_list<std::string> problems) {
    for (const std::string& p : problems)
        if (!p.empty()) return p;
    return {};
}

std::string Problem(const PowerLawFluid& f) {
    if (const std::string p = ViscosityProblem(f.StandardViscosity); !p.empty())
        return "\"viscosity\" " + p;
    if (const std::string p = ShearRateProblem(f.StandardShearRate); !p.empty())
        return "\"shear_rate\" " + p;
    if (const std::string p = FlowIndexProblem(f.FlowIndex); !p.empty())
        return "\"flow_index\" " + p;
    return {};
}

std::string Problem(const CrossMelt& m) {
    return First({Positive("zero_shear_viscosity", m.ZeroShearViscosity),
                  Positive("critical_stress", m.CriticalStress), ThinningIndex(m.FlowIndex)});
}

std::string Problem(const CarreauYasudaMelt& m) {
    std::string infinite;
    if (!std::isfinite(m.InfiniteShearViscosity) || m.InfiniteShearViscosity < 0.0)
        infinite = "\"infinite_shear_viscosity\" must be zero or greater";
    else if (m.InfiniteShearViscosity >= m.ZeroShearViscosity)
        infinite = "\"infinite_shear_viscosity\" must be below \"zero_shear_viscosity\"";
    // The message about the infinite-shear viscosity stands after the zero-shear check, so a
    // comparison with an unusable zero-shear value is never what gets reported.
    return First({Positive("zero_shear_viscosity", m.ZeroShearViscosity), infinite,
                  Positive("relaxation_time", m.RelaxationTime),
                  Positive("yasuda_exponent", m.YasudaExponent), ThinningIndex(m.FlowIndex)});
}

std::string Problem(const CrossWlfMelt& m) {
    // D3 may be zero or negative, unlike the other WLF constants, so only finiteness is required.
    const std::string d3 =
        std::isfinite(m.D3) ? std::string() : std::string("\"d3\" must be a finite number");
    return First({ThinningIndex(m.FlowIndex), Positive("critical_stress", m.CriticalStress),
                  Positive("d1", m.D1), Positive("d2", m.D2), d3, Positive("a1", m.A1),
                  Positive("a2", m.A2)});
}

std::string Parameters(const PowerLawFluid& f) {
    return "power-law: eta = " + Short(f.StandardViscosity) + " Pa.s at " +
           Short(f.StandardShearRate) + " 1/s, n = " + Short(f.FlowIndex);
}

std::string Parameters(const CrossMelt& m) {
    return "cross: eta0 = " + Short(m.ZeroShearViscosity) +
           " Pa.s, tau* = " + Short(m.CriticalStress) + " Pa, n = " + Short(m.FlowIndex);
}

std::string Parameters(const CarreauYasudaMelt& m) {
    return "carreau-yasuda: eta0 = " + Short(m.ZeroShearViscosity) +
           " Pa.s, eta_inf = " + Short(m.InfiniteShearViscosity) +
           " Pa.s, lambda = " + Short(m.RelaxationTime) + " s, a = " + Short(m.YasudaExponent) +
           ", n = " + Short(m.FlowIndex);
}

std::string Parameters(const CrossWlfMelt& m) {
    return "cross-wlf: n = " + Short(m.FlowIndex) + ", tau* = " + Short(m.CriticalStress) +
           " Pa, D1 = " + Short(m.D1) + " Pa.s, D2 = " + Short(m.D2) + " K, D3 = " + Short(m.D3) +
           " K/Pa, A1 = " + Short(m.A1) + ", A2 = " + Short(m.A2) + " K";
}

// A new variant alternative needs its own Name, Parameters and Problem overload; the generic
// visitors below do not compile without them.
const char* Name(const PowerLawFluid&) { return "power-law"; }
const char* Name(const CrossMelt&) { return "cross"; }
const char* Name(const CarreauYasudaMelt&) { return "carreau-yasuda"; }
const char* Name(const CrossWlfMelt&) { return "cross-wlf"; }

StressPoint Stress(const PowerLawFluid& f, double rate) {
    const double stress = ViscosityAt(f, rate) * rate;
    // For tau proportional to rate^n the derivative is n * tau / rate.
    return {stress, f.FlowIndex * stress / rate};
}

StressPoint Stress(const CrossMelt& m, double rate) {
    // With u = (eta0 * rate / tau*)^(1 - n), tau = eta0 * rate / (1 + u) and its derivative is
    // eta0 * (1 + n * u) / (1 + u)^2. For eta0 = 1000, tau* = 10000, n = 0.3 and rate 10, u is 1,
    // the stress 5000 and the slope 1000 * 1.3 / 4 = 325.
    const double power =
        std::pow(m.ZeroShearViscosity * rate / m.CriticalStress, 1.0 - m.FlowIndex);
    const double denominator = 1.0 + power;
    return {m.ZeroShearViscosity * rate / denominator,
            m.ZeroShearViscosity * (1.0 + m.FlowIndex * power) / (denominator * denominator)};
}

StressPoint Stress(const CarreauYasudaMelt& m, double rate) {
    const double scaled = std::pow(m.RelaxationTime * rate, m.YasudaExponent);
    const double base = 1.0 + scaled;
    // Only this part depends on the rate; the infinite-shear viscosity is a constant floor, so the
    // slope below differentiates this term alone.
    const double thinning = (m.ZeroShearViscosity - m.InfiniteShearViscosity) *
                            std::pow(base, (m.FlowIndex - 1.0) / m.YasudaExponent);
    const double viscosity = m.InfiniteShearViscosity + thinning;
    // d(eta * rate)/d rate = eta + rate * d eta / d rate.
    return {viscosity * rate, viscosity + thinning * (m.FlowIndex - 1.0) * scaled / base};
}

// tau(rate) rises with d ln tau / d ln rate in [n, 1] for every model here,
// so from the Newtonian guess r0 = tau / eta(0) (never beyond the root) the
// root lies in [ln r0, ln r0 + ln(tau / tau(r0)) / n]: Newton in ln rate,
// kept inside that bracket by bisection.
double InvertStress(const Melt& melt, double stress, double zeroShearViscosity, double index) {
    const double target = std::log(stress);
    double low = std::log(stress / zeroShearViscosity);
    // Returns ln tau minus the target and writes d ln tau / d ln rate into slope, which is the
    // plain slope scaled by rate / tau. Negative means the rate is still too low.
    const auto residual = [&](double y, double& slope) {
        const double rate = std::exp(y);
        const StressPoint p = std::visit([&](const auto& m) { return Stress(m, rate); }, melt);
        slope = p.Slope * rate / p.Stress;
        return std::log(p.Stress) - target;
    };
    double slope = 1.0;
    const double atLow = residual(low, slope);
    // The curve has not measurably thinned at this stress, so the Newtonian guess is the root.
    // Going on would give a bracket of no width.
    if (atLow >= 0.0) return std::exp(low);
    // With eta0 = 1000, tau* = 10000, n = 0.3 and stress 5000, low is ln 5, where the curve
    // carries about 3095. That makes atLow about -0.48 and high about ln 5 + 1.6, a rate near
    // 24.7; the root, rate 10, lies between.
    double high = low - atLow / index;
    double y = low - atLow / slope;
    for (int step = 0; step < 200; ++step) {
        // Written as a negation so that a NaN step also falls back to the midpoint.
        if (!(y > low && y < high)) y = 0.5 * (low + high);
        const double r = residual(y, slope);
        if (r == 0.0) return std::exp(y);
        // The stress rises with the rate, so the sign of the residual tells which end of the
        // bracket may move without losing the root.
        if (r < 0.0) {
            low = y;
        } else {
            high = y;
        }
        const double next = y - r / slope;
        const double moved = std::fabs(next - y);
        y = next;
        // An absolute error in ln rate is a relative error in the rate. The floor of 1 keeps the
        // tolerance from shrinking to nothing near y = 0, that is, near a rate of 1.
        if (moved <= 4.0 * std::numeric_limits<double>::epsilon() * std::fmax(1.0, std::fabs(y)) ||
            high - low <=
                4.0 * std::numeric_limits<double>::epsilon() * std::fmax(1.0, std::fabs(low)))
            break;
    }
    // The last Newton step was not tested against the bracket before the loop ended, so it is
    // tested here.
    if (!(y >= low && y <= high)) y = 0.5 * (low + high);
    return std::exp(y);
}

}  // namespace

const char* ModelName(const Melt& melt) {
    return std::visit([](const auto& m) { return Name(m); }, melt);
}
const char* ModelName(const GeneralizedMelt& melt) {
    return std::visit([](const auto& m) { return Name(m); }, melt);
}

std::string MeltParameters(const Melt& melt) {
    return std::visit([](const auto& m) { return Parameters(m); }, melt);
}
std::string MeltParameters(const GeneralizedMelt& melt) {
    return std::visit([](const auto& m) { return Parameters(m); }, melt);
}

std::string MeltProblem(const Melt& melt) {
    return std::visit([](const auto& m) { return Problem(m); }, melt);
}
std::string MeltProblem(const GeneralizedMelt& melt) {
    return std::visit([](const auto& m) { return Problem(m); }, melt);
}

double Viscosity(const Melt& melt, double shearRate) {
    // Computed directly instead of as stress over rate, which would be 0 / 0 at rest.
    return std::visit(
        Overloaded{
            [&](const PowerLawFluid& f) { return ViscosityAt(f, shearRate); },
            [&](const CrossMelt& m) {
                return m.ZeroShearViscosity /
                       (1.0 + std::pow(m.ZeroShearViscosity * shearRate / m.CriticalStress,
                                       1.0 - m.FlowIndex));
            },
            [&](const CarreauYasudaMelt& m) {
                return m.InfiniteShearViscosity +
                       (m.ZeroShearViscosity - m.InfiniteShearViscosity) *
                           std::pow(1.0 + std::pow(m.RelaxationTime * shearRate, m.YasudaExponent),
                                    (m.FlowIndex - 1.0) / m.YasudaExponent);
            },
        },
        melt);
}

StressPoint StressAt(const Melt& melt, double shearRate) {
    return std::visit([&](const auto& m) { return Stress(m, shearRate); }, melt);
}

double ShearRateAt(const Melt& melt, double stress) {
    return std::visit(Overloaded{
                          [&](const PowerLawFluid& f) {
                              // This is the stress at the standard rate. With 1000 Pa.s at 10 1/s
                              // and n = 0.5 it is 10000 Pa; a stress of 20000 gives 10 * 2^2 = 40
                              // 1/s.
                              const double consistency = f.StandardViscosity * f.StandardShearRate;
                              return f.StandardShearRate *
                                     std::pow(stress / consistency, 1.0 / f.FlowIndex);
                          },
                          [&](const CrossMelt& m) {
                              // At n = 1 the power term is 1 at any rate, so the viscosity is eta0
                              // / 2 throughout and the inverse is exact without iterating.
                              if (m.FlowIndex == 1.0) return 2.0 * stress / m.ZeroShearViscosity;
                              return InvertStress(melt, stress, m.ZeroShearViscosity, m.FlowIndex);
                          },
                          [&](const CarreauYasudaMelt& m) {
                              return InvertStress(melt, stress, m.ZeroShearViscosity, m.FlowIndex);
                          },
                      },
                      melt);
}

Melt MeltOf(const Material& material, std::optional<double> temperature) {
    if (!material.Model) return FluidOf(material, temperature);
    const auto checked = [&](Melt melt) {
        // Checked after the shift, because a large or tiny factor can push sound parameters to
        // infinity or zero.
        if (!MeltProblem(melt).empty()) throw OutOfRange(material, temperature.value_or(0.0));
        return melt;
    };
    return std::visit(
        Overloaded{
            [&](CrossMelt m) -> Melt {
                // The lambda holds its own copy, so the material stays as it was. Scaling eta0
                // alone is enough: it also enters the power term, which moves the corner to a rate
                // a_T times lower.
                if (temperature)
                    m.ZeroShearViscosity *= TimeTemperatureShift(material, *temperature);
                return checked(m);
            },
            [&](CarreauYasudaMelt m) -> Melt {
                if (temperature) {
                    const double shift = TimeTemperatureShift(material, *temperature);
                    m.ZeroShearViscosity *= shift;
                    m.InfiniteShearViscosity *= shift;
                    // Scaling the relaxation time moves the curve along the rate axis: with a
                    // factor of 2, rate 5 thins as rate 10 did before.
                    m.RelaxationTime *= shift;
                }
                return checked(m);
            },
            [&](const CrossWlfMelt& m) -> Melt {
                const std::optional<double> at =
                    temperature ? temperature : material.ReferenceTemperature;
                if (!at) {
                    throw FluidError("material \"" + material.Name +
                                     "\" is a cross-wlf melt: it needs a temperature");
                }
                const double kelvin = *at + ZeroCelsius;
                const double above = kelvin - m.D2;  // T - T* with p = 0
                // A NaN temperature would pass the comparison, hence the finite test.
                if (!std::isfinite(kelvin) || above <= 0.0) {
                    throw FluidError("material \"" + material.Name + "\": " + Short(*at) +
                                     " °C is not above its T* = D2 = " + Short(m.D2) + " K");
                }
                // Just above T* this is close to D1, and it falls as the melt heats: at above = A2
                // it is D1 * e^(-A1 / 2). Both A2 and above being positive keeps the denominator
                // away from zero.
                const double eta0 = m.D1 * std::exp(-m.A1 * above / (m.A2 + above));
                if (!std::isfinite(eta0) || eta0 <= 0.0) throw OutOfRange(material, *at);
                // The temperature is used up in eta0, so the result is an ordinary Cross melt that
                // the curve functions handle with no WLF case.
                return checked(CrossMelt{eta0, m.CriticalStress, m.FlowIndex});
            },
        },
        *material.Model);
}

}  // namespace corvalith
