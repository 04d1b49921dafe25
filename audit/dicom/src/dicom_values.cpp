#include "tolvan/audit/dicom_values.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace tolvan::audit {
namespace {

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool contains(const std::string& upperText, const char* word)
{
    return upperText.find(word) != std::string::npos;
}

}  // namespace

std::string textOf(DcmElement* element)
{
    if (!element)
        return {};
    // A single value is read in place: the reader's own copy value by value (which only
    // drops the padding that the trimming drops too) costs more than the rest of the lookup.
    char* raw = nullptr;
    if (element->getString(raw).good() && raw && std::strchr(raw, '\\') == nullptr)
        return trimmed(raw);
    OFString value;
    if (element->getOFStringArray(value).bad())
        return {};
    return trimmed(value.c_str());
}

std::string textOf(DcmItem& item, const DcmTagKey& tag)
{
    DcmElement* element = nullptr;
    if (item.findAndGetElement(tag, element).bad())
        return {};
    return textOf(element);
}

std::optional<double> parseNumber(const std::string& text)
{
    const std::string numberText = trimmed(text);
    if (numberText.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(numberText.c_str(), &end);
    if (end != numberText.c_str() + numberText.size())
        return std::nullopt;
    if (!(value == value) || value > 1e300 || value < -1e300)
        return std::nullopt;  // NaN, infinities
    return value;
}

std::optional<double> numberOf(DcmItem& item, const DcmTagKey& tag, unsigned long index)
{
    DcmElement* element = nullptr;
    if (item.findAndGetElement(tag, element).bad())
        return std::nullopt;
    return numberOf(element, index);
}

std::optional<double> numberOf(DcmElement* element, unsigned long index)
{
    if (!element)
        return std::nullopt;
    char* raw = nullptr;
    if (index == 0 && element->getString(raw).good() && raw && std::strchr(raw, '\\') == nullptr)
        return parseNumber(raw);
    OFString value;
    if (element->getOFString(value, index).bad())
        return std::nullopt;
    return parseNumber(value.c_str());
}

HeaderElements::HeaderElements(DcmItem& item)
{
    for (DcmObject* object = item.nextInContainer(nullptr); object; object = item.nextInContainer(object))
        elements_.emplace_back(object->getTag(), static_cast<DcmElement*>(object));
    std::sort(elements_.begin(), elements_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

DcmElement* HeaderElements::find(const DcmTagKey& tag) const
{
    const auto found = std::lower_bound(elements_.begin(), elements_.end(), tag,
                                        [](const auto& element, const DcmTagKey& key) { return element.first < key; });
    return found != elements_.end() && found->first == tag ? found->second : nullptr;
}

void readSharedModules(DcmItem& item, bool patientIdentification, RecordedExposure& exposure)
{
    readSharedModules(HeaderElements(item), patientIdentification, exposure);
}

void readSharedModules(const HeaderElements& item, bool patientIdentification, RecordedExposure& exposure)
{
    exposure.sopInstanceUid = textOf(item, DCM_SOPInstanceUID);
    exposure.studyInstanceUid = textOf(item, DCM_StudyInstanceUID);
    exposure.manufacturer = textOf(item, DCM_Manufacturer);
    exposure.model = textOf(item, DCM_ManufacturerModelName);
    exposure.serialNumber = textOf(item, DCM_DeviceSerialNumber);
    exposure.stationName = textOf(item, DCM_StationName);
    exposure.date = textOf(item, DCM_AcquisitionDate);
    exposure.time = textOf(item, DCM_AcquisitionTime);
    if (exposure.date.empty())
        exposure.date = textOf(item, DCM_ContentDate);
    if (exposure.time.empty())
        exposure.time = textOf(item, DCM_ContentTime);
    if (exposure.date.empty())
        exposure.date = textOf(item, DCM_StudyDate);
    if (patientIdentification) {
        exposure.patientName = textOf(item, DCM_PatientName);
        exposure.patientId = textOf(item, DCM_PatientID);
        exposure.patientBirthDate = textOf(item, DCM_PatientBirthDate);
    }
}

std::string materialName(const std::string& codeValue, const std::string& meaningOrTerm)
{
    static const std::pair<const char*, const char*> srtCodes[] = {
        {"C-150F9", "MOLYBDENUM"}, {"C-167F9", "RHODIUM"}, {"C-164F9", "TUNGSTEN"}, {"C-137F9", "SILVER"},
        {"C-120F9", "ALUMINUM"},   {"C-127F9", "COPPER"},  {"C-1190E", "NIOBIUM"},  {"C-10120", "BERYLLIUM"}};
    for (const auto& [code, name] : srtCodes) {
        if (codeValue == code)
            return name;
    }
    const std::string text = upper(trimmed(meaningOrTerm));
    static const std::pair<const char*, const char*> words[] = {
        {"MOLYBD", "MOLYBDENUM"}, {"RHODIUM", "RHODIUM"}, {"TUNGSTEN", "TUNGSTEN"},
        {"WOLFRAM", "TUNGSTEN"},  {"SILVER", "SILVER"},   {"ALUMIN", "ALUMINUM"},
        {"COPPER", "COPPER"},     {"NIOBIUM", "NIOBIUM"}, {"BERYLL", "BERYLLIUM"}};
    for (const auto& [word, name] : words) {
        if (contains(text, word))
            return name;
    }
    static const std::pair<const char*, const char*> symbols[] = {
        {"MO", "MOLYBDENUM"}, {"RH", "RHODIUM"}, {"W", "TUNGSTEN"}, {"AG", "SILVER"},
        {"AL", "ALUMINUM"},   {"CU", "COPPER"},  {"SN", "TIN"}};
    for (const auto& [symbol, name] : symbols) {
        if (text == symbol)
            return name;
    }
    // "Tin or Tin compound": the word, not the letters inside another name.
    if (text == "TIN" || text.rfind("TIN ", 0) == 0)
        return "TIN";
    return text;
}

std::string lateralityName(const std::string& codeValue, const std::string& meaningOrTerm)
{
    // The side (G-A100 / SCT 24028007 ...) or the breast itself (T-04020 "Right breast" /
    // SCT 73056007 ...), which accumulated doses use: by code value first, then by meaning.
    static const std::pair<const char*, const char*> codes[] = {
        {"G-A100", "R"},  {"24028007", "R"}, {"T-04020", "R"}, {"73056007", "R"}, {"G-A101", "L"},  {"7771000", "L"},
        {"T-04030", "L"}, {"80248007", "L"}, {"G-A102", "B"},  {"51440002", "B"}, {"T-04080", "B"}, {"63762007", "B"}};
    for (const auto& [code, side] : codes) {
        if (codeValue == code)
            return side;
    }
    const std::string text = upper(trimmed(meaningOrTerm));
    if (text == "R" || text == "L" || text == "B")
        return text;
    if (contains(text, "BILATERAL") || contains(text, "BOTH") || contains(text, "RIGHT AND LEFT"))
        return "B";
    if (text == "RIGHT" || text == "RIGHT BREAST")
        return "R";
    if (text == "LEFT" || text == "LEFT BREAST")
        return "L";
    return text;
}

std::string viewName(const std::string& codeValue, const std::string& meaningOrTerm)
{
    static const std::pair<const char*, const char*> codes[] = {
        {"R-10242", "CC"},   {"399162004", "CC"},  {"R-10226", "MLO"},  {"399368009", "MLO"}, {"R-10224", "ML"},
        {"399260004", "ML"}, {"R-10228", "LM"},    {"399352003", "LM"}, {"R-1024A", "XCCL"},  {"399099002", "XCCL"},
        {"R-10230", "LMO"},  {"399101009", "LMO"}, {"R-102D0", "SIO"},  {"R-40AAA", "FB"},    {"R-1024B", "XCCM"}};
    for (const auto& [code, name] : codes) {
        if (codeValue == code)
            return name;
    }
    const std::string text = upper(trimmed(meaningOrTerm));
    if (text == "CRANIO-CAUDAL" || text == "CRANIOCAUDAL")
        return "CC";
    if (text == "MEDIO-LATERAL OBLIQUE" || text == "MEDIOLATERAL OBLIQUE")
        return "MLO";
    if (text == "MEDIO-LATERAL" || text == "MEDIOLATERAL")
        return "ML";
    if (text == "LATERO-MEDIAL" || text == "LATEROMEDIAL")
        return "LM";
    return text;
}

std::string notBreastWords(const std::string& text)
{
    std::vector<std::string> words(1);
    for (const unsigned char c : upper(text)) {
        if (std::isalnum(c))
            words.back().push_back(static_cast<char>(c));
        else if (!words.back().empty())
            words.emplace_back();
    }
    const auto has = [&](const char* word) { return std::find(words.begin(), words.end(), word) != words.end(); };
    const auto follows = [&](const char* first, const char* second) {
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            if (words[i] == first && words[i + 1] == second)
                return true;
        }
        return false;
    };
    const std::string recorded = trimmed(text);
    if (has("FLATFIELD") || follows("FLAT", "FIELD"))
        return "flat field: " + recorded;
    if (has("PHANTOM") || has("PMMA"))
        return "phantom: " + recorded;
    if (has("QC") || has("TEST") || has("CALIBRATION") || follows("QUALITY", "CONTROL"))
        return "test protocol: " + recorded;
    return {};
}

}  // namespace tolvan::audit
