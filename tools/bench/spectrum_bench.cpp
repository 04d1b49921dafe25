// The work of the spectrum window's X-ray Spectrum button without the
// drawing: ComputeSpectrum and the half-value layer at 50 kV (the longest
// run: 249 bins with up to 250 electron steps, 15 columns). Uses the
// supplied MUs3.dat and Mo-STP.dat when present, otherwise smooth made-up
// tables of the same size (the time hardly depends on the numbers).
#include <cmath>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/half_value_layer.hpp"

namespace {

using namespace tolvan::spectrum;

DataTables madeUpTables()
{
    DataTables t;
    auto& a = t.attenuation;
    for (int i = 1; i <= kEnergyBinCount; ++i) {
        const double e3 = std::pow(BinEnergy(i), 3);
        a.MuMo[i] = 10.22 * (160000 / e3 + 0.2);
        a.MuRh[i] = 12.41 * (180000 / e3 + 0.2);
        a.MuAl[i] = 2.699 * (27000 / e3 + 0.17);
        a.MuBe[i] = 1.848 * (500 / e3 + 0.15);
        a.MuAir[i] = 0.001205 * (5000 / e3 + 0.15);
        a.MuEnAir[i] = 4500 / e3 + 0.02;
        a.MuPC[i] = 1.2 * (3000 / e3 + 0.17);
        a.MuW[i] = 19.3 * (250000 / e3 + 0.3);
    }
    for (int k = 0; k < kStoppingPowerRowCount; ++k) {
        const double e = 0.5 * std::pow(120.0, k / 19.0);
        t.StoppingPowerTable[k] = {e, 30.0 * std::pow(e, -0.75)};
    }
    return t;
}

const DataTables& tables()
{
    static const DataTables tables = [] {
        const std::filesystem::path data = TOLVAN_DATA_DIR;
        if (std::filesystem::exists(data / "MUs3.dat") && std::filesystem::exists(data / "Mo-STP.dat")) {
            return LoadDataTables(data);
        }
        return madeUpTables();
    }();
    return tables;
}

void spectrumAndHalfValueLayer(benchmark::State& bench, TargetMaterial target)
{
    ExposureFields fields = DefaultExposureFields(target);
    fields.tubeVoltage = "50";
    const ExposureConditions conditions = ReadExposureConditions(fields);
    SpectrumState state;
    for (auto _ : bench) {
        ComputeSpectrum(state, tables(), target, conditions);
        benchmark::DoNotOptimize(ComputeHalfValueLayer(state, tables()));
    }
}

void BM_Molybdenum50kV(benchmark::State& bench)
{
    spectrumAndHalfValueLayer(bench, TargetMaterial::Molybdenum);
}
void BM_Tungsten50kV(benchmark::State& bench)
{
    spectrumAndHalfValueLayer(bench, TargetMaterial::Tungsten);
}

BENCHMARK(BM_Molybdenum50kV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tungsten50kV)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
