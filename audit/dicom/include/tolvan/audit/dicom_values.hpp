#pragma once
// Small readers of DICOM values shared by the image and report readers, and the
// normalisation of the materials, lateralities and views that vendors code differently.

#include "tolvan/audit/recorded_exposure.hpp"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvan::audit {

// The element's value(s) as text, backslashes between values; empty when absent.
std::string textOf(DcmItem& item, const DcmTagKey& tag);
// The same of an element already found; empty for none.
std::string textOf(DcmElement* element);
// The element's `index`-th value as a number; none when absent or not a number.
std::optional<double> numberOf(DcmItem& item, const DcmTagKey& tag, unsigned long index = 0);
// The same of an element already found.
std::optional<double> numberOf(DcmElement* element, unsigned long index = 0);

// The elements of a dataset's top level, gathered once: a header is asked for some fifty of
// them, and the dataset would be searched from its start for each.
class HeaderElements {
public:
    explicit HeaderElements(DcmItem& item);
    DcmElement* find(const DcmTagKey& tag) const;  // none when absent

private:
    std::vector<std::pair<DcmTagKey, DcmElement*>> elements_;  // by tag
};

inline std::string textOf(const HeaderElements& item, const DcmTagKey& tag)
{
    return textOf(item.find(tag));
}
inline std::optional<double> numberOf(const HeaderElements& item, const DcmTagKey& tag, unsigned long index = 0)
{
    return numberOf(item.find(tag), index);
}

// A decimal text as a number: none unless the whole text (blanks aside) is one.
std::optional<double> parseNumber(const std::string& text);

// Equipment, study, date and time and, when asked, the patient: the modules that a
// mammogram and a dose report share.
void readSharedModules(DcmItem& item, bool patientIdentification, RecordedExposure& exposure);
void readSharedModules(const HeaderElements& item, bool patientIdentification, RecordedExposure& exposure);

// "MOLYBDENUM", "RHODIUM", "TUNGSTEN", "SILVER", "ALUMINUM", "COPPER", ... from a
// defined term, a code meaning ("Molybdenum or Molybdenum compound") or an SRT code;
// an unknown material is returned upper-cased as recorded.
std::string materialName(const std::string& codeValue, const std::string& meaningOrTerm);
// "R", "L", "B" from a CS value, a side or a breast code (SRT G-A100, T-04020 / SCT 24028007,
// 73056007 ...) or their meanings ("Left breast").
std::string lateralityName(const std::string& codeValue, const std::string& meaningOrTerm);
// "CC", "MLO", ... from a ViewPosition value or an Image View code (SRT R-10242 / SCT 399162004 ...).
std::string viewName(const std::string& codeValue, const std::string& meaningOrTerm);

// Why a protocol or view text describes no breast ("flat field: FLAT FIELD W", "phantom:
// ...", "test protocol: QC ..."), or "" for any other text. Words, not parts of words.
std::string notBreastWords(const std::string& text);

}  // namespace tolvan::audit
