#pragma once
// tolvan-batch tables: the four AGD table files, one engine run per table point.

#include "tolvan/dose/engine_run.hpp"
#include "tolvan/dose/request.hpp"
#include "tolvan/dose/table_layout.hpp"

#include "tolvan/exchange/result_file.h"
#include "tolvan/spectrum/spectrum_state.hpp"

#include <deque>
#include <vector>

namespace tolvan::dose {

// Histories per table point unless --histories says otherwise (see data/README.md for
// the measurement it comes from).
inline constexpr double defaultHistoriesPerPoint = 2e8;

// The name of a point, which with the seed fixes its generator state.
std::string tablePointName(const std::string& combination, int thicknessMm, int glandularPercent, int tubeVoltage);

// Throws tolvan::exchange::FileError when the output folder cannot take the table files.
void checkTablesFolder(const TablesOptions& options);

// The engine runs of a table grid, one per point, and the table files they fill.
class TableGrid {
public:
    // Computes the spectra and each point's inputs (throws for unusable data files).
    TableGrid(const Installation& setup, const TablesOptions& options);
    TableGrid(const TableGrid&) = delete;
    TableGrid& operator=(const TableGrid&) = delete;

    const std::vector<JobInputs>& runs() const { return runs_; }

    // Takes the result of run `index`; writes the table file into the output folder
    // once its last point is in. A point of several shards is their mean, taken in the
    // order of the shards.
    void take(std::size_t index, const frontend::EngineResult& result);

private:
    struct PointPlace {
        std::size_t table, thickness, glandular, voltage;
        std::size_t point, shard;  // the point's own index and the run's shard of it
    };
    const TablesOptions& options_;
    std::deque<tolvan::spectrum::SpectrumState> spectra_;  // stable addresses for the runs
    std::vector<JobInputs> runs_;
    std::vector<PointPlace> places_;
    std::vector<TableValues> values_;
    std::vector<std::size_t> pointsLeft_;
    std::vector<std::vector<frontend::EngineResult>> shardResults_;  // per point, per shard
    std::vector<std::size_t> shardsLeft_;                            // per point
};

// Runs every point and writes each table file into the output folder as soon as its
// last point is done. Prints the progress line on standard error.
void runTables(const Installation& setup, const TablesOptions& options);

}  // namespace tolvan::dose
