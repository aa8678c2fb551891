// The BRENDAX main program: from the command line through start-up and the
// command loop to the stop; and the reset of every library's state for
// tests.
#pragma once

#include <span>

namespace brx::app {

// Runs the program with the command-line arguments (argv[0] excluded) and
// ends the process with its exit code.
[[noreturn]] void run_program(std::span<char* const> args);

}  // namespace brx::app

namespace brx {

// Every library's state back to the state at program load, from the top
// down (tests).
void reset_all();

}  // namespace brx
