#pragma once
// Writes a MUs3.dat and a Mo-STP.dat of the supplied layout into a folder:
// smooth power laws with the K edges of molybdenum (20.0 keV), rhodium
// (23.2 keV) and tungsten's L edges, near published magnitudes; enough for a
// spectrum of the familiar shape, not for dosimetry.
#include <QString>

namespace pelrin::fixtures {

void writeFixtureTables(const QString& folder);

}  // namespace pelrin::fixtures
