// Writes B_SPCTL.dat and AGD-temp.txt for one exposure into a folder, as the
// spectrum window's X-ray Spectrum and OK buttons would, and prints the
// half-value layer. Usage:
//   tolvan-spectrum-example [--data DIR] [--target molybdenum|tungsten]
//                           [--set FIELD=TEXT]... OUTPUT_DIR
// OUTPUT_DIR is created when missing. DIR holds MUs3.dat and Mo-STP.dat
// (default: the current folder). FIELD is one of tubeVoltage, targetAngle, tubeTiltAngle, beryllium, aluminium,
// molybdenum, rhodium, compressionPlate, airGap (texts as typed in the window;
// filters in mm, the plate and air gap in cm). Without --set the window's
// defaults for the target are used.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "tolvan/format/number_pattern.hpp"
#include "tolvan/spectrum/compute_spectrum.hpp"
#include "tolvan/spectrum/data_tables.hpp"
#include "tolvan/spectrum/half_value_layer.hpp"
#include "tolvan/spectrum/spectrum_error.hpp"
#include "tolvan/spectrum/spectrum_files.hpp"

namespace {

using namespace tolvan::spectrum;

constexpr const char* kUsage = "usage: tolvan-spectrum-example [--data DIR] [--target molybdenum|tungsten] "
                               "[--set FIELD=TEXT]... OUTPUT_DIR\n";

std::string* FieldNamed(ExposureFields& f, std::string_view name)
{
    const std::pair<std::string_view, std::string*> fields[] = {{"tubeVoltage", &f.tubeVoltage},
                                                                {"targetAngle", &f.targetAngle},
                                                                {"tubeTiltAngle", &f.tubeTiltAngle},
                                                                {"beryllium", &f.beryllium},
                                                                {"aluminium", &f.aluminium},
                                                                {"molybdenum", &f.molybdenum},
                                                                {"rhodium", &f.rhodium},
                                                                {"compressionPlate", &f.compressionPlate},
                                                                {"airGap", &f.airGap}};
    for (const auto& [fieldName, field] : fields) {
        if (fieldName == name)
            return field;
    }
    return nullptr;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "tolvan-spectrum-example: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::filesystem::path dataFolder = ".";
    std::filesystem::path outputFolder;
    TargetMaterial target = TargetMaterial::Molybdenum;
    std::vector<std::pair<std::string, std::string>> settings;
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        if ((arg == "--data" || arg == "--target" || arg == "--set") && a + 1 >= argc) {
            return Fail(std::string(arg) + " needs a value\n" + kUsage);
        }
        if (arg == "--data") {
            dataFolder = argv[++a];
        } else if (arg == "--target") {
            const std::string_view name = argv[++a];
            if (name == "molybdenum") {
                target = TargetMaterial::Molybdenum;
            } else if (name == "tungsten") {
                target = TargetMaterial::Tungsten;
            } else {
                return Fail("unknown target \"" + std::string(name) + "\"\n" + kUsage);
            }
        } else if (arg == "--set") {
            const std::string setting = argv[++a];
            const auto eq = setting.find('=');
            if (eq == std::string::npos)
                return Fail("--set needs FIELD=TEXT\n" + std::string(kUsage));
            settings.emplace_back(setting.substr(0, eq), setting.substr(eq + 1));
        } else if (!arg.empty() && arg[0] != '-' && outputFolder.empty()) {
            outputFolder = std::string(arg);
        } else {
            return Fail("unexpected argument \"" + std::string(arg) + "\"\n" + kUsage);
        }
    }
    if (outputFolder.empty())
        return Fail(std::string("no output folder\n") + kUsage);

    ExposureFields fields = DefaultExposureFields(target);
    for (const auto& [name, text] : settings) {
        std::string* field = FieldNamed(fields, name);
        if (field == nullptr)
            return Fail("unknown field \"" + name + "\"\n" + kUsage);
        *field = text;
    }

    try {
        const DataTables tables = LoadDataTables(dataFolder);
        const ExposureConditions conditions = ReadExposureConditions(fields);
        SpectrumState state;
        ComputeSpectrum(state, tables, target, conditions);
        std::error_code ignored;  // a folder that cannot be made shows as a file that cannot be created
        std::filesystem::create_directories(outputFolder, ignored);
        WriteSpectrumFile(state, outputFolder / "B_SPCTL.dat");
        const auto hvl = ComputeHalfValueLayer(state, tables);
        WriteConditionsFile(fields, target, outputFolder / "AGD-temp.txt");
        std::printf("HVL = %s mm Al\n", hvl ? tolvan::format::FormatNumber(*hvl, "0.000").c_str() : "(no value)");
    } catch (const SpectrumError& e) {
        return Fail(e.what());
    }
    return 0;
}
