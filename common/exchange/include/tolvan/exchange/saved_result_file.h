#pragma once
// The ".tv6" result file: a dose result kept by the user, 70 lines in Shift_JIS with
// CR LF: the date of saving, the twelve settings lines, the six values, a heading and
// one row of nine PDD values per depth bin.

#include <filesystem>
#include <string>

#include "tolvan/exchange/result_record.h"

namespace frontend {

inline constexpr const char* SavedResultExtension = ".tv6";
inline constexpr const char* SavedResultHeading = " depth  Primary  Scatter  Total";

// The bytes of a result file saved on the day `dateText` ("mm-dd-yyyy").
std::string SavedResultBytes(const std::string& dateText, const ResultRecord& record);

// Writes the result file whole; throws tolvan::format::FileError naming it.
void WriteSavedResultFile(const std::filesystem::path& file, const std::string& dateText, const ResultRecord& record);

struct SavedResult {
    std::string DateText;  // line 1, UTF-8
    ResultRecord Record;   // settings lines in their slots, the six values and the table
};

// Reads a whole result file. Throws tolvan::format::FileError naming the file when it
// is missing, is not Shift_JIS text, has fewer than 70 lines, or holds text where a
// number is expected.
SavedResult ReadSavedResultFile(const std::filesystem::path& file);

}  // namespace frontend
