// The accepted text and the journal records, inside the library.
#pragma once

#include <string_view>

namespace brx {

// The comment an aborted command stands as in the journal, from its first
// non-blank character: the mark, then the command as it was typed (a file
// name keeps its letters). Read back from a command input file it keeps
// them too, under every case option, so that a replay journals it alike.
inline constexpr std::string_view kAbortedMark = "%  ABORTED:";

// Write one record on the journal unit. A failed write shows the two lines
// "FAILED TO WRITE ON LOG FILE" and the I/O status text and ends the
// journal (LOGCLS); the answer is then false.
[[nodiscard]] bool journal_write(std::string_view record);
// A journal record: held while a command is in progress (COMMAND: a record
// of the accepted command), written otherwise. False when a write failed.
bool journal_record(std::string_view record, bool command);
// A command starts (NXTCOM): its records are held from here on.
void start_held_command();
// Append TEXT to the accepted text; when it would grow beyond 512
// characters the completed part is flushed first.
void accepted_append(std::string_view text);

}  // namespace brx
