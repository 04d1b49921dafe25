#include "tolvan/format/whole_file.hpp"

#include <filesystem>
#include <string>

#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

namespace tolvan::format {
namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
protected:
    tolvan::testing::ScratchFolder scratch_;
    const fs::path& folder_ = scratch_.path();
};

TEST_F(WholeFileTest, AMissingFileOrAFolderInItsPlaceNamesTheFile)
{
    fs::create_directories(folder_ / "MoMo.data");
    for (const char* name : {"MUs3.dat", "MoMo.data"}) {
        try {
            ReadWholeFile(folder_ / name);
            FAIL() << "expected a FileError for " << name;
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tolvan::format
