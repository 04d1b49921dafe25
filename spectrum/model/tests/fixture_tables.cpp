/*
 * Writes both data files as text from simple formulas and passes that text through the real
 * readers, so the fixture tables carry the same layout and rounding as tables loaded from disk. A
 * change to a formula or to the number format therefore reaches both the text and the tables.
 */
#include "fixture_tables.hpp"

#include <cmath>
#include <cstdio>

namespace tolvan::spectrum::testing {

namespace {

double Photoelectric(double density, double k, double c, double energy)
{
    return density * (k / (energy * energy * energy) + c);
}

std::string Number(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6E", value);
    return buffer;
}

}  // namespace

std::string FixtureMus3Text()
{
    std::string text = "E(keV), Mo, Rh, Al, Be, spare, air, muen/rho air, PC, W  (header 1 2 3)\r\n";
    for (int i = 1; i <= 250; ++i) {
        // Row 87 is 17.4 keV and row 250 is 50 keV. The values below must keep the file's column
        // order, since the reader assigns them by position.
        const double e = 0.2 * i;
        const double row[] = {e,
                              Photoelectric(10.22, 160000, 0.2, e),    // Mo
                              Photoelectric(12.41, 180000, 0.2, e),    // Rh
                              Photoelectric(2.699, 27000, 0.17, e),    // Al
                              Photoelectric(1.848, 500, 0.15, e),      // Be
                              1.0,                                     // spare
                              Photoelectric(0.001205, 5000, 0.15, e),  // air
                              Photoelectric(1.0, 4500, 0.02, e),       // mu_en/rho of air
                              Photoelectric(1.20, 3000, 0.17, e),      // polycarbonate
                              Photoelectric(19.3, 250000, 0.3, e)};    // W
        for (double v : row)
            text.append(1, ' ').append(Number(v));
        text += "\r\n";
    }
    return text;
}

double FixtureStoppingPower(double electronEnergy)
{
    return 30.0 * std::pow(electronEnergy, -0.75);
}

std::string FixtureMoStpText()
{
    std::string text = "T(keV) S(T) of molybdenum\r\n";
    for (int k = 0; k < 20; ++k) {
        // Equal ratios rather than equal steps put more points at low energies, where the power
        // law is steepest. The ends satisfy the reader's limits of at most 1 and at least 50 keV.
        const double e = 0.5 * std::pow(120.0, k / 19.0);  // 0.5 .. 60 keV
        text += Number(e) + "," + Number(FixtureStoppingPower(e)) + "\r\n";
    }
    return text;
}

DataTables FixtureTables()
{
    DataTables t;
    t.attenuation = ReadAttenuationTables(FixtureMus3Text());
    t.StoppingPowerTable = ReadStoppingPowerTable(FixtureMoStpText());
    return t;
}

const DataTables& sharedFixtureTables()
{
    // Built on the first call; the returned reference stays valid until the program ends.
    static const DataTables tables = FixtureTables();
    return tables;
}

}  // namespace tolvan::spectrum::testing
