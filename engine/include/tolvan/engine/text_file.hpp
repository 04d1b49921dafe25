#pragma once
// Whole-file text input. Lines end with CR LF in the files the engine writes
// (tolvan::exchange::writeWholeFile); on reading, a line ends at LF and a CR before
// it is dropped.

#include <filesystem>
#include <string>
#include <vector>

namespace tolvan::engine {

// The lines of a text file, without their line ends. A last line without a line
// end counts as a line. Throws InputError ("<name>: the file does not exist" or
// "cannot be read") naming the file by its file name.
std::vector<std::string> readTextLines(const std::filesystem::path& path);

// The name used in reports: the file name without its folder.
std::string reportName(const std::filesystem::path& path);

}  // namespace tolvan::engine
