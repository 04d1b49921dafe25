/*
 * Writes two synthetic tables, MUs3.dat and Mo-STP.dat, into a given folder. The values come from
 * smooth power laws with jumps at absorption edges, so the same files result on every run. Both
 * have one heading line followed by rows ending in CR LF.
 */
#include "FixtureTables.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace pelrin::fixtures {
namespace {

// Mass attenuation (cm²/g) as a power law in energy with an edge jump.
double powerLaw(double E, double atTwenty, double exponent, double floor)
{
    // At 20 keV the result is atTwenty + floor. With exponent 3, halving the energy multiplies the
    // first term by eight. E must not be zero.
    return atTwenty * std::pow(20.0 / E, exponent) + floor;
}

void write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

}  // namespace

void writeFixtureTables(const QString& folder)
{
    QByteArray mus = "Energy keV, Mo, Rh, Al, Be, spare, air, muen air, PC, W (fixture)\r\n";
    // The 250 rows run from 0.2 to 50.0 keV in steps of 0.2.
    for (int i = 1; i <= 250; ++i) {
        const double E = 0.2 * i;
        // The leading density turns cm²/g into 1/cm; muenAir has no such factor and stays per
        // gram. At 20.0 keV the upper branch applies: 10.22 × 80.1, about 818.6.
        const double mo = 10.22 * powerLaw(E, E < 20.0 ? 14.0 : 80.0, 2.75, 0.1);
        const double rh = 12.41 * powerLaw(E, E < 23.2 ? 13.0 : 80.0, 2.75, 0.1);
        const double al = 2.699 * powerLaw(E, 3.3, 3.0, 0.15);
        const double be = 1.848 * powerLaw(E, 0.07, 3.0, 0.155);
        const double air = 0.001205 * powerLaw(E, 0.6, 3.0, 0.18);
        const double muenAir = powerLaw(E, 0.54, 3.0, 0.0);
        const double pc = 1.2 * powerLaw(E, 0.26, 3.0, 0.17);
        const double w = 19.3 * powerLaw(E, E < 12.1 ? 26.0 : 65.7, 2.7, 0.1);
        // The order of the fields follows the heading line, with a constant 1.0 in the spare
        // column.
        mus += QStringLiteral("%1 %2 %3 %4 %5 1.0 %6 %7 %8 %9\r\n")
                   .arg(E, 0, 'f', 1)
                   .arg(mo, 0, 'E', 4)
                   .arg(rh, 0, 'E', 4)
                   .arg(al, 0, 'E', 4)
                   .arg(be, 0, 'E', 4)
                   .arg(air, 0, 'E', 4)
                   .arg(muenAir, 0, 'E', 4)
                   .arg(pc, 0, 'E', 4)
                   .arg(w, 0, 'E', 4)
                   .toLatin1();
    }
    write(QDir(folder).filePath("MUs3.dat"), mus);

    QByteArray stp = "Electron energy keV, stopping power of Mo (fixture)\r\n";
    const double energies[20] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 17.5, 20, 25, 30, 35, 40, 45, 50, 55, 60};
    // The stopping power falls with energy, starting from 60 at 1 keV.
    for (double e : energies)
        stp += QStringLiteral("%1, %2\r\n").arg(e).arg(60.0 * std::pow(e, -0.75), 0, 'E', 4).toLatin1();
    write(QDir(folder).filePath("Mo-STP.dat"), stp);
}

}  // namespace pelrin::fixtures
