/*
 * Copies the scatter rows into columns counted from 1 and prepares slopes and starting rows, so
 * that a search by form factor or momentum transfer can begin near its row. The scales must be set
 * before fillStarts uses them.
 */
#include "tolvan/engine/transport/scatter_table.hpp"

namespace tolvan::engine {

ScatterTable::ScatterTable(const GlandularData& data)
    : formFactorMax_(data.formFactorCumulativeMax), incoherentMax_(data.incoherentFunctionMax)
{
    for (int j = 1; j <= scatterRows; ++j) {
        const ScatterRow& row = data.scatterTable[static_cast<std::size_t>(j - 1)];
        momentum_[static_cast<std::size_t>(j)] = row.momentumTransfer;
        formFactor_[static_cast<std::size_t>(j)] = row.formFactorCumulative;
        incoherent_[static_cast<std::size_t>(j)] = row.incoherentFunction;
    }
    // Slope j belongs to the interval from row j - 1 to row j, hence the start at 2. Neighbouring
    // momentum values must differ, as their difference is the divisor.
    for (int j = 2; j <= scatterRows; ++j)
        incoherentSlope_[static_cast<std::size_t>(j)] = (static_cast<double>(incoherent_[static_cast<std::size_t>(j)]) -
                                                         incoherent_[static_cast<std::size_t>(j - 1)]) /
            (static_cast<double>(momentum_[static_cast<std::size_t>(j)]) - momentum_[static_cast<std::size_t>(j - 1)]);
    formFactorScale_ = buckets / static_cast<double>(formFactorMax_);
    const double xMax = momentum_[scatterRows];
    // A scale of 0 makes fillStarts give row 2 for all buckets.
    momentumScale_ = xMax > 0.0 ? buckets / xMax : 0.0;
    fillStarts(formFactor_, formFactorScale_, formFactorStart_);
    fillStarts(momentum_, momentumScale_, momentumStart_);
}

void ScatterTable::fillStarts(const std::array<float, scatterRows + 1>& column, double scale,
                              std::array<std::uint8_t, buckets + 1>& starts)
{
    for (int b = 0; b <= buckets; ++b) {
        int j = 2;
        if (b >= 2 && scale > 0.0) {
            // The edge lies one bucket low as a margin for rounding: at scale 10, bucket 5 begins
            // at 0.5 but its search starts at the first row above 0.4. The column must ascend.
            const double lowerEdge = (b - 1) / scale;
            while (j < scatterRows && column[static_cast<std::size_t>(j)] <= lowerEdge)
                ++j;
        }
        starts[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(j);
    }
}

}  // namespace tolvan::engine
