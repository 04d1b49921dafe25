#include "tolvan/dose/supplied_tables.hpp"

#include <stdexcept>
#include <string>

namespace tolvan::dose {

tolvan::spectrum::DataTables loadSuppliedTables(const std::filesystem::path& folder)
{
    try {
        return tolvan::spectrum::LoadBeamDataTables(folder);
    } catch (const std::exception& error) {
        // The model names the file alone; the user needs to know which --data-dir was used.
        std::error_code ignored;
        throw std::runtime_error(std::string(error.what()) + " (in the data folder " +
                                 std::filesystem::absolute(folder, ignored).string() + ")");
    }
}

}  // namespace tolvan::dose
