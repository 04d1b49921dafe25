#include "tolvan/engine/run.hpp"

#include "console_report.hpp"
#include "post_processing.hpp"
#include "simulation.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/geometry.hpp"
#include "tolvan/engine/input_checks.hpp"
#include "tolvan/engine/input_files.hpp"

#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace tolvan::engine {

RunSummary runEngine(const std::filesystem::path& dir, std::ostream& console, const PhotonLoop& loop)
{
    // Reading the inputs, in the order the files are named.
    RandomGenerator rng = loadRandomState(dir / randomStateFileName);
    const auto inputs = std::make_unique<RunInputs>();
    inputs->muEnAir = readAirCoefficients(dir / airFileName);
    inputs->spectrum = readSpectrum(dir / spectrumFileName);
    inputs->phantom = readPhantomSettings(dir / phantomFileName);
    const Geometry geometry = computeGeometry(inputs->phantom.thickness);
    inputs->material = readGlandularData(dir / inputs->phantom.glandFileName);
    checkGlandularData(inputs->material, inputs->phantom.glandFileName);
    inputs->muEnBreast = readBreastCoefficients(dir / breastFileName);
    inputs->historyCount = readHistoryCount(dir / historyFileName);

    // Set-up.
    normaliseSpectrum(inputs->spectrum, geometry.angleBinCount, inputs->historyCount);
    const auto tallies = std::make_unique<Tallies>();
    RunSummary summary;
    summary.startTime = readClock();
    summary.angleBinCount = geometry.angleBinCount;
    summary.lastEnergyRow = inputs->spectrum.lastEnergyRow;

    // Simulation.
    const PhotonCounts counts = runPhotonLoops(*inputs, geometry, rng, *tallies, console, loop);
    summary.photonsStarted = counts.started;
    summary.photonsAccepted = counts.accepted;

    // Results, then the generator state: a run that fails before here leaves both files.
    summary.result = postProcess(*tallies, inputs->material.density, geometry.thickness, geometry.layerCount);
    writeResultFile(dir / resultFileName, summary.result);
    saveRandomState(dir / randomStateFileName, rng);
    summary.draws = rng.drawCount;
    summary.finalState = rng;
    return summary;
}

namespace {

int fail(std::ostream& errors, std::ostream& console, std::istream& input, bool wait, const std::string& message,
         int status)
{
    errors << message << std::endl;
    if (wait) {
        console << " \n" << enterPrompt << "\n \n" << std::flush;
        std::string line;
        std::getline(input, line);
    }
    return status;
}

}  // namespace

int runProgram(const std::filesystem::path& dir, std::ostream& console, std::ostream& errors, std::istream& input,
               bool waitAfterFailure)
{
    RunSummary summary;
    try {
        summary = runEngine(dir, console);
    } catch (const InputError& e) {
        return fail(errors, console, input, waitAfterFailure, e.what(), exitBadInput);
    } catch (const ResultError& e) {
        return fail(errors, console, input, waitAfterFailure, e.what(), exitUndefinedResult);
    } catch (const OutputError& e) {
        return fail(errors, console, input, waitAfterFailure, e.what(), exitWriteFailure);
    }
    console << reportHead(summary.startTime) << std::flush;
    console << reportTail(readClock()) << std::flush;
    std::string line;
    std::getline(input, line);
    console << stopText << std::endl;
    return exitSuccess;
}

}  // namespace tolvan::engine
