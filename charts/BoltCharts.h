#pragma once

#include <QJsonObject>
#include <QString>
#include <QtCharts/QChart>
#include <memory>
#include <vector>

namespace corvalith {

// The lip-bolt schedule along the die, from the JSON of `corvalith-cli bolts`
// (docs/json-schema.md): the adjusted lip profile with the target and the
// current opening at every bolt, and the turns of every bolt as bars under
// it, both over the die in mm. Object names: "boltProfile", "boltTurns". For
// a schedule from a measured profile, the thickness deviation measured,
// predicted after the turns and wanted in place of the lip ("boltThickness").
std::vector<std::unique_ptr<QChart>> BuildBoltCharts(const QJsonObject& schedule);

// Both charts on one A4 page (SVG or PNG), `title` at the top. False with
// `problem` set when the schedule holds no bolts or nothing was written.
bool WriteBoltFigure(const QJsonObject& schedule, const QString& title, const QString& path,
                     QString& problem);

}  // namespace corvalith
