#include "tolvan/dose/allowed_cpus.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <sched.h>

namespace tolvan::dose {
namespace {

std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// mountinfo writes a blank, a tab, a line feed and a backslash in a path as \040, \011,
// \012 and \134.
std::string unescaped(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                text += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

// The mount point and the root of the cgroup2 mount, if there is one.
std::optional<std::pair<std::filesystem::path, std::filesystem::path>>
cgroup2Mount(const std::filesystem::path& mountInfo)
{
    std::istringstream lines(fileText(mountInfo));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<std::string> fields;
        for (std::string field; in >> field;)
            fields.push_back(field);
        // id parent major:minor root mount-point options [optional fields] - type source options
        const auto separator = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || separator == fields.end() || separator + 1 == fields.end())
            continue;
        if (*(separator + 1) == "cgroup2")
            return std::make_pair(std::filesystem::path(unescaped(fields[4])),
                                  std::filesystem::path(unescaped(fields[3])));
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> cpuMaxLimit(const std::string& cpuMax)
{
    std::istringstream in(cpuMax);
    std::string quota;
    double period = 0;
    if (!(in >> quota >> period) || quota == "max" || !(period > 0))
        return std::nullopt;
    char* end = nullptr;
    const double microseconds = std::strtod(quota.c_str(), &end);
    if (end != quota.c_str() + quota.size() || !(microseconds > 0))
        return std::nullopt;
    return std::max(1, static_cast<int>(std::ceil(microseconds / period)));
}

std::optional<int> cgroupCpuLimit(const std::filesystem::path& mountInfo, const std::filesystem::path& cgroupFile)
{
    const auto mount = cgroup2Mount(mountInfo);
    if (!mount)
        return std::nullopt;
    const auto& [mountPoint, root] = *mount;
    std::istringstream lines(fileText(cgroupFile));
    std::string group;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("0::", 0) == 0)
            group = line.substr(3);
    }
    if (group.empty())
        return std::nullopt;
    // The cgroup's path is given from the root of the hierarchy, the mount shows `root`.
    const std::filesystem::path relative = std::filesystem::path(group).lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    std::optional<int> limit;
    std::filesystem::path folder = (mountPoint / relative).lexically_normal();
    if (folder.filename().empty())
        folder = folder.parent_path();
    // The cgroup's own cpu.max and every ancestor's up to the mount: each caps the ones below.
    for (;;) {
        if (const auto here = cpuMaxLimit(fileText(folder / "cpu.max")))
            limit = limit ? std::min(*limit, *here) : *here;
        if (folder == mountPoint || folder == folder.parent_path())
            break;
        folder = folder.parent_path();
    }
    return limit;
}

int allowedCpus()
{
    int cpus = 0;
    // Large enough for any machine: CPU_ALLOC sizes the mask for 4096 CPUs.
    const int most = 4096;
    if (cpu_set_t* mask = CPU_ALLOC(most)) {
        const std::size_t size = CPU_ALLOC_SIZE(most);
        CPU_ZERO_S(size, mask);
        if (::sched_getaffinity(0, size, mask) == 0)
            cpus = CPU_COUNT_S(size, mask);
        CPU_FREE(mask);
    }
    if (cpus < 1)
        cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (const auto limit = cgroupCpuLimit("/proc/self/mountinfo", "/proc/self/cgroup"))
        cpus = std::min(cpus, *limit);
    return std::max(1, cpus);
}

}  // namespace tolvan::dose
