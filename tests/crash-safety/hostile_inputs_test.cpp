// tolvan-batch's plans, merges, audit cache and outputs tried as a hostile or unlucky
// user would: paths that a shell or a reader of lines takes for something, results and
// cache entries edited by hand, links planted at the outputs, engines that fail. One
// table of cases per class of fault; each case asserts the message, the exit status and
// the fingerprint (sha256) of every entry of the folder before and after.
#include "hostile_process.hpp"
#include "killed_run.hpp"

#include "tolvan/hash/fnv1a.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace crash_safety {
namespace {

namespace fs = std::filesystem;

// Every byte a file name may hold but '/' and the line feed: the quotes, `$`, the
// backquote, `;`, `&`, `|`, `<`, `>`, the globs, `#`, `~`, blanks, CR, ESC, DEL and
// bytes that are no UTF-8, each of which a shell or a terminal takes for something.
std::string everyNameByte()
{
    std::string name;
    for (int c = 1; c < 256; ++c) {
        if (c != '/' && c != '\n')
            name += static_cast<char>(c);
    }
    return name;
}

bool holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A plan runs only its own commands: every path it writes into `commands`, the Slurm
// scripts and `calculation` reaches tolvan-batch as it is, through GNU parallel and sh;
// a path that a reader of lines would split is refused before anything is written.
TEST(HostileInputs, APlanRunsOnlyItsOwnCommands)
{
    const std::string plan = "\"$BATCH\" plan \"$NAME\" dose --histories 2e4 --shards 2 --quiet >/dev/null";
    const std::string installed =
        "mkdir \"$NAME\" && cp \"$BATCH\" \"$NAME\"/ && ln -s \"$(dirname \"$BATCH\")/tolvan-engine\" \"$NAME\"/ && "
        "\"$NAME/tolvan-batch\" plan p dose --histories 2e4 --shards 2 --quiet --data-dir \"$(dirname \"$BATCH\")\" "
        ">/dev/null";
    // Runs whatever commands a plan folder holds, as a user would, then exits with `status`.
    const std::string runAnyPlan = "; s=$?; for c in */commands; do [ -f \"$c\" ] && parallel < \"$c\"; done; exit $s";
    const std::string pwned = "p\ntouch PWNED #";
    const struct Case {
        const char* name;
        std::string folderName;  // $NAME
        std::string line;
        int status;
        std::string message;                 // on standard output for a run, else on standard error
        std::set<std::string> changedNames;  // in the working folder
    } cases[] = {
        {"every byte in the plan folder's name, through GNU parallel",
         everyNameByte(),
         plan + " && parallel < \"$NAME/commands\" && \"$BATCH\" merge \"$NAME\"",
         0,
         "average glandular dose",
         {everyNameByte(), "Ransu.ini", "Ransu.ini.lock"}},
        {"every byte in the plan folder's name, through sh",
         everyNameByte(),
         plan + " && sh \"$NAME/commands\" && \"$BATCH\" merge \"$NAME\"",
         0,
         "average glandular dose",
         {everyNameByte(), "Ransu.ini", "Ransu.ini.lock"}},
        {"every byte in the plan folder's name, through the Slurm scripts run by sh",
         everyNameByte(),
         plan +
             " && SLURM_ARRAY_TASK_ID=0 sh \"$NAME/array.sbatch\" && SLURM_ARRAY_TASK_ID=1 sh \"$NAME/array.sbatch\" "
             "&& sh \"$NAME/merge.sbatch\" && cat \"$NAME/merge.out\"",
         0,
         "average glandular dose",
         {everyNameByte(), "Ransu.ini", "Ransu.ini.lock"}},
        {"every byte in the installation folder's name, through GNU parallel and sh",
         everyNameByte(),
         installed + " && parallel < p/commands && sh p/commands && \"$NAME/tolvan-batch\" merge p",
         0,
         "average glandular dose",
         {everyNameByte(), "p", "Ransu.ini", "Ransu.ini.lock"}},
        {"a line break in the plan folder's name",
         pwned,
         plan + runAnyPlan,
         1,
         "/work/p\\ntouch PWNED #\" holds a line break, which would end a shard's command",
         {}},
        {"a line break in the installation folder's name",
         pwned,
         installed + runAnyPlan,
         1,
         "/work/p\\ntouch PWNED #/tolvan-batch\": its path holds a line break",
         {pwned}},
        {"a line break in the working folder, which a relative path takes in",
         pwned,
         "mkdir \"$NAME\" && cd \"$NAME\" && \"$BATCH\" plan ../q dose --histories 2e4 --shards 2 --quiet "
         "--rng-state ../Ransu.ini; s=$?; cd .. && [ ! -d q ] || parallel < q/commands; exit $s",
         1,
         "the planned argument \"",
         {pwned}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        std::vector<std::string> environment = scene.environment();
        environment.push_back("NAME=" + c.folderName);
        const Prints before = fingerprints(scene.work);
        const Finished run = runLine(c.line, scene.work, environment);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(holds(c.status == 0 ? run.out : run.err, c.message)) << run.out << run.err;
        EXPECT_FALSE(fs::exists(scene.work / "PWNED")) << "a plan ran a command nobody typed";
        EXPECT_EQ(changed(before, fingerprints(scene.work)), c.changedNames);
    }
}

// The fields of one column of a CSV file (RFC 4180 quoting), one per row.
std::vector<std::string> csvColumn(const std::string& text, const std::string& name)
{
    std::vector<std::vector<std::string>> lines(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ',' || c == '\n')) {
            lines.back().push_back(field);
            field.clear();
            if (c == '\n')
                lines.emplace_back();
        } else {
            field += c;
        }
    }
    std::vector<std::string> column;
    const auto at = std::find(lines[0].begin(), lines[0].end(), name);
    for (std::size_t r = 1; r < lines.size() && at != lines[0].end(); ++r) {
        const auto index = static_cast<std::size_t>(at - lines[0].begin());
        if (index < lines[r].size())
            column.push_back(lines[r][index]);
    }
    return column;
}

// A small audit: three distinct exposures through the real engine, few histories.
// Three exposures, one factor each (the modelled beam only: no second, HVL-matched factor).
const std::string auditLine =
    "\"$FIXTURES\" distinct exams 3 && \"$BATCH\" audit exams --cache cache --histories 40000 "
    "--shards 2 --target-error 50 --quiet --no-hvl-match";

// Every file the audit writes goes through the one whole-file writer: a link planted at
// its name is replaced by the new file, and what it points to is never written.
TEST(HostileInputs, EveryOutputIsWrittenAsTheOthersAre)
{
    const std::set<std::string> outputs{"exposures.csv",   "exposures.json",       "summary.csv",
                                        "accumulated.csv", "agd-vs-thickness.png", "ratio-vs-thickness.png",
                                        "report.html"};
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        Scene scene;
        writeBytes(scene.outside / "victim", "keep me\n");
        fs::create_directory(scene.work / "out");
        fs::create_symlink(scene.outside / "victim", scene.work / "out" / output);
        const Prints outsideBefore = fingerprints(scene.outside), before = fingerprints(scene.work),
                     outBefore = fingerprints(scene.work / "out");
        const Finished run = runLine(auditLine + " --out out --force", scene.work, scene.environment());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(fingerprints(scene.outside), outsideBefore) << "written through the link";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(scene.work / "out" / output)));
        EXPECT_EQ(changed(outBefore, fingerprints(scene.work / "out")), outputs);
        EXPECT_EQ(changed(before, fingerprints(scene.work)), (std::set<std::string>{"cache", "exams"}));
    }
}

// An exposure whose calculation failed is counted as failed, never as computed, and the
// audit ends with exit status 3 once its files are written; nothing is kept in the cache.
TEST(HostileInputs, AFailureIsNeverReportedAsComputed)
{
    std::string reason;
    const bool mayMount = mayMountTmpfs(reason);
    std::string skipped;  // the cases that need a tmpfs, where none can be mounted
    const std::string fillTmp = "mkdir full && unshare -rm sh -c 'mount -t tmpfs -o size=16k tmpfs full && "
                                "{ dd if=/dev/zero of=full/fill bs=4096 2>/dev/null; export TMPDIR=\"$PWD\"/full; ";
    const struct Case {
        const char* name;
        std::string line;
        int status;
        std::string summary, message, rowStatus;
        bool needsTmpfs;
    } cases[] = {
        {"an engine that fails", auditLine + " --out out --tolvan-engine /bin/false", 3,
         "3 distinct exposures: 0 computed, 0 from the cache, 3 failed",
         "3 of 3 distinct exposures could not be computed (calculation failed: tolvan-engine failed: exit status 1); "
         "their rows say so",
         "calculation failed: tolvan-engine failed: exit status 1", false},
        {"a full temporary folder", fillTmp + auditLine + " --out out; }'", 3,
         "3 distinct exposures: 0 computed, 0 from the cache, 3 failed", "/full (TMPDIR) takes no ",
         "calculation failed: the temporary folder", true},

        {"every calculation done", auditLine + " --out out", 0,
         "3 distinct exposures: 3 computed, 0 from the cache; results in out", "", "computed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsTmpfs && !mayMount) {
            skipped += std::string(skipped.empty() ? "" : ", ") + "\"" + c.name + "\"";
            continue;
        }
        Scene scene;
        const Prints before = fingerprints(scene.work);
        const Finished run = runLine(c.line, scene.work, scene.environment());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(holds(run.out, c.summary)) << run.out;
        EXPECT_TRUE(holds(run.err, c.message)) << run.err;
        const std::vector<std::string> statuses = csvColumn(fileBytes(scene.work / "out" / "exposures.csv"), "status");
        EXPECT_EQ(statuses.size(), 3u);
        for (const std::string& status : statuses)
            EXPECT_EQ(status.rfind(c.rowStatus, 0), 0u) << status;
        std::set<std::string> expected{"exams", "out"};
        if (c.status == 0)
            expected.insert("cache");
        std::set<std::string> touched = changed(before, fingerprints(scene.work));
        touched.erase("full");
        touched.erase("none");
        EXPECT_EQ(touched, expected) << "a failed calculation was kept in the cache";
    }
    if (!skipped.empty())
        GTEST_SKIP() << "not run: " << skipped << " (" << reason << ")";
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A cache entry with its values line replaced and, where `digest`, the digest made to
// match again (as a careful hand would): the range checks must find it all the same.
std::string editedEntry(const std::string& entry, const std::string& values, bool digest)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = entry.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(entry.substr(start, end - start));
    lines.at(3) = values;
    std::string content;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        content += lines[i] + "\n";
    if (!digest)
        return content + lines.back() + "\n";
    return content + "digest " + tolvan::hash::fnv1aHex(content) + "\n";
}

// A dose-factor entry is believed only when its digest matches its content and key and its
// values are those of a conversion factor; a damaged one is computed again and replaced
// with one line on standard error, and a cache that takes no entry is named once while
// the audit goes on to write its files.
TEST(HostileInputs, ACacheIsCheckedBeforeItIsBelieved)
{
    std::string reason;
    const bool mayMount = mayMountTmpfs(reason);
    std::string skipped;  // the cases that need a tmpfs, where none can be mounted
    const auto firstEntry = [](const fs::path& entries) {
        std::set<fs::path> names;
        for (const auto& entry : fs::directory_iterator(entries))
            names.insert(entry.path());
        return *names.begin();
    };
    const auto valuesOf = [](const std::string& entry) {
        const std::size_t line4 = entry.find('\n', entry.find('\n', entry.find('\n') + 1) + 1) + 1;
        return entry.substr(line4, entry.find('\n', line4) - line4);
    };
    const auto edited = [&](std::function<std::string(const std::string& values)> values, bool digest) {
        return [=](const fs::path& entries) {
            const fs::path entry = firstEntry(entries);
            const std::string text = fileBytes(entry);
            writeBytes(entry, editedEntry(text, values(valuesOf(text)), digest));
        };
    };
    const auto timesTen = [](const std::string& values) {
        return std::to_string(10 * std::stod(values.substr(0, values.find(' ')))) + values.substr(values.find(' '));
    };
    const auto factor = [](const char* f) {
        return [=](const std::string& values) { return f + values.substr(values.find(' ')); };
    };
    const auto error = [](const char* e) {
        return [=](const std::string& values) {
            const std::size_t a = values.find(' '), b = values.find(' ', a + 1);
            return values.substr(0, a + 1) + e + values.substr(b);
        };
    };
    const std::string again = auditLine + " --out out2";
    const std::string noNewFactor = "the factors computed now are not kept";
    const struct Case {
        const char* name;
        std::function<void(const fs::path& entries)> damage;
        std::string line;
        std::string summary;
        std::vector<std::pair<std::string, std::size_t>> messages;  // on standard error, how often
        bool entriesAsBefore;
        bool needsTmpfs;
    } cases[] = {
        {"a factor multiplied by 10",
         edited(timesTen, false),
         again,
         "1 computed, 2 from the cache",
         {{"cannot be used (the digest does not match its content): computed again", 1}, {noNewFactor, 0}},
         true,
         false},
        {"a factor multiplied by 10, the digest made to match",
         edited(timesTen, true),
         again,
         "1 computed, 2 from the cache",
         {{"mGy per mGy, outside 0.01-2): computed again", 1}},
         true,
         false},
        {"a factor of -5, the digest made to match",
         edited(factor("-5"), true),
         again,
         "1 computed, 2 from the cache",
         {{"cannot be used (a factor of -5 mGy per mGy, outside 0.01-2)", 1}},
         true,
         false},
        {"a factor of 1e300, the digest made to match",
         edited(factor("1e300"), true),
         again,
         "1 computed, 2 from the cache",
         {{"mGy per mGy, outside 0.01-2): computed again", 1}},
         true,
         false},
        {"a standard error of 1e-6, the digest made to match",
         edited(error("1e-06"), true),
         again,
         "1 computed, 2 from the cache",
         {{"cannot be used (a relative standard error of", 1}},
         true,
         false},
        {"a folder in an entry's place",
         [&](const fs::path& entries) {
             const fs::path entry = firstEntry(entries);
             fs::remove(entry);
             fs::create_directory(entry);
         },
         again,
         "1 computed, 2 from the cache",
         {{"cannot be used (", 1}, {"takes no new dose factor (", 1}, {noNewFactor, 1}},
         false,
         false},
        {"a read-only cache",
         {},
         "unshare -rm sh -c 'mount -t tmpfs -o ro tmpfs cache && " + again + "'",
         "3 computed, 0 from the cache",
         {{"Read-only file system)", 1}, {noNewFactor, 1}},
         true,
         true},
        {"a full cache",
         {},
         "unshare -rm sh -c 'mount -t tmpfs -o size=16k tmpfs cache && dd if=/dev/zero of=cache/fill bs=4096 "
         "2>/dev/null; " +
             again + "'",
         "3 computed, 0 from the cache",
         {{"No space left on device)", 1}, {noNewFactor, 1}},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsTmpfs && !mayMount) {
            skipped += std::string(skipped.empty() ? "" : ", ") + "\"" + c.name + "\"";
            continue;
        }
        Scene scene;
        const Finished first = runLine(auditLine + " --out out", scene.work, scene.environment());
        ASSERT_EQ(first.status, 0) << first.err;
        const fs::path entries = scene.work / "cache" / "dose-factors";
        const Prints entriesBefore = fingerprints(entries);
        ASSERT_EQ(entriesBefore.size(), 3u);
        if (c.damage)
            c.damage(entries);
        const Prints before = fingerprints(scene.work);
        const Finished run = runLine(c.line, scene.work, scene.environment());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(holds(run.out, c.summary)) << run.out;
        for (const auto& [message, count] : c.messages)
            EXPECT_EQ(occurrences(run.err, message), count) << message << " in\n" << run.err;
        EXPECT_EQ(changed(before, fingerprints(scene.work)), (std::set<std::string>{"out2"}));
        EXPECT_EQ(fingerprints(scene.work / "out2").size(), 7u) << "the audit did not write its files";
        if (c.entriesAsBefore) {
            EXPECT_EQ(fingerprints(entries), entriesBefore) << "a damaged entry was not replaced by its factor";
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << "not run: " << skipped << " (" << reason << ")";
}

// By default a run starts as many engines as it has CPUs to run them on (its affinity
// mask), not one per core of the machine; --jobs given stands.
TEST(HostileInputs, JobsDefaultToTheCpusTheProcessMayUse)
{
    const std::string dose = "\"$BATCH\" dose --histories 4e6 --shards 8 --quiet";
    const struct {
        const char* name;
        std::string line;
        std::size_t fewest, most;  // engine folders seen at once in TMPDIR
    } cases[] = {
        {"two CPUs", "taskset -c 0-1 " + dose, 1, 2},
        {"one CPU", "taskset -c 0 " + dose, 1, 1},
        {"one CPU, --jobs 3", "taskset -c 0 " + dose + " --jobs 3", 2, 3},
        // The audit's dose calculation and its engine: two folders per exposure at a time.
        {"an audit on one CPU", "taskset -c 0 sh -c '" + auditLine + " --out out'", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.line).find("taskset -c 0-1") != std::string::npos &&
            std::thread::hardware_concurrency() < 2) {
            std::cout << "skipped \"" << c.name << "\": one CPU only\n";
            continue;
        }
        Scene scene;
        const Prints before = fingerprints(scene.work);
        ShellRun run(c.line, scene.work, scene.environment());
        std::size_t most = 0;
        while (run.running()) {
            std::size_t now = 0;
            for (const auto& entry : fs::directory_iterator(scene.tmp))
                now += entry.path().filename().string().rfind("tolvan-batch-", 0) == 0;
            most = std::max(most, now);
        }
        EXPECT_EQ(run.wait(), 0) << run.err();
        EXPECT_GE(most, c.fewest);
        EXPECT_LE(most, c.most) << "more engines than the CPUs the run may use";
        std::set<std::string> touched = changed(before, fingerprints(scene.work));
        touched.erase("exams");
        touched.erase("out");
        touched.erase("cache");
        if (std::string(c.name).find("audit") == std::string::npos) {
            EXPECT_EQ(touched, (std::set<std::string>{"Ransu.ini", "Ransu.ini.lock"}));
        } else {
            EXPECT_EQ(touched, std::set<std::string>()) << "the audit touched the generator state";
        }
    }
}

// Reads are bounded and never block: a job, data, state, result or cache file that is a
// FIFO, a device or larger than any such file is refused at once naming it (each line is
// cut off after 20 s, which a hanging read would reach), and the audit skips a large file
// of zeros at once instead of parsing it to its end.
TEST(HostileInputs, ReadsAreBoundedAndNeverBlock)
{
    const std::string dose = "timeout 20 \"$BATCH\" dose --histories 1e4 --quiet";
    const std::string engine = "timeout 20 \"$(dirname \"$BATCH\")/tolvan-engine\"";
    const std::string twoShards = "\"$BATCH\" plan p dose --histories 2e4 --shards 2 --quiet >/dev/null && "
                                  "\"$BATCH\" shard p 0 --quiet && ";
    const std::string fifo = "is a FIFO, not a regular file: refused, since reading it may never end";
    const struct Case {
        const char* name;
        std::string line;
        int status;
        std::string message;
        std::set<std::string> changedNames;
    } cases[] = {
        {"the generator state a FIFO",
         "rm Ransu.ini && mkfifo Ransu.ini && " + dose,
         1,
         "tolvan-batch: Ransu.ini: " + fifo,
         {"Ransu.ini", "Ransu.ini.lock"}},
        {"the generator state a link to /dev/zero",
         "rm Ransu.ini && ln -s /dev/zero Ransu.ini && " + dose,
         1,
         "tolvan-batch: Ransu.ini: is a character device, not a regular file",
         {"Ransu.ini", "Ransu.ini.lock"}},
        {"the generator state 2 GB large",
         "truncate -s 2G Ransu.ini && " + dose,
         1,
         "tolvan-batch: Ransu.ini: is larger than 67108864 bytes",
         {"Ransu.ini", "Ransu.ini.lock"}},
        {"a data file a FIFO",
         "mkdir d && cp \"$DATA\"/*.dat \"$DATA\"/Ransu.ini d/ && rm d/MUs3.dat && mkfifo d/MUs3.dat && " + dose +
             " --data-dir d",
         1,
         "MUs3.dat: " + fifo,
         {"d"}},
        {"sub_Tolvan_6's data file a FIFO",
         "rm Breast_Muen.dat && mkfifo Breast_Muen.dat && timeout 20 \"$ENGINE\"",
         1,
         "Breast_Muen.dat: " + fifo,
         {"Breast_Muen.dat", "Ransu.ini.lock"}},
        {"the engine's job a FIFO",
         "mkfifo tolvan-job.txt && " + engine,
         1,
         "tolvan-job.txt: " + fifo,
         {"tolvan-job.txt", "Ransu.ini.lock"}},
        {"a shard result a FIFO",
         twoShards + "mkfifo p/results/1.json && timeout 20 \"$BATCH\" merge p",
         1,
         "/p/results/1.json: cannot be read (1.json: " + fifo + ")",
         {"p", "Ransu.ini", "Ransu.ini.lock"}},
        {"a shard result a link to /dev/zero",
         twoShards + "ln -s /dev/zero p/results/1.json && timeout 20 \"$BATCH\" merge p",
         1,
         "1.json: is a character device",
         {"p", "Ransu.ini", "Ransu.ini.lock"}},
        {"a cache entry a FIFO",
         auditLine +
             " --out out >/dev/null && for e in cache/dose-factors/*; do rm \"$e\"; mkfifo \"$e\"; break; done "
             "&& timeout 20 " +
             auditLine.substr(auditLine.find("\"$BATCH\"")) + " --out out2",
         0,
         ".txt: " + fifo + "): computed again",
         {"exams", "cache", "out", "out2"}},
        {"a 2 GB file of zeros among the exams",
         "\"$FIXTURES\" distinct exams 3 && truncate -s 2G exams/zeros && timeout 20 " +
             auditLine.substr(auditLine.find("\"$BATCH\"")) + " --out out --time-limit 15",
         0,
         ": skipped, not a DICOM file",
         {"exams", "cache", "out"}},
        {"a FIFO given to the audit",
         "mkfifo f && timeout 20 \"$BATCH\" audit f --out out",
         2,
         "f: neither a file nor a folder",
         {"f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        const Prints before = fingerprints(scene.work);
        const Finished run = runLine(c.line, scene.work, scene.environment());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(holds(run.err, c.message)) << run.err;
        EXPECT_EQ(changed(before, fingerprints(scene.work)), c.changedNames);
    }
}

// Messages say what is wrong, with control bytes escaped wherever a value reaches a
// terminal or a file (the CSV included), and name the data file, line and field where a
// data file is at fault; an empty path or TMPDIR is taken as what it is.
TEST(HostileInputs, MessagesSayWhatIsWrongInEscapedText)
{
    const std::string dose = "\"$BATCH\" dose --histories 1e4 --quiet";
    const std::string auditOf = auditLine.substr(auditLine.find("\"$BATCH\""));
    // As an unprivileged user, for whom a mode-000 file cannot be read: the scene opened to it.
    const std::string opened = "chmod -R a+rwX \"$SCENE\" && ";
    // Root reads a mode-000 file all the same: as root the audit runs as nobody.
    const std::string asNobody = ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
    // A data folder "d" whose `file` holds 0 in place of field `field` of line `line` (the
    // same width: the engine reads the tables by their columns).
    const auto zeroIn = [](const char* file, int line, int field) {
        return [=](const Scene& scene) {
            const fs::path d = scene.work / "d";
            fs::create_directory(d);
            for (const auto& entry : fs::directory_iterator(TOLVAN_DATA_DIR))
                if (entry.path().extension() == ".dat" || entry.path().filename() == "Ransu.ini")
                    fs::copy_file(entry.path(), d / entry.path().filename());
            std::string text = fileBytes(d / file);
            std::size_t at = 0;
            for (int l = 1; l < line; ++l)
                at = text.find('\n', at) + 1;
            for (int f = 1; f <= field; ++f) {
                at = text.find_first_not_of(' ', at);
                if (f < field)
                    at = text.find(' ', at);
            }
            const std::size_t end = text.find_first_of(" \r\n", at);
            text.replace(at, end - at, std::string("0.00000E+00").substr(0, end - at));
            writeBytes(d / file, text);
        };
    };
    const struct Case {
        const char* name;
        std::string line;
        int status;
        std::string message;  // on standard error
        std::function<void(const Scene&)> prepare;
        std::function<void(const Scene&, const Finished&)> check;
    } cases[] = {
        {"an empty --rng-state",
         dose + " --rng-state ''",
         2,
         "tolvan-batch: --rng-state: an empty path names no generator state file\nTry",
         {},
         {}},
        {"an escape sequence in an option value",
         "\"$BATCH\" dose --thickness \"$(printf '4\\033[2J5')\"",
         2,
         "--thickness 4\\x1b[2J5: ",
         {},
         {}},
        {"an escape and a bell in a plan folder's name",
         "\"$BATCH\" plan \"$(printf 'p\\033]0;x\\007')\" dose --histories 2e4 --shards 2",
         0,
         "",
         {},
         [](const Scene&, const Finished& run) { EXPECT_TRUE(holds(run.out, "p\\x1b]0;x\\x07")) << run.out; }},
        {"an escape and a bell in a unit's Manufacturer",
         "\"$FIXTURES\" distinct exams 3 && " + dose.substr(0, 0) +
             "for f in exams/*; do perl -pi -e 's/Acme Imaging/\\e[2J Imagin\\a/' \"$f\"; done && " + auditOf +
             " --out out",
         0,
         "",
         {},
         [](const Scene& s, const Finished&) {
             const std::string csv = fileBytes(s.work / "out" / "exposures.csv");
             EXPECT_TRUE(holds(csv, "\\x1b[2J Imagin\\x07")) << csv;
             EXPECT_EQ(csv.find_first_of("\x1b\a"), std::string::npos) << "a control byte in the CSV";
         }},
        {"an empty TMPDIR, taken as unset", "TMPDIR= " + dose, 0, "", {}, {}},
        {"a mode-000 file in an audit",
         "\"$FIXTURES\" distinct exams 3 && " + opened + "chmod 000 exams/exposure-1.dcm && " + asNobody + auditOf +
             " --out out",
         0,
         "",
         {},
         [](const Scene& s, const Finished& run) {
             EXPECT_FALSE(holds(run.err, "not a DICOM file")) << run.err;
             const auto statuses = csvColumn(fileBytes(s.work / "out" / "exposures.csv"), "status");
             EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "unreadable: cannot be read (Permission denied)"),
                       1)
                 << fileBytes(s.work / "out" / "exposures.csv");
         }},
        {"a mode-000 folder in an audit",
         "\"$FIXTURES\" distinct exams 3 && mkdir exams/sub && mv exams/exposure-1.dcm exams/sub/ && " + opened +
             "chmod 000 exams/sub && " + asNobody + auditOf + " --out out",
         0,
         "",
         {},
         [](const Scene& s, const Finished&) {
             const auto statuses = csvColumn(fileBytes(s.work / "out" / "exposures.csv"), "status");
             EXPECT_EQ(statuses.size(), 3u);
             EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "unreadable: cannot be read (Permission denied)"),
                       1);
         }},
        {"a dangling --out link",
         "\"$FIXTURES\" distinct exams 1 && ln -s nowhere/x out && " + auditOf + " --out out",
         2,
         "tolvan-batch: out: a link to nowhere/x, which does not exist: the output folder must be a folder",
         {},
         {}},
        {"an --out that is a file",
         "\"$FIXTURES\" distinct exams 1 && touch out && " + auditOf + " --out out",
         2,
         "tolvan-batch: out: a file, not a folder: the output folder must be a folder",
         {},
         {}},
        {"a zero in Breast_Muen.dat on the tolvan-engine path",
         dose + " --shards 1 --data-dir d",
         3,
         "Breast_Muen.dat, line 101: field 6: the energy-absorption coefficient of the breast tissue 0 must be above 0",
         zeroIn("Breast_Muen.dat", 101, 6),
         {}},
        {"a zero in MUs3.dat on the tolvan-engine path",
         dose + " --thickness 60 --data-dir d",
         3,
         "MUs3.dat, line 101: field 8: the energy-absorption coefficient of air 0 must be above 0",
         zeroIn("MUs3.dat", 101, 8),
         {}},
        {"a spectrum that overflows single precision in tolvan-engine's job",
         dose +
             " --shards 1 --keep 2>kept && cd \"$(sed -n 's/^tolvan-batch: kept //p' kept)\" && "
             "awk '/^spectrum/{s=1;print;next} s{for(i=2;i<=NF;i++)$i=\"3.0E+38\"}1' tolvan-job.txt > j && "
             "mv j tolvan-job.txt && \"$(dirname \"$BATCH\")/tolvan-engine\"",
         1,
         "tolvan-job.txt, line 15: field 3 (spectrum row of energy bin 1) the weights of the angle columns add up to "
         "more "
         "than single precision holds",
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        if (c.prepare)
            c.prepare(scene);
        std::vector<std::string> environment = scene.environment();
        environment.push_back("SCENE=" + scene.scratch.path().string());
        const Prints before = fingerprints(scene.work);
        const Finished run = runLine(c.line, scene.work, environment);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(holds(run.err, c.message)) << run.err;
        EXPECT_EQ((run.out + run.err).find_first_of("\x1b\a"), std::string::npos) << "a control byte got out";
        if (c.check)
            c.check(scene, run);
        if (c.status == 2) {
            std::set<std::string> touched = changed(before, fingerprints(scene.work));
            touched.erase("exams");
            touched.erase("out");
            EXPECT_TRUE(touched.empty()) << "a refused command changed " << *touched.begin();
        }
    }
}

// The number after `key` in `text` (from `from` on) replaced by what `change` makes of it.
std::string withNumber(const std::string& text, const std::string& key, std::function<std::string(double)> change,
                       std::size_t from = 0)
{
    const std::size_t at = text.find(key, from);
    if (at == std::string::npos)
        return text;
    const std::size_t start = at + key.size();
    const std::size_t end = text.find_first_not_of("0123456789.eE+-", start);
    std::string edited = text;
    edited.replace(start, end - start, change(std::stod(text.substr(start, end - start))));
    return edited;
}

std::string numberText(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A merge checks what it merges: shard results come from other machines and other
// people, so a figure that is not what the result's own sums give, a duplicate key, a
// value out of range, another run's history count or a copy of another shard is refused,
// naming the file and the shard to run again, and nothing is written.
TEST(HostileInputs, AMergeChecksWhatItMerges)
{
    const auto times = [](double factor) { return [=](double value) { return numberText(value * factor); }; };
    const auto edit = [](const char* shard, std::function<std::string(const std::string&)> change) {
        return [=](const fs::path& results) {
            const fs::path file = results / (std::string(shard) + ".json");
            writeBytes(file, change(fileBytes(file)));
        };
    };
    const struct Case {
        const char* name;
        std::string planned;  // dose options
        std::function<void(const fs::path& results)> damage;
        std::string message;
        std::string rerun;  // the shards named to run again
    } cases[] = {
        {"a figure multiplied by 10", "",
         edit("1", [&](const std::string& t) { return withNumber(t, "\"average_glandular_dose\": ", times(10)); }),
         "results/1.json: its average_glandular_dose", "1"},
        {"a figure multiplied by 10 beyond the classic configuration", "--thickness 60",
         edit("1", [&](const std::string& t) { return withNumber(t, "\"max_glandular_dose\": ", times(10)); }),
         "is not the", "1"},
        {"a changed deposit", "",
         edit("2", [&](const std::string& t) { return withNumber(t, "deposits 50\\u000d\\u000a1 ", times(2)); }),
         "results/2.json: tolvan_engine_result: its ", "2"},
        {"a changed kerma sum", "",
         edit("0", [&](const std::string& t) { return withNumber(t, "sums air_kerma_60cm ", times(2)); }),
         "results/0.json: tolvan_engine_result: its ", "0"},
        {"a duplicate key", "",
         edit("1", [](std::string t) { return t.insert(t.find('\n') + 1, "  \"average_glandular_dose\": 0.1,\n"); }),
         "results/1.json: damaged (not valid JSON: the key \"average_glandular_dose\" appears twice in one object)",
         "1"},
        {"a figure of 1e308", "",
         edit("1",
              [&](const std::string& t) {
                  return withNumber(t, "\"max_surface_dose\": ", [](double) { return std::string("1e308"); });
              }),
         "results/1.json: its max_surface_dose 1e+308 lies outside 0 to 1000", "1"},
        {"a figure of null", "",
         edit("1",
              [](std::string t) {
                  const std::size_t at = t.find("\"average_glandular_dose\": ") + 26;
                  return t.replace(at, t.find(',', at) - at, "null");
              }),
         "results/1.json: its average_glandular_dose null lies outside 0 to 1000", "1"},
        {"another history count", "",
         edit("1", [&](const std::string& t) { return withNumber(t, "\"histories\": ", times(2)); }),
         "results/1.json: a run of", "1"},
        {"shard 0's result relabelled as shard 1", "",
         [](const fs::path& results) {
             std::string copy = fileBytes(results / "0.json");
             copy.replace(copy.find("\"shard\": 0,"), 11, "\"shard\": 1,");
             writeBytes(results / "1.json", copy);
         },
         "results/1.json: the same result as", "0 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        const Finished planned = runLine("\"$BATCH\" plan p dose --histories 3e4 --shards 3 --quiet " + c.planned +
                                             " >/dev/null && for k in 0 1 2; do \"$BATCH\" shard p $k --quiet; done && "
                                             "\"$BATCH\" merge p",
                                         scene.work, scene.environment());
        ASSERT_EQ(planned.status, 0) << planned.err;
        c.damage(scene.work / "p" / "results");
        const Prints before = fingerprints(scene.work), results = fingerprints(scene.work / "p" / "results");
        const Finished run = runLine("\"$BATCH\" merge p", scene.work, scene.environment());
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_TRUE(holds(run.err, c.message)) << run.err;
        EXPECT_TRUE(holds(run.err, "' K for K in " + c.rerun + ")")) << run.err;
        EXPECT_EQ(fingerprints(scene.work), before);
        EXPECT_EQ(fingerprints(scene.work / "p" / "results"), results);
    }
}

// The processes whose working folder lies under `folder` (an engine left running).
std::vector<std::string> processesIn(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
        if (!error && cwd.string().rfind(folder.string(), 0) == 0)
            found.push_back(entry.path().filename().string());
    }
    return found;
}

std::size_t entriesIn(const fs::path& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

// An interrupted run leaves nothing behind: on each of the signals a user or a batch system
// sends, a sharded dose calculation and an audit stop their engines, remove their
// temporary folders and what they made in --out (nothing that was there before), say so and
// end with 128 + the signal's number.
TEST(HostileInputs, InterruptedRunsLeaveNothingBehind)
{
    const std::string dose = "exec \"$BATCH\" dose --histories 1e9 --shards 40 --jobs 2 --quiet";
    const std::string audit = "exec " + auditLine.substr(auditLine.find("\"$BATCH\"")) + " --histories 1e8 --jobs 2";
    const struct {
        const char* name;
        int signal;
    } signals[] = {
        {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGQUIT", SIGQUIT}, {"SIGHUP", SIGHUP}, {"SIGUSR1", SIGUSR1}};
    const struct Case {
        const char* name;
        std::string prepare, line;
        std::set<std::string> changedNames;  // in the working folder
        std::set<std::string> outAfter;      // the output folder's entries afterwards ("" : no folder)
    } cases[] = {
        {"a sharded dose calculation", "", dose, {"Ransu.ini", "Ransu.ini.lock"}, {}},
        {"an audit into a new folder", "\"$FIXTURES\" distinct exams 3", audit + " --out out", {}, {}},
        {"an audit into a folder that was there (--force)",
         "\"$FIXTURES\" distinct exams 3 && mkdir out && echo mine > out/notes.txt && echo old > out/exposures.csv",
         audit + " --out out --force",
         {},
         {"notes.txt", "exposures.csv"}},
    };
    for (const Case& c : cases) {
        for (const auto& sent : signals) {
            SCOPED_TRACE(std::string(c.name) + ", " + sent.name);
            Scene scene;
            if (!c.prepare.empty()) {
                ASSERT_EQ(runLine(c.prepare, scene.work, scene.environment()).status, 0);
            }
            const Prints before = fingerprints(scene.work);
            const Prints outBefore = fs::exists(scene.work / "out") ? fingerprints(scene.work / "out") : Prints();
            ShellRun run(c.line, scene.work, scene.environment());
            // Until the engines run: their folders stand in TMPDIR.
            while (run.running() && entriesIn(scene.tmp) < 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_TRUE(run.running()) << run.err();
            ::kill(run.pid(), sent.signal);
            EXPECT_EQ(run.wait(), 128 + sent.signal) << run.err();
            EXPECT_TRUE(holds(run.err(), std::string("tolvan-batch: interrupted (") + sent.name + ")")) << run.err();
            EXPECT_EQ(entriesIn(scene.tmp), 0u) << "a temporary folder was left";
            EXPECT_TRUE(processesIn(scene.tmp).empty()) << "an engine runs on";
            std::set<std::string> touched = changed(before, fingerprints(scene.work));
            EXPECT_EQ(touched, c.changedNames);
            if (c.outAfter.empty()) {
                EXPECT_FALSE(fs::exists(scene.work / "out"));
            } else {
                EXPECT_EQ(fingerprints(scene.work / "out"), outBefore) << "what was there before was changed";
            }
        }
    }
}

// The temporary files a killed writer left beside the generator state and the result are
// removed by the next run in that folder, under the state's lock; those of files written
// without it (the spectrum's), and any while another run holds the lock, stay.
TEST(HostileInputs, AKilledRunsTemporariesAreRemovedUnderTheLock)
{
    const std::string stale = "AbCdEf012345";
    const struct {
        const char* name;
        std::string line;
        std::set<std::string> removed, kept;
    } cases[] = {
        {"sub_Tolvan_6",
         "exec \"$ENGINE\"",
         {".Ransu.ini." + stale + ".tmp", ".F2B.dat." + stale + ".tmp"},
         {".B_SPCTL.dat." + stale + ".tmp", ".Ransu.ini.other.tmp"}},
        {"tolvan-batch dose",
         "exec \"$BATCH\" dose --histories 1e4 --quiet",
         {".Ransu.ini." + stale + ".tmp"},
         {".F2B.dat." + stale + ".tmp", ".B_SPCTL.dat." + stale + ".tmp"}},
        {"tolvan-batch dose while another run holds the lock",
         "flock Ransu.ini.lock sh -c '\"$BATCH\" dose --histories 1e4 --quiet --no-wait; [ $? = 4 ]'",
         {},
         {".Ransu.ini." + stale + ".tmp", ".F2B.dat." + stale + ".tmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        for (const auto& names : {c.removed, c.kept})
            for (const std::string& name : names)
                writeBytes(scene.work / name, "half of a file");
        const Finished run = runLine(c.line, scene.work, scene.environment());
        EXPECT_EQ(run.status, 0) << run.err;
        for (const std::string& name : c.removed)
            EXPECT_FALSE(fs::exists(scene.work / name)) << name;
        for (const std::string& name : c.kept)
            EXPECT_EQ(fileBytes(scene.work / name), "half of a file") << name;
    }
}

}  // namespace
}  // namespace crash_safety
