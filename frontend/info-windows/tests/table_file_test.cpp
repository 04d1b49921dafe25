/*
 * Writes small files into a temporary folder and checks what readTableFileLines makes of them. The
 * parameterised test compares the returned lines with an expected list; the other two expect a
 * FileError where the path is absent or is a folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "info_windows/TableFile.h"
#include "tolvan/format/whole_file.hpp"

namespace {

struct LinesCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

class TableFileLines : public ::testing::TestWithParam<LinesCase> { };

TEST_P(TableFileLines, AreTheLinesWithoutTheirEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("MoMo.data");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().bytes);
    // Closing flushes the buffered bytes, which the reader would otherwise not find on disk.
    file.close();
    EXPECT_EQ(frontend::readTableFileLines(path), GetParam().lines);
}

// A final line end closes its line and opens no further one, so "\r\n" is one empty line and an
// empty file has none. The names become parts of the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Files, TableFileLines,
    ::testing::Values(LinesCase{"Empty", QByteArray(), {}}, LinesCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      LinesCase{"EmptyLinesKept", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
                      LinesCase{"LastLineWithoutEnd", "a\r\nb", {"a", "b"}},
                      LinesCase{"LoneLineFeeds", "a\nb\n", {"a", "b"}}, LinesCase{"OnlyALineEnd", "\r\n", {""}},
                      LinesCase{"BlanksKept", "  1.224 0.569  \r\n", {"  1.224 0.569  "}},
                      // "乳腺" in Shift_JIS.
                      LinesCase{"ShiftJis", QByteArray("\x93\xfb\x91\x42\r\n"), {QStringLiteral("乳腺")}}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

TEST(TableFile, MissingFileIsAFileErrorNamingIt)
{
    QTemporaryDir dir;
    try {
        frontend::readTableFileLines(dir.filePath("W-Al.data"));
        // Reached only when the call returns without throwing.
        FAIL() << "no error";
    } catch (const tolvan::format::FileError& error) {
        EXPECT_NE(std::string(error.what()).find("W-Al.data"), std::string::npos) << error.what();
    }
}

TEST(TableFile, AFolderInPlaceOfTheFileIsAFileError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("MoRh.data"));
    EXPECT_THROW(frontend::readTableFileLines(dir.filePath("MoRh.data")), tolvan::format::FileError);
}

}  // namespace
