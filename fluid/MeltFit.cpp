#include "fluid/MeltFit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>

// Eigen's port of MINPACK's Levenberg-Marquardt: header-only and Eigen is
// already a dependency of the core, so the fit needs nothing new installed.
#include <Eigen/Dense>
#include <unsupported/Eigen/NonLinearOptimization>

#include "fluid/Melt.h"

namespace corvalith {

namespace {

std::string Text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// ln(1 + e^x) and e^x / (1 + e^x) without overflow.
double SoftPlus(double x) {
    return x > 0.0 ? x + std::log1p(std::exp(-x)) : std::log1p(std::exp(x));
}
double Logistic(double x) {
    if (x >= 0.0) return 1.0 / (1.0 + std::exp(-x));
    const double e = std::exp(x);
    return e / (1.0 + e);
}

// The shift parameter is E / (1000 R), multiplied by 1000 (1/T - 1/Tref), so
// that it is of order one like the logarithms beside it.
constexpr double ShiftScale = 1000.0;

struct Row {
    double LnRate = 0.0;
    double LnViscosity = 0.0;
    double Shift = 0.0;  // ShiftScale * (1/T - 1/Tref), kelvin
};

// Residuals ln eta(fit) - ln eta(measured) and their Jacobian in the
// parameters x: logarithms of the positive parameters, then the shift.
struct LogViscosityResiduals {
    using Scalar = double;
    using InputType = Eigen::VectorXd;
    using ValueType = Eigen::VectorXd;
    using JacobianType = Eigen::MatrixXd;
    enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };

    const std::vector<Row>* Rows = nullptr;
    FitModel Model = FitModel::Cross;
    int Parameters = 0;  // the curve's, plus one with the shift
    bool Shifted = false;

    int inputs() const { return Parameters; }
    int values() const { return static_cast<int>(Rows->size()); }

    // Cross, x = (ln eta0, ln tau*, ln n[, s]): ln eta = ln eta0 + ln aT - ln(1 + u),
    // u = e^((1 - n) L), L = ln aT + ln eta0 + ln rate - ln tau*.
    // Carreau-Yasuda, x = (ln eta0, ln lambda, ln a, ln n[, s]):
    // ln eta = ln eta0 + ln aT + (n - 1)/a ln(1 + v), v = e^(a M), M = ln lambda + ln aT + ln rate.
    template <typename Jacobian>
    void Evaluate(const Eigen::VectorXd& x, Eigen::VectorXd* f, Jacobian* jac) const {
        const std::size_t curve = Model == FitModel::Cross ? 3 : 4;
        const double s = Shifted ? x(static_cast<Eigen::Index>(curve)) : 0.0;
        for (std::size_t r = 0; r < Rows->size(); ++r) {
            const Row& row = (*Rows)[r];
            const auto i = static_cast<Eigen::Index>(r);
            const double lnShift = s * row.Shift;
            double value = 0.0;
            double dShift = 0.0;  // d ln eta / d ln aT
            if (Model == FitModel::Cross) {
                const double n = std::exp(x(2));
                const double l = lnShift + x(0) + row.LnRate - x(1);
                const double exponent = (1.0 - n) * l;
                const double w = Logistic(exponent);  // u / (1 + u)
                value = x(0) + lnShift - SoftPlus(exponent);
                dShift = 1.0 - w * (1.0 - n);
                if (jac) {
                    (*jac)(i, 0) = dShift;
                    (*jac)(i, 1) = w * (1.0 - n);
                    (*jac)(i, 2) = w * l * n;
                }
            } else {
                const double a = std::exp(x(2));
                const double n = std::exp(x(3));
                const double m = x(1) + lnShift + row.LnRate;
                const double soft = SoftPlus(a * m);
                const double w = Logistic(a * m);  // v / (1 + v)
                value = x(0) + lnShift + (n - 1.0) / a * soft;
                dShift = 1.0 + (n - 1.0) * w;
                if (jac) {
                    (*jac)(i, 0) = 1.0;
                    (*jac)(i, 1) = (n - 1.0) * w;
                    (*jac)(i, 2) = -(n - 1.0) / a * soft + (n - 1.0) * w * m;
                    (*jac)(i, 3) = n * soft / a;
                }
            }
            if (f) (*f)(i) = value - row.LnViscosity;
            if (jac && Shifted) (*jac)(i, static_cast<Eigen::Index>(curve)) = dShift * row.Shift;
        }
    }

    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& f) const {
        Evaluate<Eigen::MatrixXd>(x, &f, nullptr);
        return 0;
    }
    int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jac) const {
        Evaluate(x, nullptr, &jac);
        return 0;
    }
};

// Least-squares slope and intercept of y against x.
std::pair<double, double> Line(const std::vector<std::pair<double, double>>& xy) {
    double sx = 0.0, sy = 0.0;
    for (const auto& [x, y] : xy) {
        sx += x;
        sy += y;
    }
    const double count = static_cast<double>(xy.size());
    const double mx = sx / count;
    const double my = sy / count;
    double sxx = 0.0, sxy = 0.0;
    for (const auto& [x, y] : xy) {
        sxx += (x - mx) * (x - mx);
        sxy += (x - mx) * (y - my);
    }
    const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
    return {slope, my - slope * mx};
}

}  // namespace

const char* FitModelName(FitModel model) {
    return model == FitModel::Cross ? "cross" : "carreau-yasuda";
}

MeltFitResult FitMelt(const std::vector<ViscosityPoint>& points, FitModel model,
                      const FitOptions& options) {
    const std::string name = FitModelName(model);
    const std::vector<ViscosityPoint> used = RowsToFit(points, options);
    std::set<double> rates;
    std::set<double> temperatures;
    for (const ViscosityPoint& p : used) {
        rates.insert(p.ShearRate);
        if (p.Temperature) temperatures.insert(*p.Temperature);
    }
    const bool shifted = temperatures.size() >= 2;
    const std::size_t curve = model == FitModel::Cross ? 3 : 4;
    const std::size_t parameters = curve + (shifted ? 1 : 0);
    if (rates.size() < curve || used.size() <= parameters) {
        throw FluidError("a " + name + " fit of " + std::to_string(parameters) +
                         " parameters needs more rows than parameters, at " +
                         std::to_string(curve) + " distinct shear rates or more; " +
                         std::to_string(used.size()) + " rows at " + std::to_string(rates.size()) +
                         " shear rates given" + (options.LowShearRate ? " within the range" : ""));
    }

    MeltFitResult fit;
    fit.RowsUsed = static_cast<int>(used.size());
    fit.Temperatures = static_cast<int>(temperatures.size());
    fit.ShearRates = {*rates.begin(), *rates.rbegin()};
    if (!temperatures.empty())
        fit.TemperatureRange = {*temperatures.begin(), *temperatures.rbegin()};
    double reference = 0.0;
    if (!temperatures.empty()) {
        // The middle measured temperature (the lower of two middles), as the power law takes.
        reference = *std::next(temperatures.begin(),
                               static_cast<std::ptrdiff_t>((temperatures.size() - 1) / 2));
        fit.ReferenceTemperature = reference;
    }

    std::vector<Row> rows;
    for (const ViscosityPoint& p : used) {
        Row row{std::log(p.ShearRate), std::log(p.Viscosity), 0.0};
        if (shifted)
            row.Shift = ShiftScale *
                        (1.0 / (*p.Temperature + ZeroCelsius) - 1.0 / (reference + ZeroCelsius));
        rows.push_back(row);
    }

    // Starting values. The shift from a power-law fit of the same rows, which
    // superposes the curves; on the superposed curve eta0 from the lowest
    // rate, n from the slope of the highest third, and the corner (tau* =
    // eta0 * rate, lambda = 1 / rate) where that line meets the plateau.
    double shiftStart = 0.0;
    if (shifted) {
        try {
            const PowerLawFitResult powerLaw = FitPowerLaw(used);
            if (powerLaw.ActivationEnergy && *powerLaw.ActivationEnergy > 0.0)
                shiftStart = *powerLaw.ActivationEnergy / (GasConstant * ShiftScale);
        } catch (const FluidError&) {
        }
    }
    std::vector<std::pair<double, double>> reduced;
    for (const Row& row : rows)
        reduced.emplace_back(row.LnRate + shiftStart * row.Shift,
                             row.LnViscosity - shiftStart * row.Shift);
    std::sort(reduced.begin(), reduced.end());
    const double lnEta0 =
        std::max_element(reduced.begin(), reduced.begin() + 2, [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->second;
    const double top = reduced.back().first - (reduced.back().first - reduced.front().first) / 3.0;
    std::vector<std::pair<double, double>> high;
    for (const auto& point : reduced) {
        if (point.first >= top) high.push_back(point);
    }
    if (high.size() < 2) high.assign(reduced.end() - 2, reduced.end());
    const auto [slope, intercept] = Line(high);
    const double nStart = std::clamp(1.0 + slope, 0.1, 0.9);
    // ln eta0 = intercept + (n - 1) ln rate at the corner.
    const double lnCorner = (lnEta0 - intercept) / (nStart - 1.0);

    Eigen::VectorXd x(static_cast<Eigen::Index>(parameters));
    x(0) = lnEta0;
    if (model == FitModel::Cross) {
        x(1) = lnEta0 + lnCorner;
        x(2) = std::log(nStart);
    } else {
        x(1) = -lnCorner;
        x(2) = std::log(2.0);
        x(3) = std::log(nStart);
    }
    if (shifted) x(static_cast<Eigen::Index>(curve)) = shiftStart;

    LogViscosityResiduals residuals;
    residuals.Rows = &rows;
    residuals.Model = model;
    residuals.Parameters = static_cast<int>(parameters);
    residuals.Shifted = shifted;
    Eigen::LevenbergMarquardt<LogViscosityResiduals> solver(residuals);
    solver.parameters.ftol = 1e-15;
    solver.parameters.xtol = 1e-14;
    solver.parameters.gtol = 0.0;
    solver.parameters.maxfev = 2000;
    const auto status = solver.minimize(x);
    const bool converged =
        status == Eigen::LevenbergMarquardtSpace::RelativeReductionTooSmall ||
        status == Eigen::LevenbergMarquardtSpace::RelativeErrorTooSmall ||
        status == Eigen::LevenbergMarquardtSpace::RelativeErrorAndReductionTooSmall ||
        status == Eigen::LevenbergMarquardtSpace::CosinusTooSmall ||
        status == Eigen::LevenbergMarquardtSpace::FtolTooSmall ||
        status == Eigen::LevenbergMarquardtSpace::XtolTooSmall ||
        status == Eigen::LevenbergMarquardtSpace::GtolTooSmall;
    if (!converged || !x.allFinite()) {
        throw FluidError("the " + name + " fit did not converge in " + std::to_string(solver.nfev) +
                         " evaluations; the rows may not show the model's shape (a "
                         "Newtonian plateau and a shear-thinning slope)");
    }

    // Standard errors: s^2 (J^T J)^-1 with s^2 = SSR / (m - p), carried from
    // the logarithms to the parameters by d p = p d ln p.
    const Eigen::Index m = static_cast<Eigen::Index>(rows.size());
    Eigen::VectorXd f(m);
    Eigen::MatrixXd jac(m, static_cast<Eigen::Index>(parameters));
    residuals.Evaluate(x, &f, &jac);
    const double variance = f.squaredNorm() / static_cast<double>(rows.size() - parameters);
    const Eigen::MatrixXd normal = jac.transpose() * jac;
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(normal);
    if (!lu.isInvertible())
        throw FluidError("the rows do not determine the " + name +
                         " melt's parameters (the fit is singular): the curve needs rows on "
                         "both sides of its corner");
    const Eigen::VectorXd logErrors =
        (variance * lu.inverse()).diagonal().cwiseMax(0.0).cwiseSqrt();

    if (!logErrors.allFinite())
        throw FluidError("the rows do not determine the " + name +
                         " melt's parameters (their standard errors are not finite)");
    const auto estimate = [&](const char* label, Eigen::Index k, const char* unit) {
        const double value = std::exp(x(k));
        fit.Parameters.push_back({label, value, value * logErrors(k), unit});
        // A parameter uncertain by more than a factor e is not measured by these rows.
        if (!(logErrors(k) <= 1.0) || !std::isfinite(value) || !(value > 0.0)) {
            std::string lower = label;
            lower.front() = static_cast<char>(lower.front() - 'A' + 'a');
            throw FluidError("the rows do not determine the " + name + " melt's " + lower + " (" +
                             Text(value) + (*unit ? std::string(" ") + unit : std::string()) +
                             ", standard error of its logarithm " + Text(logErrors(k)) +
                             "): the curve needs rows on both sides of its corner");
        }
        return value;
    };
    if (model == FitModel::Cross) {
        CrossMelt melt;
        melt.ZeroShearViscosity = estimate("Zero-shear viscosity", 0, "Pa.s");
        melt.CriticalStress = estimate("Critical stress", 1, "Pa");
        melt.FlowIndex = estimate("Flow index", 2, "");
        fit.Melt = melt;
    } else {
        CarreauYasudaMelt melt;
        melt.ZeroShearViscosity = estimate("Zero-shear viscosity", 0, "Pa.s");
        melt.RelaxationTime = estimate("Relaxation time", 1, "s");
        melt.YasudaExponent = estimate("Yasuda exponent", 2, "");
        melt.FlowIndex = estimate("Flow index", 3, "");
        fit.Melt = melt;
    }
    const std::string wrong = MeltProblem(fit.Melt);
    if (!wrong.empty()) throw FluidError("the fitted " + name + " melt is out of range: " + wrong);

    if (shifted) {
        const auto k = static_cast<Eigen::Index>(curve);
        const double energy = x(k) * GasConstant * ShiftScale;
        if (!(energy > 0.0)) fit.Warnings.push_back(RisingWithTemperature(energy));
        fit.ActivationEnergy = energy;
        fit.Parameters.push_back(
            {"Activation energy", energy, logErrors(k) * GasConstant * ShiftScale, "J/mol"});
    }

    for (const Row& row : rows) {
        const double relative = std::fabs(std::expm1(f(&row - rows.data())));
        fit.LargestRelativeError = std::max(fit.LargestRelativeError, relative);
    }
    if (!std::isfinite(fit.LargestRelativeError))
        throw FluidError("the rows span too wide a range for the fit to be evaluated");
    return fit;
}

Material FittedMaterial(const MeltFitResult& fit, const std::string& name,
                        const std::string& source) {
    Material m;
    m.Name = name;
    m.Description = std::string(ModelName(fit.Melt)) + " melt fitted to " +
                    std::to_string(fit.RowsUsed) + " rows, largest error " +
                    Text(fit.LargestRelativeError * 100.0) + " %";
    m.Model = fit.Melt;
    m.ReferenceTemperature = fit.ReferenceTemperature;
    if (fit.ActivationEnergy) {
        m.Shift.Law = ShiftLaw::Arrhenius;
        m.Shift.ActivationEnergy = *fit.ActivationEnergy;
    }
    m.ShearRateRange = fit.ShearRates;
    m.TemperatureRange = fit.TemperatureRange;
    m.Source = source;
    return m;
}

}  // namespace corvalith
