/*
 * Loads the result numbers in one flat list, then splits them into the header values and the layer
 * rows. DepthDose hides the column order of those rows from callers.
 */
#include "tolvan/exchange/result_file.h"

#include "tolvan/exchange/free_format_numbers.h"

namespace frontend {
namespace {
constexpr std::size_t HeaderCount = tolvan::exchange::resultHeaderLines;
constexpr std::size_t RowLength = tolvan::exchange::resultFieldsPerLayer;
}  // namespace

double EngineResult::DepthDose(int region, int component, int bin) const
{
    // Within a region the file holds primary, scatter, total.
    const int offset = component == 0 ? 2 : component - 1;
    // Column 0 is the depth index, hence the 1. Region 2, total, bin 10 gives Rows[9][1 + 3 + 2],
    // which is Rows[9][6].
    return Rows[bin - 1][1 + 3 * (region - 1) + offset];
}

EngineResult ReadResultFile(const std::filesystem::path& workingDirectory)
{
    const std::vector<double> n =
        ReadFreeFormatNumbers(workingDirectory / ResultFileName, HeaderCount + DepthBinCount * RowLength);
    EngineResult result;
    result.AirKerma = n[0];
    result.ReferenceDose = n[1];
    result.MaxGlandularDose = n[2];
    result.AverageGlandularDose = n[3];
    for (std::size_t row = 0; row < DepthBinCount; ++row) {
        for (std::size_t field = 0; field < RowLength; ++field) {
            // RowLength must not exceed the ten columns of Rows.
            result.Rows[row][field] = n[HeaderCount + row * RowLength + field];
        }
    }
    return result;
}

}  // namespace frontend
