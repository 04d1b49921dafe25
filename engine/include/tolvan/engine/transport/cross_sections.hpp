#pragma once
// Interaction coefficients of the phantom material at a photon energy: log-log
// interpolation in the cross-section table of the glandularity file, and linear
// interpolation of the breast tissue's energy-absorption coefficient on the
// 0.2-keV grid.

#include "tolvan/engine/input_files.hpp"
#include "tolvan/engine/transport/maths.hpp"
#include "tolvan/engine/transport/single_precision.hpp"

#include <array>
#include <cstdint>

namespace tolvan::engine {

struct CrossSections {
    float coherent;
    float incoherent;
    float photoelectric;
    float shareP;   // photoelectric / total
    float sharePC;  // (photoelectric + coherent) / total
    float mu;       // total x density, 1/cm
};

// Built once from a table that has passed the start-up checks (at least two rows,
// energies not decreasing, positive energies and coefficients, last energy above
// 50 keV); read-only during transport.
class CrossSectionLookup {
public:
    // The logarithms of the table are taken with Maths (maths.hpp).
    template <class Maths = LibraryMaths>
    CrossSectionLookup(const GlandularData& data, const std::array<float, energyBins>& muEnBreast, Maths = {});

    // Coefficients at energy E (keV, at least 1.0 and at most 50.0). Equal to the
    // step-by-step computation: ln E; the segment whose lower row is the last row
    // from row 2 on with energy <= E; the fraction f of ln E in the segment; each
    // coefficient exp(ln c(j-1) + f (ln c(j) - ln c(j-1))); the shares and mu. The
    // logarithms of the table are taken once here, as the stored values they are.
    template <class Maths = LibraryMaths>
    CrossSections lookup(float energy) const
    {
        const float lnE = f32(Maths::log(static_cast<double>(energy)));
        int j = searchStart_[energy < static_cast<float>(lastBucket) ? static_cast<int>(energy) : lastBucket];
        while (energy_[j] <= energy)
            ++j;
        const float f = f32((static_cast<double>(lnE) - lnEnergy_[j - 1]) / lnEnergyStep_[j]);
        const double fd = f;
        const float coherent = f32(Maths::exp(lnCoherent_[j - 1] + fd * lnCoherentStep_[j]));
        const float incoherent = f32(Maths::exp(lnIncoherent_[j - 1] + fd * lnIncoherentStep_[j]));
        const float photoelectric = f32(Maths::exp(lnPhotoelectric_[j - 1] + fd * lnPhotoelectricStep_[j]));
        return combine(coherent, incoherent, photoelectric);
    }

    // The shares and mu from three interpolated coefficients.
    CrossSections combine(float coherent, float incoherent, float photoelectric) const
    {
        const float total = f32(static_cast<double>(photoelectric) + incoherent + coherent);
        CrossSections xs;
        xs.coherent = coherent;
        xs.incoherent = incoherent;
        xs.photoelectric = photoelectric;
        xs.shareP = f32(static_cast<double>(photoelectric) / total);
        xs.sharePC = f32((static_cast<double>(photoelectric) + coherent) / total);
        xs.mu = f32(static_cast<double>(total) * density_);
        return xs;
    }

    // Mass energy-absorption coefficient of the run's breast tissue at E (keV,
    // 1.0 .. 50.0), linear between the grid energies around E. At 50 keV the weight
    // of the next bin is zero, so bin 250's value is returned without reading
    // beyond the table.
    float muEnBreast(float energy) const
    {
        const int bin = truncateToInt(static_cast<double>(energy) * 5.0);
        if (bin >= energyBins)
            return muEnBreast_[energyBins];
        const float binEnergy = f32(static_cast<double>(bin) * energyStep);
        const double lower = muEnBreast_[bin];
        return f32(lower +
                   (static_cast<double>(muEnBreast_[bin + 1]) - lower) * (static_cast<double>(energy) - binEnergy) /
                       static_cast<double>(energyStep));
    }

    int rows() const { return rows_; }

private:
    void fillSearchStarts();

    static constexpr int lastBucket = 51;
    int rows_;
    double density_;
    // 1-based rows as in the table; the differences between neighbouring
    // logarithms are exact functions of the stored logarithms, kept in double.
    std::array<float, maxCrossSectionRows + 2> energy_{};
    std::array<double, maxCrossSectionRows + 2> lnEnergy_{};
    std::array<double, maxCrossSectionRows + 2> lnEnergyStep_{};
    std::array<double, maxCrossSectionRows + 2> lnCoherent_{}, lnCoherentStep_{};
    std::array<double, maxCrossSectionRows + 2> lnIncoherent_{}, lnIncoherentStep_{};
    std::array<double, maxCrossSectionRows + 2> lnPhotoelectric_{}, lnPhotoelectricStep_{};
    // For every whole keV b: the first row from 2 on whose energy exceeds b. Every
    // row before it has an energy <= b <= E, so the search may start there.
    std::array<std::uint8_t, lastBucket + 1> searchStart_{};
    std::array<float, energyBins + 1> muEnBreast_{};  // 1-based energy bins
};

template <class Maths>
CrossSectionLookup::CrossSectionLookup(const GlandularData& data, const std::array<float, energyBins>& muEnBreast,
                                       Maths)
    : rows_(data.crossSectionRows), density_(data.density)
{
    // A stored logarithm: ln of a single-precision value, rounded to single precision.
    const auto storedLog = [](float value) -> double { return f32(Maths::log(static_cast<double>(value))); };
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
    fillSearchStarts();
    for (int i = 1; i <= energyBins; ++i)
        muEnBreast_[static_cast<std::size_t>(i)] = muEnBreast[static_cast<std::size_t>(i - 1)];
}

}  // namespace tolvan::engine
