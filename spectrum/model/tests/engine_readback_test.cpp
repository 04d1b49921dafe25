// The dose engine's own reader takes back what WriteSpectrumFile writes.
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include "fixture_tables.hpp"
#include "tolvan/engine/input_files.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/spectrum_files.hpp"

namespace tolvan::spectrum {
namespace {

namespace fs = std::filesystem;

// One run. The energy bins are 0.2 keV wide, so a 30 kV spectrum ends at row 30 / 0.2 = 150.
struct ReadbackCase {
    const char* name;
    TargetMaterial target;
    const char* kv;
    int lastEnergyRow;  // 5 x V
};

// GoogleTest prints a parameter through this operator; without it a failure would show the struct
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const ReadbackCase& c)
{
    return os << c.name;
}

class EngineReadback : public ::testing::TestWithParam<ReadbackCase> { };

TEST_P(EngineReadback, ReadsTheRelativeFluenceAndEndsAt5TimesV)
{
    const ReadbackCase& rc = GetParam();
    // Static, so that the runs share one set of tables within a process.
    static const DataTables tables = testing::FixtureTables();
    ExposureFields fields = DefaultExposureFields(rc.target);
    fields.tubeVoltage = rc.kv;
    SpectrumState state;
    ComputeSpectrum(state, tables, rc.target, ReadExposureConditions(fields));

    const tolvan::testing::ScratchFolder folder;
    WriteSpectrumFile(state, folder.path() / "B_SPCTL.dat");
    const tolvan::engine::Spectrum read = tolvan::engine::readSpectrum(folder.path() / "B_SPCTL.dat");

    EXPECT_EQ(read.lastEnergyRow, rc.lastEnergyRow);
    for (int c = 1; c <= kAngleColumnCount; ++c) {
        for (int i = 1; i <= kEnergyBinCount; ++i) {
            double expected = state.SpectrumTable[c][i] / state.ReferenceMaximum;
            // The file is expected to hold zero for such tiny values. A negative bin also meets
            // this condition and must come back as zero.
            if (expected <= 1e-99)
                expected = 0.0;
            // Six significant digits in the file, a float in the engine.
            EXPECT_NEAR(read.weight[c - 1][i - 1], expected, 5e-6 * expected + 1e-30)
                << "column " << c << ", bin " << i;
        }
    }
}

// 50 kV reaches row 250, the end of the energy grid, while 15 kV leaves most rows above the
// spectrum's end.
INSTANTIATE_TEST_SUITE_P(Runs, EngineReadback,
                         ::testing::Values(ReadbackCase{"Mo30kV", TargetMaterial::Molybdenum, "30", 150},
                                           ReadbackCase{"W50kV", TargetMaterial::Tungsten, "50", 250},
                                           ReadbackCase{"Mo15kV", TargetMaterial::Molybdenum, "15", 75}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvan::spectrum
