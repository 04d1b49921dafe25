#pragma once
// One distinct exposure as the dose calculation sees it: everything that changes the
// glandular-tissue AGD per incident air kerma, in the units the engine takes.

#include <string>
#include <utility>
#include <vector>

namespace tolvan::audit {

struct ExposureKey {
    std::string target;                                   // "MOLYBDENUM", "TUNGSTEN", ...
    std::vector<std::pair<std::string, double>> filters;  // material, mm
    double kv = 0.0;
    int thicknessMm = 0;
    int glandularPercent = 0;
    int sidMm = 0;
    int gapMm = 0;
    int shellMm = 0;
    // Pulses at different voltages: (kV, share of the tube loading); empty for one voltage.
    std::vector<std::pair<double, double>> pulses{};
    // A tomosynthesis sweep of projections over sweepDeg (first to last), or one projection
    // with the tube at tubeAngleDeg to the detector's normal (a stereo view).
    int projections = 1;
    double sweepDeg = 0.0;
    std::vector<double> projectionShares{};  // of the tube loading, where the unit gives them unequal
    double tubeAngleDeg = 0.0;
    // The unit's half-value layer the beam is matched to (mm Al), or 0 for the modelled beam.
    double matchHvlMm = 0.0;

    // "TUNGSTEN RHODIUM 0.05 mm 29 kV 53 mm 29 % SID 650 mm gap 20 mm shell 5 mm": the
    // key's identity, for the cache and the generator's seed; pulses, a sweep, a tube angle
    // and a matched HVL are added only where there are any.
    std::string text() const;
    bool operator<(const ExposureKey& other) const { return text() < other.text(); }
    bool operator==(const ExposureKey& other) const { return text() == other.text(); }
};

// The first 12 hexadecimal digits of the FNV-1a hash of `text`.
std::string shortHash(const std::string& text);

}  // namespace tolvan::audit
