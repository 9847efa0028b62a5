#pragma once

// --accuracy of a run: its network iterated to a settlement tolerance of
// 1e-10 and how far the run's values lie from it (hands on AccuracyReport).

#include "run/RunOutcome.h"
#include "solver/Accuracy.h"

namespace corvalith {

// Throws as the run's calculation does.
inline AccuracyReport MeasureRunAccuracy(const CalculationRecord& record) {
    return MeasureAccuracy(record.Input, record.FirstSettlement, record.End);
}

}  // namespace corvalith
