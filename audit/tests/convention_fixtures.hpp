#pragma once
// One folder of exams per convention of real units, made-up people and made-up units, each
// with its manifest: the rows the audit should give by kind of status, and the options it
// should be run with. Where a unit's AGD is written as the protocols compute it, it is
// K g c s at the recorded HVL (g c of the standard breasts and s of Dance et al., as
// published; the tables below), so that the system's ratio to it says how the system
// compares with the protocols.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tolvan::audit::testing {

struct ConventionFixture {
    std::string name;         // the folder's name
    std::string description;  // the convention, in a line
    std::vector<std::string> options;
    std::map<std::string, int> statuses;  // kind of status -> rows
    // Whether the units' AGD is K g c s at the recorded HVL (the ratio is then a check).
    bool protocolDoses = false;
};

// Every convention's fixture, as writeConventionFolder writes them.
const std::vector<ConventionFixture>& conventionFixtures();

// Writes the files of `fixture` into `folder` (created), and MANIFEST.txt beside them.
void writeConventionFolder(const ConventionFixture& fixture, const std::filesystem::path& folder);

// Every convention's folder under `root`, a file that is not DICOM and a truncated one, and
// the manifest of the whole (the sums of the conventions' counts and the bad files' rows).
void writeModernExams(const std::filesystem::path& root);

// The manifest's counts of a folder writeModernExams wrote.
std::map<std::string, int> modernExamsStatuses();

// g c of the standard breast of `thicknessMm` (21 ... 103 mm; linear between the rows) at a
// first HVL of 0.30 ... 0.60 mm Al (linear), mGy per mGy of incident air kerma.
double standardBreastGc(double thicknessMm, double hvlMm);

}  // namespace tolvan::audit::testing
