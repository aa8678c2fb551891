// Routines of the base library that only its own sources (and its tests)
// call.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brx {

// The next "$" field of the message buffer from the scan position.
struct DollarField {
    int line = 0;    // 1..24
    int column = 0;  // 1..80
    int width = 0;
    int decimals = 0;
    char type = ' ';  // 'I', 'E', 'F', 'G'; blank when there is none
};
DollarField FINDLC();

// One line of a report, a banner or a stop notice on UNIT. Such a line has
// no caller to hand a failed write to: the unit keeps the failure (the record
// I/O layer's sticky status) and returns it at its next flush or close, where
// the owner of the file checks it.
void put_report_line(int unit, std::string_view line);

// Loads the configuration lines once (later calls do nothing). Called at
// program start; CFGLUP also loads on first use.
void load_configuration_lines();

// KEY of SECTION read from the one ini file at PATH (no search).
std::optional<std::string> ini_value_in_file(const std::string& path, std::string_view section, std::string_view key);

// Where the command-line parser's lines go (standard output by default);
// tests capture.
void set_cmdline_printer(std::function<void(std::string_view)> printer);

}  // namespace brx
