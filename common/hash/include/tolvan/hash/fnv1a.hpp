#pragma once
// 64-bit FNV-1a (Fowler, Noll and Vo): the hash behind the tables' point seeds, the shards'
// generator states, the plans' fingerprints and the audit's cache names. Not a
// cryptographic digest: it tells apart what is meant to differ, nothing more.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tolvan::hash {

constexpr std::uint64_t fnv1aOffsetBasis = 0xcbf29ce484222325ull;

// The hash of `text`; given the hash of what came before it, the hash of the two together,
// so that a file can be hashed piece by piece.
constexpr std::uint64_t fnv1a(std::string_view text, std::uint64_t hash = fnv1aOffsetBasis)
{
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;  // the FNV prime
    }
    return hash;
}

// A hash as 16 lower-case hexadecimal digits.
inline std::string hexDigits(std::uint64_t hash)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// The hash of `text` as 16 lower-case hexadecimal digits.
inline std::string fnv1aHex(std::string_view text)
{
    return hexDigits(fnv1a(text));
}

}  // namespace tolvan::hash
