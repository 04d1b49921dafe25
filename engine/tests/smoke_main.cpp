/*
 * Runs the whole program once on a fixture directory, with an optional history text from the
 * command line, and prints the return code and the ends of its output.
 */
#include "fixture_files.hpp"
#include "tolvan/engine/run.hpp"
#include <iostream>
#include <sstream>
int main(int argc, char** argv) {
    tolvan::engine::testing::FixtureOptions o;
    if (argc > 1) o.historyText = argv[1];
    tolvan::engine::testing::FixtureDirectory d(o);
    std::ostringstream console; std::istringstream in("\n");
    int rc = tolvan::engine::runProgram(d.path(), console, std::cerr, in, false);
    std::cout << "rc=" << rc << "\n" << console.str().substr(console.str().size() > 400 ? console.str().size()-400 : 0) << "\n";
    std::cout << d.read("F2B.dat").substr(0, 800);
}
