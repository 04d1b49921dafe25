#pragma once
// The momentum-transfer table of the glandularity file, prepared for sampling:
// 1-based rows, and start rows for the two table searches.

#include "tolvan/engine/input_files.hpp"

#include <array>
#include <cstdint>

namespace tolvan::engine {

class ScatterTable {
public:
    // Assumes the table passed the start-up checks: x increasing strictly, A not
    // decreasing, A(45) > 0.
    explicit ScatterTable(const GlandularData& data);

    // The first row j >= 2 with A(j) > t, for 0 <= t < A(45).
    int formFactorRow(float t) const
    {
        int j = formFactorStart_[bucket(t, formFactorScale_)];
        while (formFactor_[j] <= t)
            ++j;
        return j;
    }
    // The first row j >= 2 with x(j) > x, for 0 <= x < x(45).
    int momentumRow(float x) const
    {
        int j = momentumStart_[bucket(x, momentumScale_)];
        while (momentum_[j] <= x)
            ++j;
        return j;
    }

    float momentum(int j) const { return momentum_[j]; }
    float formFactor(int j) const { return formFactor_[j]; }
    float incoherent(int j) const { return incoherent_[j]; }
    // (S(j) - S(j-1)) / (x(j) - x(j-1)) in double, for j >= 2: the slope of the
    // linear interpolation of S, taken once per row as the same double.
    double incoherentSlope(int j) const { return incoherentSlope_[j]; }
    float formFactorMax() const { return formFactorMax_; }
    float incoherentMax() const { return incoherentMax_; }

private:
    // Fine enough that few buckets hold a row boundary: the search then rarely
    // takes a step it could not foresee.
    static constexpr int buckets = 1024;
    static int bucket(float v, double scale)
    {
        const double b = static_cast<double>(v) * scale;
        return b < buckets ? (b > 0.0 ? static_cast<int>(b) : 0) : buckets;
    }
    static void fillStarts(const std::array<float, scatterRows + 1>& column, double scale,
                           std::array<std::uint8_t, buckets + 1>& starts);

    std::array<float, scatterRows + 1> momentum_{};
    std::array<float, scatterRows + 1> formFactor_{};
    std::array<float, scatterRows + 1> incoherent_{};
    std::array<double, scatterRows + 1> incoherentSlope_{};
    float formFactorMax_;
    float incoherentMax_;
    double formFactorScale_;
    double momentumScale_;
    // Start rows by bucket b: every row before the start has a value at or below
    // the lower edge of bucket b - 1, hence at or below any value of bucket b.
    std::array<std::uint8_t, buckets + 1> formFactorStart_{};
    std::array<std::uint8_t, buckets + 1> momentumStart_{};
};

}  // namespace tolvan::engine
