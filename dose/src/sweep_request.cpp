#include "tolvan/dose/sweep_request.hpp"

#include "tolvan/dose/request.hpp"

namespace tolvan::dose {
namespace {

using tolvan::engine::SweepField;

std::string optionOf(SweepField field)
{
    switch (field) {
    case SweepField::projections:
        return "--projections";
    case SweepField::arc:
        return "--arc";
    case SweepField::angles:
        return "--angles";
    case SweepField::shares:
        return "--shares";
    case SweepField::axisHeight:
        return "--axis-height";
    }
    return "--projections";
}

}  // namespace

bool SweepOptions::given() const
{
    return projections || arcDeg || axisHeightMm || !anglesDeg.empty() || !shares.empty();
}

tolvan::engine::Sweep sweepOf(const SweepOptions& options, double sourceHeightMm, const tolvan::engine::Sweep& given)
{
    try {
        tolvan::engine::Sweep sweep;
        if (!options.anglesDeg.empty()) {
            if (options.arcDeg) {
                throw UsageError("--arc and --angles exclude each other (the angles are the sweep)");
            }
            if (options.projections && *options.projections != static_cast<int>(options.anglesDeg.size())) {
                throw UsageError("--projections " + std::to_string(*options.projections) + ": --angles gives " +
                                 std::to_string(options.anglesDeg.size()) + " angles");
            }
            sweep.anglesDeg = options.anglesDeg;
        } else if (options.projections) {
            if (!options.arcDeg && *options.projections != 1) {
                throw UsageError("--projections " + std::to_string(*options.projections) +
                                 ": the sweep's arc is missing (--arc DEG, 0 to 60, or --angles)");
            }
            sweep = tolvan::engine::evenSweep(*options.projections, options.arcDeg.value_or(0.0));
        } else if (options.arcDeg) {
            throw UsageError("--arc: the number of projections is missing (--projections N, 1 to 60)");
        } else {
            sweep = given;
        }
        sweep.shares = options.shares.empty() && sweep.anglesDeg == given.anglesDeg ? given.shares : options.shares;
        sweep.axisHeightMm = options.axisHeightMm.value_or(given.axisHeightMm);
        tolvan::engine::checkSweep(sweep, sourceHeightMm);
        return sweep;
    } catch (const tolvan::engine::SweepError& e) {
        throw UsageError(optionOf(e.field()) + ": " + e.what());
    }
}

}  // namespace tolvan::dose
