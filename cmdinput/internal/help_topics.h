// The HELP topics of the command input library (inside the library).
#pragma once

namespace brx {

// Empty the topic table and install SUPPORT, GENERAL-SYNTAX, SPECIAL-KEYS
// and STATUS-LIST (called by NITINP).
void install_builtin_help_topics();

}  // namespace brx
