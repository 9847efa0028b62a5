#pragma once

#include <QGraphicsScene>
#include <QString>

namespace corvalith {

// Renders a figure scene of FigureWidth x FigureHeight into an SVG or PNG
// file (by the name's ending). False with `problem` set when nothing was written.
bool WriteSceneFigure(QGraphicsScene& scene, const QString& title, const QString& path,
                      QString& problem);

}  // namespace corvalith
