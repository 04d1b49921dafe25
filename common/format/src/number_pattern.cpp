#include "tolvan/format/number_pattern.hpp"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "decimal_digits.hpp"

namespace tolvan::format {

namespace {

struct PatternToken {
    enum class Kind { AlwaysDigit, OptionalDigit, Point, Exponent, Literal };
    Kind kind = Kind::Literal;
    char ch = 0;              // the literal, or the exponent letter
    bool alwaysSign = false;  // "E+" rather than "E-"
    int minExponentDigits = 1;
};

struct Pattern {
    std::vector<PatternToken> tokens;
    int integerPlaces = 0;
    int fractionPlaces = 0;
    bool scientific = false;
};

bool IsDigitPlaceholder(PatternToken::Kind kind)
{
    return kind == PatternToken::Kind::AlwaysDigit || kind == PatternToken::Kind::OptionalDigit;
}

Pattern ParsePattern(std::string_view text)
{
    Pattern p;
    bool seenPoint = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        PatternToken t;
        t.ch = c;
        if (!p.scientific && (c == '0' || c == '#')) {
            t.kind = c == '0' ? PatternToken::Kind::AlwaysDigit : PatternToken::Kind::OptionalDigit;
            ++(seenPoint ? p.fractionPlaces : p.integerPlaces);
        } else if (!p.scientific && !seenPoint && c == '.') {
            t.kind = PatternToken::Kind::Point;
            seenPoint = true;
        } else if (!p.scientific && (c == 'E' || c == 'e') && i + 1 < text.size() &&
                   (text[i + 1] == '+' || text[i + 1] == '-')) {
            t.kind = PatternToken::Kind::Exponent;
            t.alwaysSign = text[i + 1] == '+';
            ++i;
            int zeros = 0;
            while (i + 1 < text.size() && text[i + 1] == '0') {
                ++zeros;
                ++i;
            }
            t.minExponentDigits = zeros > 0 ? zeros : 1;
            p.scientific = true;
        } else {
            t.kind = PatternToken::Kind::Literal;
        }
        p.tokens.push_back(t);
    }
    return p;
}

std::string ExponentText(const PatternToken& t, int exponent)
{
    std::string text(1, t.ch);
    if (exponent < 0) {
        text += '-';
    } else if (t.alwaysSign) {
        text += '+';
    }
    std::string digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < t.minExponentDigits) {
        digits.insert(0, t.minExponentDigits - digits.size(), '0');
    }
    return text + digits;
}

std::string NonFiniteText(double value)
{
    if (std::isnan(value))
        return "NaN";
    return value < 0.0 ? "-Infinity" : "Infinity";
}

}  // namespace

std::string FormatNumber(double value, std::string_view patternText)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    const Pattern p = ParsePattern(patternText);

    detail::DecimalDigits d = detail::ToDecimalDigits(value);
    int exponent = 0;
    if (p.scientific) {
        const int significant = p.integerPlaces + p.fractionPlaces;
        detail::RoundToDigitCount(d, significant > 0 ? significant : 1);
        if (!d.digits.empty()) {
            exponent = d.pointPos - p.integerPlaces;
            d.pointPos = p.integerPlaces;
        }
    } else {
        detail::RoundToDigitCount(d, d.pointPos + p.fractionPlaces);
    }

    std::string integerDigits;
    for (int i = 0; i < d.pointPos; ++i)
        integerDigits += detail::DigitAt(d, i);
    std::string fractionDigits;
    for (int j = 0; j < p.fractionPlaces; ++j)
        fractionDigits += detail::DigitAt(d, d.pointPos + j);

    // Optional fraction places at the end drop their zeros.
    int fractionShown = p.fractionPlaces;
    {
        int place = p.fractionPlaces;
        for (auto it = p.tokens.rbegin(); it != p.tokens.rend() && place > 0; ++it) {
            if (it->kind == PatternToken::Kind::Exponent)
                continue;
            if (!IsDigitPlaceholder(it->kind))
                continue;
            if (it->kind != PatternToken::Kind::OptionalDigit || fractionDigits[place - 1] != '0')
                break;
            fractionShown = --place;
        }
    }

    std::string out;
    const int integerCount = static_cast<int>(integerDigits.size());
    int integerPlace = 0;   // integer placeholders met so far
    int fractionPlace = 0;  // fraction placeholders met so far
    bool afterPoint = false;
    for (const PatternToken& t : p.tokens) {
        switch (t.kind) {
        case PatternToken::Kind::AlwaysDigit:
        case PatternToken::Kind::OptionalDigit:
            if (!afterPoint) {
                const int fromRight = p.integerPlaces - 1 - integerPlace;
                if (integerPlace == 0 && integerCount > p.integerPlaces) {
                    out += integerDigits.substr(0, integerCount - p.integerPlaces);
                }
                if (fromRight < integerCount) {
                    out += integerDigits[integerCount - 1 - fromRight];
                } else if (t.kind == PatternToken::Kind::AlwaysDigit) {
                    out += '0';
                }
                ++integerPlace;
            } else {
                if (fractionPlace < fractionShown)
                    out += fractionDigits[fractionPlace];
                ++fractionPlace;
            }
            break;
        case PatternToken::Kind::Point:
            if (p.integerPlaces == 0)
                out += integerDigits;
            out += '.';
            afterPoint = true;
            break;
        case PatternToken::Kind::Exponent:
            out += ExponentText(t, exponent);
            afterPoint = true;
            break;
        case PatternToken::Kind::Literal:
            out += t.ch;
            break;
        }
    }
    if (d.negative && !d.digits.empty())
        out.insert(0, 1, '-');
    return out;
}

}  // namespace tolvan::format
