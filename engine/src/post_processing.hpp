#pragma once
// From raw tallies to doses per unit air kerma: the kermas and cell energies in
// mGy, the entrance-surface scaling, the three dose figures and the depth doses as
// fractions of the maximum surface dose.

#include "scoring.hpp"
#include "tolvan/engine/result_file.hpp"

namespace tolvan::engine {

// Converts the tallies in place and returns the result file's content. Throws
// ResultError, saying what happened and what to change, when a divisor is zero
// (no photon in the air-kerma window, no dose in layer 1 of the central region, a
// maximum surface dose of zero) or a result is not a finite number.
ResultFile postProcess(Tallies& tallies, float density, float thickness, int layerCount);

}  // namespace tolvan::engine
