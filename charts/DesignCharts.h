#pragma once

#include <QByteArray>
#include <QString>
#include <QtCharts/QChart>
#include <memory>
#include <optional>
#include <vector>

#include "charts/DieTopView.h"
#include "design/DieDesign.h"

namespace corvalith {

// What the design figure shows.
struct DesignFigureData {
    DieOutline Die;
    QString Manifold;  // "taper" or "constant-shear"
    QString Path;      // "straight" or "inclined"
    double FlowIndex = 0.0;
    double InletPressureMpa = 0.0;
    std::vector<double> TaperSlit1;  // nearest straight taper at the segment middles
    std::vector<double> RobustnessFlowIndex;
    std::vector<double> RobustnessDeviation;  // %, NaN where the network did not settle
};

DesignFigureData DesignFigureFromDesign(const DieDesign& design,
                                        const std::vector<RobustnessRow>& robustness);

// From the JSON corvalith-cli design writes; nothing, with `problem` set,
// when the text is not such a design.
std::optional<DesignFigureData> DesignFigureFromJson(const QByteArray& json, QString& problem);

// Slit(1) length and manifold radius along the die, and the largest
// deviation against the flow index. Object names: "slit1Length",
// "manifoldRadius", "robustness".
std::vector<std::unique_ptr<QChart>> BuildDesignCharts(const DesignFigureData& data);

// The die from above beside the three charts, on one A4 page, into an SVG or
// PNG file.
bool WriteDesignFigure(const DesignFigureData& data, const QString& title, const QString& path,
                       QString& problem);

// corvalith-plot --design DESIGN.json FIGURE: an exit code.
int PlotDesignFile(const QString& jsonPath, const QString& figurePath);

}  // namespace corvalith
