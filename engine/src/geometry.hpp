#pragma once
// The geometry fixed before the simulation: the phantom box, the focal spot
// distance and the emission-angle bins that reach the phantom.

namespace tolvan::engine {

inline constexpr float fieldXMax = 7.5f;
inline constexpr float fieldXMin = -7.5f;
inline constexpr float fieldYMax = 15.0f;
inline constexpr float fieldYMin = 0.0f;
inline constexpr float phantomTop = 0.0f;
inline constexpr float fieldSizeX = 15.0f;
inline constexpr float fieldSizeY = 15.0f;
inline constexpr float sourceImageDistance = 65.0f;

struct Geometry {
    float thickness = 0.0f;  // phantomBottom, cm
    int layerCount = 0;      // 1-mm layers: thickness x 10 rounded to the nearest integer
    float sourceSurfaceDistance = 0.0f;
    float maxAngleX = 0.0f;
    float maxAngleY = 0.0f;
    int angleBinCount = 0;
    float angleBinWidth = 0.0f;
};

// Does not check the thickness; the run refuses thicknesses outside (0.8, 5.1] cm first.
Geometry computeGeometry(float thickness);

// Start of the emission angle of angle bin a (1-based), rad.
float angleBinStart(int angleBin);

}  // namespace tolvan::engine
