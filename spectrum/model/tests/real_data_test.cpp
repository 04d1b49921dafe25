// Checks with the supplied MUs3.dat and Mo-STP.dat against published beam
// qualities; skipped where the data folder does not hold them yet.
#include <filesystem>
#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fixture_tables.hpp"
#include "reference_spectrum.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/half_value_layer.hpp"

namespace tolvan::spectrum {
namespace {

const std::optional<DataTables>& RealTables()
{
    static const std::optional<DataTables> tables = []() -> std::optional<DataTables> {
        const std::filesystem::path data = TOLVAN_DATA_DIR;
        if (!std::filesystem::exists(data / "MUs3.dat") || !std::filesystem::exists(data / "Mo-STP.dat")) {
            return std::nullopt;
        }
        return LoadDataTables(data);
    }();
    return tables;
}

#define REQUIRE_REAL_TABLES()                                                                                          \
    if (!RealTables())                                                                                                 \
    GTEST_SKIP() << "no MUs3.dat and Mo-STP.dat in " TOLVAN_DATA_DIR

SpectrumState DefaultRun(TargetMaterial target)
{
    SpectrumState state;
    ComputeSpectrum(state, *RealTables(), target, ReadExposureConditions(DefaultExposureFields(target)));
    return state;
}

// 30 kV Mo/Mo with 0.03 mm Mo, 0.8 mm Be, 1.5 mm polycarbonate and 60 cm of
// air: measured first half-value layers of such beams lie at about 0.3 to
// 0.4 mm Al (e.g. the Mo/Mo 28-30 kV qualities of the European guidelines
// and the AAPM reports).
TEST(RealData, DefaultMolybdenumBeamHasAPublishedHalfValueLayer)
{
    REQUIRE_REAL_TABLES();
    SpectrumState state = DefaultRun(TargetMaterial::Molybdenum);
    const auto hvl = ComputeHalfValueLayer(state, *RealTables());
    ASSERT_TRUE(hvl.has_value());
    RecordProperty("HalfValueLayer_mmAl", std::to_string(*hvl));
    std::printf("default molybdenum beam: HVL = %.4f mm Al\n", *hvl);
    EXPECT_GE(*hvl, 0.30);
    EXPECT_LE(*hvl, 0.40);
}

// The Mo K-alpha line at 17.4 keV is the highest point of a Mo/Mo spectrum.
TEST(RealData, MolybdenumSpectrumPeaksAtTheKAlphaLine)
{
    REQUIRE_REAL_TABLES();
    const SpectrumState state = DefaultRun(TargetMaterial::Molybdenum);
    EXPECT_EQ(state.ReferenceMaximum, state.SpectrumTable[1][87]);
}

class RealDataRun : public ::testing::TestWithParam<TargetMaterial> { };

TEST_P(RealDataRun, EqualsThePlainLoopAndFallsFromColumn1To15)
{
    REQUIRE_REAL_TABLES();
    const SpectrumState state = DefaultRun(GetParam());
    const AngleEnergyTable expected = testing::ReferenceSpectrum(
        *RealTables(), GetParam(), ReadExposureConditions(DefaultExposureFields(GetParam())));
    EXPECT_EQ(state.SpectrumTable, expected);
    for (int i = 2; i < 150; ++i) {
        if (state.SpectrumTable[1][i] == 0.0)
            continue;
        for (int c = 1; c < kAngleColumnCount; ++c) {
            EXPECT_LT(state.SpectrumTable[c + 1][i], state.SpectrumTable[c][i]) << "bin " << i << ", column " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, RealDataRun, ::testing::Values(TargetMaterial::Molybdenum, TargetMaterial::Tungsten),
                         testing::TargetName);

}  // namespace
}  // namespace tolvan::spectrum
