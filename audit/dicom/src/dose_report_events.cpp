#include "tolvan/audit/dose_report_events.hpp"

#include "tolvan/audit/dicom_values.hpp"
#include "tolvan/audit/mammogram_header.hpp"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcsequen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>

namespace tolvan::audit {
namespace {

// A code of the report: its value and its meaning.
struct Coded {
    std::string value, meaning;
    const std::string& getCodeValue() const { return value; }
    const std::string& getCodeMeaning() const { return meaning; }
};

// The sequence among the item's elements, or none (absent, or not coded as a sequence).
DcmSequenceOfItems* asSequence(DcmElement* element)
{
    return element && element->ident() == EVR_SQ ? static_cast<DcmSequenceOfItems*>(element) : nullptr;
}

// The first item of a sequence, or none.
DcmItem* firstItem(DcmSequenceOfItems* sequence)
{
    return sequence && sequence->card() > 0 ? sequence->getItem(0) : nullptr;
}

// The code in the first item of a code sequence. Its elements are looked at once each
// instead of being searched for tag by tag: every content item has one or two codes.
Coded codeIn(DcmSequenceOfItems* sequence)
{
    DcmItem* code = firstItem(sequence);
    if (!code)
        return {};
    DcmElement *value = nullptr, *longValue = nullptr, *meaning = nullptr;
    for (DcmObject* object = code->nextInContainer(nullptr); object; object = code->nextInContainer(object)) {
        const DcmTagKey tag = object->getTag();
        if (tag == DCM_CodeValue)
            value = static_cast<DcmElement*>(object);
        else if (tag == DCM_LongCodeValue)
            longValue = static_cast<DcmElement*>(object);
        else if (tag == DCM_CodeMeaning)
            meaning = static_cast<DcmElement*>(object);
    }
    std::string text = textOf(value);
    if (text.empty())
        text = textOf(longValue);
    return {text, textOf(meaning)};
}

// One content item of the report, read straight from its dataset item: the walk needs its
// value type, its concept name and its value, not the whole document that a structured-report
// library would first build and check (which costs more than reading the file). The item's
// elements are gathered in one pass over them.
struct ContentItem {
    std::string valueType;  // CONTAINER, NUM, CODE, TEXT, UIDREF, DATETIME, ...
    Coded name;
    DcmSequenceOfItems* children = nullptr;     // Content Sequence
    DcmSequenceOfItems* conceptCode = nullptr;  // the value of a CODE item
    DcmSequenceOfItems* measured = nullptr;     // the value of a NUM item
    // The value of a TEXT, UIDREF, DATETIME, DATE or TIME item, in this order of preference.
    DcmElement* texts[5] = {};

    explicit ContentItem(DcmItem& item)
    {
        static const DcmTagKey textTags[] = {DCM_TextValue, DCM_UID, DCM_DateTime, DCM_Date, DCM_Time};
        DcmElement* valueTypeElement = nullptr;
        DcmSequenceOfItems* conceptName = nullptr;
        for (DcmObject* object = item.nextInContainer(nullptr); object; object = item.nextInContainer(object)) {
            DcmElement* element = static_cast<DcmElement*>(object);
            const DcmTagKey tag = object->getTag();
            if (tag == DCM_ValueType)
                valueTypeElement = element;
            else if (tag == DCM_ConceptNameCodeSequence)
                conceptName = asSequence(element);
            else if (tag == DCM_ContentSequence)
                children = asSequence(element);
            else if (tag == DCM_ConceptCodeSequence)
                conceptCode = asSequence(element);
            else if (tag == DCM_MeasuredValueSequence)
                measured = asSequence(element);
            else {
                for (std::size_t i = 0; i < std::size(textTags); ++i) {
                    if (tag == textTags[i])
                        texts[i] = element;
                }
            }
        }
        valueType = textOf(valueTypeElement);
        name = codeIn(conceptName);
    }
    const Coded& getConceptName() const { return name; }
    bool isContainer() const { return valueType == "CONTAINER"; }
    // The text of a TEXT, UIDREF, DATETIME, DATE or TIME item.
    std::string getStringValue() const
    {
        for (DcmElement* element : texts) {
            std::string text = textOf(element);
            if (!text.empty())
                return text;
        }
        return {};
    }
    Coded getCodeValue() const { return codeIn(conceptCode); }
};

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A name is known by its DCM code; a vendor that writes another scheme or only the
// meaning is still understood by the meaning.
bool is(const Coded& name, const char* dcmCode, const char* meaning)
{
    if (name.getCodeValue() == dcmCode)
        return true;
    // Compared letter by letter: a content item is asked about some thirty names.
    const std::string& recorded = name.getCodeMeaning();
    if (recorded.size() != std::strlen(meaning))
        return false;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(recorded[i])) !=
            std::tolower(static_cast<unsigned char>(meaning[i])))
            return false;
    }
    return true;
}

// The number in mm, kV, mGy or degrees; centimetres and Gy are converted.
std::optional<double> measured(const ContentItem& item)
{
    if (item.valueType != "NUM")
        return std::nullopt;
    DcmItem* measured = firstItem(item.measured);
    if (!measured)
        return std::nullopt;
    DcmElement* numeric = nullptr;
    DcmSequenceOfItems* units = nullptr;
    for (DcmObject* object = measured->nextInContainer(nullptr); object; object = measured->nextInContainer(object)) {
        const DcmTagKey tag = object->getTag();
        if (tag == DCM_NumericValue)
            numeric = static_cast<DcmElement*>(object);
        else if (tag == DCM_MeasurementUnitsCodeSequence)
            units = asSequence(static_cast<DcmElement*>(object));
    }
    auto number = parseNumber(textOf(numeric));
    if (!number)
        return std::nullopt;
    const std::string unit = codeIn(units).value;
    if (unit == "cm")
        *number *= 10.0;
    if (unit == "Gy")
        *number *= 1000.0;
    if (unit == "dGy")
        *number *= 100.0;
    return number;
}

std::string codeOrText(const ContentItem& item, std::string* code = nullptr)
{
    if (item.valueType == "CODE") {
        const Coded value = item.getCodeValue();
        if (code)
            *code = value.value;
        return value.meaning;
    }
    return item.getStringValue();
}

// What the walk through the tree is filling in.
struct Walk {
    FileReading& reading;
    std::deque<RecordedExposure> events;  // a deque: the event being filled keeps its place
    const RecordedExposure& shared;       // equipment, study, date of the document
    RecordedExposure* event = nullptr;
    RecordedFilter* filter = nullptr;
    AccumulatedDose* accumulated = nullptr;
    bool inAccumulated = false;
    std::string accumulatedLaterality;  // a laterality before the accumulated dose it qualifies
    // The event's per-pulse items so far (a report repeats KVP, X-Ray Tube Current and
    // Pulse Width once per pulse, in pulse order).
    std::size_t kvItems = 0, currentItems = 0, widthItems = 0;
};

// The pulse `index` of the event, added as the items come.
RecordedPulse& pulseAt(RecordedExposure& e, std::size_t index)
{
    if (e.pulses.size() <= index)
        e.pulses.resize(index + 1);
    return e.pulses[index];
}

// At most this many pulses are kept per event: a malformed report cannot grow a row
// without bound.
constexpr std::size_t mostPulses = 1000;

// A phantom as the target region (113681, DCM "Phantom"), or a protocol or view text that
// names a test: the exposure is not of a breast.
std::string notBreastIn(const std::string& code, const std::string& text)
{
    if (code == "113681")
        return "target region: Phantom";
    return notBreastWords(text);
}

void readEventItem(Walk& walk, const ContentItem& item)
{
    RecordedExposure& e = *walk.event;
    const Coded& name = item.getConceptName();
    std::string code;
    if (walk.filter) {
        if (is(name, "113757", "X-Ray Filter Material")) {
            const std::string meaning = codeOrText(item, &code);
            walk.filter->material = materialName(code, meaning);
        } else if (is(name, "113758", "X-Ray Filter Thickness Minimum")) {
            walk.filter->thicknessMinMm = measured(item);
        } else if (is(name, "113773", "X-Ray Filter Thickness Maximum")) {
            walk.filter->thicknessMaxMm = measured(item);
        }
        return;
    }
    if (is(name, "113769", "Irradiation Event UID")) {
        e.eventUid = item.getStringValue();
    } else if (is(name, "111526", "DateTime Started")) {
        const std::string dateTime = item.getStringValue();
        e.date = dateTime.substr(0, 8);
        e.time = dateTime.size() > 8 ? dateTime.substr(8) : "";
    } else if (is(name, "113721", "Irradiation Event Type")) {
        const std::string meaning = lower(codeOrText(item, &code));
        e.rotational = code == "113613" || meaning.find("rotational") != std::string::npos;
    } else if (is(name, "113733", "KVP")) {
        const auto kv = measured(item);
        if (!e.kv)
            e.kv = kv;
        if (walk.kvItems < mostPulses)
            pulseAt(e, walk.kvItems++).kv = kv;
    } else if (is(name, "113734", "X-Ray Tube Current")) {
        if (walk.currentItems < mostPulses)
            pulseAt(e, walk.currentItems++).tubeCurrentMa = measured(item);
    } else if (is(name, "113793", "Pulse Width")) {
        if (walk.widthItems < mostPulses)
            pulseAt(e, walk.widthItems++).widthMs = measured(item);
    } else if (is(name, "113768", "Number of Pulses")) {
        const auto pulses = measured(item);
        if (pulses && *pulses >= 1 && *pulses <= mostPulses)
            e.sweep.pulses = static_cast<int>(std::lround(*pulses));
    } else if (is(name, "113739", "Positioner Primary End Angle")) {
        e.sweep.endAngleDeg = measured(item);
    } else if (is(name, "125203", "Acquisition Protocol")) {
        e.protocol = codeOrText(item, &code);
        if (e.notBreastReason.empty())
            e.notBreastReason = notBreastIn(code, e.protocol);
    } else if (is(name, "123014", "Target Region")) {
        const std::string meaning = codeOrText(item, &code);
        if (e.notBreastReason.empty() && (code == "113681" || lower(meaning).find("phantom") != std::string::npos))
            e.notBreastReason = notBreastIn("113681", meaning);
    } else if (is(name, "111632", "Anode Target Material")) {
        const std::string meaning = codeOrText(item, &code);
        e.target = materialName(code, meaning);
    } else if (is(name, "111633", "Compression Thickness")) {
        e.thicknessMm = measured(item);
    } else if (is(name, "111647", "Compression Force")) {
        e.forceN = measured(item);
    } else if (is(name, "111636", "Entrance Exposure at RP")) {
        e.kermaMGy = measured(item);
        if (e.kermaAt == KermaReference::None)
            e.kermaAt = KermaReference::Unknown;
    } else if (is(name, "113780", "Reference Point Definition")) {
        const std::string meaning = codeOrText(item, &code);
        e.referencePointText = meaning;
        const bool breast42 = code == "113865" || lower(meaning).find("4.2 cm breast") != std::string::npos;
        const bool surface = code == "113964" || lower(meaning) == "at surface of patient";
        e.kermaAt = breast42 ? KermaReference::Breast42mm
            : surface        ? KermaReference::PatientSurface
                             : KermaReference::Unknown;
    } else if (is(name, "113737", "Distance Source to Reference Point")) {
        e.sourceToReferenceMm = measured(item);
    } else if (is(name, "111634", "Half Value Layer")) {
        e.hvlMm = measured(item);
    } else if (is(name, "111631", "Average Glandular Dose")) {
        e.unitAgdMGy = measured(item);
    } else if (is(name, "112011", "Positioner Primary Angle")) {
        e.primaryAngleDeg = measured(item);
    } else if (is(name, "111031", "Image View")) {
        const std::string meaning = codeOrText(item, &code);
        e.view = viewName(code, meaning);
        if (e.notBreastReason.empty())
            e.notBreastReason = notBreastIn(code, meaning);
    } else if (is(name, "G-C171", "Laterality") || name.getCodeValue() == "272741003") {
        const std::string meaning = codeOrText(item, &code);
        if (e.laterality.empty())
            e.laterality = lateralityName(code, meaning);
    } else if (is(name, "113750", "Distance Source to Detector")) {
        e.sidMm = measured(item);
    } else if (lower(name.getCodeMeaning()).find("fibroglandular") != std::string::npos) {
        e.percentFibroglandular = measured(item);
    } else if (is(name, "121106", "Comment") && e.doseComment.empty()) {
        e.doseComment = item.getStringValue();
    }
}

void readAccumulatedItem(Walk& walk, const ContentItem& item)
{
    const Coded& name = item.getConceptName();
    std::string code;
    if (is(name, "111637", "Accumulated Average Glandular Dose")) {
        walk.accumulated = nullptr;
        if (const auto dose = measured(item)) {
            walk.reading.accumulated.push_back({walk.shared.studyInstanceUid, walk.accumulatedLaterality, *dose});
            walk.accumulated = &walk.reading.accumulated.back();
        }
    } else if (is(name, "G-C171", "Laterality") || name.getCodeValue() == "272741003") {
        const std::string meaning = codeOrText(item, &code);
        const std::string name = lateralityName(code, meaning);
        // A laterality below the dose qualifies that dose; one before it, the next dose.
        if (walk.accumulated && walk.accumulated->laterality.empty()) {
            walk.accumulated->laterality = name;
        } else {
            walk.accumulatedLaterality = name;
        }
    }
}

// Reports nest a few levels deep; a deeper tree is a malformed one, not read further.
constexpr int deepestNesting = 64;

void visit(DcmSequenceOfItems* children, Walk& walk, int depth = 0)
{
    if (depth > deepestNesting || !children)
        return;
    for (unsigned long i = 0; i < children->card(); ++i) {
        DcmItem* child = children->getItem(i);
        if (!child)
            continue;
        const ContentItem item(*child);
        const Coded& name = item.getConceptName();
        const bool container = item.isContainer();
        if (container && is(name, "113706", "Irradiation Event X-Ray Data")) {
            RecordedExposure event = walk.shared;
            event.source = RecordSource::Report;
            walk.events.push_back(event);
            walk.event = &walk.events.back();
            walk.kvItems = walk.currentItems = walk.widthItems = 0;
            visit(item.children, walk, depth + 1);
            walk.event = nullptr;
        } else if (container && walk.event && is(name, "113771", "X-Ray Filters")) {
            walk.event->filters.push_back({});
            walk.filter = &walk.event->filters.back();
            visit(item.children, walk, depth + 1);
            if (walk.filter->material.empty())
                walk.event->filters.pop_back();
            walk.filter = nullptr;
        } else if (container && is(name, "113702", "Accumulated X-Ray Dose Data")) {
            walk.inAccumulated = true;
            visit(item.children, walk, depth + 1);
            walk.inAccumulated = false;
            walk.accumulated = nullptr;
            walk.accumulatedLaterality.clear();
        } else {
            if (walk.event) {
                readEventItem(walk, item);
            } else if (walk.inAccumulated) {
                readAccumulatedItem(walk, item);
            }
            // Modifiers (a laterality under an anatomy, under an accumulated dose).
            RecordedFilter* filter = walk.filter;
            visit(item.children, walk, depth + 1);
            walk.filter = filter;
        }
    }
}

}  // namespace

bool isDoseReport(DcmItem& dataset)
{
    DcmItem* title = nullptr;
    if (dataset.findAndGetSequenceItem(DCM_ConceptNameCodeSequence, title, 0).bad() || !title)
        return false;
    return textOf(*title, DCM_CodeValue) == "113701";
}

void readDoseReport(DcmItem& dataset, bool patientIdentification, FileReading& reading)
{
    // Vendors' reports break the templates' rules in small ways (an unknown relationship,
    // a value that is not quite valid); they are read as far as their content allows: an
    // item without the value the walk looks for is passed over.
    RecordedExposure shared;
    readSharedModules(dataset, patientIdentification, shared);
    Walk walk{reading, {}, shared, nullptr, nullptr, nullptr, false, {}, 0, 0, 0};
    DcmSequenceOfItems* content = nullptr;
    if (dataset.findAndGetSequence(DCM_ContentSequence, content).good())
        visit(content, walk);
    reading.exposures.insert(reading.exposures.end(), walk.events.begin(), walk.events.end());
}

}  // namespace tolvan::audit
