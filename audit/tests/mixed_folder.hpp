#pragma once
// A folder of exams as an audit meets them: two made-up patients' mammograms and dose
// reports covering every status and convention, a file that is not DICOM and a
// truncated one, in a folder whose name carries the (made-up) patient's name, as exports do.

#include <filesystem>

namespace tolvan::audit::testing {

// What writeMixedFolder writes, for the tests that check it.
inline constexpr const char* exportFolderName = "Testperson_Erika_export";

void writeMixedFolder(const std::filesystem::path& folder);

// `count` exposures of one made-up patient, each distinct (kV, thickness, target), for
// the benchmark.
void writeDistinctExposures(const std::filesystem::path& folder, int count);

}  // namespace tolvan::audit::testing
