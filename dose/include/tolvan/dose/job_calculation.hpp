#pragma once
// The job of tolvan-engine for a dose calculation: in the classic configuration on sub_Tolvan_6's
// own spectrum and count, beyond it (phantoms up to 110 mm, any glandular per cent, the
// unit's distances, an adipose shell) with the spectrum of as many angle columns as the
// geometry needs.

#include "tolvan/dose/request.hpp"

#include "tolvan/exchange/result_file.h"
#include "tolvan/job/job_file.hpp"
#include "tolvan/job/job_result_file.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/geometry_spectrum.hpp"
#include "tolvan/spectrum/spectrum_state.hpp"

#include <array>

#include <string>
#include <vector>

namespace tolvan::dose {

// True in the classic configuration, which sub_Tolvan_6 describes: 65 cm, no gap, no shell,
// a thickness up to 50 mm and a glandular fraction of 10, 20 ... 100 %. There tolvan-engine
// runs on the spectrum window's spectrum (classicSpectrumColumns) and its figures per 1 mGy at
// 60 cm are sub_Tolvan_6's (classicResultFileText); sub_Tolvan_6 itself runs on request only.
bool classicEngineDescribes(const DoseOptions& options);

// The focal spot, image plane and phantom of the options, in cm.
tolvan::spectrum::BeamGeometry beamGeometryOf(const DoseOptions& options);

// The emission-angle columns whose rays reach the 15 cm of the field toward the nipple on
// the upper surface, as the engine's geometry finds its angle bins: the whole degrees of
// atan(15 cm / source-surface distance), plus one.
int angleColumnsReaching(const DoseOptions& options);

// The spectrum of the options over the columns the geometry needs. Throws
// tolvan::spectrum::SpectrumError naming the column, the angles and the geometry where
// the path factor of a needed column is undefined.
tolvan::spectrum::GeometrySpectrum geometrySpectrumOf(const tolvan::spectrum::DataTables& tables,
                                                      const DoseOptions& options);

// The spectrum's columns as B_SPCTL.dat carries them (relative to column 1's maximum with
// six significant digits) and as the engine reads them.
using SpectrumColumns = std::vector<std::array<float, tolvan::job::jobEnergyBins>>;
SpectrumColumns storedColumns(const tolvan::spectrum::GeometrySpectrum& spectrum);

// The spectrum window's 15 columns (air path fixed at 60 cm), exactly as sub_Tolvan_6 reads
// them from B_SPCTL.dat: the file's text read back with the engine's own field reader.
SpectrumColumns classicSpectrumColumns(const tolvan::spectrum::SpectrumState& spectrum);

// The count sub_Tolvan_6 runs for `histories`: HIST.dat's four significant digits, read in
// single precision as the engine reads HIST.dat (a whole number of at least 1).
double classicHistoryCount(double histories);

// The job of one run of `histories` (rounded to a whole number) on `spectrum` and the
// material files the glandular fraction and the shell need.
tolvan::job::Job doseJob(const DoseOptions& options, SpectrumColumns spectrum, double histories);

// The supplied files a job reads, to be copied into its working directory.
std::vector<std::string> dataFilesOf(const tolvan::job::Job& job);

// The figures per 1 mGy of the 60-cm air kerma as F2B.dat would give them (the depth
// dose of the first 50 layers), for the figures both engines give.
frontend::EngineResult classicFiguresOf(const tolvan::job::JobResult& result);

// F2B.dat's text of the same figures as sub_Tolvan_6 writes it (single precision, four
// digits, the totals summed in single precision): read as the front-end's evaluation reads
// it, they are the figures sub_Tolvan_6 hands over.
std::string classicResultFileText(const tolvan::job::JobResult& result);

}  // namespace tolvan::dose
