// The spectrum generator's whole job on tables of which one comes from the
// fuzzer: the first byte chooses MUs3.dat or Mo-STP.dat (bit 0) and the target
// (bit 1), the rest is the file; the other table is the installed one. An
// accepted table must give a spectrum, a half-value layer and a B_SPCTL.dat
// text, or a clear refusal, for the window's default exposure.
#include "tolvan/format/whole_file.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/half_value_layer.hpp"
#include "tolvan/spectrum/spectrum_error.hpp"
#include "tolvan/spectrum/spectrum_files.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tolvan::spectrum;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const DataTables installed = LoadDataTables(TOLVAN_DATA_DIR);
    if (size == 0)
        return 0;
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
    const TargetMaterial target = (data[0] & 2) != 0 ? TargetMaterial::Tungsten : TargetMaterial::Molybdenum;
    try {
        DataTables tables = installed;
        if ((data[0] & 1) == 0)
            tables.attenuation = ReadAttenuationTables(content);
        else
            tables.StoppingPowerTable = ReadStoppingPowerTable(content);
        SpectrumState state;
        ComputeSpectrum(state, tables, target, ReadExposureConditions(DefaultExposureFields(target)));
        (void)ComputeHalfValueLayer(state, tables);
        (void)SpectrumFileText(state);
    } catch (const SpectrumError&) {
        // A clear refusal.
    }
    return 0;
}
