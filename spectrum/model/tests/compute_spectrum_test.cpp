#include "tolvan/spectrum/compute_spectrum.hpp"

#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "fixture_tables.hpp"
#include "reference_spectrum.hpp"
#include "tolvan/spectrum/spectrum_error.hpp"
#include "tolvan/spectrum/stopping_power.hpp"

namespace tolvan::spectrum {
namespace {

using testing::FixtureTables;

const DataTables& Tables()
{
    static const DataTables tables = FixtureTables();
    return tables;
}

ExposureConditions Conditions(TargetMaterial target, const char* kv, const char* mo = nullptr, const char* rh = nullptr)
{
    ExposureFields f = DefaultExposureFields(target);
    f.tubeVoltage = kv;
    if (mo)
        f.molybdenum = mo;
    if (rh)
        f.rhodium = rh;
    return ReadExposureConditions(f);
}

struct RunCase {
    const char* name;
    TargetMaterial target;
    const char* kv;
    const char* mo;  // Combo1 text, nullptr for the target's default
    const char* rh;  // Combo2 text
    int highestBin;  // largest integer not above 5 V
};

std::ostream& operator<<(std::ostream& os, const RunCase& c)
{
    return os << c.name;
}

class SpectrumRun : public ::testing::TestWithParam<RunCase> {
protected:
    void SetUp() override
    {
        const RunCase& c = GetParam();
        conditions_ = Conditions(c.target, c.kv, c.mo, c.rh);
        ComputeSpectrum(state_, Tables(), c.target, conditions_);
    }
    ExposureConditions conditions_;
    SpectrumState state_;
};

const RunCase kRuns[] = {
    {"MoDefaults30kV", TargetMaterial::Molybdenum, "30", nullptr, nullptr, 150},
    {"WDefaults30kV", TargetMaterial::Tungsten, "30", nullptr, nullptr, 150},
    {"Mo27_7kV", TargetMaterial::Molybdenum, "27.7", nullptr, nullptr, 138},
    {"W27_7kV", TargetMaterial::Tungsten, "27.7", nullptr, nullptr, 138},
    {"Mo15kVNoFilter", TargetMaterial::Molybdenum, "15", "0", "0", 75},
    {"Mo15kVMoFilter", TargetMaterial::Molybdenum, "15", nullptr, nullptr, 75},
    {"Mo18kVRhFilter", TargetMaterial::Molybdenum, "18", "0", "0.025", 90},
    {"Mo50kV", TargetMaterial::Molybdenum, "50", nullptr, nullptr, 250},
    {"W50kV", TargetMaterial::Tungsten, "50", nullptr, nullptr, 250},
};

INSTANTIATE_TEST_SUITE_P(Runs, SpectrumRun, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// The model shares the electron steps of a bin among the columns; every
// value must still be bit for bit what the plain step-by-step loop gives.
TEST_P(SpectrumRun, EqualsThePlainLoopBitForBit)
{
    const AngleEnergyTable expected = testing::ReferenceSpectrum(Tables(), GetParam().target, conditions_);
    for (int c = 1; c <= kAngleColumnCount; ++c) {
        for (int i = 1; i <= kEnergyBinCount; ++i) {
            ASSERT_EQ(state_.SpectrumTable[c][i], expected[c][i]) << "column " << c << ", bin " << i;
        }
    }
}

TEST_P(SpectrumRun, FillsBins2ToTheHighestBinAndOnlyTheLineBinsAboveIt)
{
    const int imax = GetParam().highestBin;
    EXPECT_EQ(HighestBin(conditions_.tubeVoltage), imax);
    const bool mo = GetParam().target == TargetMaterial::Molybdenum;
    for (int c = 1; c <= kAngleColumnCount; ++c) {
        EXPECT_EQ(state_.SpectrumTable[c][1], 0.0) << "column " << c;
        // The highest bin's energy does not exceed V, so it gets at least one term.
        EXPECT_GT(state_.SpectrumTable[c][imax], 0.0) << "column " << c;
        for (int i = imax + 1; i <= kEnergyBinCount; ++i) {
            const bool lineBin = i == 87 || i == 98 || i == 100;
            if (mo && lineBin) {
                EXPECT_LT(state_.SpectrumTable[c][i], 0.0) << "column " << c << ", bin " << i;
            } else {
                EXPECT_EQ(state_.SpectrumTable[c][i], 0.0) << "column " << c << ", bin " << i;
            }
        }
    }
}

TEST_P(SpectrumRun, ReferenceMaximumIsTheLargestValueOfColumn1)
{
    double largest = 0.0;
    for (int i = 2; i <= GetParam().highestBin; ++i)
        largest = std::fmax(largest, state_.SpectrumTable[1][i]);
    EXPECT_GT(largest, 0.0);
    EXPECT_EQ(state_.ReferenceMaximum, largest);
    EXPECT_EQ(state_.TubeVoltage, conditions_.tubeVoltage);
}

// Tungsten has no characteristic lines in this model: its line bins lie on
// the smooth bremsstrahlung curve (the fixture has no absorption edge there).
TEST(ComputeSpectrum, TungstenAddsNothingToTheLineBins)
{
    SpectrumState state;
    ComputeSpectrum(state, Tables(), TargetMaterial::Tungsten, Conditions(TargetMaterial::Tungsten, "30"));
    SpectrumState mo;
    ComputeSpectrum(mo, Tables(), TargetMaterial::Molybdenum, Conditions(TargetMaterial::Molybdenum, "30"));
    for (int c : {1, 6, 15}) {
        for (int bin : {87, 98, 100}) {
            const auto& w = state.SpectrumTable[c];
            const double neighbours = 0.5 * (w[bin - 1] + w[bin + 1]);
            EXPECT_NEAR(w[bin] / neighbours, 1.0, 0.01) << "tungsten column " << c << ", bin " << bin;
            const auto& m = mo.SpectrumTable[c];
            EXPECT_GT(m[bin] / (0.5 * (m[bin - 1] + m[bin + 1])), 1.2) << "molybdenum column " << c << ", bin " << bin;
        }
    }
}

// Below the line threshold the line terms are negative, and below 17.4 kV
// the line bins lie above the filled range and hold the line term alone:
// fraction x R x N, N the column total of bins 2..75.
struct LineCase {
    const char* name;
    const char* mo;
    const char* rh;
    double ratio;            // R
    double fractions[3][2];  // bins 87, 98, 100: the fractions added in order
};

std::ostream& operator<<(std::ostream& os, const LineCase& c)
{
    return os << c.name;
}

class LinesAt15kV : public ::testing::TestWithParam<LineCase> { };

TEST_P(LinesAt15kV, HoldFractionTimesRatioTimesColumnTotal)
{
    const LineCase& lc = GetParam();
    SpectrumState state;
    ComputeSpectrum(state, Tables(), TargetMaterial::Molybdenum,
                    Conditions(TargetMaterial::Molybdenum, "15", lc.mo, lc.rh));
    const int bins[3] = {87, 98, 100};
    for (int c = 1; c <= kAngleColumnCount; ++c) {
        double total = 0.0;
        for (int i = 2; i <= 75; ++i)
            total += state.SpectrumTable[c][i];
        for (int b = 0; b < 3; ++b) {
            const double expected = lc.fractions[b][0] * lc.ratio * total + lc.fractions[b][1] * lc.ratio * total;
            EXPECT_NEAR(state.SpectrumTable[c][bins[b]], expected, 1e-12 * std::fabs(expected))
                << "column " << c << ", bin " << bins[b];
            EXPECT_LT(state.SpectrumTable[c][bins[b]], 0.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    FilterCases, LinesAt15kV,
    ::testing::Values(
        LineCase{"NoFilter", "0", "0", 0.0323 * 15 - 0.6543, {{0.556, 0.292}, {0.088, 0.045}, {0.043, 0}}},
        LineCase{"MoFilter", "0.03", "0", 0.0379 * 15 - 0.7866, {{0.543, 0.283}, {0.101, 0.051}, {0.022, 0}}},
        LineCase{"RhFilter", "0", "0.025", 0.0323 * 15 - 0.6543, {{0.538, 0.282}, {0.104, 0.053}, {0.023, 0}}},
        LineCase{"MoFilterWins", "0.03", "0.025", 0.0379 * 15 - 0.7866, {{0.543, 0.283}, {0.101, 0.051}, {0.022, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComputeSpectrum, LineRatioWithoutMolybdenumFilterAt15kV)
{
    EXPECT_NEAR(0.0323 * 15 - 0.6543, -0.1698, 1e-12);
}

// The exit path through the target grows from column 1 to 15 with the
// defaults, so every non-zero value falls from column to column (heel
// effect). Only at 5 x V, when that energy equals V, the single electron
// step lies at zero depth and all columns get the same value.
class HeelEffect : public ::testing::TestWithParam<TargetMaterial> { };

TEST_P(HeelEffect, ValuesFallFromColumn1To15AtEveryEnergy)
{
    SpectrumState state;
    ComputeSpectrum(state, Tables(), GetParam(), ReadExposureConditions(DefaultExposureFields(GetParam())));
    int compared = 0;
    for (int i = 2; i <= kEnergyBinCount; ++i) {
        if (state.SpectrumTable[1][i] == 0.0)
            continue;
        for (int c = 1; c < kAngleColumnCount; ++c) {
            if (i == 150) {
                EXPECT_EQ(state.SpectrumTable[c + 1][i], state.SpectrumTable[c][i]) << "column " << c;
            } else {
                EXPECT_LT(state.SpectrumTable[c + 1][i], state.SpectrumTable[c][i]) << "bin " << i << ", column " << c;
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

INSTANTIATE_TEST_SUITE_P(Targets, HeelEffect, ::testing::Values(TargetMaterial::Molybdenum, TargetMaterial::Tungsten),
                         testing::TargetName);

TEST(PathFactor, RunsFromAbout2_60To7_20WithTheDefaultAngles)
{
    EXPECT_NEAR(PathFactor(1, 16, 6), 2.60, 0.01);
    EXPECT_NEAR(PathFactor(15, 16, 6), 7.20, 0.01);
    for (int c = 1; c < 15; ++c)
        EXPECT_LT(PathFactor(c, 16, 6), PathFactor(c + 1, 16, 6));
}

struct UndefinedCase {
    const char* name;
    const char* targetAngle;
    const char* tiltAngle;
    const char* cause;   // part of the message
    const char* column;  // part of the message
};

std::ostream& operator<<(std::ostream& os, const UndefinedCase& c)
{
    return os << c.name;
}

class UndefinedPathFactor : public ::testing::TestWithParam<UndefinedCase> { };

TEST_P(UndefinedPathFactor, IsAnErrorNamingTheCauseAndLeavesTheLastSpectrum)
{
    const UndefinedCase& uc = GetParam();
    SpectrumState state;
    ComputeSpectrum(state, Tables(), TargetMaterial::Molybdenum,
                    ReadExposureConditions(DefaultExposureFields(TargetMaterial::Molybdenum)));
    const SpectrumState before = state;
    ExposureFields f = DefaultExposureFields(TargetMaterial::Molybdenum);
    f.targetAngle = uc.targetAngle;
    f.tubeTiltAngle = uc.tiltAngle;
    try {
        ComputeSpectrum(state, Tables(), TargetMaterial::Molybdenum, ReadExposureConditions(f));
        FAIL() << "expected a SpectrumError";
    } catch (const SpectrumError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(uc.cause), std::string::npos) << message;
        EXPECT_NE(message.find(uc.column), std::string::npos) << message;
    }
    EXPECT_EQ(state.ReferenceMaximum, before.ReferenceMaximum);
    EXPECT_EQ(state.SpectrumTable, before.SpectrumTable);
}

INSTANTIATE_TEST_SUITE_P(
    Angles, UndefinedPathFactor,
    ::testing::Values(
        UndefinedCase{"ThetaEqualsAlphaOfColumn1", "0.5", "0", "tan(target angle) equals tan(alpha)", "column 1:"},
        UndefinedCase{"ThetaEqualsAlphaOfColumn8", "7.5", "0", "tan(target angle) equals tan(alpha)", "column 8:"},
        UndefinedCase{"TiltBeyond45", "16", "50", "negative value under the square root", "column 1:"},
        UndefinedCase{"NegativeTiltBeyond45", "16", "-40", "negative value under the square root", "column 6:"}),
    [](const auto& info) { return std::string(info.param.name); });

// A filter that absorbs everything (or overflows) leaves no maximum to write the
// spectrum relative to: refused, and the last spectrum stays.
TEST(ComputeSpectrum, RefusesFiltersThatLeaveNoSpectrum)
{
    SpectrumState state;
    ComputeSpectrum(state, Tables(), TargetMaterial::Molybdenum, Conditions(TargetMaterial::Molybdenum, "30"));
    const SpectrumState before = state;
    // Beryllium that absorbs everything, or overflows; a target angle of 0, whose exit
    // paths run backwards and overflow in the columns beyond the tilt.
    for (const auto& [beryllium, targetAngle] :
         {std::pair{"1e400", "16"}, {"-1e400", "16"}, {"1e6", "16"}, {"0.8", "0"}}) {
        ExposureFields f = DefaultExposureFields(TargetMaterial::Molybdenum);
        f.beryllium = beryllium;
        f.targetAngle = targetAngle;
        EXPECT_THROW(ComputeSpectrum(state, Tables(), TargetMaterial::Molybdenum, ReadExposureConditions(f)),
                     SpectrumError)
            << beryllium;
        EXPECT_EQ(state.ReferenceMaximum, before.ReferenceMaximum);
        EXPECT_EQ(state.SpectrumTable, before.SpectrumTable);
    }
}

TEST(ComputeSpectrum, RefusesTubeVoltagesOutside15To50kV)
{
    for (const char* kv : {"14.9", "50.1", "abc", "1e999"}) {
        SpectrumState state;
        EXPECT_THROW(
            ComputeSpectrum(state, Tables(), TargetMaterial::Molybdenum, Conditions(TargetMaterial::Molybdenum, kv)),
            SpectrumError)
            << kv;
        EXPECT_EQ(state.ReferenceMaximum, 0.0);
    }
    for (const char* kv : {"15", "50"}) {
        SpectrumState state;
        EXPECT_NO_THROW(
            ComputeSpectrum(state, Tables(), TargetMaterial::Tungsten, Conditions(TargetMaterial::Tungsten, kv)))
            << kv;
    }
}

TEST(StoppingPower, UsesRow1UpTo1keVAndFollowsAPowerLawExactlyAbove)
{
    const auto& table = Tables().StoppingPowerTable;
    EXPECT_EQ(MolybdenumStoppingPower(table, 0.2), table[0].stoppingPower);
    EXPECT_EQ(MolybdenumStoppingPower(table, 1.0), table[0].stoppingPower);
    // Log-log interpolation reproduces a power law between any two rows.
    for (double t : {1.0000001, 1.7, 5.0, 17.4, 29.8, 30.0, 49.999, 50.0}) {
        const double expected = testing::FixtureStoppingPower(t);
        EXPECT_NEAR(MolybdenumStoppingPower(table, t), expected, 1e-5 * expected) << t;
    }
    // At a row's own energy the row's value (anchored on the row reached).
    EXPECT_NEAR(MolybdenumStoppingPower(table, table[7].energy), table[7].stoppingPower,
                1e-12 * table[7].stoppingPower);
    EXPECT_DOUBLE_EQ(TungstenStoppingPower(0.0), 1036.1 + 202.41);
    EXPECT_DOUBLE_EQ(TungstenStoppingPower(20.0), 1036.1 * std::exp(-0.04695 * 20.0) + 202.41);
}

}  // namespace
}  // namespace tolvan::spectrum
