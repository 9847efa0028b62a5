#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace corvalith {

// A bolt setting's text that is no number or out of range; the text names
// the setting as the caller calls it (an option, a field's label).
class BoltOptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The numbers of BoltSettings a user types.
enum class BoltOption {
    Pitch,         // mm, > 0
    First,         // mm from the inlet end, >= 0
    Lead,          // mm per revolution, > 0
    Transmission,  // (0, 1]
    MinTurn,       // turns, >= 0; a fraction such as 1/16 is read too
};

// Whether `value` is one the setting takes.
bool BoltOptionAccepts(BoltOption option, double value);

// The setting's text as `corvalith-cli bolts` reads its options (spaces
// around it and a leading '+' allowed). Throws BoltOptionError:
// "<name> must be <rule>, not '<text>'", or "<name>: <beyond a double>, not
// '<text>'".
double ReadBoltOption(BoltOption option, const std::string& text, const std::string& name);

// Neighbour coupling "R1[,R2,...]", each within +-MaxInfluenceRatio. Throws
// BoltOptionError "<name> must be gap ratios R1[,R2,...] within +-10, not
// '<text>'" (or the beyond-a-double text of an item).
std::vector<double> ReadNeighbourRatios(const std::string& text, const std::string& name);

}  // namespace corvalith
