#include "tolvan/format/whole_file.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace tolvan::format {
namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("tolvan_whole_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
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
