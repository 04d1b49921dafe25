/*
 * Checks on a real folder that WriteWholeFile replaces a file completely, names the file when it
 * fails, and clears its temporary file away after both a success and a failed rename.
 */
#include "frontend/model/whole_file.h"

#include "frontend/model/exchange_file_error.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <iterator>

namespace frontend {
namespace {

TEST(WholeFile, ARewriteReplacesTheFileAndLeavesNoTemporaryFileBehind) {
    testing::ScratchFolder folder;
    const auto file = folder.Path() / "HIST.dat";
    WriteWholeFile(file, "a much longer first content\r\n");
    // The second text is shorter, so an overwrite in place without truncation would leave the end
    // of the first behind.
    WriteWholeFile(file, "1.000E+08\r\n");
    EXPECT_EQ(ReadWholeFile(file), "1.000E+08\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(WholeFile, AFolderThatCannotBeWrittenIsReportedWithTheFileName) {
    testing::ScratchFolder folder;
    try {
        WriteWholeFile(folder.Path() / "missing-folder" / "Phantom.dat", "5\r\n 4.5\r\n");
        FAIL() << "a file was written into a missing folder";
    } catch (const ExchangeFileError& error) {
        // rfind from position 0 can match at the very start only, so the message has to begin with
        // the bare file name.
        EXPECT_EQ(std::string(error.what()).rfind("Phantom.dat: cannot be written", 0), 0u) << error.what();
    }
}

TEST(WholeFile, AFailedReplaceLeavesTheOldContent) {
    testing::ScratchFolder folder;
    // A folder in the file's place cannot be replaced by a file.
    const auto target = folder.Path() / "F2B.dat";
    std::filesystem::create_directory(target);
    std::filesystem::create_directory(target / "kept");
    EXPECT_THROW(WriteWholeFile(target, "x"), ExchangeFileError);
    EXPECT_TRUE(std::filesystem::is_directory(target / "kept"));
    // The one entry left is the F2B.dat folder itself. The iterator lists dot files as well, so a
    // forgotten temporary file would be counted.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
}  // namespace frontend
