/*
 * Builds breast tissue of a given glandular percentage from materials tabulated in steps of 10 %.
 * readMaterialSteps loads the steps, with adipose tissue at index 0; materialAt then returns a
 * step unchanged or has mixMaterials blend the two neighbours. Tables are mixed row by row, so
 * both materials must share the same energies and momentum transfers.
 */
#include "tolvan/engine/material_mixture.hpp"

#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/fixed_field.hpp"
#include "tolvan/engine/text_file.hpp"
#include "tolvan/engine/transport/single_precision.hpp"

#include <stdexcept>
#include <string>

namespace tolvan::engine {

namespace {

// A per-mass quantity of the mixture: linear in the weight fraction, rounded once.
float byWeight(float lower, float upper, double upperWeight)
{
    // With lower 0.2, upper 0.4 and weight 0.3 this gives 0.26.
    return f32(static_cast<double>(lower) + upperWeight * (static_cast<double>(upper) - lower));
}

void requireSameGrid(const Material& lower, const Material& upper)
{
    // Compared before the rows, so that each row index is valid for both materials. The grids must
    // match exactly, because a blend of rows at different energies would belong to neither.
    if (lower.data.crossSectionRows != upper.data.crossSectionRows)
        throw std::invalid_argument("the materials to mix have " + std::to_string(lower.data.crossSectionRows) +
                                    " and " + std::to_string(upper.data.crossSectionRows) + " cross-section rows");
    for (int r = 0; r < lower.data.crossSectionRows; ++r)
        if (lower.data.crossSection[static_cast<std::size_t>(r)].energy !=
            upper.data.crossSection[static_cast<std::size_t>(r)].energy)
            throw std::invalid_argument("the materials to mix have other energies in cross-section row " +
                                        std::to_string(r + 1));
    for (int j = 0; j < scatterRows; ++j)
        if (lower.data.scatterTable[static_cast<std::size_t>(j)].momentumTransfer !=
            upper.data.scatterTable[static_cast<std::size_t>(j)].momentumTransfer)
            throw std::invalid_argument("the materials to mix have other momentum transfers in scattering row " +
                                        std::to_string(j + 1));
}

}  // namespace

Material mixMaterials(const Material& lower, const Material& upper, double upperWeight)
{
    // Runs before the shortcuts, so a grid mismatch throws even at weight 0 or 1.
    requireSameGrid(lower, upper);
    // The end points return the input itself, without the rounding that the density formula could
    // add.
    if (upperWeight == 0.0)
        return lower;
    if (upperWeight == 1.0)
        return upper;
    const double w = upperWeight;
    // The copy of lower supplies the row count, energies, momentum transfers and file line
    // numbers. In the loops a field is read as the lower value and then overwritten.
    Material mixed = lower;
    GlandularData& d = mixed.data;
    // Volumes add, not densities: equal weights of densities 1.0 and 0.8 give 1 / (0.5 + 0.625) =
    // 0.889, not the mean 0.9.
    d.density =
        f32(1.0 / (w / static_cast<double>(upper.data.density) + (1.0 - w) / static_cast<double>(lower.data.density)));
    for (int r = 0; r < d.crossSectionRows; ++r) {
        CrossSectionRow& row = d.crossSection[static_cast<std::size_t>(r)];
        const CrossSectionRow& up = upper.data.crossSection[static_cast<std::size_t>(r)];
        row.coherent = byWeight(row.coherent, up.coherent, w);
        row.incoherent = byWeight(row.incoherent, up.incoherent, w);
        row.photoelectric = byWeight(row.photoelectric, up.photoelectric, w);
        row.unused5 = byWeight(row.unused5, up.unused5, w);
        row.unused6 = byWeight(row.unused6, up.unused6, w);
    }
    for (int j = 0; j < scatterRows; ++j) {
        ScatterRow& row = d.scatterTable[static_cast<std::size_t>(j)];
        const ScatterRow& up = upper.data.scatterTable[static_cast<std::size_t>(j)];
        row.formFactorCumulative = byWeight(row.formFactorCumulative, up.formFactorCumulative, w);
        row.incoherentFunction = byWeight(row.incoherentFunction, up.incoherentFunction, w);
    }
    // Taken again from the mixed last row, as the copy still holds the maxima of lower.
    d.formFactorCumulativeMax = d.scatterTable[scatterRows - 1].formFactorCumulative;
    d.incoherentFunctionMax = d.scatterTable[scatterRows - 1].incoherentFunction;
    for (int i = 0; i < energyBins; ++i)
        mixed.muEn[static_cast<std::size_t>(i)] =
            byWeight(lower.muEn[static_cast<std::size_t>(i)], upper.muEn[static_cast<std::size_t>(i)], w);
    return mixed;
}

Material materialAt(const MaterialSteps& steps, int glandularPercent)
{
    if (glandularPercent < 0 || glandularPercent > 100)
        throw std::invalid_argument("glandular fraction " + std::to_string(glandularPercent) +
                                    " % is outside 0 .. 100 %");
    // 37 % gives lower 3 and remainder 7, so steps 3 and 4 are mixed with an upper weight of 0.7.
    // 100 % gives step 10 without remainder and returns before lower + 1 is used as an index.
    const int lower = glandularPercent / 10;
    const int remainder = glandularPercent % 10;
    if (remainder == 0)
        return steps[static_cast<std::size_t>(lower)];
    return mixMaterials(steps[static_cast<std::size_t>(lower)], steps[static_cast<std::size_t>(lower + 1)],
                        remainder / 10.0);
}

MaterialSteps readMaterialSteps(const std::filesystem::path& dataDirectory)
{
    MaterialSteps steps;
    const BreastCoefficients muEn = readBreastCoefficients(dataDirectory / breastFileName);
    for (int step = 1; step < materialStepCount; ++step) {
        steps[static_cast<std::size_t>(step)].data = readGlandularData(dataDirectory / glandularFileName(step));
        steps[static_cast<std::size_t>(step)].muEn = muEn[static_cast<std::size_t>(step - 1)];
    }
    // Step 0 has files of its own, because the breast table starts at 10 %: its index 0 belongs to
    // step 1.
    steps[0].data = readGlandularData(dataDirectory / adiposeGlandularFileName);
    const std::vector<std::string> lines = readTextLines(dataDirectory / adiposeMuEnFileName);
    if (static_cast<int>(lines.size()) < energyBins + 1)
        throw InputError(adiposeMuEnFileName, static_cast<int>(lines.size()) + 1,
                         "the file ends before its 250 energies");
    const FieldList fields("(E9.3,E13.4)");
    // lines[0] is the header, so lines[i] is file line i + 1; the second field is the one kept.
    for (int i = 1; i <= energyBins; ++i)
        steps[0].muEn[static_cast<std::size_t>(i - 1)] =
            f32(readFixedFields(lines[static_cast<std::size_t>(i)], fields, adiposeMuEnFileName, i + 1)[1]);
    return steps;
}

}  // namespace tolvan::engine
