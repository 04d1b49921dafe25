/*
 * Converts a ResultFile to fixed-column text and back: four lines of kerma and dose figures, then
 * one line per layer with its number and, for each region, two components and their total. The
 * total is worked out on writing and skipped on reading. The widths used by formatResultFile must
 * fit the field lists that readResultFile parses with, so change them together.
 */
#include "tolvan/engine/result_file.hpp"

#include "tolvan/engine/transport/single_precision.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/fixed_field.hpp"
#include "tolvan/engine/text_file.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"

#include <vector>

namespace tolvan::engine {

std::string formatResultFile(const ResultFile& result)
{
    std::string text;
    for (float value : {result.airKerma, result.maxSurfaceDose, result.maxGlandularDose, result.meanGlandularDose})
        text += formatExponential(value, 11, 4) + "\r\n";
    for (int k = 1; k <= resultLayers; ++k) {
        text += formatInteger(k, 3);
        for (const auto& region : result.depthDose[static_cast<std::size_t>(k - 1)]) {
            // Summed from the stored values, not the printed ones, so the printed total can differ
            // in its last digit from the sum of its two neighbours.
            const float total = f32(static_cast<double>(region[0]) + region[1]);
            for (float value : {region[0], region[1], total})
                text += formatExponential(value, 12, 4);
        }
        text += "\r\n";
    }
    return text;
}

void writeResultFile(const std::filesystem::path& path, const ResultFile& result)
{
    tolvan::exchange::writeWholeFile(path, formatResultFile(result));
}

ResultFile readResultFile(const std::filesystem::path& path)
{
    static const FieldList header(tolvan::exchange::resultHeaderFields);
    static const FieldList layer(tolvan::exchange::resultLayerFields);
    const std::string name = reportName(path);
    const std::vector<std::string> lines = readTextLines(path);
    constexpr int needed = tolvan::exchange::resultHeaderLines + resultLayers;
    if (static_cast<int>(lines.size()) < needed)
        throw InputError(name, static_cast<int>(lines.size()) + 1,
                         "the file ends here; it needs 54 lines and has " + std::to_string(lines.size()));
    ResultFile result;
    // Values are matched by position alone, so this order has to stay that of the header loop in
    // formatResultFile.
    float* headerValues[] = {&result.airKerma, &result.maxSurfaceDose, &result.maxGlandularDose,
                             &result.meanGlandularDose};
    for (int i = 0; i < 4; ++i)
        *headerValues[i] =
            static_cast<float>(readFixedFields(lines[static_cast<std::size_t>(i)], header, name, i + 1)[0]);
    for (int k = 1; k <= resultLayers; ++k) {
        const std::vector<double> v = readFixedFields(lines[static_cast<std::size_t>(3 + k)], layer, name, 4 + k);
        // Each region takes three fields after the layer number, so region 1, component 0 is v[4];
        // the totals in v[3], v[6] and v[9] are passed over.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                result.depthDose[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(r)]
                                [static_cast<std::size_t>(c)] =
                    static_cast<float>(v[static_cast<std::size_t>(1 + 3 * r + c)]);
    }
    return result;
}

}  // namespace tolvan::engine
