// Header reading of the audit against a plain DCMTK read of the same files that stops at
// the pixel data, interleaved in rounds on the same files: the rate of the audit's
// reading workers (one, and one per core) over the plain read's.
//   audit_reading_bench FOLDER [ROUNDS] [WORKERS]
#include "tolvan/audit/file_discovery.hpp"
#include "tolvan/audit/reading_workers.hpp"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"
#include "dcmtk/oflog/oflog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double plainRead(const std::vector<std::filesystem::path>& files)
{
    const auto start = Clock::now();
    std::size_t found = 0;
    for (const auto& file : files) {
        DcmFileFormat format;
        if (format
                .loadFileUntilTag(file.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_autoDetect,
                                  DCM_PixelData)
                .good()) {
            OFString kvp;
            if (format.getDataset()->findAndGetOFString(DCM_KVP, kvp).good())
                ++found;
        }
    }
    if (found == 0)
        std::fprintf(stderr, "no KVP found\n");
    return seconds(start);
}

// The audit's reader in this process, without workers: what the extraction costs.
double inProcessRead(const std::vector<std::filesystem::path>& files)
{
    const auto start = Clock::now();
    std::size_t read = 0;
    for (const auto& file : files) {
        if (tolvan::audit::readDicomFile(file, {}).result == tolvan::audit::FileReading::Outcome::Read)
            ++read;
    }
    if (read == 0)
        std::fprintf(stderr, "nothing read\n");
    return seconds(start);
}

double workerRead(const std::vector<std::filesystem::path>& files, int workers)
{
    tolvan::audit::WorkerOptions options;
    options.workers = workers;
    const auto start = Clock::now();
    std::size_t read = 0;
    tolvan::audit::readFilesInWorkers(files, options, [&](std::size_t, tolvan::audit::FileReading r) {
        if (r.result == tolvan::audit::FileReading::Outcome::Read)
            ++read;
    });
    if (read == 0)
        std::fprintf(stderr, "nothing read\n");
    return seconds(start);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: audit_reading_bench FOLDER [ROUNDS]\n");
        return 2;
    }
    OFLog::configure(OFLogger::OFF_LOG_LEVEL);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<std::filesystem::path> files;
    for (const auto& f : tolvan::audit::discoverFiles({argv[1]}))
        files.push_back(f.path);
    const int cores = argc > 3 ? std::max(1, std::atoi(argv[3]))
                               : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<double> plain, inProcess, one, all;
    for (int r = 0; r < rounds; ++r) {
        plain.push_back(plainRead(files));
        inProcess.push_back(inProcessRead(files));
        one.push_back(workerRead(files, 1));
        all.push_back(workerRead(files, cores));
    }
    const double n = static_cast<double>(files.size());
    std::printf("files: %zu, rounds: %d (medians)\n", files.size(), rounds);
    std::printf("plain DCMTK read to the pixel data: %.0f files/s\n", n / median(plain));
    std::printf("audit's reader in one process:      %.0f files/s  (%.2f x plain)\n", n / median(inProcess),
                median(plain) / median(inProcess));
    std::printf("audit, 1 reading worker:            %.0f files/s  (%.2f x plain)\n", n / median(one),
                median(plain) / median(one));
    std::printf("audit, %d reading workers:          %.0f files/s  (%.2f x plain)\n", cores, n / median(all),
                median(plain) / median(all));
    return 0;
}
