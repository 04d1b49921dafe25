#include "tolvan/format/free_format_reader.hpp"

#include <gtest/gtest.h>

#include "comma_locale.hpp"

namespace tolvan::format {
namespace {

using Status = FreeFormatReader::Status;

class FreeFormatReaderTest : public testing::CommaLocaleTest { };

TEST_F(FreeFormatReaderTest, ReadsNumbersAcrossBlanksCommasAndLineEnds)
{
    FreeFormatReader reader("header 1, 2, 3 with digits\r\n 1.5,2\t-3\r\n.5  +4e1,\r\n\r\n7");
    reader.SkipLine();
    const double expected[] = {1.5, 2, -3, 0.5, 40, 7};
    const std::size_t lines[] = {2, 2, 2, 3, 3, 5};
    for (int i = 0; i < 6; ++i) {
        const auto item = reader.Next();
        ASSERT_EQ(item.status, Status::Number) << item.text;
        EXPECT_EQ(item.value, expected[i]);
        EXPECT_EQ(item.line, lines[i]);
    }
    EXPECT_EQ(reader.Next().status, Status::EndOfText);
}

TEST_F(FreeFormatReaderTest, ReportsAnItemThatIsNotANumberWithItsLine)
{
    for (const char* bad : {"1x", "abc", "nan", "inf", "--1", "+-1", "1.2.3"}) {
        FreeFormatReader reader(std::string("h\n 1 2\n") + bad);
        reader.SkipLine();
        EXPECT_EQ(reader.Next().status, Status::Number);
        EXPECT_EQ(reader.Next().status, Status::Number);
        const auto item = reader.Next();
        EXPECT_EQ(item.status, Status::NotANumber) << bad;
        EXPECT_EQ(item.text, bad);
        EXPECT_EQ(item.line, 3u);
    }
}

TEST_F(FreeFormatReaderTest, SaysWhenACommaJoinsANumberDirectlyToTheNext)
{
    const struct {
        const char* text;
        const char* joined;
    } cases[] = {{"4,5", "4,5"}, {"4,5 6", "4,5"}, {"4,5\r\n6", "4,5"}, {"4, 5", ""},
                 {"4,", ""},     {"4,\r\n5", ""},  {"4 ,5", ""}};
    for (const auto& c : cases) {
        FreeFormatReader reader(c.text);
        const auto item = reader.Next();
        EXPECT_EQ(item.status, Status::Number) << c.text;
        EXPECT_EQ(item.value, 4.0) << c.text;
        EXPECT_EQ(item.joinedByComma, c.joined) << c.text;
    }
}

TEST_F(FreeFormatReaderTest, EmptyTextAndHeaderOnlyEndAtOnce)
{
    FreeFormatReader empty("");
    empty.SkipLine();
    EXPECT_EQ(empty.Next().status, Status::EndOfText);
    FreeFormatReader headerOnly("only a header, 1 2 3");
    headerOnly.SkipLine();
    EXPECT_EQ(headerOnly.Next().status, Status::EndOfText);
}

}  // namespace
}  // namespace tolvan::format
