#include "tolvan/format/free_format_reader.hpp"

#include <charconv>
#include <system_error>
#include <utility>

namespace tolvan::format {

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n';
}

// A whole item must be one decimal number (no "inf" or "nan"); from_chars
// rejects a leading "+", which free-format data may carry.
bool ParseWholeNumber(std::string_view item, double& value)
{
    std::string_view body = item;
    if (!body.empty() && (body.front() == '+' || body.front() == '-'))
        body.remove_prefix(1);
    if (body.empty() || !(body.front() == '.' || (body.front() >= '0' && body.front() <= '9'))) {
        return false;
    }
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != body.data() + body.size())
        return false;
    if (item.front() == '-')
        value = -value;
    return true;
}

}  // namespace

FreeFormatReader::FreeFormatReader(std::string text) : text_(std::move(text)) { }

void FreeFormatReader::SkipLine()
{
    while (pos_ < text_.size() && text_[pos_] != '\n')
        ++pos_;
    if (pos_ < text_.size()) {
        ++pos_;
        ++line_;
    }
}

FreeFormatReader::Item FreeFormatReader::Next()
{
    while (pos_ < text_.size() && IsSeparator(text_[pos_])) {
        if (text_[pos_] == '\n')
            ++line_;
        ++pos_;
    }
    Item item;
    item.line = line_;
    if (pos_ >= text_.size())
        return item;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsSeparator(text_[pos_]))
        ++pos_;
    item.text = text_.substr(start, pos_ - start);
    if (pos_ + 1 < text_.size() && text_[pos_] == ',' && !IsSeparator(text_[pos_ + 1])) {
        std::size_t stop = pos_;
        while (stop < text_.size() && text_[stop] != ' ' && text_[stop] != '\t' && text_[stop] != '\r' &&
               text_[stop] != '\n') {
            ++stop;
        }
        item.joinedByComma = text_.substr(start, stop - start);
    }
    item.status = ParseWholeNumber(item.text, item.value) ? Status::Number : Status::NotANumber;
    return item;
}

}  // namespace tolvan::format
