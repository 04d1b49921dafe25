/*
 * Converts a dose result to the saved text format and back. Saving builds the text in UTF-8,
 * encodes it as a whole and then writes the file; loading decodes the whole file, cuts it into
 * lines and parses the two numeric blocks separately. Both directions depend on the same line
 * positions, slot list and component order, so a change to the layout must be made on both sides.
 */
#include "tolvan/exchange/saved_result_file.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <vector>

#include "tolvan/exchange/free_format_numbers.h"
#include "tolvan/exchange/whole_file_writer.hpp"
#include "tolvan/format/number_pattern.hpp"
#include "tolvan/format/plain_number.hpp"
#include "tolvan/format/whole_file.hpp"

namespace frontend {
namespace {

// One date line, twelve settings lines, six values, one heading and 50 rows make 70.
constexpr int LineCount = 70;
constexpr int FirstValueLine = 14;  // 1-based: the six values take lines 14 ... 19
constexpr int FirstRowLine = 21;    // the 50 table rows take lines 21 ... 70
// Within a region a row holds primary, scatter, total: components 1, 2, 0.
constexpr int RowComponents[3] = {1, 2, 0};

tolvan::format::FileError Fault(const std::filesystem::path& file, const std::string& what)
{
    return tolvan::format::FileError(file.filename().string() + ": " + what);
}

// The errors thrown here carry no file name, since the target is not known at this point;
// WriteSavedResultFile adds it.
std::string ToShiftJis(const std::string& utf8)
{
    QStringEncoder encoder("Shift_JIS");
    if (!encoder.isValid())
        throw tolvan::format::FileError("the Shift_JIS encoding is not available");
    const QByteArray bytes = encoder(QString::fromStdString(utf8));
    // Checked after the conversion, because the encoder reports a character it cannot represent
    // through its state, not by throwing.
    if (encoder.hasError())
        throw tolvan::format::FileError("the text cannot be written in Shift_JIS: " + utf8);
    return bytes.toStdString();
}

// Accepts both CR LF and LF. Empty lines in between are kept, so positions stay right, but a line
// end at the very end of the text adds no extra line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Both bounds are 1-based and inclusive, and lastLine must not exceed the number of lines. The
// added line end keeps the last number of one line apart from the first of the next.
std::string Joined(const std::vector<std::string>& lines, int firstLine, int lastLine)
{
    std::string text;
    for (int line = firstLine; line <= lastLine; ++line)
        text += lines[line - 1] + "\n";
    return text;
}

}  // namespace

std::string SavedResultBytes(const std::string& dateText, const ResultRecord& r)
{
    using tolvan::format::FormatNumber;
    const char* const CrLf = "\r\n";
    std::string text = dateText + CrLf;
    for (int slot : UsedSettingsSlots)
        text += r.SettingsLines[slot] + CrLf;
    text += FormatNumber(r.PhantomThickness, "0.0") + CrLf;
    // These four values are read back by position, so their order must match the assignments in
    // ReadSavedResultFile.
    for (double dose : {r.ReferenceAirKerma, r.ReferenceDose, r.MaxGlandularDose, r.AverageGlandularDose})
        text += FormatNumber(dose, "0.00E+00") + CrLf;
    text += tolvan::format::PlainNumber(r.MeanPddRatio) + CrLf;
    text += std::string(SavedResultHeading) + CrLf;
    for (int bin = 1; bin <= DepthDoseBins; ++bin) {
        text += FormatNumber(bin, "  00");
        for (int region = 1; region <= DepthDoseRegions; ++region)
            for (int component : RowComponents)
                text += FormatNumber(r.Pdd(region, component, bin), "  0.00E+00");
        text += CrLf;
    }
    return ToShiftJis(text);
}

void WriteSavedResultFile(const std::filesystem::path& file, const std::string& dateText, const ResultRecord& record)
{
    std::string bytes;
    try {
        // Encoding is finished before the file is touched, so a text that Shift_JIS cannot hold
        // leaves an existing file as it was.
        bytes = SavedResultBytes(dateText, record);
    } catch (const tolvan::format::FileError& error) {
        throw Fault(file, error.what());
    }
    tolvan::exchange::writeWholeFile(file, bytes);
}

SavedResult ReadSavedResultFile(const std::filesystem::path& file)
{
    const std::string bytes = tolvan::format::ReadWholeFile(file);
    QStringDecoder decoder("Shift_JIS");
    if (!decoder.isValid())
        throw Fault(file, "the Shift_JIS encoding is not available");
    const QString decoded = decoder(QByteArray::fromStdString(bytes));
    if (decoder.hasError())
        throw Fault(file, "the file is not Shift_JIS text");
    const std::vector<std::string> lines = Lines(decoded.toStdString());
    // Must come before the indexed access below. Additional lines after the 70th are accepted.
    if (lines.size() < LineCount)
        throw Fault(file,
                    "the file has " + std::to_string(lines.size()) + " lines; " + std::to_string(LineCount) +
                        " are needed");

    SavedResult saved;
    saved.DateText = lines[0];
    ResultRecord& r = saved.Record;
    // The slots have gaps while the lines do not: i = 4 puts lines[5], the sixth line, into slot
    // 5. Unused slots stay empty.
    for (std::size_t i = 0; i < UsedSettingsSlots.size(); ++i)
        r.SettingsLines[UsedSettingsSlots[i]] = lines[i + 1];

    const std::vector<double> values =
        ParseFreeFormatNumbers(Joined(lines, FirstValueLine, FirstValueLine + 5), 6, file);
    r.PhantomThickness = values[0];
    r.ReferenceAirKerma = values[1];
    r.ReferenceDose = values[2];
    r.MaxGlandularDose = values[3];
    r.AverageGlandularDose = values[4];
    r.MeanPddRatio = values[5];

    const int rowLength = 1 + DepthDoseRegions * 3;
    // Needs 50 x 10 = 500 numbers; parsing stops there, so what follows the table is not examined.
    const std::vector<double> rows = ParseFreeFormatNumbers(Joined(lines, FirstRowLine, static_cast<int>(lines.size())),
                                                            static_cast<std::size_t>(DepthDoseBins * rowLength), file);
    for (int bin = 1; bin <= DepthDoseBins; ++bin) {
        // Row starts are ten numbers apart, so bin 2 begins at index 10. The first number, the
        // depth, is skipped: the bin comes from the row's position. For region 2, i = 2 reads
        // row[6] into component 0, the total.
        const double* row = &rows[static_cast<std::size_t>((bin - 1) * rowLength)];
        for (int region = 1; region <= DepthDoseRegions; ++region)
            for (int i = 0; i < 3; ++i)
                r.Pdd(region, RowComponents[i], bin) = row[1 + 3 * (region - 1) + i];
    }
    return saved;
}

}  // namespace frontend
