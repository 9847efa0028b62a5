#include "lip/BoltOptions.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "lip/BoltSchedule.h"
#include "report/Chars.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith {

namespace {

// Nothing when `s` is not a finite number; a number too large for a double is
// refused at once, naming `name`.
std::optional<double> Decimal(std::string_view s, const std::string& name) {
    try {
        TextToReal(s, '.');
    } catch (const ArithmeticFault&) {
        throw BoltOptionError(name + ": " + BeyondDoubleRange + ", not '" + std::string(s) + "'");
    } catch (const CalculationError&) {
    }
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = ParseDouble(s.data(), s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

[[noreturn]] void Refuse(const std::string& name, const char* rule, const std::string& text) {
    throw BoltOptionError(name + " must " + rule + ", not '" + text + "'");
}

}  // namespace

bool BoltOptionAccepts(BoltOption option, double value) {
    if (!std::isfinite(value)) return false;
    switch (option) {
        case BoltOption::Pitch:
        case BoltOption::Lead: return value > 0.0;
        case BoltOption::First:
        case BoltOption::MinTurn: return value >= 0.0;
        case BoltOption::Transmission: return value > 0.0 && value <= 1.0;
    }
    return false;
}

double ReadBoltOption(BoltOption option, const std::string& text, const std::string& name) {
    switch (option) {
        case BoltOption::Pitch:
        case BoltOption::Lead: {
            const auto value = Decimal(text, name);
            if (!value || !BoltOptionAccepts(option, *value)) {
                Refuse(name,
                       option == BoltOption::Pitch ? "be a positive number of mm"
                                                   : "be a positive number of mm per revolution",
                       text);
            }
            return *value;
        }
        case BoltOption::First: {
            const auto value = Decimal(text, name);
            if (!value || !BoltOptionAccepts(option, *value))
                Refuse(name, "be a number of mm from the inlet end (0 or more)", text);
            return *value;
        }
        case BoltOption::Transmission: {
            const auto value = Decimal(text, name);
            if (!value || !(*value > 0.0)) Refuse(name, "be a positive number", text);
            if (!BoltOptionAccepts(option, *value))
                Refuse(name, "lie in (0, 1]: the gap changes by at most the bolt's travel", text);
            return *value;
        }
        case BoltOption::MinTurn: {
            // A fraction of a turn as a carpenter writes it, or a decimal.
            const auto slash = text.find('/');
            std::optional<double> value = Decimal(std::string_view(text).substr(0, slash), name);
            if (value && slash != std::string::npos) {
                const auto divisor = Decimal(std::string_view(text).substr(slash + 1), name);
                value = divisor && *divisor > 0.0 ? std::optional(*value / *divisor) : std::nullopt;
            }
            if (!value || !BoltOptionAccepts(option, *value))
                Refuse(name, "be 0 or more turns (e.g. 0.0625 or 1/16)", text);
            return *value;
        }
    }
    Refuse(name, "be a number", text);
}

std::vector<double> ReadNeighbourRatios(const std::string& text, const std::string& name) {
    std::vector<double> ratios;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma - start);
        const auto value = Decimal(item, name);
        if (!value || !(std::fabs(*value) <= MaxInfluenceRatio))
            Refuse(name, "be gap ratios R1[,R2,...] within +-10", text);
        ratios.push_back(*value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return ratios;
}

}  // namespace corvalith
