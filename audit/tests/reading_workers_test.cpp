// The reading workers: a reader that crashes or hangs costs its file, not the audit; what a
// worker reads reaches the audit whole.

#include "tolvan/audit/reading_wire.hpp"
#include "tolvan/audit/reading_workers.hpp"

#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

namespace tolvan::audit {
namespace {

// A reader that crashes on files named "crash", hangs on "hang" and reads the others as
// one exposure named after the file.
FileReading misbehavingReader(const std::filesystem::path& file, const ReadingOptions&)
{
    if (file.filename() == "crash")
        std::raise(SIGSEGV);
    if (file.filename() == "hang")
        std::this_thread::sleep_for(std::chrono::hours(1));
    FileReading reading;
    RecordedExposure e;
    e.sopInstanceUid = file.filename().string();
    e.doseComment = "tab\there\nnewline \\ backslash";
    e.kv = 28.5;
    e.filters = {{"RHODIUM", 0.05, {}}};
    reading.exposures.push_back(e);
    return reading;
}

TEST(ReadingWorkers, ACrashOrAHangMakesItsFileUnreadableAndTheOthersAreRead)
{
    WorkerOptions options;
    options.workers = 2;
    options.secondsPerFile = 0.5;
    options.reader = misbehavingReader;
    const std::vector<std::filesystem::path> files{"a", "crash", "b", "hang", "c", "d"};
    std::vector<FileReading> readings(files.size());
    std::vector<int> calls(files.size(), 0);
    readFilesInWorkers(files, options, [&](std::size_t index, FileReading reading) {
        readings[index] = std::move(reading);
        ++calls[index];
    });
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(calls[i], 1) << files[i];
        if (files[i] == "crash") {
            EXPECT_EQ(readings[i].result, FileReading::Outcome::Unreadable);
            EXPECT_EQ(readings[i].reason, "the reader crashed (signal 11)");
        } else if (files[i] == "hang") {
            EXPECT_EQ(readings[i].result, FileReading::Outcome::Unreadable);
            EXPECT_EQ(readings[i].reason, "the reader gave no answer within 1 s");
        } else {
            ASSERT_EQ(readings[i].result, FileReading::Outcome::Read) << files[i];
            ASSERT_EQ(readings[i].exposures.size(), 1u);
            EXPECT_EQ(readings[i].exposures[0].sopInstanceUid, files[i].string());
        }
    }
}

TEST(ReadingWorkers, AReadingCrossesWhole)
{
    FileReading reading = misbehavingReader("x", {});
    reading.exposures[0].kermaAt = KermaReference::Breast42mm;
    reading.exposures[0].tomosynthesis = true;
    reading.exposures[0].synthesized2D = true;
    reading.exposures[0].notBreastReason = "flat field: FLAT FIELD";
    reading.exposures[0].sweep = {-12.5, 12.5, {}, 2.5, 11, 3};
    reading.exposures[0].pulses = {{28, 100, 300}, {29, {}, 100}};
    reading.accumulated.push_back({"1.2.3", "L", 2.5});
    const FileReading back = decodeReading(encodeReading(reading));
    ASSERT_EQ(back.exposures.size(), 1u);
    const RecordedExposure& e = back.exposures[0];
    EXPECT_EQ(e.doseComment, "tab\there\nnewline \\ backslash");
    EXPECT_EQ(e.kv, 28.5);
    EXPECT_EQ(e.kermaAt, KermaReference::Breast42mm);
    EXPECT_TRUE(e.tomosynthesis);
    EXPECT_TRUE(e.synthesized2D);
    EXPECT_EQ(e.notBreastReason, "flat field: FLAT FIELD");
    EXPECT_EQ(e.sweep.startAngleDeg, -12.5);
    EXPECT_EQ(e.sweep.endAngleDeg, 12.5);
    EXPECT_FALSE(e.sweep.arcDeg);
    EXPECT_EQ(e.sweep.incrementDeg, 2.5);
    EXPECT_EQ(e.sweep.pulses, 11);
    EXPECT_EQ(e.sweep.acquisitionItems, 3);
    ASSERT_EQ(e.pulses.size(), 2u);
    EXPECT_EQ(e.pulses[1].kv, 29);
    EXPECT_FALSE(e.pulses[1].tubeCurrentMa);
    EXPECT_EQ(e.pulses[1].widthMs, 100);
    // A count that is no count is refused, not cast.
    std::string counted = encodeReading(reading);
    counted.replace(counted.find("sweep_pulses\t11"), 15, "sweep_pulses\t1e300");
    EXPECT_THROW(decodeReading(counted), std::runtime_error);
    ASSERT_EQ(e.filters.size(), 1u);
    EXPECT_EQ(e.filters[0].thicknessMinMm, 0.05);
    EXPECT_FALSE(e.filters[0].thicknessMaxMm);
    ASSERT_EQ(back.accumulated.size(), 1u);
    EXPECT_EQ(back.accumulated[0].agdMGy, 2.5);
    // A worker's answer cut short is no reading.
    const std::string text = encodeReading(reading);
    EXPECT_THROW(decodeReading(text.substr(0, text.size() / 2)), std::runtime_error);
}

}  // namespace
}  // namespace tolvan::audit
