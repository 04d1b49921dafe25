#pragma once
// A tomosynthesis sweep as tolvan-batch's options give it (--projections N --arc DEG
// [--axis-height MM], or --angles LIST, and --shares LIST). A sweep costs the sum of its
// projections' histories, no more: tolvan::engine::splitHistories shares them out.

#include "tolvan/engine/sweep.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tolvan::dose {

struct SweepOptions {
    std::optional<int> projections;      // --projections N
    std::optional<double> arcDeg;        // --arc DEG: the projections lie evenly from -DEG to +DEG
    std::optional<double> axisHeightMm;  // --axis-height MM above the image plane (default 0)
    std::vector<double> anglesDeg;       // --angles A,B,...: the angles themselves
    std::vector<double> shares;          // --shares S,T,...: the tube loading's shares (default equal)

    // True when any sweep option was given (without one, a calculation is one exposure at 0°).
    bool given() const;
};

// The sweep of the options for a focal spot sourceHeightMm above the image plane at 0°. Throws
// UsageError naming the option and its range: --projections outside 1 ... 60 (or not the count
// of --angles), --arc outside 0 ... 60° (or missing, or given with --angles), angles beyond ±60°
// or not increasing, --shares not one per projection, negative or summing to 0, --axis-height
// below 0 or at or above the focal spot.
// `given` is the sweep the options change (a scene file's): the angles stay its own unless
// --projections, --arc or --angles is given, and so do its shares and axis height.
tolvan::engine::Sweep sweepOf(const SweepOptions& options, double sourceHeightMm,
                              const tolvan::engine::Sweep& given = tolvan::engine::singleExposure());

}  // namespace tolvan::dose
