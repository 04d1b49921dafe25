// sub_Tolvan_6: the Monte Carlo dose engine, run in its working directory.
#include "tolvan/engine/run.hpp"

#include <iostream>
#include <unistd.h>

int main()
{
    return tolvan::engine::runProgram(".", std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO) != 0);
}
