// Known answers: a change to either function would change every table point's generator
// state, every shard's and every plan's fingerprint.
#include "tolvan/hash/fnv1a.hpp"
#include "tolvan/hash/split_mix64.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(Fnv1a, GivesThePublishedHashes)
{
    // The test vectors of the FNV reference (draft-eastlake-fnv, 64-bit FNV-1a).
    struct Case {
        std::string text;
        std::uint64_t hash;
    };
    for (const Case& c : {
             Case{"", 0xcbf29ce484222325ull},
             Case{"a", 0xaf63dc4c8601ec8cull},
             Case{"foobar", 0x85944171f73967e8ull},
             Case{"hello", 0xa430d84680aabd0bull},
             // Bytes above 127 are taken unsigned, whatever the sign of char ("été" in Latin-1).
             Case{"\xe9t\xe9", 0x8072001b9fe5a1fbull},
         }) {
        EXPECT_EQ(tolvan::hash::fnv1a(c.text), c.hash) << c.text;
    }
    // Piece by piece as a file is read: the hash of the whole.
    EXPECT_EQ(tolvan::hash::fnv1a("bar", tolvan::hash::fnv1a("foo")), 0x85944171f73967e8ull);
    EXPECT_EQ(tolvan::hash::fnv1aHex("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(tolvan::hash::fnv1aHex(""), "cbf29ce484222325");
}

TEST(SplitMix64, GivesTheReferenceSequence)
{
    // Vigna's reference splitmix64.c from the seed 0.
    std::uint64_t state = 0;
    for (const std::uint64_t expected :
         {0xe220a8397b1dcdafull, 0x6e789e6aa1b965f4ull, 0x06c45d188009454full, 0xf88bb8a8724c81ecull}) {
        EXPECT_EQ(tolvan::hash::splitMix64(state), expected);
    }
    EXPECT_EQ(state, 4 * 0x9e3779b97f4a7c15ull);
}

}  // namespace
