#include "cross_sections.hpp"

namespace tolvan::engine {

namespace {
// A stored logarithm: ln of a single-precision value, rounded to single precision.
double storedLog(float value) { return f32(maths::log(static_cast<double>(value))); }
}  // namespace

CrossSectionLookup::CrossSectionLookup(const GlandularData& data,
                                       const std::array<float, energyBins>& muEnBreast)
    : rows_(data.crossSectionRows), density_(data.density)
{
    for (int r = 1; r <= rows_; ++r) {
        const CrossSectionRow& row = data.crossSection[static_cast<std::size_t>(r - 1)];
        energy_[r] = row.energy;
        lnEnergy_[r] = storedLog(row.energy);
        lnCoherent_[r] = storedLog(row.coherent);
        lnIncoherent_[r] = storedLog(row.incoherent);
        lnPhotoelectric_[r] = storedLog(row.photoelectric);
        if (r >= 2) {
            lnEnergyStep_[r] = lnEnergy_[r] - lnEnergy_[r - 1];
            lnCoherentStep_[r] = lnCoherent_[r] - lnCoherent_[r - 1];
            lnIncoherentStep_[r] = lnIncoherent_[r] - lnIncoherent_[r - 1];
            lnPhotoelectricStep_[r] = lnPhotoelectric_[r] - lnPhotoelectric_[r - 1];
        }
    }
    for (int b = 0; b <= lastBucket; ++b) {
        int j = 2;
        while (j < rows_ && energy_[j] <= static_cast<float>(b))
            ++j;
        searchStart_[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(j);
    }
    for (int i = 1; i <= energyBins; ++i)
        muEnBreast_[static_cast<std::size_t>(i)] = muEnBreast[static_cast<std::size_t>(i - 1)];
}

}  // namespace tolvan::engine
