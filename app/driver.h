// The line-mode test menu that stands in for the main command loop until it
// exists: it sets up the command input library, opens the journal, starts a
// command input file named on the command line and reads commands until
// EXIT, a forced exit or the end of input.
#pragma once

namespace brx::app {

// Runs the test menu after the program start; the exit code.
//
// Main menu "#": TEST-COMMAND (an alternative of ALPHA, BETA-GAMMA,
// BETA-DELTA, COMMAND-INPUT-FILE with the default ALPHA, an integer NUMBER
// with the default 10, a real REAL with the default 2.5 and a text TEXT with
// the default HELLO), FILE-NAME (a file name that keeps its case) and
// EXIT.
//
// The journal is PREFIX + NAME + ".JNL" from the command line (NAME
// BRENDAX and STATUS UNKNOWN when not given; PREFIX NONE means no journal).
// The command input file is COMMAND, else ARG1 (".JNL" added when the value
// holds no "."), read with FORCED-EXIT deciding what follows its end.
int run_test_menu();

}  // namespace brx::app
