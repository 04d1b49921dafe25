#include "tolvan/job/job_run.hpp"

#include "working_folder_state.hpp"

#include "tolvan/engine/calculation.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/input_checks.hpp"
#include "tolvan/engine/input_files.hpp"
#include "tolvan/engine/random_generator.hpp"
#include "tolvan/engine/run.hpp"
#include "tolvan/engine/text_file.hpp"
#include "tolvan/exchange/generator_state_lock.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/job/job_file.hpp"
#include "tolvan/job/scene_run.hpp"

#include <cstdio>
#include <memory>
#include <ostream>

namespace tolvan::job {

namespace {

namespace engine = tolvan::engine;

// The mass energy-absorption coefficients of the material of `percent` % glandular
// tissue: Breast_Muen.dat's column for 10 ... 100 %, the adipose file's (field 2 of the
// same layout) for 0 %.
std::array<float, engine::energyBins> energyAbsorptionOf(const std::filesystem::path& dir, const Job& job, int percent)
{
    if (percent == 0) {
        const engine::CoefficientTable adipose = engine::readCoefficientTable(dir / job.adiposeEnergyAbsorptionFile);
        std::array<float, engine::energyBins> muEn{};
        for (int i = 0; i < engine::energyBins; ++i)
            muEn[static_cast<std::size_t>(i)] = adipose.fields[static_cast<std::size_t>(i)][1];
        return muEn;
    }
    return engine::readBreastCoefficients(dir / job.energyAbsorptionFile)[static_cast<std::size_t>(percent / 10 - 1)];
}

std::string coefficientText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return text;
}

// Every coefficient the run takes from a data file must be above 0: named by its file,
// line and field, as sub_Tolvan_6 names them, not as a fault of the job that names the file.
void checkCoefficients(const std::array<float, engine::energyBins>& values, const std::string& file, int field,
                       const std::string& what)
{
    for (int i = 1; i <= engine::energyBins; ++i) {
        const float value = values[static_cast<std::size_t>(i - 1)];
        if (!(value > 0.0f) || !std::isfinite(value))
            throw engine::InputError(file, i + 1,
                                     "field " + std::to_string(field) + ": the energy-absorption coefficient of " +
                                         what + " " + coefficientText(value) + " must be above 0");
    }
}

engine::CalculationInputs calculationInputs(const std::filesystem::path& dir, const Job& job)
{
    engine::CalculationInputs inputs;
    inputs.geometry.thicknessMm = job.thicknessMm;
    inputs.geometry.sourceImageDistanceCm = job.sourceImageDistanceCm;
    inputs.geometry.gapMm = job.gapMm;
    inputs.geometry.shellMm = job.shellMm;
    inputs.glandularPercent = job.glandularPercent;
    inputs.muEnAir = engine::readAirCoefficients(dir / job.airCoefficientsFile);
    checkCoefficients(inputs.muEnAir, job.airCoefficientsFile, 8, "air");
    for (const JobMaterial& material : job.materials) {
        engine::Material& step = inputs.materials[static_cast<std::size_t>(material.glandularPercent / 10)];
        step.data = engine::readGlandularData(dir / material.fileName);
        engine::checkGlandularData(step.data, material.fileName);
        step.muEn = energyAbsorptionOf(dir, job, material.glandularPercent);
        if (material.glandularPercent == 0)
            checkCoefficients(step.muEn, job.adiposeEnergyAbsorptionFile, 2, "adipose tissue");
        else
            checkCoefficients(step.muEn, job.energyAbsorptionFile, material.glandularPercent / 10 + 1,
                              "the breast tissue");
    }
    inputs.spectrum = job.spectrum;
    inputs.historyCount = job.histories;
    return inputs;
}

DoseFigures figuresOf(const engine::DoseFigures& doses)
{
    DoseFigures figures;
    figures.maxSurfaceDose = doses.maxSurfaceDose;
    figures.maxGlandularDose = doses.maxGlandularDose;
    figures.averageGlandularDose = doses.averageGlandularDose;
    figures.glandularTissueMaxDose = doses.glandularTissueMaxDose;
    figures.glandularTissueAverageDose = doses.glandularTissueAverageDose;
    return figures;
}

JobResult resultOf(const Job& job, const engine::CalculationResult& calculation)
{
    const engine::CalculationSums& sums = calculation.sums;
    const engine::CalculationDoses& doses = calculation.doses;
    JobResult result;
    result.layerCount = calculation.geometry.layerCount;
    result.histories = job.histories;
    result.photonsStarted = sums.photonsStarted;
    result.photonsAccepted = sums.photonsAccepted;
    result.draws = sums.draws;
    result.airKerma60cmMGy = doses.airKerma60;
    result.incidentAirKermaMGy = doses.incidentAirKerma;
    result.kermaScale = doses.kermaScale;
    result.per60cmAirKerma = figuresOf(doses.per60cmAirKerma);
    result.perIncidentAirKerma = figuresOf(doses.perIncidentAirKerma);
    result.sums = {sums.airKerma60, sums.incidentAirKerma, sums.surfaceKerma, sums.backscatterKerma};
    result.depthDose.assign(doses.depthDose.begin(), doses.depthDose.end());
    for (const engine::LayerSums& layer : sums.layers) {
        result.deposits.push_back(layer.energy);
        result.glandularTissueDeposits.push_back(layer.glandularEnergy);
    }
    return result;
}

// The classic progress line, "--> aa / AA  :  eee / EEE".
void printProgress(std::ostream& console, int angleBin, int angleBinCount, int energyBin, int lastEnergyRow)
{
    char line[64];
    std::snprintf(line, sizeof line, "--> %2d / %2d  :  %3d / %3d", angleBin, angleBinCount, energyBin, lastEnergyRow);
    console << line << '\n' << std::flush;
}

}  // namespace

JobResult runJob(const std::filesystem::path& dir, std::ostream& console)
{
    exchange::GeneratorStateLock lock(dir / engine::randomStateFileName);
    takeWorkingFolderState(lock, dir);

    engine::RandomGenerator rng = engine::loadRandomState(dir / engine::randomStateFileName);
    const Job job = readJobFile(dir / jobFileName);
    const auto inputs = std::make_unique<engine::CalculationInputs>(calculationInputs(dir, job));
    engine::CalculationResult calculation;
    try {
        engine::checkCalculation(*inputs);
        calculation = engine::runCalculation(
            *inputs, rng, [&](int a, int count, int e, int last) { printProgress(console, a, count, e, last); });
    } catch (const engine::CalculationError& e) {
        // The job asks for what the engine cannot compute: name the job.
        throw engine::InputError(jobFileName, 0, e.what());
    }
    const JobResult result = resultOf(job, calculation);

    giveBackWorkingFolderState(lock, dir, formatJobResult(result), rng);
    return result;
}

JobResult mergeJobResults(const std::filesystem::path& dataDirectory, const Job& job,
                          const std::vector<JobResult>& runs)
{
    if (runs.empty())
        throw engine::InputError(jobResultFileName, 0, "no results to merge");
    engine::CalculationSums sums;
    sums.layers.resize(static_cast<std::size_t>(job.thicknessMm));
    for (const JobResult& run : runs) {
        if (run.layerCount != job.thicknessMm)
            throw engine::InputError(jobResultFileName, 0,
                                     "a result of " + std::to_string(run.layerCount) +
                                         " layers cannot be merged into the job's " + std::to_string(job.thicknessMm));
        sums.airKerma60 += run.sums.airKerma60cm;
        sums.incidentAirKerma += run.sums.incidentAirKerma;
        sums.surfaceKerma += run.sums.surfaceKerma;
        sums.backscatterKerma += run.sums.backscatterKerma;
        sums.photonsStarted += run.photonsStarted;
        sums.photonsAccepted += run.photonsAccepted;
        sums.draws += run.draws;
        for (std::size_t k = 0; k < sums.layers.size(); ++k)
            for (std::size_t r = 0; r < 3; ++r)
                for (std::size_t c = 0; c < 2; ++c) {
                    sums.layers[k].energy[r][c] += run.deposits[k][r][c];
                    sums.layers[k].glandularEnergy[r][c] += run.glandularTissueDeposits[k][r][c];
                }
    }
    const auto inputs = std::make_unique<engine::CalculationInputs>(calculationInputs(dataDirectory, job));
    engine::CalculationResult merged;
    merged.geometry = engine::computeGeometry(inputs->geometry);
    merged.sums = sums;
    try {
        merged.doses = engine::deriveDoses(*inputs, sums);
    } catch (const engine::CalculationError& e) {
        throw engine::InputError(jobFileName, 0, e.what());
    }
    JobResult result = resultOf(job, merged);
    result.histories = 0.0;
    for (const JobResult& run : runs)
        result.histories += run.histories;
    return result;
}

namespace {

// Whether the job of dir is a scene (version 2); a missing or unreadable job (a FIFO
// included, which this read must not wait on) is left to runJob to report.
bool sceneJobIn(const std::filesystem::path& dir)
{
    try {
        const std::vector<std::string> lines = engine::readTextLines(dir / jobFileName);
        return !lines.empty() && isSceneJob(lines.front());
    } catch (const engine::InputError&) {
        return false;
    }
}

}  // namespace

int runJobProgram(const std::filesystem::path& dir, std::ostream& console, std::ostream& errors)
{
    try {
        if (sceneJobIn(dir)) {
            const SceneResult result = runSceneJob(dir, console);
            console << "tolvan-engine: " << result.sums.histories << " histories of the scene; " << jobResultFileName
                    << " written" << std::endl;
            return engine::exitSuccess;
        }
        const JobResult result = runJob(dir, console);
        console << "tolvan-engine: " << result.photonsStarted << " photons started, " << result.layerCount
                << " layers; " << jobResultFileName << " written" << std::endl;
        return engine::exitSuccess;
    } catch (const engine::InputError& e) {
        errors << e.what() << std::endl;
        return engine::exitBadInput;
    } catch (const engine::ResultError& e) {
        errors << e.what() << std::endl;
        return engine::exitUndefinedResult;
    } catch (const engine::OutputError& e) {
        errors << e.what() << std::endl;
        return engine::exitWriteFailure;
    } catch (const engine::StateBusy& e) {
        errors << e.what() << std::endl;
        return engine::exitStateBusy;
    }
}

}  // namespace tolvan::job
