// tolvan-batch: headless dose calculations and the precomputed AGD tables, running tolvan-engine
// (or sub_Tolvan_6 where asked) in fresh working directories; and the audit of real exams.
// See README.md beside this file.

#include "command_line.hpp"
#include "plan_commands.hpp"
#include "tolvan/audit/audit_command.hpp"
#include "tolvan/audit/audit_plan.hpp"
#include "tolvan/dose/dose_command.hpp"
#include "tolvan/dose/engine_run.hpp"
#include "tolvan/dose/job_runner.hpp"
#include "tolvan/dose/scene_dose.hpp"
#include "tolvan/dose/tables_command.hpp"

#include "tolvan/exchange/generator_state_lock.hpp"
#include "tolvan/exchange/quoted_bytes.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>

namespace {

enum ExitStatus { Done = 0, Unusable = 1, Usage = 2, EngineFailed = 3, StateBusy = 4 };

// "SIGTERM": the signal as a user names it to kill.
std::string signalName(int signal)
{
    const char* name = ::sigabbrev_np(signal);
    return name ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

int reportInterrupted(int signal)
{
    std::cerr << "tolvan-batch: interrupted (" << signalName(signal)
              << "): the engines were stopped, their temporary folders and what this run made removed\n";
    return 128 + signal;
}

std::filesystem::path executableFolder(const char* argv0)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return self.parent_path();
    return std::filesystem::absolute(argv0).parent_path();
}

}  // namespace

// The report goes out whole or the run fails: a full disk or a closed pipe behind
// standard output (or standard error) must not look like success. Returns the exit
// status that `status` becomes.
int checkedOutput(int status)
{
    std::cout.flush();
    const bool outputFailed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout);
    const int outputError = errno;
    if (outputFailed) {
        std::cerr << "tolvan-batch: the report could not be written to standard output (" << std::strerror(outputError)
                  << ")" << std::endl;
    }
    std::cerr.flush();
    const bool errorsFailed = !std::cerr || std::fflush(stderr) != 0 || std::ferror(stderr);
    if ((outputFailed || errorsFailed) && status == Done)
        return Unusable;
    return status;
}

int run(int argc, char** argv)
{
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        if (!arguments.empty() && arguments.front() == "audit") {
            const tolvan::audit::AuditOptions options = tolvan::audit::parseAuditOptions(
                std::vector<std::string>(arguments.begin() + 1, arguments.end()), executableFolder(argv[0]));
            if (options.help) {
                std::cout << tolvan::audit::auditUsage();
                return Done;
            }
            return tolvan::audit::runAudit(options);
        }
        // An audit's exposures planned as shards: plan PLAN audit PATH... [options].
        if (arguments.size() > 2 && arguments[0] == "plan" && arguments[2] == "audit") {
            std::cout << tolvan::audit::planAudit(arguments[1],
                                                  std::vector<std::string>(arguments.begin() + 3, arguments.end()),
                                                  executableFolder(argv[0]));
            return Done;
        }
        const tolvan::dose::CommandLine line = tolvan::dose::parseCommandLine(arguments, executableFolder(argv[0]));
        switch (line.kind) {
        case tolvan::dose::CommandLine::Command::Help:
            std::cout << line.helpText;
            return Done;
        case tolvan::dose::CommandLine::Command::Dose: {
            tolvan::dose::catchInterrupts();
            std::cout << tolvan::dose::runDoseCalculation(line.setup, line.dose);
            return Done;
        }
        case tolvan::dose::CommandLine::Command::Tables:
            tolvan::dose::runTables(line.setup, line.tables);
            return Done;
        case tolvan::dose::CommandLine::Command::Plan:
            std::cout << tolvan::exchange::withoutControlBytes(tolvan::dose::runPlan(line));
            return Done;
        case tolvan::dose::CommandLine::Command::Shard:
            if (const tolvan::dose::Plan plan = tolvan::dose::readPlan(line.plan.folder);
                tolvan::audit::isAuditPlan(plan)) {
                tolvan::dose::catchInterrupts();
                tolvan::audit::runAuditShard(plan, line.plan.shard, line.plan.installationArguments,
                                             line.executableFolder);
                return Done;
            }
            tolvan::dose::runShard(line);
            return Done;
        case tolvan::dose::CommandLine::Command::Merge:
            if (const tolvan::dose::Plan plan = tolvan::dose::readPlan(line.plan.folder);
                tolvan::audit::isAuditPlan(plan))
                return tolvan::audit::mergeAuditPlan(plan, line.plan.installationArguments, line.executableFolder);
            std::cout << tolvan::dose::runMerge(line);
            return Done;
        }
    } catch (const tolvan::dose::UsageError& error) {
        std::cerr << "tolvan-batch: " << tolvan::exchange::withoutControlBytes(error.what())
                  << "\nTry 'tolvan-batch --help'.\n";
        return Usage;
    } catch (const tolvan::dose::Interrupted& interrupt) {
        return reportInterrupted(interrupt.signal());
    } catch (const std::exception& error) {
        // An interrupt may first show as another failure (a file cut short by the signal, an
        // engine killed with the run): the interrupt is what stopped the run.
        if (const int signal = tolvan::dose::interruptArrived())
            return reportInterrupted(signal);
        std::cerr << "tolvan-batch: " << tolvan::exchange::withoutControlBytes(error.what()) << "\n";
        if (dynamic_cast<const tolvan::dose::EngineFailure*>(&error))
            return EngineFailed;
        if (dynamic_cast<const tolvan::exchange::StateBusy*>(&error))
            return StateBusy;
        return Unusable;
    }
    return Unusable;
}

int main(int argc, char** argv)
{
    // Write errors are found by the checks at the end, not by a SIGPIPE that would end
    // the driver before it stops its engines.
    std::signal(SIGPIPE, SIG_IGN);
    return checkedOutput(run(argc, argv));
}
