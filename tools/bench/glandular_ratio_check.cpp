// The spectrum-averaged glandular-tissue ratio of tolvan-batch against its exact value:
// the engine's photon loops, instantiated with a deposit observer of this program, weight
// every deposit with mu_en,g / mu_en,mix at the energy of the photon that made it, so that
// sum(deposit x ratio) / sum(deposit) over the cells of the average (layers 5 ... N - 4 of
// the three regions) and of the maximum (layer 5 of the region with the largest dose) is
// the exact factor between the engine's doses and the glandular-tissue doses.
//
//   build/tools/bench/glandular_ratio_check [histories per case, default 1e7] [--limit PERCENT]
//
// Prints one line per case (beam, thickness, glandular fraction) with the exact ratios,
// the spectrum-averaged ones and their differences in per cent; the numbers go into the
// validation report. With --limit the exit status is 1 when a spectrum-averaged ratio is
// further than PERCENT from the exact one (CTest runs it so with few histories: the
// deposit-weighted ratio varies by under 0.1 % from run to run even then).

#include "tolvan/dose/glandular_tissue_inputs.hpp"
#include "tolvan/dose/glandular_tissue_ratio.hpp"

#include "tolvan/engine/photon_loops.hpp"
#include "tolvan/exchange/history_file.h"
#include "tolvan/exchange/phantom_file.h"
#include "tolvan/engine/run.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/exposure_conditions.hpp"
#include "tolvan/spectrum/spectrum_files.hpp"
#include "tolvan/testing/scratch_folder.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;
namespace engine = tolvan::engine;
namespace spectrum = tolvan::spectrum;

// What the observer adds up: sum of deposits and of deposits x ratio, per region and layer.
struct WeightedTally {
    const tolvan::dose::GlandularTissueInputs* ratioTables = nullptr;
    double deposit[engine::regions][engine::tallyLayers] = {};
    double weighted[engine::regions][engine::tallyLayers] = {};
};
WeightedTally observed;

// The same cells as scoreDeposit; the ratio at the photon's energy before the interaction.
struct RatioObserver {
    void operator()(float amount, const engine::Photon& photon) const
    {
        if (std::fabs(photon.x) > 4.0f)
            return;
        const int r = engine::regionOf(photon.y);
        if (r == 0)
            return;
        const int k = engine::layerOf(photon.z);
        const double ratio = tolvan::dose::glandularTissueRatioAt(*observed.ratioTables, photon.energy);
        observed.deposit[r - 1][k - 1] += amount;
        observed.weighted[r - 1][k - 1] += amount * ratio;
    }
};

const engine::PhotonLoop weightingLoop = [](const engine::PhotonLoopInputs& in, engine::RandomGenerator& rng,
                                            engine::Tallies& tallies, const engine::PairProgress& progress) {
    return engine::simulatePhotons<engine::LibraryMaths, RatioObserver>(in, rng, tallies, progress);
};

struct Beam {
    const char* name;
    spectrum::TargetMaterial target;
    const char* kv;
    const char* molybdenumMm;
    const char* rhodiumMm;
    const char* aluminiumMm;
};

struct ExactRatios {
    double average = 0.0;
    double max = 0.0;
};

ExactRatios exactFromTally(int layers)
{
    double deposit = 0.0, weighted = 0.0;
    for (int r = 0; r < engine::regions; ++r)
        for (int k = 5; k <= layers - 4; ++k) {
            deposit += observed.deposit[r][k - 1];
            weighted += observed.weighted[r][k - 1];
        }
    double maxDeposit = 0.0, maxWeighted = 0.0;
    for (int r = 0; r < engine::regions; ++r) {
        maxDeposit = std::max(maxDeposit, observed.deposit[r][4]);
        maxWeighted = std::max(maxWeighted, observed.weighted[r][4]);
    }
    return {weighted / deposit, maxWeighted / maxDeposit};
}

}  // namespace

int main(int argc, char** argv)
{
    const double histories = argc > 1 ? std::atof(argv[1]) : 1e7;
    const double limitPercent = argc > 3 && std::string(argv[2]) == "--limit" ? std::atof(argv[3]) : 0.0;
    bool withinLimit = true;
    const fs::path data = TOLVAN_DATA_DIR;
    const spectrum::DataTables tables = spectrum::LoadDataTables(data);
    const Beam beams[] = {
        {"Mo/Mo 28 kV", spectrum::TargetMaterial::Molybdenum, "28", "0.03", "0", "0"},
        {"Mo/Rh 30 kV", spectrum::TargetMaterial::Molybdenum, "30", "0", "0.025", "0"},
        {"W/Rh 30 kV", spectrum::TargetMaterial::Tungsten, "30", "0", "0.025", "0"},
    };
    std::printf("# beam\tthickness_mm\tglandular_percent\texact_average\tspectrum_average\tdiff_average_percent"
                "\texact_max\tspectrum_max\tdiff_max_percent\tair_kerma_weighted\tdiff_air_kerma_percent\n");
    for (const Beam& beam : beams) {
        spectrum::ExposureFields fields = spectrum::DefaultExposureFields(beam.target);
        fields.tubeVoltage = beam.kv;
        fields.molybdenum = beam.molybdenumMm;
        fields.rhodium = beam.rhodiumMm;
        fields.aluminium = beam.aluminiumMm;
        spectrum::SpectrumState state;
        spectrum::ComputeSpectrum(state, tables, beam.target, spectrum::ReadExposureConditions(fields));
        for (int thicknessMm : {20, 45}) {
            for (int glandIndex : {1, 5}) {
                const double thicknessCm = thicknessMm / 10.0;
                const tolvan::testing::ScratchFolder scratch("glandular-ratio");
                const fs::path& dir = scratch.path();
                for (const std::string name : {"MUs3.dat", "Breast_Muen.dat", "Ransu.ini"})
                    fs::copy_file(data / name, dir / name);
                fs::copy_file(data / engine::glandularFileName(glandIndex),
                              dir / engine::glandularFileName(glandIndex));
                spectrum::WriteSpectrumFile(state, dir / "B_SPCTL.dat");
                frontend::WritePhantomFile(dir, glandIndex, thicknessCm);
                frontend::WriteHistoryFile(dir, histories);

                const tolvan::dose::GlandularTissueInputs inputs =
                    tolvan::dose::glandularTissueInputsFrom(data, state, glandIndex, thicknessCm);
                observed = WeightedTally{};
                observed.ratioTables = &inputs;
                std::ostringstream console;
                engine::runEngine(dir, console, weightingLoop);

                const ExactRatios exact = exactFromTally(thicknessMm);
                const tolvan::dose::GlandularTissueRatios averaged = tolvan::dose::spectrumAveragedRatios(inputs);
                const auto percent = [](double value, double reference) { return 100.0 * (value / reference - 1.0); };
                std::printf("%s\t%d\t%d\t%.5f\t%.5f\t%+.3f\t%.5f\t%.5f\t%+.3f\t%.5f\t%+.3f\n", beam.name, thicknessMm,
                            10 * glandIndex, exact.average, averaged.averageDose,
                            percent(averaged.averageDose, exact.average), exact.max, averaged.maxDose,
                            percent(averaged.maxDose, exact.max), averaged.airKermaWeighted,
                            percent(averaged.airKermaWeighted, exact.average));
                std::fflush(stdout);
                if (limitPercent > 0.0 &&
                    (std::fabs(percent(averaged.averageDose, exact.average)) > limitPercent ||
                     std::fabs(percent(averaged.maxDose, exact.max)) > limitPercent))
                    withinLimit = false;
            }
        }
    }
    return withinLimit ? 0 : 1;
}
