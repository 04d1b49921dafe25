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

namespace audit {
namespace {

// A code of the report: its value and its meaning.
struct Coded {
    std::string Value, Meaning;
    const std::string& getCodeValue() const { return Value; }
    const std::string& getCodeMeaning() const { return Meaning; }
};

// The sequence among the item's elements, or none (absent, or not coded as a sequence).
DcmSequenceOfItems* AsSequence(DcmElement* element)
{
    return element && element->ident() == EVR_SQ ? static_cast<DcmSequenceOfItems*>(element) : nullptr;
}

// The first item of a sequence, or none.
DcmItem* FirstItem(DcmSequenceOfItems* sequence)
{
    return sequence && sequence->card() > 0 ? sequence->getItem(0) : nullptr;
}

// The code in the first item of a code sequence. Its elements are looked at once each
// instead of being searched for tag by tag: every content item has one or two codes.
Coded CodeIn(DcmSequenceOfItems* sequence)
{
    DcmItem* code = FirstItem(sequence);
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
    std::string text = TextOf(value);
    if (text.empty())
        text = TextOf(longValue);
    return {text, TextOf(meaning)};
}

// One content item of the report, read straight from its dataset item: the walk needs its
// value type, its concept name and its value, not the whole document that a structured-report
// library would first build and check (which costs more than reading the file). The item's
// elements are gathered in one pass over them.
struct ContentItem {
    std::string ValueType;  // CONTAINER, NUM, CODE, TEXT, UIDREF, DATETIME, ...
    Coded Name;
    DcmSequenceOfItems* Children = nullptr;     // Content Sequence
    DcmSequenceOfItems* ConceptCode = nullptr;  // the value of a CODE item
    DcmSequenceOfItems* Measured = nullptr;     // the value of a NUM item
    // The value of a TEXT, UIDREF, DATETIME, DATE or TIME item, in this order of preference.
    DcmElement* Texts[5] = {};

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
                conceptName = AsSequence(element);
            else if (tag == DCM_ContentSequence)
                Children = AsSequence(element);
            else if (tag == DCM_ConceptCodeSequence)
                ConceptCode = AsSequence(element);
            else if (tag == DCM_MeasuredValueSequence)
                Measured = AsSequence(element);
            else {
                for (std::size_t i = 0; i < std::size(textTags); ++i) {
                    if (tag == textTags[i])
                        Texts[i] = element;
                }
            }
        }
        ValueType = TextOf(valueTypeElement);
        Name = CodeIn(conceptName);
    }
    const Coded& getConceptName() const { return Name; }
    bool IsContainer() const { return ValueType == "CONTAINER"; }
    // The text of a TEXT, UIDREF, DATETIME, DATE or TIME item.
    std::string getStringValue() const
    {
        for (DcmElement* element : Texts) {
            std::string text = TextOf(element);
            if (!text.empty())
                return text;
        }
        return {};
    }
    Coded getCodeValue() const { return CodeIn(ConceptCode); }
};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A name is known by its DCM code; a vendor that writes another scheme or only the
// meaning is still understood by the meaning.
bool Is(const Coded& name, const char* dcmCode, const char* meaning)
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
std::optional<double> Measured(const ContentItem& item)
{
    if (item.ValueType != "NUM")
        return std::nullopt;
    DcmItem* measured = FirstItem(item.Measured);
    if (!measured)
        return std::nullopt;
    DcmElement* numeric = nullptr;
    DcmSequenceOfItems* units = nullptr;
    for (DcmObject* object = measured->nextInContainer(nullptr); object; object = measured->nextInContainer(object)) {
        const DcmTagKey tag = object->getTag();
        if (tag == DCM_NumericValue)
            numeric = static_cast<DcmElement*>(object);
        else if (tag == DCM_MeasurementUnitsCodeSequence)
            units = AsSequence(static_cast<DcmElement*>(object));
    }
    auto number = ParseNumber(TextOf(numeric));
    if (!number)
        return std::nullopt;
    const std::string unit = CodeIn(units).Value;
    if (unit == "cm")
        *number *= 10.0;
    if (unit == "Gy")
        *number *= 1000.0;
    if (unit == "dGy")
        *number *= 100.0;
    return number;
}

std::string CodeOrText(const ContentItem& item, std::string* code = nullptr)
{
    if (item.ValueType == "CODE") {
        const Coded value = item.getCodeValue();
        if (code)
            *code = value.Value;
        return value.Meaning;
    }
    return item.getStringValue();
}

// What the walk through the tree is filling in.
struct Walk {
    FileReading& Reading;
    std::deque<RecordedExposure> Events;  // a deque: the event being filled keeps its place
    const RecordedExposure& Shared;       // equipment, study, date of the document
    RecordedExposure* Event = nullptr;
    RecordedFilter* Filter = nullptr;
    AccumulatedDose* Accumulated = nullptr;
    bool InAccumulated = false;
    std::string AccumulatedLaterality;  // a laterality before the accumulated dose it qualifies
    // The event's per-pulse items so far (a report repeats KVP, X-Ray Tube Current and
    // Pulse Width once per pulse, in pulse order).
    std::size_t KvItems = 0, CurrentItems = 0, WidthItems = 0;
};

// The pulse `index` of the event, added as the items come.
RecordedPulse& PulseAt(RecordedExposure& e, std::size_t index)
{
    if (e.Pulses.size() <= index)
        e.Pulses.resize(index + 1);
    return e.Pulses[index];
}

// At most this many pulses are kept per event: a malformed report cannot grow a row
// without bound.
constexpr std::size_t MostPulses = 1000;

// A phantom as the target region (113681, DCM "Phantom"), or a protocol or view text that
// names a test: the exposure is not of a breast.
std::string NotBreastIn(const std::string& code, const std::string& text)
{
    if (code == "113681")
        return "target region: Phantom";
    return NotBreastWords(text);
}

void ReadEventItem(Walk& walk, const ContentItem& item)
{
    RecordedExposure& e = *walk.Event;
    const Coded& name = item.getConceptName();
    std::string code;
    if (walk.Filter) {
        if (Is(name, "113757", "X-Ray Filter Material")) {
            const std::string meaning = CodeOrText(item, &code);
            walk.Filter->Material = MaterialName(code, meaning);
        } else if (Is(name, "113758", "X-Ray Filter Thickness Minimum")) {
            walk.Filter->ThicknessMinMm = Measured(item);
        } else if (Is(name, "113773", "X-Ray Filter Thickness Maximum")) {
            walk.Filter->ThicknessMaxMm = Measured(item);
        }
        return;
    }
    if (Is(name, "113769", "Irradiation Event UID")) {
        e.EventUid = item.getStringValue();
    } else if (Is(name, "111526", "DateTime Started")) {
        const std::string dateTime = item.getStringValue();
        e.Date = dateTime.substr(0, 8);
        e.Time = dateTime.size() > 8 ? dateTime.substr(8) : "";
    } else if (Is(name, "113721", "Irradiation Event Type")) {
        const std::string meaning = Lower(CodeOrText(item, &code));
        e.Rotational = code == "113613" || meaning.find("rotational") != std::string::npos;
    } else if (Is(name, "113733", "KVP")) {
        const auto kv = Measured(item);
        if (!e.Kv)
            e.Kv = kv;
        if (walk.KvItems < MostPulses)
            PulseAt(e, walk.KvItems++).Kv = kv;
    } else if (Is(name, "113734", "X-Ray Tube Current")) {
        if (walk.CurrentItems < MostPulses)
            PulseAt(e, walk.CurrentItems++).TubeCurrentMa = Measured(item);
    } else if (Is(name, "113793", "Pulse Width")) {
        if (walk.WidthItems < MostPulses)
            PulseAt(e, walk.WidthItems++).WidthMs = Measured(item);
    } else if (Is(name, "113768", "Number of Pulses")) {
        const auto pulses = Measured(item);
        if (pulses && *pulses >= 1 && *pulses <= MostPulses)
            e.Sweep.Pulses = static_cast<int>(std::lround(*pulses));
    } else if (Is(name, "113739", "Positioner Primary End Angle")) {
        e.Sweep.EndAngleDeg = Measured(item);
    } else if (Is(name, "125203", "Acquisition Protocol")) {
        e.Protocol = CodeOrText(item, &code);
        if (e.NotBreastReason.empty())
            e.NotBreastReason = NotBreastIn(code, e.Protocol);
    } else if (Is(name, "123014", "Target Region")) {
        const std::string meaning = CodeOrText(item, &code);
        if (e.NotBreastReason.empty() && (code == "113681" || Lower(meaning).find("phantom") != std::string::npos))
            e.NotBreastReason = NotBreastIn("113681", meaning);
    } else if (Is(name, "111632", "Anode Target Material")) {
        const std::string meaning = CodeOrText(item, &code);
        e.Target = MaterialName(code, meaning);
    } else if (Is(name, "111633", "Compression Thickness")) {
        e.ThicknessMm = Measured(item);
    } else if (Is(name, "111647", "Compression Force")) {
        e.ForceN = Measured(item);
    } else if (Is(name, "111636", "Entrance Exposure at RP")) {
        e.KermaMGy = Measured(item);
        if (e.KermaAt == KermaReference::None)
            e.KermaAt = KermaReference::Unknown;
    } else if (Is(name, "113780", "Reference Point Definition")) {
        const std::string meaning = CodeOrText(item, &code);
        e.ReferencePointText = meaning;
        const bool breast42 = code == "113865" || Lower(meaning).find("4.2 cm breast") != std::string::npos;
        const bool surface = code == "113964" || Lower(meaning) == "at surface of patient";
        e.KermaAt = breast42 ? KermaReference::Breast42mm
            : surface        ? KermaReference::PatientSurface
                             : KermaReference::Unknown;
    } else if (Is(name, "113737", "Distance Source to Reference Point")) {
        e.SourceToReferenceMm = Measured(item);
    } else if (Is(name, "111634", "Half Value Layer")) {
        e.HvlMm = Measured(item);
    } else if (Is(name, "111631", "Average Glandular Dose")) {
        e.UnitAgdMGy = Measured(item);
    } else if (Is(name, "112011", "Positioner Primary Angle")) {
        e.PrimaryAngleDeg = Measured(item);
    } else if (Is(name, "111031", "Image View")) {
        const std::string meaning = CodeOrText(item, &code);
        e.View = ViewName(code, meaning);
        if (e.NotBreastReason.empty())
            e.NotBreastReason = NotBreastIn(code, meaning);
    } else if (Is(name, "G-C171", "Laterality") || name.getCodeValue() == "272741003") {
        const std::string meaning = CodeOrText(item, &code);
        if (e.Laterality.empty())
            e.Laterality = LateralityName(code, meaning);
    } else if (Is(name, "113750", "Distance Source to Detector")) {
        e.SidMm = Measured(item);
    } else if (Lower(name.getCodeMeaning()).find("fibroglandular") != std::string::npos) {
        e.PercentFibroglandular = Measured(item);
    } else if (Is(name, "121106", "Comment") && e.DoseComment.empty()) {
        e.DoseComment = item.getStringValue();
    }
}

void ReadAccumulatedItem(Walk& walk, const ContentItem& item)
{
    const Coded& name = item.getConceptName();
    std::string code;
    if (Is(name, "111637", "Accumulated Average Glandular Dose")) {
        walk.Accumulated = nullptr;
        if (const auto dose = Measured(item)) {
            walk.Reading.Accumulated.push_back({walk.Shared.StudyInstanceUid, walk.AccumulatedLaterality, *dose});
            walk.Accumulated = &walk.Reading.Accumulated.back();
        }
    } else if (Is(name, "G-C171", "Laterality") || name.getCodeValue() == "272741003") {
        const std::string meaning = CodeOrText(item, &code);
        const std::string name = LateralityName(code, meaning);
        // A laterality below the dose qualifies that dose; one before it, the next dose.
        if (walk.Accumulated && walk.Accumulated->Laterality.empty()) {
            walk.Accumulated->Laterality = name;
        } else {
            walk.AccumulatedLaterality = name;
        }
    }
}

// Reports nest a few levels deep; a deeper tree is a malformed one, not read further.
constexpr int DeepestNesting = 64;

void Visit(DcmSequenceOfItems* children, Walk& walk, int depth = 0)
{
    if (depth > DeepestNesting || !children)
        return;
    for (unsigned long i = 0; i < children->card(); ++i) {
        DcmItem* child = children->getItem(i);
        if (!child)
            continue;
        const ContentItem item(*child);
        const Coded& name = item.getConceptName();
        const bool container = item.IsContainer();
        if (container && Is(name, "113706", "Irradiation Event X-Ray Data")) {
            RecordedExposure event = walk.Shared;
            event.Source = RecordSource::Report;
            walk.Events.push_back(event);
            walk.Event = &walk.Events.back();
            walk.KvItems = walk.CurrentItems = walk.WidthItems = 0;
            Visit(item.Children, walk, depth + 1);
            walk.Event = nullptr;
        } else if (container && walk.Event && Is(name, "113771", "X-Ray Filters")) {
            walk.Event->Filters.push_back({});
            walk.Filter = &walk.Event->Filters.back();
            Visit(item.Children, walk, depth + 1);
            if (walk.Filter->Material.empty())
                walk.Event->Filters.pop_back();
            walk.Filter = nullptr;
        } else if (container && Is(name, "113702", "Accumulated X-Ray Dose Data")) {
            walk.InAccumulated = true;
            Visit(item.Children, walk, depth + 1);
            walk.InAccumulated = false;
            walk.Accumulated = nullptr;
            walk.AccumulatedLaterality.clear();
        } else {
            if (walk.Event) {
                ReadEventItem(walk, item);
            } else if (walk.InAccumulated) {
                ReadAccumulatedItem(walk, item);
            }
            // Modifiers (a laterality under an anatomy, under an accumulated dose).
            RecordedFilter* filter = walk.Filter;
            Visit(item.Children, walk, depth + 1);
            walk.Filter = filter;
        }
    }
}

}  // namespace

bool IsDoseReport(DcmItem& dataset)
{
    DcmItem* title = nullptr;
    if (dataset.findAndGetSequenceItem(DCM_ConceptNameCodeSequence, title, 0).bad() || !title)
        return false;
    return TextOf(*title, DCM_CodeValue) == "113701";
}

void ReadDoseReport(DcmItem& dataset, bool patientIdentification, FileReading& reading)
{
    // Vendors' reports break the templates' rules in small ways (an unknown relationship,
    // a value that is not quite valid); they are read as far as their content allows: an
    // item without the value the walk looks for is passed over.
    RecordedExposure shared;
    ReadSharedModules(dataset, patientIdentification, shared);
    Walk walk{reading, {}, shared, nullptr, nullptr, nullptr, false, {}, 0, 0, 0};
    DcmSequenceOfItems* content = nullptr;
    if (dataset.findAndGetSequence(DCM_ContentSequence, content).good())
        Visit(content, walk);
    reading.Exposures.insert(reading.Exposures.end(), walk.Events.begin(), walk.Events.end());
}

}  // namespace audit
