// Writes the test fixtures for a look at the audit by hand, the README's picture and the
// benchmark: make_audit_fixtures mixed DIR | modern DIR | convention NAME DIR | distinct DIR N |
// archive DIR EXAMS
#include "archive_folder.hpp"
#include "convention_fixtures.hpp"
#include "mixed_folder.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    namespace t = tolvan::audit::testing;
    const std::string kind = argc > 2 ? argv[1] : "";
    if (kind == "mixed" && argc == 3) {
        t::writeMixedFolder(argv[2]);
    } else if (kind == "modern" && argc == 3) {
        t::writeModernExams(argv[2]);
    } else if (kind == "convention" && argc == 4) {
        const auto& all = t::conventionFixtures();
        const auto fixture = std::find_if(all.begin(), all.end(), [&](const auto& f) { return f.name == argv[2]; });
        if (fixture == all.end()) {
            std::cerr << "no convention " << argv[2] << "; there are:";
            for (const auto& f : all)
                std::cerr << " " << f.name;
            std::cerr << "\n";
            return 2;
        }
        t::writeConventionFolder(*fixture, argv[3]);
    } else if (kind == "distinct" && argc == 4) {
        t::writeDistinctExposures(argv[2], std::atoi(argv[3]));
    } else if (kind == "archive" && argc == 4) {
        const auto counts = t::writeArchive(argv[2], std::atoi(argv[3]));
        std::cout << counts.exams << " exams: " << counts.images << " images, " << counts.reports << " dose reports, "
                  << counts.exposures << " exposures\n";
    } else {
        std::cerr << "usage: make_audit_fixtures mixed DIR | modern DIR | convention NAME DIR | distinct DIR N | "
                     "archive DIR EXAMS\n";
        return 2;
    }
    return 0;
}
