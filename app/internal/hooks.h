// The main program's hooks that the libraries call back: the journal copy of
// message lines (JNLMSG) and the picked words of the graphic dialogue
// (PUTWRD). The message-window line (PutTextLine) is the terminal shell's.
#pragma once

#include <span>
#include <string_view>

#include "base/fixed_text.h"

namespace brx::app {

// ICODE 2 queues "%% " + TEXT, 1 queues "%  " + TEXT, 0 writes TEXT as a
// line of its own at once; only while a journal is open and writing is on.
void JNLMSG(int icode, std::string_view text);
// Append the first word of TEXT to the accepted command as a parameter.
void PUTWRD(std::string_view text);
// The application routine library's version texts (name "XCHAP").
void xchap_version(std::span<FixedText, 6> texts);
// Install JNLMSG as the message library's journal hook.
void install_application_hooks();

}  // namespace brx::app
