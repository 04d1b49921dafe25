#pragma once
// Reads what a DICOM file records about its irradiation events: the header of a
// mammogram (DCMTK's dcmdata, stopping before the pixel data) or the irradiation events
// of an X-ray radiation dose report (dcmsr, with its lenient read flags). Runs in the
// reading workers; the caller never sees the file's pixel data or the patient unless asked.

#include "tolvan/audit/recorded_exposure.hpp"

#include <filesystem>

namespace tolvan::audit {

struct ReadingOptions {
    bool patientIdentification = false;  // read the patient's name, ID and birth date
};

// Loads what every reading needs once (the data dictionary, the logger's level), so that
// worker processes forked afterwards share it instead of loading it each.
void prepareDicomReading();

// Never throws for the file's content: a file that is not DICOM, is damaged or is no
// mammography object gives that outcome with the reader's reason.
FileReading readDicomFile(const std::filesystem::path& file, const ReadingOptions& options);

}  // namespace tolvan::audit
