#pragma once

// What a front end reads and checks its own arguments with, as the core
// reads the window's fields: numbers in text with a decimal separator
// (TextToReal, DecimalSeparatorProblem), the message for a number beyond a
// double (BeyondDoubleRange), and the errors those readers throw.

#include "solver/Errors.h"
#include "solver/TextConversion.h"
