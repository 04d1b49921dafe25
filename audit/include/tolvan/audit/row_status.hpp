#pragma once
// What became of an audit's row: a typed status, and the words the tables print beside it.

#include <string>

namespace tolvan::audit {

// What became of a row, in the order it is decided; Status holds the words for the user.
enum class RowStatus {
    ToCompute,           // evaluated, the factor still to come
    Computed,            // the system's AGD is there
    Unreadable,          // the reader failed, crashed or hung on the file
    NotOfABreast,        // a flat field, a phantom, a test: listed, kept out of the patient figures
    NoExposureOfItsOwn,  // a synthesized 2D image: its dose is the sweep's
    NotModelled,         // a geometry the dose library cannot describe
    ZeroKerma,           // a recorded kerma of 0 (scout or test)
    ZeroDose,            // a unit's AGD of 0
    Missing,             // values a calculation needs are not recorded
    BeamNotModelled,     // a target or filter outside the spectrum model
    UnknownReferencePoint,
    OutsideRange,  // thickness, distance or voltage outside what the engine takes
    CalculationFailed,
};

// "computed", "unreadable", "not of a breast", ...: the status's kind, as the counts name it.
const char* statusKindName(RowStatus status);

// Whether the row belongs to the figures of patients (summary, accumulated doses, plots).
bool ofAPatient(RowStatus status);

// Why a calculation cannot be made: the kind and the words for the row.
struct Refusal {
    RowStatus kind = RowStatus::OutsideRange;
    std::string text;
};

}  // namespace tolvan::audit
