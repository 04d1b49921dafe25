#include "fixture_files.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/input_checks.hpp"
#include "tolvan/engine/input_files.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace tolvan::engine {
namespace {

GlandularData fixtureMaterial()
{
    testing::FixtureDirectory dir;
    return readGlandularData(dir.file("Glandular_50.dat"));
}

struct CheckCase {
    const char* name;
    std::function<void(GlandularData&)> spoil;
    const char* message;  // the start of the report
};

class MaterialCheck : public ::testing::TestWithParam<CheckCase> { };

TEST_P(MaterialCheck, RefusesWithLineAndField)
{
    GlandularData data = fixtureMaterial();
    EXPECT_NO_THROW(checkGlandularData(data, "Glandular_50.dat"));
    GetParam().spoil(data);
    try {
        checkGlandularData(data, "Glandular_50.dat");
        FAIL() << "accepted";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(GetParam().message, 0), 0u) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, MaterialCheck,
    ::testing::Values(
        CheckCase{"density", [](GlandularData& d) { d.density = 0.0f; },
                  "Glandular_50.dat, line 2: the density must be above 0"},
        CheckCase{"oneRow", [](GlandularData& d) { d.crossSectionRows = 1; },
                  "Glandular_50.dat, line 4: the cross-section table needs at least two rows"},
        CheckCase{"decreasing", [](GlandularData& d) { d.crossSection[5].energy = 7.0f; },
                  "Glandular_50.dat, line 9: field 1: the energy 0.007 MeV is below the energy of the line before"},
        CheckCase{"firstTwoEqual", [](GlandularData& d) { d.crossSection[1].energy = 1.0f; },
                  "Glandular_50.dat, line 5: field 1: the second energy must exceed the first"},
        CheckCase{"lastAt50", [](GlandularData& d) { d.crossSectionRows = 12; },
                  "Glandular_50.dat, line 15: field 1: the last energy must exceed 0.050 MeV"},
        CheckCase{"zeroEnergy", [](GlandularData& d) { d.crossSection[0].energy = 0.0f; },
                  "Glandular_50.dat, line 4: field 1: the energy must be above 0"},
        CheckCase{"coherent", [](GlandularData& d) { d.crossSection[3].coherent = 0.0f; },
                  "Glandular_50.dat, line 7: field 2: the coherent coefficient must be above 0"},
        CheckCase{"incoherent", [](GlandularData& d) { d.crossSection[3].incoherent = -1.0f; },
                  "Glandular_50.dat, line 7: field 3: the incoherent coefficient must be above 0"},
        CheckCase{"photoelectric", [](GlandularData& d) { d.crossSection[13].photoelectric = 0.0f; },
                  "Glandular_50.dat, line 17: field 4: the photoelectric coefficient must be above 0"},
        CheckCase{"xRepeated",
                  [](GlandularData& d) { d.scatterTable[9].momentumTransfer = d.scatterTable[8].momentumTransfer; },
                  "Glandular_50.dat, line 27: field 1: the momentum transfer must exceed that of the line before"},
        CheckCase{"aDecreasing", [](GlandularData& d) { d.scatterTable[20].formFactorCumulative = 0.0f; },
                  "Glandular_50.dat, line 38: field 2: the cumulative form factor must not decrease"},
        CheckCase{"aMaxZero",
                  [](GlandularData& d) {
                      for (auto& row : d.scatterTable)
                          row.formFactorCumulative = 0.0f;
                      d.formFactorCumulativeMax = 0.0f;
                  },
                  "Glandular_50.dat, line 62: field 2: the last cumulative form factor must be above 0"},
        CheckCase{"sMaxZero", [](GlandularData& d) { d.incoherentFunctionMax = 0.0f; },
                  "Glandular_50.dat, line 62: field 3: the last incoherent scattering function value must be above 0"},
        CheckCase{"xTooShort",
                  [](GlandularData& d) {
                      for (int j = 0; j < 45; ++j)
                          d.scatterTable[static_cast<std::size_t>(j)].momentumTransfer =
                              4.0f * static_cast<float>(j) / 44.0f;
                  },
                  "Glandular_50.dat, line 62: field 1: the last momentum transfer must exceed 4.032258"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(MaterialCheck, LargestMomentumTransferIsBackwardAt50keV)
{
    EXPECT_NEAR(largestMomentumTransfer(), 50.0 / 12.4, 1e-6);
    // Equal energies further up (an absorption edge) are accepted.
    GlandularData data = fixtureMaterial();
    data.crossSection[6].energy = data.crossSection[5].energy;
    EXPECT_NO_THROW(checkGlandularData(data, "Glandular_50.dat"));
}

}  // namespace
}  // namespace tolvan::engine
