#pragma once
// The spectrum model's beam of a dose request: target, filters, pulses and, where asked, the
// half-value layer matched by added aluminium.

#include "tolvan/dose/request.hpp"

#include "tolvan/json/json.hpp"
#include "tolvan/spectrum/beam_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/geometry_spectrum.hpp"

#include <optional>
#include <string>

namespace tolvan::dose {

// True where the request needs nothing beyond the spectrum window's beam: a molybdenum or
// tungsten target, no silver, copper or tin, one pulse, no HVL to match.
bool windowBeam(const DoseOptions& options);

// The request's beam: the window's fields read as the window reads them, the silver,
// copper and tin filters (mm to cm) and the pulses.
tolvan::spectrum::Beam beamOf(const DoseOptions& options);

struct DoseBeamSpectrum {
    tolvan::spectrum::GeometrySpectrum spectrum;
    std::optional<tolvan::spectrum::HalfValueLayerMatch> match;  // with --match-hvl
};

// The beam's spectrum over the geometry's columns, matched to --match-hvl where given.
// Throws UsageError naming --match-hvl and the reachable range where the HVL cannot be
// reached, tolvan::spectrum::SpectrumError as computeBeamSpectrum does.
DoseBeamSpectrum computeDoseBeam(const tolvan::spectrum::DataTables& tables, const DoseOptions& options,
                                 const tolvan::spectrum::BeamGeometry& geometry, int angleColumns);

// "Mo", "Rh" or "W"; and "mo", "rh" or "w" as the option and JSON spell it.
std::string targetSymbol(tolvan::spectrum::TargetMaterial target);
std::string targetOptionName(tolvan::spectrum::TargetMaterial target);

// The pulse list of --pulses: "KV:MAS,KV:MAS,..." with every voltage from 15 to 50 kV and
// every current-time product above 0. Throws UsageError naming `option` and the ranges.
std::vector<tolvan::spectrum::TubePulse> pulseListOf(const std::string& option, const std::string& text);

// The report's line of the exposure: target, voltage (or "pulses below"), angles, every
// filter (Cu and Sn where given) and the plate, ending in a line break.
std::string exposureText(const DoseOptions& options);

// JSON: the conditions' beam: "target", "kv", "target_angle_deg", "tilt_deg", the filters
// ("be_mm" ... "sn_mm") and "plate_cm".
tolvan::json::Json beamConditionsJson(const DoseOptions& options);

// The lines the report adds for the beam: the pulses and the HVL matching (empty where
// neither was asked), each ending in a line break.
std::string beamText(const DoseOptions& options, const std::optional<tolvan::spectrum::HalfValueLayerMatch>& match);

// JSON: the conditions' "pulses" ([[kV, mAs], ...], empty for one pulse at "kv"), and the
// report's "hvl_match" ({"measured_mm_al", "modelled_mm_al", "matched_mm_al",
// "added_al_mm", "spectra_tried"}, null without --match-hvl).
void addBeamJson(tolvan::json::Json& conditions, const DoseOptions& options);
void addHalfValueLayerMatchJson(tolvan::json::Json& json,
                                const std::optional<tolvan::spectrum::HalfValueLayerMatch>& match);

}  // namespace tolvan::dose
