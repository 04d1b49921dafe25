#include "tolvan/dose/job_calculation.hpp"

#include "tolvan/dose/dose_beam.hpp"

#include "tolvan/engine/fixed_field.hpp"
#include "tolvan/engine/geometry.hpp"
#include "tolvan/engine/input_files.hpp"
#include "tolvan/engine/result_file.hpp"
#include "tolvan/exchange/history_file.h"
#include "tolvan/format/number_pattern.hpp"
#include "tolvan/format/numeric_value.hpp"
#include "tolvan/spectrum/spectrum_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace tolvan::dose {
namespace {

namespace job = tolvan::job;
namespace spectrum = tolvan::spectrum;

int thicknessMm(const DoseOptions& options)
{
    return std::stoi(options.phantom.thicknessMm);
}
int glandularPercent(const DoseOptions& options)
{
    return std::stoi(options.phantom.glandularPercent);
}

// The relative fluence as B_SPCTL.dat writes it ("0.00000E+00", zero below 1e-100), then
// rounded once to single precision as the engine reads it: both engines start the same
// photons from the same spectrum.
float storedFluence(double relative)
{
    if (!(relative > 1e-100))
        return 0.0f;
    const std::string text = tolvan::format::FormatNumber(relative, "0.00000E+00");
    if (text.size() != 11 && relative < 1.0)
        return 0.0f;  // an exponent below -99
    return std::strtof(text.c_str(), nullptr);
}

std::string materialFileName(int percent)
{
    return "Glandular_" + std::to_string(percent) + ".dat";
}

}  // namespace

bool classicEngineDescribes(const DoseOptions& options)
{
    const GeometryOptions& g = options.geometry;
    const int percent = glandularPercent(options);
    // B_SPCTL.dat and AGD-temp.txt hold the window's beam only.
    return g.sourceImageDistanceCm == 65.0 && g.gapMm == 0 && g.shellMm == 0 && thicknessMm(options) <= 50 &&
        percent >= 10 && percent % 10 == 0 && windowBeam(options);
}

spectrum::BeamGeometry beamGeometryOf(const DoseOptions& options)
{
    spectrum::BeamGeometry geometry;
    geometry.sourceImageDistance = options.geometry.sourceImageDistanceCm;
    geometry.gap = options.geometry.gapMm / 10.0;
    geometry.thickness = thicknessMm(options) / 10.0;
    return geometry;
}

int angleColumnsReaching(const DoseOptions& options)
{
    tolvan::engine::GeometryInputs inputs;
    inputs.thicknessMm = thicknessMm(options);
    inputs.sourceImageDistanceCm = options.geometry.sourceImageDistanceCm;
    inputs.gapMm = options.geometry.gapMm;
    inputs.shellMm = options.geometry.shellMm;
    return tolvan::engine::computeGeometry(inputs).angleBinCount;
}

spectrum::GeometrySpectrum geometrySpectrumOf(const spectrum::DataTables& tables, const DoseOptions& options)
{
    return computeDoseBeam(tables, options, beamGeometryOf(options), angleColumnsReaching(options)).spectrum;
}

SpectrumColumns storedColumns(const spectrum::GeometrySpectrum& fluence)
{
    SpectrumColumns columns(static_cast<std::size_t>(fluence.columnCount()));
    for (int c = 1; c <= fluence.columnCount(); ++c) {
        for (int i = 1; i <= job::jobEnergyBins; ++i)
            columns[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(i - 1)] =
                storedFluence(fluence.relativeFluence(c, i));
    }
    return columns;
}

SpectrumColumns classicSpectrumColumns(const spectrum::SpectrumState& state)
{
    static const tolvan::engine::FieldList layout("(F5.1,15F13.5)");
    const std::string text = spectrum::SpectrumFileText(state);
    SpectrumColumns columns(static_cast<std::size_t>(tolvan::engine::angleBins));
    std::size_t start = 0;
    for (int i = 1; i <= job::jobEnergyBins; ++i) {
        const std::size_t end = text.find("\r\n", start);
        const std::vector<double> fields = tolvan::engine::readFixedFields(
            std::string_view(text).substr(start, end - start), layout, tolvan::engine::spectrumFileName, i);
        for (std::size_t a = 0; a < columns.size(); ++a)
            columns[a][static_cast<std::size_t>(i - 1)] = static_cast<float>(fields[a + 1]);
        start = end + 2;
    }
    return columns;
}

double classicHistoryCount(double histories)
{
    const float count = static_cast<float>(tolvan::format::NumericValue(frontend::HistoryFileText(histories)));
    return std::max(1.0, std::round(static_cast<double>(count)));
}

job::Job doseJob(const DoseOptions& options, SpectrumColumns columns, double histories)
{
    job::Job job;
    job.thicknessMm = thicknessMm(options);
    job.sourceImageDistanceCm = options.geometry.sourceImageDistanceCm;
    job.gapMm = options.geometry.gapMm;
    job.glandularPercent = glandularPercent(options);
    job.shellMm = options.geometry.shellMm;
    job.histories = std::max(1.0, std::round(histories));
    // The mixture lies between the two supplied tissues of the neighbouring 10 % steps, the
    // glandular-tissue dose needs the 100 % tissue, and the shell is the 0 % tissue.
    std::set<int> percents = {job.glandularPercent / 10 * 10, (job.glandularPercent + 9) / 10 * 10, 100};
    if (job.shellMm > 0)
        percents.insert(0);
    for (int percent : percents)
        job.materials.push_back({percent, materialFileName(percent)});
    job.spectrum = std::move(columns);
    return job;
}

std::vector<std::string> dataFilesOf(const job::Job& job)
{
    std::vector<std::string> files = {job.airCoefficientsFile, job.energyAbsorptionFile};
    const bool adipose = job.materials.front().glandularPercent == 0;
    if (adipose)
        files.push_back(job.adiposeEnergyAbsorptionFile);
    for (const auto& material : job.materials)
        files.push_back(material.fileName);
    return files;
}

frontend::EngineResult classicFiguresOf(const job::JobResult& result)
{
    frontend::EngineResult figures;
    figures.AirKerma = result.airKerma60cmMGy;
    figures.ReferenceDose = result.per60cmAirKerma.maxSurfaceDose;
    figures.MaxGlandularDose = result.per60cmAirKerma.maxGlandularDose;
    figures.AverageGlandularDose = result.per60cmAirKerma.averageGlandularDose;
    const int layers = std::min(result.layerCount, frontend::DepthBinCount);
    for (int k = 1; k <= layers; ++k) {
        auto& row = figures.Rows[static_cast<std::size_t>(k - 1)];
        row[0] = k;
        const auto& cells = result.depthDose[static_cast<std::size_t>(k - 1)];
        for (std::size_t r = 0; r < 3; ++r) {
            row[1 + 3 * r] = cells[r][0];
            row[2 + 3 * r] = cells[r][1];
            row[3 + 3 * r] = cells[r][0] + cells[r][1];
        }
    }
    return figures;
}

std::string classicResultFileText(const job::JobResult& result)
{
    const frontend::EngineResult figures = classicFiguresOf(result);
    tolvan::engine::ResultFile file;
    file.airKerma = static_cast<float>(figures.AirKerma);
    file.maxSurfaceDose = static_cast<float>(figures.ReferenceDose);
    file.maxGlandularDose = static_cast<float>(figures.MaxGlandularDose);
    file.meanGlandularDose = static_cast<float>(figures.AverageGlandularDose);
    const int layers = std::min(result.layerCount, tolvan::engine::resultLayers);
    for (int k = 1; k <= layers; ++k) {
        for (std::size_t r = 0; r < 3; ++r) {
            const auto& cell = result.depthDose[static_cast<std::size_t>(k - 1)][r];
            file.depthDose[static_cast<std::size_t>(k - 1)][r] = {static_cast<float>(cell[0]),
                                                                  static_cast<float>(cell[1])};
        }
    }
    return tolvan::engine::formatResultFile(file);
}

}  // namespace tolvan::dose
