#include "tolvan/audit/exposure_evaluation.hpp"

#include "tolvan/audit/mammogram_header.hpp"
#include "tolvan/audit/typical_glandularity.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace audit {
namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string ShortNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string JoinedWith(const std::vector<std::string>& parts, const char* between)
{
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : between) + part;
    return text;
}

int Whole(double value)
{
    return static_cast<int>(std::lround(value));
}

std::optional<double> AssumedFilterMm(const std::string& material, const std::string& target, const Conventions& c)
{
    if (material == "MOLYBDENUM")
        return c.MolybdenumMm;
    if (material == "RHODIUM")
        return target == "TUNGSTEN" ? c.RhodiumOnTungstenMm : c.RhodiumOnMolybdenumMm;
    if (material == "SILVER")
        return c.SilverMm;
    if (material == "ALUMINUM")
        return c.AluminiumMm;
    return std::nullopt;
}

// A filter's thickness as recorded: the mean of a minimum and maximum that differ.
std::optional<double> RecordedMm(const RecordedFilter& f)
{
    if (f.ThicknessMinMm && f.ThicknessMaxMm)
        return (*f.ThicknessMinMm + *f.ThicknessMaxMm) / 2;
    return f.ThicknessMinMm ? f.ThicknessMinMm : f.ThicknessMaxMm;
}

// What an exposure's row needs to be computed and is missing, by the record's own names.
std::vector<std::string> MissingValues(const RecordedExposure& e, bool fromReport)
{
    std::vector<std::string> missing;
    if (!e.Kv)
        missing.push_back(fromReport ? "KVP (113733, DCM)" : "KVP");
    if (e.Target.empty())
        missing.push_back(fromReport ? "Anode Target Material (111632, DCM)" : "AnodeTargetMaterial");
    if (e.Filters.empty())
        missing.push_back(fromReport ? "X-Ray Filters (113771, DCM)" : "FilterMaterial");
    if (!e.ThicknessMm)
        missing.push_back(fromReport ? "Compression Thickness (111633, DCM)" : "BodyPartThickness");
    if (!e.KermaMGy)
        missing.push_back(fromReport ? "Entrance Exposure at RP (111636, DCM)" : "EntranceDoseInmGy");
    // At the patient's surface with d_RP, the geometry follows from d_RP, thickness and gap.
    const bool sidFromReference = e.KermaAt == KermaReference::PatientSurface && e.SourceToReferenceMm;
    if (!e.SidMm && !sidFromReference)
        missing.push_back(fromReport ? "Distance Source to Detector (113750, DCM)" : "DistanceSourceToDetector");
    return missing;
}

void Identify(const JoinedExposure& joined, AuditRow& row)
{
    const RecordedExposure& e = joined.Merged;
    const LocatedRecord& first = joined.First();
    row.FileHash = first.FileHash;
    row.RelativePath = first.RelativePath;
    row.EventUid = e.EventUid;
    row.MatchedBy = joined.MatchedBy;
    row.Date = e.Date;
    row.Time = e.Time;
    row.Device = e.Manufacturer + (e.Model.empty() ? "" : " " + e.Model) +
        (e.SerialNumber.empty() ? (e.StationName.empty() ? "" : " " + e.StationName) : " " + e.SerialNumber);
    row.Laterality = e.Laterality;
    row.View = e.View;
    row.EventType = e.Synthesized2D ? "synthesized 2D"
        : e.Tomosynthesis           ? "tomosynthesis"
        : e.Rotational              ? "rotational"
                                    : "stationary";
    row.Kv = e.Kv;
    row.Target = e.Target;
    row.ThicknessRecordedMm = e.ThicknessMm;
    row.ForceN = e.ForceN;
    row.SidMm = e.SidMm;
    row.HvlRecordedMm = e.HvlMm;
    row.PercentFibroglandular = e.PercentFibroglandular;
    row.UnitAgdMGy = e.UnitAgdMGy;
    row.UnitAgdSource = !e.UnitAgdMGy ? ""
        : joined.AgdFromReport        ? "report: Average Glandular Dose"
                                      : "image: OrganDose (dGy)";
    row.KermaRecordedMGy = e.KermaMGy;
    row.PatientName = e.PatientName;
    row.PatientId = e.PatientId;
    row.PatientBirthDate = e.PatientBirthDate;
}

// The filters as the calculation takes them: the containers of one material combined (their
// thicknesses summed), the typical thickness assumed only for a material none of whose
// containers gives one; beryllium is the tube's window, which the spectrum model holds.
std::vector<std::pair<std::string, double>> ResolveFilters(const RecordedExposure& e, const Conventions& c,
                                                           AuditRow& row)
{
    std::vector<std::string> order;
    std::map<std::string, std::pair<double, int>> given;  // material -> (mm summed, containers with a thickness)
    std::map<std::string, int> containers;
    for (const RecordedFilter& f : e.Filters) {
        if (!containers.count(f.Material))
            order.push_back(f.Material);
        ++containers[f.Material];
        if (const auto mm = RecordedMm(f)) {
            given[f.Material].first += *mm;
            ++given[f.Material].second;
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
            text += " " + ShortNumber(*mm) + " mm";
            if (count > 1) {
                text += " (" + std::to_string(count) + " containers" +
                    (recorded->second.second < count ? ", those without a thickness left out" : " summed") + ")";
            }
        } else if ((mm = AssumedFilterMm(material, e.Target, c))) {
            row.FilterAssumed = true;
            text += " " + ShortNumber(*mm) + " mm (assumed)";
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
    row.Filters = JoinedWith(texts, "; ");
    return filters;
}

// The voltage of an exposure that lists its pulses: one voltage, or the pulses each with its
// share of the tube loading (tube current x pulse width where every pulse gives both).
double ResolveVoltage(const RecordedExposure& e, const CalculationAbilities& abilities, ExposureKey& key, AuditRow& row)
{
    std::vector<std::pair<double, double>> pulses;
    const bool loading = std::all_of(e.Pulses.begin(), e.Pulses.end(),
                                     [](const RecordedPulse& p) { return p.Kv && p.TubeCurrentMa && p.WidthMs; });
    for (const RecordedPulse& p : e.Pulses) {
        if (p.Kv)
            pulses.emplace_back(*p.Kv, loading ? *p.TubeCurrentMa * *p.WidthMs : 1.0);
    }
    double total = 0, lowest = 1e9, highest = -1e9;
    for (const auto& [kv, weight] : pulses) {
        total += weight;
        lowest = std::min(lowest, kv);
        highest = std::max(highest, kv);
    }
    // One voltage, or differences below the spectrum model's 0.1 kV.
    if (pulses.size() < 2 || highest - lowest < 0.05 || total <= 0)
        return *e.Kv;
    double mean = 0;
    std::vector<std::string> voltages;
    for (auto& [kv, weight] : pulses) {
        weight /= total;
        mean += kv * weight;
        voltages.push_back(ShortNumber(kv));
    }
    mean = std::round(mean * 10) / 10;
    const std::string weighting = loading ? "weighted by tube current x pulse width" : "weighted equally";
    if (abilities.Pulses) {
        key.Pulses = pulses;
        row.AddNote(std::to_string(pulses.size()) + " pulses (" + JoinedWith(voltages, ", ") + " kV), " + weighting);
    } else {
        row.AddNote("kV " + ShortNumber(mean) + ": the mean of " + std::to_string(pulses.size()) + " pulses (" +
                    JoinedWith(voltages, ", ") + " kV) " + weighting + "; the dose library takes one voltage");
    }
    return mean;
}

// The gap from the breast support to the image plane.
void ResolveGap(const RecordedExposure& e, const Conventions& c, AuditRow& row)
{
    const std::optional<double> gap =
        e.SidMm && e.SourceToSupportMm ? std::optional<double>(*e.SidMm - *e.SourceToSupportMm) : std::nullopt;
    if (gap && *gap >= 0 && *gap <= 50) {
        row.GapMm = gap;
        row.GapOrigin = "recorded";
    } else if (e.SidMm || e.SourceToReferenceMm) {
        row.GapMm = c.AssumedGapMm;
        row.GapOrigin = "assumed";
    }
}

void ResolveGlandularity(const RecordedExposure& e, const Conventions& c, AuditRow& row)
{
    const auto recorded = GlandularityInComment(e.DoseComment);
    if (c.GlandularPercent) {
        row.GlandularPercent = *c.GlandularPercent;
        row.GlandularOrigin = "--glandular";
    } else if (c.UseFibroglandularShare && e.PercentFibroglandular) {
        row.GlandularPercent = Whole(*e.PercentFibroglandular);
        row.GlandularOrigin = "Percent Fibroglandular Tissue (--use-fibroglandular-share)";
    } else if (recorded) {
        row.GlandularPercent = Whole(*recorded);
        row.GlandularOrigin = "recorded (CommentsOnRadiationDose)";
    } else {
        const auto typical = tolvan::references::typicalGlandularityForThickness(*e.ThicknessMm);
        row.GlandularPercent = Whole(typical.percent);
        row.GlandularOrigin = typical.outsideTable ? "typical for the thickness, nearest row (outside 21-103 mm)"
                                                   : "typical for the thickness";
    }
}

// The incident air kerma at the upper surface, and the source-to-image distance where the
// reference point gives it; a refusal for a point the audit cannot place.
std::optional<Refusal> ResolveKerma(const JoinedExposure& joined, const Conventions& c, AuditRow& row)
{
    const RecordedExposure& e = joined.Merged;
    const std::string kermaName =
        joined.KermaFromReport ? "report: Entrance Exposure at RP" : "image: EntranceDoseInmGy";
    row.KermaSource = kermaName;
    const bool at42 =
        e.KermaAt == KermaReference::Breast42mm || (e.KermaAt == KermaReference::UpperSurface && c.EntranceDoseAt42mm);
    switch (e.KermaAt) {
    case KermaReference::None:
        return std::nullopt;
    case KermaReference::Unknown:
        return Refusal{RowStatus::UnknownReferencePoint,
                       "unknown reference point: " +
                           (e.ReferencePointText.empty() ? std::string("not recorded") : e.ReferencePointText)};
    case KermaReference::PatientSurface:
        // Already at the upper surface: no inverse-square correction.
        row.KermaUsedMGy = e.KermaMGy;
        row.KermaSource = kermaName + " at the surface of the patient (113964, DCM): the upper surface, as recorded";
        if (!e.SidMm && e.SourceToReferenceMm && row.GapMm) {
            row.SidMm = *e.SourceToReferenceMm + *e.ThicknessMm + *row.GapMm;
            row.AddNote("SID " + ShortNumber(*row.SidMm) + " mm = d_RP + thickness + " + row.GapOrigin + " gap");
        }
        return std::nullopt;
    case KermaReference::UpperSurface:
    case KermaReference::Breast42mm:
        break;
    }
    if (!at42) {
        row.KermaUsedMGy = e.KermaMGy;
        row.KermaSource = kermaName + " (incident air kerma at the upper surface; no backscatter)";
    } else if (e.SourceToReferenceMm || (e.SidMm && row.GapMm)) {
        row.KermaUsedMGy = KermaAtUpperSurface(*e.KermaMGy, *e.ThicknessMm, e.SourceToReferenceMm, e.SidMm.value_or(0),
                                               row.GapMm.value_or(0));
        row.KermaSource = kermaName + " at the 4.2 cm breast reference point; corrected to the upper surface " +
            (e.SourceToReferenceMm ? "by d_RP (113737, DCM)" : "by SID and gap");
    } else {
        row.KermaSource = kermaName + " at the 4.2 cm breast reference point";
        return Refusal{RowStatus::Missing, "missing: the geometry to correct the kerma to the upper surface"};
    }
    return std::nullopt;
}

bool OneProjectionUnit(const RecordedExposure& e, const Conventions& c)
{
    const std::string unit = Upper(e.Manufacturer + " " + e.Model);
    return std::any_of(c.OneProjectionUnits.begin(), c.OneProjectionUnits.end(),
                       [&](const std::string& given) { return !given.empty() && unit.rfind(Upper(given), 0) == 0; });
}

// The sweep of a tomosynthesis exposure: its projections and angular range from the report
// (Positioner Primary Angle to End Angle, Number of Pulses) or the image (X-Ray 3D
// Acquisition Sequence), else the units' table. Positioner Primary Angle alone is the
// C-arm's view angle, never the sweep.
std::optional<Refusal> ResolveSweep(const RecordedExposure& e, const Conventions& c, ExposureKey& key, AuditRow& row)
{
    const RecordedSweep& s = e.Sweep;
    std::optional<double> sweepDeg;
    std::optional<int> projections;
    std::vector<std::string> origin;
    if (s.EndAngleDeg && e.PrimaryAngleDeg) {
        sweepDeg = std::fabs(*s.EndAngleDeg - *e.PrimaryAngleDeg);
        origin.push_back("Positioner Primary Angle to End Angle");
    } else if (s.ArcDeg) {
        sweepDeg = std::fabs(*s.ArcDeg);
        origin.push_back("Primary Positioner Scan Arc");
    }
    if (s.Pulses) {
        projections = s.Pulses;
        origin.push_back("Number of Pulses");
    } else if (sweepDeg && s.IncrementDeg && std::fabs(*s.IncrementDeg) > 0.01) {
        projections = Whole(*sweepDeg / std::fabs(*s.IncrementDeg)) + 1;
        origin.push_back("scan arc / increment + 1");
    } else if (s.AcquisitionItems > 1) {
        projections = s.AcquisitionItems;
        origin.push_back("X-Ray 3D Acquisition Sequence items");
    }
    if (sweepDeg && projections) {
        row.SweepOrigin = "recorded: " + JoinedWith(origin, ", ");
    } else if (const auto unit = c.SweepOfUnit ? c.SweepOfUnit(e.Manufacturer, e.Model) : std::nullopt) {
        sweepDeg = unit->SweepDeg;
        projections = unit->Projections;
        row.SweepOrigin = "units' table: " + unit->Source;
    } else {
        return Refusal{RowStatus::NotModelled,
                       "not modelled: the sweep is not recorded and the units' table has no " +
                           (e.Manufacturer + " " + e.Model)};
    }
    if (*projections < 1 || *projections > 60 || *sweepDeg > 120) {
        return Refusal{RowStatus::OutsideRange,
                       "sweep outside the engine's range (1-60 projections over at most "
                       "120 deg): " +
                           std::to_string(*projections) + " over " + ShortNumber(*sweepDeg) + " deg"};
    }
    row.Projections = projections;
    row.SweepDeg = sweepDeg;
    key.Projections = *projections;
    key.SweepDeg = std::round(*sweepDeg * 10) / 10;
    if (OneProjectionUnit(e, c) && row.KermaUsedMGy) {
        // The unit's figures are one projection's: the sweep's are N times them.
        *row.KermaUsedMGy *= *projections;
        row.KermaSource += "; one projection's, times " + std::to_string(*projections) + " projections";
        if (row.UnitAgdMGy) {
            *row.UnitAgdMGy *= *projections;
            row.UnitAgdSource += " (one projection's, times " + std::to_string(*projections) + ")";
        }
    }
    return std::nullopt;
}

// The shares of the sweep's tube loading, where the unit gives one pulse per projection with
// its tube current and pulse width, and they are not all equal (within 1 %).
void ResolveProjectionShares(const RecordedExposure& e, ExposureKey& key, AuditRow& row)
{
    if (key.Projections < 2 || e.Pulses.size() != static_cast<std::size_t>(key.Projections))
        return;
    std::vector<double> loads;
    for (const RecordedPulse& p : e.Pulses) {
        if (!p.TubeCurrentMa || !p.WidthMs || *p.TubeCurrentMa * *p.WidthMs <= 0)
            return;
        loads.push_back(*p.TubeCurrentMa * *p.WidthMs);
    }
    const auto [low, high] = std::minmax_element(loads.begin(), loads.end());
    if (*high - *low <= 0.01 * *high)
        return;
    double total = 0;
    for (const double load : loads)
        total += load;
    for (const double load : loads)
        key.ProjectionShares.push_back(std::round(load / total * 1e4) / 1e4);
    row.AddNote("the sweep's loading shared by the pulses' tube current x pulse width");
}

// A stereo view: the tube's angle to the detector's normal, from the positioner's and the
// detector's angles, or the positioner's where the protocol names a stereo view.
void ResolveTubeAngle(const RecordedExposure& e, ExposureKey& key, AuditRow& row)
{
    std::optional<double> angle;
    if (e.PrimaryAngleDeg && e.DetectorAngleDeg && std::fabs(*e.PrimaryAngleDeg - *e.DetectorAngleDeg) >= 1.0) {
        angle = *e.PrimaryAngleDeg - *e.DetectorAngleDeg;
        row.SweepOrigin = "tube angle: Positioner Primary Angle - Detector Primary Angle";
    } else if (e.PrimaryAngleDeg && std::fabs(*e.PrimaryAngleDeg) >= 1.0 &&
               (Upper(e.Protocol).find("STEREO") != std::string::npos ||
                Upper(e.View).find("STEREO") != std::string::npos)) {
        angle = *e.PrimaryAngleDeg;
        row.SweepOrigin = "tube angle: Positioner Primary Angle of a stereo view";
    }
    if (!angle)
        return;
    row.TubeAngleDeg = std::round(*angle * 10) / 10;
    key.TubeAngleDeg = *row.TubeAngleDeg;
}

// The adipose shell, thinner where the breast leaves no room for the protocols' one.
int ResolveShell(int thicknessMm, const Conventions& c, AuditRow& row)
{
    const int interior = EngineLimits::leastMixtureMm;
    const int room = std::max(0, (thicknessMm - interior) / 2);
    if (c.ShellMm <= room || thicknessMm < EngineLimits::thicknessMm.lowest)
        return c.ShellMm;
    row.AddNote("thin breast: a " + std::to_string(room) + " mm shell instead of " + std::to_string(c.ShellMm) +
                " mm, leaving " + std::to_string(interior) + " mm inside");
    return room;
}

// Why the exposure is not computed, before any calculation is asked.
std::optional<Refusal> RecordRefusal(const JoinedExposure& joined, const Conventions& c)
{
    const RecordedExposure& e = joined.Merged;
    if (e.Synthesized2D) {
        return Refusal{RowStatus::NoExposureOfItsOwn,
                       "no exposure of its own: a 2D image synthesized from the sweep (its dose is the sweep's)"};
    }
    if (!e.NotBreastReason.empty())
        return Refusal{RowStatus::NotOfABreast, "not of a breast (" + e.NotBreastReason + "): not computed"};
    // No compression force with the paddle at no breast's thickness (none, 0 or beyond any
    // breast): a flat field or a phantom on the support. A breast of a unit that records a
    // force of 0 with a breast's thickness is computed.
    const bool noBreastThickness =
        !e.ThicknessMm || *e.ThicknessMm <= 0 || *e.ThicknessMm > EngineLimits::thicknessMm.highest;
    if (e.ForceN && *e.ForceN <= 0 && noBreastThickness) {
        return Refusal{
            RowStatus::NotOfABreast,
            "not of a breast (no compression force, " +
                (e.ThicknessMm ? "thickness " + ShortNumber(*e.ThicknessMm) + " mm" : std::string("no thickness")) +
                "): not computed"};
    }
    if (e.KermaMGy && *e.KermaMGy <= 0)
        return Refusal{RowStatus::ZeroKerma, "zero kerma: not computed (scout or test exposure)"};
    if (e.UnitAgdMGy && *e.UnitAgdMGy <= 0)
        return Refusal{RowStatus::ZeroDose, "zero dose: not computed (scout or test exposure)"};
    const std::vector<std::string> missing = MissingValues(e, joined.Images.empty());
    if (!missing.empty())
        return Refusal{RowStatus::Missing, "missing: " + JoinedWith(missing, ", ")};
    return std::nullopt;
}

}  // namespace

double KermaAtUpperSurface(double kermaAtReference, double thicknessMm, std::optional<double> sourceToReferenceMm,
                           double sidMm, double gapMm)
{
    if (sourceToReferenceMm) {
        const double d = *sourceToReferenceMm;
        return kermaAtReference * std::pow(d / (d + 42.0 - thicknessMm), 2);
    }
    return kermaAtReference * std::pow((sidMm - gapMm - 42.0) / (sidMm - gapMm - thicknessMm), 2);
}

AuditRow EvaluateExposure(const JoinedExposure& joined, const Conventions& c, const DoseFactorCalculator& calculator)
{
    const RecordedExposure& e = joined.Merged;
    const CalculationAbilities abilities = calculator.Abilities();
    AuditRow row;
    Identify(joined, row);
    ExposureKey key;
    key.Target = e.Target;
    key.Filters = ResolveFilters(e, c, row);
    ResolveGap(e, c, row);
    if (e.ThicknessMm) {
        row.ThicknessUsedMm = Whole(*e.ThicknessMm);
        ResolveGlandularity(e, c, row);
    }
    std::optional<Refusal> refusal = RecordRefusal(joined, c);
    if (!refusal && e.KermaMGy)
        refusal = ResolveKerma(joined, c, row);
    if (!refusal && (e.Tomosynthesis || e.Rotational)) {
        refusal = ResolveSweep(e, c, key, row);
        ResolveProjectionShares(e, key, row);
    } else if (!refusal)
        ResolveTubeAngle(e, key, row);
    if (refusal) {
        row.SetStatus(refusal->Kind, refusal->Text);
        return row;
    }
    // A sweep or an angled tube is computed in the breast scene, whose beam may take less.
    const bool scene = key.Projections > 1 || key.TubeAngleDeg != 0.0;
    CalculationAbilities beam = abilities;
    if (scene) {
        beam.Pulses = abilities.PulsesInScenes;
        beam.HvlMatching = abilities.HvlMatchingInScenes;
    }
    key.Kv = ResolveVoltage(e, beam, key, row);
    key.ThicknessMm = *row.ThicknessUsedMm;
    key.GlandularPercent = *row.GlandularPercent;
    key.SidMm = Whole(*row.SidMm);
    key.GapMm = Whole(*row.GapMm);
    key.ShellMm = ResolveShell(key.ThicknessMm, c, row);
    if (const auto refused = calculator.Refuses(key)) {
        row.SetStatus(refused->Kind, refused->Text);
        return row;
    }
    row.Key = key;
    if (c.MatchHvl && e.HvlMm && *e.HvlMm > 0) {
        if (beam.HvlMatching) {
            row.ModelledKey = key;
            row.Key->MatchHvlMm = std::round(*e.HvlMm * 1000) / 1000;
        } else {
            row.AddNote(scene ? "the beam as modelled: the breast scene's spectrum is not matched to the recorded HVL"
                              : "the beam as modelled: the dose library cannot match the recorded HVL");
        }
    }
    row.SetStatus(RowStatus::ToCompute, "to compute");
    return row;
}

}  // namespace audit
