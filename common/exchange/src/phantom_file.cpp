#include "tolvan/exchange/phantom_file.h"

#include "tolvan/exchange/free_format_numbers.h"

#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/number_pattern.hpp"
#include "tolvan/format/numeric_value.hpp"
#include "tolvan/format/whole_file.hpp"

namespace frontend {

PhantomEntryCheck CheckPhantomEntries(std::string_view thicknessText, std::string_view glandularText)
{
    PhantomEntryCheck check;
    if (thicknessText.empty()) {
        check.Status = PhantomEntryStatus::ThicknessMissing;
        return check;
    }
    const double thicknessMm = tolvan::format::NumericValue(thicknessText);
    check.ThicknessCm = thicknessMm * 0.1;
    // Written so that NaN (which the numeric-value rule never gives) would be refused too.
    if (!(check.ThicknessCm > 0.0 && check.ThicknessCm <= 5.0)) {
        check.Status = PhantomEntryStatus::ThicknessUnsuitable;
        return check;
    }
    // Phantom.dat holds whole millimetres: below 8.5 mm it holds 0.8 cm or less, which leaves
    // no layer between the four next to each surface that the mean dose leaves out, and the
    // engine refuses it.
    if (thicknessMm < 8.5) {
        check.Status = PhantomEntryStatus::ThicknessTooThin;
        return check;
    }
    const double glandular = tolvan::format::NumericValue(glandularText);
    for (int index = 1; index <= 10; ++index) {
        if (glandular == 10.0 * index) {
            check.GlandIndex = index;
            return check;
        }
    }
    check.Status = PhantomEntryStatus::GlandularUnsupported;
    return check;
}

std::string PhantomEntryWarning(PhantomEntryStatus status)
{
    switch (status) {
    case PhantomEntryStatus::Accepted:
        return "";
    case PhantomEntryStatus::ThicknessMissing:
        return "　被射体厚が入力されていません　";
    case PhantomEntryStatus::ThicknessUnsuitable:
        return "　被射体厚が不適切です　";
    case PhantomEntryStatus::ThicknessTooThin:
        return "　被射体厚が薄すぎます（9 mm 以上にして下さい）　";
    case PhantomEntryStatus::GlandularUnsupported:
        return "　この乳腺割合には対応できません　";
    }
    return "";
}

std::string PhantomFileText(int glandIndex, double thicknessCm)
{
    using tolvan::format::FormatNumber;
    return FormatNumber(glandIndex, "#0") + "\r\n" + FormatNumber(thicknessCm, " 0.0") + "\r\n";
}

void WritePhantomFile(const std::filesystem::path& workingDirectory, int glandIndex, double thicknessCm)
{
    tolvan::exchange::writeWholeFile(workingDirectory / PhantomFileName, PhantomFileText(glandIndex, thicknessCm));
}

PhantomSettings ReadPhantomFile(const std::filesystem::path& workingDirectory)
{
    const std::vector<double> numbers = ReadFreeFormatNumbers(workingDirectory / PhantomFileName, 2);
    return PhantomSettings{numbers[0], numbers[1]};
}

}  // namespace frontend
