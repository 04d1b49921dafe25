#include "tolvan/dose/glandular_tissue_dose.hpp"

#include "tolvan/dose/glandular_tissue_inputs.hpp"

#include "tolvan/format/number_pattern.hpp"

namespace tolvan::dose {

GlandularTissueRatios loadGlandularTissueRatios(const std::filesystem::path& dataDirectory,
                                                const tolvan::spectrum::SpectrumState& state, int glandIndex,
                                                double thicknessCm)
{
    return spectrumAveragedRatios(glandularTissueInputsFrom(dataDirectory, state, glandIndex, thicknessCm));
}

namespace {

using tolvan::format::FormatNumber;

std::string withError(double mean, double error, std::size_t batches)
{
    std::string text = FormatNumber(mean, "0.0000");
    if (batches > 1)
        text += " +- " + FormatNumber(error, "0.0000");
    return text;
}

}  // namespace

std::string glandularTissueText(const GlandularTissueRatios& ratios, const MeanAndError& maxDose,
                                const MeanAndError& averageDose, std::size_t batches)
{
    std::string text;
    text += "  (the doses above are the engine's: the absorbed dose of the phantom's mixture, as F2B.dat gives them)\n";
    text += "Glandular-tissue dose of the dosimetry protocols, per 1 mGy of air kerma (the dose above x mu_en of\n"
            "100 % glandular tissue / mu_en of the mixture, averaged over the energy the photons deposit):\n";
    text += "  maximum glandular-tissue dose  " +
        withError(maxDose.mean * ratios.maxDose, maxDose.standardError * ratios.maxDose, batches) + " mGy (ratio " +
        FormatNumber(ratios.maxDose, "0.0000") + ")\n";
    text += "  average glandular-tissue dose  " +
        withError(averageDose.mean * ratios.averageDose, averageDose.standardError * ratios.averageDose, batches) +
        " mGy (ratio " + FormatNumber(ratios.averageDose, "0.0000") +
        "; weighted by air kerma instead: " + FormatNumber(ratios.airKermaWeighted, "0.0000") + ")\n";
    return text;
}

void addGlandularTissueJson(tolvan::json::Json& json, const GlandularTissueRatios& ratios, const MeanAndError& maxDose,
                            const MeanAndError& averageDose, std::size_t batches)
{
    json["glandular_tissue_max_dose"] = maxDose.mean * ratios.maxDose;
    if (batches > 1)
        json["glandular_tissue_max_dose_stderr"] = maxDose.standardError * ratios.maxDose;
    json["glandular_tissue_average_dose"] = averageDose.mean * ratios.averageDose;
    if (batches > 1)
        json["glandular_tissue_average_dose_stderr"] = averageDose.standardError * ratios.averageDose;
    tolvan::json::Json ratioObject;
    ratioObject["definition"] = "mu_en of 100 % glandular tissue / mu_en of the phantom's mixture";
    ratioObject["max_dose"] = ratios.maxDose;
    ratioObject["average_dose"] = ratios.averageDose;
    ratioObject["air_kerma_weighted"] = ratios.airKermaWeighted;
    json["glandular_tissue_ratios"] = ratioObject;
}

}  // namespace tolvan::dose
