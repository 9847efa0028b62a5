#pragma once

#include <QString>
#include <QtCharts/QChart>
#include <memory>

#include "fluid/FitFigure.h"

namespace corvalith {

// The fitted viscosity curve over the measured rows, as corvalith-cli
// fit-fluid --plot hands it over (fluid/FitFigure.h): log10
// viscosity against log10 shear rate, the rows as points and the fit as a
// line, one colour per temperature. Object name "fitCurve". Null when the
// JSON holds no curve.
std::unique_ptr<QChart> BuildFitChart(const FitFigure& fit);

// That chart on one A4 page (SVG or PNG), `title` at the top. False with
// `problem` set when there is nothing to draw or nothing was written.
bool WriteFitFigure(const FitFigure& fit, const QString& title, const QString& path,
                    QString& problem);

// corvalith-plot --fit FIT.json FIGURE: 0 drawn, 1 not a fit's JSON, 3 not written.
int PlotFitFile(const QString& jsonPath, const QString& figurePath);

}  // namespace corvalith
