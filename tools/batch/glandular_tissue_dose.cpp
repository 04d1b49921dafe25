/*
 * Turns the engine's doses, which are absorbed in the phantom's mixture, into doses to pure
 * glandular tissue. The loader gathers the fluence, the mu_en values and the mixture's attenuation
 * on one grid of 250 energy bins and passes them to SpectrumAveragedRatios. The text and JSON
 * writers then multiply the maximum and the average dose by their own ratio from that result, so
 * both forms report the same figures.
 */
#include "glandular_tissue_dose.h"

#include "run_directory.h"

#include "tolvan/engine/input_files.hpp"
#include "tolvan/format/number_pattern.hpp"

#include <cmath>
#include <numbers>

namespace batch {

// For a 5 cm phantom the surface lies 60 cm from the focal spot, atan(15 / 60) is 14.04 degrees,
// and 14 + 1 gives 15 bins. A thicker phantom comes nearer to the focal spot and needs more bins,
// so the result is capped at the columns the spectrum table has.
int AngleBinsReachingPhantom(double thicknessCm) {
    // 15 cm of field toward the nipple seen from the focal spot, in whole degrees plus one.
    const double sourceSurfaceDistance = 65.0 - static_cast<float>(thicknessCm);
    const double maxAngle = std::atan(15.0 / sourceSurfaceDistance) * 180.0 / std::numbers::pi;
    const int bins = static_cast<int>(maxAngle) + 1;
    return bins < tolvan::spectrum::kAngleColumnCount ? bins : tolvan::spectrum::kAngleColumnCount;
}

GlandularTissueRatios LoadGlandularTissueRatios(const std::filesystem::path& dataDirectory,
                                                const tolvan::spectrum::SpectrumState& state, int glandIndex,
                                                double thicknessCm) {
    namespace engine = tolvan::engine;
    // Tables of 250 energies per row are expected here; the glandular file named by glandIndex
    // supplies the cross sections and the density of the same mixture.
    const engine::BreastCoefficients muEn = engine::readBreastCoefficients(dataDirectory / "Breast_Muen.dat");
    const engine::AirCoefficients air = engine::readAirCoefficients(dataDirectory / "MUs3.dat");
    const engine::GlandularData material = engine::readGlandularData(dataDirectory / GlandularFileName(glandIndex));

    GlandularTissueInputs in;
    in.ThicknessCm = thicknessCm;
    const int angleBins = AngleBinsReachingPhantom(thicknessCm);
    // The inputs and the spectrum table count energies from 1 while the coefficient tables count
    // from 0, hence i - 1 on one side only.
    for (int i = 1; i <= 250; ++i) {
        // Adds up the columns within reach of the field, so Fluence has to start at zero.
        for (int c = 1; c <= angleBins; ++c) in.Fluence[i] += state.SpectrumTable[c][i];
        // glandIndex runs from 1 to 10 in steps of 10 %, so 50 % is index 5 and row 4.
        in.MuEnMixture[i] = muEn[static_cast<std::size_t>(glandIndex - 1)][static_cast<std::size_t>(i - 1)];
        // Row 9 is the 100 % glandular one. At glandIndex 10 the mixture reads the same row, and
        // the two mu_en curves coincide.
        in.MuEnGlandular[i] = muEn[9][static_cast<std::size_t>(i - 1)];
        in.MuEnAir[i] = air[static_cast<std::size_t>(i - 1)];
    }
    std::vector<AttenuationRow> rows;
    for (int r = 0; r < material.crossSectionRows; ++r) {
        const auto& row = material.crossSection[static_cast<std::size_t>(r)];
        // The total attenuation is the sum of the three interactions; casting the first term makes
        // the additions run in double.
        rows.push_back({row.energy, static_cast<double>(row.coherent) + row.incoherent + row.photoelectric});
    }
    // The file's own energies need not match the 250 bins, so the rows are brought onto that grid,
    // with the density applied there.
    in.MuMixture = AttenuationOnGrid(rows, material.density);
    return SpectrumAveragedRatios(in);
}

namespace {

using tolvan::format::FormatNumber;

// A single batch has no spread to estimate an error from, so the +- part appears from two batches
// on.
std::string WithError(double mean, double error, std::size_t batches) {
    std::string text = FormatNumber(mean, "0.0000");
    if (batches > 1) text += " +- " + FormatNumber(error, "0.0000");
    return text;
}

}  // namespace

std::string GlandularTissueText(const GlandularTissueRatios& ratios, const MeanAndError& maxDose,
                                const MeanAndError& averageDose, std::size_t batches) {
    std::string text;
    text += "  (the doses above are the engine's: the absorbed dose of the phantom's mixture, as F2B.dat gives them)\n";
    text += "Glandular-tissue dose of the dosimetry protocols, per 1 mGy of air kerma (the dose above x mu_en of\n"
            "100 % glandular tissue / mu_en of the mixture, averaged over the energy the photons deposit):\n";
    // Mean and standard error are scaled by the same ratio, which is taken as exact: 0.2 +- 0.01
    // at a ratio of 1.1 becomes 0.2200 +- 0.0110.
    text += "  maximum glandular-tissue dose  " +
            WithError(maxDose.Mean * ratios.MaxDose, maxDose.StandardError * ratios.MaxDose, batches) +
            " mGy (ratio " + FormatNumber(ratios.MaxDose, "0.0000") + ")\n";
    text += "  average glandular-tissue dose  " +
            WithError(averageDose.Mean * ratios.AverageDose, averageDose.StandardError * ratios.AverageDose, batches) +
            " mGy (ratio " + FormatNumber(ratios.AverageDose, "0.0000") + "; weighted by air kerma instead: " +
            FormatNumber(ratios.AirKermaWeighted, "0.0000") + ")\n";
    return text;
}

// The keys ending in _stderr are left out for a single batch, so a reader of the JSON must not
// count on them.
void AddGlandularTissueJson(JsonObject& json, const GlandularTissueRatios& ratios, const MeanAndError& maxDose,
                            const MeanAndError& averageDose, std::size_t batches) {
    json.Number("glandular_tissue_max_dose", maxDose.Mean * ratios.MaxDose);
    if (batches > 1) json.Number("glandular_tissue_max_dose_stderr", maxDose.StandardError * ratios.MaxDose);
    json.Number("glandular_tissue_average_dose", averageDose.Mean * ratios.AverageDose);
    if (batches > 1) {
        json.Number("glandular_tissue_average_dose_stderr", averageDose.StandardError * ratios.AverageDose);
    }
    JsonObject ratioObject;
    ratioObject.Text("definition", "mu_en of 100 % glandular tissue / mu_en of the phantom's mixture")
        .Number("max_dose", ratios.MaxDose)
        .Number("average_dose", ratios.AverageDose)
        .Number("air_kerma_weighted", ratios.AirKermaWeighted);
    json.Object("glandular_tissue_ratios", ratioObject);
}

}  // namespace batch
