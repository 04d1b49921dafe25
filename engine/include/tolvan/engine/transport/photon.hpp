#pragma once
// The one photon in flight. Its direction is (sinTheta cosPhi, sinTheta sinPhi,
// cosTheta); the four values are kept as such and the angles are never stored.

#include "tolvan/engine/tallies.hpp"

namespace tolvan::engine {

struct Photon {
    float energy = 0.0f;                 // keV
    float x = 0.0f, y = 0.0f, z = 0.0f;  // cm
    float cosTheta = 1.0f, sinTheta = 0.0f;
    float cosPhi = 1.0f, sinPhi = 0.0f;
    Component component = Component::Primary;
};

inline constexpr float energyCutoff = 1.0f;  // keV

}  // namespace tolvan::engine
