#pragma once
// The fixed names of the files the programs exchange in their working directory, and of
// the supplied tables they read there: one place for every program and tool.

namespace tolvan::exchange {

inline constexpr const char* attenuationFileName = "MUs3.dat";              // supplied: air and filter attenuation
inline constexpr const char* energyAbsorptionFileName = "Breast_Muen.dat";  // supplied: mu_en of the tissues
inline constexpr const char* spectrumFileName = "B_SPCTL.dat";              // spectrum generator -> engine
inline constexpr const char* conditionsFileName = "AGD-temp.txt";           // spectrum generator -> front-end
inline constexpr const char* phantomFileName = "Phantom.dat";               // front-end -> engine, front-end
inline constexpr const char* historyFileName = "HIST.dat";                  // front-end -> engine, front-end
inline constexpr const char* resultFileName = "F2B.dat";                    // engine -> front-end
inline constexpr const char* generatorStateFileName = "Ransu.ini";          // engine -> engine, run to run

}  // namespace tolvan::exchange
