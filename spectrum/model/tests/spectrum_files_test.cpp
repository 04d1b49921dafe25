/*
 * Checks the two text outputs of the spectrum model, the spectrum table and the record of exposure
 * conditions, first as strings and then as files on disk. DefaultRun takes default field texts
 * through parsing and computation to a finished state, and CrLfLines and FieldValue take the
 * resulting text apart again. Hand-filled states supply the extreme values. The locale test
 * changes process-wide settings and puts them back before it checks anything. The file tests work
 * in a scratch folder.
 */
#include "tolvan/spectrum/spectrum_files.hpp"

#include <charconv>
#include <clocale>
#include <locale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include "fixture_tables.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/spectrum_error.hpp"

namespace tolvan::spectrum {
namespace {

namespace fs = std::filesystem;

// Returns the lines without their CR LF. Text after the last terminator is reported as a failure
// and is not returned, so a missing final CR LF shows up here.
std::vector<std::string> CrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

// Skips the leading blanks itself because from_chars does not, and reads with a decimal point
// whatever the locale. The field must hold at least one character that is not a blank.
double FieldValue(const std::string& field)
{
    double v = 0;
    const auto first = field.find_first_not_of(' ');
    std::from_chars(field.data() + first, field.data() + field.size(), v);
    return v;
}

// The tables are built on the first call and shared by later ones. The voltage goes in as text, so
// it takes the same parsing path as a typed field.
SpectrumState DefaultRun(TargetMaterial target, const char* kv = "30")
{
    static const DataTables tables = testing::FixtureTables();
    ExposureFields f = DefaultExposureFields(target);
    f.tubeVoltage = kv;
    SpectrumState state;
    ComputeSpectrum(state, tables, target, ReadExposureConditions(f));
    return state;
}

// Every line is the energy in columns 1-5 and fifteen 13-column fields of
// two blanks and a "0.00000E+00" number, read by column as the engine does.
class SpectrumFileLayout : public ::testing::TestWithParam<const char*> { };

TEST_P(SpectrumFileLayout, HasFixedFieldsRelativeToTheReferenceMaximum)
{
    const SpectrumState state = DefaultRun(TargetMaterial::Molybdenum, GetParam());
    const std::vector<std::string> lines = CrLfLines(SpectrumFileText(state));
    // The number of lines does not depend on the voltage. Line i is lines[i - 1], so index 86 is
    // bin 87 and reads 017.4.
    ASSERT_EQ(lines.size(), 250u);
    EXPECT_EQ(lines[0].substr(0, 5), "000.2");
    EXPECT_EQ(lines[86].substr(0, 5), "017.4");
    EXPECT_EQ(lines[249].substr(0, 5), "050.0");
    const int imax = HighestBin(state.TubeVoltage);
    int maximumLines = 0;
    for (int i = 1; i <= 250; ++i) {
        const std::string& line = lines[i - 1];
        ASSERT_EQ(line.size(), 200u) << "line " << i;
        EXPECT_NEAR(FieldValue(line.substr(0, 5)), 0.2 * i, 1e-9);
        for (int c = 1; c <= 15; ++c) {
            // Column 1 starts at character 5 and column 15 at 187, which ends the line at 200.
            // Inside a field the digit is at index 2, the point at 3 and the E at 9.
            const std::string field = line.substr(5 + 13 * (c - 1), 13);
            ASSERT_EQ(field.substr(0, 2), "  ") << "line " << i << ", column " << c;
            ASSERT_EQ(field[3], '.');
            ASSERT_EQ(field[9], 'E');
            const double written = FieldValue(field);
            const double relative = state.SpectrumTable[c][i] / state.ReferenceMaximum;
            // Zero is expected in the first bin, above the highest bin of the voltage, and for
            // values too small for two exponent digits.
            if (i == 1 || i > imax || relative <= 1e-99) {
                EXPECT_EQ(field, "  0.00000E+00") << "line " << i << ", column " << c;
            } else {
                // Five decimals leave an error of at most half a unit in the fifth, 5e-6 for a
                // mantissa of 1 and relatively less for larger ones.
                EXPECT_NEAR(written, relative, 5e-6 * relative) << "line " << i << ", column " << c;
            }
            if (c == 1 && field == "  1.00000E+00")
                ++maximumLines;
        }
    }
    EXPECT_EQ(maximumLines, 1);
    // The engine takes the last line with a positive column-1 value as the
    // end of the spectrum: 5 x V.
    int lastEnergyRow = 0;
    for (int i = 250; i >= 1 && lastEnergyRow == 0; --i) {
        if (FieldValue(lines[i - 1].substr(5, 13)) > 0)
            lastEnergyRow = i;
    }
    EXPECT_EQ(lastEnergyRow, imax);
}

// 15 kV puts negative line values above 5 x V; 27.7 kV is not a multiple of 0.2.
INSTANTIATE_TEST_SUITE_P(TubeVoltages, SpectrumFileLayout, ::testing::Values("15", "27.7", "30", "50"));

TEST(SpectrumFileText, WritesTinyAndNegativeValuesAsZeroKeepingTwoExponentDigits)
{
    SpectrumState state;
    state.ReferenceMaximum = 2.0;
    state.TubeVoltage = 30;
    // Each value is halved by the maximum of 2. So 1e-99 becomes 5e-100 and is written as zero,
    // while 1.999999e-99 becomes 9.999995e-100, which rounds up to 1.00000E-99 and is kept.
    const double values[] = {2.0, -0.5, 0.0, 2e-100, 1e-99, 1.999999e-99, 2e-99, 1.5e-10, 1.99998};
    const char* texts[] = {"1.00000E+00", "0.00000E+00", "0.00000E+00", "0.00000E+00", "0.00000E+00",
                           "1.00000E-99", "1.00000E-99", "7.50000E-11", "9.99990E-01"};
    for (int c = 1; c <= 9; ++c)
        state.SpectrumTable[c][10] = values[c - 1];
    const std::vector<std::string> lines = CrLfLines(SpectrumFileText(state));
    for (int c = 1; c <= 9; ++c) {
        // Skips the five energy characters and the two blanks of the field, leaving the eleven
        // characters of the number.
        EXPECT_EQ(lines[9].substr(7 + 13 * (c - 1), 11), texts[c - 1]) << "value " << values[c - 1];
    }
    EXPECT_EQ(lines[9].size(), 200u);
}

TEST(SpectrumFileText, RefusesASpectrumWithoutPositiveMaximumOrWithUnwritableValues)
{
    SpectrumState none;
    EXPECT_THROW(SpectrumFileText(none), SpectrumError);
    SpectrumState huge;
    huge.ReferenceMaximum = 1.0;
    // An exponent of 100 needs a third digit, which the fixed field has no room for.
    huge.SpectrumTable[3][40] = 1e100;
    EXPECT_THROW(SpectrumFileText(huge), SpectrumError);
    SpectrumState notANumber;
    notANumber.ReferenceMaximum = 1.0;
    notANumber.SpectrumTable[3][40] = std::nan("");
    EXPECT_THROW(SpectrumFileText(notANumber), SpectrumError);
}

struct ConditionsCase {
    const char* name;
    TargetMaterial target;
    // Changes the default fields before the text is made; null leaves them as they are.
    void (*edit)(ExposureFields&);
    const char* text;
};

// GoogleTest uses this to print a failing case by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const ConditionsCase& c)
{
    return os << c.name;
}

class ConditionsFile : public ::testing::TestWithParam<ConditionsCase> { };

TEST_P(ConditionsFile, HoldsTheTenLines)
{
    ExposureFields f = DefaultExposureFields(GetParam().target);
    if (GetParam().edit)
        GetParam().edit(f);
    EXPECT_EQ(ConditionsFileText(f, GetParam().target), GetParam().text);
}

// The lines are target, target angle, tube tilt, beryllium, aluminium, molybdenum, rhodium, air
// gap, plate and voltage. Filters are typed in mm and written in cm, so 0.03 becomes 00.0030.
INSTANTIATE_TEST_SUITE_P(
    Fields, ConditionsFile,
    ::testing::Values(
        ConditionsCase{
            "MolybdenumDefaults", TargetMaterial::Molybdenum, nullptr,
            " 0 \r\n16.0\r\n06.0\r\n00.0800\r\n00.0000\r\n00.0030\r\n00.0000\r\n60.00\r\n00.1500\r\n30.0\r\n"},
        ConditionsCase{
            "TungstenDefaults", TargetMaterial::Tungsten, nullptr,
            " 1 \r\n16.0\r\n06.0\r\n00.0800\r\n00.0000\r\n00.0000\r\n00.0025\r\n60.00\r\n00.1500\r\n30.0\r\n"},
        ConditionsCase{
            "EditedFields", TargetMaterial::Molybdenum,
            [](ExposureFields& f) {
                f.tubeVoltage = "50";
                f.targetAngle = "6";
                // The half is rounded away from zero, to -02.3.
                f.tubeTiltAngle = "-2.25";
                // The leading number is read and the rest ignored: 1 mm is written as 00.1000.
                f.beryllium = "1mm";
                f.aluminium = "123";
                f.rhodium = "0.05";
                // Text without a number counts as 0.
                f.compressionPlate = "abc";
                f.airGap = "75";  // the record keeps 60.00
            },
            " 0 \r\n06.0\r\n-02.3\r\n00.1000\r\n12.3000\r\n00.0030\r\n00.0050\r\n60.00\r\n00.0000\r\n50.0\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Regions that write a decimal comma change neither file.
struct CommaDecimalPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(OutputTexts, DoNotDependOnTheLocale)
{
    const SpectrumState state = DefaultRun(TargetMaterial::Molybdenum);
    const ExposureFields fields = DefaultExposureFields(TargetMaterial::Molybdenum);
    const std::string spectrum = SpectrumFileText(state);
    const std::string conditions = ConditionsFileText(fields, TargetMaterial::Molybdenum);
    // The locale owns the new facet and deletes it. A locale built this way has no name, so making
    // it global leaves the C library's locale alone; that one is switched separately below.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPunct));
    // Copied into a string because a later setlocale call may overwrite the text this pointer
    // refers to.
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    // Takes the first of these locales that is installed. Without one, the C++ locale set above
    // still puts a comma in place of the point.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, name))
            break;
    }
    const std::string spectrumComma = SpectrumFileText(DefaultRun(TargetMaterial::Molybdenum));
    const std::string conditionsComma =
        ConditionsFileText(DefaultExposureFields(TargetMaterial::Molybdenum), TargetMaterial::Molybdenum);
    // Restored before the checks, so that messages and later tests run under the former locales.
    std::locale::global(saved);
    std::setlocale(LC_ALL, savedC.c_str());
    EXPECT_EQ(spectrumComma, spectrum);
    EXPECT_EQ(conditionsComma, conditions);
    EXPECT_EQ(spectrum.find(','), std::string::npos);
}

class OutputFiles : public ::testing::Test {
protected:
    static std::string Read(const fs::path& file)
    {
        // Binary mode keeps CR LF from being translated on Windows.
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Must stay declared before folder_, which is initialised from it.
    tolvan::testing::ScratchFolder scratch_;
    const fs::path& folder_ = scratch_.path();
};

TEST_F(OutputFiles, WritesTheTextsByteForByte)
{
    const SpectrumState state = DefaultRun(TargetMaterial::Tungsten);
    WriteSpectrumFile(state, folder_ / "B_SPCTL.dat");
    EXPECT_EQ(Read(folder_ / "B_SPCTL.dat"), SpectrumFileText(state));
    // 200 characters and a CR LF on each of 250 lines.
    EXPECT_EQ(fs::file_size(folder_ / "B_SPCTL.dat"), 250u * 202u);
    const ExposureFields f = DefaultExposureFields(TargetMaterial::Tungsten);
    WriteConditionsFile(f, TargetMaterial::Tungsten, folder_ / "AGD-temp.txt");
    EXPECT_EQ(Read(folder_ / "AGD-temp.txt"), ConditionsFileText(f, TargetMaterial::Tungsten));
    // Exactly the two outputs may be in the folder, so a temporary file left behind would fail
    // here.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

TEST_F(OutputFiles, AFailedWriteNamesTheFile)
{
    const SpectrumState state = DefaultRun(TargetMaterial::Molybdenum);
    try {
        // The parent folder does not exist, so the file cannot be created.
        WriteSpectrumFile(state, folder_ / "missing-folder" / "B_SPCTL.dat");
        FAIL() << "expected a SpectrumError";
    } catch (const SpectrumError& e) {
        EXPECT_NE(std::string(e.what()).find("B_SPCTL.dat"), std::string::npos) << e.what();
    }
}

TEST_F(OutputFiles, ARefusedSpectrumLeavesTheOldFile)
{
    WriteSpectrumFile(DefaultRun(TargetMaterial::Molybdenum), folder_ / "B_SPCTL.dat");
    const std::string before = Read(folder_ / "B_SPCTL.dat");
    // A default state has no positive maximum and is refused; the earlier file must come through
    // unchanged.
    EXPECT_THROW(WriteSpectrumFile(SpectrumState{}, folder_ / "B_SPCTL.dat"), SpectrumError);
    EXPECT_EQ(Read(folder_ / "B_SPCTL.dat"), before);
}

}  // namespace
}  // namespace tolvan::spectrum
