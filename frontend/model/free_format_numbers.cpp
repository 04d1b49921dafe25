/*
 * Takes `count` numbers from the front of a text, item by item from FreeFormatReader, and turns an
 * early end or an unreadable item into an ExchangeFileError. The file version loads the whole text
 * and hands it to the parser, with the path passed along for the messages.
 */
#include "frontend/model/free_format_numbers.h"

#include "frontend/model/exchange_file_error.h"
#include "frontend/model/whole_file.h"

#include "tolvan/format/free_format_reader.hpp"

#include <utility>

namespace frontend {

std::vector<double> ParseFreeFormatNumbers(std::string text, std::size_t count,
                                           const std::filesystem::path& file) {
    using tolvan::format::FreeFormatReader;
    FreeFormatReader reader(std::move(text));
    std::vector<double> numbers;
    numbers.reserve(count);
    // Stops as soon as `count` is reached, so later text is not examined; a count of 0 gives an
    // empty result without reading an item.
    while (numbers.size() < count) {
        const FreeFormatReader::Item item = reader.Next();
        switch (item.status) {
            case FreeFormatReader::Status::Number:
                numbers.push_back(item.value);
                break;
            case FreeFormatReader::Status::EndOfText:
                throw ExchangeFileError(file, "the file ends after " + std::to_string(numbers.size()) +
                                                  " numbers; " + std::to_string(count) + " are needed");
            // Items are counted from 1: after two good numbers the bad one is item 3.
            case FreeFormatReader::Status::NotANumber:
                throw ExchangeFileError(file, "line " + std::to_string(item.line) + ": item " +
                                                  std::to_string(numbers.size() + 1) + " \"" + item.text +
                                                  "\" is not a number");
        }
    }
    return numbers;
}

std::vector<double> ReadFreeFormatNumbers(const std::filesystem::path& file, std::size_t count) {
    return ParseFreeFormatNumbers(ReadWholeFile(file), count, file);
}

}  // namespace frontend
