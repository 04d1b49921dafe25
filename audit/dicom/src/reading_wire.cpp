#include "tolvan/audit/reading_wire.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace tolvan::audit {
namespace {

using TextField = std::pair<const char*, std::string RecordedExposure::*>;
using NumberField = std::pair<const char*, std::optional<double> RecordedExposure::*>;
using SweepField = std::pair<const char*, std::optional<double> RecordedSweep::*>;
using PulseField = std::pair<const char*, std::optional<double> RecordedPulse::*>;

const TextField textFields[] = {{"sop", &RecordedExposure::sopInstanceUid},
                                {"study", &RecordedExposure::studyInstanceUid},
                                {"event", &RecordedExposure::eventUid},
                                {"manufacturer", &RecordedExposure::manufacturer},
                                {"model", &RecordedExposure::model},
                                {"serial", &RecordedExposure::serialNumber},
                                {"station", &RecordedExposure::stationName},
                                {"date", &RecordedExposure::date},
                                {"time", &RecordedExposure::time},
                                {"laterality", &RecordedExposure::laterality},
                                {"view", &RecordedExposure::view},
                                {"intent", &RecordedExposure::imageIntent},
                                {"target", &RecordedExposure::target},
                                {"reference_point", &RecordedExposure::referencePointText},
                                {"comment", &RecordedExposure::doseComment},
                                {"not_breast", &RecordedExposure::notBreastReason},
                                {"protocol", &RecordedExposure::protocol},
                                {"patient_name", &RecordedExposure::patientName},
                                {"patient_id", &RecordedExposure::patientId},
                                {"birth_date", &RecordedExposure::patientBirthDate}};

const NumberField numberFields[] = {{"kv", &RecordedExposure::kv},
                                    {"hvl", &RecordedExposure::hvlMm},
                                    {"thickness", &RecordedExposure::thicknessMm},
                                    {"force", &RecordedExposure::forceN},
                                    {"sid", &RecordedExposure::sidMm},
                                    {"source_to_support", &RecordedExposure::sourceToSupportMm},
                                    {"source_to_reference", &RecordedExposure::sourceToReferenceMm},
                                    {"primary_angle", &RecordedExposure::primaryAngleDeg},
                                    {"detector_angle", &RecordedExposure::detectorAngleDeg},
                                    {"kerma", &RecordedExposure::kermaMGy},
                                    {"unit_agd", &RecordedExposure::unitAgdMGy},
                                    {"fibroglandular", &RecordedExposure::percentFibroglandular}};

const SweepField sweepFields[] = {{"sweep_start", &RecordedSweep::startAngleDeg},
                                  {"sweep_end", &RecordedSweep::endAngleDeg},
                                  {"sweep_arc", &RecordedSweep::arcDeg},
                                  {"sweep_increment", &RecordedSweep::incrementDeg}};

// A pulse is a "pulse" line, then its values.
const PulseField pulseFields[] = {{"pulse_kv", &RecordedPulse::kv},
                                  {"pulse_ma", &RecordedPulse::tubeCurrentMa},
                                  {"pulse_ms", &RecordedPulse::widthMs}};

void appendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
}

std::string unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

void line(std::string& out, std::string_view name, std::string_view value)
{
    out += name;
    out += '\t';
    appendEscaped(out, value);
    out += '\n';
}

// The shortest text that reads back as the same number.
void numberLine(std::string& out, std::string_view name, double value)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    line(out, name, std::string_view(text, static_cast<std::size_t>(written.ptr - text)));
}

double number(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        throw std::runtime_error("reading worker: malformed number " + text);
    return value;
}

// A count as the reader gives it: a whole number from 0 to a million.
int count(const std::string& text)
{
    const double value = number(text);
    if (!(value >= 0 && value <= 1e6) || value != static_cast<int>(value))
        throw std::runtime_error("reading worker: malformed count " + text);
    return static_cast<int>(value);
}

}  // namespace

std::string encodeReading(const FileReading& reading)
{
    std::string out;
    out.reserve(4096);
    line(out, "outcome", std::to_string(static_cast<int>(reading.result)));
    line(out, "reason", reading.reason);
    for (const RecordedExposure& e : reading.exposures) {
        line(out, "exposure", e.source == RecordSource::Report ? "report" : "image");
        for (const auto& [name, field] : textFields) {
            if (!(e.*field).empty())
                line(out, name, e.*field);
        }
        for (const auto& [name, field] : numberFields) {
            if (e.*field)
                numberLine(out, name, *(e.*field));
        }
        if (e.tomosynthesis)
            line(out, "tomosynthesis", "1");
        if (e.rotational)
            line(out, "rotational", "1");
        if (e.synthesized2D)
            line(out, "synthesized_2d", "1");
        for (const auto& [name, field] : sweepFields) {
            if (e.sweep.*field)
                numberLine(out, name, *(e.sweep.*field));
        }
        if (e.sweep.pulses)
            line(out, "sweep_pulses", std::to_string(*e.sweep.pulses));
        if (e.sweep.acquisitionItems > 0)
            line(out, "sweep_items", std::to_string(e.sweep.acquisitionItems));
        for (const RecordedPulse& p : e.pulses) {
            line(out, "pulse", "");
            for (const auto& [name, field] : pulseFields) {
                if (p.*field)
                    numberLine(out, name, *(p.*field));
            }
        }
        line(out, "kerma_at", std::to_string(static_cast<int>(e.kermaAt)));
        for (const RecordedFilter& f : e.filters) {
            line(out, "filter", f.material);
            if (f.thicknessMinMm)
                numberLine(out, "filter_min", *f.thicknessMinMm);
            if (f.thicknessMaxMm)
                numberLine(out, "filter_max", *f.thicknessMaxMm);
        }
    }
    for (const AccumulatedDose& a : reading.accumulated) {
        line(out, "accumulated", a.studyInstanceUid);
        line(out, "accumulated_laterality", a.laterality);
        numberLine(out, "accumulated_agd", a.agdMGy);
    }
    line(out, "end", "");
    return out;
}

FileReading decodeReading(const std::string& text)
{
    FileReading reading;
    bool ended = false;
    RecordedExposure* e = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t stop = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, stop - start);
        start = stop + 1;
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos)
            throw std::runtime_error("reading worker: malformed line");
        const std::string_view name = line.substr(0, tab);
        const std::string value = unescaped(line.substr(tab + 1));
        if (name == "end") {
            ended = true;
            break;
        }
        if (name == "outcome") {
            const int outcome = static_cast<int>(number(value));
            if (outcome < 0 || outcome > 3)
                throw std::runtime_error("reading worker: unknown outcome");
            reading.result = static_cast<FileReading::Outcome>(outcome);
        } else if (name == "reason") {
            reading.reason = value;
        } else if (name == "exposure") {
            reading.exposures.emplace_back();
            e = &reading.exposures.back();
            e->source = value == "report" ? RecordSource::Report : RecordSource::Image;
        } else if (name == "accumulated") {
            reading.accumulated.push_back({value, "", 0.0});
        } else if (name == "accumulated_laterality" && !reading.accumulated.empty()) {
            reading.accumulated.back().laterality = value;
        } else if (name == "accumulated_agd" && !reading.accumulated.empty()) {
            reading.accumulated.back().agdMGy = number(value);
        } else if (e) {
            bool known = false;
            for (const auto& [field, member] : textFields) {
                if (name == field)
                    e->*member = value, known = true;
            }
            for (const auto& [field, member] : numberFields) {
                if (name == field)
                    e->*member = number(value), known = true;
            }
            if (name == "tomosynthesis")
                e->tomosynthesis = true, known = true;
            if (name == "rotational")
                e->rotational = true, known = true;
            if (name == "synthesized_2d")
                e->synthesized2D = true, known = true;
            for (const auto& [field, member] : sweepFields) {
                if (name == field)
                    e->sweep.*member = number(value), known = true;
            }
            if (name == "sweep_pulses")
                e->sweep.pulses = count(value), known = true;
            if (name == "sweep_items")
                e->sweep.acquisitionItems = count(value), known = true;
            if (name == "pulse")
                e->pulses.emplace_back(), known = true;
            for (const auto& [field, member] : pulseFields) {
                if (name == field && !e->pulses.empty())
                    e->pulses.back().*member = number(value), known = true;
            }
            if (name == "kerma_at")
                e->kermaAt = static_cast<KermaReference>(number(value)), known = true;
            if (name == "filter")
                e->filters.push_back({value, {}, {}}), known = true;
            if (name == "filter_min" && !e->filters.empty())
                e->filters.back().thicknessMinMm = number(value), known = true;
            if (name == "filter_max" && !e->filters.empty())
                e->filters.back().thicknessMaxMm = number(value), known = true;
            if (!known)
                throw std::runtime_error("reading worker: unknown field " + std::string(name));
        } else {
            throw std::runtime_error("reading worker: field " + std::string(name) + " outside an exposure");
        }
    }
    if (!ended)
        throw std::runtime_error("reading worker: the reading ended early");
    return reading;
}

}  // namespace tolvan::audit
