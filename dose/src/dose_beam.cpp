#include "tolvan/dose/dose_beam.hpp"

#include "tolvan/format/number_pattern.hpp"
#include "tolvan/format/numeric_value.hpp"

#include <charconv>
#include <cmath>

namespace tolvan::dose {

namespace spectrum = tolvan::spectrum;

namespace {

double millimetres(const std::string& text)
{
    return tolvan::format::NumericValue(text);
}

std::string shortestText(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A number wholly given (no trailing text), or NaN.
double wholeNumber(const std::string& text)
{
    double value = std::nan("");
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end ? value : std::nan("");
}

std::string withSign(double value, const char* pattern)
{
    return (value >= 0.0 ? "+" : "") + tolvan::format::FormatNumber(value, pattern);
}

}  // namespace

bool windowBeam(const DoseOptions& options)
{
    const BeamOptions& b = options.beam;
    return options.target != spectrum::TargetMaterial::Rhodium && millimetres(options.silverMm) == 0.0 &&
        millimetres(b.copperMm) == 0.0 && millimetres(b.tinMm) == 0.0 && b.pulses.empty() && !b.matchHvlMm;
}

spectrum::Beam beamOf(const DoseOptions& options)
{
    spectrum::Beam beam;
    beam.target = options.target;
    beam.conditions = spectrum::ReadExposureConditions(options.exposure);
    // mm to cm, as the window's filter fields
    beam.conditions.silver = millimetres(options.silverMm) * 0.1;
    beam.conditions.copper = millimetres(options.beam.copperMm) * 0.1;
    beam.conditions.tin = millimetres(options.beam.tinMm) * 0.1;
    beam.pulses = options.beam.pulses;
    return beam;
}

DoseBeamSpectrum computeDoseBeam(const spectrum::DataTables& tables, const DoseOptions& options,
                                 const spectrum::BeamGeometry& geometry, int angleColumns)
{
    const spectrum::Beam beam = beamOf(options);
    if (!options.beam.matchHvlMm)
        return {spectrum::computeBeamSpectrum(tables, beam, geometry, angleColumns), std::nullopt};
    try {
        spectrum::MatchedBeam matched =
            spectrum::matchHalfValueLayer(tables, beam, geometry, angleColumns, *options.beam.matchHvlMm);
        return {std::move(matched.spectrum), matched.match};
    } catch (const spectrum::UnreachableHalfValueLayer& error) {
        throw UsageError("--match-hvl " + shortestText(*options.beam.matchHvlMm) + ": " + error.what());
    }
}

std::string targetSymbol(spectrum::TargetMaterial target)
{
    switch (target) {
    case spectrum::TargetMaterial::Molybdenum:
        return "Mo";
    case spectrum::TargetMaterial::Rhodium:
        return "Rh";
    case spectrum::TargetMaterial::Tungsten:
        break;
    }
    return "W";
}

std::string targetOptionName(spectrum::TargetMaterial target)
{
    std::string name = targetSymbol(target);
    name[0] = static_cast<char>(name[0] - 'A' + 'a');
    return name;
}

std::vector<spectrum::TubePulse> pulseListOf(const std::string& option, const std::string& text)
{
    const std::string form = ": give each pulse as KV:MAS, separated by commas (e.g. 28:40,29:20), with a tube "
                             "voltage from 15 to 50 kV and a current-time product above 0";
    std::vector<spectrum::TubePulse> pulses;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos)
            throw UsageError(option + " " + text + form);
        const double kv = wholeNumber(item.substr(0, colon));
        const double mas = wholeNumber(item.substr(colon + 1));
        if (!spectrum::TubeVoltageAccepted(kv) || !(mas > 0.0) || !std::isfinite(mas)) {
            throw UsageError(option + " " + text + ": pulse " + std::to_string(pulses.size() + 1) + " (" + item + ")" +
                             form);
        }
        pulses.push_back({kv, mas});
        start = comma + 1;
    }
    return pulses;
}

std::string exposureText(const DoseOptions& options)
{
    const auto& e = options.exposure;
    const std::string voltage = options.beam.pulses.empty() ? e.tubeVoltage + " kV" : "pulses below";
    std::string filters = "Be " + e.beryllium + " mm, Al " + e.aluminium + " mm, Mo " + e.molybdenum + " mm, Rh " +
        e.rhodium + " mm, Ag " + options.silverMm + " mm";
    for (const auto& [symbol, mm] : {std::pair{"Cu", &options.beam.copperMm}, std::pair{"Sn", &options.beam.tinMm}})
        if (millimetres(*mm) != 0.0)
            filters += std::string(", ") + symbol + " " + *mm + " mm";
    return "Exposure: " + targetSymbol(options.target) + " target, " + voltage + ", target angle " + e.targetAngle +
        " deg, tube tilt " + e.tubeTiltAngle + " deg; " + filters + "; polycarbonate plate " + e.compressionPlate +
        " cm\n";
}

tolvan::json::Json beamConditionsJson(const DoseOptions& options)
{
    const auto& e = options.exposure;
    const auto number = [](const std::string& text) { return tolvan::format::NumericValue(text); };
    tolvan::json::Json conditions;
    conditions["target"] = targetOptionName(options.target);
    conditions["kv"] = number(e.tubeVoltage);
    conditions["target_angle_deg"] = number(e.targetAngle);
    conditions["tilt_deg"] = number(e.tubeTiltAngle);
    conditions["be_mm"] = number(e.beryllium);
    conditions["al_mm"] = number(e.aluminium);
    conditions["mo_mm"] = number(e.molybdenum);
    conditions["rh_mm"] = number(e.rhodium);
    conditions["ag_mm"] = number(options.silverMm);
    conditions["cu_mm"] = number(options.beam.copperMm);
    conditions["sn_mm"] = number(options.beam.tinMm);
    conditions["plate_cm"] = number(e.compressionPlate);
    return conditions;
}

std::string beamText(const DoseOptions& options, const std::optional<spectrum::HalfValueLayerMatch>& match)
{
    std::string text;
    if (!options.beam.pulses.empty()) {
        text += "Pulses:";
        for (std::size_t k = 0; k < options.beam.pulses.size(); ++k) {
            const spectrum::TubePulse& p = options.beam.pulses[k];
            text +=
                (k ? ", " : " ") + shortestText(p.tubeVoltage) + " kV " + shortestText(p.currentTimeProduct) + " mAs";
        }
        text += " (the pulses' spectra summed by their current-time products)\n";
    }
    if (match) {
        text += "HVL matched to the unit's " + tolvan::format::FormatNumber(match->measuredMm, "0.000") +
            " mm Al: " + withSign(match->addedAluminiumMm, "0.000") + " mm Al added to the beam (as modelled " +
            tolvan::format::FormatNumber(match->modelledMm, "0.000") + " mm Al; " +
            std::to_string(match->halfValueLayerRuns) + " spectra tried)\n";
    }
    return text;
}

void addBeamJson(tolvan::json::Json& conditions, const DoseOptions& options)
{
    tolvan::json::Json pulses = tolvan::json::Json::array();
    for (const spectrum::TubePulse& p : options.beam.pulses)
        pulses.push_back({p.tubeVoltage, p.currentTimeProduct});
    conditions["pulses"] = pulses;
}

void addHalfValueLayerMatchJson(tolvan::json::Json& json, const std::optional<spectrum::HalfValueLayerMatch>& match)
{
    if (!match) {
        json["hvl_match"] = nullptr;
        return;
    }
    tolvan::json::Json m;
    m["measured_mm_al"] = match->measuredMm;
    m["modelled_mm_al"] = match->modelledMm;
    m["matched_mm_al"] = match->matchedMm;
    m["added_al_mm"] = match->addedAluminiumMm;
    m["spectra_tried"] = match->halfValueLayerRuns;
    json["hvl_match"] = m;
}

}  // namespace tolvan::dose
