/*
 * Writes the history count through the whole-file writer and reads it back as the first
 * free-format number.
 */
#include "tolvan/exchange/history_file.h"

#include "tolvan/exchange/free_format_numbers.h"

#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/number_pattern.hpp"
#include "tolvan/format/whole_file.hpp"

namespace frontend {

std::string HistoryFileText(double historyCount)
{
    // Four significant digits remain: 12345678 becomes 1.235E+07, so reading the file back can
    // give a slightly different count.
    return tolvan::format::FormatNumber(historyCount, "0.000E+00") + "\r\n";
}

void WriteHistoryFile(const std::filesystem::path& workingDirectory, double historyCount)
{
    tolvan::exchange::writeWholeFile(workingDirectory / HistoryFileName, HistoryFileText(historyCount));
}

double ReadHistoryFile(const std::filesystem::path& workingDirectory)
{
    return ReadFreeFormatNumbers(workingDirectory / HistoryFileName, 1)[0];
}

}  // namespace frontend
