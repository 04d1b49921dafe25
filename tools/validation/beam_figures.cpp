// Figures of the validation report that come from the spectrum model and the supplied
// tables alone, printed as tab-separated columns for tools/validation/make-report.sh:
//
//   validation_beams hvl DATA_DIR
//       first HVL (mm Al) of the four standard beams of the AGD tables at 24 ... 34 kV,
//       with the 1.5-mm polycarbonate compression plate and without it;
//   validation_beams primary-depth-dose DATA_DIR COMBINATION KV THICKNESS_MM GLANDULAR_PCT
//       the primary dose of each 1-mm layer of the central region from the analytic
//       attenuation of the spectrum, for comparison with the engine's primary depth dose.
//
// COMBINATION is MoMo, MoRh, W-Rh or W-Al (the filters of the AGD tables).

#include "glandular_tissue_inputs.h"
#include "glandular_tissue_ratio.h"

#include "tolvan/engine/input_files.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/exposure_conditions.hpp"
#include "tolvan/spectrum/half_value_layer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

namespace {

namespace spectrum = tolvan::spectrum;

struct Combination {
    const char* name;
    spectrum::TargetMaterial target;
    const char* molybdenumMm;
    const char* rhodiumMm;
    const char* aluminiumMm;
};

// The beams of the AGD tables (target angle 16 degrees, tilt 6 degrees, Be 0.8 mm).
constexpr Combination kCombinations[] = {
    {"MoMo", spectrum::TargetMaterial::Molybdenum, "0.03", "0", "0"},
    {"MoRh", spectrum::TargetMaterial::Molybdenum, "0", "0.025", "0"},
    {"W-Rh", spectrum::TargetMaterial::Tungsten, "0", "0.025", "0"},
    {"W-Al", spectrum::TargetMaterial::Tungsten, "0", "0", "0.7"},
};

const Combination* FindCombination(const std::string& name) {
    for (const Combination& c : kCombinations)
        if (name == c.name) return &c;
    return nullptr;
}

spectrum::SpectrumState Compute(const spectrum::DataTables& tables, const Combination& c, const std::string& kv,
                                const std::string& plateCm) {
    spectrum::ExposureFields fields = spectrum::DefaultExposureFields(c.target);
    fields.tubeVoltage = kv;
    fields.molybdenum = c.molybdenumMm;
    fields.rhodium = c.rhodiumMm;
    fields.aluminium = c.aluminiumMm;
    fields.compressionPlate = plateCm;
    spectrum::SpectrumState state;
    spectrum::ComputeSpectrum(state, tables, c.target, spectrum::ReadExposureConditions(fields));
    return state;
}

int HalfValueLayers(const std::string& data) {
    const spectrum::DataTables tables = spectrum::LoadDataTables(data);
    std::printf("# combination\tkv\tplate_cm\thvl_mm_al\n");
    for (const Combination& c : kCombinations)
        for (int kv = 24; kv <= 34; ++kv)
            for (const char* plate : {"0.15", "0"}) {
                spectrum::SpectrumState state = Compute(tables, c, std::to_string(kv), plate);
                const auto hvl = spectrum::ComputeHalfValueLayer(state, tables);
                std::printf("%s\t%d\t%s\t%.4f\n", c.name, kv, plate, hvl ? *hvl : std::nan(""));
            }
    return 0;
}

// Primary photons in the central region (5.5 < y <= 9.5 cm, 0 < x <= 4 cm): the fluence of a
// point source falls as (D / (D + z))^2 with depth and is attenuated along the oblique ray
// through the region's centre; each layer receives N E mu_en exp(-mu z / cos) per unit depth
// (the engine scores the photoelectric and Compton energy where the photon interacts).
int PrimaryDepthDose(const std::string& data, const Combination& c, const std::string& kv, int thicknessMm,
                     int glandularPercent) {
    const spectrum::DataTables tables = spectrum::LoadDataTables(data);
    const spectrum::SpectrumState state = Compute(tables, c, kv, "0.15");
    const int glandIndex = glandularPercent / 10;
    const double thicknessCm = thicknessMm / 10.0;
    batch::GlandularTissueInputs in = batch::GlandularTissueInputsFrom(data, state, glandIndex, thicknessCm);

    // The region's share of each 1-degree angle bin, by angle toward the nipple.
    const double d = 65.0 - thicknessCm;
    const double degrees = 180.0 / std::numbers::pi;
    const double from = std::atan(5.5 / d) * degrees, to = std::atan(9.5 / d) * degrees;
    batch::EnergyBinArray fluence{};
    for (int column = 1; column <= spectrum::kAngleColumnCount; ++column) {
        const double share = std::max(0.0, std::min<double>(to, column) - std::max<double>(from, column - 1));
        for (int i = 1; i <= 250; ++i) fluence[i] += share * state.SpectrumTable[column][i];
    }
    const double cosine = d / std::sqrt(d * d + 2.0 * 2.0 + 7.5 * 7.5);

    std::printf("# layer\tprimary_dose_relative (analytic, %s %s kV, %d mm, %d %%)\n", c.name, kv.c_str(), thicknessMm,
                glandularPercent);
    constexpr int kSteps = 20;
    for (int layer = 1; layer <= thicknessMm; ++layer) {
        double sum = 0.0;
        for (int s = 0; s < kSteps; ++s) {
            const double z = (layer - 1 + (s + 0.5) / kSteps) * 0.1;
            const double spread = (d / (d + z)) * (d / (d + z));
            for (int i = 10; i <= 250; ++i)
                sum += spread * fluence[i] * 0.2 * i * in.MuEnMixture[i] * std::exp(-in.MuMixture[i] * z / cosine);
        }
        std::printf("%d\t%.8g\n", layer, sum / kSteps);
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: validation_beams hvl DATA_DIR\n"
                 "       validation_beams primary-depth-dose DATA_DIR MoMo|MoRh|W-Rh|W-Al KV THICKNESS_MM "
                 "GLANDULAR_PCT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "hvl" && argc == 3) return HalfValueLayers(argv[2]);
        if (command == "primary-depth-dose" && argc == 7) {
            const Combination* c = FindCombination(argv[3]);
            if (c == nullptr) return Usage();
            return PrimaryDepthDose(argv[2], *c, argv[4], std::atoi(argv[5]), std::atoi(argv[6]));
        }
        return Usage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "validation_beams: %s\n", error.what());
        return 1;
    }
}
