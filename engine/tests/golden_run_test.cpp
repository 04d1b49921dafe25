// The complete fixture run against its recorded F2B.dat and Ransu.ini: any change
// of a rounding, of the order of the draws or of the result format shows here.
// Regenerate after an intended change (and say why in the commit):
//   TOLVAN_UPDATE_GOLDEN=1 build/engine/tests/engine_tests --gtest_filter='GoldenRun.*'
#include "fixture_files.hpp"
#include "tolvan/engine/run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tolvan::engine {
namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(GoldenRun, FixtureRunMatchesItsRecordedFiles)
{
    testing::FixtureOptions options;
    options.historyText = "2.000E+04";
    testing::FixtureDirectory dir(options);
    std::ostringstream console;
    runEngine(dir.path(), console);
    const std::filesystem::path golden = GOLDEN_DIR;
    for (const char* name : {"F2B.dat", "Ransu.ini"}) {
        if (std::getenv("TOLVAN_UPDATE_GOLDEN") != nullptr) {
            std::ofstream(golden / name, std::ios::binary) << dir.read(name);
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(golden / name)) << name;
        EXPECT_EQ(dir.read(name), readFile(golden / name)) << name;
    }
}

}  // namespace
}  // namespace tolvan::engine
