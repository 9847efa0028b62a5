/*
 * Turns a text of shear rate and viscosity rows into a power law, and that into a materials entry.
 * Parsing checks each row and keeps its line number; fitting then narrows the rows to the wanted
 * shear rates, solves a linear least-squares problem in logarithms and converts the coefficients
 * back to physical constants. With two or more temperatures, a third coefficient carries the
 * temperature shift. The fit is then evaluated against the same rows to get its largest error. Bad
 * input and unusable fits end in FluidError, while a doubtful fit is returned with a warning.
 */
#include "fluid/PowerLawFit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>

#include "report/Chars.h"
#include "report/InputFile.h"

namespace corvalith {

namespace {

// The result is a view into the caller's text, so it lives only as long as that text. The carriage
// return is stripped at the back alone, which lets files with CRLF line ends parse like those with
// LF.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> Cells(std::string_view line) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    // Runs one step past the last character so that the final cell, which has no separator after
    // it, is stored too. Empty cells are kept: "5,,200" gives three, the middle one empty.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ',' || line[i] == ';' || line[i] == '\t') {
            cells.push_back(Trimmed(line.substr(start, i - start)));
            start = i + 1;
        }
    }
    return cells;
}

// Accepts a cell only if the number uses all of it, so "12 Pa" gives nullopt, as do an empty cell
// and a value that is not finite.
std::optional<double> Number(std::string_view cell) {
    if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = ParseDouble(cell.data(), cell.data() + cell.size(), value);
    if (error != std::errc() || end != cell.data() + cell.size() || cell.empty() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Indexed by cell position, so the order must match the values read in ParseViscosityCsv.
const char* const ColumnNames[] = {"shear rate", "viscosity", "temperature"};

}  // namespace

std::vector<ViscosityPoint> ParseViscosityCsv(std::string_view text, const std::string& path) {
    std::vector<ViscosityPoint> points;
    bool firstContentLine = true;
    int lineNumber = 0;
    std::size_t start = 0;
    // The last line may lack a line break: end is then the text's size and start moves one past
    // it, which ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        // Counted before blank and comment lines are skipped, so messages give the line's true
        // position in the file.
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        const auto fail = [&](const std::string& what) {
            throw FluidError(path + ":" + std::to_string(lineNumber) + ": " + what);
        };
        const auto cells = Cells(line);
        std::array<std::optional<double>, 3> values;
        bool allNumbers = true;
        // Cells beyond the third are not parsed here; the cell count below refuses them.
        for (std::size_t k = 0; k < cells.size() && k < 3; ++k) {
            values[k] = Number(cells[k]);
            allNumbers = allNumbers && values[k].has_value();
        }
        // Only the first content line may be a header. Later text that is not a number is an
        // error.
        if (firstContentLine && !allNumbers) {
            firstContentLine = false;
            continue;  // a header
        }
        firstContentLine = false;
        if (cells.size() < 2 || cells.size() > 3)
            fail("a row must hold a shear rate, a viscosity and optionally a temperature");
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (!values[k])
                fail(std::string("the ") + ColumnNames[k] + " \"" + std::string(cells[k]) +
                     "\" is not a number");
        }
        ViscosityPoint point;
        point.ShearRate = *values[0];
        point.Viscosity = *values[1];
        point.Line = lineNumber;
        if (point.ShearRate <= 0.0) fail("the shear rate must be greater than zero");
        if (point.Viscosity <= 0.0) fail("the viscosity must be greater than zero");
        if (cells.size() == 3) {
            // Keeps the kelvin temperature above zero, since the fit divides by it.
            if (*values[2] <= -ZeroCelsius) fail("the temperature must lie above absolute zero");
            point.Temperature = values[2];
        }
        // Comparing with the first row is enough, because every row stored before this one passed
        // the same comparison.
        if (!points.empty() &&
            points.front().Temperature.has_value() != point.Temperature.has_value())
            fail("every row must give a temperature, or none");
        points.push_back(point);
    }
    if (points.empty()) throw FluidError(path + ": no rows of shear rate and viscosity");
    return points;
}

std::vector<ViscosityPoint> ReadViscosityCsv(const std::string& path) {
    const InputText input = ReadInputFile(path, ViscosityCsvByteLimit);
    if (!input.Text) throw FluidError(path + ": the viscosity curve " + input.Problem);
    return ParseViscosityCsv(*input.Text, path);
}

namespace {

// Solves the normal equations of a least-squares fit with `m` unknowns by
// Gaussian elimination with partial pivoting; false when they are singular.
template <std::size_t M>
bool SolveNormalEquations(std::array<std::array<double, M + 1>, M>& a, std::array<double, M>& x) {
    // Forward elimination on the augmented matrix, whose column M is the right-hand side. Both
    // arguments are overwritten.
    for (std::size_t col = 0; col < M; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < M; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        }
        // Written as a negation so that a NaN pivot also counts as singular.
        if (!(std::fabs(a[pivot][col]) > 0.0)) return false;
        std::swap(a[pivot], a[col]);
        for (std::size_t r = col + 1; r < M; ++r) {
            const double f = a[r][col] / a[col][col];
            for (std::size_t c = col; c <= M; ++c) a[r][c] -= f * a[col][c];
        }
    }
    // Back substitution from the last unknown up; the decrement inside the test keeps the unsigned
    // index from wrapping at zero.
    for (std::size_t i = M; i-- > 0;) {
        double s = a[i][M];
        for (std::size_t c = i + 1; c < M; ++c) s -= a[i][c] * x[c];
        x[i] = s / a[i][i];
    }
    return true;
}

template <std::size_t M>
std::array<double, M> LeastSquares(const std::vector<std::array<double, M>>& rows,
                                   const std::vector<double>& y) {
    // Accumulates the products of the columns with each other and, in column M, with y. Rows {1,
    // -1} and {1, 1} with y = 3 and 1 give [2 0 | 4] and [0 2 | -2], hence x = {2, -1}.
    std::array<std::array<double, M + 1>, M> a{};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t i = 0; i < M; ++i) {
            for (std::size_t j = 0; j < M; ++j) a[i][j] += rows[r][i] * rows[r][j];
            a[i][M] += rows[r][i] * y[r];
        }
    }
    std::array<double, M> x{};
    if (!SolveNormalEquations(a, x))
        throw FluidError("the rows do not determine a power law (the fit is singular)");
    return x;
}

std::string Text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

}  // namespace

std::string RisingWithTemperature(double activationEnergy) {
    return "the fitted viscosity rises with temperature (activation energy " +
           Text(activationEnergy / 1000.0) + " kJ/mol): check the rows' temperatures";
}

// Both limits are inclusive, and an unset one leaves its side open. Rows outside are dropped
// before their values are checked, so a bad viscosity there does not stop the fit. The result can
// be empty; callers must check for enough rows.
std::vector<ViscosityPoint> RowsToFit(const std::vector<ViscosityPoint>& points,
                                      const FitOptions& options) {
    std::vector<ViscosityPoint> used;
    for (const ViscosityPoint& p : points) {
        if (options.LowShearRate && p.ShearRate < *options.LowShearRate) continue;
        if (options.HighShearRate && p.ShearRate > *options.HighShearRate) continue;
        if (!(p.ShearRate > 0.0) || !(p.Viscosity > 0.0))
            throw FluidError("line " + std::to_string(p.Line) +
                             ": shear rate and viscosity must be greater than zero");
        if (p.Temperature.has_value() != points.front().Temperature.has_value())
            throw FluidError("every row must give a temperature, or none");
        used.push_back(p);
    }
    return used;
}

PowerLawFitResult FitPowerLaw(const std::vector<ViscosityPoint>& points,
                              const FitOptions& options) {
    const std::vector<ViscosityPoint> used = RowsToFit(points, options);
    // The sets count distinct values and, being ordered, give the smallest and largest at their
    // ends.
    std::set<double> rates;
    std::set<double> temperatures;
    for (const ViscosityPoint& p : used) {
        rates.insert(p.ShearRate);
        if (p.Temperature) temperatures.insert(*p.Temperature);
    }
    // One rate cannot determine a slope. This also stops an empty selection before the ends of the
    // set are dereferenced below.
    if (rates.size() < 2) {
        throw FluidError("a power law needs at least two distinct shear rates; " +
                         std::to_string(rates.size()) + " given" +
                         (options.LowShearRate ? " within the range" : ""));
    }

    PowerLawFitResult fit;
    fit.RowsUsed = static_cast<int>(used.size());
    fit.Temperatures = static_cast<int>(temperatures.size());
    fit.ShearRates = {*rates.begin(), *rates.rbegin()};
    if (!temperatures.empty())
        fit.TemperatureRange = {*temperatures.begin(), *temperatures.rbegin()};
    // The geometric middle is the midpoint on the logarithmic axis: rates from 10 to 1000 give
    // 100.
    const double standardRate = options.StandardShearRate
                                    ? *options.StandardShearRate
                                    : std::sqrt(*rates.begin() * *rates.rbegin());
    if (!ShearRateProblem(standardRate).empty())
        throw FluidError("the standard shear rate " + ShearRateProblem(standardRate));

    // Centred on the standard shear rate so that the constant is ln eta0.
    std::vector<double> y;
    for (const ViscosityPoint& p : used) y.push_back(std::log(p.Viscosity));
    double lnEta0 = 0.0;
    double slope = 0.0;
    double tts = 0.0;  // n * E / R
    double reference = 0.0;
    // Temperatures 180, 200, 220 and 240 give index (4 - 1) / 2 = 1, so the reference is 200, a
    // temperature actually measured.
    if (temperatures.size() >= 2) {
        // The middle measured temperature (the lower of two middles).
        reference = *std::next(temperatures.begin(),
                               static_cast<std::ptrdiff_t>((temperatures.size() - 1) / 2));
        // The last two columns are zero at the standard rate and the reference temperature, which
        // makes the first coefficient the log viscosity there.
        std::vector<std::array<double, 3>> rows;
        for (const ViscosityPoint& p : used) {
            rows.push_back(
                {1.0, std::log(p.ShearRate / standardRate),
                 1.0 / (*p.Temperature + ZeroCelsius) - 1.0 / (reference + ZeroCelsius)});
        }
        const auto x = LeastSquares(rows, y);
        lnEta0 = x[0];
        slope = x[1];
        tts = x[2];
    } else {
        std::vector<std::array<double, 2>> rows;
        for (const ViscosityPoint& p : used)
            rows.push_back({1.0, std::log(p.ShearRate / standardRate)});
        const auto x = LeastSquares(rows, y);
        lnEta0 = x[0];
        slope = x[1];
        if (!temperatures.empty()) reference = *temperatures.begin();
    }

    // The slope of log viscosity is n - 1, so a slope of -0.6 means n = 0.4.
    const double n = slope + 1.0;
    if (!FlowIndexProblem(n).empty())
        throw FluidError("the fitted flow index " + Text(n) + " " + FlowIndexProblem(n));
    fit.Fluid = {std::exp(lnEta0), standardRate, n};
    if (!ViscosityProblem(fit.Fluid.StandardViscosity).empty())
        throw FluidError("the fitted viscosity " + ViscosityProblem(fit.Fluid.StandardViscosity));
    if (!temperatures.empty()) fit.ReferenceTemperature = reference;
    // Undoes the factor n in tts. The flow index check above must come first, as it keeps n above
    // zero for this division.
    if (temperatures.size() >= 2) fit.ActivationEnergy = tts * GasConstant / n;

    for (std::size_t r = 0; r < used.size(); ++r) {
        const ViscosityPoint& p = used[r];
        double predicted = ViscosityAt(fit.Fluid, p.ShearRate);
        // ViscosityAt gives the value at the reference temperature; the factor moves it to the
        // row's own. It uses tts, which already contains n.
        if (fit.ActivationEnergy) {
            predicted *= std::exp(
                tts * (1.0 / (*p.Temperature + ZeroCelsius) - 1.0 / (reference + ZeroCelsius)));
        }
        fit.LargestRelativeError =
            std::max(fit.LargestRelativeError, std::fabs(predicted - p.Viscosity) / p.Viscosity);
    }
    // An infinite prediction makes the largest error infinite and is caught here.
    if (!std::isfinite(fit.LargestRelativeError) ||
        (fit.ActivationEnergy && !std::isfinite(*fit.ActivationEnergy))) {
        throw FluidError("the rows span too wide a range for the fit to be evaluated");
    }
    if (fit.ActivationEnergy && !(*fit.ActivationEnergy > 0.0))
        fit.Warnings.push_back(RisingWithTemperature(*fit.ActivationEnergy));
    return fit;
}

Material FittedMaterial(const PowerLawFitResult& fit, const std::string& name,
                        const std::string& source) {
    Material m;
    m.Name = name;
    m.Description = "power law fitted to " + std::to_string(fit.RowsUsed) +
                    " rows, largest error " + Text(fit.LargestRelativeError * 100.0) + " %";
    m.Fluid = fit.Fluid;
    m.ReferenceTemperature = fit.ReferenceTemperature;
    // The shift is set only when the fit has an activation energy; otherwise the entry keeps its
    // default.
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
