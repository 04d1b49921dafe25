#include "space_wrapping.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tolvan::console {
namespace {

struct WrapCase {
    const char* name;
    int columns;
    std::string text;
    std::string wrapped;
};

// CTest lists a case by its name, not by its bytes.
void PrintTo(const WrapCase& c, std::ostream* out)
{
    *out << c.name;
}

class Wrapping : public ::testing::TestWithParam<WrapCase> { };

TEST_P(Wrapping, BreaksAtSpacesWithinTheWidth)
{
    const WrapCase& c = GetParam();
    SpaceWrapper wrapper(c.columns);
    std::string out = wrapper.feed(c.text);
    out += wrapper.flush();
    EXPECT_EQ(out, c.wrapped);
}

// An engine refusal: its English line is longer than the terminal is wide.
const std::string Refusal = "Phantom.dat, line 2: thickness 0.4 cm is outside 0.8 (exclusive) to 5.1 cm\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, Wrapping,
    ::testing::Values(
        WrapCase{"fits", 40, "   開始時刻  = 10:12: 5\n", "   開始時刻  = 10:12: 5\n"},
        WrapCase{"at the last space that fits", 30, Refusal,
                 "Phantom.dat, line 2: thickness\n0.4 cm is outside 0.8\n(exclusive) to 5.1 cm\n"},
        WrapCase{"a word that ends at the edge stays", 11, "Phantom.dat line\n", "Phantom.dat\nline\n"},
        WrapCase{"a word longer than a line is broken at the edge", 4, "abcdefghij k\n", "abcd\nefgh\nij k\n"},
        // Full-width characters take two cells, and a line may break between two of them.
        WrapCase{"Japanese breaks between characters", 10, "被射体厚が薄すぎます\n", "被射体厚が\n薄すぎます\n"},
        // Closing punctuation stays with the character before it, an opening bracket with
        // the one after it.
        WrapCase{"no closing bracket at a line's start", 12, "「被射体厚」を", "「被射体厚」\nを"},
        WrapCase{"no opening bracket at a line's end", 12, "設定で被射「体厚", "設定で被射\n「体厚"},
        WrapCase{"Japanese after Latin", 12, "Phantom.dat を確かめて下さい\n", "Phantom.dat\nを確かめて下\nさい\n"},
        WrapCase{"line ends and carriage returns are kept", 20, "a\r\nb\n\n", "a\r\nb\n\n"},
        WrapCase{"no terminal: unchanged", 0, Refusal, Refusal}),
    [](const ::testing::TestParamInfo<WrapCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// The program's output arrives in pieces of any size, even inside a character.
TEST(Wrapping, PiecesGiveTheSameLinesAsTheWhole)
{
    const std::string text = "被射体厚が薄すぎます（9 mm 以上にして下さい）\nPhantom.dat, line 2: thickness\n";
    SpaceWrapper whole(16);
    std::string expected = whole.feed(text);
    expected += whole.flush();
    for (std::size_t piece : {1, 2, 5, 7}) {
        SpaceWrapper wrapper(16);
        std::string out;
        for (std::size_t at = 0; at < text.size(); at += piece)
            out += wrapper.feed(text.substr(at, piece));
        out += wrapper.flush();
        EXPECT_EQ(out, expected) << "pieces of " << piece << " bytes";
    }
}

// A prompt without a line end is shown while the program waits; the line goes on after it.
TEST(Wrapping, AFlushedPromptKeepsItsColumn)
{
    SpaceWrapper wrapper(12);
    EXPECT_EQ(wrapper.feed("Press Enter"), "Press");
    EXPECT_EQ(wrapper.flush(), " Enter");
    EXPECT_EQ(wrapper.feed(" to end\n"), "\nto end\n");
}

TEST(Wrapping, BytesThatAreNotUtf8PassOneCellEach)
{
    SpaceWrapper wrapper(3);
    EXPECT_EQ(wrapper.feed("\xff\xfe\xfd\xfc\n"), "\xff\xfe\xfd\n\xfc\n");
    EXPECT_EQ(wrapper.feed("\xe3\x81 x\n"), "\xe3\x81\nx\n");  // a character cut short: two cells
}

TEST(cellWidth, WideCharactersTakeTwoCells)
{
    EXPECT_EQ(cellWidth(U'a'), 1);
    EXPECT_EQ(cellWidth(U'被'), 2);
    EXPECT_EQ(cellWidth(U'ア'), 2);
    EXPECT_EQ(cellWidth(U'（'), 2);  // full-width forms
    EXPECT_EQ(cellWidth(U'×'), 1);   // ambiguous width: narrow, as xterm shows it
    EXPECT_EQ(cellWidth(U'\t'), 0);
}

}  // namespace
}  // namespace tolvan::console
