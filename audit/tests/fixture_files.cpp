#include "fixture_files.hpp"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"
#include "dcmtk/dcmsr/dsrdoc.h"
#include "dcmtk/oflog/oflog.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace tolvan::audit::testing {
namespace {

std::string text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

void put(DcmItem& item, const DcmTagKey& tag, const std::string& value)
{
    if (!value.empty())
        item.putAndInsertString(tag, value.c_str());
}

void put(DcmItem& item, const DcmTagKey& tag, const std::optional<double>& value)
{
    if (value)
        item.putAndInsertString(tag, text(*value).c_str());
}

void check(const OFCondition& condition, const char* what)
{
    if (condition.bad())
        throw std::runtime_error(std::string(what) + ": " + condition.text());
}

// Builds the content tree below the cursor: each leaf is added and the cursor goes back up.
class Content {
public:
    explicit Content(DSRDocumentTree& tree) : tree_(tree) { }
    void open(const DSRCodedEntryValue& name) { add(DSRTypes::VT_Container, name); }
    void close() { tree_.goUp(); }
    void number(const DSRCodedEntryValue& name, double value, const char* unit)
    {
        add(DSRTypes::VT_Num, name);
        check(tree_.getCurrentContentItem().setNumericValue(
                  DSRNumericMeasurementValue(text(value).c_str(), DSRCodedEntryValue(unit, "UCUM", unit)), OFFalse),
              "numeric value");
        tree_.goUp();
    }
    void number(const DSRCodedEntryValue& name, const std::optional<double>& value, const char* unit)
    {
        if (value)
            number(name, *value, unit);
    }
    void code(const DSRCodedEntryValue& name, const DSRCodedEntryValue& value, bool stay = false)
    {
        add(DSRTypes::VT_Code, name);
        check(tree_.getCurrentContentItem().setCodeValue(value, OFFalse), "code value");
        if (!stay)
            tree_.goUp();
    }
    void string(DSRTypes::E_ValueType type, const DSRCodedEntryValue& name, const std::string& value)
    {
        if (value.empty())
            return;
        add(type, name);
        check(tree_.getCurrentContentItem().setStringValue(value.c_str(), OFFalse), "string value");
        tree_.goUp();
    }

private:
    void add(DSRTypes::E_ValueType type, const DSRCodedEntryValue& name)
    {
        const DSRTypes::E_RelationshipType relation =
            tree_.getCurrentContentItem().getValueType() == DSRTypes::VT_Container ? DSRTypes::RT_contains
                                                                                   : DSRTypes::RT_hasConceptMod;
        if (tree_.addContentItem(relation, type, DSRTypes::AM_belowCurrent) == 0) {
            throw std::runtime_error("cannot add " + std::string(name.getCodeMeaning().c_str()));
        }
        check(tree_.getCurrentContentItem().setConceptName(name, OFFalse), "name name");
    }
    DSRDocumentTree& tree_;
};

DSRCodedEntryValue dcm(const char* code, const char* meaning)
{
    return DSRCodedEntryValue(code, "DCM", meaning);
}

// A filter material as a coded entry: the SRT code of a known material, else a private one.
DSRCodedEntryValue material(const std::string& meaning)
{
    static const std::pair<const char*, const char*> codes[] = {{"Molybdenum", "C-150F9"}, {"Rhodium", "C-167F9"},
                                                                {"Silver", "C-137F9"},     {"Aluminum", "C-120F9"},
                                                                {"Tungsten", "C-164F9"},   {"Copper", "C-127F9"}};
    for (const auto& [word, code] : codes) {
        if (meaning.rfind(word, 0) == 0)
            return DSRCodedEntryValue(code, "SRT", meaning.c_str());
    }
    return DSRCodedEntryValue("TEST-1", "99TEST", meaning.c_str());
}

DSRCodedEntryValue laterality(const std::string& side, const std::string& scheme)
{
    const bool right = side == "R";
    if (scheme == "SCT")
        return DSRCodedEntryValue(right ? "24028007" : "7771000", "SCT", right ? "Right" : "Left");
    return DSRCodedEntryValue(right ? "G-A100" : "G-A101", "SRT", right ? "Right" : "Left");
}

// A breast as accumulated doses code it: the breast itself (T-04030 "Left breast"), or both.
DSRCodedEntryValue accumulatedLaterality(const std::string& side, const std::string& scheme)
{
    if (scheme == "BREAST") {
        return side == "R" ? DSRCodedEntryValue("T-04020", "SRT", "Right breast")
                           : DSRCodedEntryValue("T-04030", "SRT", "Left breast");
    }
    if (scheme == "BOTH")
        return DSRCodedEntryValue("63762007", "SCT", "Both breasts");
    return laterality(side, scheme);
}

// The reference point's coded meaning.
DSRCodedEntryValue referencePoint(const std::string& code)
{
    if (code == "113964")
        return dcm("113964", "At Surface of Patient");
    return dcm(code.c_str(), "Entrance exposure to a 4.2 cm breast thickness");
}

DSRCodedEntryValue lateralityConcept(const std::string& scheme)
{
    return scheme == "SCT" ? DSRCodedEntryValue("272741003", "SCT", "Laterality")
                           : DSRCodedEntryValue("G-C171", "SRT", "Laterality");
}

}  // namespace

void writeMammogram(const std::filesystem::path& file, const MammogramFixture& f)
{
    DcmFileFormat format;
    DcmDataset& d = *format.getDataset();
    put(d, DCM_SOPClassUID, f.sopClass);
    put(d, DCM_SOPInstanceUID, f.sop);
    put(d, DCM_StudyInstanceUID, f.study);
    put(d, DCM_SeriesInstanceUID, f.study + ".1");
    put(d, DCM_Modality, std::string("MG"));
    put(d, DCM_ImageType, f.imageType);
    put(d, DCM_PresentationIntentType, f.intent);
    put(d, DCM_IrradiationEventUID, f.eventUid);
    put(d, DCM_Manufacturer, f.manufacturer);
    put(d, DCM_ManufacturerModelName, f.model);
    put(d, DCM_DeviceSerialNumber, f.serial);
    put(d, DCM_AcquisitionDate, f.date);
    put(d, DCM_AcquisitionTime, f.time);
    put(d, DCM_ImageLaterality, f.laterality);
    put(d, DCM_ViewPosition, f.view);
    put(d, DCM_KVP, f.kv);
    put(d, DCM_AnodeTargetMaterial, f.target);
    std::string materials, minimum, maximum;
    // Multiple values, backslashes between them.
    const auto append = [](std::string& values, const std::string& value) {
        if (!values.empty())
            values.push_back('\\');
        values.append(value);
    };
    for (const auto& filter : f.filters) {
        append(materials, filter.material);
        if (filter.minMm)
            append(minimum, text(*filter.minMm));
        if (filter.maxMm)
            append(maximum, text(*filter.maxMm));
    }
    put(d, DCM_FilterMaterial, materials);
    put(d, DCM_FilterThicknessMinimum, minimum);
    put(d, DCM_FilterThicknessMaximum, maximum);
    put(d, DCM_BodyPartThickness, f.thicknessMm);
    put(d, DCM_CompressionForce, f.forceN);
    put(d, DCM_DistanceSourceToDetector, f.sidMm);
    put(d, DCM_DistanceSourceToPatient, f.sourceToPatientMm);
    put(d, DCM_EntranceDoseInmGy, f.entranceDoseMGy);
    put(d, DCM_OrganDose, f.organDoseDGy);
    put(d, DCM_HalfValueLayer, f.hvlMm);
    put(d, DCM_CommentsOnRadiationDose, f.comment);
    put(d, DCM_QualityControlImage, f.qualityControl);
    put(d, DCM_ProtocolName, f.protocol);
    put(d, DCM_PositionerPrimaryAngle, f.primaryAngleDeg);
    put(d, DCM_DetectorPrimaryAngle, f.detectorAngleDeg);
    if (f.acquisition) {
        for (std::size_t i = 0; i < std::max<std::size_t>(1, f.acquisition->items.size()); ++i) {
            DcmItem* item = nullptr;
            check(d.findOrCreateSequenceItem(DCM_XRay3DAcquisitionSequence, item, -2), "acquisition item");
            if (i == 0) {
                put(*item, DCM_PrimaryPositionerScanArc, f.acquisition->arcDeg);
                put(*item, DCM_PrimaryPositionerScanStartAngle, f.acquisition->startAngleDeg);
                put(*item, DCM_PrimaryPositionerIncrement, f.acquisition->incrementDeg);
            }
            if (i < f.acquisition->items.size()) {
                const PulseFixture& p = f.acquisition->items[i];
                put(*item, DCM_KVP, p.kv);
                put(*item, DCM_XRayTubeCurrentInmA, p.tubeCurrentMa);
                put(*item, DCM_ExposureTimeInms, p.widthMs);
            }
        }
    }
    put(d, DCM_PatientName, f.patientName);
    put(d, DCM_PatientID, f.patientId);
    put(d, DCM_PatientBirthDate, f.birthDate);
    d.putAndInsertUint16(DCM_Rows, 2);
    d.putAndInsertUint16(DCM_Columns, 2);
    d.putAndInsertUint16(DCM_BitsAllocated, 16);
    d.putAndInsertUint16(DCM_BitsStored, 12);
    d.putAndInsertUint16(DCM_HighBit, 11);
    d.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    put(d, DCM_PhotometricInterpretation, std::string("MONOCHROME2"));
    const Uint16 pixels[4] = {1, 2, 3, 4};
    d.putAndInsertUint16Array(DCM_PixelData, pixels, 4);
    check(format.saveFile(file.c_str(), EXS_LittleEndianExplicit), "saving the mammogram");
}

void writeDoseReport(const std::filesystem::path& file, const ReportFixture& f)
{
    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    DSRDocument document(DSRTypes::DT_XRayRadiationDoseSR);
    DSRDocumentTree& tree = document.getTree();
    if (tree.addContentItem(DSRTypes::RT_isRoot, DSRTypes::VT_Container) == 0)
        throw std::runtime_error("root");
    check(tree.getCurrentContentItem().setConceptName(dcm("113701", "X-Ray Radiation Dose Report"), OFFalse), "title");
    Content content(tree);
    if (!f.accumulated.empty()) {
        content.open(dcm("113702", "Accumulated X-Ray Dose Data"));
        for (const auto& a : f.accumulated) {
            content.number(dcm("111637", "Accumulated Average Glandular Dose"), a.agdMGy, "mGy");
            // The laterality qualifies the dose just written: walk back down to it.
            tree.gotoChild();
            while (tree.gotoNext()) { }
            content.code(lateralityConcept("SRT"), accumulatedLaterality(a.laterality, a.scheme));
            tree.goUp();
        }
        content.close();
    }
    for (const ReportEventFixture& e : f.events) {
        content.open(dcm("113706", "Irradiation Event X-Ray Data"));
        content.string(DSRTypes::VT_UIDRef, dcm("113769", "Irradiation Event UID"), e.eventUid);
        content.string(DSRTypes::VT_DateTime, dcm("111526", "DateTime Started"), e.dateTime);
        content.code(dcm("113721", "Irradiation Event Type"),
                     e.rotational ? dcm("113613", "Rotational Acquisition") : dcm("113611", "Stationary Acquisition"));
        content.code(DSRCodedEntryValue("T-04000", "SRT", "Breast"), DSRCodedEntryValue("T-04000", "SRT", "Breast"),
                     true);
        content.code(lateralityConcept(e.lateralityScheme), laterality(e.laterality, e.lateralityScheme));
        tree.goUp();
        if (!e.viewCode.empty()) {
            content.code(dcm("111031", "Image View"),
                         DSRCodedEntryValue(e.viewCode.c_str(), "SRT", e.viewMeaning.c_str()));
        }
        if (e.pulses.empty())
            content.number(dcm("113733", "KVP"), e.kv, "kV");
        for (const PulseFixture& p : e.pulses)
            content.number(dcm("113733", "KVP"), p.kv, "kV");
        for (const PulseFixture& p : e.pulses)
            content.number(dcm("113734", "X-Ray Tube Current"), p.tubeCurrentMa, "mA");
        for (const PulseFixture& p : e.pulses)
            content.number(dcm("113793", "Pulse Width"), p.widthMs, "ms");
        content.number(dcm("112011", "Positioner Primary Angle"), e.primaryAngleDeg, "deg");
        content.number(dcm("113739", "Positioner Primary End Angle"), e.endAngleDeg, "deg");
        if (e.numberOfPulses)
            content.number(dcm("113768", "Number of Pulses"), *e.numberOfPulses, "{pulses}");
        content.string(DSRTypes::VT_Text, dcm("125203", "Acquisition Protocol"), e.protocol);
        if (!e.targetMeaning.empty()) {
            content.code(dcm("111632", "Anode Target Material"), material(e.targetMeaning));
        }
        for (const auto& filter : e.filters) {
            content.open(dcm("113771", "X-Ray Filters"));
            content.code(dcm("113757", "X-Ray Filter Material"), material(filter.material));
            content.number(dcm("113758", "X-Ray Filter Thickness Minimum"), filter.minMm, "mm");
            content.number(dcm("113773", "X-Ray Filter Thickness Maximum"), filter.maxMm, "mm");
            content.close();
        }
        content.number(dcm("111633", "Compression Thickness"), e.thicknessMm, "mm");
        content.number(dcm("111636", "Entrance Exposure at RP"), e.entranceExposureMGy, "mGy");
        if (!e.referencePointCode.empty()) {
            content.code(dcm("113780", "Reference Point Definition"), referencePoint(e.referencePointCode));
        } else if (!e.referencePointText.empty()) {
            content.string(DSRTypes::VT_Text, dcm("113780", "Reference Point Definition"), e.referencePointText);
        }
        content.number(dcm("113737", "Distance Source to Reference Point"), e.sourceToReferenceMm, "mm");
        content.number(dcm("113750", "Distance Source to Detector"), e.sidMm, "mm");
        content.number(dcm("111634", "Half Value Layer"), e.hvlMm, "mm");
        content.number(dcm("111631", "Average Glandular Dose"), e.agdMGy, "mGy");
        // Density software's share of dense tissue, under a private code: found by its meaning.
        content.number(DSRCodedEntryValue("TEST-2", "99TEST", "Percent Fibroglandular Tissue"), e.percentFibroglandular,
                       "%");
        content.close();
    }
    check(document.setManufacturer(f.manufacturer.c_str()), "manufacturer");
    check(document.setManufacturerModelName(f.model.c_str()), "model");
    check(document.setDeviceSerialNumber(f.serial.c_str()), "serial number");
    check(document.setSoftwareVersions("1.0"), "software versions");
    check(document.completeDocument(), "completing the report");
    DcmFileFormat format;
    DcmDataset& d = *format.getDataset();
    check(document.write(d), "writing the report");
    put(d, DCM_SOPInstanceUID, f.sop);
    put(d, DCM_StudyInstanceUID, f.study);
    put(d, DCM_Manufacturer, f.manufacturer);
    put(d, DCM_ManufacturerModelName, f.model);
    put(d, DCM_DeviceSerialNumber, f.serial);
    put(d, DCM_PatientName, f.patientName);
    put(d, DCM_PatientID, f.patientId);
    put(d, DCM_PatientBirthDate, f.birthDate);
    check(format.saveFile(file.c_str(), EXS_LittleEndianExplicit), "saving the report");
}

}  // namespace tolvan::audit::testing
