/*
 * Reads, checks and writes the generator's state as text: 55 table words, then the lag index and
 * the output index, one number to a line. Loading refuses a state that the additive recurrence
 * could not use, and formatRandomState writes the same order and width, so that a saved state
 * carries the sequence on into the next run. The draw count is not part of the text.
 */
#include "tolvan/engine/random_generator.hpp"

#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/fixed_field.hpp"
#include "tolvan/engine/text_file.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"

#include <vector>

namespace tolvan::engine {

RandomGenerator loadRandomState(const std::filesystem::path& path)
{
    static const FieldList layout("(I6)");
    const std::string name = reportName(path);
    const std::vector<std::string> lines = readTextLines(path);
    constexpr int needed = rngWords + 2;
    // Slot 0 stays unused, so that an index is also the line number given in the errors.
    int values[needed + 1] = {};
    for (int number = 1; number <= needed; ++number) {
        if (number > static_cast<int>(lines.size()))
            throw InputError(name, number,
                             "the file ends here; it needs 57 lines (55 words and two indices) and has " +
                                 std::to_string(lines.size()));
        values[number] =
            static_cast<int>(readFixedFields(lines[static_cast<std::size_t>(number - 1)], layout, name, number)[0]);
    }
    RandomGenerator generator;
    for (int i = 1; i <= rngWords; ++i) {
        if (values[i] < 0 || values[i] >= rngModulus)
            throw InputError(name, i, "word " + std::to_string(values[i]) + " is outside 0 to 16383");
        generator.rngTable[static_cast<std::size_t>(i)] = values[i];
    }
    // Words that are all zero add up to zero for ever: every photon would start at
    // the same point with the same energy, and the results would be meaningless.
    bool anyWord = false;
    for (int i = 1; i <= rngWords; ++i)
        anyWord = anyWord || values[i] != 0;
    if (!anyWord)
        throw InputError(name, 1,
                         "field 1: words 1 to 55 (lines 1 to 55) are all 0, and a sum of zeros "
                         "stays 0: the generator would draw the same number for ever");
    generator.rngLagIndex = values[rngWords + 1];
    generator.rngOutIndex = values[rngWords + 2];
    for (int number : {rngWords + 1, rngWords + 2})
        if (values[number] < 1 || values[number] > rngWords)
            throw InputError(name, number, "index " + std::to_string(values[number]) + " is outside 1 to 55");
    // With equal indices the recurrence would add each word to itself. Doubling modulo 16384 =
    // 2^14 pushes out one bit a round, so after 14 rounds of the table all words would be 0.
    if (generator.rngLagIndex == generator.rngOutIndex)
        throw InputError(name, rngWords + 2,
                         "the two indices are equal (" + std::to_string(generator.rngOutIndex) +
                             "); they must differ by the generator's lag");
    return generator;
}

std::string formatRandomState(const RandomGenerator& generator)
{
    std::string text;
    auto line = [&text](long long value) { text += formatInteger(value, 6) + "\r\n"; };
    for (int i = 1; i <= rngWords; ++i)
        line(generator.rngTable[static_cast<std::size_t>(i)]);
    line(generator.rngLagIndex);
    line(generator.rngOutIndex);
    return text;
}

// runEngine doesn't save through here: it hands formatRandomState's text to a PreparedFile, so
// that the state and the results are replaced as a pair.
void saveRandomState(const std::filesystem::path& path, const RandomGenerator& generator)
{
    tolvan::exchange::writeWholeFile(path, formatRandomState(generator));
}

}  // namespace tolvan::engine
