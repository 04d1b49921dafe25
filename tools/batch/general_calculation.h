#pragma once
// tolvan-batch dose beyond what sub_Tolvan_6 can describe (phantoms up to 110 mm, any
// glandular per cent, the unit's distances, an adipose shell): the job of tolvan-engine,
// with the spectrum of as many angle columns as the geometry needs.

#include "command_line.h"

#include "tolvan/exchange/result_file.h"
#include "tolvan/generalised/job_file.hpp"
#include "tolvan/generalised/job_result_file.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/geometry_spectrum.hpp"

#include <string>
#include <vector>

namespace batch {

// True where sub_Tolvan_6 describes the calculation: 65 cm, no gap, no shell, a thickness
// up to 50 mm and a glandular fraction of 10, 20 ... 100 %. There tolvan-batch keeps
// running sub_Tolvan_6 and its figures are those of the seed.
bool SeedEngineDescribes(const DoseOptions& options);

// The focal spot, image plane and phantom of the options, in cm.
tolvan::spectrum::BeamGeometry BeamGeometryOf(const DoseOptions& options);

// The emission-angle columns whose rays reach the 15 cm of the field toward the nipple on
// the upper surface, as the engine's geometry finds its angle bins: the whole degrees of
// atan(15 cm / source-surface distance), plus one.
int AngleColumnsReaching(const DoseOptions& options);

// The spectrum of the options over the columns the geometry needs. Throws
// tolvan::spectrum::SpectrumError naming the column, the angles and the geometry where
// the path factor of a needed column is undefined.
tolvan::spectrum::GeometrySpectrum GeneralSpectrum(const tolvan::spectrum::DataTables& tables,
                                                   const DoseOptions& options);

// The job of one run of `histories` (rounded to a whole number), the spectrum relative to
// its column-1 maximum with six significant digits as B_SPCTL.dat carries it, and the
// material files the glandular fraction and the shell need.
tolvan::generalised::Job GeneralJob(const DoseOptions& options, const tolvan::spectrum::GeometrySpectrum& spectrum,
                                    double histories);

// The supplied files a job reads, to be copied into its working directory.
std::vector<std::string> DataFilesOf(const tolvan::generalised::Job& job);

// The figures per 1 mGy of the 60-cm air kerma as F2B.dat would give them (the depth
// dose of the first 50 layers), for the figures both engines give.
frontend::EngineResult SeedFiguresOf(const tolvan::generalised::JobResult& result);

}  // namespace batch
