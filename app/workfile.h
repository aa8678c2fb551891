// Checks made before the working file is replaced, so that a mistyped name
// never closes a working file that holds data.
#pragma once

#include <string_view>

#include "base/fixed_text.h"

namespace brx::app {

// Whether PREFIX + NAME + EXT can be opened with the status word (NEW,
// OLD, READ, SCRATCH): OLD and READ need an existing readable file with a
// data store head, NEW a file that does not exist yet in a folder where it
// can be created. ANSWER says why not ("NOT FOUND", "EMPTY", "NOT KIN",
// "ERROR").
bool working_file_can_open(std::string_view prefix, std::string_view name, std::string_view ext,
                           std::string_view status, FixedText& answer);

// Close the current working file (file 1) and its extension files, then open
// PREFIX + NAME + EXT as file 1 with STATUS; ANSWER the open's answer.
void replace_working_file(std::string_view prefix, std::string_view name, std::string_view ext,
                          std::string_view status, FixedText& answer);

}  // namespace brx::app
