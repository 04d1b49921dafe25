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

TEST_F(WholeFileTest, ReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
  const fs::path file = folder_ / "B_SPCTL.dat";
  WriteWholeFile(file, std::string(5000, 'x'));
  WriteWholeFile(file, "short\r\n");
  EXPECT_EQ(ReadWholeFile(file), "short\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(WholeFileTest, AFailedWriteNamesTheFileAndKeepsTheOldOne) {
  // A folder standing where the target is cannot be replaced by a file.
  const fs::path blocked = folder_ / "AGD-temp.txt";
  fs::create_directories(blocked / "inside");
  try {
    WriteWholeFile(blocked, "new");
    FAIL() << "expected a FileError";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("AGD-temp.txt"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(WholeFileTest, AMissingFileOrAFolderInItsPlaceNamesTheFile) {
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
