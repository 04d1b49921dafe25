// Figures of the validation report that come from the spectrum model and the supplied
// tables alone, printed as tab-separated columns for tools/validation/make-report.sh:
//
//   validation_beams hvl DATA_DIR
//       first HVL (mm Al) of the four standard beams of the AGD tables at 24 ... 34 kV,
//       with the 1.5-mm polycarbonate compression plate and without it;
//   validation_beams beams DATA_DIR
//       the beams beyond the spectrum window's (rhodium target, silver and copper filters):
//       their first HVLs as modelled, the rhodium K lines' bins and relative intensities, and
//       the HVL matched by added aluminium for the report's cases;
//   validation_beams primary-depth-dose DATA_DIR COMBINATION KV THICKNESS_MM GLANDULAR_PCT
//       the primary dose of each 1-mm layer of the central region from the analytic
//       attenuation of the spectrum, for comparison with the engine's primary depth dose.
//
// COMBINATION is MoMo, MoRh, W-Rh or W-Al (the filters of the AGD tables).

#include "tolvan/dose/glandular_tissue_inputs.hpp"
#include "tolvan/dose/glandular_tissue_ratio.hpp"

#include "tolvan/engine/input_files.hpp"
#include "tolvan/spectrum/beam_spectrum.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/exposure_conditions.hpp"
#include "tolvan/spectrum/half_value_layer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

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

const Combination* findCombination(const std::string& name)
{
    for (const Combination& c : kCombinations)
        if (name == c.name)
            return &c;
    return nullptr;
}

spectrum::SpectrumState compute(const spectrum::DataTables& tables, const Combination& c, const std::string& kv,
                                const std::string& plateCm)
{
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

int halfValueLayers(const std::string& data)
{
    const spectrum::DataTables tables = spectrum::LoadDataTables(data);
    std::printf("# combination\tkv\tplate_cm\thvl_mm_al\n");
    for (const Combination& c : kCombinations)
        for (int kv = 24; kv <= 34; ++kv)
            for (const char* plate : {"0.15", "0"}) {
                spectrum::SpectrumState state = compute(tables, c, std::to_string(kv), plate);
                const auto hvl = spectrum::ComputeHalfValueLayer(state, tables);
                std::printf("%s\t%d\t%s\t%.4f\n", c.name, kv, plate, hvl ? *hvl : std::nan(""));
            }
    return 0;
}

// A beam of the window's angles, Be window and 1.5-mm plate with its target and filters (mm).
struct BeamCase {
    const char* name;
    spectrum::TargetMaterial target;
    double rhodiumMm, silverMm, copperMm, molybdenumMm;
};

constexpr BeamCase kBeams[] = {
    {"MoMo", spectrum::TargetMaterial::Molybdenum, 0, 0, 0, 0.03},
    {"MoRh", spectrum::TargetMaterial::Molybdenum, 0.025, 0, 0, 0},
    {"RhRh", spectrum::TargetMaterial::Rhodium, 0.025, 0, 0, 0},
    {"RhAg", spectrum::TargetMaterial::Rhodium, 0, 0.025, 0, 0},
    {"W-Rh", spectrum::TargetMaterial::Tungsten, 0.025, 0, 0, 0},
    {"W-Rh50", spectrum::TargetMaterial::Tungsten, 0.05, 0, 0, 0},
    {"W-Ag", spectrum::TargetMaterial::Tungsten, 0, 0.05, 0, 0},
    {"W-Cu", spectrum::TargetMaterial::Tungsten, 0, 0, 0.3, 0},
    {"RhCu", spectrum::TargetMaterial::Rhodium, 0, 0, 0.3, 0},
};

const BeamCase& findBeam(const std::string& name)
{
    for (const BeamCase& b : kBeams)
        if (name == b.name)
            return b;
    throw std::runtime_error("no beam " + name);
}

spectrum::Beam beamOf(const BeamCase& b, double kv)
{
    spectrum::Beam beam;
    beam.target = b.target;
    beam.conditions =
        spectrum::ReadExposureConditions(spectrum::DefaultExposureFields(spectrum::TargetMaterial::Molybdenum));
    beam.conditions.tubeVoltage = kv;
    beam.conditions.molybdenum = b.molybdenumMm * 0.1;
    beam.conditions.rhodium = b.rhodiumMm * 0.1;
    beam.conditions.silver = b.silverMm * 0.1;
    beam.conditions.copper = b.copperMm * 0.1;
    return beam;
}

// The report's HVL cases: the European protocol's typical values (W/Rh with the 0.050 mm Rh of
// those units), the unit of the W/Rh 28 kV exposure with its recorded 0.535 mm, and values
// chosen across the new beams' range (not measurements) to try the matching in both directions.
struct MatchCase {
    const char* beam;
    double kv;
    double hvlMm;
    const char* source;
};

constexpr MatchCase kMatches[] = {
    {"MoMo", 25, 0.33, "typical"},     {"MoMo", 28, 0.36, "typical"},   {"MoMo", 31, 0.39, "typical"},
    {"MoRh", 25, 0.40, "typical"},     {"MoRh", 28, 0.42, "typical"},   {"MoRh", 31, 0.44, "typical"},
    {"RhRh", 25, 0.38, "typical"},     {"RhRh", 28, 0.43, "typical"},   {"RhRh", 31, 0.48, "typical"},
    {"W-Rh50", 25, 0.52, "typical"},   {"W-Rh50", 28, 0.54, "typical"}, {"W-Rh50", 31, 0.56, "typical"},
    {"W-Rh50", 28, 0.535, "recorded"}, {"RhAg", 29, 0.45, "chosen"},    {"RhAg", 34, 0.46, "chosen"},
    {"W-Ag", 30, 0.60, "chosen"},      {"W-Ag", 26, 0.45, "chosen"},    {"W-Cu", 45, 3.0, "chosen"},
    {"W-Cu", 49, 3.6, "chosen"},       {"RhCu", 47, 3.2, "chosen"},
};

int beams(const std::string& data)
{
    const spectrum::DataTables tables = spectrum::LoadBeamDataTables(data);
    const spectrum::BeamGeometry window;  // upper surface at 60 cm, as the window's air path
    std::printf("# hvl\tbeam\tkv\thvl_mm_al (as modelled, plate)\n");
    for (const BeamCase& b : kBeams) {
        const bool copper = b.copperMm > 0.0;
        for (int kv = copper ? 40 : 24; kv <= (copper ? 50 : 34); ++kv) {
            const auto s = spectrum::computeBeamSpectrum(tables, beamOf(b, kv), window, 15);
            const auto hvl = spectrum::ComputeHalfValueLayer(s, tables);
            std::printf("hvl\t%s\t%d\t%.4f\n", b.name, kv, hvl ? *hvl : std::nan(""));
        }
    }
    // The rhodium lines alone: the spectrum of column 1 less the same without lines (rates 0),
    // without an added filter, so that their ratios are the model's own.
    spectrum::DataTables noLines = tables;
    for (auto& line : noLines.beams.rhodiumLines)
        line.rate = 0.0;
    spectrum::Beam open = beamOf(findBeam("RhRh"), 30);
    open.conditions.rhodium = 0.0;
    const auto with = spectrum::computeBeamSpectrum(tables, open, window, 15);
    const auto without = spectrum::computeBeamSpectrum(noLines, open, window, 15);
    std::printf("# line\tbin\tenergy_kev\tline_fluence_per_continuum_of_the_bin (30 kV, no added filter)\n");
    for (int i = 2; i <= spectrum::HighestBin(30); ++i) {
        const double line = with.SpectrumTable[1][i] - without.SpectrumTable[1][i];
        if (line > 0.0)
            std::printf("line\t%d\t%.1f\t%.6g\t%.6g\n", i, spectrum::BinEnergy(i), line, without.SpectrumTable[1][i]);
    }
    std::printf("# match\tbeam\tkv\tmeasured\tsource\tmodelled\tmatched\tadded_al_mm\ttrials\n");
    for (const MatchCase& m : kMatches) {
        const auto matched = spectrum::matchHalfValueLayer(tables, beamOf(findBeam(m.beam), m.kv), window, 15, m.hvlMm);
        std::printf("match\t%s\t%g\t%.3f\t%s\t%.4f\t%.4f\t%.4f\t%d\n", m.beam, m.kv, m.hvlMm, m.source,
                    matched.match.modelledMm, matched.match.matchedMm, matched.match.addedAluminiumMm,
                    matched.match.halfValueLayerRuns);
    }
    return 0;
}

// S(x) of the material's momentum-transfer table, linear between rows as the engine
// interpolates it; the last value beyond the last row.
double incoherentFunction(const tolvan::engine::GlandularData& material, double x)
{
    const auto& table = material.scatterTable;
    for (std::size_t j = 1; j < table.size(); ++j)
        if (table[j].momentumTransfer > x) {
            const auto& a = table[j - 1];
            const auto& b = table[j];
            return a.incoherentFunction +
                (b.incoherentFunction - a.incoherentFunction) * (x - a.momentumTransfer) /
                (b.momentumTransfer - a.momentumTransfer);
        }
    return table.back().incoherentFunction;
}

// The mean share of a photon's energy E (keV) that an incoherent scattering gives to the
// electron, over the distribution the engine samples: Klein-Nishina times S(x), with
// x = sin(theta / 2) E / 12.4 (no S test from x = 10 1/Angstrom on).
double incoherentEnergyShare(const tolvan::engine::GlandularData& material, double energy)
{
    constexpr int kSteps = 4000;
    const double kappa = energy / 511.0;
    double deposited = 0.0, all = 0.0;
    for (int k = 0; k < kSteps; ++k) {
        const double cosine = -1.0 + (k + 0.5) * 2.0 / kSteps;
        const double ratio = 1.0 / (1.0 + kappa * (1.0 - cosine));  // E' / E
        const double x = std::sqrt((1.0 - cosine) / 2.0) * energy / 12.4;
        const double s = x < 10.0 ? incoherentFunction(material, x) : material.incoherentFunctionMax;
        const double weight = ratio * ratio * (ratio + 1.0 / ratio - (1.0 - cosine * cosine)) * s;
        deposited += weight * (1.0 - ratio);
        all += weight;
    }
    return all > 0.0 ? deposited / all : 0.0;
}

// What the engine scores as primary dose per photon of energy 0.2 i keV, per keV and unit
// mass thickness of path (cm^2/g): the first interaction of a primary photon deposits all of
// its energy when absorbed, the electron's share when scattered incoherently, and nothing
// when scattered coherently (the photon then counts as scattered).
tolvan::dose::EnergyBinArray firstInteractionDeposit(const tolvan::engine::GlandularData& material)
{
    std::vector<tolvan::dose::AttenuationRow> rows;
    for (int r = 0; r < material.crossSectionRows; ++r) {
        const auto& row = material.crossSection[static_cast<std::size_t>(r)];
        rows.push_back({row.energy, row.coherent, row.incoherent, row.photoelectric});
    }
    const tolvan::dose::InteractionCoefficients c = tolvan::dose::interactionCoefficientsOnGrid(rows);
    tolvan::dose::EnergyBinArray deposit{};
    for (int i = 1; i <= 250; ++i)
        deposit[i] = c.photoelectric[i] + c.incoherent[i] * incoherentEnergyShare(material, 0.2 * i);
    return deposit;
}

// Primary photons in the central region (5.5 < y <= 9.5 cm, 0 < x <= 4 cm): the fluence of a
// point source falls as (D / (D + z))^2 with depth and is attenuated along the oblique ray
// through the region's centre; each layer receives N E mu_dep exp(-mu z / cos) per unit depth,
// mu_dep being what the first interaction deposits (FirstInteractionDeposit).
int primaryDepthDose(const std::string& data, const Combination& c, const std::string& kv, int thicknessMm,
                     int glandularPercent)
{
    const spectrum::DataTables tables = spectrum::LoadDataTables(data);
    const spectrum::SpectrumState state = compute(tables, c, kv, "0.15");
    const int glandIndex = glandularPercent / 10;
    const double thicknessCm = thicknessMm / 10.0;
    tolvan::dose::GlandularTissueInputs in =
        tolvan::dose::glandularTissueInputsFrom(data, state, glandIndex, thicknessCm);
    const tolvan::dose::EnergyBinArray deposit = firstInteractionDeposit(
        tolvan::engine::readGlandularData(std::filesystem::path(data) / tolvan::engine::glandularFileName(glandIndex)));

    // Photons leave the focal spot uniformly in the lateral angle and, within each 1-degree
    // angle bin, in the angle toward the nipple, with that bin's spectrum. The ray with the
    // tangents (u, v) of the two angles crosses depth z at x = (d + z) u, y = (d + z) v and
    // runs l = sqrt(1 + u^2 + v^2) per unit depth; the central region's dose at z sums
    // N E mu_dep exp(-mu z l) l over the rays that cross the region there. The angles of
    // those rays narrow with depth (the inverse square) and move toward the central ray,
    // whose bins have other spectra (the heel effect).
    const double d = 65.0 - thicknessCm;
    const double degree = std::numbers::pi / 180.0;
    constexpr int kDepthSteps = 10;
    constexpr int kLateralSteps = 8;
    constexpr double kNippleStepDegrees = 0.01;

    std::printf("# layer\tprimary_dose_relative (analytic, %s %s kV, %d mm, %d %%)\n", c.name, kv.c_str(), thicknessMm,
                glandularPercent);
    for (int layer = 1; layer <= thicknessMm; ++layer) {
        double sum = 0.0;
        for (int s = 0; s < kDepthSteps; ++s) {
            const double z = (layer - 1 + (s + 0.5) / kDepthSteps) * 0.1;
            const double reach = d + z;
            const double lateralTo = std::atan(4.0 / reach);  // |x| <= 4 cm; the beam fills x > 0
            const double nippleFrom = std::atan(5.5 / reach) / degree, nippleTo = std::atan(9.5 / reach) / degree;
            // Steps of at most 0.01 degree that end at the bins' edges.
            for (double from = nippleFrom, to; from < nippleTo; from = to) {
                const double binEnd = std::floor(from) + 1.0;
                to = std::min({from + kNippleStepDegrees, nippleTo, binEnd});
                const int column = static_cast<int>(binEnd);
                const double v = std::tan((from + to) / 2.0 * degree);
                for (int k = 0; k < kLateralSteps; ++k) {
                    const double u = std::tan((k + 0.5) / kLateralSteps * lateralTo);
                    const double path = std::sqrt(1.0 + u * u + v * v);
                    const double rayWeight = (to - from) * (lateralTo / kLateralSteps) * path;
                    for (int i = 10; i <= 250; ++i)
                        sum += rayWeight * state.SpectrumTable[column][i] * 0.2 * i * deposit[i] *
                            std::exp(-in.muMixture[i] * z * path);
                }
            }
        }
        std::printf("%d\t%.8g\n", layer, sum / kDepthSteps);
    }
    return 0;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: validation_beams hvl DATA_DIR\n"
                 "       validation_beams beams DATA_DIR\n"
                 "       validation_beams primary-depth-dose DATA_DIR MoMo|MoRh|W-Rh|W-Al KV THICKNESS_MM "
                 "GLANDULAR_PCT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "hvl" && argc == 3)
            return halfValueLayers(argv[2]);
        if (command == "beams" && argc == 3)
            return beams(argv[2]);
        if (command == "primary-depth-dose" && argc == 7) {
            const Combination* c = findCombination(argv[3]);
            if (c == nullptr)
                return usage();
            return primaryDepthDose(argv[2], *c, argv[4], std::atoi(argv[5]), std::atoi(argv[6]));
        }
        return usage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "validation_beams: %s\n", error.what());
        return 1;
    }
}
