// tolvan-batch audit as a user runs it: a mixed folder of exams through the real
// executable and the real engine (few histories), every status, the corrections, the
// join, the cache, the privacy rule and the files written.

#include "convention_fixtures.hpp"
#include "driver_process.hpp"
#include "mixed_folder.hpp"

#include "tolvan/format/whole_file.hpp"
#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace tolvan::audit {
namespace {

namespace fs = std::filesystem;
using tolvan::dose::testing::runDriver;

// A CSV file as rows of named fields (quoted fields with commas and doubled quotes).
std::vector<std::map<std::string, std::string>> readCsv(const fs::path& file)
{
    const std::string text = tolvan::format::ReadWholeFile(file);
    std::vector<std::vector<std::string>> lines(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            lines.back().push_back(field), field.clear();
        } else if (c == '\n') {
            lines.back().push_back(field), field.clear();
            lines.emplace_back();
        } else {
            field += c;
        }
    }
    std::vector<std::map<std::string, std::string>> rows;
    for (std::size_t r = 1; r < lines.size(); ++r) {
        if (lines[r].empty())
            continue;
        std::map<std::string, std::string> row;
        for (std::size_t c = 0; c < lines[0].size() && c < lines[r].size(); ++c)
            row[lines[0][c]] = lines[r][c];
        rows.push_back(row);
    }
    return rows;
}

class AuditProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"exams", "work", "tmp", "cache"})
            fs::create_directories(scratch_.path() / name);
        testing::writeMixedFolder(scratch_.path() / "exams");
    }
    tolvan::dose::testing::DriverRun audit(std::vector<std::string> arguments)
    {
        std::vector<std::string> all{"audit",
                                     (scratch_.path() / "exams").string(),
                                     "--cache",
                                     (scratch_.path() / "cache").string(),
                                     "--histories",
                                     "40000",
                                     "--shards",
                                     "2",
                                     "--target-error",
                                     "100",
                                     "--quiet",
                                     "-j",
                                     "4"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return runDriver(TOLVAN_BATCH_PATH, all, scratch_.path() / "work", scratch_.path() / "tmp");
    }
    fs::path work() const { return scratch_.path() / "work"; }
    tolvan::testing::ScratchFolder scratch_;
};

std::map<std::string, std::string> rowWithStatus(const std::vector<std::map<std::string, std::string>>& rows,
                                                 const std::string& statusStart, const std::string& view = "")
{
    for (const auto& row : rows) {
        if (row.at("status").rfind(statusStart, 0) == 0 && (view.empty() || row.at("view") == view))
            return row;
    }
    ADD_FAILURE() << "no row with the status " << statusStart;
    return {};
}

TEST_F(AuditProgram, AuditsAMixedFolder)
{
    const auto run = audit({"--out", "first"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    // Five computed exposures, each with its beam matched to the recorded HVL and as modelled.
    EXPECT_NE(run.output.find("14 files, 12 exposures, 10 distinct exposures: 10 computed, 0 from the cache"),
              std::string::npos)
        << run.output;
    // The file that is not DICOM: one line.
    EXPECT_NE(run.errors.find(": skipped, not a DICOM file\n"), std::string::npos) << run.errors;

    const auto rows = readCsv(work() / "first" / "exposures.csv");
    ASSERT_EQ(rows.size(), 12u);
    for (const char* status :
         {"computed", "unreadable: ", "zero kerma: not computed (scout or test exposure)",
          "not modelled: the sweep is not recorded", "thickness outside the engine's range (9-110 mm): 128 mm",
          "missing: KVP", "unknown reference point: Tube output at 1 m"}) {
        const auto row = rowWithStatus(rows, status);
        if (std::string(status).rfind("unreadable", 0) != 0 && std::string(status) != "computed") {
            EXPECT_FALSE(row.at("unit_agd_mGy").empty()) << "the unit's dose is still listed: " << status;
            EXPECT_TRUE(row.at("system_agd_mGy").empty()) << status;
        }
    }
    // The left CC: image, its for-processing twin and the report's event in one row; the
    // report's kerma at the 4.2 cm reference point corrected with d_RP = 588 mm.
    const auto cc = rowWithStatus(rows, "computed", "CC");
    EXPECT_EQ(cc.at("matched_by"), "event UID");
    EXPECT_EQ(cc.at("thickness_recorded_mm"), "45.4");
    EXPECT_EQ(cc.at("thickness_used_mm"), "45");
    EXPECT_EQ(cc.at("glandularity_percent"), "80");
    EXPECT_EQ(cc.at("unit_agd_mGy"), "1.2");
    EXPECT_EQ(cc.at("kerma_recorded_mGy"), "3.6");
    EXPECT_NEAR(std::stod(cc.at("kerma_used_mGy")), 3.6 * std::pow(588 / (588 + 42 - 45.4), 2), 1e-5);
    const double factor = std::stod(cc.at("agd_per_incident_air_kerma"));
    EXPECT_NEAR(std::stod(cc.at("system_agd_mGy")), factor * std::stod(cc.at("kerma_used_mGy")), 1e-4);
    EXPECT_NEAR(std::stod(cc.at("ratio_system_to_unit")), std::stod(cc.at("system_agd_mGy")) / 1.2, 1e-4);
    // The left MLO without event UIDs: joined by device, time, laterality and view, its kerma
    // corrected with SID and the recorded gap.
    const auto mlo = rowWithStatus(rows, "computed", "MLO");
    if (mlo.at("laterality") == "L") {
        EXPECT_EQ(mlo.at("matched_by"), "device, time, laterality, view");
        EXPECT_NEAR(std::stod(mlo.at("kerma_used_mGy")), 3.6 * std::pow((650.0 - 20 - 42) / (650.0 - 20 - 48), 2),
                    1e-5);
    }
    // The molybdenum exposure: its filter thickness assumed.
    bool assumed = false;
    for (const auto& row : rows)
        assumed = assumed || (row.at("target") == "MOLYBDENUM" && row.at("filter_assumed") == "yes");
    EXPECT_TRUE(assumed);

    // A silver filter (tungsten units) is computed through dose --ag.
    bool silver = false;
    for (const auto& row : rows) {
        if (row.at("filters") != "SILVER 0.05 mm")
            continue;
        silver = true;
        EXPECT_EQ(row.at("status"), "computed");
        EXPECT_FALSE(row.at("system_agd_mGy").empty());
    }
    EXPECT_TRUE(silver);

    // The JSON holds the same rows and the counts.
    const std::string json = tolvan::format::ReadWholeFile(work() / "first" / "exposures.json");
    EXPECT_NE(json.find("\"computed\": 10"), std::string::npos);
    std::size_t objects = 0;
    for (std::size_t at = json.find("\"file\":"); at != std::string::npos; at = json.find("\"file\":", at + 1))
        ++objects;
    EXPECT_EQ(objects, 12u);
    EXPECT_NE(json.find("\"status\": \"unknown reference point: Tube output at 1 m\""), std::string::npos);

    // The accumulated dose per breast beside the report's value.
    const auto accumulated = readCsv(work() / "first" / "accumulated.csv");
    bool left = false;
    for (const auto& row : accumulated) {
        if (row.at("report_accumulated_agd_mGy") == "2.5") {
            left = true;
            EXPECT_EQ(row.at("laterality"), "L");
            EXPECT_EQ(row.at("unit_agd_sum_mGy"), "2.5");
            EXPECT_EQ(row.at("events_computed"), "2");
        }
    }
    EXPECT_TRUE(left);

    // Only the output folder, with exactly its files; no generator state in the folder.
    EXPECT_EQ(tolvan::dose::testing::entriesOf(work()), std::vector<std::string>{"first"});
    EXPECT_EQ(tolvan::dose::testing::entriesOf(work() / "first"),
              (std::vector<std::string>{"accumulated.csv", "agd-vs-thickness.png", "exposures.csv", "exposures.json",
                                        "ratio-vs-thickness.png", "report.html", "summary.csv"}));
    EXPECT_TRUE(tolvan::dose::testing::entriesOf(scratch_.path() / "tmp").empty());
    EXPECT_EQ(tolvan::dose::testing::entriesOf(scratch_.path() / "cache"), std::vector<std::string>{"dose-factors"});
    EXPECT_EQ(tolvan::dose::testing::entriesOf(scratch_.path() / "cache" / "dose-factors").size(), 10u);

    // The same folder again: nothing computed, the same doses.
    const auto again = audit({"--out", "second"});
    ASSERT_EQ(again.exitStatus, 0) << again.errors;
    EXPECT_NE(again.output.find("10 distinct exposures: 0 computed, 10 from the cache"), std::string::npos)
        << again.output;
    const auto rowsAgain = readCsv(work() / "second" / "exposures.csv");
    EXPECT_EQ(rowWithStatus(rowsAgain, "computed", "CC").at("system_agd_mGy"), cc.at("system_agd_mGy"));

    // Computed anew in another cache with one engine at a time: the same factors, since
    // each exposure's generator is seeded from its key.
    fs::create_directories(scratch_.path() / "cache2");
    const auto anew = audit({"--out", "third", "--cache", (scratch_.path() / "cache2").string(), "-j", "1"});
    ASSERT_EQ(anew.exitStatus, 0) << anew.errors;
    EXPECT_NE(anew.output.find("10 computed"), std::string::npos);
    EXPECT_EQ(
        rowWithStatus(readCsv(work() / "third" / "exposures.csv"), "computed", "CC").at("agd_per_incident_air_kerma"),
        cc.at("agd_per_incident_air_kerma"));
}

// The counts of exposures.json's "statuses" object.
std::map<std::string, int> statusCounts(const std::string& json)
{
    std::map<std::string, int> counts;
    const std::size_t open = json.find("\"statuses\": {");
    const std::size_t close = json.find('}', open);
    if (open == std::string::npos || close == std::string::npos)
        return counts;
    std::istringstream in(json.substr(open + 13, close - open - 13));
    std::string entry;
    while (std::getline(in, entry, ',')) {
        const std::size_t colon = entry.rfind(':');
        const std::size_t first = entry.find('"'), last = entry.rfind('"', colon);
        if (colon != std::string::npos && first != last)
            counts[entry.substr(first + 1, last - first - 1)] = std::stoi(entry.substr(colon + 1));
    }
    return counts;
}

TEST_F(AuditProgram, ModernExamsGiveTheirManifestsRowsAndASecondAuditComputesNothing)
{
    const fs::path exams = scratch_.path() / "modern";
    testing::writeModernExams(exams);
    const auto audit = [&](const std::string& out) {
        return runDriver(TOLVAN_BATCH_PATH,
                         {"audit", exams.string(), "--out", out, "--cache", (scratch_.path() / "cache").string(),
                          "--histories", "40000", "--shards", "2", "--target-error", "100", "--quiet", "-j", "4",
                          "--one-projection-dose", "Eon Health"},
                         work(), scratch_.path() / "tmp");
    };
    const auto first = audit("first");
    ASSERT_EQ(first.exitStatus, 0) << first.errors;
    const std::string json = tolvan::format::ReadWholeFile(work() / "first" / "exposures.json");
    EXPECT_EQ(statusCounts(json), testing::modernExamsStatuses()) << json.substr(0, 600);
    // Every computed row of a unit that writes the protocols' K g c s: a ratio to it. The
    // sweeps and angled tubes of the breast scene are matched to the recorded HVL as the 2D
    // exposures are, the modelled beam's ratio beside.
    int sceneRows = 0;
    for (const auto& row : readCsv(work() / "first" / "exposures.csv")) {
        if (row.at("status") != "computed")
            continue;
        EXPECT_FALSE(row.at("ratio_system_to_unit").empty()) << row.at("device");
        const bool scene = row.at("note").find("semicircular breast scene") != std::string::npos;
        if (!scene || row.at("hvl_recorded_mm_al").empty())
            continue;
        ++sceneRows;
        SCOPED_TRACE(row.at("device") + " " + row.at("event_type") + " " + row.at("tube_angle_deg"));
        EXPECT_NEAR(std::stod(row.at("hvl_computed_mm_al")), std::stod(row.at("hvl_recorded_mm_al")), 0.002);
        EXPECT_NE(row.at("note").find("HVL matched: "), std::string::npos) << row.at("note");
        EXPECT_FALSE(row.at("hvl_modelled_mm_al").empty());
        EXPECT_FALSE(row.at("ratio_modelled_to_unit").empty());
        EXPECT_NE(row.at("ratio_modelled_to_unit"), row.at("ratio_system_to_unit"));
    }
    EXPECT_EQ(sceneRows, 6);  // four sweeps, two stereo views
    const auto second = audit("second");
    ASSERT_EQ(second.exitStatus, 0) << second.errors;
    EXPECT_NE(second.output.find(": 0 computed, "), std::string::npos) << second.output;
    EXPECT_EQ(statusCounts(tolvan::format::ReadWholeFile(work() / "second" / "exposures.json")),
              testing::modernExamsStatuses());
}

TEST_F(AuditProgram, NoPatientIdentificationUnlessAsked)
{
    ASSERT_EQ(audit({"--out", "plain"}).exitStatus, 0);
    ASSERT_EQ(audit({"--out", "asked", "--show-paths", "--show-patient-identification"}).exitStatus, 0);
    for (const char* file : {"exposures.csv", "exposures.json", "summary.csv", "accumulated.csv"}) {
        const std::string plain = tolvan::format::ReadWholeFile(work() / "plain" / file);
        for (const char* personal : {"Testperson", "TEST-0001", "19600101"}) {
            EXPECT_EQ(plain.find(personal), std::string::npos) << file << " holds " << personal;
        }
    }
    const auto asked = readCsv(work() / "asked" / "exposures.csv");
    const auto cc = rowWithStatus(asked, "computed", "CC");
    EXPECT_EQ(cc.at("patient_name"), "Testperson^Erika");
    EXPECT_EQ(cc.at("patient_id"), "TEST-0001");
    EXPECT_EQ(cc.at("patient_birth_date"), "19600101");
    EXPECT_EQ(cc.at("path"), std::string(testing::exportFolderName) + "/exam1/left-cc.dcm");
}

TEST_F(AuditProgram, AnExistingOutputFolderIsRefusedUnlessForced)
{
    fs::create_directories(work() / "taken");
    const auto refused = audit({"--out", "taken"});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.errors.find("taken: the output folder exists (--force writes into it)"), std::string::npos);
    EXPECT_TRUE(tolvan::dose::testing::entriesOf(work() / "taken").empty());
    EXPECT_EQ(audit({"--out", "taken", "--force"}).exitStatus, 0);
    // Without --out: a new folder named by the date and time.
    fs::remove_all(work() / "taken");
    ASSERT_EQ(audit({}).exitStatus, 0);
    const auto entries = tolvan::dose::testing::entriesOf(work());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().rfind("audit-", 0), 0u);
    EXPECT_EQ(entries.front().size(), std::string("audit-YYYYMMDD-HHMMSS").size());
}

TEST_F(AuditProgram, BadCommandLinesAreUsageErrors)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--glandular", "101"}, {"--gap", "60"}, {"--frobnicate"}, {"--shell", "2.5"}}) {
        const auto run = audit(arguments);
        EXPECT_EQ(run.exitStatus, 2) << arguments.front();
        EXPECT_NE(run.errors.find("Try 'tolvan-batch --help'."), std::string::npos);
    }
    const auto missing = runDriver(TOLVAN_BATCH_PATH, {"audit", "no-such-folder"}, work(), scratch_.path() / "tmp");
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_NE(missing.errors.find("no-such-folder: no such file or folder"), std::string::npos);
    EXPECT_TRUE(tolvan::dose::testing::entriesOf(work()).empty());
}

}  // namespace
}  // namespace tolvan::audit
