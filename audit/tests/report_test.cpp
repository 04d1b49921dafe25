// The audit's answer at a glance: reference levels by thickness, keyed pseudonyms and
// their key file, the summary's shares above the levels and the report page.

#include "tolvan/audit/audit_tables.hpp"
#include "tolvan/audit/pseudonyms.hpp"
#include "tolvan/audit/reference_levels.hpp"
#include "tolvan/audit/report_page.hpp"

#include "tolvan/format/whole_file.hpp"
#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace tolvan::audit {
namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

TEST(ReferenceLevels, EuropeanLevelsAreLinearBetweenTheStandardBreastsAndNoneOutside)
{
    const std::vector<ReferenceLevel> levels = europeanGuidelineLevels();
    ASSERT_EQ(levels.size(), 2u);
    const ReferenceLevel& acceptable = levels[0];
    const ReferenceLevel& achievable = levels[1];
    struct Case {
        double thicknessMm;
        std::optional<double> acceptable, achievable;
    };
    const Case cases[] = {
        {21, 1.0, 0.6},     // the first standard breast
        {90, 6.5, 5.1},     // the last
        {53, 2.5, 2.0},     // a tabulated point inside
        {56.5, 2.75, 2.2},  // half way between 53 and 60 mm
        {26.5, 1.25, 0.8},  // half way between 21 and 32 mm
        {20.9, {}, {}},     // below the table: no level
        {90.1, {}, {}},     // above it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thicknessMm);
        const auto a = acceptable.at(c.thicknessMm), b = achievable.at(c.thicknessMm);
        ASSERT_EQ(a.has_value(), c.acceptable.has_value());
        ASSERT_EQ(b.has_value(), c.achievable.has_value());
        if (a) {
            EXPECT_NEAR(*a, *c.acceptable, 1e-12);
            EXPECT_NEAR(*b, *c.achievable, 1e-12);
        }
    }
}

TEST(ReferenceLevels, AppliesToComputedExposuresOfItsKindOnly)
{
    const ReferenceLevel acceptable = europeanGuidelineLevels()[0];
    AuditRow row;
    row.eventType = "stationary";
    row.thicknessRecordedMm = 53;
    row.systemAgdMGy = 2.6;
    EXPECT_EQ(aboveLevel(row, acceptable), std::optional<bool>(true));
    row.systemAgdMGy = 2.4;
    EXPECT_EQ(aboveLevel(row, acceptable), std::optional<bool>(false));
    AuditRow sweep = row;
    sweep.eventType = "tomosynthesis";
    EXPECT_EQ(aboveLevel(sweep, acceptable), std::nullopt);
    AuditRow notComputed = row;
    notComputed.systemAgdMGy.reset();
    EXPECT_EQ(aboveLevel(notComputed, acceptable), std::nullopt);
    AuditRow thin = row;
    thin.thicknessRecordedMm = 15;
    EXPECT_EQ(aboveLevel(thin, acceptable), std::nullopt);
}

TEST(ReferenceLevels, ReadsAUsersFile)
{
    tolvan::testing::ScratchFolder scratch;
    const fs::path file = scratch.path() / "levels.csv";
    writeText(file,
              "level,thickness_mm,agd_mGy,exposure\r\n# our programme's own\r\nlocal,20,1.2\r\nlocal,80,4\r\n"
              "dbt,20,1.5,tomosynthesis\r\ndbt,90,7,tomosynthesis\r\n");
    const std::vector<ReferenceLevel> levels = readReferenceLevels(file);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].name, "local");
    EXPECT_EQ(levels[0].to, ReferenceLevel::Applies::TwoDimensional);
    EXPECT_NEAR(*levels[0].at(50), 2.6, 1e-12);
    EXPECT_EQ(levels[1].to, ReferenceLevel::Applies::Tomosynthesis);
}

TEST(ReferenceLevels, RefusesAMalformedFileNamingTheLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"level,thickness_mm,agd_mGy\nlocal,20\n", "levels.csv, line 2: 3 or 4 fields are expected"},
        {"level,thickness_mm,agd_mGy\nlocal,twenty,1\nlocal,30,2\n", "levels.csv, line 2: field 2 (twenty)"},
        {"level,thickness_mm,agd_mGy\nlocal,20,-1\n", "levels.csv, line 2: field 3 (-1)"},
        {"level,thickness_mm,agd_mGy\nlocal,20,1e999\n", "levels.csv, line 2: field 3 (1e999)"},
        {"level,thickness_mm,agd_mGy\nlocal,30,1\nlocal,20,2\n",
         "line 3: the thicknesses of level local do not increase"},
        {"level,thickness_mm,agd_mGy\nlocal,20,1,ct\n", "line 2: field 4 (ct) is neither 2d nor tomosynthesis"},
        {"level,thickness_mm,agd_mGy\n,20,1\n", "line 2: field 1 (the level's name) is empty"},
        {"level,thickness_mm,agd_mGy\nlocal,20,1\n", "level local needs at least two thicknesses"},
        {"level,thickness_mm,agd_mGy\n", "levels.csv: no levels"},
        {"", "levels.csv: no header line and no levels"},
    };
    tolvan::testing::ScratchFolder scratch;
    const fs::path file = scratch.path() / "levels.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeText(file, c.text);
        try {
            readReferenceLevels(file);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Pseudonyms, AreHmacSha256UnderTheKey)
{
    // RFC 4231, test case 2: HMAC-SHA-256 of "what do ya want for nothing?" under "Jefe".
    EXPECT_EQ(Pseudonyms("Jefe").of("what do ya want for nothing?"), "5bdcc146bf60754e");
    EXPECT_NE(Pseudonyms("another key of ours").of("1.2.3"), Pseudonyms("a different key").of("1.2.3"));
}

TEST(PseudonymKey, IsMadeOnceWithTheOwnersAccessOnlyAndThenKept)
{
    tolvan::testing::ScratchFolder scratch;
    const fs::path file = scratch.path() / "config" / "tolvan" / "pseudonym-key";
    const std::string key = loadPseudonymKey(file, true);
    EXPECT_EQ(key.size(), 32u);
    struct stat status { };
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(loadPseudonymKey(file, true), key);
    EXPECT_EQ(loadPseudonymKey(file, false), key);
    // Nothing but the key is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(PseudonymKey, AuditsStartingTogetherAgreeOnOneKey)
{
    tolvan::testing::ScratchFolder scratch;
    const fs::path file = scratch.path() / "pseudonym-key";
    std::vector<std::string> keys(8);
    std::vector<std::thread> threads;
    for (auto& k : keys)
        threads.emplace_back([&k, &file] { k = loadPseudonymKey(file, true); });
    for (auto& t : threads)
        t.join();
    for (const auto& k : keys)
        EXPECT_EQ(k, keys[0]);
}

TEST(PseudonymKey, RefusesAKeyThatCannotServe)
{
    tolvan::testing::ScratchFolder scratch;
    const fs::path shortKey = scratch.path() / "short", fifo = scratch.path() / "fifo",
                   missing = scratch.path() / "missing";
    writeText(shortKey, "tiny");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        fs::path file;
        const char* message;
    };
    const Case cases[] = {
        {shortKey, "a pseudonym key of 16 to 4096 bytes is expected"},
        {fifo, "the pseudonym key is not a regular file"},
        {missing, "cannot read the pseudonym key"},  // a site's key is never made up
        {scratch.path(), "the pseudonym key is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        try {
            loadPseudonymKey(c.file, false);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(fs::exists(missing));
}

AuditRow computed(const std::string& device, double thickness, double system, double unit, const std::string& type)
{
    AuditRow row;
    row.device = device;
    row.view = "CC";
    row.eventType = type;
    row.thicknessRecordedMm = thickness;
    row.systemAgdMGy = system;
    row.unitAgdMGy = unit;
    row.ratio = system / unit;
    row.setStatus(RowStatus::Computed, "computed");
    return row;
}

TEST(AuditSummary, GivesTheShareAboveEachLevelPerDevice)
{
    const std::vector<AuditRow> rows{
        computed("A", 53, 2.6, 2.5, "stationary"), computed("A", 53, 1.5, 1.5, "stationary"),
        computed("A", 53, 9.0, 9.0, "tomosynthesis"), computed("A", 15, 9.0, 9.0, "stationary")};
    const std::string csv = summaryCsv(rows, europeanGuidelineLevels());
    EXPECT_NE(csv.find(",share_above_acceptable,share_above_achievable\n"), std::string::npos) << csv;
    // Of the two 2D exposures within the levels' thicknesses, one lies above both levels;
    // the sweep and the 15 mm breast are not compared.
    EXPECT_NE(csv.find("A,CC,all,4,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",0.5,0.5\n"), std::string::npos) << csv;
}

TEST(ReportPage, ShowsDevicesStatusesAndPicturesWithEveryRecordedTextEscaped)
{
    AuditResult result;
    result.rows = {computed("<script>alert(1)</script> Mammo", 45, 1.8, 2.0, "stationary"),
                   computed("Other & Sons DBT", 60, 2.0, 2.1, "tomosynthesis")};
    AuditRow failed;
    failed.setStatus(RowStatus::CalculationFailed, "calculation failed: the engine stopped");
    result.rows.push_back(failed);
    // A flat field: among the statuses, not among the devices' figures.
    AuditRow flatField = computed("QC Unit", 45, 9.0, 1.0, "stationary");
    flatField.setStatus(RowStatus::NotOfABreast, "not of a breast (flat field)");
    result.rows.push_back(flatField);
    result.files = 3;
    const ReportPictures pictures{"\x89PNG one", "\x89PNG two"};
    const std::string html = reportHtml(result, europeanGuidelineLevels(), pictures);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt; Mammo"), std::string::npos);
    EXPECT_NE(html.find("Other &amp; Sons DBT"), std::string::npos);
    EXPECT_NE(html.find("<td>calculation failed</td>"), std::string::npos);
    EXPECT_NE(html.find("<td>not of a breast</td>"), std::string::npos);
    EXPECT_EQ(html.find("QC Unit"), std::string::npos);
    EXPECT_NE(html.find("data:image/png;base64,iVBORyBvbmU="), std::string::npos);
    // Nothing is fetched from elsewhere.
    EXPECT_EQ(html.find("http"), std::string::npos);
    EXPECT_EQ(html.find("src=\"/"), std::string::npos);
}

}  // namespace
}  // namespace tolvan::audit
