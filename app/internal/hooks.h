// The main program's hooks that the libraries call back: the journal copy of
// message lines (JNLMSG), the picked words of the graphic dialogue (PUTWRD)
// and the orderly stop after a fatal error of the graphics package. The message-window line (PutTextLine) is the terminal shell's.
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
// A fatal error (severity 3 or 4) of the graphics package, which has shut
// itself down: said in the log, the journal and on standard error, and the
// session's input ended, so that the command loop stops in order (the
// working file and the journal closed) and the run ends with exit code 1.
void stop_after_graphics_failure(int code);
// Install JNLMSG as the message library's journal hook, PUTWRD as the
// graphic dialogue's word hook and stop_after_graphics_failure as the
// graphics package's fatal-error hook.
void install_application_hooks();

}  // namespace brx::app
