#pragma once
// An archive's worth of made-up screening exams for the benchmark: per exam the four views'
// mammograms and the unit's dose report, on a few kinds of unit with their own beams, a
// realistic spread of compressed thicknesses and a share of tomosynthesis sweeps.

#include <filesystem>

namespace tolvan::audit::testing {

struct ArchiveCounts {
    int exams = 0, images = 0, reports = 0, exposures = 0;
};

// `exams` exams under `folder`, one subfolder per 100 exams; the same exams every time.
ArchiveCounts writeArchive(const std::filesystem::path& folder, int exams);

}  // namespace tolvan::audit::testing
