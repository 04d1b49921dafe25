#pragma once
// The dose-factor calculator on the dose library, in process: each distinct exposure is a
// dose calculation of the unit's geometry (SID, gap, shell, any thickness from 9 to 110 mm
// and glandularity from 0 to 100 %), or of a sweep or an angled tube in the semicircular
// breast scene on the same beam, whose shards are tolvan-engine processes; the shards of
// every exposure of a round, slab and scene, run side by side on the shard runner, the
// cores shared among them, and end with the audit (a parent-death signal; an interrupt stops
// them and removes their folders). Its figure is the glandular-tissue AGD per incident air kerma with its
// standard error over the shards; every shard's generator state derives from the installed
// state and the exposure's key and round, so results and cache are reproducible. Where the
// standard error is above the target, a further round runs the histories the error asks for
// (it falls with their square root), and the rounds are combined, weighted by their
// histories.

#include "tolvan/audit/dose_factor_calculator.hpp"

#include "tolvan/dose/dose_command.hpp"
#include "tolvan/dose/request.hpp"

#include <filesystem>
#include <functional>

namespace tolvan::audit {

struct EngineRunOptions {
    double histories = 2e6;  // per exposure, first round
    int shards = 10;         // independent runs, for the standard error
    double targetRelativeError = 0.01;
    int maxRounds = 6;  // further rounds with more histories until the target is met
    int jobs = 1;       // engines at once, in all
};

// One exposure's run of a round: its key, the histories and the round's index.
struct RoundRun {
    const ExposureKey* key = nullptr;
    double histories = 0;
    int round = 0;
};

// Runs a round's calculations, each giving its factor (with the histories run) or its
// Failure; the rounds around it are roundsToTargetError's.
using RoundRunner = std::function<std::vector<DoseFactor>(const std::vector<RoundRun>& runs)>;

// The factors of `keys`, each from rounds of `run` until its relative standard error is at
// most the target or the rounds run out (then its Note says so).
std::vector<DoseFactor> roundsToTargetError(const std::vector<ExposureKey>& keys, const EngineRunOptions& options,
                                            const RoundRunner& run, const std::function<void(double)>& onProgress);

// What the dose library computes today.
CalculationAbilities doseLibraryAbilities();

class EngineDoseCalculator : public DoseFactorCalculator {
public:
    // `program`: the executable that computes the spectra and writes the jobs (this one),
    // for the calculator's version.
    EngineDoseCalculator(tolvan::dose::Installation setup, const std::filesystem::path& program,
                         EngineRunOptions options);
    std::string version() const override { return version_; }
    CalculationAbilities abilities() const override;
    std::vector<DoseFactor> compute(const std::vector<ExposureKey>& keys,
                                    const std::function<void(double)>& onProgress) override;

    // The dose request of `key`: the unit's beam, breast and geometry, `histories` in `shards`.
    static tolvan::dose::DoseOptions doseOptionsOf(const ExposureKey& key, double histories, int shards);
    // A sweep or an angled tube: computed in the semicircular breast scene, in `shards` on
    // states of the key's and round's seed.
    static bool inScene(const ExposureKey& key);
    static tolvan::dose::DoseOptions sceneOptionsOf(const ExposureKey& key, double histories, int shards, int round);

private:
    // A round's calculations, slab and breast scene, their shards side by side.
    std::vector<DoseFactor> runRound(const std::vector<RoundRun>& runs) const;
    tolvan::dose::Installation setup_;
    EngineRunOptions options_;
    std::string version_;
};

}  // namespace tolvan::audit
