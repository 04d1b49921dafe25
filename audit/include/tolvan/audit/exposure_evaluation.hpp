#pragma once
// The conventions of real units, applied to one joined exposure: which values the dose
// calculation takes, where each came from, and whether the exposure can be computed.

#include "tolvan/audit/audit_row.hpp"
#include "tolvan/audit/dose_factor_calculator.hpp"
#include "tolvan/audit/exposure_join.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvan::audit {

// A unit's tomosynthesis sweep from a table of units.
struct UnitSweep {
    int projections = 0;
    double sweepDeg = 0.0;  // first to last projection
    std::string source;     // the table's row and its published source
};

// What the audit assumes where a unit records nothing, and what it declares.
struct Conventions {
    std::optional<int> glandularPercent;  // --glandular: instead of the typical glandularity
    // --use-fibroglandular-share: a recorded "Percent Fibroglandular Tissue" (a share of
    // dense area or volume) taken for the glandularity by weight; by default only listed.
    bool useFibroglandularShare = false;
    double assumedGapMm = 20.0;  // breast support to image plane, when not recorded
    int shellMm = 5;             // the protocols' adipose shell
    // Typical filter thicknesses (mm) when a unit records the material only.
    double molybdenumMm = 0.030;
    double rhodiumOnMolybdenumMm = 0.025;
    double rhodiumOnTungstenMm = 0.050;
    double silverMm = 0.050;
    double aluminiumMm = 0.7;
    // EntranceDoseInmGy is the incident air kerma at the upper surface without backscatter,
    // unless declared to be at the 4.2 cm breast reference point.
    bool entranceDoseAt42mm = false;
    // The beam matched to the unit's recorded HVL where there is one (--no-hvl-match: off);
    // the row gives the modelled beam's figures beside.
    bool matchHvl = true;
    // Units whose tomosynthesis events give the kerma and the AGD of one projection
    // (--one-projection-dose TEXT: a manufacturer, or a manufacturer and model, as recorded).
    std::vector<std::string> oneProjectionUnits;
    // The sweep of a unit that does not record it: its projections and angular range by
    // manufacturer and model, with the source; none for a unit the table does not hold.
    std::function<std::optional<UnitSweep>(const std::string& manufacturer, const std::string& model)> sweepOfUnit;
};

// The row for `joined`: everything but the system's dose. Key is set when the exposure
// is to be computed (and modelledKey too where the beam is matched to the unit's HVL);
// otherwise Outcome and Status say why not. `calculator` says what can be computed.
AuditRow evaluateExposure(const JoinedExposure& joined, const Conventions& conventions,
                          const DoseFactorCalculator& calculator);

// The incident air kerma at the upper surface of a breast of `thicknessMm` from a kerma
// at the 4.2 cm breast reference point: with the recorded source-to-reference distance,
// K = K_RP (d_RP / (d_RP + 42 mm - T))^2, else K = K_RP ((SID - g - 42 mm) / (SID - g - T))^2.
double kermaAtUpperSurface(double kermaAtReference, double thicknessMm, std::optional<double> sourceToReferenceMm,
                           double sidMm, double gapMm);

}  // namespace tolvan::audit
