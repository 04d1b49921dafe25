#pragma once
// The warnings of the spectrum window. Every window text is Japanese, so a
// warning opens with a Japanese line that says what to change and where; a
// report of the spectrum model (English, one line, naming the item or the
// file) follows it on the next line.
#include <QString>
#include <string>

namespace pelrin::warnings {

// The refused tube voltage, in the window's own words.
inline const QString voltageRefused = QStringLiteral("管電圧が制限範囲を逸脱しています");

// OK while the fields or the target differ from what B_SPCTL.dat was computed from.
QString conditionsChanged();
// Angles for which the exit path through the target is undefined.
QString undefinedPathFactor(const std::string& report);
// Filters or angles that leave no finite, positive spectrum.
QString noSpectrum(const std::string& report);
// MUs3.dat or Mo-STP.dat missing or malformed.
QString unreadableTables(const std::string& report);
// An output file of the working folder that cannot be written.
QString unwritable(const QString& fileName, const std::string& report);

}  // namespace pelrin::warnings
