/*
 * Picks the random-generator state that an engine run starts from. A dose calculation continues
 * from a state file where one exists and from the installed one otherwise, while a table point
 * gets a state computed from the seed and its own name. That second path hashes the name, mixes it
 * with the seed, draws the words and writes them in the layout of Ransu.ini.
 */
#include "generator_state.h"

#include "tolvan/format/whole_file.hpp"

#include <array>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace batch {
namespace {

constexpr int WordCount = 55;
constexpr int WordBits = 14;  // words 0 ... 16383

// 64-bit FNV-1a. Reading the text as unsigned char keeps a byte above 127 from being sign-extended
// into the upper bits of the hash.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// SplitMix64 (Steele, Lea and Flood, "Fast splittable pseudorandom number generators").
std::uint64_t SplitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        // getline leaves the carriage return of a CRLF line, and SeededState would otherwise write
        // it twice.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// One "(I6)" line of Ransu.ini.
std::string StateLine(int value) {
    char line[16];
    std::snprintf(line, sizeof line, "%6d\r\n", value);
    return line;
}

}  // namespace

StateSource StartingState(const std::optional<std::filesystem::path>& rngState,
                          const std::filesystem::path& dataDirectory) {
    StateSource source;
    source.WriteBackTo = rngState.value_or(GeneratorStateFileName);
    // With an error code, a path that cannot be examined counts as absent instead of throwing, and
    // the installed state is used.
    std::error_code error;
    if (std::filesystem::exists(source.WriteBackTo, error)) {
        source.Text = tolvan::format::ReadWholeFile(source.WriteBackTo);
        return source;
    }
    source.Text = tolvan::format::ReadWholeFile(dataDirectory / GeneratorStateFileName);
    if (rngState) {
        source.Note = rngState->string() + " does not exist yet: starting from the installed generator state";
    }
    return source;
}

std::string SeededState(std::uint64_t seed, std::string_view pointName, const std::string& installedState) {
    const std::vector<std::string> lines = LinesOf(installedState);
    if (lines.size() < WordCount + 2) throw std::runtime_error("Ransu.ini: fewer than 57 lines");
    // The point's name alone separates the points under one seed, so a point keeps its state
    // whatever other points are run and in whatever order.
    std::uint64_t state = seed ^ Fnv1a(pointName);
    std::array<int, WordCount> words{};
    bool anyOdd = false;
    for (int& word : words) {
        // Keeps the top 14 of 64 bits: a shift by 50 leaves 0 to 16383.
        word = static_cast<int>(SplitMix64(state) >> (64 - WordBits));
        anyOdd = anyOdd || (word & 1) != 0;
    }
    // An additive lagged-Fibonacci generator modulo a power of two needs one odd word
    // to reach its full period.
    if (!anyOdd) words[0] |= 1;
    std::string text;
    for (int word : words) text += StateLine(word);
    return text + lines[WordCount] + "\r\n" + lines[WordCount + 1] + "\r\n";
}

}  // namespace batch
