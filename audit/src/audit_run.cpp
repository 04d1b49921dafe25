#include "tolvan/audit/audit_run.hpp"

#include "tolvan/audit/file_discovery.hpp"

#include <cmath>
#include <algorithm>
#include <map>
#include <tuple>

namespace tolvan::audit {
namespace {

AuditRow unreadableRow(const FoundFile& file, const std::string& reason, const Pseudonyms& names)
{
    AuditRow row;
    row.fileHash = names.of(file.path.string());
    row.relativePath = file.relativePath;
    row.setStatus(RowStatus::Unreadable, "unreadable: " + reason);
    return row;
}

// The row names its exam and its event by keyed pseudonyms; the raw event UID only when asked.
void pseudonymise(AuditRow& row, const RecordedExposure& merged, const AuditSettings& settings)
{
    row.examHash = merged.studyInstanceUid.empty() ? "" : settings.names.of(merged.studyInstanceUid);
    if (!settings.showUids && !row.eventUid.empty())
        row.eventUid = settings.names.of(row.eventUid);
}

std::vector<AccumulatedRow> accumulate(const std::vector<AuditRow>& rows, const std::vector<AccumulatedDose>& reported,
                                       const Pseudonyms& names)
{
    std::map<std::pair<std::string, std::string>, AccumulatedRow> sums;
    for (const AuditRow& row : rows) {
        // One breast's sum: its exposures, not the flat fields, phantoms or synthesized images.
        if (row.examHash.empty() || !ofAPatient(row.outcome))
            continue;
        AccumulatedRow& sum = sums[{row.examHash, row.laterality}];
        sum.examHash = row.examHash;
        sum.laterality = row.laterality;
        ++sum.events;
        if (row.unitAgdMGy)
            sum.unitAgdMGy += *row.unitAgdMGy;
        if (row.systemAgdMGy) {
            sum.systemAgdMGy += *row.systemAgdMGy;
            ++sum.eventsComputed;
        }
        sum.contrastEnhanced = sum.contrastEnhanced || row.contrastEnhanced;
    }
    for (const AccumulatedDose& dose : reported) {
        const std::string exam = names.of(dose.studyInstanceUid);
        AccumulatedRow& sum = sums[{exam, dose.laterality}];
        sum.examHash = exam;
        sum.laterality = dose.laterality;
        sum.reportAccumulatedMGy = dose.agdMGy;
    }
    std::vector<AccumulatedRow> out;
    for (auto& [key, sum] : sums)
        out.push_back(sum);
    return out;
}

// A high-energy exposure (copper filter, or 40 kV and more) beside a low-energy one of the same
// breast and view in one exam: a contrast-enhanced pair, whose two doses the breast's sum holds.
void markContrastEnhancedPairs(std::vector<AuditRow>& rows)
{
    const auto high = [](const AuditRow& row) {
        return (row.kv && *row.kv >= 40) || row.filters.find("COPPER") != std::string::npos;
    };
    std::map<std::tuple<std::string, std::string, std::string>, std::vector<AuditRow*>> compressions;
    for (AuditRow& row : rows) {
        if (!row.examHash.empty() && ofAPatient(row.outcome) && row.kv)
            compressions[{row.examHash, row.laterality, row.view}].push_back(&row);
    }
    for (auto& [place, group] : compressions) {
        const bool anyHigh = std::any_of(group.begin(), group.end(), [&](const AuditRow* r) { return high(*r); });
        const bool anyLow = std::any_of(group.begin(), group.end(), [&](const AuditRow* r) { return !high(*r); });
        if (!anyHigh || !anyLow)
            continue;
        for (AuditRow* row : group) {
            row->contrastEnhanced = true;
            row->addNote(std::string("contrast-enhanced pair: ") + (high(*row) ? "high" : "low") + " energy");
        }
    }
}

// Each distinct exposure once, matched and as modelled; the rows get their doses.
void computeRows(std::vector<AuditRow>& rows, DoseFactorCalculator& calculator, const DoseFactorCache& cache,
                 const std::function<void(const std::string&)>& onProgress, AuditResult& result)
{
    std::map<std::string, std::size_t> keyIndex;
    std::vector<ExposureKey> keys;
    const auto add = [&](const std::optional<ExposureKey>& key) {
        if (key && keyIndex.emplace(key->text(), keys.size()).second)
            keys.push_back(*key);
    };
    for (const AuditRow& row : rows) {
        add(row.key);
        add(row.modelledKey);
    }
    result.distinctExposures = keys.size();
    const CachedComputation factors = factorsFor(keys, calculator, cache, [&](double fraction) {
        onProgress("audit: computing " + std::to_string(keys.size()) + " distinct exposures, " +
                   std::to_string(static_cast<int>(fraction * 100)) + " % done");
    });
    result.computed = factors.computed;
    result.fromCache = factors.fromCache;
    result.failed = factors.failed;
    result.cacheNotices = factors.notices;
    for (AuditRow& row : rows) {
        if (!row.key)
            continue;
        const DoseFactor& f = factors.factors[keyIndex.at(row.key->text())];
        if (!f.failure.empty()) {
            row.setStatus(RowStatus::CalculationFailed, f.failure);
            continue;
        }
        row.dosePerKerma = f.perIncidentAirKerma;
        row.dosePerKermaStderr = f.standardError;
        row.hvlComputedMm = f.hvlMm;
        row.systemAgdMGy = f.perIncidentAirKerma * *row.kermaUsedMGy;
        row.systemAgdStderrMGy = f.standardError * *row.kermaUsedMGy;
        if (row.unitAgdMGy && *row.unitAgdMGy > 0)
            row.ratio = *row.systemAgdMGy / *row.unitAgdMGy;
        row.addNote(f.note);
        if (row.modelledKey) {
            const DoseFactor& modelled = factors.factors[keyIndex.at(row.modelledKey->text())];
            if (modelled.failure.empty()) {
                row.hvlModelledMm = modelled.hvlMm;
                row.systemAgdModelledMGy = modelled.perIncidentAirKerma * *row.kermaUsedMGy;
                if (row.unitAgdMGy && *row.unitAgdMGy > 0)
                    row.ratioModelled = *row.systemAgdModelledMGy / *row.unitAgdMGy;
            } else {
                row.addNote("the modelled beam: " + modelled.failure);
            }
        }
        row.setStatus(RowStatus::Computed, "computed");
    }
}

}  // namespace

AuditResult auditFiles(const std::vector<std::filesystem::path>& roots, const AuditSettings& settings,
                       DoseFactorCalculator& calculator, const DoseFactorCache& cache,
                       const std::function<void(const std::string&)>& onProgress)
{
    AuditResult result;
    const std::vector<FoundFile> files = discoverFiles(roots);
    result.files = files.size();
    std::vector<std::filesystem::path> paths;
    for (const auto& f : files)
        paths.push_back(f.path);

    std::vector<FileReading> readings(files.size());
    std::size_t read = 0;
    readFilesInWorkers(paths, settings.reading, [&](std::size_t index, FileReading reading) {
        readings[index] = std::move(reading);
        if (++read % 50 == 0 || read == files.size()) {
            onProgress("audit: " + std::to_string(read) + "/" + std::to_string(files.size()) + " files read");
        }
    });

    std::vector<LocatedRecord> records;
    std::vector<AccumulatedDose> reported;
    for (std::size_t i = 0; i < files.size(); ++i) {
        FileReading& reading = readings[i];
        switch (reading.result) {
        case FileReading::Outcome::NotDicom:
        case FileReading::Outcome::NotMammography:
            result.skipped.push_back(settings.names.of(files[i].path.string()) + ": skipped, " + reading.reason);
            continue;
        case FileReading::Outcome::Unreadable:
            result.rows.push_back(unreadableRow(files[i], reading.reason, settings.names));
            continue;
        case FileReading::Outcome::Read:
            break;
        }
        for (RecordedExposure& e : reading.exposures) {
            const std::string hash = settings.names.of(files[i].path.string() + "\n" + e.sopInstanceUid);
            records.push_back({std::move(e), hash, files[i].relativePath});
        }
        reported.insert(reported.end(), reading.accumulated.begin(), reading.accumulated.end());
    }

    std::vector<AuditRow> rows;
    for (const JoinedExposure& joined : joinExposures(std::move(records))) {
        AuditRow row = evaluateExposure(joined, settings.rules, calculator);
        pseudonymise(row, joined.merged, settings);
        rows.push_back(std::move(row));
    }
    markContrastEnhancedPairs(rows);
    computeRows(rows, calculator, cache, onProgress, result);
    result.accumulated = accumulate(rows, reported, settings.names);
    result.rows.insert(result.rows.end(), rows.begin(), rows.end());
    return result;
}

}  // namespace tolvan::audit
