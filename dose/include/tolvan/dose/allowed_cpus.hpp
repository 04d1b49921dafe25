#pragma once
// The CPUs this process may use, for the default number of engines run at once: not every
// core of the machine when taskset, a Slurm or container cpuset or a cgroup's CPU quota
// gives it fewer, since more engines than CPUs only share them and cost memory.

#include <filesystem>
#include <optional>
#include <string>

namespace tolvan::dose {

// The CPUs of the process's affinity mask (sched_getaffinity), capped by the CPU time its
// cgroup v2 and every cgroup above it may use (cpu.max: quota / period, rounded up); at
// least 1.
int allowedCpus();

// The cap on CPUs of the cgroup v2 of the process that `cgroupFile` (/proc/self/cgroup)
// describes, with the cgroup2 mount found in `mountInfo` (/proc/self/mountinfo): the
// smallest ceil(quota / period) of its cpu.max and its ancestors'; none without a
// cgroup2 mount, a v2 line or a quota ("max").
std::optional<int> cgroupCpuLimit(const std::filesystem::path& mountInfo, const std::filesystem::path& cgroupFile);

// The CPUs a cpu.max text allows ("150000 100000" gives 2, "max 100000" none).
std::optional<int> cpuMaxLimit(const std::string& cpuMax);

}  // namespace tolvan::dose
