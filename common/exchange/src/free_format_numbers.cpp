/*
 * Turns text into a fixed count of numbers, or throws an error that says where reading stopped.
 * The file variant loads the whole text and hands it to the parser, which pulls items from the
 * reader one by one. A caller can index the result up to count without checking its size, because
 * a shorter list is not returned.
 */
#include "tolvan/exchange/free_format_numbers.h"

#include "tolvan/exchange/quoted_bytes.hpp"
#include "tolvan/format/free_format_reader.hpp"
#include "tolvan/format/whole_file.hpp"

#include <utility>

namespace frontend {
namespace {

tolvan::format::FileError Fault(const std::filesystem::path& file, const std::string& what)
{
    return tolvan::format::FileError(file.filename().string() + ": " + what);
}

}  // namespace

std::vector<double> ParseFreeFormatNumbers(std::string text, std::size_t count, const std::filesystem::path& file)
{
    using tolvan::format::FreeFormatReader;
    FreeFormatReader reader(std::move(text));
    std::vector<double> numbers;
    numbers.reserve(count);
    // Stops as soon as count numbers are held, so later text may be anything, and a count of 0
    // reads nothing.
    while (numbers.size() < count) {
        const FreeFormatReader::Item item = reader.Next();
        switch (item.status) {
        case FreeFormatReader::Status::Number:
            // Refuses input such as 4,5, where a decimal comma would otherwise pass as two numbers
            // and shift the values after it.
            if (!item.joinedByComma.empty()) {
                throw Fault(file,
                            "line " + std::to_string(item.line) + ": item " + std::to_string(numbers.size() + 1) + " " +
                                tolvan::exchange::quotedForMessage(item.joinedByComma) +
                                " is not a number: a comma directly after a number must be followed "
                                "by a blank (write a decimal point, not a comma)");
            }
            numbers.push_back(item.value);
            break;
        case FreeFormatReader::Status::EndOfText:
            throw Fault(file,
                        "the file ends after " + std::to_string(numbers.size()) + " numbers; " + std::to_string(count) +
                            " are needed");
        case FreeFormatReader::Status::NotANumber:
            throw Fault(file,
                        "line " + std::to_string(item.line) + ": item " + std::to_string(numbers.size() + 1) + " " +
                            tolvan::exchange::quotedForMessage(item.text) + " is not a number");
        }
    }
    return numbers;
}

std::vector<double> ReadFreeFormatNumbers(const std::filesystem::path& file, std::size_t count)
{
    return ParseFreeFormatNumbers(tolvan::format::ReadWholeFile(file), count, file);
}

}  // namespace frontend
