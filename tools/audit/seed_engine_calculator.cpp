#include "seed_engine_calculator.h"

#include "batch_statistics.h"
#include "generator_state.h"
#include "glandular_tissue_dose.h"
#include "job_runner.h"

#include "tolvan/format/whole_file.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/half_value_layer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>

namespace audit {
namespace {

namespace spectrum = tolvan::spectrum;

constexpr const char* Method = "seed-geometry-inverse-square-1";
constexpr std::uint64_t SeedOfKeys = 20240601;

std::string FieldText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The engine binary and the data files it and the spectrum read identify the results.
std::string VersionOf(const batch::Installation& setup) {
    std::string identity = std::string(Method) + " engine " + ShortHash(tolvan::format::ReadWholeFile(setup.Engine));
    std::vector<std::filesystem::path> data;
    for (const auto& entry : std::filesystem::directory_iterator(setup.DataDirectory)) {
        if (entry.is_regular_file() && entry.path().extension() == ".dat") data.push_back(entry.path());
    }
    std::sort(data.begin(), data.end());
    std::string contents;
    for (const auto& file : data) contents += file.filename().string() + "\n" + tolvan::format::ReadWholeFile(file);
    return identity + " data " + ShortHash(contents);
}

// One engine point: a glandularity step of the seed's tables.
struct Point {
    std::size_t Key;
    int GlandularPercent;
    double Weight;  // in the interpolation between the two steps
};

spectrum::ExposureFields FieldsFor(const ExposureKey& key) {
    const auto target = key.Target == "TUNGSTEN" ? spectrum::TargetMaterial::Tungsten : spectrum::TargetMaterial::Molybdenum;
    spectrum::ExposureFields fields = spectrum::DefaultExposureFields(target);
    double mo = 0, rh = 0, al = 0;
    for (const auto& [material, mm] : key.Filters) {
        if (material == "MOLYBDENUM") mo += mm;
        if (material == "RHODIUM") rh += mm;
        if (material == "ALUMINUM") al += mm;
    }
    fields.tubeVoltage = FieldText(key.Kv);
    fields.molybdenum = FieldText(mo);
    fields.rhodium = FieldText(rh);
    fields.aluminium = FieldText(al);
    return fields;
}

}  // namespace

SeedEngineCalculator::SeedEngineCalculator(batch::Installation setup, EngineRunOptions options)
    : setup_(std::move(setup)), options_(options), version_(VersionOf(setup_)) {}

std::optional<std::string> SeedEngineCalculator::Refusal(const ExposureKey& key) const {
    for (const auto& [material, mm] : key.Filters) {
        if (material == "SILVER") return std::string("not computed: the seed engine's spectrum has no silver filter yet");
    }
    if (key.ThicknessMm > 110 || key.ThicknessMm < 9) {
        return "thickness outside the engine's range (9-110 mm): " + std::to_string(key.ThicknessMm) + " mm";
    }
    if (key.ThicknessMm > 50 || key.ThicknessMm < 10) {
        return "not computed: the seed engine takes 10-50 mm (" + std::to_string(key.ThicknessMm) + " mm)";
    }
    if (key.GlandularPercent < 10) return std::string("not computed: the seed engine takes 10-100 % glandular tissue");
    if (!spectrum::TubeVoltageAccepted(key.Kv)) return "tube voltage outside 15-50 kV: " + FieldText(key.Kv) + " kV";
    return std::nullopt;
}

std::vector<DoseFactor> SeedEngineCalculator::Compute(const std::vector<ExposureKey>& keys,
                                                      const std::function<void(double)>& onProgress) {
    batch::CatchInterrupts();
    const spectrum::DataTables tables = spectrum::LoadDataTables(setup_.DataDirectory);
    const std::filesystem::path installedState = setup_.DataDirectory / batch::GeneratorStateFileName;
    std::deque<spectrum::SpectrumState> spectra;  // stable addresses for the jobs
    std::vector<std::optional<double>> hvl(keys.size());
    std::vector<Point> points;
    std::vector<double> ratios;  // glandular tissue / mixture, per point
    std::vector<batch::JobInputs> pointInputs;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const ExposureKey& key = keys[k];
        batch::JobInputs inputs;
        inputs.Target = key.Target == "TUNGSTEN" ? spectrum::TargetMaterial::Tungsten : spectrum::TargetMaterial::Molybdenum;
        inputs.Exposure = FieldsFor(key);
        spectra.emplace_back();
        spectrum::ComputeSpectrum(spectra.back(), tables, inputs.Target, spectrum::ReadExposureConditions(inputs.Exposure));
        hvl[k] = spectrum::ComputeHalfValueLayer(spectra.back(), tables);
        inputs.Spectrum = &spectra.back();
        inputs.ThicknessCm = 0.1 * key.ThicknessMm;
        const int low = std::min(90, key.GlandularPercent / 10 * 10);
        const double w = (key.GlandularPercent - low) / 10.0;
        for (const auto& [percent, weight] : {std::pair{low, 1.0 - w}, std::pair{low + 10, w}}) {
            if (weight <= 0 || percent > 100) continue;
            inputs.GlandIndex = percent / 10;
            points.push_back({k, percent, weight});
            ratios.push_back(
                batch::LoadGlandularTissueRatios(setup_.DataDirectory, spectra.back(), inputs.GlandIndex, inputs.ThicknessCm)
                    .AverageDose);
            pointInputs.push_back(inputs);
        }
    }
    // Rounds of seeded batches: each point's generator is seeded from its key, its
    // glandularity step and the batch's number, so results and cache are reproducible.
    std::vector<std::vector<double>> values(points.size());
    std::vector<int> wanted(points.size(), options_.Batches);
    std::vector<DoseFactor> factors(keys.size());
    for (int round = 0; round < options_.MaxRounds; ++round) {
        std::vector<batch::JobInputs> jobs;
        std::vector<std::size_t> owners;
        for (std::size_t p = 0; p < points.size(); ++p) {
            for (int b = static_cast<int>(values[p].size()); b < wanted[p]; ++b) {
                batch::JobInputs inputs = pointInputs[p];
                inputs.Histories = options_.HistoriesPerBatch;
                inputs.GeneratorState = batch::SeededState(
                    SeedOfKeys, keys[points[p].Key].Text() + " step " + std::to_string(points[p].GlandularPercent) +
                                    " batch " + std::to_string(b),
                    installedState);
                jobs.push_back(inputs);
                owners.push_back(p);
            }
        }
        if (jobs.empty()) break;
        std::vector<std::vector<double>> fresh(points.size());
        std::vector<std::pair<std::size_t, double>> done(jobs.size());
        batch::RunJobs(
            setup_, jobs, std::max(1, options_.Jobs),
            [&](std::size_t index, const batch::JobOutcome& outcome) {
                done[index] = {owners[index], outcome.Result.AverageGlandularDose};
            },
            [&](double fraction, std::size_t, std::size_t) {
                onProgress(std::min(1.0, (round + fraction) / (round + 1.0)));
            });
        // In the jobs' order, not the order they finished: the mean does not depend on -j.
        for (const auto& [p, value] : done) values[p].push_back(value);
        // Per key: the interpolated factor and its error; more batches where it is above target.
        for (std::size_t k = 0; k < keys.size(); ++k) {
            double mean = 0, variance = 0, histories = 0;
            for (std::size_t p = 0; p < points.size(); ++p) {
                if (points[p].Key != k) continue;
                const batch::MeanAndError m = batch::BatchMean(values[p]);
                // Per incident air kerma: the upper surface lies at 650 mm - T from the focal spot.
                const double toSurface = std::pow((650.0 - keys[k].ThicknessMm) / 600.0, 2) * ratios[p];
                mean += points[p].Weight * m.Mean * toSurface;
                variance += std::pow(points[p].Weight * m.StandardError * toSurface, 2);
                histories += values[p].size() * options_.HistoriesPerBatch;
            }
            const double error = std::sqrt(variance);
            factors[k] = {mean, error, histories, hvl[k],
                          "seed engine: 65 cm; breast on the detector; no shell (not the unit's SID " +
                              std::to_string(keys[k].SidMm) + " mm; gap " + std::to_string(keys[k].GapMm) +
                              " mm; shell " + std::to_string(keys[k].ShellMm) + " mm)"};
            const double relative = mean > 0 ? error / mean : 1.0;
            if (relative > options_.TargetRelativeError) {
                // The error falls with the square root of the histories; 20 % to spare.
                const double factor = std::pow(relative / options_.TargetRelativeError, 2) * 1.2;
                for (std::size_t p = 0; p < points.size(); ++p) {
                    if (points[p].Key != k) continue;
                    wanted[p] = static_cast<int>(std::ceil(values[p].size() * std::min(factor, 50.0)));
                }
            }
        }
    }
    onProgress(1.0);
    return factors;
}

}  // namespace audit
