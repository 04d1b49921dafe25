// A whole engine run of 2000 histories in which one input file comes from the
// fuzzer: the first byte chooses B_SPCTL.dat, Phantom.dat or Glandular_50.dat,
// the rest is its content; every other file is the installed one. Whatever an
// accepted file holds, the run must stay inside its tables and tallies.
#include "scratch_file.hpp"
#include "tolvan/engine/errors.hpp"
#include "tolvan/engine/run.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

namespace {

// The installed working directory with a default spectrum, phantom and a short
// history count, prepared by the fuzz build (TOLVAN_FUZZ_RUN_BASE).
const std::map<std::string, std::string>& baseFiles()
{
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> read;
        for (const auto& entry : std::filesystem::directory_iterator(TOLVAN_FUZZ_RUN_BASE)) {
            std::ifstream in(entry.path(), std::ios::binary);
            read[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (read.count("B_SPCTL.dat") == 0 || read.count("Ransu.ini") == 0)
            std::abort();
        return read;
    }();
    return files;
}

void writeFile(const std::string& name, const std::string& content)
{
    (void)fuzz::writeScratchFile(name.c_str(), reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool staged = [] {
        for (const auto& [name, content] : baseFiles())
            writeFile(name, content);
        return true;
    }();
    (void)staged;
    if (size == 0)
        return 0;
    static const char* const choices[] = {"B_SPCTL.dat", "Phantom.dat", "Glandular_50.dat"};
    // Restore what the last input changed, then put this input in place.
    for (const char* name : {"B_SPCTL.dat", "Phantom.dat", "Glandular_50.dat", "Ransu.ini"})
        writeFile(name, baseFiles().at(name));
    (void)fuzz::writeScratchFile(choices[data[0] % 3], data + 1, size - 1);

    std::ostringstream console;
    try {
        (void)tolvan::engine::runEngine(fuzz::scratchFolder(), console);
    } catch (const tolvan::engine::InputError&) {
    } catch (const tolvan::engine::ResultError&) { }
    return 0;
}
