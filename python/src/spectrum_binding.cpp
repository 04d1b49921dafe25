#include "spectrum_binding.hpp"

#include "command_line.hpp"
#include "tolvan/dose/dose_beam.hpp"
#include "tolvan/dose/supplied_tables.hpp"

#include "tolvan/format/numeric_value.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/half_value_layer.hpp"
#include "tolvan/spectrum/spectrum_error.hpp"
#include "tolvan/spectrum/spectrum_state.hpp"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <vector>

namespace py = pybind11;

namespace tolvan::python {
namespace {

using namespace tolvan::spectrum;

// The exposure of `arguments` (tolvan-batch dose's options, checked by its parser) with the
// window's 15 emission-angle columns and `airCm` of air from the focal spot, as the spectrum
// window computes it.
py::dict computeSpectrum(const std::string& appFolder, const std::vector<std::string>& arguments, double airCm)
{
    if (!std::isfinite(airCm) || airCm < 0.0)
        throw tolvan::dose::UsageError("air_cm " + std::to_string(airCm) + ": the air path must be 0 cm or more");
    std::vector<std::string> line{"dose"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    const tolvan::dose::CommandLine parsed = tolvan::dose::parseCommandLine(line, appFolder);
    if (parsed.kind != tolvan::dose::CommandLine::Command::Dose)
        throw tolvan::dose::UsageError("a spectrum takes the options of a dose calculation");
    const tolvan::dose::DoseOptions& options = parsed.dose;
    const DataTables tables = tolvan::dose::loadSuppliedTables(parsed.setup.dataDirectory);
    ExposureConditions conditions = tolvan::dose::beamOf(options).conditions;
    conditions.air = airCm;

    SpectrumState state;
    std::optional<double> halfValueLayer;
    std::optional<HalfValueLayerMatch> match;
    try {
        if (options.beam.pulses.empty() && !options.beam.matchHvlMm) {
            ComputeSpectrum(state, tables, options.target, conditions);
            halfValueLayer = ComputeHalfValueLayer(state, tables);
        } else {
            // Pulses and matching: the beam model's 15 columns with the same air path (a
            // phantom's upper surface `airCm` from the focal spot).
            const BeamGeometry geometry{airCm + 5.0, 0.0, 5.0};
            tolvan::dose::DoseBeamSpectrum beam =
                tolvan::dose::computeDoseBeam(tables, options, geometry, kAngleColumnCount);
            for (int c = 1; c <= kAngleColumnCount; ++c)
                state.SpectrumTable[c] = beam.spectrum.SpectrumTable[c];
            state.ReferenceMaximum = beam.spectrum.ReferenceMaximum;
            state.TubeVoltage = beam.spectrum.TubeVoltage;
            halfValueLayer = ComputeHalfValueLayer(beam.spectrum, tables);
            match = beam.match;
        }
    } catch (const SpectrumError& error) {
        throw tolvan::dose::UsageError(std::string("the exposure given cannot be computed: ") + error.what());
    }

    // Bins 1 ... 5 x kV: the energies up to the tube voltage (above, the model holds zeros).
    const int bins = HighestBin(state.TubeVoltage);
    py::array_t<double> energy(bins);
    py::array_t<double> photons({kAngleColumnCount, bins});
    py::array_t<double> angles(kAngleColumnCount);
    py::array_t<double> kermaWeights(bins);
    auto e = energy.mutable_unchecked<1>();
    auto p = photons.mutable_unchecked<2>();
    auto a = angles.mutable_unchecked<1>();
    auto k = kermaWeights.mutable_unchecked<1>();
    for (int c = 1; c <= kAngleColumnCount; ++c)
        a(c - 1) = c - 0.5;
    // Air kerma per bin of the columns' sum: E x mu_en(air) x photons, as the half-value
    // layer weighs them, normalised to a sum of 1.
    double kermaSum = 0.0;
    for (int i = 1; i <= bins; ++i) {
        e(i - 1) = BinEnergy(i);
        double summed = 0.0;
        for (int c = 1; c <= kAngleColumnCount; ++c) {
            p(c - 1, i - 1) = state.SpectrumTable[c][i] / state.ReferenceMaximum;
            summed += p(c - 1, i - 1);
        }
        k(i - 1) = BinEnergy(i) * tables.attenuation.MuEnAir[i] * summed;
        kermaSum += k(i - 1);
    }
    for (int i = 0; i < bins; ++i)
        k(i) = kermaSum > 0.0 ? k(i) / kermaSum : 0.0;

    py::dict result;
    result["target"] = tolvan::dose::targetOptionName(options.target);
    result["kv"] = state.TubeVoltage;
    result["energy_kev"] = energy;
    result["emission_angle_deg"] = angles;
    result["photons_per_column"] = photons;
    result["kerma_weights"] = kermaWeights;
    result["hvl_mm_al"] = halfValueLayer ? py::cast(*halfValueLayer) : py::none();
    if (match) {
        result["hvl_match"] =
            py::dict(py::arg("measured_mm_al") = match->measuredMm, py::arg("modelled_mm_al") = match->modelledMm,
                     py::arg("matched_mm_al") = match->matchedMm, py::arg("added_al_mm") = match->addedAluminiumMm,
                     py::arg("spectra_tried") = match->halfValueLayerRuns);
    }
    const auto mm = [](const std::string& text) { return tolvan::format::NumericValue(text); };
    result["filters_mm"] =
        py::dict(py::arg("be") = mm(options.exposure.beryllium), py::arg("al") = mm(options.exposure.aluminium),
                 py::arg("mo") = mm(options.exposure.molybdenum), py::arg("rh") = mm(options.exposure.rhodium),
                 py::arg("ag") = mm(options.silverMm), py::arg("cu") = mm(options.beam.copperMm),
                 py::arg("sn") = mm(options.beam.tinMm));
    return result;
}

}  // namespace

void addSpectrum(py::module_& module)
{
    module.def("spectrum", &computeSpectrum, py::arg("app_folder"), py::arg("arguments"), py::arg("air_cm"));
}

}  // namespace tolvan::python
