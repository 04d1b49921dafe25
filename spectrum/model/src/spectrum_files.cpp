#include "tolvan/spectrum/spectrum_files.hpp"

#include <cmath>

#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/number_pattern.hpp"
#include "tolvan/format/numeric_value.hpp"
#include "tolvan/format/plain_number.hpp"
#include "tolvan/format/whole_file.hpp"
#include "tolvan/spectrum/spectrum_error.hpp"

namespace tolvan::spectrum {

namespace {

using tolvan::format::FormatNumber;
using tolvan::format::NumericValue;

constexpr const char* kLineEnd = "\r\n";
constexpr std::size_t kFluenceFieldWidth = 11;  // "0.00000E+00"

// A relative fluence in its 11 characters. Values at or below 1e-100 (zero
// and negative line values included) and values whose rounded exponent
// would fall below -99 are written as zero: a three-digit exponent would
// push every later field of the line out of its columns.
std::string FluenceText(double value, int bin, int column)
{
    if (value <= 1e-100)
        return "0.00000E+00";
    std::string text = FormatNumber(value, "0.00000E+00");
    if (text.size() == kFluenceFieldWidth)
        return text;
    if (value < 1.0)
        return "0.00000E+00";
    throw SpectrumError("B_SPCTL.dat: the relative fluence of energy bin " + std::to_string(bin) + ", angle column " +
                        std::to_string(column) + " (" + text + ") does not fit its field");
}

void WriteFile(const std::filesystem::path& file, const std::string& text)
{
    try {
        tolvan::exchange::writeWholeFile(file, text);
    } catch (const tolvan::format::FileError& e) {
        throw SpectrumError(e.what());
    }
}

}  // namespace

std::string SpectrumFileText(const SpectrumState& state)
{
    const double reference = state.ReferenceMaximum;
    if (!(reference > 0.0) || !std::isfinite(reference)) {
        throw SpectrumError("B_SPCTL.dat: the spectrum has no positive value at 0 to 1 degrees, "
                            "so it cannot be written relative to its maximum");
    }
    std::string text;
    text.reserve(kEnergyBinCount * 202);
    for (int i = 1; i <= kEnergyBinCount; ++i) {
        text += FormatNumber(BinEnergy(i), "000.0");
        for (int c = 1; c <= kAngleColumnCount; ++c) {
            text += "  ";
            text += FluenceText(state.SpectrumTable[c][i] / reference, i, c);
        }
        text += kLineEnd;
    }
    return text;
}

std::string ConditionsFileText(const ExposureFields& fields, TargetMaterial TargetKind)
{
    const auto angle = [](const std::string& field) { return FormatNumber(NumericValue(field), "00.0"); };
    const auto filterCm = [](const std::string& fieldMm) {
        return FormatNumber(NumericValue(fieldMm) * 0.1, "00.0000");
    };
    std::string text;
    text += tolvan::format::PlainNumber(static_cast<int>(TargetKind)) + kLineEnd;
    text += angle(fields.targetAngle) + kLineEnd;
    text += angle(fields.tubeTiltAngle) + kLineEnd;
    text += filterCm(fields.beryllium) + kLineEnd;
    text += filterCm(fields.aluminium) + kLineEnd;
    text += filterCm(fields.molybdenum) + kLineEnd;
    text += filterCm(fields.rhodium) + kLineEnd;
    // The air gap is recorded as the fixed text, whatever the hidden field holds.
    text += std::string("60.00") + kLineEnd;
    text += FormatNumber(NumericValue(fields.compressionPlate), "00.0000") + kLineEnd;
    text += FormatNumber(NumericValue(fields.tubeVoltage), "00.0") + kLineEnd;
    return text;
}

void WriteSpectrumFile(const SpectrumState& state, const std::filesystem::path& file)
{
    WriteFile(file, SpectrumFileText(state));
}

void WriteConditionsFile(const ExposureFields& fields, TargetMaterial TargetKind, const std::filesystem::path& file)
{
    WriteFile(file, ConditionsFileText(fields, TargetKind));
}

}  // namespace tolvan::spectrum
