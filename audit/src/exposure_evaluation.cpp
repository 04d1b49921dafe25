#include "tolvan/audit/exposure_evaluation.hpp"

#include "tolvan/audit/mammogram_header.hpp"
#include "tolvan/audit/typical_glandularity.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace tolvan::audit {
namespace {

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string shortNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string joinedWith(const std::vector<std::string>& parts, const char* between)
{
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : between) + part;
    return text;
}

int whole(double value)
{
    return static_cast<int>(std::lround(value));
}

std::optional<double> assumedFilterMm(const std::string& material, const std::string& target, const Conventions& c)
{
    if (material == "MOLYBDENUM")
        return c.molybdenumMm;
    if (material == "RHODIUM")
        return target == "TUNGSTEN" ? c.rhodiumOnTungstenMm : c.rhodiumOnMolybdenumMm;
    if (material == "SILVER")
        return c.silverMm;
    if (material == "ALUMINUM")
        return c.aluminiumMm;
    return std::nullopt;
}

// A filter's thickness as recorded: the mean of a minimum and maximum that differ.
std::optional<double> recordedMm(const RecordedFilter& f)
{
    if (f.thicknessMinMm && f.thicknessMaxMm)
        return (*f.thicknessMinMm + *f.thicknessMaxMm) / 2;
    return f.thicknessMinMm ? f.thicknessMinMm : f.thicknessMaxMm;
}

// What an exposure's row needs to be computed and is missing, by the record's own names.
std::vector<std::string> missingValues(const RecordedExposure& e, bool fromReport)
{
    std::vector<std::string> missing;
    if (!e.kv)
        missing.push_back(fromReport ? "KVP (113733, DCM)" : "KVP");
    if (e.target.empty())
        missing.push_back(fromReport ? "Anode Target Material (111632, DCM)" : "AnodeTargetMaterial");
    if (e.filters.empty())
        missing.push_back(fromReport ? "X-Ray Filters (113771, DCM)" : "FilterMaterial");
    if (!e.thicknessMm)
        missing.push_back(fromReport ? "Compression Thickness (111633, DCM)" : "BodyPartThickness");
    if (!e.kermaMGy)
        missing.push_back(fromReport ? "Entrance Exposure at RP (111636, DCM)" : "EntranceDoseInmGy");
    // At the patient's surface with d_RP, the geometry follows from d_RP, thickness and gap.
    const bool sidFromReference = e.kermaAt == KermaReference::PatientSurface && e.sourceToReferenceMm;
    if (!e.sidMm && !sidFromReference)
        missing.push_back(fromReport ? "Distance Source to Detector (113750, DCM)" : "DistanceSourceToDetector");
    return missing;
}

void identify(const JoinedExposure& joined, AuditRow& row)
{
    const RecordedExposure& e = joined.merged;
    const LocatedRecord& first = joined.first();
    row.fileHash = first.fileHash;
    row.relativePath = first.relativePath;
    row.eventUid = e.eventUid;
    row.matchedBy = joined.matchedBy;
    row.date = e.date;
    row.time = e.time;
    row.device = e.manufacturer + (e.model.empty() ? "" : " " + e.model) +
        (e.serialNumber.empty() ? (e.stationName.empty() ? "" : " " + e.stationName) : " " + e.serialNumber);
    row.laterality = e.laterality;
    row.view = e.view;
    row.eventType = e.synthesized2D ? "synthesized 2D"
        : e.tomosynthesis           ? "tomosynthesis"
        : e.rotational              ? "rotational"
                                    : "stationary";
    row.kv = e.kv;
    row.target = e.target;
    row.thicknessRecordedMm = e.thicknessMm;
    row.forceN = e.forceN;
    row.sidMm = e.sidMm;
    row.hvlRecordedMm = e.hvlMm;
    row.percentFibroglandular = e.percentFibroglandular;
    row.unitAgdMGy = e.unitAgdMGy;
    row.unitAgdSource = !e.unitAgdMGy ? ""
        : joined.agdFromReport        ? "report: Average Glandular Dose"
                                      : "image: OrganDose (dGy)";
    row.kermaRecordedMGy = e.kermaMGy;
    row.patientName = e.patientName;
    row.patientId = e.patientId;
    row.patientBirthDate = e.patientBirthDate;
}

// The filters as the calculation takes them: the containers of one material combined (their
// thicknesses summed), the typical thickness assumed only for a material none of whose
// containers gives one; beryllium is the tube's window, which the spectrum model holds.
std::vector<std::pair<std::string, double>> resolveFilters(const RecordedExposure& e, const Conventions& c,
                                                           AuditRow& row)
{
    std::vector<std::string> order;
    std::map<std::string, std::pair<double, int>> given;  // material -> (mm summed, containers with a thickness)
    std::map<std::string, int> containers;
    for (const RecordedFilter& f : e.filters) {
        if (!containers.count(f.material))
            order.push_back(f.material);
        ++containers[f.material];
        if (const auto mm = recordedMm(f)) {
            given[f.material].first += *mm;
            ++given[f.material].second;
        }
    }
    std::vector<std::pair<std::string, double>> filters;
    std::vector<std::string> texts;
    for (const std::string& material : order) {
        const int count = containers[material];
        const auto recorded = given.find(material);
        std::optional<double> mm;
        std::string text = material;
        if (recorded != given.end()) {
            mm = recorded->second.first;
            text += " " + shortNumber(*mm) + " mm";
            if (count > 1) {
                text += " (" + std::to_string(count) + " containers" +
                    (recorded->second.second < count ? ", those without a thickness left out" : " summed") + ")";
            }
        } else if ((mm = assumedFilterMm(material, e.target, c))) {
            row.filterAssumed = true;
            text += " " + shortNumber(*mm) + " mm (assumed)";
        }
        if (material == "BERYLLIUM") {
            texts.push_back(text + " (the tube's window, as modelled)");
            continue;
        }
        texts.push_back(text);
        // A filter of another material with no thickness is kept at 0 mm: the calculation
        // refuses its material whatever its thickness.
        filters.emplace_back(material, mm.value_or(0.0));
    }
    row.filters = joinedWith(texts, "; ");
    return filters;
}

// The voltage of an exposure that lists its pulses: one voltage, or the pulses each with its
// share of the tube loading (tube current x pulse width where every pulse gives both).
double resolveVoltage(const RecordedExposure& e, const CalculationAbilities& abilities, ExposureKey& key, AuditRow& row)
{
    std::vector<std::pair<double, double>> pulses;
    const bool loading = std::all_of(e.pulses.begin(), e.pulses.end(),
                                     [](const RecordedPulse& p) { return p.kv && p.tubeCurrentMa && p.widthMs; });
    for (const RecordedPulse& p : e.pulses) {
        if (p.kv)
            pulses.emplace_back(*p.kv, loading ? *p.tubeCurrentMa * *p.widthMs : 1.0);
    }
    double total = 0, lowest = 1e9, highest = -1e9;
    for (const auto& [kv, weight] : pulses) {
        total += weight;
        lowest = std::min(lowest, kv);
        highest = std::max(highest, kv);
    }
    // One voltage, or differences below the spectrum model's 0.1 kV.
    if (pulses.size() < 2 || highest - lowest < 0.05 || total <= 0)
        return *e.kv;
    double mean = 0;
    std::vector<std::string> voltages;
    for (auto& [kv, weight] : pulses) {
        weight /= total;
        mean += kv * weight;
        voltages.push_back(shortNumber(kv));
    }
    mean = std::round(mean * 10) / 10;
    const std::string weighting = loading ? "weighted by tube current x pulse width" : "weighted equally";
    if (abilities.pulses) {
        key.pulses = pulses;
        row.addNote(std::to_string(pulses.size()) + " pulses (" + joinedWith(voltages, ", ") + " kV), " + weighting);
    } else {
        row.addNote("kV " + shortNumber(mean) + ": the mean of " + std::to_string(pulses.size()) + " pulses (" +
                    joinedWith(voltages, ", ") + " kV) " + weighting + "; the dose library takes one voltage");
    }
    return mean;
}

// The gap from the breast support to the image plane.
void resolveGap(const RecordedExposure& e, const Conventions& c, AuditRow& row)
{
    const std::optional<double> gap =
        e.sidMm && e.sourceToSupportMm ? std::optional<double>(*e.sidMm - *e.sourceToSupportMm) : std::nullopt;
    if (gap && *gap >= 0 && *gap <= 50) {
        row.gapMm = gap;
        row.gapOrigin = "recorded";
    } else if (e.sidMm || e.sourceToReferenceMm) {
        row.gapMm = c.assumedGapMm;
        row.gapOrigin = "assumed";
    }
}

void resolveGlandularity(const RecordedExposure& e, const Conventions& c, AuditRow& row)
{
    const auto recorded = glandularityInComment(e.doseComment);
    if (c.glandularPercent) {
        row.glandularPercent = *c.glandularPercent;
        row.glandularOrigin = "--glandular";
    } else if (c.useFibroglandularShare && e.percentFibroglandular) {
        row.glandularPercent = whole(*e.percentFibroglandular);
        row.glandularOrigin = "Percent Fibroglandular Tissue (--use-fibroglandular-share)";
    } else if (recorded) {
        row.glandularPercent = whole(*recorded);
        row.glandularOrigin = "recorded (CommentsOnRadiationDose)";
    } else {
        const auto typical = tolvan::references::typicalGlandularityForThickness(*e.thicknessMm);
        row.glandularPercent = whole(typical.percent);
        row.glandularOrigin = typical.outsideTable ? "typical for the thickness, nearest row (outside 21-103 mm)"
                                                   : "typical for the thickness";
    }
}

// The incident air kerma at the upper surface, and the source-to-image distance where the
// reference point gives it; a refusal for a point the audit cannot place.
std::optional<Refusal> resolveKerma(const JoinedExposure& joined, const Conventions& c, AuditRow& row)
{
    const RecordedExposure& e = joined.merged;
    const std::string kermaName =
        joined.kermaFromReport ? "report: Entrance Exposure at RP" : "image: EntranceDoseInmGy";
    row.kermaSource = kermaName;
    const bool at42 =
        e.kermaAt == KermaReference::Breast42mm || (e.kermaAt == KermaReference::UpperSurface && c.entranceDoseAt42mm);
    switch (e.kermaAt) {
    case KermaReference::None:
        return std::nullopt;
    case KermaReference::Unknown:
        return Refusal{RowStatus::UnknownReferencePoint,
                       "unknown reference point: " +
                           (e.referencePointText.empty() ? std::string("not recorded") : e.referencePointText)};
    case KermaReference::PatientSurface:
        // Already at the upper surface: no inverse-square correction.
        row.kermaUsedMGy = e.kermaMGy;
        row.kermaSource = kermaName + " at the surface of the patient (113964, DCM): the upper surface, as recorded";
        if (!e.sidMm && e.sourceToReferenceMm && row.gapMm) {
            row.sidMm = *e.sourceToReferenceMm + *e.thicknessMm + *row.gapMm;
            row.addNote("SID " + shortNumber(*row.sidMm) + " mm = d_RP + thickness + " + row.gapOrigin + " gap");
        }
        return std::nullopt;
    case KermaReference::UpperSurface:
    case KermaReference::Breast42mm:
        break;
    }
    if (!at42) {
        row.kermaUsedMGy = e.kermaMGy;
        row.kermaSource = kermaName + " (incident air kerma at the upper surface; no backscatter)";
    } else if (e.sourceToReferenceMm || (e.sidMm && row.gapMm)) {
        row.kermaUsedMGy = kermaAtUpperSurface(*e.kermaMGy, *e.thicknessMm, e.sourceToReferenceMm, e.sidMm.value_or(0),
                                               row.gapMm.value_or(0));
        row.kermaSource = kermaName + " at the 4.2 cm breast reference point; corrected to the upper surface " +
            (e.sourceToReferenceMm ? "by d_RP (113737, DCM)" : "by SID and gap");
    } else {
        row.kermaSource = kermaName + " at the 4.2 cm breast reference point";
        return Refusal{RowStatus::Missing, "missing: the geometry to correct the kerma to the upper surface"};
    }
    return std::nullopt;
}

bool oneProjectionUnit(const RecordedExposure& e, const Conventions& c)
{
    const std::string unit = upper(e.manufacturer + " " + e.model);
    return std::any_of(c.oneProjectionUnits.begin(), c.oneProjectionUnits.end(),
                       [&](const std::string& given) { return !given.empty() && unit.rfind(upper(given), 0) == 0; });
}

// The sweep of a tomosynthesis exposure: its projections and angular range from the report
// (Positioner Primary Angle to End Angle, Number of Pulses) or the image (X-Ray 3D
// Acquisition Sequence), else the units' table. Positioner Primary Angle alone is the
// C-arm's view angle, never the sweep.
std::optional<Refusal> resolveSweep(const RecordedExposure& e, const Conventions& c, ExposureKey& key, AuditRow& row)
{
    const RecordedSweep& s = e.sweep;
    std::optional<double> sweepDeg;
    std::optional<int> projections;
    std::vector<std::string> origin;
    if (s.endAngleDeg && e.primaryAngleDeg) {
        sweepDeg = std::fabs(*s.endAngleDeg - *e.primaryAngleDeg);
        origin.push_back("Positioner Primary Angle to End Angle");
    } else if (s.arcDeg) {
        sweepDeg = std::fabs(*s.arcDeg);
        origin.push_back("Primary Positioner Scan Arc");
    }
    if (s.pulses) {
        projections = s.pulses;
        origin.push_back("Number of Pulses");
    } else if (sweepDeg && s.incrementDeg && std::fabs(*s.incrementDeg) > 0.01) {
        projections = whole(*sweepDeg / std::fabs(*s.incrementDeg)) + 1;
        origin.push_back("scan arc / increment + 1");
    } else if (s.acquisitionItems > 1) {
        projections = s.acquisitionItems;
        origin.push_back("X-Ray 3D Acquisition Sequence items");
    }
    if (sweepDeg && projections) {
        row.sweepOrigin = "recorded: " + joinedWith(origin, ", ");
    } else if (const auto unit = c.sweepOfUnit ? c.sweepOfUnit(e.manufacturer, e.model) : std::nullopt) {
        sweepDeg = unit->sweepDeg;
        projections = unit->projections;
        row.sweepOrigin = "units' table: " + unit->source;
    } else {
        return Refusal{RowStatus::NotModelled,
                       "not modelled: the sweep is not recorded and the units' table has no " +
                           (e.manufacturer + " " + e.model)};
    }
    if (*projections < 1 || *projections > 60 || *sweepDeg > 120) {
        return Refusal{RowStatus::OutsideRange,
                       "sweep outside the engine's range (1-60 projections over at most "
                       "120 deg): " +
                           std::to_string(*projections) + " over " + shortNumber(*sweepDeg) + " deg"};
    }
    row.projections = projections;
    row.sweepDeg = sweepDeg;
    key.projections = *projections;
    key.sweepDeg = std::round(*sweepDeg * 10) / 10;
    if (oneProjectionUnit(e, c) && row.kermaUsedMGy) {
        // The unit's figures are one projection's: the sweep's are N times them.
        *row.kermaUsedMGy *= *projections;
        row.kermaSource += "; one projection's, times " + std::to_string(*projections) + " projections";
        if (row.unitAgdMGy) {
            *row.unitAgdMGy *= *projections;
            row.unitAgdSource += " (one projection's, times " + std::to_string(*projections) + ")";
        }
    }
    return std::nullopt;
}

// The shares of the sweep's tube loading, where the unit gives one pulse per projection with
// its tube current and pulse width, and they are not all equal (within 1 %).
void resolveProjectionShares(const RecordedExposure& e, ExposureKey& key, AuditRow& row)
{
    if (key.projections < 2 || e.pulses.size() != static_cast<std::size_t>(key.projections))
        return;
    std::vector<double> loads;
    for (const RecordedPulse& p : e.pulses) {
        if (!p.tubeCurrentMa || !p.widthMs || *p.tubeCurrentMa * *p.widthMs <= 0)
            return;
        loads.push_back(*p.tubeCurrentMa * *p.widthMs);
    }
    const auto [low, high] = std::minmax_element(loads.begin(), loads.end());
    if (*high - *low <= 0.01 * *high)
        return;
    double total = 0;
    for (const double load : loads)
        total += load;
    for (const double load : loads)
        key.projectionShares.push_back(std::round(load / total * 1e4) / 1e4);
    row.addNote("the sweep's loading shared by the pulses' tube current x pulse width");
}

// A stereo view: the tube's angle to the detector's normal, from the positioner's and the
// detector's angles, or the positioner's where the protocol names a stereo view.
void resolveTubeAngle(const RecordedExposure& e, ExposureKey& key, AuditRow& row)
{
    std::optional<double> angle;
    if (e.primaryAngleDeg && e.detectorAngleDeg && std::fabs(*e.primaryAngleDeg - *e.detectorAngleDeg) >= 1.0) {
        angle = *e.primaryAngleDeg - *e.detectorAngleDeg;
        row.sweepOrigin = "tube angle: Positioner Primary Angle - Detector Primary Angle";
    } else if (e.primaryAngleDeg && std::fabs(*e.primaryAngleDeg) >= 1.0 &&
               (upper(e.protocol).find("STEREO") != std::string::npos ||
                upper(e.view).find("STEREO") != std::string::npos)) {
        angle = *e.primaryAngleDeg;
        row.sweepOrigin = "tube angle: Positioner Primary Angle of a stereo view";
    }
    if (!angle)
        return;
    row.tubeAngleDeg = std::round(*angle * 10) / 10;
    key.tubeAngleDeg = *row.tubeAngleDeg;
}

// The adipose shell, thinner where the breast leaves no room for the protocols' one.
int resolveShell(int thicknessMm, const Conventions& c, AuditRow& row)
{
    const int interior = EngineLimits::leastMixtureMm;
    const int room = std::max(0, (thicknessMm - interior) / 2);
    if (c.shellMm <= room || thicknessMm < EngineLimits::thicknessMm.lowest)
        return c.shellMm;
    row.addNote("thin breast: a " + std::to_string(room) + " mm shell instead of " + std::to_string(c.shellMm) +
                " mm, leaving " + std::to_string(interior) + " mm inside");
    return room;
}

// Why the exposure is not computed, before any calculation is asked.
std::optional<Refusal> recordRefusal(const JoinedExposure& joined)
{
    const RecordedExposure& e = joined.merged;
    if (e.synthesized2D) {
        return Refusal{RowStatus::NoExposureOfItsOwn,
                       "no exposure of its own: a 2D image synthesized from the sweep (its dose is the sweep's)"};
    }
    if (!e.notBreastReason.empty())
        return Refusal{RowStatus::NotOfABreast, "not of a breast (" + e.notBreastReason + "): not computed"};
    // No compression force with the paddle at no breast's thickness (none, 0 or beyond any
    // breast): a flat field or a phantom on the support. A breast of a unit that records a
    // force of 0 with a breast's thickness is computed.
    const bool noBreastThickness =
        !e.thicknessMm || *e.thicknessMm <= 0 || *e.thicknessMm > EngineLimits::thicknessMm.highest;
    if (e.forceN && *e.forceN <= 0 && noBreastThickness) {
        return Refusal{
            RowStatus::NotOfABreast,
            "not of a breast (no compression force, " +
                (e.thicknessMm ? "thickness " + shortNumber(*e.thicknessMm) + " mm" : std::string("no thickness")) +
                "): not computed"};
    }
    if (e.kermaMGy && *e.kermaMGy <= 0)
        return Refusal{RowStatus::ZeroKerma, "zero kerma: not computed (scout or test exposure)"};
    if (e.unitAgdMGy && *e.unitAgdMGy <= 0)
        return Refusal{RowStatus::ZeroDose, "zero dose: not computed (scout or test exposure)"};
    const std::vector<std::string> missing = missingValues(e, joined.images.empty());
    if (!missing.empty())
        return Refusal{RowStatus::Missing, "missing: " + joinedWith(missing, ", ")};
    return std::nullopt;
}

}  // namespace

double kermaAtUpperSurface(double kermaAtReference, double thicknessMm, std::optional<double> sourceToReferenceMm,
                           double sidMm, double gapMm)
{
    if (sourceToReferenceMm) {
        const double d = *sourceToReferenceMm;
        return kermaAtReference * std::pow(d / (d + 42.0 - thicknessMm), 2);
    }
    return kermaAtReference * std::pow((sidMm - gapMm - 42.0) / (sidMm - gapMm - thicknessMm), 2);
}

AuditRow evaluateExposure(const JoinedExposure& joined, const Conventions& c, const DoseFactorCalculator& calculator)
{
    const RecordedExposure& e = joined.merged;
    const CalculationAbilities abilities = calculator.abilities();
    AuditRow row;
    identify(joined, row);
    ExposureKey key;
    key.target = e.target;
    key.filters = resolveFilters(e, c, row);
    resolveGap(e, c, row);
    if (e.thicknessMm) {
        row.thicknessUsedMm = whole(*e.thicknessMm);
        resolveGlandularity(e, c, row);
    }
    std::optional<Refusal> refusal = recordRefusal(joined);
    if (!refusal && e.kermaMGy)
        refusal = resolveKerma(joined, c, row);
    if (!refusal && (e.tomosynthesis || e.rotational)) {
        refusal = resolveSweep(e, c, key, row);
        resolveProjectionShares(e, key, row);
    } else if (!refusal)
        resolveTubeAngle(e, key, row);
    if (refusal) {
        row.setStatus(refusal->kind, refusal->text);
        return row;
    }
    // A sweep or an angled tube is computed in the breast scene, whose beam may take less.
    const bool scene = key.projections > 1 || key.tubeAngleDeg != 0.0;
    CalculationAbilities beam = abilities;
    if (scene) {
        beam.pulses = abilities.pulsesInScenes;
        beam.hvlMatching = abilities.hvlMatchingInScenes;
    }
    key.kv = resolveVoltage(e, beam, key, row);
    key.thicknessMm = *row.thicknessUsedMm;
    key.glandularPercent = *row.glandularPercent;
    key.sidMm = whole(*row.sidMm);
    key.gapMm = whole(*row.gapMm);
    key.shellMm = resolveShell(key.thicknessMm, c, row);
    if (const auto refused = calculator.refuses(key)) {
        row.setStatus(refused->kind, refused->text);
        return row;
    }
    row.key = key;
    if (c.matchHvl && e.hvlMm && *e.hvlMm > 0) {
        if (beam.hvlMatching) {
            row.modelledKey = key;
            row.key->matchHvlMm = std::round(*e.hvlMm * 1000) / 1000;
        } else {
            row.addNote(scene ? "the beam as modelled: the breast scene's spectrum is not matched to the recorded HVL"
                              : "the beam as modelled: the dose library cannot match the recorded HVL");
        }
    }
    row.setStatus(RowStatus::ToCompute, "to compute");
    return row;
}

}  // namespace tolvan::audit
