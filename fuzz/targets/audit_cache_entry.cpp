// An entry of the audit's dose-factor cache as the audit reads it: anyone who can write the
// cache folder may have changed it. Every input is a factor to use or a reason not to; a
// factor used is plausible, and stored again it reads back the same.
#include "scratch_file.hpp"
#include "tolvan/audit/dose_factor_cache.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const tolvan::audit::ExposureKey key = [] {
        tolvan::audit::ExposureKey k;
        k.target = "MOLYBDENUM";
        k.filters = {{"MOLYBDENUM", 0.03}};
        k.kv = 28;
        k.thicknessMm = 45;
        k.glandularPercent = 50;
        k.sidMm = 650;
        k.gapMm = 20;
        k.shellMm = 5;
        return k;
    }();
    static const std::string version = "fuzz 1";
    static const tolvan::audit::DoseFactorCache cache(fuzz::scratchFolder() / "cache");
    const std::filesystem::path entry = cache.fileFor(key, version);
    std::filesystem::create_directories(entry.parent_path());
    fuzz::writeScratchFile(("cache/dose-factors/" + entry.filename().string()).c_str(), data, size);
    const tolvan::audit::CacheEntry found = cache.find(key, version);
    if (found.factor) {
        if (!found.damage.empty() || tolvan::audit::implausibleFactor(*found.factor))
            std::abort();  // an implausible factor believed
        cache.store(key, version, *found.factor);
        const tolvan::audit::CacheEntry again = cache.find(key, version);
        if (!again.factor || again.factor->perIncidentAirKerma != found.factor->perIncidentAirKerma ||
            again.factor->standardError != found.factor->standardError ||
            again.factor->histories != found.factor->histories || again.factor->hvlMm != found.factor->hvlMm)
            std::abort();  // the writer and the reader disagree
    } else if (found.damage.empty() && size > 0) {
        std::abort();  // an entry stood there, but no reason is given for not using it
    }
    return 0;
}
