// The main command loop KIFMEN and the state its commands share
// (CommandLoopState), with the command routines it dispatches to.
//
// What holds:
//  - the data-read flag is 1 only while the working file holds input data
//    read or opened successfully; every READ clears it first, and a READ that
//    fails leaves it 0;
//  - a refused or failed command changes nothing of the state but the
//    data-read flag as above, and marks the run as failed: a batch run (or a
//    command input file run with forced exit) then ends with exit code 1;
//  - the journal holds every accepted command but PRINT, "#" and EXIT.
#pragma once

#include <string_view>

#include "base/fixed_text.h"

namespace brx::app {

struct CommandLoopState {
    int data_read = 0;     // 1: the working file holds input data
    int mode = 0;          // 0 scratch working file, 1 permanent writable, 2 protected
    int copy_words[2] = {0, 0};
    int selected_cases = 0;  // work array of the selected result cases
    int command_file = 0;    // bit 0: SET COMMAND-INPUT-FILE opened a file
    int command_unit = 29;
    int journal_unit = 28;
    FixedText journal_ext = FixedText(80, ".JNL");
    int journal_open = 0;    // -1 once a journal is open
    int input_type = 3;
    int output_type = 3;
    int convert_choice = 1, length_unit = 1, force_unit = 1, create_choice = 1;
    FixedText prefix = FixedText(260);
    FixedText output_prefix = FixedText(260);
    FixedText fem_prefix = FixedText(260);
    FixedText file_name = FixedText(260);
    int term_in = 5, term_out = 6;
    int read_unit = 24, write_unit = 25;
    int ansys_unit = 40;
    bool failed = false;     // a command failed or was refused
    bool journal_failed = false;  // the journal dialogue ended the run: exit code 1
};

CommandLoopState& command_loop_state();
void reset_command_loop_state();

// The main command loop: journal dialogue, commands until EXIT or a forced
// exit, then the stop sequence. Returns the program's exit code: 0, or 1
// when a batch run met a failing command or when no journal could be opened
// with the values the command line gives.
int KIFMEN();

// "ERROR: <what> is not available in this build." (severity 2) and the run
// marked as failed.
void not_in_this_build(std::string_view what);

// Marks the run as failed: for a command that reported an error (severity 2)
// without failing as a whole, so that a batch run still ends with exit code 1.
void mark_run_failed();

// The commands (each returns at once on an abort, leaving what it wrote).
// OPEN: ISTAT 0 done, -1 failed.
void KINOPN(int& itype, FixedText& prefix, int& idatrd, int& mode, int& istat);
// READ: type menu and open; ISTAT 0, -1. ITYPE in: default; out: the type.
void KIFOPR(int& itype, FixedText& prefix, int& mode, int& istat);
// READ of types 2, 3, 6, 11, 12 into the working file.
void KIFREA(int itype, std::string_view prefix, int& istat);
// Load interface file of the current superelement.
void RDLOAD(int iunit, std::string_view prefix, std::string_view ext, std::string_view form, int& istat);
// WRITE: type menu and create; ISTAT 0, -1.
void KIFOPW(int& itype, FixedText& prefix, int& istat);
// WRITE of one superelement as a FEM input interface file on IUNIT; ISTAT 0
// or the failing routine's status.
void FEMWRI(int iunit, int& istat);
// WRITE of types 1, 2, 3, 11, 12 from the working file.
void KIFWRI(int itype, std::string_view prefix, int& istat);

}  // namespace brx::app
