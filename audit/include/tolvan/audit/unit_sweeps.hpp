#pragma once
// The units' sweeps (tomosynthesis_sweeps.tsv of the data folder): the projections and the
// angular range of common tomosynthesis units, by manufacturer and model, for an event whose
// report does not record its sweep.

#include "tolvan/audit/exposure_evaluation.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tolvan::audit {

inline constexpr const char* unitSweepsFileName = "tomosynthesis_sweeps.tsv";

struct UnitSweepRow {
    std::string manufacturer, model;
    UnitSweep sweep;
};

// The table's rows. Throws std::runtime_error naming the file, the line and the field of a
// malformed row; a file that does not exist is an empty table.
std::vector<UnitSweepRow> readUnitSweeps(const std::filesystem::path& file);

// The row of `manufacturer` and `model` (without regard to case or surrounding blanks).
std::optional<UnitSweep> findUnitSweep(const std::vector<UnitSweepRow>& rows, const std::string& manufacturer,
                                       const std::string& model);

}  // namespace tolvan::audit
