#pragma once

#include <QString>
#include <QtCharts/QChart>
#include <memory>
#include <vector>

#include "report/ReportReader.h"

namespace corvalith {

// The charts an engineer looks at along the die, drawn from a report read
// back: lip opening, segment outflow, the pressures and the retention time,
// each before and after adjustment where the report has both. Charts without
// data in the report are left out. Object names: "lipOpening", "outflow",
// "pressure", "retentionTime".
std::vector<std::unique_ptr<QChart>> BuildReportCharts(const ReportContents& report);

// The smallest size at which a chart of BuildReportCharts draws its title,
// axis titles and legend whole, without an ellipsis.
QSize MinimumChartSize(const QChart& chart);

// The size of the figure that --plot writes: A4 landscape at 96 pixels per
// inch (SVG), drawn PngScale times larger for PNG (288 pixels per inch).
inline constexpr int FigureWidth = 1123;
inline constexpr int FigureHeight = 794;
inline constexpr int PngScale = 3;

// Draws the charts of a report on one A4 page into an SVG or PNG file, with
// `title` at the top. False with `problem` set when nothing was written.
bool WriteReportFigure(const ReportContents& report, const QString& title, const QString& path,
                       QString& problem);
// The same with one more chart (the die temperatures) after the report's,
// three charts to a row.
bool WriteReportFigure(const ReportContents& report, std::unique_ptr<QChart> extra,
                       const QString& title, const QString& path, QString& problem);

}  // namespace corvalith
