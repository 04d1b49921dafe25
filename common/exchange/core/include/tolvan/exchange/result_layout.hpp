#pragma once
// The layout of F2B.dat, which the engine writes and the front-end's evaluation reads:
// four header lines (the air kerma 60 cm from the focal spot, then the maximum surface,
// maximum glandular and average glandular dose per 1 mGy of it), then one line per 1-mm
// layer: the layer's index and, for the regions 1 (chest wall), 2 (centre) and 3 (nipple
// side) in turn, the primary, scatter and total depth dose.

namespace tolvan::exchange {

inline constexpr int resultHeaderLines = 4;
inline constexpr int resultLayers = 50;
inline constexpr int resultRegions = 3;
inline constexpr int resultComponents = 3;  // primary, scatter, total
inline constexpr int resultFieldsPerLayer = 1 + resultRegions * resultComponents;
inline constexpr const char* resultHeaderFields = "(E11.4)";
inline constexpr const char* resultLayerFields = "(I3,9E12.4)";

}  // namespace tolvan::exchange
