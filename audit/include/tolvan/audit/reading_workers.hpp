#pragma once
// Reads DICOM files in worker processes, so that a file that makes the reader crash or
// hang costs that file, not the audit: each worker reads one file at a time and answers
// through a socket; a worker that dies or gives no answer within the time limit is
// replaced, and its file is "unreadable" with the reason.

#include "tolvan/audit/dicom_exposure_reader.hpp"

#include <filesystem>
#include <functional>
#include <vector>

namespace tolvan::audit {

struct WorkerOptions {
    int workers = 1;
    double secondsPerFile = 30.0;
    ReadingOptions reading;
    // What a worker runs on each file (a test may give a reader that crashes or hangs).
    std::function<FileReading(const std::filesystem::path&, const ReadingOptions&)> reader = readDicomFile;
};

// Reads every file; `onRead` gets each file's index and reading as it comes, in any order.
// Throws std::runtime_error when no worker can be started.
void readFilesInWorkers(const std::vector<std::filesystem::path>& files, const WorkerOptions& options,
                        const std::function<void(std::size_t index, FileReading reading)>& onRead);

}  // namespace tolvan::audit
