#pragma once

#include <QIcon>

namespace corvalith {

// The green check mark of the OK buttons.
QIcon CheckMarkGlyph();

// The open door of the Close button.
QIcon OpenDoorGlyph();

// The application's icon, from the SVG among the resources.
QIcon ApplicationIcon();

}  // namespace corvalith
