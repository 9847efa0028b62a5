#pragma once

#include <QString>
#include <QtCharts/QChart>
#include <memory>

#include "thermal/TemperatureFigure.h"

namespace corvalith {

// The temperatures along the die (thermal/TemperatureFigure.h): the wall set
// points of the manifold and lip bodies as steps, the melt along the manifold
// and each segment's exit temperature, against the position from the centre.
// Object name "temperature". Null when there is nothing to draw.
std::unique_ptr<QChart> BuildTemperatureChart(const TemperatureFigure& figure);

// corvalith-plot --temperatures T.json REPORT FIGURE: the report's charts and
// that one. 0 drawn, 1 not a report or not temperatures, 3 not written.
int PlotReportWithTemperatures(const QString& jsonPath, const QString& reportPath,
                               const QString& figurePath);

}  // namespace corvalith
