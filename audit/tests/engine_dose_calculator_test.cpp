// The dose-factor calculator on the dose library: the unit's geometry, and further rounds
// until the target error.

#include "tolvan/audit/engine_dose_calculator.hpp"
#include "tolvan/audit/exposure_key.hpp"
#include "tolvan/dose/request.hpp"
#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

namespace tolvan::audit {
namespace {

TEST(EngineDoseCalculator, RunsTheExposureInTheUnitsGeometry)
{
    const struct {
        ExposureKey key;
        std::vector<std::string> filters;  // Mo, Rh, Al, Ag
    } cases[] = {
        {{"TUNGSTEN", {{"RHODIUM", 0.05}, {"ALUMINUM", 0.7}}, 29, 45, 40, 650, 20, 5}, {"0", "0.05", "0.7", "0"}},
        {{"TUNGSTEN", {{"SILVER", 0.05}}, 29, 45, 40, 650, 20, 5}, {"0", "0", "0", "0.05"}},
        {{"MOLYBDENUM", {{"MOLYBDENUM", 0.03}}, 28, 45, 40, 650, 20, 5}, {"0.03", "0", "0", "0"}},
    };
    for (const auto& c : cases) {
        const tolvan::dose::DoseOptions o = EngineDoseCalculator::doseOptionsOf(c.key, 2e6, 10);
        EXPECT_EQ(o.target,
                  c.key.target == "TUNGSTEN" ? tolvan::spectrum::TargetMaterial::Tungsten
                                             : tolvan::spectrum::TargetMaterial::Molybdenum);
        EXPECT_EQ(o.exposure.tubeVoltage, c.key.target == "TUNGSTEN" ? "29" : "28");
        EXPECT_EQ(
            (std::vector<std::string>{o.exposure.molybdenum, o.exposure.rhodium, o.exposure.aluminium, o.silverMm}),
            c.filters);
        EXPECT_EQ(o.phantom.thicknessMm, "45");
        EXPECT_EQ(o.phantom.glandularPercent, "40");
        EXPECT_DOUBLE_EQ(o.geometry.sourceImageDistanceCm, 65);
        EXPECT_EQ(o.geometry.gapMm, 20);
        EXPECT_EQ(o.geometry.shellMm, 5);
        EXPECT_EQ(o.shards, 10);
        EXPECT_NO_THROW(tolvan::dose::checkDose(o));
    }
    // A further round's share of the count the error asks for, as the whole number dose takes.
    EXPECT_EQ(EngineDoseCalculator::doseOptionsOf(cases[0].key, 12345.6, 10).histories, 12346);
}

}  // namespace
}  // namespace tolvan::audit

namespace tolvan::audit {
namespace {

// A stand-in round whose relative standard error is 2 % at 2e6 histories and falls with
// their square root, and whose factor is 0.25 + the histories / 1e9 (to see the weighting).
std::vector<DoseFactor> standInRound(const std::vector<RoundRun>& runs, std::vector<double>& histories)
{
    std::vector<DoseFactor> factors;
    for (const RoundRun& run : runs) {
        histories.push_back(run.histories);
        const double f = 0.25 + run.histories / 1e9;
        factors.push_back({f, 0.02 * f * std::sqrt(2e6 / run.histories), run.histories, 0.5, "", ""});
    }
    return factors;
}

TEST(EngineDoseCalculator, FurtherRoundsReachTheTargetError)
{
    EngineRunOptions options;
    options.histories = 2e6;
    const ExposureKey key{"TUNGSTEN", {{"RHODIUM", 0.05}}, 29, 45, 40, 650, 20, 5};
    std::vector<double> runs;
    const auto round = [&](const std::vector<RoundRun>& r) { return standInRound(r, runs); };
    const DoseFactor factor = roundsToTargetError({key}, options, round, [](double) {}).at(0);
    // 2 % at 2e6: (2 / 1)^2 x 1.2 = 4.8 times the histories in all, so 7.6e6 more.
    EXPECT_EQ(runs, (std::vector<double>{2e6, 7.6e6}));
    EXPECT_DOUBLE_EQ(factor.histories, 9.6e6);
    EXPECT_NEAR(factor.perIncidentAirKerma, (2e6 * (0.25 + 2e-3) + 7.6e6 * (0.25 + 7.6e-3)) / 9.6e6, 1e-12);
    const double first = 0.02 * 0.252, second = 0.02 * 0.2576 * std::sqrt(2e6 / 7.6e6);
    EXPECT_NEAR(factor.standardError, std::hypot(2e6 * first, 7.6e6 * second) / 9.6e6, 1e-12);
    EXPECT_LE(factor.standardError / factor.perIncidentAirKerma, 0.01);
    EXPECT_TRUE(factor.note.empty());

    // Where the rounds run out, the row says so.
    options.maxRounds = 1;
    const DoseFactor shortRun = roundsToTargetError({key}, options, round, [](double) {}).at(0);
    EXPECT_EQ(shortRun.note, "standard error 2 % after 1 rounds, above the 1 % asked for");

    // A calculation that fails is that exposure's status, and runs no further round.
    runs.clear();
    const auto failing = [&](const std::vector<RoundRun>& r) {
        runs.push_back(r.front().histories);
        return std::vector<DoseFactor>(r.size(), DoseFactor{0, 0, 0, {}, "", "calculation failed: the reason"});
    };
    options.maxRounds = 6;
    EXPECT_EQ(roundsToTargetError({key}, options, failing, [](double) {}).at(0).failure,
              "calculation failed: the reason");
    EXPECT_EQ(runs.size(), 1u);
}

// The cache's version names the programs by a hash of their bytes: a program built with
// sanitizers or debugging information (here 80 MB) is larger than any input file read whole.
TEST(EngineDoseCalculator, ItsVersionHashesProgramsOfAnySize)
{
    tolvan::testing::ScratchFolder scratch;
    const std::filesystem::path program = scratch.path() / "tolvan-batch";
    std::ofstream(program, std::ios::binary) << "program";
    std::filesystem::resize_file(program, 80 << 20);
    tolvan::dose::Installation setup;
    setup.tolvanEngine = scratch.path() / "tolvan-engine";
    std::ofstream(setup.tolvanEngine, std::ios::binary) << "engine";
    setup.dataDirectory = TOLVAN_DATA_DIR;
    std::string programBytes = "program";
    programBytes.resize(80 << 20);
    const EngineDoseCalculator calculator(setup, program, {});
    EXPECT_NE(calculator.version().find(" program " + shortHash(programBytes) + " engine " + shortHash("engine") + " "),
              std::string::npos)
        << calculator.version();
}

}  // namespace
}  // namespace tolvan::audit
