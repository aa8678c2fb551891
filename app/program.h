// The BRENDAX main program: start-up, the command loop and the stop.
#pragma once

#include <span>

namespace brx::app {

// Runs the program with the command-line arguments (argv[0] excluded) and
// returns the exit code.
int run_program(std::span<char* const> args);

}  // namespace brx::app
