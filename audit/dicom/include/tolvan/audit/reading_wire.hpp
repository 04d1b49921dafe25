#pragma once
// The text that carries a FileReading from a reading worker to the audit: one field a
// line, "name<TAB>value", with backslash escapes for tabs, newlines and backslashes.

#include "tolvan/audit/recorded_exposure.hpp"

#include <stdexcept>
#include <string>

namespace tolvan::audit {

std::string encodeReading(const FileReading& reading);
// Throws std::runtime_error for a text encodeReading did not write.
FileReading decodeReading(const std::string& text);

}  // namespace tolvan::audit
