#pragma once
// A fresh temporary working directory for one engine run, holding the supplied data
// files the engine reads; removed at the end unless it is to be kept.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tolvan::dose {

class RunDirectory {
public:
    // Creates an empty folder under the system's temporary folder. Throws
    // std::runtime_error when it cannot.
    explicit RunDirectory(bool keep);
    ~RunDirectory();  // removes the folder and everything in it, unless kept
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Copies the engine's supplied tables for the glandularity index 1 ... 10 from
    // `dataDirectory`: MUs3.dat, Breast_Muen.dat and Glandular_NN.dat. Throws
    // std::runtime_error naming a missing file.
    void stageEngineData(const std::filesystem::path& dataDirectory, int glandIndex) const;
    // Copies the named files of `dataDirectory`; throws as above.
    void stageFiles(const std::filesystem::path& dataDirectory, const std::vector<std::string>& names) const;

    // Writes the new file `name` of the run (an exchange file, the generator state).
    // Created exclusively in the folder and, unlike the files the user keeps, not synced:
    // the folder is the run's own and goes when the run ends, and a sync of every input
    // of every shard would cost more than a short run's photons. Throws
    // std::runtime_error naming the file.
    void writeFile(const std::string& name, std::string_view content) const;

private:
    std::filesystem::path path_;
    bool keep_;
};

// The folder the run directories go into: $TMPDIR, or /tmp where it is unset or empty
// (as mktemp takes it; TMP, TEMP and TEMPDIR are not looked at).
std::filesystem::path temporaryFolder();

// "the temporary folder /tmp (TMPDIR)": temporaryFolder() for messages (escaped), saying
// whether TMPDIR chose it.
std::string temporaryFolderText();

// Throws std::runtime_error naming temporaryFolderText() when that folder does not exist,
// is not a folder or cannot take a new directory: for a program that finds it out before
// its work, not after.
void checkTemporaryFolder();

// The file name of the glandular tissue table for the index 1 ... 10.
std::string glandularFileName(int glandIndex);

}  // namespace tolvan::dose
