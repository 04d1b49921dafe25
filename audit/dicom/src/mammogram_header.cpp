#include "tolvan/audit/mammogram_header.hpp"

#include "tolvan/audit/dicom_values.hpp"

#include <algorithm>
#include <cctype>

namespace tolvan::audit {
namespace {

constexpr const char* forPresentation = "1.2.840.10008.5.1.4.1.1.1.2";
constexpr const char* forProcessing = "1.2.840.10008.5.1.4.1.1.1.2.1";
constexpr const char* tomosynthesisClasses[] = {"1.2.840.10008.5.1.4.1.1.13.1.3",   // breast tomosynthesis
                                                "1.2.840.10008.5.1.4.1.1.13.1.4",   // breast projection, presentation
                                                "1.2.840.10008.5.1.4.1.1.13.1.5"};  // breast projection, processing

bool isTomosynthesisClass(const std::string& sopClass)
{
    return std::find(std::begin(tomosynthesisClasses), std::end(tomosynthesisClasses), sopClass) !=
        std::end(tomosynthesisClasses);
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The number before the first "%", or a text that is only a number (after a label and
// ":" or "="). Written out by hand: comments are free text of up to 10240 characters.
std::optional<double> percentIn(const std::string& text)
{
    const auto isNumberChar = [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == ',';
    };
    std::string number;
    const std::size_t percent = text.find('%');
    if (percent != std::string::npos) {
        std::size_t end = percent;
        while (end > 0 && text[end - 1] == ' ')
            --end;
        std::size_t begin = end;
        while (begin > 0 && isNumberChar(text[begin - 1]))
            --begin;
        number = text.substr(begin, end - begin);
    } else {
        const std::size_t label = text.find_last_of(":=");
        number = text.substr(label == std::string::npos ? 0 : label + 1);
        number.erase(0, number.find_first_not_of(' '));
        number.erase(number.find_last_not_of(' ') + 1);
        if (label != std::string::npos && !std::all_of(text.begin(), text.begin() + label, [](char c) {
                return std::isalpha(static_cast<unsigned char>(c)) || c == ' ';
            })) {
            return std::nullopt;
        }
    }
    if (number.empty() || !std::all_of(number.begin(), number.end(), isNumberChar))
        return std::nullopt;
    std::replace(number.begin(), number.end(), ',', '.');
    const auto value = parseNumber(number);
    if (!value || *value < 0 || *value > 100)
        return std::nullopt;
    return value;
}

// A 2D image computed from a sweep (imageType's GENERATED_2D, or a vendor's SYNTHESIZED):
// it had no exposure of its own.
bool isSynthesized2D(const std::string& imageType)
{
    std::size_t start = 0;
    while (start <= imageType.size()) {
        const std::size_t end = std::min(imageType.find('\\', start), imageType.size());
        const std::string value = imageType.substr(start, end - start);
        if (value == "GENERATED_2D" || value.rfind("SYNTHE", 0) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The sweep and the pulses of a tomosynthesis image's X-Ray 3D Acquisition Sequence: the
// scan arc, start angle and increment of its first item; each item's beam, one per
// source position where the unit lists them so.
void readAcquisitionSequence(DcmItem& header, RecordedExposure& e)
{
    DcmSequenceOfItems* sequence = nullptr;
    if (header.findAndGetSequence(DCM_XRay3DAcquisitionSequence, sequence).bad() || !sequence)
        return;
    const unsigned long items = std::min<unsigned long>(sequence->card(), 1000);
    e.sweep.acquisitionItems = static_cast<int>(items);
    for (unsigned long i = 0; i < items; ++i) {
        DcmItem* item = sequence->getItem(i);
        if (!item)
            continue;
        if (i == 0) {
            e.sweep.arcDeg = numberOf(*item, DCM_PrimaryPositionerScanArc);
            e.sweep.startAngleDeg = numberOf(*item, DCM_PrimaryPositionerScanStartAngle);
            e.sweep.incrementDeg = numberOf(*item, DCM_PrimaryPositionerIncrement);
        }
        RecordedPulse pulse{numberOf(*item, DCM_KVP), numberOf(*item, DCM_XRayTubeCurrentInmA),
                            numberOf(*item, DCM_ExposureTimeInms)};
        if (pulse.kv || pulse.tubeCurrentMa || pulse.widthMs)
            e.pulses.push_back(pulse);
    }
}

// Why the image is not of a breast, or "".
std::string notBreastReason(const HeaderElements& header, const RecordedExposure& e)
{
    if (textOf(header, DCM_QualityControlImage) == "YES")
        return "QualityControlImage YES";
    for (const std::string& text : {e.view, e.protocol, textOf(header, DCM_SeriesDescription)}) {
        if (const std::string reason = notBreastWords(text); !reason.empty())
            return reason;
    }
    return {};
}

}  // namespace

bool isMammogram(DcmItem& header)
{
    const std::string sopClass = textOf(header, DCM_SOPClassUID);
    return sopClass == forPresentation || sopClass == forProcessing || isTomosynthesisClass(sopClass) ||
        textOf(header, DCM_Modality) == "MG";
}

std::optional<double> glandularityInComment(const std::string& comment)
{
    if (lower(comment).find("fibroglandular") != std::string::npos)
        return std::nullopt;
    return percentIn(comment);
}

std::optional<double> fibroglandularShareInComment(const std::string& comment)
{
    if (lower(comment).find("fibroglandular") == std::string::npos)
        return std::nullopt;
    return percentIn(comment);
}

RecordedExposure readMammogramHeader(DcmItem& header, bool patientIdentification)
{
    const HeaderElements h(header);
    RecordedExposure e;
    e.source = RecordSource::Image;
    readSharedModules(h, patientIdentification, e);
    const std::string sopClass = textOf(h, DCM_SOPClassUID);
    const std::string imageType = textOf(h, DCM_ImageType);
    e.synthesized2D = isSynthesized2D(imageType);
    e.tomosynthesis =
        !e.synthesized2D && (isTomosynthesisClass(sopClass) || imageType.find("TOMO") != std::string::npos);
    e.imageIntent = textOf(h, DCM_PresentationIntentType);
    if (e.imageIntent.empty() && sopClass == forProcessing)
        e.imageIntent = "FOR PROCESSING";
    if (e.imageIntent.empty() && sopClass == forPresentation)
        e.imageIntent = "FOR PRESENTATION";
    e.eventUid = textOf(h, DCM_IrradiationEventUID);
    e.laterality = lateralityName("", textOf(h, DCM_ImageLaterality));
    if (e.laterality.empty())
        e.laterality = lateralityName("", textOf(h, DCM_Laterality));
    e.view = viewName("", textOf(h, DCM_ViewPosition));
    e.kv = numberOf(h, DCM_KVP);
    const std::string target = textOf(h, DCM_AnodeTargetMaterial);
    if (!target.empty())
        e.target = materialName("", target);
    const std::string materials = textOf(h, DCM_FilterMaterial);
    if (!materials.empty()) {
        unsigned long index = 0;
        std::size_t start = 0;
        while (start <= materials.size()) {
            const std::size_t end = std::min(materials.find('\\', start), materials.size());
            RecordedFilter filter;
            filter.material = materialName("", materials.substr(start, end - start));
            filter.thicknessMinMm = numberOf(h, DCM_FilterThicknessMinimum, index);
            filter.thicknessMaxMm = numberOf(h, DCM_FilterThicknessMaximum, index);
            if (!filter.material.empty())
                e.filters.push_back(filter);
            ++index;
            start = end + 1;
        }
    }
    e.hvlMm = numberOf(h, DCM_HalfValueLayer);
    e.thicknessMm = numberOf(h, DCM_BodyPartThickness);
    e.forceN = numberOf(h, DCM_CompressionForce);
    e.sidMm = numberOf(h, DCM_DistanceSourceToDetector);
    e.sourceToSupportMm = numberOf(h, DCM_DistanceSourceToPatient);
    e.primaryAngleDeg = numberOf(h, DCM_PositionerPrimaryAngle);
    e.detectorAngleDeg = numberOf(h, DCM_DetectorPrimaryAngle);
    readAcquisitionSequence(header, e);
    e.protocol = textOf(h, DCM_AcquisitionProtocolName);
    if (e.protocol.empty())
        e.protocol = textOf(h, DCM_ProtocolName);
    e.kermaMGy = numberOf(h, DCM_EntranceDoseInmGy);
    if (e.kermaMGy)
        e.kermaAt = KermaReference::UpperSurface;
    if (const auto organDoseDGy = numberOf(h, DCM_OrganDose))
        e.unitAgdMGy = *organDoseDGy * 100.0;
    e.doseComment = textOf(h, DCM_CommentsOnRadiationDose);
    e.percentFibroglandular = fibroglandularShareInComment(e.doseComment);
    e.notBreastReason = notBreastReason(h, e);
    return e;
}

}  // namespace tolvan::audit
