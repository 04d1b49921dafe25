// The functions of one generator word that the photon loops take from tables or
// multiply out, against their definitions, for every one of the 16384 words.
#include "tolvan/engine/transport/random_tables.hpp"
#include "tolvan/engine/transport/single_precision.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tolvan::engine {
namespace {

TEST(RandomTables, EveryWordGivesItsDefinedValues)
{
    const auto tables = std::make_unique<RandomTables>();
    for (std::int32_t w = 0; w < rngModulus; ++w) {
        const float u = RandomGenerator::valueOf(w);  // the word divided by 16384.1f
        ASSERT_EQ(RandomTables::number(w), u) << "word " << w;
        ASSERT_EQ(tables->value[static_cast<std::size_t>(w)], u) << "word " << w;
        if (w > 0) {
            ASSERT_EQ(tables->negativeLog[static_cast<std::size_t>(w)], -std::log(static_cast<double>(u)))
                << "word " << w;
        }
        const double psi = f32(static_cast<double>(u) * pi * 2.0);
        ASSERT_EQ(tables->cosAzimuth[static_cast<std::size_t>(w)], f32(std::cos(psi))) << "word " << w;
        ASSERT_EQ(tables->sinAzimuth[static_cast<std::size_t>(w)], f32(std::sin(psi))) << "word " << w;
    }
}

}  // namespace
}  // namespace tolvan::engine
