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
const std::string refusal = "Phantom.dat, line 2: thickness 0.4 cm is outside 0.8 (exclusive) to 5.1 cm\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, Wrapping,
    ::testing::Values(
        WrapCase{"fits", 40, "   開始時刻  = 10:12: 5\n", "   開始時刻  = 10:12: 5\n"},
        WrapCase{"at the last space that fits", 30, refusal,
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
        // JIS X 4051: not before closing punctuation, small kana, ー or a unit after a
        // number, not after an opening bracket or a unit before one, not inside …….
        WrapCase{"no full stop at a line's start", 12, "押して下さい。\n", "押して下さ\nい。\n"},
        WrapCase{"no small kana at a line's start", 6, "実行中っぽい", "実行\n中っぽ\nい"},
        WrapCase{"no percent sign at a line's start", 12, "乳腺割合５０％", "乳腺割合\n５０％"},
        WrapCase{"no wave dash at a line's start", 6, "範囲９～５０", "範囲\n９～\n５０"},
        WrapCase{"no yen sign at a line's end", 8, "料金￥５００", "料金\n￥５００"},
        WrapCase{"no break inside a number", 8, "数１２３４５", "数\n１２３４\n５"},
        WrapCase{"no break inside a leader", 6, "待つ……", "待つ\n……"},
        // A katakana word stays whole, as a Latin word does; one longer than a line still
        // breaks at the edge, between whole characters.
        WrapCase{"a katakana word longer than a line breaks at the edge", 14, "モンテカルロシミュレーション",
                 "モンテカルロシ\nミュレーション"},
        WrapCase{"a katakana word moves to the next line", 16, "減らしてシミュレーションを",
                 "減らして\nシミュレーション\nを"},
        // ③ has ambiguous width: the terminal shows it full-width, and it is never cut.
        WrapCase{"a circled digit takes two cells", 4, "ab ③ c\n", "ab\n③ c\n"},
        // An engine refusal as it reaches a terminal of 40 columns.
        WrapCase{"an engine refusal", 40,
                 "【対処】③ モンテカルロシミュレーション設定で「入射光子数」を減らしてから ③ のスタートを押し直して"
                 "下さい。\n",
                 "【対処】③ モンテカルロシミュレーション\n設定で「入射光子数」を減らしてから ③ の\nスタートを押し直"
                 "して下さい。\n"},
        WrapCase{"no terminal: unchanged", 0, refusal, refusal}),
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
    EXPECT_EQ(cellWidth(U'×'), 2);   // ambiguous width: full-width, as the engine's terminal shows it
    EXPECT_EQ(cellWidth(U'③'), 2);
    EXPECT_EQ(cellWidth(U'°'), 2);
    EXPECT_EQ(cellWidth(U'Ω'), 2);
    EXPECT_EQ(cellWidth(U'ñ'), 1);
    EXPECT_EQ(cellWidth(U'\t'), 0);
}

}  // namespace
}  // namespace tolvan::console
