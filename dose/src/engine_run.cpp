#include "tolvan/dose/engine_run.hpp"

#include "tolvan/dose/generator_state.hpp"
#include "tolvan/dose/job_calculation.hpp"

#include "tolvan/exchange/file_names.hpp"
#include "tolvan/exchange/history_file.h"
#include "tolvan/exchange/phantom_file.h"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/spectrum/spectrum_files.hpp"

#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>

#include <unistd.h>

namespace tolvan::dose {

void checkEngineRuns(const std::filesystem::path& engine, const std::string& name)
{
    std::error_code error;
    const std::string path = std::filesystem::absolute(engine, error).string();
    if (std::filesystem::is_directory(engine, error)) {
        throw EngineFailure(name + " " + path + ": cannot be executed (a folder)");
    }
    if (::access(engine.c_str(), X_OK) != 0) {
        throw EngineFailure(name + " " + path + ": cannot be executed (" + std::strerror(errno) + ")");
    }
}

void checkEngineRuns(const Installation& setup, const JobInputs& inputs)
{
    if (inputs.tolvanEngineJob || inputs.scene) {
        checkEngineRuns(setup.tolvanEngine, "tolvan-engine");
    } else {
        checkEngineRuns(setup.engine, "sub_Tolvan_6");
    }
}

EngineJob::EngineJob(const Installation& setup, const JobInputs& inputs)
    : directory_(std::make_unique<RunDirectory>(setup.keep)),
      spectrum_(inputs.spectrum),
      tolvanEngineJob_(inputs.tolvanEngineJob),
      scene_(inputs.scene),
      classicConfiguration_(inputs.classicConfiguration)
{
    const std::filesystem::path& folder = directory_->path();
    if (scene_) {
        std::map<std::filesystem::path, std::vector<std::string>> byFolder;
        for (const auto& [from, name] : scene_->files)
            byFolder[from].push_back(name);
        for (const auto& [from, names] : byFolder)
            directory_->stageFiles(from, names);
    } else if (tolvanEngineJob_) {
        directory_->stageFiles(setup.dataDirectory, dataFilesOf(*tolvanEngineJob_));
    } else {
        directory_->stageEngineData(setup.dataDirectory, inputs.glandIndex);
    }
    // A failure here is most often the temporary folder's (full, or closed): say where.
    try {
        if (scene_) {
            tolvan::job::SceneDescription job = scene_->job;
            job.histories = inputs.histories;
            directory_->writeFile(tolvan::job::jobFileName, tolvan::job::formatSceneJob(job));
        } else if (tolvanEngineJob_) {
            directory_->writeFile(tolvan::job::jobFileName, tolvan::job::formatJob(*tolvanEngineJob_));
        } else {
            directory_->writeFile(tolvan::exchange::spectrumFileName,
                                  tolvan::spectrum::SpectrumFileText(*inputs.spectrum));
            directory_->writeFile(tolvan::exchange::conditionsFileName,
                                  tolvan::spectrum::ConditionsFileText(inputs.exposure, inputs.target));
            directory_->writeFile(frontend::PhantomFileName,
                                  frontend::PhantomFileText(inputs.glandIndex, inputs.thicknessCm));
            directory_->writeFile(frontend::HistoryFileName, frontend::HistoryFileText(inputs.histories));
        }
        directory_->writeFile(generatorStateFileName, inputs.generatorState);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string(error.what()) + ", in the working directory " + folder.string() + " of " +
                                 temporaryFolderText());
    }
    process_ = std::make_unique<EngineProcess>(tolvanEngineJob_ || scene_ ? setup.tolvanEngine : setup.engine, folder);
}

double EngineJob::fractionDone() const
{
    const auto& progress = process_->progress();
    if (!progress || scene_)  // a scene job's lines count histories, not pairs
        return 0.0;
    if (tolvanEngineJob_)
        return tolvan::dose::fractionDone(*progress, tolvanEngineJob_->spectrum);
    return tolvan::dose::fractionDone(*progress, spectrum_ ? &spectrum_->SpectrumTable : nullptr);
}

JobOutcome EngineJob::finish()
{
    const std::string failure = process_->finish();
    if (!failure.empty())
        throw EngineFailure((tolvanEngineJob_ || scene_ ? "tolvan-engine" : "sub_Tolvan_6") + std::string(" failed: ") +
                            failure);
    JobOutcome outcome;
    if (scene_) {
        outcome.scene = tolvan::job::readSceneResultFile(directory_->path() / tolvan::job::jobResultFileName);
    } else if (tolvanEngineJob_) {
        outcome.tolvanEngineResult =
            tolvan::job::readJobResultFile(directory_->path() / tolvan::job::jobResultFileName);
        if (outcome.tolvanEngineResult->layerCount != tolvanEngineJob_->thicknessMm) {
            throw std::runtime_error(std::string(tolvan::job::jobResultFileName) + " holds " +
                                     std::to_string(outcome.tolvanEngineResult->layerCount) +
                                     " layers, but the job's phantom has " +
                                     std::to_string(tolvanEngineJob_->thicknessMm) + ": not this job's result");
        }
        if (classicConfiguration_) {
            // The figures as sub_Tolvan_6 hands them over: its F2B.dat, read as the front-end reads it.
            directory_->writeFile(frontend::ResultFileName, classicResultFileText(*outcome.tolvanEngineResult));
            outcome.result = frontend::ReadResultFile(directory_->path());
        } else {
            outcome.result = classicFiguresOf(*outcome.tolvanEngineResult);
        }
    } else {
        outcome.result = frontend::ReadResultFile(directory_->path());
    }
    outcome.generatorState = tolvan::format::ReadWholeFile(directory_->path() / generatorStateFileName);
    return outcome;
}

}  // namespace tolvan::dose
