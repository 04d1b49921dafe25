#include "space_wrapping.hpp"

namespace tolvan::console {
namespace {

// The length of a UTF-8 sequence from its first byte; 0 for a byte that cannot begin one.
int sequenceLength(unsigned char first)
{
    if (first < 0x80)
        return 1;
    if (first >= 0xC2 && first <= 0xDF)
        return 2;
    if (first >= 0xE0 && first <= 0xEF)
        return 3;
    if (first >= 0xF0 && first <= 0xF4)
        return 4;
    return 0;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

char32_t decode(std::string_view bytes)
{
    const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[k])); };
    switch (bytes.size()) {
    case 1:
        return b(0);
    case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

// Characters that may not begin a line: closing brackets and punctuation, the
// prolonged-sound mark, small kana and the iteration mark.
bool startsNoLine(char32_t c)
{
    static constexpr std::u32string_view closing =
        U"、。，．・：；？！ー」』）〕］｝〉》】ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々";
    return closing.find(c) != std::u32string_view::npos;
}

// Characters that may not end a line: opening brackets.
bool endsNoLine(char32_t c)
{
    static constexpr std::u32string_view opening = U"「『（〔［｛〈《【";
    return opening.find(c) != std::u32string_view::npos;
}

}  // namespace

// The wide ranges of Markus Kuhn's wcwidth (Unicode East Asian Width W and F): Hangul
// Jamo, CJK and Kana, Hangul syllables, compatibility ideographs, vertical and small
// forms, full-width forms and the supplementary ideographic planes.
int cellWidth(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return 0;
    const bool wide = c >= 0x1100 &&
        (c <= 0x115F || c == 0x2329 || c == 0x232A || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE10 && c <= 0xFE19) ||
         (c >= 0xFE30 && c <= 0xFE6F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
         (c >= 0x20000 && c <= 0x2FFFD) || (c >= 0x30000 && c <= 0x3FFFD));
    return wide ? 2 : 1;
}

std::string SpaceWrapper::feed(std::string_view bytes)
{
    if (columns_ <= 0 && word_.empty() && pendingSpaces_ == 0 && partial_.empty()) {
        for (char byte : bytes)
            column_ = byte == '\n' || byte == '\r' ? 0 : column_ + 1;
        return std::string(bytes);
    }
    std::string out;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        // A character split between two feeds is completed from the start of this one.
        if (!partial_.empty()) {
            const std::size_t needed =
                static_cast<std::size_t>(sequenceLength(static_cast<unsigned char>(partial_[0])));
            while (partial_.size() < needed && !rest.empty() && isContinuation(static_cast<unsigned char>(rest[0]))) {
                partial_ += rest[0];
                rest.remove_prefix(1);
            }
            if (partial_.size() < needed && rest.empty())
                return out;  // still incomplete
            const std::string character = std::move(partial_);
            partial_.clear();
            if (character.size() == needed)
                take(decode(character), character, out);
            else
                for (char byte : character)
                    take(U'\uFFFD', std::string_view(&byte, 1), out);  // malformed: one cell each
            continue;
        }
        const int length = sequenceLength(static_cast<unsigned char>(rest[0]));
        if (length == 0) {  // a byte that cannot begin a character
            take(U'\uFFFD', rest.substr(0, 1), out);
            rest.remove_prefix(1);
            continue;
        }
        std::size_t k = 1;
        while (k < static_cast<std::size_t>(length) && k < rest.size() &&
               isContinuation(static_cast<unsigned char>(rest[k])))
            ++k;
        if (k < static_cast<std::size_t>(length) && k == rest.size()) {  // the feed ends inside the character
            partial_.assign(rest);
            return out;
        }
        if (k < static_cast<std::size_t>(length)) {  // cut short by a byte that does not belong to it
            for (std::size_t j = 0; j < k; ++j)
                take(U'\uFFFD', rest.substr(j, 1), out);
        } else {
            take(decode(rest.substr(0, k)), rest.substr(0, k), out);
        }
        rest.remove_prefix(k);
    }
    return out;
}

std::string SpaceWrapper::flush()
{
    std::string out;
    emitWord(out);
    return out;
}

void SpaceWrapper::take(char32_t character, std::string_view bytes, std::string& out)
{
    if (character == U'\n' || character == U'\r') {
        emitWord(out);
        out += static_cast<char>(character);
        column_ = 0;
        pendingSpaces_ = 0;
        return;
    }
    if (character == U' ') {
        emitWord(out);
        ++pendingSpaces_;
        return;
    }
    const int width = cellWidth(character);
    // A line may break before and after a full-width character, except before closing
    // punctuation and small kana and after an opening bracket (the Japanese rules of
    // kinsoku shori, in their common form).
    const bool wide = width == 2;
    if (!word_.empty() && (wide || heldEndsWide_) && !startsNoLine(character) && !heldEndsOpening_)
        emitWord(out);
    word_ += bytes;
    characterSizes_.push_back(static_cast<int>(bytes.size()));
    characterWidths_.push_back(width);
    wordWidth_ += width;
    heldEndsWide_ = wide;
    heldEndsOpening_ = endsNoLine(character);
}

void SpaceWrapper::emitWord(std::string& out)
{
    if (word_.empty())
        return;
    if (columns_ > 0 && column_ > 0 && column_ + pendingSpaces_ + wordWidth_ > columns_) {
        out += '\n';  // the spaces before the word end the line
        column_ = 0;
    } else {
        out.append(static_cast<std::size_t>(pendingSpaces_), ' ');
        column_ += pendingSpaces_;
    }
    pendingSpaces_ = 0;
    if (columns_ <= 0 || column_ + wordWidth_ <= columns_) {
        out += word_;
        column_ += wordWidth_;
    } else {
        // Longer than a line: broken at the edge, character by character.
        std::size_t at = 0;
        for (std::size_t k = 0; k < characterSizes_.size(); ++k) {
            if (column_ > 0 && column_ + characterWidths_[k] > columns_) {
                out += '\n';
                column_ = 0;
            }
            out.append(word_, at, static_cast<std::size_t>(characterSizes_[k]));
            at += static_cast<std::size_t>(characterSizes_[k]);
            column_ += characterWidths_[k];
        }
    }
    word_.clear();
    heldEndsWide_ = false;
    heldEndsOpening_ = false;
    characterSizes_.clear();
    characterWidths_.clear();
    wordWidth_ = 0;
}

}  // namespace tolvan::console
