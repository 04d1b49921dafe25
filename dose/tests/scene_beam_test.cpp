// The breast scene's beam is the slab's: for the same options the scene's HVL and its matching
// equal the slab calculation's, and the target, filters, pulses and matched aluminium reach
// the spectrum the engine samples; tolvan-batch prints and writes what it did, and refuses
// --match-hvl and the model's filters and pulses with a spectrum given as it is.

#include "real_engine_fixture.hpp"

#include "command_line.hpp"
#include "tolvan/dose/dose_command.hpp"
#include "tolvan/dose/scene_dose.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

namespace tolvan::dose {
namespace {

DoseOptions optionsOf(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "dose");
    return parseCommandLine(arguments, dataFolder.parent_path()).dose;
}

Installation installed()
{
    Installation setup;
    setup.dataDirectory = dataFolder;
    setup.tolvanEngine = tolvanEngine;
    setup.quiet = true;
    return setup;
}

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The mean photon energy, keV, of the engine's spectrum column 1 (bins of 0.2 keV).
double meanEnergy(const tolvan::job::SceneDescription& job)
{
    double photons = 0, energy = 0;
    const auto& column = job.spectrum.columns.front();
    for (std::size_t i = 0; i < column.size(); ++i) {
        photons += column[i];
        energy += column[i] * 0.2 * static_cast<double>(i + 1);
    }
    return energy / photons;
}

// The highest energy, keV, that the engine's spectrum column 1 holds photons at.
double highestEnergy(const tolvan::job::SceneDescription& job)
{
    const auto& column = job.spectrum.columns.front();
    std::size_t last = 0;
    for (std::size_t i = 0; i < column.size(); ++i)
        if (column[i] > 0.0f)
            last = i + 1;
    return 0.2 * static_cast<double>(last);
}

TEST(SceneBeam, TheScenesHvlAndItsMatchingAreTheSlabsForTheSameBeamAndGeometry)
{
    const std::vector<std::string> thick{"--thickness", "60", "--glandular", "20", "--gap", "20", "--shell", "5"};
    struct Case {
        std::vector<std::string> beam;
        std::optional<double> matchMm;
    };
    const Case cases[] = {
        {{}, std::nullopt},  // the classic configuration's Mo/Mo 30 kV, 50 mm at 65 cm
        {with({"--target", "rh", "--kv", "29", "--mo", "0", "--rh", "0.025"}, thick), std::nullopt},
        {with({"--target", "rh", "--kv", "31", "--mo", "0", "--rh", "0", "--ag", "0.025", "--match-hvl", "0.52"},
              thick),
         0.52},
        {with({"--target", "w", "--kv", "49", "--rh", "0", "--cu", "0.3"}, thick), std::nullopt},
        {with({"--target", "w", "--kv", "49", "--rh", "0", "--cu", "0.3", "--match-hvl", "4"}, thick), 4.0},
        {with({"--target", "w", "--kv", "28", "--rh", "0.05", "--match-hvl", "0.535"}, thick), 0.535},
        {{"--target", "w", "--kv", "28", "--rh", "0.05", "--match-hvl", "0.45", "--sid", "70", "--thickness", "30"},
         0.45},
        {with({"--target", "w", "--pulses", "28:60,29:20", "--rh", "0.05", "--match-hvl", "0.6"}, thick), 0.6},
        {with({"--target", "mo", "--kv", "26", "--sn", "0.01", "--match-hvl", "0.33"}, thick), 0.33},
        // A sweep's projections share the beam of the tube at 0°.
        {with({"--target", "w", "--kv", "30", "--rh", "0.05", "--match-hvl", "0.58", "--projections", "9", "--arc",
               "12.5", "--axis-height", "40"},
              thick),
         0.58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.beam));
        std::vector<std::string> slabArguments;
        for (std::size_t k = 0; k < c.beam.size(); ++k) {
            if (c.beam[k] == "--projections" || c.beam[k] == "--arc" || c.beam[k] == "--axis-height")
                ++k;
            else
                slabArguments.push_back(c.beam[k]);
        }
        const PreparedDose slab = prepareDose(installed(), optionsOf(slabArguments));
        const PreparedScene scene = prepareScene(installed(), optionsOf(with(c.beam, {"--breast", "semicircle"})));
        ASSERT_TRUE(slab.report.halfValueLayerMm && scene.halfValueLayerMm);
        EXPECT_NEAR(*scene.halfValueLayerMm, *slab.report.halfValueLayerMm, 1e-9);
        ASSERT_EQ(scene.halfValueLayerMatch.has_value(), c.matchMm.has_value());
        ASSERT_EQ(slab.report.halfValueLayerMatch.has_value(), c.matchMm.has_value());
        if (c.matchMm) {
            EXPECT_NEAR(scene.halfValueLayerMatch->matchedMm, *c.matchMm, 0.002);
            EXPECT_NEAR(*scene.halfValueLayerMm, *c.matchMm, 0.002);
            EXPECT_NEAR(scene.halfValueLayerMatch->addedAluminiumMm, slab.report.halfValueLayerMatch->addedAluminiumMm,
                        1e-6);
            EXPECT_NEAR(scene.halfValueLayerMatch->modelledMm, slab.report.halfValueLayerMatch->modelledMm, 1e-9);
        }
    }
}

TEST(SceneBeam, TheBeamReachesTheSpectrumTheEngineSamples)
{
    const auto job = [](std::vector<std::string> beam) {
        return prepareScene(installed(), optionsOf(with(beam, {"--breast", "semicircle", "--thickness", "45"}))).job;
    };
    const auto w28 = job({"--target", "w", "--kv", "28", "--rh", "0.05"});
    // Copper hardens the beam far beyond rhodium's edge.
    EXPECT_GT(meanEnergy(job({"--target", "w", "--kv", "28", "--rh", "0.05", "--cu", "0.1"})), meanEnergy(w28) + 1.0);
    // A pulse at 31 kV leaves photons above the other pulse's 28 keV.
    EXPECT_NEAR(highestEnergy(w28), 28.0, 0.2);
    EXPECT_NEAR(highestEnergy(job({"--target", "w", "--pulses", "28:60,31:5", "--rh", "0.05"})), 31.0, 0.2);
    // Rhodium's K lines (20.2 and 22.7 keV) are not tungsten's L lines.
    EXPECT_NE(meanEnergy(job({"--target", "rh", "--kv", "28", "--mo", "0", "--rh", "0.05"})), meanEnergy(w28));
    // The matching aluminium is added to the engine's beam: the same spectrum as the aluminium
    // given as a filter (to the six digits of the stored fluence).
    const PreparedScene matched = prepareScene(installed(),
                                               optionsOf({"--target", "w", "--kv", "28", "--rh", "0.05", "--match-hvl",
                                                          "0.56", "--breast", "semicircle", "--thickness", "45"}));
    ASSERT_TRUE(matched.halfValueLayerMatch);
    ASSERT_GT(matched.halfValueLayerMatch->addedAluminiumMm, 0.1);
    char al[32];
    std::snprintf(al, sizeof al, "%.9f", matched.halfValueLayerMatch->addedAluminiumMm);
    const auto given = job({"--target", "w", "--kv", "28", "--rh", "0.05", "--al", al});
    ASSERT_EQ(given.spectrum.columns.size(), matched.job.spectrum.columns.size());
    for (std::size_t c = 0; c < given.spectrum.columns.size(); ++c)
        for (std::size_t i = 0; i < 250; ++i)
            EXPECT_NEAR(matched.job.spectrum.columns[c][i], given.spectrum.columns[c][i],
                        2e-5 * given.spectrum.columns[c][i] + 1e-30);
}

std::string lineOf(const std::string& text, const std::string& start)
{
    const std::string lines = "\n" + text;
    const std::size_t at = lines.find("\n" + start);
    return at == std::string::npos ? "" : lines.substr(at + 1, lines.find('\n', at + 1) - at - 1);
}

TEST_F(RealEngine, ASweepOfTheBreastScenePrintsAndWritesItsBeamAsTheSlabDoes)
{
    const std::vector<std::string> beam{"--target",    "w",     "--kv",        "28",  "--rh",   "0.05",
                                        "--match-hvl", "0.535", "--thickness", "53",  "--gap",  "20",
                                        "--shell",     "5",     "--histories", "2e4", "--seed", "1"};
    const auto slab = Run(with({"dose"}, beam));
    const auto sweep = Run(with({"dose", "--breast", "semicircle", "--projections", "3", "--arc", "7.5"}, beam));
    ASSERT_EQ(slab.exitStatus, 0) << slab.errors;
    ASSERT_EQ(sweep.exitStatus, 0) << sweep.errors;
    for (const char* line : {"Exposure: ", "HVL matched to the unit's 0.535 mm Al: ", "HVL = "}) {
        EXPECT_NE(lineOf(sweep.output, line), "") << sweep.output;
        EXPECT_EQ(lineOf(sweep.output, line), lineOf(slab.output, line));
    }
    std::vector<std::string> pulsed = beam;
    pulsed.erase(pulsed.begin() + 2, pulsed.begin() + 4);  // the pulses' voltages instead of --kv
    const auto json =
        Run(with({"dose", "--breast", "semicircle", "--pulses", "28:60,29:20", "--cu", "0.01", "--json"}, pulsed));
    ASSERT_EQ(json.exitStatus, 0) << json.errors;
    const tolvan::json::Json report = tolvan::json::parse(json.output);
    EXPECT_EQ(report.at("hvl_match").at("measured_mm_al"), 0.535);
    EXPECT_NEAR(jsonNumber(json.output, "hvl_mm_al"), 0.535, 0.002);
    EXPECT_LT(jsonNumber(json.output, "added_al_mm", "hvl_match"), 0.0);  // copper hardens it beyond the HVL asked
    EXPECT_EQ(report.at("beam").at("target"), "w");
    EXPECT_EQ(report.at("beam").at("cu_mm"), 0.01);
    EXPECT_EQ(report.at("beam").at("pulses").dump(), "[[28,60],[29,20]]");
}

TEST_F(RealEngine, TheSceneRefusesTheModelsBeamOptionsWithASpectrumGivenAsItIs)
{
    const std::filesystem::path spectrum = scratch_.path() / "lines.txt";
    std::ofstream(spectrum) << "20 1\n25 2\n";
    const std::string energyScene = TOLVAN_EXAMPLES_DIR "/tg195-case3-16.8kev-15deg.scene";
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {{"--breast", "semicircle", "--spectrum-file", spectrum.string(), "--match-hvl", "0.5"},
         {"--match-hvl: the spectrum of --spectrum-file", "give --match-hvl or --spectrum-file, not both"}},
        {{"--breast", "semicircle", "--spectrum-file", spectrum.string(), "--cu", "0.1"},
         {"--cu: ", "give --cu or --spectrum-file"}},
        {{"--breast", "semicircle", "--spectrum-file", spectrum.string(), "--pulses", "28:1,29:1"},
         {"--pulses: ", "give --pulses or --spectrum-file"}},
        {{"--scene", energyScene, "--match-hvl", "0.5"},
         {"--match-hvl: the single energy of 16.8 keV of the scene file",
          "give --match-hvl or a scene file with "
          "'spectrum model' (--scene "}},
        // The scene's beam as the slab's: an HVL out of the matching's reach, a filter that
        // leaves nothing.
        {{"--breast", "semicircle", "--match-hvl", "5"},
         {"--match-hvl 5: a half-value layer of 5.000 mm Al cannot be reached: aluminium from -1.000 to +10.000 mm"}},
        {{"--breast", "semicircle", "--target", "w", "--kv", "30", "--cu", "5"},
         {"the exposure given cannot be computed: the filters absorb the whole beam"}},
    };
    for (const Case& c : cases) {
        const auto run = Run(with({"dose", "--histories", "1e4"}, c.arguments));
        EXPECT_EQ(run.exitStatus, 2) << run.errors;
        for (const std::string& says : c.says)
            EXPECT_NE(run.errors.find(says), std::string::npos) << run.errors;
        EXPECT_TRUE(run.output.empty()) << run.output;
        EXPECT_TRUE(testing::entriesOf(work()).empty());  // nothing written
    }
}

}  // namespace
}  // namespace tolvan::dose
