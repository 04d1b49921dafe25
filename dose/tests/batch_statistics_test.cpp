#include "tolvan/dose/batch_statistics.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tolvan::dose {
namespace {

struct BatchCase {
    const char* name;
    std::vector<double> values;
    double mean;
    double standardError;  // by hand: sqrt(sum of squared deviations / (K - 1) / K)
};

TEST(BatchMean, MeanAndStandardErrorOfFixedBatchValues)
{
    const BatchCase cases[] = {
        // Deviations -1.5, -0.5, 0.5, 1.5: squares 5, / 3 / 4 = 5/12.
        {"four batches", {1, 2, 3, 4}, 2.5, std::sqrt(5.0 / 12.0)},
        {"equal batches", {0.1447, 0.1447, 0.1447}, 0.1447, 0.0},
        // Deviations -1, 0, 1: squares 2, / 2 / 3 = 1/3; a sum of squares would lose them.
        {"values far from zero", {1e8 + 1, 1e8 + 2, 1e8 + 3}, 1e8 + 2, std::sqrt(1.0 / 3.0)},
        // Deviations -0.01, 0.01: squares 2e-4, / 1 / 2 = 1e-4.
        {"two batches", {0.53, 0.55}, 0.54, 0.01},
    };
    for (const BatchCase& c : cases) {
        const MeanAndError result = batchMean(c.values);
        EXPECT_NEAR(result.mean, c.mean, 1e-12 * std::abs(c.mean)) << c.name;
        EXPECT_NEAR(result.standardError, c.standardError, 1e-9) << c.name;
    }
}

TEST(BatchMean, OneBatchHasAMeanButNoStandardError)
{
    const MeanAndError result = batchMean({0.6016});
    EXPECT_EQ(result.mean, 0.6016);
    EXPECT_TRUE(std::isnan(result.standardError));
    EXPECT_TRUE(std::isnan(batchMean({}).mean));
}

}  // namespace
}  // namespace tolvan::dose
