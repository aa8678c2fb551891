// The state of the command input library (CommandInputState): one struct,
// reached through command_input_state(), set up by NITINP and reset for tests
// by reset_command_input() (cmdinput/cmdinput.h). The graphic prompt block is
// a part of it; no other mutable object of the library lives outside it.
//
// The command line, the accepted text and the parameter text are texts of
// kLineWidth characters. Positions follow the classic counting: the line
// position is the last character read (0 before the first, 513 once the
// line is used up); the accepted text holds accepted_length characters.
//
// What holds:
//  - no line, accepted text, parameter text or queue ever grows beyond its
//    fixed size: a longer input line is refused with a message, a longer
//    accepted text is flushed first, a full queue is flushed first;
//  - help topics and menu slots are bounded (kMaxHelpTopics, kMaxMenuItems);
//    a caller that passes more is stopped through the system error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/graphic_prompt.h"
#include "platform/recio.h"

namespace brx {

inline constexpr int kLineWidth = 512;          // command line, accepted and parameter text
// The accepted text goes to the journal as records of one blank and the
// text, which a command input file reads back as lines of at most
// kLineWidth characters; a record may gain an empty quoted part ('') to
// read back as it was given (journal.cpp). So the accepted text is flushed
// before it passes this width.
inline constexpr int kAcceptedWidth = kLineWidth - 3;
inline constexpr int kJournalQueueLines = 5;    // queued journal lines
inline constexpr int kJournalQueueWidth = 80;
inline constexpr int kMaxHelpTopics = 20;
inline constexpr int kHelpTopicWidth = 60;
inline constexpr int kCommandSlotWidth = 60;    // NXTCOM's copies of the commands
inline constexpr int kMaxMenuItems = 100;       // items of one menu (the graphic prompt block)
inline constexpr int kMessageTextWidth = 72;

// A source of commands that input goes back to: a command input file and
// its countdown (see CommandInputState).
struct CommandSource {
    int unit = 5;
    int countdown = -1;
    bool counted = false;
};

struct CommandInputState {
    // Flags.
    bool journal_on = false;        // journal records are written
    bool journal_set = false;       // a journal unit has been given
    bool integer_allowed = false;   // the next NXTALT also accepts an integer
    bool defaults_on = true;        // the next input call offers its default
    bool trmnat_called = true;      // TRMNAT ran since the last parameter
    bool command_active = true;     // a command is in progress
    bool retry_allowed = false;     // one NEWTRY is allowed
    bool input_exhausted = false;   // the try limit of failed line reads was reached
    bool abort_pending = false;     // an abort request came while a line was read
    bool cif_stopped_early = false; // a command input file was left before its end
    bool cif_counted = false;       // the file read was taken for a count of commands ("#"):
                                    // at the count or its end input goes back to outer_sources
    bool reading_command = false;   // NXTCOM is reading the command word
    bool aborted_in_file = false;   // the current command was broken off by a line of a file
                                    // (or of a pipe or file on standard input)
    bool aborted_on_stdin = false;  // ... by what standard input gave
    // Lines from standard input where it is a pipe or a regular file (a
    // script feeding the line interface): whether the line in hand came so,
    // whether any did, and the answers of such lines that were refused.
    bool stdin_left = false;        // such lines are read no further (a refused answer, the
                                    // abort key, a line too long): as at the input's end
    bool stdin_left_said = false;   // ... and the screen was told so
    bool line_from_unit = false;    // LININP read the line from its unit (not the dialogue)
    bool line_piped = false;
    bool read_piped = false;
    int piped_refusals = 0;
    CommandOrigin first_piped_refusal;  // the line of the first of them
    CommandOrigin origin;           // where the line of the last command word came from

    int out_unit = 6;               // prompts and terminal echo
    int in_unit = 5;                // the terminal
    int journal_unit = -1;
    int command_unit = 5;           // where lines are read from
    int try_limit = 3;
    double largest_integer = 2147482624.0;
    int cif_countdown = -1;         // -1 terminal; 0.. reading a command input file
    // The command input files that a counted file interrupted, innermost
    // last; input goes back to them in turn. CIFEND empties it.
    std::vector<CommandSource> outer_sources;
    int reading_mode = 2;           // 0 go on, 1 skip to behind the next ";", 2 new line,
                                    // 3 pass over a ";" that stands next
    int alt_integer = 0;            // ALTDEF in, ALTVAL out
    bool alt_default = false;       // ALTDEF was given for the next NXTALT

    // The command line and where we are in it.
    std::string line = std::string(kLineWidth, ' ');
    int line_pos = kLineWidth + 1;  // 0..513
    int line_length = 0;            // last non-blank position of the line
    bool in_quote = false;          // GETCAI is inside a quoted part
    char last_separator = ' ';      // blank or comma that ended the last parameter
    bool line_upper = true;         // the line was read under the case option UPPER
    bool file_text = false;         // the current NXTTXT reads a file or folder text

    // The journal records of the command in progress, held from NXTCOM until
    // journal_command_end: the command is journaled only once it is known
    // whether it was done or aborted.
    struct HeldRecord {
        std::string text;
        bool command = false;  // a record of the accepted command (not a comment or message)
    };
    bool holding = false;  // a command is in progress: its records are held
    std::vector<HeldRecord> held;
    std::size_t held_done = 0;  // records up to the last step of it that took effect
    std::string step_ending;    // the answer that ends the command cleanly after that step
    bool step_done = false;     // a step of the command in progress took effect
    // A command journaled ahead of its commit (journal_command_ahead): where
    // its records begin in the journal, -1 none, and the records, to be made
    // comments when the command does not stand after all.
    std::int64_t ahead_at = -1;
    std::vector<HeldRecord> ahead;
    bool writing_ahead = false;  // journal_command_ahead is writing them
    bool ahead_failed = false;   // ... and a write or sync failed: the journal ends once
                                 // they are taken back
    // The records of the command held, as plan_journal_ahead planned them
    // (journal_command_ahead writes them so); empty when none are planned.
    std::vector<std::string> planned;
    // The session's mark on the journal (mark_journal): the unit, the byte
    // it stands at and the line with its end.
    int mark_unit = -1;
    std::int64_t mark_at = -1;
    std::string mark;

    // The accepted text (rebuilt command) and the current parameter.
    std::string accepted;           // accepted_length == accepted.size() <= kAcceptedWidth
    int param_start = 0;            // where the current parameter begins in accepted
    int completed_end = -1;         // end of the complete part; -1 none
    std::string param;              // the current parameter without quotes
    bool param_cut = false;         // the current parameter's journal form did not fit the
                                    // accepted text: no journal line can hold it

    std::vector<std::string> journal_queue;  // at most kJournalQueueLines

    std::string default_text;       // the default as shown in the prompt
    int case_option = 1;            // 1 UPPER, 2 INPUT: for the next line read
    int standing_case = 1;
    bool prompt_output = true;

    std::vector<std::string> help_topics;   // upper case, at most kMaxHelpTopics
    std::string last_help_topic;

    int forced_exit = -1;           // -1 not looked up yet, 0 off, 1 on

    // The lines behind the first of a line read from a unit that held CRs
    // (a file whose lines end with CR alone): kept for the next reads of the
    // unit while it stands where it stood (AT, when it has positions), and
    // the lines the unit gave so beyond its own count of lines.
    struct CrLines {
        int unit = -1;
        bool placed = false;
        recio::ReadPoint at;
        std::string rest;
        std::int64_t extra = 0;
    };
    CrLines cr_lines;

    // The hand-over area the graphic dialogue reads (graphic_prompt_block()).
    GraphicPromptBlock graphic;
};

// The one object, built at its first use.
inline CommandInputState& command_input_state() {
    static CommandInputState state;
    return state;
}

}  // namespace brx
