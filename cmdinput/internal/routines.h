// The inner routines of the command input library: matching, number
// conversion, prompts, the character and parameter readers and the screen
// lines. Open for the library's own files and its tests; callers outside the
// library use cmdinput/cmdinput.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brx {

// Match TOKEN against ITEMS (case ignored, abbreviation up to each hyphen):
// the 1-based index of the one match (an exact match wins at once; among
// several matches the one item not shorter than the token wins when all
// others are shorter); otherwise minus the number of matches (0 for none).
[[nodiscard]] int ALTMAT(std::string_view token, std::span<const std::string_view> items);
// Whether TOKEN abbreviates ITEM.
bool ABRMAT(std::string_view token, std::string_view item);

// Token to number. CNVREA: 0 done, kTokenNoDigit, else the I/O status of the
// field. TXTINT: exact; kTokenBeyondLargest (value +/- the limit),
// kTokenNotWhole (a value with a fraction, truncated). TXTREA: the value as a
// 32-bit real.
inline constexpr int kTokenBeyondLargest = -1;
inline constexpr int kTokenNotWhole = -2;
inline constexpr int kTokenNoDigit = -3;
[[nodiscard]] int CNVREA(std::string_view token, double& value);
[[nodiscard]] int TXTINT(std::string_view token, int& value);
[[nodiscard]] int TXTREA(std::string_view token, float& value);
// A real as a short text: 7 significant digits, one decimal kept, trailing
// zeros and an exponent E+00 dropped (5 -> 5.0).
std::string REATXT(double value);
// TEXT without trailing blanks, in upper case.
std::string upper_text(std::string_view text);
// TEXT from its first to its last non-blank.
std::string trimmed_text(std::string_view text);
// A text as it must be typed to be read back whole: quoted (inner quotes
// doubled) when it holds a blank, a quote or a special key.
std::string quote_text(std::string_view text);

// The prompt: PROMPT, "? /", the default and "/ " (defaults on) or "? ".
std::string PRMTXT(std::string_view prompt);

// One character of the command line from the line position on.
struct LineChar {
    char ch = ' ';
    int nquote = 0;       // quote characters consumed in front of it
    bool quoted = false;  // it stands inside quotes
};
LineChar GETCAI();

// Read the next parameter token into the parameter text; HELP is set for a
// "?" request. Reads new lines as needed.
void GETPAR(std::string_view prompt, bool& help);

// One screen line through the message library's output switch.
void OUTLIN(std::string_view text);
// One blank and the prompt on the terminal output unit, the line left open.
void PRMOUT(std::string_view prompt);

// The accepted text from the start of the current parameter.
std::string_view current_parameter_in_accepted();
// The parameter text (without quotes), at least one character.
std::string_view parameter_text();

// The number of the line last read from UNIT for the command input, a line
// that a CR ended (in a file whose lines end with CR alone) counted as one.
[[nodiscard]] std::int64_t command_line_number(int unit);

// Replace the command line (line position 0).
void set_command_line(std::string_view text);
// A line of standard input (a script, a file given there) refused, TEXT
// what it held: it fails the run as in a command input file; the first
// such line is kept (first_refused_piped_answer).
void note_piped_refusal(std::string_view text);

// Commands from the terminal again because the command input file cannot go
// on (a rejected parameter, an abort, a read error, a line too long): as
// CIFEND, and the file is marked as left before its end.
void stop_command_file();
// Lines that a script gives on standard input are read no further (an
// answer of theirs refused, the abort key): what follows counted on it, as
// in a command input file. The next read says so and is as at their end.
void leave_standard_input();
// Commands from the source that the counted file being read interrupted
// (take_commands_from); with none, from the terminal (CIFEND) and false.
bool back_to_outer_source();

}  // namespace brx
