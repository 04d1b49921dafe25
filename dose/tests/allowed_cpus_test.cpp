// The default number of engines: the cgroup v2 CPU quota of the process and of every
// cgroup above it, found through made-up /proc/self/mountinfo and /proc/self/cgroup files.

#include "tolvan/dose/allowed_cpus.hpp"

#include "tolvan/testing/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace tolvan::dose {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(AllowedCpus, TakesTheSmallestQuotaOfTheCgroupAndItsAncestors)
{
    const struct {
        const char* name;
        std::string mountRoot;                      // the cgroup2 mount's root in the hierarchy ("": no cgroup2 mount)
        std::string cgroup;                         // /proc/self/cgroup
        std::map<std::string, std::string> cpuMax;  // folder under the mount -> cpu.max
        std::optional<int> limit;
    } cases[] = {
        {"no quota anywhere", "/", "0::/a/b\n", {{"a/b", "max 100000\n"}, {"a", "max 100000\n"}}, std::nullopt},
        {"a quota on the parent, rounded up", "/", "0::/a/b\n", {{"a/b", "max 100000\n"}, {"a", "250000 100000\n"}}, 3},
        {"the cgroup's own quota below the parent's",
         "/",
         "0::/a/b\n",
         {{"a/b", "100000 100000\n"}, {"a", "800000 100000\n"}},
         1},
        {"less than one CPU's time", "/", "0::/a\n", {{"a", "20000 100000\n"}}, 1},
        {"a container's mount of its own subtree",
         "/machine/c1",
         "0::/machine/c1/job\n",
         {{"job", "300000 100000\n"}},
         3},
        {"cgroup v1 only", "/", "4:memory:/x\n1:cpu:/\n", {{"", "100000 100000\n"}}, std::nullopt},
        {"no cgroup2 mount", "", "0::/a\n", {{"a", "100000 100000\n"}}, std::nullopt},
        {"a quota that is no number", "/", "0::/a\n", {{"a", "lots 100000\n"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tolvan::testing::ScratchFolder scratch;
        const fs::path mount = scratch.path() / "cgroup two";  // a blank, as mountinfo escapes it
        std::string info = "22 1 0:20 / /proc rw - proc proc rw\n";
        if (!c.mountRoot.empty()) {
            std::string escaped = mount.string();
            escaped.replace(escaped.find(' '), 1, "\\040");
            info += "30 22 0:26 " + c.mountRoot + " " + escaped + " rw,relatime shared:9 - cgroup2 cgroup2 rw\n";
        }
        write(scratch.path() / "mountinfo", info);
        write(scratch.path() / "cgroup", c.cgroup);
        for (const auto& [folder, text] : c.cpuMax)
            write(mount / folder / "cpu.max", text);
        EXPECT_EQ(cgroupCpuLimit(scratch.path() / "mountinfo", scratch.path() / "cgroup"), c.limit);
    }
    EXPECT_GE(allowedCpus(), 1);
}

}  // namespace
}  // namespace tolvan::dose
