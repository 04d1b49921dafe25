#include "tolvan/audit/dicom_exposure_reader.hpp"

#include "tolvan/audit/dicom_values.hpp"
#include "tolvan/audit/dose_report_events.hpp"
#include "tolvan/audit/mammogram_header.hpp"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"
#include "dcmtk/oflog/oflog.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvan::audit {
namespace {

constexpr const char* xRayRadiationDoseSrClass = "1.2.840.10008.5.1.4.1.1.88.67";

// How much of a file is looked at before the DICOM reader is let at it.
constexpr std::size_t sniffedBytes = 64 * 1024;

// The first sniffedBytes of the file, or why it cannot be read.
struct FileHead {
    std::string bytes;
    std::string unreadable;  // "" when it could be read
};

FileHead headOf(const std::filesystem::path& file)
{
    FileHead head;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        head.unreadable = std::string("cannot be read (") + std::strerror(errno) + ")";
        return head;
    }
    struct stat standing { };
    if (::fstat(fd, &standing) != 0 || !S_ISREG(standing.st_mode)) {
        ::close(fd);
        head.unreadable = "cannot be read (not a regular file)";
        return head;
    }
    // No more than the file holds: the read that would find its end is spared.
    const std::size_t wanted = standing.st_size > 0 && static_cast<std::size_t>(standing.st_size) < sniffedBytes
        ? static_cast<std::size_t>(standing.st_size)
        : sniffedBytes;
    head.bytes.resize(wanted);
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd, head.bytes.data() + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            head.unreadable = std::string("cannot be read (") + std::strerror(errno) + ")";
            break;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    head.bytes.resize(got);
    return head;
}

// The "DICM" prefix after the 128-byte preamble of a DICOM file (Part 10).
bool hasPart10Prefix(const std::string& head)
{
    return head.size() >= 132 && head.compare(128, 4, "DICM") == 0;
}

// Whether the head could begin a dataset without the prefix, as the reader takes one: it
// holds the tag of a group-0008 element (little or big endian) at an even offset. A file
// of zeros or text has none and is skipped at once, instead of being parsed to its end.
bool mayHoldDataset(const std::string& head)
{
    for (std::size_t i = 0; i + 1 < head.size(); i += 2) {
        const unsigned char a = static_cast<unsigned char>(head[i]), b = static_cast<unsigned char>(head[i + 1]);
        if ((a == 0x08 && b == 0x00) || (a == 0x00 && b == 0x08))
            return true;
    }
    return false;
}

}  // namespace

void prepareDicomReading()
{
    static const bool once = [] {
        // The reader's own warnings about vendors' files would flood standard error; its
        // reasons reach the row instead.
        OFLog::configure(OFLogger::OFF_LOG_LEVEL);
        (void)dcmDataDict.isDictionaryLoaded();  // loads it
        return true;
    }();
    (void)once;
}

FileReading readDicomFile(const std::filesystem::path& file, const ReadingOptions& options)
{
    prepareDicomReading();
    FileReading reading;
    const FileHead head = headOf(file);
    if (!head.unreadable.empty()) {
        reading.result = FileReading::Outcome::Unreadable;
        reading.reason = head.unreadable;
        return reading;
    }
    if (!hasPart10Prefix(head.bytes) && !mayHoldDataset(head.bytes)) {
        reading.result = FileReading::Outcome::NotDicom;
        reading.reason = "not a DICOM file";
        return reading;
    }
    DcmFileFormat format;
    // Headers only: parsing ends at the pixel data, which is never read.
    const OFCondition loaded = format.loadFileUntilTag(file.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength,
                                                       ERM_autoDetect, DCM_PixelData);
    DcmDataset& data = *format.getDataset();
    const std::string sopClass = textOf(data, DCM_SOPClassUID);
    // The prefix is only looked at when the content does not settle it.
    if ((loaded.bad() || sopClass.empty()) && !hasPart10Prefix(head.bytes)) {
        reading.result = FileReading::Outcome::NotDicom;
        reading.reason = "not a DICOM file";
        return reading;
    }
    if (loaded.bad()) {
        reading.result = FileReading::Outcome::Unreadable;
        reading.reason = loaded.text();
        return reading;
    }
    const std::string modality = textOf(data, DCM_Modality);
    if (sopClass == xRayRadiationDoseSrClass || (modality == "SR" && isDoseReport(data))) {
        readDoseReport(data, options.patientIdentification, reading);
    } else if (isMammogram(data)) {
        reading.exposures.push_back(readMammogramHeader(data, options.patientIdentification));
    } else {
        reading.result = FileReading::Outcome::NotMammography;
        reading.reason = "neither a mammogram nor a radiation dose report (SOP class " + sopClass + ", modality " +
            (modality.empty() ? "none" : modality) + ")";
    }
    return reading;
}

}  // namespace tolvan::audit
