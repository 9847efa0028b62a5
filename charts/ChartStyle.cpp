#include "charts/ChartStyle.h"

#include <cmath>

namespace corvalith {

QFont FontOfPixels(int pixels, bool bold) {
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

double NiceStep(double span, int count) {
    if (!(span > 0.0)) return 1.0;
    const double raw = span / static_cast<double>(count);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw) return factor * power;
    }
    return 10.0 * power;
}

}  // namespace corvalith
