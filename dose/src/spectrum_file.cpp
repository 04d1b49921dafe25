#include "tolvan/dose/spectrum_file.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tolvan::dose {

namespace {

constexpr double gridStep = 0.2;  // keV
constexpr int gridBins = 250;

double numberField(const std::string& text, const std::string& where, const char* what)
{
    // Digits, point, exponent and signs only: "inf", "nan" and hexadecimal forms are not numbers here.
    double value = 0.0;
    const bool decimal = !text.empty() && text.find_first_not_of("0123456789.eE+-") == std::string::npos;
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (!decimal || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw std::runtime_error(where + ": the " + what + " \"" + text + "\" is not a number");
    return value;
}

}  // namespace

RebinnedSpectrum parseSpectrumText(const std::string& text, const std::string& fileName)
{
    RebinnedSpectrum s;
    std::array<double, gridBins + 2> grid{};  // grid point i at 0.2 i keV
    double photons = 0.0, energy = 0.0;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string field; fields >> field;)
            f.push_back(field);
        if (f.empty())
            continue;
        const std::string where = fileName + ", line " + std::to_string(number);
        if (f.size() != 2)
            throw std::runtime_error(where + ": a line holds an energy in keV and a relative number of photons");
        const double e = numberField(f[0], where, "energy");
        const double w = numberField(f[1], where, "weight");
        if (!(e >= gridStep && e <= gridBins * gridStep))
            throw std::runtime_error(where + ": the energy " + f[0] + " keV lies outside 0.2 ... 50 keV");
        if (!(w >= 0.0) || !std::isfinite(w))
            throw std::runtime_error(where + ": the weight " + f[1] + " is negative");
        const double position = e / gridStep;
        const int lower = static_cast<int>(std::floor(position));
        const double upperShare = position - lower;
        grid[static_cast<std::size_t>(lower)] += w * (1.0 - upperShare);
        grid[static_cast<std::size_t>(lower) + 1] += w * upperShare;
        photons += w;
        energy += w * e;
        ++s.lines;
    }
    if (!(photons > 0.0))
        throw std::runtime_error(fileName + ": no line has a positive weight");
    s.fileMeanKeV = energy / photons;
    double gridPhotons = 0.0, gridEnergy = 0.0;
    for (int i = 1; i <= gridBins; ++i) {
        const float w = static_cast<float>(grid[static_cast<std::size_t>(i)] / photons);
        s.weights[static_cast<std::size_t>(i - 1)] = w;
        gridPhotons += w;
        gridEnergy += w * i * gridStep;
    }
    s.gridMeanKeV = gridEnergy / gridPhotons;
    return s;
}

RebinnedSpectrum readSpectrumFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path.string() + ": the spectrum file cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return parseSpectrumText(text.str(), path.string());
}

}  // namespace tolvan::dose
