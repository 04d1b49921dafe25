#pragma once
// One engine run from start to result: a fresh working directory with the supplied data
// files and the run's exchange files, the engine process, and the files it leaves.

#include "tolvan/dose/engine_process.hpp"
#include "tolvan/dose/request.hpp"
#include "tolvan/dose/run_directory.hpp"

#include "tolvan/exchange/result_file.h"
#include "tolvan/job/job_file.hpp"
#include "tolvan/job/job_result_file.hpp"
#include "tolvan/job/scene_file.hpp"
#include "tolvan/job/scene_result_file.hpp"
#include "tolvan/spectrum/exposure_conditions.hpp"
#include "tolvan/spectrum/spectrum_state.hpp"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace tolvan::dose {

// The engine did not complete its run; what() holds its exit status and its own lines.
class EngineFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A scene job of tolvan-engine and the files it reads, as (folder, name): the tables of the
// data folder and of the composition cache.
struct SceneRun {
    tolvan::job::SceneDescription job;
    std::vector<std::pair<std::filesystem::path, std::string>> files;
};

struct JobInputs {
    tolvan::spectrum::TargetMaterial target = tolvan::spectrum::TargetMaterial::Molybdenum;
    tolvan::spectrum::ExposureFields exposure;
    const tolvan::spectrum::SpectrumState* spectrum = nullptr;  // computed from Exposure
    int glandIndex = 5;
    double thicknessCm = 5.0;
    double histories = 0.0;
    std::string generatorState;  // the Ransu.ini the run starts from
    // Set where tolvan-engine runs: this job (its own spectrum and files) instead of
    // sub_Tolvan_6's files, and the fields above but the state are unused.
    std::shared_ptr<const tolvan::job::Job> tolvanEngineJob;
    // The job is the classic configuration: its figures per 1 mGy at 60 cm and its depth dose
    // are handed over as sub_Tolvan_6's F2B.dat holds them (classicResultFileText).
    bool classicConfiguration = false;
    // Set for a breast scene: this job (with Histories histories) runs on tolvan-engine.
    std::shared_ptr<const SceneRun> scene;
};

struct JobOutcome {
    frontend::EngineResult result;                             // of tolvan-engine: its figures per 1 mGy at 60 cm
    std::optional<tolvan::job::JobResult> tolvanEngineResult;  // tolvan-engine's whole result
    std::optional<tolvan::job::SceneResult> scene;             // of a scene job
    std::string generatorState;                                // the Ransu.ini the engine saved
};

// Refuses, before any work, an engine that cannot be run: EngineFailure naming `engine`
// (its `name`, "sub_Tolvan_6" or "tolvan-engine", and path) with the reason.
void checkEngineRuns(const std::filesystem::path& engine, const std::string& name);

// The engine that runs `inputs`, checked with checkEngineRuns.
void checkEngineRuns(const Installation& setup, const JobInputs& inputs);

class EngineJob {
public:
    // Writes every input file and starts the engine. Throws std::runtime_error or
    // tolvan::format::FileError / SpectrumError when a file cannot be staged or written.
    EngineJob(const Installation& setup, const JobInputs& inputs);

    int outputDescriptor() const { return process_->outputDescriptor(); }
    bool readAvailable() { return process_->readAvailable(); }
    // The share of the run's photons started so far, 0 ... 1.
    double fractionDone() const;
    // Waits for the engine; the results, or EngineFailure. F2B.dat is read as the
    // front-end reads it (tolvan::format::FileError when it is missing or malformed),
    // tolvan-engine's result file by its reader (tolvan::engine::InputError).
    JobOutcome finish();

private:
    std::unique_ptr<RunDirectory> directory_;
    std::unique_ptr<EngineProcess> process_;
    const tolvan::spectrum::SpectrumState* spectrum_;
    std::shared_ptr<const tolvan::job::Job> tolvanEngineJob_;
    std::shared_ptr<const SceneRun> scene_;
    bool classicConfiguration_ = false;
};

}  // namespace tolvan::dose
