// The two engine programs as processes: tolvan-engine against sub_Tolvan_6 on the classic
// configuration (Mo/Mo 30 kV, 50 mm, 50 %, 65 cm), run in turn pair by pair from the same
// generator state, and tolvan-engine alone on a thick breast at a unit's distance (110 mm,
// 70 cm, 5 mm adipose shell, 50 %): wall time, histories per second and peak resident size.
//   build/tools/bench/engine_programs_speed [--histories N] [--pairs K]
// Never a test: figures move with the machine's load; quote the ratio of each pair.

#include "bench_support.hpp"
#include "engine_cases.hpp"
#include "tolvan/dose/job_calculation.hpp"

#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/job/job_file.hpp"
#include "tolvan/job/job_result_file.hpp"
#include "tolvan/spectrum/data_tables.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

namespace job = tolvan::job;
using bench::median;
using bench::TemporaryDirectory;

struct Options {
    double histories = 1e7;
    int pairs = 7;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--histories" && i + 1 < argc) {
            options.histories = std::atof(argv[++i]);
        } else if (arg == "--pairs" && i + 1 < argc) {
            options.pairs = std::atoi(argv[++i]);
        } else {
            std::cout << "usage: engine_programs_speed [--histories N (1e7)] [--pairs K (7)]\n";
            std::exit(arg == "--help" ? 0 : 2);
        }
    }
    if (options.histories < 1 || options.pairs < 1)
        throw std::runtime_error("--histories and --pairs must be positive");
    return options;
}

// tolvan-engine's working directory for the options, as tolvan-batch stages it.
void prepareJobDirectory(const tolvan::dose::DoseOptions& options, double histories,
                         const std::filesystem::path& dataDir, const std::filesystem::path& dir)
{
    const auto tables = tolvan::spectrum::LoadDataTables(dataDir);
    const job::Job job = tolvan::dose::doseJob(
        options, tolvan::dose::storedColumns(tolvan::dose::geometrySpectrumOf(tables, options)), histories);
    for (const std::string& name : tolvan::dose::dataFilesOf(job))
        std::filesystem::copy_file(dataDir / name, dir / name, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dataDir / "Ransu.ini", dir / "Ransu.ini",
                               std::filesystem::copy_options::overwrite_existing);
    job::writeJobFile(dir / job::jobFileName, job);
}

// One run from the directory's starting state, which is put back first.
tolvan::process::Finished runFrom(const std::filesystem::path& program, const std::filesystem::path& dir,
                                  const std::string& startState)
{
    tolvan::exchange::writeWholeFile(dir / "Ransu.ini", startState);
    const tolvan::process::Finished outcome = bench::runChild(program, {}, dir);
    if (!outcome.ending.succeeded())
        throw std::runtime_error(program.filename().string() + " failed in " + dir.string());
    return outcome;
}

void printRow(const char* what, const std::vector<double>& seconds, double histories, long peakKb)
{
    const double m = median(seconds);
    std::printf("%-44s median %7.3f s (min %7.3f, max %7.3f)  %6.2f M histories/s  peak RSS %.1f MB\n", what, m,
                *std::min_element(seconds.begin(), seconds.end()), *std::max_element(seconds.begin(), seconds.end()),
                histories / m / 1e6, static_cast<double>(peakKb) / 1024.0);
}

}  // namespace

int main(int argc, char** argv)
try {
    const Options options = parse(argc, argv);
    const std::filesystem::path dataDir = TOLVAN_DATA_DIR;

    // The classic configuration for both programs.
    const TemporaryDirectory seed("tolvan-programs-speed"), general("tolvan-programs-speed"),
        thick("tolvan-programs-speed");
    const bench::EngineCase defaultCase = bench::engineCases().front();
    bench::prepareCaseDirectory(defaultCase, options.histories, dataDir, seed.path());
    tolvan::dose::DoseOptions seedOptions;  // the defaults: Mo/Mo 30 kV, 50 mm, 50 %, 65 cm, no gap, no shell
    prepareJobDirectory(seedOptions, options.histories, dataDir, general.path());
    tolvan::dose::DoseOptions thickOptions;
    thickOptions.phantom.thicknessMm = "110";
    thickOptions.geometry.sourceImageDistanceCm = 70.0;
    thickOptions.geometry.shellMm = 5;
    prepareJobDirectory(thickOptions, options.histories, dataDir, thick.path());
    const std::string startState = tolvan::format::ReadWholeFile(dataDir / "Ransu.ini");

    std::vector<double> classicSeconds, tolvanEngineSeconds, ratios, thickSeconds;
    long classicPeak = 0, tolvanEnginePeak = 0, thickPeak = 0;
    runFrom(SUB_TOLVAN_6_PATH, seed.path(), startState);  // warm-up of both
    runFrom(TOLVAN_ENGINE_PATH, general.path(), startState);
    for (int pair = 0; pair < options.pairs; ++pair) {
        const tolvan::process::Finished a = runFrom(SUB_TOLVAN_6_PATH, seed.path(), startState);
        const tolvan::process::Finished b = runFrom(TOLVAN_ENGINE_PATH, general.path(), startState);
        const tolvan::process::Finished c = runFrom(TOLVAN_ENGINE_PATH, thick.path(), startState);
        classicSeconds.push_back(a.wallTime.count());
        tolvanEngineSeconds.push_back(b.wallTime.count());
        thickSeconds.push_back(c.wallTime.count());
        ratios.push_back(a.wallTime.count() / b.wallTime.count());
        classicPeak = std::max(classicPeak, a.peakResidentKb);
        tolvanEnginePeak = std::max(tolvanEnginePeak, b.peakResidentKb);
        thickPeak = std::max(thickPeak, c.peakResidentKb);
    }
    // Photons started, as the result says (the classic run starts the same ones).
    const double started =
        static_cast<double>(job::readJobResultFile(general.path() / job::jobResultFileName).photonsStarted);
    const double thickStarted =
        static_cast<double>(job::readJobResultFile(thick.path() / job::jobResultFileName).photonsStarted);

    std::printf("%d pairs in turn, %.3g histories each, one process per run\n", options.pairs, options.histories);
    printRow("sub_Tolvan_6, classic configuration", classicSeconds, started, classicPeak);
    printRow("tolvan-engine, classic configuration", tolvanEngineSeconds, started, tolvanEnginePeak);
    std::printf("speed of tolvan-engine / sub_Tolvan_6, pair by pair: median %.3f (min %.3f, max %.3f)\n",
                median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    printRow("tolvan-engine, 110 mm, 70 cm, 5 mm shell", thickSeconds, thickStarted, thickPeak);
    return 0;
} catch (const std::exception& error) {
    std::cerr << "engine_programs_speed: " << error.what() << "\n";
    return 1;
}
