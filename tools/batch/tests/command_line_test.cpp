#include "command_line.h"

#include <gtest/gtest.h>

namespace batch {
namespace {

CommandLine Parse(std::vector<std::string> arguments) { return ParseCommandLine(arguments, "/opt/tolvan"); }

TEST(CommandLine, DoseDefaultsAreTheWindowsDefaults) {
    const CommandLine line = Parse({"dose"});
    ASSERT_EQ(line.Kind, CommandLine::Command::Dose);
    const auto& e = line.Dose.Exposure;
    EXPECT_EQ(line.Dose.Target, tolvan::spectrum::TargetMaterial::Molybdenum);
    EXPECT_EQ(e.tubeVoltage, "30");
    EXPECT_EQ(e.targetAngle, "16");
    EXPECT_EQ(e.tubeTiltAngle, "6");
    EXPECT_EQ(e.beryllium, "0.8");
    EXPECT_EQ(e.aluminium, "0");
    EXPECT_EQ(e.molybdenum, "0.03");
    EXPECT_EQ(e.rhodium, "0");
    EXPECT_EQ(e.compressionPlate, "0.15");
    EXPECT_EQ(line.Dose.Phantom.ThicknessMm, "50");
    EXPECT_EQ(line.Dose.Phantom.GlandularPercent, "50");
    EXPECT_EQ(line.Dose.Histories, 1e8);
    EXPECT_EQ(line.Dose.Batches, 1);
    EXPECT_EQ(line.Setup.DataDirectory, "/opt/tolvan");
    EXPECT_EQ(line.Setup.Engine, "/opt/tolvan/sub_Tolvan_6");
}

TEST(CommandLine, TungstenTakesItsOwnFilterDefaultsUnlessTheyAreGiven) {
    const CommandLine tungsten = Parse({"dose", "--target", "w"});
    EXPECT_EQ(tungsten.Dose.Exposure.molybdenum, "0");
    EXPECT_EQ(tungsten.Dose.Exposure.rhodium, "0.025");
    const CommandLine given = Parse({"dose", "--rh=0.05", "--target=w", "--mo", "0.03"});
    EXPECT_EQ(given.Dose.Exposure.molybdenum, "0.03");
    EXPECT_EQ(given.Dose.Exposure.rhodium, "0.05");
}

TEST(CommandLine, OptionTextsReachTheFieldsAsTyped) {
    const CommandLine line = Parse({"dose", "--kv", "28", "--target-angle", "20", "--tilt", "0", "--be", "1",
                                    "--al", "0.7", "--plate", "0.2", "--thickness", "45", "--glandular", "100",
                                    "--histories", "2e6", "--batches", "4", "--pdd", "--json", "--keep", "--quiet",
                                    "--rng-state", "state.ini", "--data-dir", "d", "--engine", "e"});
    ASSERT_EQ(line.Kind, CommandLine::Command::Dose);
    EXPECT_EQ(line.Dose.Exposure.tubeVoltage, "28");
    EXPECT_EQ(line.Dose.Exposure.targetAngle, "20");
    EXPECT_EQ(line.Dose.Exposure.aluminium, "0.7");
    EXPECT_EQ(line.Dose.Phantom.ThicknessMm, "45");
    EXPECT_EQ(line.Dose.Phantom.GlandularPercent, "100");
    EXPECT_EQ(line.Dose.Histories, 2e6);
    EXPECT_EQ(line.Dose.Batches, 4);
    EXPECT_TRUE(line.Dose.Pdd && line.Dose.Json && line.Setup.Keep && line.Setup.Quiet);
    EXPECT_EQ(line.Dose.RngState, std::filesystem::path("state.ini"));
    EXPECT_EQ(line.Setup.DataDirectory, "d");
    EXPECT_EQ(line.Setup.Engine, "e");
}

TEST(CommandLine, TheWindowsLimitsAreAcceptedAtBothEnds) {
    for (const char* kv : {"15", "50"}) EXPECT_EQ(Parse({"dose", "--kv", kv}).Kind, CommandLine::Command::Dose) << kv;
    for (const char* mm : {"9", "50", "45.0"}) {
        EXPECT_EQ(Parse({"dose", "--thickness", mm}).Kind, CommandLine::Command::Dose) << mm;
    }
    for (const char* percent : {"10", "100", "50.0"}) {
        EXPECT_EQ(Parse({"dose", "--glandular", percent}).Kind, CommandLine::Command::Dose) << percent;
    }
}

struct RefusedCase {
    std::vector<std::string> arguments;
    const char* message;  // the start of what() after "tolvan-batch: "
};

class RefusedCommandLines : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLines, GiveAUsageMessage) {
    try {
        Parse(GetParam().arguments);
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_EQ(std::string(error.what()).rfind(GetParam().message, 0), 0u) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    MalformedOrOutOfRange, RefusedCommandLines,
    ::testing::Values(
        RefusedCase{{}, "a command is missing"},
        RefusedCase{{"doze"}, "unknown command doze"},
        RefusedCase{{"dose", "--kv", "14.9"}, "--kv 14.9: 管電圧が制限範囲を逸脱しています"},
        RefusedCase{{"dose", "--kv", "50.1"}, "--kv 50.1: 管電圧が制限範囲を逸脱しています"},
        RefusedCase{{"dose", "--kv", "30kV"}, "--kv 30kV: not a number"},
        RefusedCase{{"dose", "--kv"}, "--kv: a value is missing"},
        RefusedCase{{"dose", "--thickness", "0"}, "--thickness 0: 　被射体厚が不適切です　"},
        RefusedCase{{"dose", "--thickness", "51"}, "--thickness 51: 　被射体厚が不適切です　"},
        RefusedCase{{"dose", "--thickness", "-5"}, "--thickness -5: 　被射体厚が不適切です　"},
        RefusedCase{{"dose", "--thickness", "0.4"}, "--thickness 0.4: 　被射体厚が薄すぎます（9 mm 以上にして下さい）　 (the engine runs phantoms from 9 to 50 mm)"},
        RefusedCase{{"dose", "--thickness", "8"}, "--thickness 8: 　被射体厚が薄すぎます（9 mm 以上にして下さい）　 (the engine runs phantoms from 9 to 50 mm)"},
        RefusedCase{{"dose", "--thickness", "45.4"},
                    "--thickness 45.4: Phantom.dat holds the thickness in whole millimetres; give 45 or 46"},
        RefusedCase{{"dose", "--histories", "2e18"}, "--histories: more than 1e18 histories per batch"},
        RefusedCase{{"tables", "--thicknesses", "20,8"}, "--thicknesses 8: must be at least 9"},
        RefusedCase{{"tables", "--histories", "1e19"}, "--histories: more than 1e18 histories per point"},
        RefusedCase{{"dose", "--thickness", "8.5"}, "--thickness 8.5: the engine runs phantoms from 9 to 50 mm"},
        RefusedCase{{"dose", "--thickness", "8.4"}, "--thickness 8.4: 　被射体厚が薄すぎます（9 mm 以上にして下さい）　"},
        RefusedCase{{"dose", "--glandular", "15"}, "--glandular 15: 　この乳腺割合には対応できません　"},
        RefusedCase{{"dose", "--glandular", "110"}, "--glandular 110: 　この乳腺割合には対応できません　"},
        RefusedCase{{"dose", "--glandular", "0"}, "--glandular 0: 　この乳腺割合には対応できません　"},
        RefusedCase{{"dose", "--target", "rh"}, "--target rh: must be mo or w"},
        RefusedCase{{"dose", "--be", "-0.1"}, "--be -0.1: a thickness cannot be negative"},
        RefusedCase{{"dose", "--tilt", "nan"}, "--tilt nan: not a number"},
        RefusedCase{{"dose", "--histories", "1e400"}, "--histories 1e400: not a number"},
        RefusedCase{{"dose", "--histories", "0.5"}, "--histories: fewer than one history per batch"},
        RefusedCase{{"dose", "--histories", "10", "--batches", "11"}, "--histories: fewer than one history"},
        RefusedCase{{"dose", "--batches", "0"}, "--batches 0: must be at least 1"},
        RefusedCase{{"dose", "--batches", "2.5"}, "--batches 2.5: not a whole number"},
        RefusedCase{{"dose", "--batches", "99999999999"}, "--batches 99999999999: must be at most 2147483647"},
        RefusedCase{{"dose", "--pdd=yes"}, "--pdd takes no value"},
        RefusedCase{{"dose", "--out", "x"}, "unknown option --out"},
        RefusedCase{{"tables", "-j", "0"}, "-j 0: must be at least 1"},
        RefusedCase{{"tables", "-jx"}, "-j x: not a whole number"},
        RefusedCase{{"tables", "--combinations", "MoMo,WW"}, "--combinations WW: must be MoMo, MoRh, W-Rh or W-Al"},
        RefusedCase{{"tables", "--glandulars", "10,15"}, "--glandulars 15: must be 10, 20, ... or 100"},
        RefusedCase{{"tables", "--kvs", "24,26,28,30,32,34,36"}, "--kvs: the table has room for six"},
        RefusedCase{{"tables", "--thicknesses", "60"}, "--thicknesses 60: the thickness must be up to 50 mm"}));

TEST(CommandLine, HelpGivesTheUsageOfTheCommandAsked) {
    EXPECT_EQ(Parse({"--help"}).Kind, CommandLine::Command::Help);
    EXPECT_EQ(Parse({"--help"}).HelpText, GeneralUsage());
    EXPECT_EQ(Parse({"dose", "--kv", "30", "--help"}).HelpText, DoseUsage());
    EXPECT_EQ(Parse({"tables", "-h"}).HelpText, TablesUsage());
    EXPECT_NE(DoseUsage().find("--glandular PCT"), std::string::npos);
}

TEST(CommandLine, TablesDefaultToTheSuppliedGrid) {
    const CommandLine line = Parse({"tables", "-j4", "--out", "data", "--seed", "7"});
    ASSERT_EQ(line.Kind, CommandLine::Command::Tables);
    EXPECT_EQ(line.Tables.Jobs, 4);
    EXPECT_EQ(line.Tables.Seed, 7u);
    EXPECT_EQ(line.Tables.OutputDirectory, "data");
    EXPECT_EQ(line.Tables.Combinations, (std::vector<std::string>{"MoMo", "MoRh", "W-Rh", "W-Al"}));
    EXPECT_EQ(line.Tables.ThicknessesMm, (std::vector<int>{20, 30, 40, 50}));
    EXPECT_EQ(line.Tables.GlandularPercents, (std::vector<int>{10, 30, 50, 70}));
    EXPECT_EQ(line.Tables.TubeVoltages, (std::vector<int>{24, 26, 28, 30, 32, 34}));
}

}  // namespace
}  // namespace batch
