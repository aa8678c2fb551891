// Record I/O on numbered units: the one layer through which the program's
// sequential and direct-access files are read and written.
//
// A unit is a small integer bound to an open file. Units 5 and 6 start bound to
// standard input and standard output. A unit holds records:
//  - formatted: text lines; LF ends a line on write, LF or CR LF on read, and
//    a last line without its end is still a line;
//  - unformatted sequential: records framed by 4-byte length markers before
//    and after, in this machine's byte order;
//  - direct access: fixed-length records addressed by number from 1.
//
// Every call returns an I/O status: 0 done, kEndOfFile at the end of a
// sequential file, otherwise one of the codes that io_status_text() knows
// (the codes of the run time the program's messages were written for).
//
// What holds:
//  - I/O on a unit that is not open is refused (26, "OPEN OR DEFINE FILE
//    REQUIRED"); nothing is ever created under a default name;
//  - a unit opened for reading only refuses writes (47);
//  - a scratch file is created exclusively with mode 0600 and is removed when
//    its unit is closed;
//  - close_all() flushes and closes every unit (the orderly stop).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brx::recio {

inline constexpr int kEndOfFile = -1;

// Status codes used by this layer (texts in io_status_text).
inline constexpr int kInputRecordTooLong = 22;
inline constexpr int kEndDuringRead = 24;
inline constexpr int kRecordOutsideRange = 25;
inline constexpr int kOpenRequired = 26;
inline constexpr int kCloseError = 28;
inline constexpr int kFileNotFound = 29;
inline constexpr int kOpenFailure = 30;
inline constexpr int kMixedAccess = 31;
inline constexpr int kInvalidUnit = 32;
inline constexpr int kNonExistentRecord = 36;
inline constexpr int kInconsistentRecordLength = 37;
inline constexpr int kWriteError = 38;
inline constexpr int kReadError = 39;
inline constexpr int kNoMemory = 41;
inline constexpr int kFileNameError = 43;
inline constexpr int kKeywordValueError = 45;
inline constexpr int kWriteToReadOnly = 47;
inline constexpr int kAccessNotAllowed = 600;
inline constexpr int kFileExists = 601;
inline constexpr int kTooManyOpenFiles = 603;
inline constexpr int kBadUnformatted = 605;
inline constexpr int kReadOnlyOrLocked = 607;
inline constexpr int kNoSpace = 608;
inline constexpr int kEndOfFileEncountered = 613;

enum class Form { Formatted, Unformatted };
enum class Access { Sequential, Direct };
// Old: must exist. New: must not exist. Scratch: unnamed, removed on close.
// Unknown: opened if it exists, created otherwise. Replace: created or emptied.
enum class OpenStatus { Old, New, Scratch, Unknown, Replace };
enum class Action { ReadWrite, Read };
enum class Position { Rewind, Append };

struct OpenSpec {
    std::string file;  // path as given (case kept); ignored for Scratch
    OpenStatus status = OpenStatus::Unknown;
    Form form = Form::Formatted;
    Access access = Access::Sequential;
    Action action = Action::ReadWrite;
    Position position = Position::Rewind;
    int recl = 0;  // direct access: record length in bytes (required);
                   // sequential: largest record accepted, 0 = no limit
};

int open(int unit, const OpenSpec& spec);
// Close a unit; keep = false deletes the file. Scratch files are always removed.
int close(int unit, bool keep = true);
void close_all();

bool is_open(int unit);
// Name of the file open on unit (empty when none or standard stream).
std::string file_name(int unit);
// Unit on which the file at path is open, or 0.
int unit_of_file(std::string_view path);

// Formatted sequential records.
int write_line(int unit, std::string_view line);
// Write text without ending the line (prompts); the next write_line continues it.
int write_partial(int unit, std::string_view text);
int read_line(int unit, std::string& line);

// Unformatted sequential records (4-byte length markers at both ends).
int write_record(int unit, std::span<const std::byte> data);
int read_record(int unit, std::vector<std::byte>& data);

// Direct-access records, numbered from 1, each recl bytes.
int write_direct(int unit, std::int64_t recno, std::span<const std::byte> data);
int read_direct(int unit, std::int64_t recno, std::span<std::byte> data);

int rewind(int unit);
int backspace(int unit);
int endfile(int unit);
int flush(int unit);

// Copy every formatted line written to unit also to file descriptor fd
// (-1 stops it): the message log unit echoes to the terminal this way.
void set_echo(int unit, int fd);

// The I/O status code for a system error number.
int status_from_errno(int err);
// The 72-character text of an I/O status code: code right-aligned in 6
// columns, ':' and the message; "OPERATING SYSTEM MESSAGE NO.:" and the code
// in columns 31 to 36 for a code without a text.
std::string io_status_text(int code);

}  // namespace brx::recio
