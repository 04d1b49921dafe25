#include "tolvan/dose/batch_statistics.hpp"

#include <cmath>
#include <limits>

namespace tolvan::dose {

MeanAndError batchMean(const std::vector<double>& values)
{
    MeanAndError result;
    const double count = static_cast<double>(values.size());
    if (values.empty()) {
        result.mean = result.standardError = std::numeric_limits<double>::quiet_NaN();
        return result;
    }
    double sum = 0.0;
    for (double v : values)
        sum += v;
    result.mean = sum / count;
    if (values.size() < 2) {
        result.standardError = std::numeric_limits<double>::quiet_NaN();
        return result;
    }
    // Two passes: the squared deviations from the mean, free of the cancellation
    // that the sum of squares would suffer for values close together.
    double squares = 0.0;
    for (double v : values)
        squares += (v - result.mean) * (v - result.mean);
    result.standardError = std::sqrt(squares / (count - 1.0) / count);
    return result;
}

MeanAndError ratioOfSums(const std::vector<RatioSums>& runs)
{
    MeanAndError result;
    result.mean = result.standardError = std::numeric_limits<double>::quiet_NaN();
    if (runs.empty())
        return result;
    double numerator = 0.0, denominator = 0.0;
    for (const RatioSums& run : runs) {
        numerator += run.numerator;
        denominator += run.denominator;
    }
    result.mean = numerator / denominator;
    if (runs.size() < 2)
        return result;
    const double count = static_cast<double>(runs.size());
    double squares = 0.0;
    for (const RatioSums& run : runs) {
        const double residual = run.numerator - result.mean * run.denominator;
        squares += residual * residual;
    }
    result.standardError = std::sqrt(squares / (count * (count - 1.0))) / (denominator / count);
    return result;
}

}  // namespace tolvan::dose
