#pragma once
// Mean and standard error of the mean over independent engine runs (batches).

#include <vector>

namespace batch {

struct MeanAndError {
    double Mean = 0.0;
    // The sample standard deviation (divisor K - 1) over the square root of K;
    // not defined for fewer than two batches, where it is NaN.
    double StandardError = 0.0;
};

MeanAndError BatchMean(const std::vector<double>& values);

}  // namespace batch
