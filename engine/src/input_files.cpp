/*
 * Reads the engine's data files into tables, settings and counts, and stops with an InputError at
 * a missing line or a refused value. Fixed-column tables go line by line through requireLine and
 * readFixedFields, while single values go through FreeFormatReader; readGlandularData uses both,
 * and the reader's position tells it where the tables begin. File lines count from 1 and arrays
 * from 0, hence the frequent shifts by one.
 */
#include "tolvan/engine/input_files.hpp"

#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/fixed_field.hpp"
#include "tolvan/engine/free_format.hpp"
#include "tolvan/engine/text_file.hpp"

#include <vector>

namespace tolvan::engine {

namespace {

// The line (1-based) or a report that the file ends before the lines its layout needs.
const std::string& requireLine(const std::vector<std::string>& lines, int number, int linesNeeded,
                               const std::string& fileName)
{
    if (number > static_cast<int>(lines.size()))
        throw InputError(fileName, number,
                         "the file ends here; its layout needs " + std::to_string(linesNeeded) + " lines and it has " +
                             std::to_string(lines.size()));
    return lines[static_cast<std::size_t>(number - 1)];
}

}  // namespace

CoefficientTable readCoefficientTable(const std::filesystem::path& path)
{
    // Built once, on the first call. The layout has 11 fields: one of 9 columns, then ten of 13.
    static const FieldList layout("(E9.3,10E13.4)");
    const std::string name = reportName(path);
    const std::vector<std::string> lines = readTextLines(path);
    CoefficientTable table;
    const int needed = 1 + energyBins;
    requireLine(lines, 1, needed, name);  // header, discarded
    for (int i = 1; i <= energyBins; ++i) {
        const std::vector<double> values =
            readFixedFields(requireLine(lines, i + 1, needed, name), layout, name, i + 1);
        for (int f = 0; f < 11; ++f)
            table.fields[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(f)] =
                static_cast<float>(values[static_cast<std::size_t>(f)]);
    }
    return table;
}

AirCoefficients readAirCoefficients(const std::filesystem::path& path)
{
    const CoefficientTable table = readCoefficientTable(path);
    AirCoefficients muEnAir{};
    // Index 7 is field 8 of the line, the number that checkUsedCoefficients quotes in its report.
    for (int i = 0; i < energyBins; ++i)
        muEnAir[static_cast<std::size_t>(i)] = table.fields[static_cast<std::size_t>(i)][7];
    return muEnAir;
}

BreastCoefficients readBreastCoefficients(const std::filesystem::path& path)
{
    const CoefficientTable table = readCoefficientTable(path);
    BreastCoefficients muEnBreast{};
    // Turns the table round, from one row per energy to one run of energies per glandularity.
    // Column 0 is skipped, so g = 2, the 30 % tissue, comes from column 3, the fourth field.
    for (int g = 0; g < glandularities; ++g)
        for (int i = 0; i < energyBins; ++i)
            muEnBreast[static_cast<std::size_t>(g)][static_cast<std::size_t>(i)] =
                table.fields[static_cast<std::size_t>(i)][static_cast<std::size_t>(g + 1)];
    return muEnBreast;
}

Spectrum readSpectrum(const std::filesystem::path& path)
{
    static const FieldList layout("(F5.1,15F13.5)");
    const std::string name = reportName(path);
    const std::vector<std::string> lines = readTextLines(path);
    Spectrum spectrum;
    for (int i = 1; i <= energyBins; ++i) {
        const std::vector<double> values = readFixedFields(requireLine(lines, i, energyBins, name), layout, name, i);
        // Value 0 is skipped: angle bin 1 is the second field, which follows the 5 columns of the
        // first.
        for (int a = 0; a < angleBins; ++a)
            spectrum.weight[static_cast<std::size_t>(a)][static_cast<std::size_t>(i - 1)] =
                static_cast<float>(values[static_cast<std::size_t>(a + 1)]);
    }
    for (int i = energyBins; i >= 1 && spectrum.lastEnergyRow == 0; --i)
        if (spectrum.weight[0][static_cast<std::size_t>(i - 1)] > 0.0f)
            spectrum.lastEnergyRow = i;
    if (spectrum.lastEnergyRow == 0)
        throw InputError(name, 0,
                         "no line has a positive weight in angle bin 1 (columns 6-18); "
                         "the spectrum holds no photons to simulate");
    return spectrum;
}

std::string glandularFileName(int glandIndex)
{
    // Index 3 gives Glandular_30.dat.
    return "Glandular_" + std::to_string(glandIndex * 10) + ".dat";
}

PhantomSettings readPhantomSettings(const std::filesystem::path& path)
{
    const std::string name = reportName(path);
    const std::vector<std::string> lines = readTextLines(path);
    FreeFormatReader reader(lines, name);
    PhantomSettings settings;
    settings.glandIndex = reader.readInteger("the glandularity index");
    if (settings.glandIndex < 1 || settings.glandIndex > glandularities)
        throw InputError(name, reader.lastLine(),
                         "glandularity index " + std::to_string(settings.glandIndex) +
                             " is outside 1 to 10 (10 % to 100 % glandular tissue)");
    settings.thickness = reader.readReal("the thickness");
    // The limits are floats because the thickness is one: an entered 0.8 equals 0.8f and is
    // refused. The double 0.8 is slightly smaller than 0.8f and would let it through.
    if (!(settings.thickness > 0.8f && settings.thickness <= 5.1f))
        throw InputError(name, reader.lastLine(),
                         "thickness " + reader.lastToken() +
                             " cm is outside 0.8 (exclusive) to 5.1 cm: the mean dose leaves out four layers "
                             "next to each surface and the depth tally holds 51 layers of 1 mm");
    settings.glandFileName = glandularFileName(settings.glandIndex);
    return settings;
}

GlandularData readGlandularData(const std::filesystem::path& path)
{
    static const FieldList crossSectionLayout("(E9.3,5E10.3)");
    static const FieldList scatterLayout("(E10.3,2E12.5)");
    const std::string name = reportName(path);
    const std::vector<std::string> lines = readTextLines(path);
    GlandularData data;
    if (lines.empty())
        throw InputError(name, 1, "the file ends here; its layout needs a header line");
    FreeFormatReader reader(lines, name, 2);
    data.density = reader.readReal("the density");
    data.densityLine = reader.lastLine();
    data.crossSectionRows = reader.readInteger("the number of cross-section rows");
    const int countLine = reader.lastLine();
    // Must hold before the loop below, which indexes the table up to this count. One row passes
    // here, but checkCrossSections asks for two.
    if (data.crossSectionRows < 1 || data.crossSectionRows > maxCrossSectionRows)
        throw InputError(name, countLine,
                         "the number of cross-section rows " + std::to_string(data.crossSectionRows) +
                             " is outside 1 to 30");
    const int first = reader.nextLine();
    data.crossSectionLine = first;
    const int needed = first - 1 + data.crossSectionRows + scatterRows;
    for (int r = 0; r < data.crossSectionRows; ++r) {
        const int number = first + r;
        const std::vector<double> v =
            readFixedFields(requireLine(lines, number, needed, name), crossSectionLayout, name, number);
        CrossSectionRow& row = data.crossSection[static_cast<std::size_t>(r)];
        // The file gives MeV; the engine keeps keV from the moment the line is read.
        row.energy = static_cast<float>(static_cast<double>(static_cast<float>(v[0])) * 1000.0);
        row.coherent = static_cast<float>(v[1]);
        row.incoherent = static_cast<float>(v[2]);
        row.photoelectric = static_cast<float>(v[3]);
        row.unused5 = static_cast<float>(v[4]);
        row.unused6 = static_cast<float>(v[5]);
    }
    const int scatterFirst = first + data.crossSectionRows;
    data.scatterLine = scatterFirst;
    for (int j = 0; j < scatterRows; ++j) {
        const int number = scatterFirst + j;
        const std::vector<double> v =
            readFixedFields(requireLine(lines, number, needed, name), scatterLayout, name, number);
        ScatterRow& row = data.scatterTable[static_cast<std::size_t>(j)];
        row.momentumTransfer = static_cast<float>(v[0]);
        row.formFactorCumulative = static_cast<float>(v[1]);
        row.incoherentFunction = static_cast<float>(v[2]);
    }
    // Both maxima are taken from the last row without a search; checkScatterTable is what confirms
    // that the cumulative form factor does not decrease.
    data.incoherentFunctionMax = data.scatterTable[scatterRows - 1].incoherentFunction;
    data.formFactorCumulativeMax = data.scatterTable[scatterRows - 1].formFactorCumulative;
    return data;
}

float readHistoryCount(const std::filesystem::path& path)
{
    const std::vector<std::string> lines = readTextLines(path);
    FreeFormatReader reader(lines, reportName(path));
    // Read as a real, so forms such as 1E6 are accepted. A float holds every whole number up to
    // 16777216; a larger count may be rounded. Zero passes.
    const float count = reader.readReal("the history count");
    if (count < 0.0f)
        throw InputError(reportName(path), reader.lastLine(),
                         "the history count " + reader.lastToken() + " is negative");
    return count;
}

}  // namespace tolvan::engine
