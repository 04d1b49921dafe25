#pragma once
// tolvan-batch run with the real tolvan-engine and sub_Tolvan_6 in a scratch folder (its
// working folder and its TMPDIR), and the numbers of its JSON output.

#include "driver_process.hpp"

#include "tolvan/json/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tolvan::dose {

inline const std::filesystem::path driver = TOLVAN_BATCH_PATH;
inline const std::filesystem::path dataFolder = TOLVAN_DATA_DIR;
inline const std::filesystem::path engine = TOLVAN_ENGINE_PATH;  // sub_Tolvan_6
inline const std::filesystem::path tolvanEngine = TOLVAN_ENGINE_PROGRAM_PATH;

class RealEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(work());
        std::filesystem::create_directories(temporary());
    }
    testing::DriverRun Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.end(),
                         {"--data-dir", dataFolder.string(), "--engine", engine.string(), "--tolvan-engine",
                          tolvanEngine.string(), "--quiet"});
        return testing::runDriver(driver, arguments, work(), temporary());
    }
    std::filesystem::path work() const { return scratch_.path() / "work"; }
    std::filesystem::path temporary() const { return scratch_.path() / "tmp"; }

    tolvan::testing::ScratchFolder scratch_;
};

// The number `key` of a --json report (NaN for null), or of its object `within`; a report
// that is not JSON or lacks the key fails the test with the reader's message.
inline double jsonNumber(const std::string& json, const std::string& key, const std::string& within = "")
{
    const tolvan::json::Json report = tolvan::json::parse(json);
    const tolvan::json::Json& object = within.empty() ? report : tolvan::json::member(report, within);
    return tolvan::json::number(tolvan::json::member(object, key), key);
}

}  // namespace tolvan::dose
