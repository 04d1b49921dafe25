// A DICOM file as the audit's reading workers read it: the mammogram header or the
// dose report's events, then the text that carries the reading to the audit, back again.
#include "tolvan/audit/dicom_exposure_reader.hpp"
#include "tolvan/audit/reading_wire.hpp"
#include "scratch_file.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = fuzz::writeScratchFile("input.dcm", data, size);
    // The reader never throws for a file's content: every file gives an outcome.
    const tolvan::audit::FileReading reading = tolvan::audit::readDicomFile(file, tolvan::audit::ReadingOptions{true});
    const tolvan::audit::FileReading back = tolvan::audit::decodeReading(tolvan::audit::encodeReading(reading));
    if (back.exposures.size() != reading.exposures.size() || back.reason != reading.reason)
        std::abort();
    return 0;
}
