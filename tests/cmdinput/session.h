// A command input session over record I/O units and temporary files: the
// terminal input unit 5 reads a file the test writes, the terminal output
// unit 6 (prompts and screen lines) and the journal unit 28 write files the
// test reads back.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace brx::test {

class CommandSession {
public:
    // TERMINAL: what the user types (lines ending in "\n").
    explicit CommandSession(const std::string& terminal, bool journal = true);
    ~CommandSession();

    // Everything written to the terminal output unit so far.
    std::string screen();
    // The journal records written so far.
    std::vector<std::string> journal();
    // Replace what the user types from now on.
    void terminal(const std::string& contents);
    // Open a file with CONTENTS on unit 29 as a command input file.
    void command_file(const std::string& contents, int n = 100000);
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    TempDir dir_;
};

// How often NEEDLE occurs in HAY.
int count(const std::string& hay, const std::string& needle);

}  // namespace brx::test
