// tolvan-batch with the real tolvan-engine: a thick phantom with a shell at the unit's
// distances, the keys of its report and the depth dose of every layer.

#include "driver_process.h"

#include "tolvan/format/whole_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace batch {
namespace {

using testing::EntriesOf;
using testing::RunDriver;

const std::filesystem::path Driver = TOLVAN_BATCH_PATH;
const std::filesystem::path DataFolder = TOLVAN_DATA_DIR;
const std::filesystem::path GeneralEngine = TOLVAN_GENERAL_ENGINE_PATH;

double JsonNumber(const std::string& json, const std::string& key, std::size_t from = 0) {
    std::smatch match;
    const std::string rest = json.substr(from);
    if (!std::regex_search(rest, match, std::regex("\"" + key + "\": ([-+0-9.eE]+)"))) return std::nan("");
    return std::stod(match[1]);
}

TEST(RealGeneralEngine, AThickPhantomWithAShellGivesPlausibleDosesPerBothAirKermas) {
    tolvan::testing::ScratchFolder scratch;
    std::filesystem::create_directories(scratch.path() / "work");
    std::filesystem::create_directories(scratch.path() / "tmp");
    const auto run = RunDriver(Driver,
                               {"dose", "--thickness", "80", "--glandular", "23", "--shell", "5", "--sid", "70",
                                "--gap", "15", "--histories", "1e5", "--json", "--pdd", "--data-dir",
                                DataFolder.string(), "--tolvan-engine", GeneralEngine.string(), "--quiet"},
                               scratch.path() / "work", scratch.path() / "tmp");
    ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_NE(run.Output.find("\"engine\": \"tolvan-engine\""), std::string::npos) << run.Output;
    EXPECT_EQ(JsonNumber(run.Output, "layers"), 80);
    const double agd = JsonNumber(run.Output, "average_glandular_dose");
    const std::size_t incident = run.Output.find("\"per_incident_air_kerma\"");
    ASSERT_NE(incident, std::string::npos) << run.Output;
    const double incidentAgd = JsonNumber(run.Output, "average_glandular_dose", incident);
    const double glandularTissue = JsonNumber(run.Output, "glandular_tissue_average_dose", incident);
    EXPECT_GT(agd, 0.0);
    EXPECT_LT(agd, 0.5);
    // The upper surface lies 70 - 1.5 - 8 = 60.5 cm from the focal spot: nearly where the
    // 60-cm reference is, so the two references differ by little.
    EXPECT_NEAR(incidentAgd / agd, 1.0, 0.1);
    // The protocols' glandular-tissue dose of a 23 % mixture lies well above its own.
    EXPECT_GT(glandularTissue / incidentAgd, 1.2);
    EXPECT_LT(glandularTissue / incidentAgd, 1.6);
    // The depth dose down to layer 80.
    EXPECT_NE(run.Output.find("[80, "), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("[81, "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "work" / "Ransu.ini"));
    EXPECT_TRUE(EntriesOf(scratch.path() / "tmp").empty());
}

}  // namespace
}  // namespace batch
