#pragma once
// An audit whose distinct exposures are computed elsewhere, as a dose calculation's shards
// are (GNU parallel, a Slurm job array):
//   tolvan-batch plan PLAN audit PATH... [options]   reads the exams; one shard per distinct
//                                                   exposure that the cache does not hold
//   tolvan-batch shard PLAN K                       computes exposure K into the cache
//   tolvan-batch merge PLAN                         the audit itself, every factor from the cache
// The cache is the meeting place: the shards and the merge must see the same --cache folder.

#include "tolvan/audit/exposure_key.hpp"
#include "tolvan/dose/plan_folder.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace tolvan::audit {

// Plans the audit of `auditArguments` (the arguments after `audit`) into `planFolder` and
// returns what to tell the user. Throws tolvan::dose::UsageError for a refused command line and
// tolvan::dose::PlanError for a plan that cannot be written.
std::string planAudit(const std::filesystem::path& planFolder, const std::vector<std::string>& auditArguments,
                      const std::filesystem::path& executableFolder);

// True for a plan that planAudit wrote.
bool isAuditPlan(const tolvan::dose::Plan& plan);

// Computes the plan's exposure `shard` into the cache and writes its result file.
// `installationArguments` (--data-dir, --engine, --tolvan-engine) apply after the plan's.
// Throws tolvan::dose::UsageError, tolvan::dose::PlanError, or std::runtime_error when it cannot be computed.
void runAuditShard(const tolvan::dose::Plan& plan, std::size_t shard,
                   const std::vector<std::string>& installationArguments,
                   const std::filesystem::path& executableFolder);

// Checks that every shard has its result, then runs the planned audit; returns its exit status.
int mergeAuditPlan(const tolvan::dose::Plan& plan, const std::vector<std::string>& installationArguments,
                   const std::filesystem::path& executableFolder);

// An exposure key as JSON and back; the text identity is checked on the way back, so that a
// key written by another version of the program is refused rather than read as another one.
std::string exposureKeysJson(const std::vector<ExposureKey>& keys);
std::vector<ExposureKey> exposureKeysFromJson(const std::string& text, const std::string& origin);

}  // namespace tolvan::audit
