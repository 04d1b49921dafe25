#pragma once
// The protocols' typical glandularity for a compressed thickness: the breasts that the
// PMMA phantoms stand for (IAEA Human Health Series No. 17, built on Dance 2000), 21 to
// 103 mm, interpolated linearly in thickness.

namespace audit {

struct TypicalGlandularity {
    double Percent = 0.0;
    bool OutsideTable = false;  // the thickness lies outside 21-103 mm: the nearest row's value
};

TypicalGlandularity TypicalGlandularityFor(double thicknessMm);

}  // namespace audit
