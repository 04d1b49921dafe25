#include "tolvan/exchange/saved_result_file.h"

#include "frontend/model/evaluation.h"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace frontend {
namespace {

// The record that fixtures/saved_result.tv6 was written from (see make_saved_result.py).
ResultRecord KnownRecord()
{
    ExposureConditions c;
    c.TargetAngle = 16;
    c.TiltAngle = 6;
    c.BerylliumCm = 0.08;
    c.MolybdenumCm = 0.003;
    c.TubeVoltage = 30;
    ResultRecord r;
    r.SettingsLines = BuildSettingsLines(c, 4.5, 50, 1e8);
    r.PhantomThickness = 4.5;
    r.ReferenceAirKerma = 1.0;
    r.ReferenceDose = 0.8324;
    r.MaxGlandularDose = 0.5382;
    r.AverageGlandularDose = 0.1436;
    r.MeanPddRatio = 0.25;
    for (int region = 1; region <= 3; ++region)
        for (int component = 0; component <= 2; ++component)
            for (int bin = 1; bin <= 50; ++bin)
                r.Pdd(region, component, bin) = (10 * region + component) * bin / 1000.0;
    return r;
}

std::string Fixture()
{
    return tolvan::format::ReadWholeFile(EXCHANGE_FIXTURES "/saved_result.tv6");
}

TEST(SavedResultFile, KnownRecordGivesTheFixtureByteForByte)
{
    EXPECT_EQ(SavedResultBytes("12-22-2026", KnownRecord()), Fixture());
}

TEST(SavedResultFile, SaveThenLoadKeepsLinesExactlyAndNumbersToTheirDigits)
{
    tolvan::testing::ScratchFolder folder;
    ResultRecord record = KnownRecord();
    record.PhantomThickness = 2.04;
    record.MeanPddRatio = 0.1436 / 0.8324;
    record.Pdd(2, 0, 7) = 0.123456;
    const auto file = folder.path() / "run.tv6";
    WriteSavedResultFile(file, "01-02-2027", record);
    const SavedResult saved = ReadSavedResultFile(file);
    EXPECT_EQ(saved.DateText, "01-02-2027");
    for (int slot : UsedSettingsSlots)
        EXPECT_EQ(saved.Record.SettingsLines[slot], record.SettingsLines[slot]);
    EXPECT_EQ(saved.Record.PhantomThickness, 2.0);
    EXPECT_EQ(saved.Record.ReferenceDose, 0.832);
    EXPECT_EQ(saved.Record.MaxGlandularDose, 0.538);
    EXPECT_EQ(saved.Record.AverageGlandularDose, 0.144);
    EXPECT_NEAR(saved.Record.MeanPddRatio, record.MeanPddRatio, 1e-15);
    EXPECT_EQ(saved.Record.Pdd(2, 0, 7), 0.123);
    EXPECT_EQ(saved.Record.Pdd(3, 2, 50), 1.6);
    EXPECT_EQ(saved.Record.Pdd(1, 1, 1), 0.011);
}

TEST(SavedResultFile, FilesThatAreNotResultFilesAreRefusedNamingTheFile)
{
    const std::string good = Fixture();
    const std::size_t line16 = good.find("8.32E-01");
    const std::size_t row30 = good.find("  30  ");
    struct Case {
        const char* name;
        std::string bytes;
        const char* what;
    };
    const Case cases[] = {
        {"too few lines", good.substr(0, good.find(" depth")), "lines; 70 are needed"},
        {"text for a dose", good.substr(0, line16) + "abc" + good.substr(line16 + 8), "\"abc\" is not a number"},
        {"text in a row", good.substr(0, row30) + "  xx  " + good.substr(row30 + 6), "\"xx\" is not a number"},
        {"not Shift_JIS", std::string("\x82\xff\r\n") + good, "not Shift_JIS"},
        {"empty", "", "lines; 70 are needed"},
    };
    for (const Case& c : cases) {
        tolvan::testing::ScratchFolder folder;
        const auto file = folder.path() / "other.tv6";
        tolvan::exchange::writeWholeFile(file, c.bytes);
        try {
            ReadSavedResultFile(file);
            ADD_FAILURE() << c.name << " was read";
        } catch (const tolvan::format::FileError& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find("other.tv6"), std::string::npos) << c.name << ": " << what;
            EXPECT_NE(what.find(c.what), std::string::npos) << c.name << ": " << what;
        }
    }
}

TEST(SavedResultFile, MissingFileIsAFileError)
{
    tolvan::testing::ScratchFolder folder;
    EXPECT_THROW(ReadSavedResultFile(folder.path() / "none.tv6"), tolvan::format::FileError);
}

}  // namespace
}  // namespace frontend
