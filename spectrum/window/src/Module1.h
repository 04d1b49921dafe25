#pragma once
// The state the spectrum generator's actions share for the whole run: the
// data tables, the last spectrum, the target choice and the read-out.
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/exposure_conditions.hpp"
#include "tolvan/spectrum/spectrum_state.hpp"

namespace pelrin {

struct Module1 {
  tolvan::spectrum::DataTables Tables;
  tolvan::spectrum::SpectrumState Spectrum;  // SpectrumTable, ReferenceMaximum, HalfValueLayer
  tolvan::spectrum::TargetMaterial TargetKind = tolvan::spectrum::TargetMaterial::Molybdenum;
  int ReadoutActive = 0;  // 1 while the crosshair follows the pointer or the arrows
  int ReadoutBin = 0;     // 1..200 once the pointer has been inside the frame
};

}  // namespace pelrin
