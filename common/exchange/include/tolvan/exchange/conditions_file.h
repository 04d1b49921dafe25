#pragma once
// AGD-temp.txt as the evaluation reads it: the exposure conditions of the accepted
// spectrum, ten numbers in free format (the spectrum generator writes the file).

#include "tolvan/exchange/file_names.hpp"

#include <filesystem>

namespace frontend {

inline constexpr const char* ConditionsFileName = tolvan::exchange::conditionsFileName;

struct ExposureConditions {
    double TargetCode = 0.0;   // 0 molybdenum, any other value tungsten
    double TargetAngle = 0.0;  // degrees
    double TiltAngle = 0.0;    // degrees
    double BerylliumCm = 0.0;  // inherent filter
    double AluminiumCm = 0.0;
    double MolybdenumCm = 0.0;  // added filter
    double RhodiumCm = 0.0;     // added filter
    double AirGapCm = 0.0;      // not used by the evaluation
    double PlateCm = 0.0;       // compression plate; not used by the evaluation
    double TubeVoltage = 0.0;   // kV

    bool IsMolybdenumTarget() const { return TargetCode == 0.0; }
};

// Reads the ten numbers of AGD-temp.txt in `workingDirectory`; throws tolvan::format::FileError
// naming the file and what is wrong.
ExposureConditions ReadConditionsFile(const std::filesystem::path& workingDirectory);

}  // namespace frontend
