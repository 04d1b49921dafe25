/*
 * Finds, for each whole-number energy b, the first row from 2 on whose energy exceeds b.
 */
#include "tolvan/engine/transport/cross_sections.hpp"

namespace tolvan::engine {

void CrossSectionLookup::fillSearchStarts()
{
    for (int b = 0; b <= lastBucket; ++b) {
        int j = 2;
        // A row equal to b is passed over; beyond the last energy j stops at rows_.
        while (j < rows_ && energy_[j] <= static_cast<float>(b))
            ++j;
        searchStart_[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(j);
    }
}

}  // namespace tolvan::engine
