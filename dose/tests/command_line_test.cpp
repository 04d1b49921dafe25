#include "command_line.hpp"

#include <gtest/gtest.h>

namespace tolvan::dose {
namespace {

CommandLine parse(std::vector<std::string> arguments)
{
    return parseCommandLine(arguments, "/opt/tolvan");
}

TEST(CommandLine, DoseDefaultsAreTheWindowsDefaults)
{
    const CommandLine line = parse({"dose"});
    ASSERT_EQ(line.kind, CommandLine::Command::Dose);
    const auto& e = line.dose.exposure;
    EXPECT_EQ(line.dose.target, tolvan::spectrum::TargetMaterial::Molybdenum);
    EXPECT_EQ(e.tubeVoltage, "30");
    EXPECT_EQ(e.targetAngle, "16");
    EXPECT_EQ(e.tubeTiltAngle, "6");
    EXPECT_EQ(e.beryllium, "0.8");
    EXPECT_EQ(e.aluminium, "0");
    EXPECT_EQ(e.molybdenum, "0.03");
    EXPECT_EQ(e.rhodium, "0");
    EXPECT_EQ(e.compressionPlate, "0.15");
    EXPECT_EQ(line.dose.phantom.thicknessMm, "50");
    EXPECT_EQ(line.dose.phantom.glandularPercent, "50");
    EXPECT_EQ(line.dose.histories, 1e8);
    EXPECT_EQ(line.dose.batches, 1);
    EXPECT_EQ(line.setup.dataDirectory, "/opt/tolvan");
    EXPECT_EQ(line.setup.engine, "/opt/tolvan/sub_Tolvan_6");
}

TEST(CommandLine, TungstenTakesItsOwnFilterDefaultsUnlessTheyAreGiven)
{
    const CommandLine tungsten = parse({"dose", "--target", "w"});
    EXPECT_EQ(tungsten.dose.exposure.molybdenum, "0");
    EXPECT_EQ(tungsten.dose.exposure.rhodium, "0.025");
    const CommandLine given = parse({"dose", "--rh=0.05", "--target=w", "--mo", "0.03"});
    EXPECT_EQ(given.dose.exposure.molybdenum, "0.03");
    EXPECT_EQ(given.dose.exposure.rhodium, "0.05");
}

TEST(CommandLine, RhodiumBringsTheRhodiumFilterAndTheBeamOptionsReachTheRequest)
{
    const CommandLine rhodium = parse({"dose", "--target", "rh"});
    EXPECT_EQ(rhodium.dose.target, tolvan::spectrum::TargetMaterial::Rhodium);
    EXPECT_EQ(rhodium.dose.exposure.molybdenum, "0");
    EXPECT_EQ(rhodium.dose.exposure.rhodium, "0.025");
    const CommandLine beam =
        parse({"dose", "--target", "w", "--cu", "0.3", "--sn=0.1", "--pulses", "49:40,48.5:20", "--match-hvl", "3.4"});
    const BeamOptions& b = beam.dose.beam;
    EXPECT_EQ(b.copperMm, "0.3");
    EXPECT_EQ(b.tinMm, "0.1");
    ASSERT_EQ(b.pulses.size(), 2u);
    EXPECT_EQ(b.pulses[1].tubeVoltage, 48.5);
    EXPECT_EQ(b.pulses[1].currentTimeProduct, 20.0);
    EXPECT_EQ(b.matchHvlMm, 3.4);
}

TEST(CommandLine, OptionTextsReachTheFieldsAsTyped)
{
    const CommandLine line =
        parse({"dose",    "--kv",        "28",        "--target-angle", "20",  "--tilt",      "0",      "--be",
               "1",       "--al",        "0.7",       "--plate",        "0.2", "--thickness", "45",     "--glandular",
               "100",     "--histories", "2e6",       "--batches",      "4",   "--pdd",       "--json", "--keep",
               "--quiet", "--rng-state", "state.ini", "--data-dir",     "d",   "--engine",    "e"});
    ASSERT_EQ(line.kind, CommandLine::Command::Dose);
    EXPECT_EQ(line.dose.exposure.tubeVoltage, "28");
    EXPECT_EQ(line.dose.exposure.targetAngle, "20");
    EXPECT_EQ(line.dose.exposure.aluminium, "0.7");
    EXPECT_EQ(line.dose.phantom.thicknessMm, "45");
    EXPECT_EQ(line.dose.phantom.glandularPercent, "100");
    EXPECT_EQ(line.dose.histories, 2e6);
    EXPECT_EQ(line.dose.batches, 4);
    EXPECT_TRUE(line.dose.pdd && line.dose.json && line.setup.keep && line.setup.quiet);
    EXPECT_EQ(line.dose.rngState, std::filesystem::path("state.ini"));
    EXPECT_EQ(line.setup.dataDirectory, "d");
    EXPECT_EQ(line.setup.engine, "e");
}

TEST(CommandLine, TheLimitsAreAcceptedAtBothEnds)
{
    for (const char* kv : {"15", "50"})
        EXPECT_EQ(parse({"dose", "--kv", kv}).kind, CommandLine::Command::Dose) << kv;
    const std::vector<std::vector<std::string>> accepted = {
        {"--thickness", "9"},
        {"--thickness", "110"},
        {"--glandular", "0"},
        {"--glandular", "100"},
        {"--glandular", "37"},
        {"--glandular", "50.0"},
        {"--thickness", "45.0"},
        {"--sid", "50"},
        {"--sid", "100"},
        {"--sid", "67.5"},
        {"--gap", "0"},
        {"--gap", "50"},
        {"--shell", "0"},
        {"--shell", "10"},
        {"--thickness", "20", "--shell", "5"},
        {"--breast", "semicircle", "--projections", "15", "--arc", "7.5"},
        {"--breast", "semicircle", "--projections", "60", "--arc", "60", "--axis-height", "649.9"},
        {"--breast", "semicircle", "--angles", "-60,0,60", "--shares", "0,1,0"},
        {"--scene", "case3.scene", "--angles", "15", "--axis-height", "40"}};
    for (std::vector<std::string> options : accepted) {
        options.insert(options.begin(), "dose");
        EXPECT_EQ(parse(options).kind, CommandLine::Command::Dose) << options[1] << " " << options[2];
    }
}

TEST(CommandLine, TheGeometryDefaultsAreTheClassicOnesAndTheOptionsReachIt)
{
    const CommandLine defaults = parse({"dose"});
    EXPECT_EQ(defaults.dose.geometry.sourceImageDistanceCm, 65.0);
    EXPECT_EQ(defaults.dose.geometry.gapMm, 0);
    EXPECT_EQ(defaults.dose.geometry.shellMm, 0);
    EXPECT_EQ(defaults.setup.tolvanEngine, "/opt/tolvan/tolvan-engine");
    const CommandLine line =
        parse({"dose", "--sid", "70", "--gap=17", "--shell", "5", "--thickness", "110", "--tolvan-engine", "t"});
    EXPECT_EQ(line.dose.geometry.sourceImageDistanceCm, 70.0);
    EXPECT_EQ(line.dose.geometry.gapMm, 17);
    EXPECT_EQ(line.dose.geometry.shellMm, 5);
    EXPECT_EQ(line.setup.tolvanEngine, "t");
}

struct RefusedCase {
    std::vector<std::string> arguments;
    const char* message;  // the start of what() after "tolvan-batch: "
};

class RefusedCommandLines : public ::testing::TestWithParam<RefusedCase> { };

TEST_P(RefusedCommandLines, GiveAUsageMessage)
{
    try {
        parse(GetParam().arguments);
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_EQ(std::string(error.what()).rfind(GetParam().message, 0), 0u) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    MalformedOrOutOfRange, RefusedCommandLines,
    ::testing::Values(
        RefusedCase{{}, "a command is missing"}, RefusedCase{{"doze"}, "unknown command doze"},
        RefusedCase{{"dose", "--kv", "14.9"}, "--kv 14.9: 管電圧が制限範囲を逸脱しています"},
        RefusedCase{{"dose", "--kv", "50.1"}, "--kv 50.1: 管電圧が制限範囲を逸脱しています"},
        RefusedCase{{"dose", "--kv", "30kV"}, "--kv 30kV: not a number"},
        RefusedCase{{"dose", "--kv"}, "--kv: a value is missing"},
        RefusedCase{{"dose", "--thickness", "8"},
                    "--thickness 8: the thickness in mm must be a whole number from 9 to 110"},
        RefusedCase{{"dose", "--thickness", "111"},
                    "--thickness 111: the thickness in mm must be a whole number from 9"},
        RefusedCase{{"dose", "--thickness", "45.5"}, "--thickness 45.5: the thickness in mm must be a whole number"},
        RefusedCase{{"dose", "--thickness", "-5"}, "--thickness -5: the thickness in mm must be a whole number"},
        RefusedCase{{"dose", "--glandular", "101"},
                    "--glandular 101: the glandular fraction in per cent must be a whole number from 0 to 100"},
        RefusedCase{{"dose", "--glandular", "-1"}, "--glandular -1: the glandular fraction in per cent must be"},
        RefusedCase{{"dose", "--glandular", "50.5"}, "--glandular 50.5: the glandular fraction in per cent must be"},
        RefusedCase{{"dose", "--thickness", "45.4"}, "--thickness 45.4: the thickness in mm must be a whole number"},
        RefusedCase{{"dose", "--sid", "49.9"},
                    "--sid 49.9: the source-to-image distance in cm must lie from 50 to 100"},
        RefusedCase{{"dose", "--sid", "101"}, "--sid 101: the source-to-image distance in cm must lie from 50 to 100"},
        RefusedCase{{"dose", "--sid", "65cm"}, "--sid 65cm: not a number"},
        RefusedCase{
            {"dose", "--gap", "-1"},
            "--gap -1: the gap between the phantom and the image plane in mm must be a whole number from 0 to 50"},
        RefusedCase{{"dose", "--gap", "50.5"},
                    "--gap 50.5: the gap between the phantom and the image plane in mm must be"},
        RefusedCase{{"dose", "--shell", "11"},
                    "--shell 11: the adipose shell in mm must be a whole number from 0 to 10"},
        RefusedCase{{"dose", "--shell", "2.5"}, "--shell 2.5: the adipose shell in mm must be a whole number"},
        RefusedCase{
            {"dose", "--thickness", "19", "--shell", "5"},
            "--shell 5: two shells of 5 mm leave 9 mm of mixture in the 19 mm phantom; at least 10 mm are needed"},
        RefusedCase{{"dose", "--histories", "2e18"}, "--histories: more than 1e18 histories per batch"},
        RefusedCase{{"dose", "--histories", "2e15", "--shards", "1"},
                    "--histories: more than 1e15 histories per run, the most a job of tolvan-engine holds"},
        RefusedCase{{"dose", "--glandular", "35", "--sub-tolvan-6"},
                    "--sub-tolvan-6: sub_Tolvan_6 runs the classic configuration only"},
        RefusedCase{{"dose", "--sub-tolvan-6=yes"}, "--sub-tolvan-6 takes no value"},
        RefusedCase{{"tables", "--thicknesses", "20,8"}, "--thicknesses 8: must be at least 9"},
        RefusedCase{{"tables", "--histories", "1e19"}, "--histories: more than 1e18 histories per point"},
        RefusedCase{{"dose", "--target", "pt"}, "--target pt: must be mo, rh or w"},
        RefusedCase{{"dose", "--cu", "-0.1"}, "--cu -0.1: a thickness cannot be negative"},
        RefusedCase{{"dose", "--sn", "0.1mm"}, "--sn 0.1mm: not a number"},
        RefusedCase{{"dose", "--pulses", "28:10,29:0"}, "--pulses 28:10,29:0: pulse 2 (29:0): give each pulse as"},
        RefusedCase{{"dose", "--pulses", "28:-5"}, "--pulses 28:-5: pulse 1 (28:-5): give each pulse as KV:MAS"},
        RefusedCase{{"dose", "--pulses", "28:10,50.5:10"}, "--pulses 28:10,50.5:10: pulse 2 (50.5:10)"},
        RefusedCase{{"dose", "--pulses", "28"}, "--pulses 28: give each pulse as KV:MAS"},
        RefusedCase{{"dose", "--pulses", "28:10,"}, "--pulses 28:10,: give each pulse as KV:MAS"},
        RefusedCase{{"dose", "--kv", "28", "--pulses", "28:10"}, "--kv and --pulses exclude each other"},
        RefusedCase{{"dose", "--match-hvl", "0"},
                    "--match-hvl 0: the unit's first half-value layer in mm Al must lie from 0.01 to 20"},
        RefusedCase{{"dose", "--match-hvl", "21"}, "--match-hvl 21: the unit's first half-value layer in mm Al"},
        RefusedCase{{"dose", "--target", "rh", "--sub-tolvan-6"},
                    "--sub-tolvan-6: sub_Tolvan_6 runs the classic configuration only"},
        RefusedCase{{"dose", "--match-hvl", "0.4", "--sub-tolvan-6"},
                    "--sub-tolvan-6: sub_Tolvan_6 runs the classic configuration only"},
        RefusedCase{{"dose", "--be", "-0.1"}, "--be -0.1: a thickness cannot be negative"},
        RefusedCase{{"dose", "--tilt", "nan"}, "--tilt nan: not a number"},
        RefusedCase{{"dose", "--histories", "1e400"}, "--histories 1e400: not a number"},
        RefusedCase{{"dose", "--histories", "0.5"}, "--histories: fewer than one history per batch"},
        RefusedCase{{"dose", "--ag", "-0.05"}, "--ag -0.05: a thickness cannot be negative"},
        RefusedCase{{"dose", "--ag", "0.05mm"}, "--ag 0.05mm: not a number"},
        RefusedCase{{"dose", "--ag", "0.05", "--sub-tolvan-6"},
                    "--sub-tolvan-6: sub_Tolvan_6 runs the classic configuration only (65 cm, no gap, no shell, a "
                    "molybdenum or "
                    "tungsten target without silver"},
        RefusedCase{{"dose", "--histories", "1.5"}, "--histories 1.5: not a whole number of histories"},
        RefusedCase{{"dose", "--histories", "2500000.5", "--shards", "2"}, "--histories 2500000.5: not a whole number"},
        RefusedCase{{"tables", "--histories", "1000.25"}, "--histories 1000.25: not a whole number of histories"},
        RefusedCase{{"dose", "--histories", "10", "--batches", "11"}, "--histories: fewer than one history"},
        RefusedCase{{"dose", "--batches", "0"}, "--batches 0: must be at least 1"},
        RefusedCase{{"dose", "--batches", "2.5"}, "--batches 2.5: not a whole number"},
        RefusedCase{{"dose", "--batches", "99999999999"}, "--batches 99999999999: must be at most 2147483647"},
        RefusedCase{{"dose", "--pdd=yes"}, "--pdd takes no value"},
        RefusedCase{{"dose", "--batches", "2", "--shards", "3"}, "--batches and --shards exclude each other"},
        RefusedCase{{"dose", "--histories", "10", "--shards", "11"}, "--histories: fewer than one history per shard"},
        RefusedCase{{"dose", "--shards", "0"}, "--shards 0: must be at least 1"},
        RefusedCase{{"dose", "--projections", "0", "--arc", "7.5"},
                    "--projections: 0 projections: the projections must number from 1 to 60"},
        RefusedCase{{"dose", "--projections", "61", "--arc", "7.5"}, "--projections: 61 projections"},
        RefusedCase{{"dose", "--projections", "1.5"}, "--projections 1.5: not a whole number"},
        RefusedCase{{"dose", "--projections", "15"},
                    "--projections 15: the sweep's arc is missing (--arc DEG, 0 to 60"},
        RefusedCase{{"dose", "--arc", "7.5"}, "--arc: the number of projections is missing (--projections N, 1 to 60)"},
        RefusedCase{{"dose", "--projections", "15", "--arc", "60.5"},
                    "--arc: an arc of ±60.5°: the arc must lie from 0 to 60°"},
        RefusedCase{{"dose", "--projections", "15", "--arc", "7.5deg"}, "--arc 7.5deg: not a number"},
        RefusedCase{{"dose", "--angles", "-5,5,4"},
                    "--angles: angle 3 (4°) does not follow angle 2 (5°): the angles must increase"},
        RefusedCase{{"dose", "--angles", "-61,0"}, "--angles: angle 1 (-61°): every angle must lie from -60 to 60°"},
        RefusedCase{{"dose", "--angles", "-5,5", "--arc", "5"}, "--arc and --angles exclude each other"},
        RefusedCase{{"dose", "--angles", "-5,5", "--projections", "3"}, "--projections 3: --angles gives 2 angles"},
        RefusedCase{{"dose", "--angles", "-5,5", "--shares", "1,-1"},
                    "--shares: share 2 (-1): every share must be 0 or more"},
        RefusedCase{{"dose", "--angles", "-5,5", "--shares", "0,0"}, "--shares: the shares sum to 0"},
        RefusedCase{{"dose", "--angles", "-5,5", "--shares", "1"}, "--shares: 1 shares for 2 projections"},
        RefusedCase{{"dose", "--projections", "3", "--arc", "5", "--axis-height", "650"},
                    "--axis-height: an axis height of 650 mm: the axis must lie from 0 mm (the image plane) up to "
                    "below the focal spot at 650 mm"},
        RefusedCase{{"dose", "--projections", "3", "--arc", "5", "--axis-height", "-1"},
                    "--axis-height: an axis height of -1 mm"},
        RefusedCase{{"dose", "--breast", "semicircle", "--sid", "60", "--projections", "3", "--arc", "5",
                     "--axis-height", "600"},
                    "--axis-height: an axis height of 600 mm: the axis must lie from 0 mm (the image plane) up to "
                    "below the focal spot at 600 mm"},
        RefusedCase{{"dose", "--breast", "semicircle", "--projections", "61", "--arc", "5"},
                    "--projections: 61 projections"},
        RefusedCase{{"dose", "--breast", "semicircle", "--batches", "2"}, "--batches: a breast scene runs in shards"},
        RefusedCase{{"plan", "p"}, "plan p: the command to plan is missing"},
        RefusedCase{{"plan", "p", "merge", "q"}, "plan: merge cannot be planned"},
        RefusedCase{{"plan", "p", "dose", "--kv", "60"}, "--kv 60"},
        RefusedCase{{"plan", "p", "dose", "--rng-state", "a\nb"}, "plan: an argument holds a line break"},
        RefusedCase{{"plan", "p", "dose", "--batches", "4"}, "plan: --batches cannot be planned"},
        RefusedCase{{"shard", "p"}, "shard: the plan folder and the shard index are missing"},
        RefusedCase{{"shard", "p", "-1"}, "shard -1: must be at least 0"},
        RefusedCase{{"merge"}, "merge: the plan folder is missing"},
        RefusedCase{{"shard", "p", "0", "--partial"}, "unknown option --partial"},
        RefusedCase{{"dose", "--out", "x"}, "unknown option --out"},
        RefusedCase{{"tables", "-j", "0"}, "-j 0: must be at least 1"},
        RefusedCase{{"tables", "-jx"}, "-j x: not a whole number"},
        RefusedCase{{"tables", "--combinations", "MoMo,WW"}, "--combinations WW: must be MoMo, MoRh, W-Rh or W-Al"},
        RefusedCase{{"tables", "--glandulars", "10,15"}, "--glandulars 15: must be 10, 20, ... or 100"},
        RefusedCase{{"tables", "--kvs", "24,26,28,30,32,34,36"}, "--kvs: the table has room for six"},
        RefusedCase{{"tables", "--thicknesses", "60"}, "--thicknesses 60: the thickness must be up to 50 mm"}));

TEST(CommandLine, HelpGivesTheUsageOfTheCommandAsked)
{
    EXPECT_EQ(parse({"--help"}).kind, CommandLine::Command::Help);
    EXPECT_EQ(parse({"--help"}).helpText, generalUsage());
    EXPECT_EQ(parse({"dose", "--kv", "30", "--help"}).helpText, doseUsage());
    EXPECT_EQ(parse({"tables", "-h"}).helpText, tablesUsage());
    EXPECT_NE(doseUsage().find("--glandular PCT"), std::string::npos);
}

TEST(CommandLine, TheShardCountBelongsToTheCalculation)
{
    EXPECT_EQ(shardCount(parse({"dose"}).dose), 60u);  // 1e8 histories
    EXPECT_EQ(shardCount(parse({"dose", "--histories", "1e5"}).dose), 1u);
    EXPECT_EQ(shardCount(parse({"dose", "--shards", "7", "--histories", "7"}).dose), 7u);
    EXPECT_EQ(shardCount(parse({"dose", "--batches", "4"}).dose), 1u);
    const CommandLine jobs = parse({"dose", "-j3"});
    EXPECT_EQ(jobs.dose.jobs, 3);
}

TEST(CommandLine, PlanShardAndMergeKeepThePlannedLineAndTheirOwnInstallationOptions)
{
    const CommandLine plan = parse({"plan", "p", "tables", "--kvs", "24"});
    ASSERT_EQ(plan.kind, CommandLine::Command::Plan);
    EXPECT_TRUE(plan.plan.tables);
    EXPECT_EQ(plan.plan.folder, "p");
    EXPECT_EQ(plan.plan.calculation, (std::vector<std::string>{"tables", "--kvs", "24"}));
    EXPECT_EQ(plan.tables.tubeVoltages, std::vector<int>{24});
    EXPECT_EQ(parse({"plan", "p", "dose", "--help"}).helpText, doseUsage());

    const CommandLine shard = parse({"shard", "p", "12", "--quiet", "--engine", "e"});
    ASSERT_EQ(shard.kind, CommandLine::Command::Shard);
    EXPECT_EQ(shard.plan.shard, 12u);
    EXPECT_EQ(shard.plan.installationArguments, (std::vector<std::string>{"--quiet", "--engine", "e"}));
    const CommandLine merge = parse({"merge", "p", "--partial"});
    ASSERT_EQ(merge.kind, CommandLine::Command::Merge);
    EXPECT_TRUE(merge.plan.partial);
    EXPECT_TRUE(merge.plan.installationArguments.empty());
}

TEST(CommandLine, TablesDefaultToTheSuppliedGrid)
{
    const CommandLine line = parse({"tables", "-j4", "--out", "data", "--seed", "7"});
    ASSERT_EQ(line.kind, CommandLine::Command::Tables);
    EXPECT_EQ(line.tables.jobs, 4);
    EXPECT_EQ(line.tables.seed, 7u);
    EXPECT_EQ(line.tables.outputDirectory, "data");
    EXPECT_EQ(line.tables.combinations, (std::vector<std::string>{"MoMo", "MoRh", "W-Rh", "W-Al"}));
    EXPECT_EQ(line.tables.thicknessesMm, (std::vector<int>{20, 30, 40, 50}));
    EXPECT_EQ(line.tables.glandularPercents, (std::vector<int>{10, 30, 50, 70}));
    EXPECT_EQ(line.tables.tubeVoltages, (std::vector<int>{24, 26, 28, 30, 32, 34}));
}

// The plan records these as absolute paths: the options that name files and folders, by
// the same table that parses them.
TEST(CommandLine, ThePathOptionsAreThoseThatNameFilesAndFolders)
{
    for (const char* path : {"--data-dir", "--engine", "--tolvan-engine", "--rng-state", "--scene", "--spectrum-file"})
        EXPECT_TRUE(takesPath("dose", path)) << path;
    for (const char* other : {"--kv", "--histories", "--json", "--out", "-j", "dose"})
        EXPECT_FALSE(takesPath("dose", other)) << other;
    EXPECT_TRUE(takesPath("tables", "--out"));
    EXPECT_FALSE(takesPath("tables", "--rng-state"));
    EXPECT_TRUE(takesPath("merge", "--data-dir"));
}

}  // namespace
}  // namespace tolvan::dose
