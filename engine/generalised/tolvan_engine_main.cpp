// tolvan-engine: the generalised dose calculation, run in its working directory on the
// job tolvan-batch wrote there (see README.md of the engine).
#include "tolvan/generalised/job_run.hpp"

#include <iostream>

int main()
{
    return tolvan::generalised::runJobProgram(".", std::cout, std::cerr);
}
