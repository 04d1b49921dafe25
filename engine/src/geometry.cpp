#include "geometry.hpp"

#include "maths.hpp"
#include "single_precision.hpp"

namespace tolvan::engine {

Geometry computeGeometry(float thickness)
{
    Geometry g;
    g.thickness = thickness;
    // Phantom.dat gives the thickness to 0.1 cm; 2.3f x 10 is just below 23.
    g.layerCount = static_cast<int>(std::lround(static_cast<double>(thickness) * 10.0));
    g.sourceSurfaceDistance = f32(static_cast<double>(sourceImageDistance) - thickness);
    const double ssd = g.sourceSurfaceDistance;
    g.maxAngleX = f32(maths::atan(static_cast<double>(fieldSizeX) * 0.5 / ssd));
    const double maxAngleY = maths::atan(static_cast<double>(fieldSizeY) / ssd);
    g.maxAngleY = f32(maxAngleY);
    // The bin count uses the arc tangent before it is rounded to single precision.
    g.angleBinCount = truncateToInt(maxAngleY * 180.0 / static_cast<double>(pi)) + 1;
    g.angleBinWidth = f32(static_cast<double>(pi) * static_cast<double>(oneOver180));
    return g;
}

float angleBinStart(int angleBin)
{
    return f32(static_cast<double>(angleBin - 1) / 180.0 * static_cast<double>(pi));
}

}  // namespace tolvan::engine
