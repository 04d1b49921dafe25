#pragma once
// The spectrum model's tables (MUs3.dat, Mo-STP.dat and the beam tables Rh-STP.dat, Rh-lines.dat,
// Filters.dat) from the supplied data folder.

#include "tolvan/spectrum/data_tables.hpp"

#include <filesystem>

namespace tolvan::dose {

// LoadBeamDataTables of `folder`; a file that is missing or cannot be used is a
// std::runtime_error whose message names the folder it was looked for in.
tolvan::spectrum::DataTables loadSuppliedTables(const std::filesystem::path& folder);

}  // namespace tolvan::dose
