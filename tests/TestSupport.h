#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace corvalith {

// Names a parameterised row by its `name` member.
struct RowName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

// |actual - expected| <= relative × |expected|, printing all three on failure.
inline testing::AssertionResult Near(double actual, double expected, double relative) {
    const double tolerance = std::fabs(expected) * relative;
    if (std::fabs(actual - expected) <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "actual " << actual << ", expected " << expected << " within a relative " << relative
           << " (±" << tolerance << ")";
}

}  // namespace corvalith
