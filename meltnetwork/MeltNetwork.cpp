#include "meltnetwork/MeltNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "fluid/ElementLaws.h"
#include "solver/Stages.h"

namespace corvalith {

namespace {

constexpr double MetresPerCm = 0.01;
constexpr double CubicMetresPerCm3 = 1e-6;
// The element laws' relative error is below 1e-12; a scaled residual this
// small is as settled as they allow.
constexpr double RoundOffResidual = 1e-11;

double LowestIndex(const Melt& melt) {
    return std::visit([](const auto& m) { return m.FlowIndex; }, melt);
}

// A tube piece of the manifold: flow and d flow / d drop at a drop.
struct TubePiece {
    double Radius = 0.0;
    double Length = 0.0;
    double Shift = 1.0;  // the flow the melt carries at a stress is 1 / Shift of the network melt's
    // The wall rate last found: the next starts from it.
    double LastRate = 0.0;
    void At(const PreparedMelt& melt, double drop, double& flow, double& slope) {
        // A drop against the flow (only ever on the way to the solution)
        // runs the piece backwards.
        const double magnitude = std::fabs(drop);
        flow = 0.0;
        slope = 0.0;
        if (magnitude == 0.0) return;
        const double stress = Radius * magnitude / (2.0 * Length);
        const StressMoments m =
            LastRate > 0.0 ? melt.MomentsAt(stress, LastRate) : melt.MomentsAt(stress);
        LastRate = m.WallRate;
        const double r3 = std::numbers::pi * Radius * Radius * Radius;
        flow = std::copysign(r3 * m.Tube / (stress * stress * stress), drop) / Shift;
        const double perStress =
            r3 * (m.WallRate / stress - 3.0 * m.Tube / (stress * stress * stress * stress));
        slope = perStress * Radius / (2.0 * Length) / Shift;
    }
};

struct Slit {
    double Gap = 0.0;
    double Length = 0.0;
};

// The three slits of a segment in series, width `Width`: the same flow
// through each, their drops adding up.
struct SlitSeries {
    double Width = 0.0;
    Slit Slits[3];
    double Shift[3] = {1.0, 1.0, 1.0};  // each slit passes q at the melt's stress for Shift q
    double LastDrop[3] = {0.0, 0.0, 0.0};
    // The flow and wall rates last found, with d ln rate_w / d ln q there:
    // each solve starts from that solution carried along the slope.
    double LastPerWidth = 0.0;
    double LastRate[3] = {0.0, 0.0, 0.0};
    double LastExponent[3] = {0.0, 0.0, 0.0};

    // Drop and d drop / dq at the flow q. A series not solved before starts
    // from `neighbour`'s solutions when it has them: at a fixed flow
    // H^2 F(rate_w) is fixed, so d ln rate_w / d ln H is -2 times the exponent.
    double DropAt(const PreparedMelt& melt, double q, double& slope,
                  const SlitSeries* neighbour = nullptr) {
        double drop = 0.0;
        slope = 0.0;
        const double perWidth = q / Width;
        const SlitSeries* from = LastPerWidth > 0.0 ? this : neighbour;
        if (from != nullptr && !(from->LastPerWidth > 0.0)) from = nullptr;
        for (int j = 0; j < 3; ++j) {
            const Slit& s = Slits[j];
            const double shifted = perWidth * Shift[j];
            const double change =
                from != nullptr ? std::log(shifted / (from->LastPerWidth * from->Shift[j])) : 0.0;
            // The Newtonian wall rate 6 q / H^2 to begin with.
            const double guess =
                from != nullptr
                    ? from->LastRate[j] *
                          std::exp(from->LastExponent[j] *
                                   (change - 2.0 * std::log(s.Gap / from->Slits[j].Gap)))
                    : 6.0 * shifted / (s.Gap * s.Gap);
            const WallSolution wall = melt.SlitWallNearRate(s.Gap, shifted, guess);
            const double stress = wall.Stress;
            const StressMoments& m = wall.Moments;
            const double curve = StressAt(melt.Law(), m.WallRate).Slope * m.WallRate / stress;
            LastRate[j] = m.WallRate;
            LastExponent[j] = 1.0 / ((stress * stress * m.WallRate / m.Slit - 2.0) * curve);
            const double perStress =
                s.Gap * s.Gap / 2.0 *
                (m.WallRate / stress - 2.0 * m.Slit / (stress * stress * stress));
            LastDrop[j] = 2.0 * stress * s.Length / s.Gap;
            drop += LastDrop[j];
            slope += 2.0 * s.Length / s.Gap * Shift[j] / (perStress * Width);
        }
        LastPerWidth = perWidth;
        return drop;
    }
};

// A band matrix nonzero within `Below` rows under the diagonal and `Above`
// columns right of it, stored by rows: row r holds columns r - Below to
// r + Above + Below, the band and the room partial pivoting widens it by.
struct BandMatrix {
    std::size_t Size = 0;
    std::size_t Below = 0;
    std::size_t Above = 0;
    std::vector<double> Values;

    BandMatrix(std::size_t size, std::size_t below, std::size_t above)
        : Size(size), Below(below), Above(above), Values(size * (2 * below + above + 1)) {}
    double& operator()(std::size_t r, std::size_t c) {
        return Values[r * (2 * Below + Above + 1) + (c + Below - r)];
    }
};

// Gaussian elimination with partial pivoting of the band matrix `at`. The
// solution replaces `b`.
void SolveBanded(BandMatrix& at, std::vector<double>& b) {
    const std::size_t size = at.Size;
    const std::size_t below = at.Below;
    const std::size_t reach = at.Above + below;
    for (std::size_t k = 0; k < size; ++k) {
        const std::size_t lastRow = std::min(size - 1, k + below);
        const std::size_t lastColumn = std::min(size - 1, k + reach);
        std::size_t pivot = k;
        for (std::size_t r = k + 1; r <= lastRow; ++r)
            if (std::fabs(at(r, k)) > std::fabs(at(pivot, k))) pivot = r;
        if (pivot != k) {
            for (std::size_t c = k; c <= lastColumn; ++c) std::swap(at(k, c), at(pivot, c));
            std::swap(b[k], b[pivot]);
        }
        for (std::size_t r = k + 1; r <= lastRow; ++r) {
            const double factor = at(r, k) / at(k, k);
            if (factor == 0.0) continue;
            for (std::size_t c = k; c <= lastColumn; ++c) at(r, c) -= factor * at(k, c);
            b[r] -= factor * b[k];
        }
    }
    for (std::size_t k = size; k-- > 0;) {
        const std::size_t lastColumn = std::min(size - 1, k + reach);
        double sum = b[k];
        for (std::size_t c = k + 1; c <= lastColumn; ++c) sum -= at(k, c) * b[c];
        b[k] = sum / at(k, k);
    }
}

MeltNetwork SolveNetwork(const ProblemData& pd, const PreparedMelt& melt, double tolerance,
                         int maxIterations, const std::vector<double>& lipOpenings,
                         const ElementShifts* shifts = nullptr,
                         const MeltNetwork* start = nullptr) {
    const std::size_t n = pd.DivisionCount;
    if (!lipOpenings.empty() && lipOpenings.size() != n)
        throw std::invalid_argument("the lip opening profile does not hold one value per segment");
    if (shifts != nullptr && ((!shifts->Piece.empty() && shifts->Piece.size() != n) ||
                              (!shifts->Slit.empty() && shifts->Slit.size() != n)))
        throw std::invalid_argument("the element shifts do not hold one value per segment");
    const double total = pd.TotalFlowRate * CubicMetresPerCm3;
    std::vector<TubePiece> pieces(n);
    std::vector<SlitSeries> segments(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = i + 1;
        pieces[i] = {pd.ManifoldRadius[k] * MetresPerCm, pd.ManifoldPieceLength[k] * MetresPerCm};
        const double lip = lipOpenings.empty() ? pd.InitialLipHeight : lipOpenings[i];
        segments[i].Width = pd.SegmentWidth * MetresPerCm;
        segments[i].Slits[0] = {pd.Slit1Height * MetresPerCm, pd.Slit1Length[k] * MetresPerCm};
        segments[i].Slits[1] = {pd.Slit2Height * MetresPerCm, pd.Slit2Length[k] * MetresPerCm};
        segments[i].Slits[2] = {lip * MetresPerCm, pd.LipLength * MetresPerCm};
        if (shifts != nullptr && !shifts->Piece.empty()) pieces[i].Shift = shifts->Piece[i];
        if (shifts != nullptr && !shifts->Slit.empty())
            for (int j = 0; j < 3; ++j) segments[i].Shift[j] = shifts->Slit[i][static_cast<std::size_t>(j)];
    }

    MeltNetwork result;
    std::vector<double>& p = result.NodePressure;
    std::vector<double>& q = result.SegmentFlow;
    p.assign(n + 1, 0.0);
    q.assign(n, total / static_cast<double>(n));
    // Uniform outflow: each segment's drop at Q / N, the manifold's at its
    // uniform flow, laid down from the inlet.
    {
        double slope = 0.0;
        const double first = segments[0].DropAt(melt, q[0], slope);
        std::vector<double> drops(n);
        // Each piece starts from the one before, carried along d ln rate_w /
        // d ln Q (Q / R^3 is a function of the wall rate); the first from
        // the Newtonian wall rate 4 Q / (pi R^3).
        double lastCarried = 0.0;
        double lastRadius = 0.0;
        double lastRate = 0.0;
        double exponent = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double uniform =
                total - (static_cast<double>(i) + 0.5) * total / static_cast<double>(n);
            const double carried = uniform * pieces[i].Shift;
            const double radius = pieces[i].Radius;
            const double guess =
                i == 0 ? 4.0 * carried / (std::numbers::pi * radius * radius * radius)
                       : lastRate * std::exp(exponent * (std::log(carried / lastCarried) -
                                                         3.0 * std::log(radius / lastRadius)));
            const WallSolution wall = melt.TubeWallNearRate(radius, carried, guess);
            const double stress = wall.Stress;
            const StressMoments& m = wall.Moments;
            const double curve = StressAt(melt.Law(), m.WallRate).Slope * m.WallRate / stress;
            exponent = 1.0 / ((stress * stress * stress * m.WallRate / m.Tube - 3.0) * curve);
            lastCarried = carried;
            lastRadius = radius;
            lastRate = m.WallRate;
            pieces[i].LastRate = m.WallRate;
            drops[i] = 2.0 * stress * pieces[i].Length / pieces[i].Radius;
        }
        p[0] = first + 0.5 * drops[0];
        for (std::size_t i = 0; i < n; ++i) p[i + 1] = p[i] - drops[i];
    }
    if (start != nullptr && start->Settled && start->NodePressure.size() == n + 1 &&
        start->SegmentFlow.size() == n) {
        p = start->NodePressure;
        q = start->SegmentFlow;
    }

    // Unknowns p_0, q_0, p_1, q_1, ..., p_N in units of the first inlet
    // pressure and of the total flow; row 2i + 1 is segment i's series
    // (its drops at q_i against its mean pressure), row 2i the balance at
    // node i (0 the inlet taking Q, N the closed end). Every row reaches at
    // most two unknowns either side.
    const double pressureScale = p[0];
    const double flowScale = total;
    const double ratio = pressureScale / flowScale;
    const std::size_t size = 2 * n + 1;
    std::vector<double> drop(n), dropSlope(n), piece(n), pieceSlope(n);
    const auto evaluate = [&](const std::vector<double>& pressure, const std::vector<double>& flow,
                              std::vector<double>& residual) {
        for (std::size_t i = 0; i < n; ++i) {
            drop[i] =
                segments[i].DropAt(melt, flow[i], dropSlope[i], i > 0 ? &segments[i - 1] : nullptr);
            pieces[i].At(melt, pressure[i] - pressure[i + 1], piece[i], pieceSlope[i]);
        }
        residual.assign(size, 0.0);
        for (std::size_t i = 0; i < n; ++i)
            residual[2 * i + 1] = (drop[i] - 0.5 * (pressure[i] + pressure[i + 1])) / pressureScale;
        residual[0] = (piece[0] + 0.5 * flow[0] - total) / flowScale;
        for (std::size_t i = 1; i < n; ++i)
            residual[2 * i] =
                (piece[i - 1] - piece[i] - 0.5 * flow[i - 1] - 0.5 * flow[i]) / flowScale;
        residual[2 * n] = (piece[n - 1] - 0.5 * flow[n - 1]) / flowScale;
        double norm = 0.0;
        for (const double r : residual) norm = std::fmax(norm, std::fabs(r));
        return norm;
    };

    std::vector<double> residual;
    double norm = evaluate(p, q, residual);
    BandMatrix jacobian(size, 2, 2);
    while (result.Iterations < maxIterations) {
        ++result.Iterations;
        std::fill(jacobian.Values.begin(), jacobian.Values.end(), 0.0);
        const auto set = [&](std::size_t r, std::size_t c, double v) { jacobian(r, c) = v; };
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t row = 2 * i + 1;
            set(row, 2 * i, -0.5);
            set(row, 2 * i + 1, dropSlope[i] / ratio);
            set(row, 2 * i + 2, -0.5);
        }
        set(0, 0, pieceSlope[0] * ratio);
        set(0, 1, 0.5);
        set(0, 2, -pieceSlope[0] * ratio);
        for (std::size_t i = 1; i < n; ++i) {
            const std::size_t row = 2 * i;
            set(row, row - 2, pieceSlope[i - 1] * ratio);
            set(row, row - 1, -0.5);
            set(row, row, -(pieceSlope[i - 1] + pieceSlope[i]) * ratio);
            set(row, row + 1, -0.5);
            set(row, row + 2, pieceSlope[i] * ratio);
        }
        set(2 * n, 2 * n - 2, pieceSlope[n - 1] * ratio);
        set(2 * n, 2 * n - 1, -0.5);
        set(2 * n, 2 * n, -pieceSlope[n - 1] * ratio);
        std::vector<double> step = residual;
        SolveBanded(jacobian, step);

        double fraction = 1.0;
        std::vector<double> pressure(n + 1), flow(n);
        std::vector<double> trialResidual;
        for (int halving = 0; halving < 60; ++halving) {
            bool positive = true;
            for (std::size_t k = 0; k <= n; ++k) {
                pressure[k] = p[k] - fraction * step[2 * k] * pressureScale;
                positive = positive && pressure[k] > 0.0;
            }
            for (std::size_t i = 0; i < n; ++i) {
                flow[i] = q[i] - fraction * step[2 * i + 1] * flowScale;
                positive = positive && flow[i] > 0.0;
            }
            if (positive) {
                const double trialNorm = evaluate(pressure, flow, trialResidual);
                // Residuals (in units of the inlet pressure and the total
                // flow) near round-off no longer fall reliably: take the step.
                if (trialNorm < norm || trialNorm <= RoundOffResidual || fraction < 1e-6) {
                    norm = trialNorm;
                    break;
                }
            }
            fraction *= 0.5;
        }
        if (trialResidual.empty()) break;  // no step keeps the pressures and flows positive
        double largest = 0.0;
        for (std::size_t k = 0; k <= n; ++k)
            largest = std::fmax(largest, std::fabs(pressure[k] - p[k]) / pressure[k]);
        for (std::size_t i = 0; i < n; ++i)
            largest = std::fmax(largest, std::fabs(flow[i] - q[i]) / flow[i]);
        p = pressure;
        q = flow;
        residual = trialResidual;
        if (largest <= tolerance) {
            result.Settled = true;
            break;
        }
    }
    result.SlitDrop.resize(n);
    result.SlitWallRate.resize(n);
    result.PieceWallRate.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            result.SlitDrop[i][j] = segments[i].LastDrop[j];
            result.SlitWallRate[i][j] = segments[i].LastRate[j];
        }
        result.PieceWallRate[i] = pieces[i].LastRate;
    }
    double sum = 0.0;
    for (const double flow : q) sum += flow;
    result.Deviation.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        result.Deviation[i] = static_cast<double>(n) * q[i] / sum - 1.0;
    return result;
}

}  // namespace

// Newton in ln h, where d ln q / d ln h = tau_w^2 rate_w / moment lies in
// [3, 2 + 1/n].
double LipOpeningFor(const PreparedMelt& melt, double length, double drop, double perWidth,
                     double guess) {
    const double n = LowestIndex(melt.Law());
    const double goal = std::log(perWidth);
    // Each step's wall rate starts from the step before.
    double rate = 0.0;
    const auto residual = [&](double y, double& slope) {
        const double gap = std::exp(y);
        const double stress = gap * drop / (2.0 * length);
        const StressMoments m = rate > 0.0 ? melt.MomentsAt(stress, rate) : melt.MomentsAt(stress);
        rate = m.WallRate;
        slope = stress * stress * m.WallRate / m.Slit;
        return std::log(gap * gap / (2.0 * stress * stress) * m.Slit) - goal;
    };
    double y = std::log(guess);
    double slope = 3.0;
    double r = residual(y, slope);
    double low = r > 0.0 ? y - r / 3.0 : y - r / (2.0 + 1.0 / n);
    double high = r > 0.0 ? y - r / (2.0 + 1.0 / n) : y - r / 3.0;
    if (low > high) std::swap(low, high);
    for (int step = 0; step < 200 && std::fabs(r) > 4.0 * std::numeric_limits<double>::epsilon();
         ++step) {
        double next = y - r / slope;
        if (!(next >= low && next <= high)) next = 0.5 * (low + high);
        const double moved = std::fabs(next - y);
        y = next;
        r = residual(y, slope);
        if (moved <= 4.0 * std::numeric_limits<double>::epsilon() * std::fmax(1.0, std::fabs(y)))
            break;
        if (r > 0.0) {
            high = y;
        } else {
            low = y;
        }
    }
    return std::exp(y);
}

namespace {

bool AllWithinOnePercent(const MeltNetwork& network) {
    for (const double d : network.Deviation)
        if (std::fabs(d) > 0.01) return false;
    return true;
}

}  // namespace

MeltNetwork SolveMeltNetwork(const ProblemData& pd, const Melt& melt, double tolerance,
                             int maxIterations, const std::vector<double>& lipOpenings,
                             const ElementShifts* shifts, const MeltNetwork* start) {
    return SolveNetwork(pd, PreparedMelt(melt), tolerance, maxIterations, lipOpenings, shifts,
                        start);
}

AdjustedMeltNetwork AdjustMeltNetwork(const ProblemData& pd, const Melt& melt,
                                      const MeltNetwork& first, double tolerance, int maxIterations,
                                      int maxPasses) {
    const PreparedMelt prepared(melt);
    const std::size_t n = pd.DivisionCount;
    AdjustedMeltNetwork result;
    result.Network = first;
    result.LipOpening.assign(n, pd.InitialLipHeight);
    const double mean = pd.TotalFlowRate * CubicMetresPerCm3 / static_cast<double>(n);
    const double width = pd.SegmentWidth * MetresPerCm;
    // Slit(1) and slit(2) have one height each across the die, so at the
    // mean flow each has one wall stress.
    double slitStress[2] = {0.0, 0.0};
    const double slitHeight[2] = {pd.Slit1Height * MetresPerCm, pd.Slit2Height * MetresPerCm};
    for (int j = 0; j < 2; ++j) {
        const double h = slitHeight[j];
        slitStress[j] =
            prepared.SlitWallNearRate(h, mean / width, 6.0 * mean / (width * h * h)).Stress;
    }
    while (!AllWithinOnePercent(result.Network)) {
        if (result.Passes == maxPasses) {
            result.Problem = "the lip adjustment did not bring every segment within 1 % in " +
                             std::to_string(maxPasses) + " passes";
            return result;
        }
        ++result.Passes;
        const std::vector<double>& p = result.Network.NodePressure;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = i + 1;
            const double slits =
                2.0 * slitStress[0] * pd.Slit1Length[k] * MetresPerCm / slitHeight[0] +
                2.0 * slitStress[1] * pd.Slit2Length[k] * MetresPerCm / slitHeight[1];
            const double lipDrop = 0.5 * (p[i] + p[i + 1]) - slits;
            if (!(lipDrop > 0.0)) {
                result.Problem = "segment " + std::to_string(k) +
                                 ": the two slits alone already pass less than the mean flow, so "
                                 "no lip opening can balance the die.";
                return result;
            }
            result.LipOpening[i] = LipOpeningFor(prepared, pd.LipLength * MetresPerCm, lipDrop,
                                                 mean / width, result.LipOpening[i] * MetresPerCm) /
                                   MetresPerCm;
        }
        result.Network = SolveNetwork(pd, prepared, tolerance, maxIterations, result.LipOpening);
        if (!result.Network.Settled) {
            result.Problem =
                "the network did not settle after adjustment pass " + std::to_string(result.Passes);
            return result;
        }
    }
    result.Finished = true;
    return result;
}

namespace {

constexpr double PaPerGfCm2 = 98.0665;

// The classic state from a solved network, with `slitDrops(i, flow)` the
// drops (gf/cm2) over slit(1) and slit(2) of segment i.
template <class SlitDrops>
bool TakeNetwork(ProblemData& pd, const MeltNetwork& network,
                 const std::vector<double>& lipOpenings, const SlitDrops& slitDrops) {
    const std::size_t n = pd.DivisionCount;
    const double inlet = network.NodePressure[0];
    for (std::size_t k = 1; k <= n + 1; ++k) {
        pd.InletSidePressure[k] = network.NodePressure[k - 1] / PaPerGfCm2;
        pd.ReducedPressure[k] = network.NodePressure[k - 1] / inlet;
    }
    pd.InletPressure = pd.InletSidePressure[1];
    double total = 0.0;
    for (std::size_t i = 1; i <= n; ++i) {
        const double flow = network.SegmentFlow[i - 1];
        if (!(flow > 0.0)) return false;
        total += flow * 1e6;
        pd.SegmentFlow[i] = flow * 1e6;
        pd.FlowDeviation[i] = network.Deviation[i - 1];
        pd.LipOpening[i] = lipOpenings[i - 1];
        pd.MiddlePressure[i] = (pd.InletSidePressure[i] + pd.InletSidePressure[i + 1]) / 2.0;
        const std::array<double, 2> drop = slitDrops(i, flow);
        pd.Slit2EntryPressure[i] = pd.MiddlePressure[i] - drop[0];
        pd.LipEntryPressure[i] = pd.Slit2EntryPressure[i] - drop[1];
    }
    pd.AdjustedFlowRate = total;
    pd.DeviationRms = RootMeanSquare(static_cast<int>(n), &pd.FlowDeviation[1], 0.0).v();
    for (std::size_t i = 1; i <= n; ++i) {
        for (double v : {pd.InletSidePressure[i], pd.ReducedPressure[i], pd.MiddlePressure[i],
                         pd.Slit2EntryPressure[i], pd.LipEntryPressure[i], pd.FlowDeviation[i]})
            if (!std::isfinite(v)) return false;
    }
    return std::isfinite(pd.InletSidePressure[n + 1]) && std::isfinite(pd.DeviationRms);
}

}  // namespace

bool TakeMeltNetwork(ProblemData& pd, const Melt& melt, const MeltNetwork& network,
                     const std::vector<double>& lipOpenings) {
    const double width = pd.SegmentWidth * MetresPerCm;
    const auto drop = [&](double gapCm, double lengthCm, double flow) {
        const double gap = gapCm * MetresPerCm;
        return 2.0 * SlitWallStress(melt, gap, flow / width) * lengthCm * MetresPerCm / gap /
               PaPerGfCm2;
    };
    return TakeNetwork(pd, network, lipOpenings, [&](std::size_t i, double flow) {
        return std::array<double, 2>{drop(pd.Slit1Height, pd.Slit1Length[i], flow),
                                     drop(pd.Slit2Height, pd.Slit2Length[i], flow)};
    });
}

bool TakeMeltNetworkAtDrops(ProblemData& pd, const MeltNetwork& network,
                            const std::vector<double>& lipOpenings) {
    return TakeNetwork(pd, network, lipOpenings, [&](std::size_t i, double) {
        const auto& drop = network.SlitDrop[i - 1];
        return std::array<double, 2>{drop[0] / PaPerGfCm2, drop[1] / PaPerGfCm2};
    });
}

}  // namespace corvalith

namespace corvalith {

namespace {

// LU factors of a band matrix with partial pivoting, as SolveBanded
// eliminates, keeping the multipliers and the pivot rows so that many
// right-hand sides reuse one factorisation.
struct BandFactors {
    BandMatrix Lu;
    std::vector<std::size_t> Pivot;

    explicit BandFactors(BandMatrix at) : Lu(std::move(at)), Pivot(Lu.Size) {
        const std::size_t size = Lu.Size;
        const std::size_t reach = Lu.Above + Lu.Below;
        for (std::size_t k = 0; k < size; ++k) {
            const std::size_t lastRow = std::min(size - 1, k + Lu.Below);
            const std::size_t lastColumn = std::min(size - 1, k + reach);
            std::size_t pivot = k;
            for (std::size_t r = k + 1; r <= lastRow; ++r)
                if (std::fabs(Lu(r, k)) > std::fabs(Lu(pivot, k))) pivot = r;
            Pivot[k] = pivot;
            if (pivot != k)
                for (std::size_t c = k; c <= lastColumn; ++c) std::swap(Lu(k, c), Lu(pivot, c));
            for (std::size_t r = k + 1; r <= lastRow; ++r) {
                const double factor = Lu(r, k) / Lu(k, k);
                for (std::size_t c = k + 1; c <= lastColumn; ++c) Lu(r, c) -= factor * Lu(k, c);
                Lu(r, k) = factor;
            }
        }
    }

    void Solve(std::vector<double>& b) {
        const std::size_t size = Lu.Size;
        const std::size_t reach = Lu.Above + Lu.Below;
        for (std::size_t k = 0; k < size; ++k) {
            std::swap(b[k], b[Pivot[k]]);
            const std::size_t lastRow = std::min(size - 1, k + Lu.Below);
            for (std::size_t r = k + 1; r <= lastRow; ++r) b[r] -= Lu(r, k) * b[k];
        }
        for (std::size_t k = size; k-- > 0;) {
            const std::size_t lastColumn = std::min(size - 1, k + reach);
            double sum = b[k];
            for (std::size_t c = k + 1; c <= lastColumn; ++c) sum -= Lu(k, c) * b[c];
            b[k] = sum / Lu(k, k);
        }
    }
};

}  // namespace

MeltNetworkSlopes SolveMeltNetworkSlopes(const ProblemData& pd, const Melt& melt,
                                         double tolerance, int maxIterations,
                                         const std::vector<double>& lipOpenings,
                                         const std::vector<std::vector<double>>& directions) {
    const PreparedMelt prepared(melt);
    MeltNetworkSlopes result;
    result.Network = SolveNetwork(pd, prepared, tolerance, maxIterations, lipOpenings);
    if (!result.Network.Settled) return result;
    const std::size_t n = pd.DivisionCount;
    const std::vector<double>& p = result.Network.NodePressure;
    const std::vector<double>& q = result.Network.SegmentFlow;
    const double total = pd.TotalFlowRate * CubicMetresPerCm3;

    // The rows of SolveNetwork differentiated at its solution, in scaled
    // unknowns (any scale gives the same slopes).
    const double pressureScale = p[0];
    const double flowScale = total;
    const double ratio = pressureScale / flowScale;
    std::vector<double> dropSlope(n), pieceSlope(n), lipSlope(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = i + 1;
        const double lip = lipOpenings.empty() ? pd.InitialLipHeight : lipOpenings[i];
        SlitSeries series;
        series.Width = pd.SegmentWidth * MetresPerCm;
        series.Slits[0] = {pd.Slit1Height * MetresPerCm, pd.Slit1Length[k] * MetresPerCm};
        series.Slits[1] = {pd.Slit2Height * MetresPerCm, pd.Slit2Length[k] * MetresPerCm};
        series.Slits[2] = {lip * MetresPerCm, pd.LipLength * MetresPerCm};
        series.DropAt(prepared, q[i], dropSlope[i]);
        // The lip's drop 2 tau L / H at a fixed flow: with e = d ln S / d ln
        // tau = tau^2 rate / S, d drop / d H = -(drop / H) e / (e - 2).
        const Slit& s = series.Slits[2];
        const WallSolution wall =
            prepared.SlitWallNearRate(s.Gap, q[i] / series.Width, series.LastRate[2]);
        const double e = wall.Stress * wall.Stress * wall.Moments.WallRate / wall.Moments.Slit;
        const double lipDrop = 2.0 * wall.Stress * s.Length / s.Gap;
        lipSlope[i] = -lipDrop / lip * e / (e - 2.0) / pressureScale;  // per cm
        TubePiece piece{pd.ManifoldRadius[k] * MetresPerCm, pd.ManifoldPieceLength[k] * MetresPerCm};
        double flow = 0.0;
        piece.At(prepared, p[i] - p[i + 1], flow, pieceSlope[i]);
    }
    const std::size_t size = 2 * n + 1;
    BandMatrix jacobian(size, 2, 2);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t row = 2 * i + 1;
        jacobian(row, 2 * i) = -0.5;
        jacobian(row, 2 * i + 1) = dropSlope[i] / ratio;
        jacobian(row, 2 * i + 2) = -0.5;
    }
    jacobian(0, 0) = pieceSlope[0] * ratio;
    jacobian(0, 1) = 0.5;
    jacobian(0, 2) = -pieceSlope[0] * ratio;
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t row = 2 * i;
        jacobian(row, row - 2) = pieceSlope[i - 1] * ratio;
        jacobian(row, row - 1) = -0.5;
        jacobian(row, row) = -(pieceSlope[i - 1] + pieceSlope[i]) * ratio;
        jacobian(row, row + 1) = -0.5;
        jacobian(row, row + 2) = pieceSlope[i] * ratio;
    }
    jacobian(2 * n, 2 * n - 2) = pieceSlope[n - 1] * ratio;
    jacobian(2 * n, 2 * n - 1) = -0.5;
    jacobian(2 * n, 2 * n) = -pieceSlope[n - 1] * ratio;
    BandFactors factors(std::move(jacobian));

    double sum = 0.0;
    for (const double flow : q) sum += flow;
    std::vector<double> b(size);
    for (const auto& direction : directions) {
        if (direction.size() != n)
            throw std::invalid_argument("a lip direction does not hold one value per segment");
        std::fill(b.begin(), b.end(), 0.0);
        for (std::size_t i = 0; i < n; ++i) b[2 * i + 1] = -lipSlope[i] * direction[i];
        factors.Solve(b);
        double change = 0.0;
        for (std::size_t i = 0; i < n; ++i) change += b[2 * i + 1] * flowScale;
        std::vector<double> slope(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double dq = b[2 * i + 1] * flowScale;
            slope[i] = static_cast<double>(n) * (dq / sum - q[i] * change / (sum * sum));
        }
        result.DeviationSlope.push_back(std::move(slope));
    }
    return result;
}

}  // namespace corvalith
