#pragma once
// Mean and standard error of the mean over independent engine runs (batches).

#include <vector>

namespace tolvan::dose {

struct MeanAndError {
    double mean = 0.0;
    // The sample standard deviation (divisor K - 1) over the square root of K;
    // not defined for fewer than two batches, where it is NaN.
    double standardError = 0.0;
};

MeanAndError batchMean(const std::vector<double>& values);

// One run's raw sums behind a figure that is their ratio (a dose over the air kerma).
struct RatioSums {
    double numerator = 0.0;
    double denominator = 0.0;
};

// The ratio of the summed numerators to the summed denominators over the runs, free of
// the bias that a mean of ratios carries, and its standard error by the delta method:
// sqrt(sum (n_k - R d_k)^2 / (K (K - 1))) / mean(d), NaN for fewer than two runs.
MeanAndError ratioOfSums(const std::vector<RatioSums>& runs);

}  // namespace tolvan::dose
