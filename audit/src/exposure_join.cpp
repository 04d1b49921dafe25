#include "tolvan/audit/exposure_join.hpp"

#include <map>

namespace tolvan::audit {
namespace {

std::string fallbackKey(const RecordedExposure& e)
{
    const std::string device =
        e.manufacturer + "|" + e.model + "|" + (e.serialNumber.empty() ? e.stationName : e.serialNumber);
    // A 2D exposure and a sweep of one compression ("combo") share all of these: their kinds
    // keep them apart, and a 2D image synthesized from the sweep is neither.
    const char* kind = e.synthesized2D ? "synthesized" : (e.tomosynthesis || e.rotational) ? "sweep" : "2D";
    return device + "|" + e.date + "|" + e.time.substr(0, 6) + "|" + e.laterality + "|" + e.view + "|" + kind;
}

template <typename T>
void prefer(T& into, const T& value)
{
    if (value)
        into = value;
}

void preferText(std::string& into, const std::string& value)
{
    if (!value.empty())
        into = value;
}

// The report's values where it records them, over the image's.
void merge(JoinedExposure& joined)
{
    // The for-presentation image is the one the unit documents; a for-processing one fills in.
    const LocatedRecord* image = nullptr;
    for (const auto& candidate : joined.images) {
        if (!image ||
            (candidate.record.imageIntent == "FOR PRESENTATION" && image->record.imageIntent != "FOR PRESENTATION")) {
            image = &candidate;
        }
    }
    RecordedExposure merged = image ? image->record : joined.reports.front().record;
    for (const auto& other : joined.images) {
        if (&other == image)
            continue;
        prefer(merged.kermaMGy, other.record.kermaMGy);
        if (!merged.unitAgdMGy)
            merged.unitAgdMGy = other.record.unitAgdMGy;
    }
    if (image && !joined.reports.empty()) {
        const RecordedExposure& r = joined.reports.front().record;
        preferText(merged.eventUid, r.eventUid);
        preferText(merged.laterality, r.laterality);
        preferText(merged.view, r.view);
        prefer(merged.kv, r.kv);
        preferText(merged.target, r.target);
        if (!r.filters.empty())
            merged.filters = r.filters;
        prefer(merged.hvlMm, r.hvlMm);
        prefer(merged.thicknessMm, r.thicknessMm);
        prefer(merged.forceN, r.forceN);
        prefer(merged.sidMm, r.sidMm);
        prefer(merged.sourceToReferenceMm, r.sourceToReferenceMm);
        prefer(merged.primaryAngleDeg, r.primaryAngleDeg);
        prefer(merged.sweep.endAngleDeg, r.sweep.endAngleDeg);
        prefer(merged.sweep.pulses, r.sweep.pulses);
        if (r.pulses.size() > 1)
            merged.pulses = r.pulses;
        preferText(merged.protocol, r.protocol);
        preferText(merged.notBreastReason, r.notBreastReason);
        prefer(merged.percentFibroglandular, r.percentFibroglandular);
        merged.rotational = merged.rotational || r.rotational;
        if (r.kermaMGy) {
            merged.kermaMGy = r.kermaMGy;
            merged.kermaAt = r.kermaAt;
            merged.referencePointText = r.referencePointText;
            joined.kermaFromReport = true;
        }
        if (r.unitAgdMGy) {
            merged.unitAgdMGy = r.unitAgdMGy;
            joined.agdFromReport = true;
        }
    } else if (!image) {
        joined.kermaFromReport = merged.kermaMGy.has_value();
        joined.agdFromReport = merged.unitAgdMGy.has_value();
    }
    joined.merged = merged;
}

void add(JoinedExposure& joined, LocatedRecord record)
{
    (record.record.source == RecordSource::Report ? joined.reports : joined.images).push_back(std::move(record));
}

void absorb(JoinedExposure& into, JoinedExposure& from)
{
    for (auto& r : from.images)
        into.images.push_back(std::move(r));
    for (auto& r : from.reports)
        into.reports.push_back(std::move(r));
}

}  // namespace

const LocatedRecord& JoinedExposure::first() const
{
    for (const auto& image : images) {
        if (image.record.imageIntent == "FOR PRESENTATION")
            return image;
    }
    return images.empty() ? reports.front() : images.front();
}

std::vector<JoinedExposure> joinExposures(std::vector<LocatedRecord> records)
{
    std::vector<JoinedExposure> groups;
    std::map<std::string, std::size_t> byUid;
    for (auto& record : records) {
        const std::string uid = record.record.eventUid;
        if (uid.empty()) {
            groups.emplace_back();
            add(groups.back(), std::move(record));
            continue;
        }
        const auto [at, added] = byUid.emplace(uid, groups.size());
        if (added)
            groups.emplace_back();
        JoinedExposure& group = groups[at->second];
        add(group, std::move(record));
        if (group.images.size() + group.reports.size() > 1)
            group.matchedBy = "event UID";
    }
    // Records that lack an event UID join others by device, time, laterality and view;
    // two different event UIDs are never joined.
    std::map<std::string, std::size_t> byFallback;
    std::vector<bool> absorbed(groups.size(), false);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const RecordedExposure& first = groups[i].first().record;
        // Without a device and a time there is nothing to match on.
        if (first.date.empty() || first.time.empty() || (first.manufacturer.empty() && first.serialNumber.empty()))
            continue;
        const auto [at, added] = byFallback.emplace(fallbackKey(first), i);
        if (added)
            continue;
        JoinedExposure& into = groups[at->second];
        const bool bothHaveUid = !first.eventUid.empty() && !into.first().record.eventUid.empty();
        if (bothHaveUid)
            continue;
        absorb(into, groups[i]);
        into.matchedBy = "device, time, laterality, view";
        absorbed[i] = true;
    }
    std::vector<JoinedExposure> joined;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (absorbed[i])
            continue;
        merge(groups[i]);
        joined.push_back(std::move(groups[i]));
    }
    return joined;
}

}  // namespace tolvan::audit
