#pragma once

#include <cmath>

#include "solver/Errors.h"

namespace corvalith {

// A double whose every operation raises the arithmetic fault that the
// floating-point unit would trap on: division by zero, invalid operation,
// overflow. Underflow and inexact results pass silently. Operands are always
// finite, since a fault is thrown before a non-finite value can be stored.
class Real {
public:
    constexpr Real(double v = 0.0) : v_(v) {}  // NOLINT: implicit on purpose
    constexpr double v() const { return v_; }

    friend Real operator+(Real a, Real b) { return Checked(a.v_ + b.v_); }
    friend Real operator-(Real a, Real b) { return Checked(a.v_ - b.v_); }
    friend Real operator*(Real a, Real b) { return Checked(a.v_ * b.v_); }
    friend Real operator/(Real a, Real b) {
        if (b.v_ == 0.0) {
            throw ArithmeticFault(a.v_ == 0.0 ? FaultKind::InvalidOperation
                                              : FaultKind::DivisionByZero);
        }
        return Checked(a.v_ / b.v_);
    }
    friend Real operator-(Real a) { return Real(-a.v_); }

    friend bool operator<(Real a, Real b) { return a.v_ < b.v_; }
    friend bool operator<=(Real a, Real b) { return a.v_ <= b.v_; }
    friend bool operator>(Real a, Real b) { return a.v_ > b.v_; }
    friend bool operator>=(Real a, Real b) { return a.v_ >= b.v_; }
    friend bool operator==(Real a, Real b) { return a.v_ == b.v_; }

private:
    static Real Checked(double r) {
        if (std::isinf(r)) throw ArithmeticFault(FaultKind::Overflow);
        if (std::isnan(r)) throw ArithmeticFault(FaultKind::InvalidOperation);
        return Real(r);
    }
    double v_;
};

inline Real Abs(Real x) { return Real(std::fabs(x.v())); }

inline Real SquareRoot(Real x) {
    if (x.v() < 0.0) throw ArithmeticFault(FaultKind::InvalidOperation);
    return Real(std::sqrt(x.v()));
}

inline Real NaturalLog(Real x) {
    if (x.v() == 0.0) throw ArithmeticFault(FaultKind::DivisionByZero);
    if (x.v() < 0.0) throw ArithmeticFault(FaultKind::InvalidOperation);
    return Real(std::log(x.v()));
}

inline Real Exponential(Real x) {
    const double r = std::exp(x.v());
    if (std::isinf(r)) throw ArithmeticFault(FaultKind::Overflow);
    return Real(r);
}

// e raised to (Exponent × ln Base): the one power of the solver.
inline Real PowerOf(Real base, Real exponent) {
    const Real logBase = NaturalLog(base);
    const double y = exponent.v() * logBase.v();
    // A product too small for a double only underflows the exponential.
    if (std::isinf(y)) {
        if (y < 0.0) return Real(0.0);
        throw ArithmeticFault(FaultKind::Overflow);
    }
    return Exponential(Real(y));
}

}  // namespace corvalith
