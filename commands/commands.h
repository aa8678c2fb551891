// The interface-file commands of the main menu: OPEN, READ, WRITE, MERGE,
// PRINT and SET, and the readers and writers of the interface files this library
// handles itself (KIN, KIF, KIU, FEM, IEEE and VAX), which READ and WRITE
// reach through the file-type entries like those of any converter.
//
// TRANSFORM has no routine in this build: the command table answers for it.
// SET COPY is reached through the command table under the word "SET COPY",
// which the result-case commands register.
#pragma once

namespace brx::commands {

// Registers the commands and the file-type entries (start-up).
void register_commands();

// Back to the state at program load: the name defaults of the dialogues.
void reset_commands();

// The result type lists of SET VIMBRAL-SELECTION to their defaults (at the
// start of the main loop).
void RTYDEF();

}  // namespace brx::commands
