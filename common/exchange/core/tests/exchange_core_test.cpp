/*
 * Exercises the exchange writer, the generator state lock and the message quoting against real
 * files in a scratch folder. The file tests share one fixture: they write through the code under
 * test, then look at bytes, modes and entry counts with plain file system calls. Counting entries
 * is what shows that no temporary file stays behind after success or failure. The quoting test
 * needs no folder and runs a table of inputs and expected texts.
 */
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

std::string bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks at the entry itself, not at what a link points to, and drops the file type bits so that
// the result compares directly with values such as 0644.
mode_t modeOf(const fs::path& file)
{
    struct stat s { };
    ::lstat(file.c_str(), &s);
    return s.st_mode & 07777;
}

std::size_t entriesOf(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class ExchangeCoreTest : public ::testing::Test {
protected:
    tolvan::testing::ScratchFolder scratch_;
    // Bound to the path inside scratch_, so it must stay declared after it: members are
    // initialised in declaration order.
    const fs::path& folder_ = scratch_.path();
};

TEST_F(ExchangeCoreTest, ReplacesTheWholeFileAndLeavesNoTemporaryBehind)
{
    const fs::path file = folder_ / "B_SPCTL.dat";
    // The first content is longer than the second, so an overwrite without truncation would leave
    // a tail of x and fail the comparison.
    writeWholeFile(file, std::string(5000, 'x'));
    writeWholeFile(file, "short\r\n");
    EXPECT_EQ(bytes(file), "short\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ExchangeCoreTest, AFailedWriteNamesTheFileAndKeepsTheOldOne)
{
    // A folder standing where the target is cannot be replaced by a file.
    const fs::path blocked = folder_ / "AGD-temp.txt";
    // The inner folder makes the target non-empty, and finding it again afterwards shows that the
    // failed write removed nothing.
    fs::create_directories(blocked / "inside");
    try {
        writeWholeFile(blocked, "new");
        FAIL() << "expected a FileError";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("AGD-temp.txt"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ExchangeCoreTest, ANewFileGetsTheUmaskModeAndAReplacedFileKeepsItsMode)
{
    // The mask is fixed because the expected mode depends on it: 0666 without 022 gives 0644. It
    // belongs to the whole process, so the earlier value is put back below.
    const mode_t before = ::umask(022);
    writeWholeFile(folder_ / "F2B.dat", "one");
    EXPECT_EQ(modeOf(folder_ / "F2B.dat"), 0644u);
    ::chmod((folder_ / "F2B.dat").c_str(), 0444);
    // The target is now read-only, yet the write must succeed and carry 0444 over to the new
    // content.
    writeWholeFile(folder_ / "F2B.dat", "two");
    ::umask(before);
    EXPECT_EQ(bytes(folder_ / "F2B.dat"), "two");
    EXPECT_EQ(modeOf(folder_ / "F2B.dat"), 0444u);
    EXPECT_EQ(entriesOf(folder_), 1u);
}

TEST_F(ExchangeCoreTest, ALinkAtTheTargetIsReplacedNotWrittenThrough)
{
    const fs::path outside = folder_ / "outside.txt";
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, folder_ / "Ransu.ini");
    writeWholeFile(folder_ / "Ransu.ini", "state");
    EXPECT_EQ(bytes(outside), "keep");
    // A write through the link would have changed outside.txt and left the link standing; here a
    // regular file takes the link's place.
    EXPECT_FALSE(fs::is_symlink(folder_ / "Ransu.ini"));
    EXPECT_EQ(bytes(folder_ / "Ransu.ini"), "state");
}

TEST_F(ExchangeCoreTest, TemporaryNamesDifferAndAnUncommittedFileLeavesNothing)
{
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        // Destroyed at the end of each pass without a commit. The names must still differ,
        // although the earlier temporary is already gone by then.
        PreparedFile prepared(folder_ / "F2B.dat", "x");
        EXPECT_EQ(bytes(prepared.temporary()), "x");
        names.insert(prepared.temporary().filename().string());
    }
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(entriesOf(folder_), 0u);
}

TEST_F(ExchangeCoreTest, AFolderInTheTargetsPlaceOrAClosedFolderIsNamed)
{
    fs::create_directory(folder_ / "AGD-temp.txt");
    EXPECT_THROW(writeWholeFile(folder_ / "AGD-temp.txt", "x"), FileError);
    EXPECT_THROW(checkWholeFileWritable(folder_ / "AGD-temp.txt"), FileError);
    EXPECT_THROW(checkFolderTakesNewFiles(folder_ / "missing"), FileError);
    // Root passes over permission bits, so the closed folder would accept files and the check
    // could not fail.
    if (::geteuid() != 0) {
        fs::create_directory(folder_ / "closed");
        fs::permissions(folder_ / "closed", fs::perms::owner_read | fs::perms::owner_exec);
        try {
            checkFolderTakesNewFiles(folder_ / "closed");
            // Records the failure without returning, unlike FAIL, so the permissions are still
            // restored below.
            ADD_FAILURE() << "a read-only folder was taken as writable";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find((folder_ / "closed").string()), std::string::npos) << e.what();
        }
        fs::permissions(folder_ / "closed", fs::perms::owner_all);
    }
}

TEST_F(ExchangeCoreTest, TheLockIsExclusiveAndRefusesALinkOrAFolder)
{
    const fs::path state = folder_ / "Ransu.ini";
    GeneratorStateLock first(state);
    // Constructing a second lock on the same state file succeeds; the two compete when tryTake is
    // called.
    GeneratorStateLock second(state);
    EXPECT_TRUE(first.tryTake());
    EXPECT_FALSE(second.tryTake());
    first.release();
    EXPECT_TRUE(second.tryTake());
    EXPECT_TRUE(fs::is_regular_file(folder_ / "Ransu.ini.lock"));

    const fs::path other = folder_ / "other" / "Ransu.ini";
    fs::create_directory(other.parent_path());
    fs::create_symlink(folder_ / "elsewhere", lockFileFor(other));
    // Braces are needed: with parentheses the statement would declare a new variable named other
    // instead of constructing a lock from the path.
    EXPECT_THROW(GeneratorStateLock{other}, FileError);
    // The link points at nothing, so opening the lock file through it with creation would have
    // made this file.
    EXPECT_FALSE(fs::exists(folder_ / "elsewhere"));
    fs::remove(lockFileFor(other));
    fs::create_directory(lockFileFor(other));
    EXPECT_THROW(GeneratorStateLock{other}, FileError);
}

TEST(QuotedBytes, ControlBytesInvalidUtf8AndTheByteOrderMarkAreEscaped)
{
    // Some literals are split because an octal or hex escape would otherwise take in the digits
    // that follow. The entry with a zero byte passes its length, 3, since a plain C string would
    // end at that byte.
    const struct {
        std::string bytes, shown;
    } cases[] = {
        {"4.5", "4.5"},
        {std::string("4\0"
                     "5",
                     3),
         "4\\x005"},
        {"5\r", "5\\r"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"\xef\xbb\xbf"
         "5",
         "<byte-order mark>5"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"\xc3\x28", "\\xc3("},      // a lead byte without its continuation
        {"\xc0\xaf", "\\xc0\\xaf"},  // an overlong slash
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},  // the C1 control sequence introducer
        {"乳腺", "乳腺"},
        {"a\\b", "a\\\\b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapedForMessage(c.bytes), c.shown) << c.shown;
    EXPECT_EQ(quotedForMessage("x"), "\"x\"");
}

}  // namespace
}  // namespace tolvan::exchange
