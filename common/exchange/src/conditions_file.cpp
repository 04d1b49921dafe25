/*
 * Reads ten numbers and assigns them by position, so the field order of ExposureConditions must
 * stay the file's order.
 */
#include "tolvan/exchange/conditions_file.h"

#include "tolvan/exchange/free_format_numbers.h"

namespace frontend {

ExposureConditions ReadConditionsFile(const std::filesystem::path& workingDirectory)
{
    const std::vector<double> n = ReadFreeFormatNumbers(workingDirectory / ConditionsFileName, 10);
    return ExposureConditions{n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9]};
}

}  // namespace frontend
