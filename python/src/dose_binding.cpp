#include "dose_binding.hpp"

#include "command_line.hpp"
#include "interruptible.hpp"

#include "tolvan/dose/dose_command.hpp"
#include "tolvan/dose/progress_line.hpp"

#include <pybind11/stl.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace tolvan::python {
namespace {

// The latest progress line of the calculation, kept by the dose library's thread for the
// Python thread, which hands each new one to `show`.
class ProgressRelay {
public:
    explicit ProgressRelay(py::object show) : show_(std::move(show))
    {
        tolvan::dose::setProgressSink([this](const std::string& text) {
            const std::lock_guard<std::mutex> guard(mutex_);
            latest_ = text;
        });
    }
    ~ProgressRelay() { tolvan::dose::setProgressSink({}); }

    // With the GIL held.
    void pass()
    {
        std::string text;
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            if (latest_ == passed_)
                return;
            text = passed_ = latest_;
        }
        show_(text);
    }

private:
    py::object show_;
    std::mutex mutex_;
    std::string latest_, passed_;
};

// The options are read by tolvan-batch's own parser, so that they are checked, refused and
// described as on the command line; the report is its JSON, with the depth dose. `progress`:
// None, or a function that gets each progress line.
std::string runDose(const std::string& appFolder, const std::vector<std::string>& arguments, py::object progress)
{
    // The module's own options first: an option at the end without its value is refused
    // as such rather than read with one of them as its value.
    std::vector<std::string> line{"dose", "--json", "--pdd"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    const tolvan::dose::CommandLine parsed = tolvan::dose::parseCommandLine(line, appFolder);
    if (parsed.kind != tolvan::dose::CommandLine::Command::Dose)
        throw tolvan::dose::UsageError("help is not a calculation: see tolvan-batch dose --help");
    tolvan::dose::Installation setup = parsed.setup;
    setup.quiet = progress.is_none();
    std::optional<ProgressRelay> relay;
    if (!setup.quiet)
        relay.emplace(progress);
    std::string json;
    runInterruptibly([&] { json = tolvan::dose::runDoseCalculation(setup, parsed.dose); },
                     [&] {
                         if (relay)
                             relay->pass();
                     });
    return json;
}

}  // namespace

void addDose(py::module_& module)
{
    module.def("dose", &runDose, py::arg("app_folder"), py::arg("arguments"), py::arg("progress") = py::none());
}

}  // namespace tolvan::python
