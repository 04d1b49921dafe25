#include "tolvan/dose/engine_progress.hpp"

#include <cctype>

namespace tolvan::dose {
namespace {

// Reads blanks, then an integer; advances `text`.
bool readInteger(std::string_view& text, int& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())))
        return false;
    value = 0;
    while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front()))) {
        value = value * 10 + (text.front() - '0');
        text.remove_prefix(1);
        if (value > 100000)
            return false;
    }
    return true;
}

bool readMark(std::string_view& text, char mark)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.empty() || text.front() != mark)
        return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

std::optional<EngineProgress> parseProgressLine(std::string_view line)
{
    if (line.rfind("-->", 0) != 0)
        return std::nullopt;
    line.remove_prefix(3);
    EngineProgress p;
    if (!readInteger(line, p.angleBin) || !readMark(line, '/') || !readInteger(line, p.angleBinCount) ||
        !readMark(line, ':') || !readInteger(line, p.energyBin) || !readMark(line, '/') ||
        !readInteger(line, p.lastEnergyRow)) {
        return std::nullopt;
    }
    return p;
}

namespace {

// The share of the weights weight(a, e) of the pairs before the one `p` names, over
// angle bins 1 ... min(p.angleBinCount, columns).
template <typename Weight>
double shareBefore(const EngineProgress& p, int columns, Weight weight)
{
    constexpr int firstEnergyBin = 10;  // the engine never simulates bins 1 ... 9
    const int angleCount = p.angleBinCount < columns ? p.angleBinCount : columns;
    const int lastRow = p.lastEnergyRow < 250 ? p.lastEnergyRow : 250;
    if (angleCount < 1 || lastRow < firstEnergyBin)
        return 0.0;
    double total = 0.0, before = 0.0;
    for (int a = 1; a <= angleCount; ++a) {
        for (int e = firstEnergyBin; e <= lastRow; ++e) {
            const double w = weight(a, e);
            if (w <= 0.0)
                continue;
            total += w;
            if (a < p.angleBin || (a == p.angleBin && e < p.energyBin))
                before += w;
        }
    }
    return total > 0.0 ? before / total : 0.0;
}

}  // namespace

double fractionDone(const EngineProgress& p, const SpectrumWeights* weights)
{
    return shareBefore(p, 15, [&](int a, int e) { return weights ? (*weights)[a][e] : 1.0; });
}

double fractionDone(const EngineProgress& p, const std::vector<std::array<float, 250>>& columns)
{
    return shareBefore(p, static_cast<int>(columns.size()), [&](int a, int e) {
        return static_cast<double>(columns[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(e - 1)]);
    });
}

}  // namespace tolvan::dose
