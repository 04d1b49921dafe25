#include "python_errors.hpp"

#include "tolvan/dose/request.hpp"
#include "tolvan/dose/engine_run.hpp"
#include "tolvan/dose/job_runner.hpp"

#include "tolvan/exchange/generator_state_lock.hpp"

#include <exception>

namespace py = pybind11;

namespace tolvan::python {

void registerErrors(py::module_& module)
{
    static py::exception<tolvan::dose::EngineFailure> engineError(module, "EngineError", PyExc_RuntimeError);
    static py::exception<tolvan::exchange::StateBusy> stateBusy(module, "StateBusyError", PyExc_OSError);
    py::register_exception_translator([](std::exception_ptr raised) {
        if (!raised)
            return;
        try {
            std::rethrow_exception(raised);
        } catch (const tolvan::dose::UsageError& error) {
            PyErr_SetString(PyExc_ValueError, error.what());
        } catch (const tolvan::dose::EngineFailure& error) {
            PyErr_SetString(engineError.ptr(), error.what());
        } catch (const tolvan::exchange::StateBusy& error) {
            PyErr_SetString(stateBusy.ptr(), error.what());
        } catch (const tolvan::dose::Interrupted&) {
            PyErr_SetNone(PyExc_KeyboardInterrupt);
        } catch (const py::error_already_set&) {
            throw;
        } catch (const py::builtin_exception&) {
            throw;
        } catch (const std::bad_alloc&) {
            PyErr_NoMemory();
        } catch (const std::exception& error) {
            PyErr_SetString(PyExc_OSError, error.what());
        }
    });
}

}  // namespace tolvan::python
