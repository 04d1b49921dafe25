#include "tolvan/exchange/generator_state_lock.hpp"
#include "tolvan/exchange/quoted_bytes.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"

#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace tolvan::exchange {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t ModeOf(const fs::path& file) {
  struct stat s {};
  ::lstat(file.c_str(), &s);
  return s.st_mode & 07777;
}

std::size_t EntriesOf(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class ExchangeCoreTest : public ::testing::Test {
 protected:
  tolvan::testing::ScratchFolder scratch_;
  const fs::path& folder_ = scratch_.path();
};

TEST_F(ExchangeCoreTest, ReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
  const fs::path file = folder_ / "B_SPCTL.dat";
  WriteWholeFile(file, std::string(5000, 'x'));
  WriteWholeFile(file, "short\r\n");
  EXPECT_EQ(Bytes(file), "short\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ExchangeCoreTest, AFailedWriteNamesTheFileAndKeepsTheOldOne) {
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

TEST_F(ExchangeCoreTest, ANewFileGetsTheUmaskModeAndAReplacedFileKeepsItsMode) {
  const mode_t before = ::umask(022);
  WriteWholeFile(folder_ / "F2B.dat", "one");
  EXPECT_EQ(ModeOf(folder_ / "F2B.dat"), 0644u);
  ::chmod((folder_ / "F2B.dat").c_str(), 0444);
  WriteWholeFile(folder_ / "F2B.dat", "two");
  ::umask(before);
  EXPECT_EQ(Bytes(folder_ / "F2B.dat"), "two");
  EXPECT_EQ(ModeOf(folder_ / "F2B.dat"), 0444u);
  EXPECT_EQ(EntriesOf(folder_), 1u);
}

TEST_F(ExchangeCoreTest, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  const fs::path outside = folder_ / "outside.txt";
  std::ofstream(outside) << "keep";
  fs::create_symlink(outside, folder_ / "Ransu.ini");
  WriteWholeFile(folder_ / "Ransu.ini", "state");
  EXPECT_EQ(Bytes(outside), "keep");
  EXPECT_FALSE(fs::is_symlink(folder_ / "Ransu.ini"));
  EXPECT_EQ(Bytes(folder_ / "Ransu.ini"), "state");
}

TEST_F(ExchangeCoreTest, TemporaryNamesDifferAndAnUncommittedFileLeavesNothing) {
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    PreparedFile prepared(folder_ / "F2B.dat", "x");
    EXPECT_EQ(Bytes(prepared.Temporary()), "x");
    names.insert(prepared.Temporary().filename().string());
  }
  EXPECT_EQ(names.size(), 20u);
  EXPECT_EQ(EntriesOf(folder_), 0u);
}

TEST_F(ExchangeCoreTest, AFolderInTheTargetsPlaceOrAClosedFolderIsNamed) {
  fs::create_directory(folder_ / "AGD-temp.txt");
  EXPECT_THROW(WriteWholeFile(folder_ / "AGD-temp.txt", "x"), FileError);
  EXPECT_THROW(CheckWholeFileWritable(folder_ / "AGD-temp.txt"), FileError);
  EXPECT_THROW(CheckFolderTakesNewFiles(folder_ / "missing"), FileError);
  if (::geteuid() != 0) {
    fs::create_directory(folder_ / "closed");
    fs::permissions(folder_ / "closed", fs::perms::owner_read | fs::perms::owner_exec);
    try {
      CheckFolderTakesNewFiles(folder_ / "closed");
      ADD_FAILURE() << "a read-only folder was taken as writable";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find((folder_ / "closed").string()), std::string::npos) << e.what();
    }
    fs::permissions(folder_ / "closed", fs::perms::owner_all);
  }
}

TEST_F(ExchangeCoreTest, TheLockIsExclusiveAndRefusesALinkOrAFolder) {
  const fs::path state = folder_ / "Ransu.ini";
  GeneratorStateLock first(state);
  GeneratorStateLock second(state);
  EXPECT_TRUE(first.TryTake());
  EXPECT_FALSE(second.TryTake());
  first.Release();
  EXPECT_TRUE(second.TryTake());
  EXPECT_TRUE(fs::is_regular_file(folder_ / "Ransu.ini.lock"));

  const fs::path other = folder_ / "other" / "Ransu.ini";
  fs::create_directory(other.parent_path());
  fs::create_symlink(folder_ / "elsewhere", LockFileFor(other));
  EXPECT_THROW(GeneratorStateLock{other}, FileError);
  EXPECT_FALSE(fs::exists(folder_ / "elsewhere"));
  fs::remove(LockFileFor(other));
  fs::create_directory(LockFileFor(other));
  EXPECT_THROW(GeneratorStateLock{other}, FileError);
}

TEST(QuotedBytes, ControlBytesInvalidUtf8AndTheByteOrderMarkAreEscaped) {
  const struct {
    std::string bytes, shown;
  } cases[] = {
      {"4.5", "4.5"},
      {std::string("4\0" "5", 3), "4\\x005"},
      {"5\r", "5\\r"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"\xef\xbb\xbf" "5", "<byte-order mark>5"},
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xc3\x28", "\\xc3("},               // a lead byte without its continuation
      {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong slash
      {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},    // the C1 control sequence introducer
      {"乳腺", "乳腺"},
      {"a\\b", "a\\\\b"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapedForMessage(c.bytes), c.shown) << c.shown;
  EXPECT_EQ(QuotedForMessage("x"), "\"x\"");
}

}  // namespace
}  // namespace tolvan::exchange
