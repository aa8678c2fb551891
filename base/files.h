// Files by unit number: the one way the program opens its sequential files
// (interface files, journal, listings, message log, the converters' files)
// on the numbered units of the record I/O layer (platform/recio.h).
//
// OPNFIL builds the file name from a prefix, a name and an extension, turns a
// small vocabulary of status and form words into the open, and keeps a copy
// of a file it is about to replace under its name with ".bak" added.
//
// Status words (upper case, compared without trailing blanks):
//   OLD      the file must exist; read-write, or read-only when it cannot be
//            written
//   READ     the file must exist; read-only
//   APPEND   the file must exist; read-write, positioned at its end
//   NEW      an output: written to a hidden temporary file in its folder and
//            put in place by the close when complete, the file it replaces
//            kept as NAME.bak then (an older .bak replaced); an output that
//            cannot be written (read-only, a folder) is refused at the open,
//            and a close with CLSDEL, a write error or a run stopped half
//            way leaves the old file as it was
//   PRINT    a new file; an existing one is first renamed to NAME.bak (one
//            atomic rename that replaces an older .bak)
//   SCRATCH  a file without a name in TMPDIR, gone when closed
//   UNKNOWN  opened if it exists, created otherwise
// Form words (any case): FORMATTED, UNFORMATTED, IEEE-UNFORMATTED (taken as
// UNFORMATTED), blank (FORMATTED); each may carry "=n", a record length kept
// with the unit.
//
// What holds:
//  - names are built whole and never cut: a name that does not fit the
//    caller's field is refused with status 43 ("FILE NAME SPECIFICATION
//    ERROR") and nothing is opened under a cut name;
//  - an unknown status word (lower case included), an unknown form word or a
//    record length that is not a whole number from 1 to 2147483647 opens
//    nothing and gives status 45 ("KEYWORD VALUE ERROR IN OPEN STATEMENT");
//  - a NEW or PRINT open of a file that is open on another unit is refused
//    (21) before anything is renamed;
//  - open failures are not reported here: the status goes back to the
//    caller, which reports it with IOSTXT.
//
// Below them, the group-reading streams over such units (see their section).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/fixed_text.h"

namespace brx {

// Open a sequential file on IUNIT; IOSTAT = the open's status (0 done).
void OPNFIL(int iunit, std::string_view prefix, std::string_view name, std::string_view ext,
            std::string_view status, std::string_view form, int& iostat);
// OPNFIL as it is (the status word passed on whole).
void OPNOLD(int iunit, std::string_view prefix, std::string_view name, std::string_view ext,
            std::string_view status, std::string_view form, int& iostat);
// OPNFIL with status OLD made READ (read-only open of an existing file).
void OPNRD(int iunit, std::string_view prefix, std::string_view name, std::string_view ext,
           std::string_view status, std::string_view form, int& iostat);
// OPNFIL formatted, with status NEW made PRINT; the file is locked for the
// session (a log another session holds is refused with 607, not renamed).
void OPNPRT(int iunit, std::string_view prefix, std::string_view name, std::string_view ext,
            std::string_view status, int& iostat);
// OPNFIL formatted, locked for the session as OPNPRT; opened APPEND or NEW,
// the file gets the lines "%%",
// "%% OPENED DATE: DD-MMM-YYYY  HH:MM:SS" and "%%" (a failed write of them
// is the status).
void OPNLOG(int iunit, std::string_view prefix, std::string_view name, std::string_view ext,
            std::string_view status, int& iostat);
// With IOSTAT -1 (kCloseLogWithLines) on entry first the lines "%%",
// "%% CLOSED DATE: ..." and "%%" and an end of file; then the close.
// IOSTAT = the first failure's status (0 done).
inline constexpr int kCloseLogWithLines = -1;
void CLSLOG(int iunit, int& iostat);

// Close IUNIT (kept; a scratch file goes away); the close's status. The four
// names serve different callers and do the same.
[[nodiscard]] int CLOSEF(int iunit);
[[nodiscard]] int CLSFIL(int iunit);
[[nodiscard]] int CLSUNT(int iunit);
[[nodiscard]] int CLSUNI(int iunit);
// Close IUNIT and drop what it wrote: an output opened NEW is removed and
// the file it was to replace stays as it was (the end of a WRITE that
// failed); another file is deleted. The close's status.
[[nodiscard]] int CLSDEL(int iunit);
void CLOSEF(int iunit, int& iostat);
void CLSFIL(int iunit, int& iostat);
void CLSUNT(int iunit, int& iostat);
void CLSUNI(int iunit, int& iostat);

// PREFIX + NAME + EXT, each without trailing blanks, no separator added.
std::string file_name_of(std::string_view prefix, std::string_view name, std::string_view ext);
// The existing file that PREFIX + NAME + EXT names as a user types it: that
// name when such a file exists; else PREFIX + NAME when NAME already ends
// with EXT (in any letter case) and that file exists; else the file of that
// folder named PREFIX + NAME and an extension that differs from EXT only in
// letter case. PREFIX + NAME + EXT when there is none (a new file is always
// named so). OLD, READ and APPEND opens take their file from here.
std::string existing_file_name(std::string_view prefix, std::string_view name, std::string_view ext);
// The same into FILE, blank-padded: 0, or 43 with FILE blank when the name
// does not fit.
[[nodiscard]] int FILNAM(std::string_view prefix, std::string_view name, std::string_view ext, FixedText& file);
// Whether the file PREFIX + NAME + EXT exists. KIND is the caller's label.
void FILEXI(std::string_view kind, std::string_view prefix, std::string_view name,
            std::string_view ext, bool& exists);
// Where programs announce the files they use; does nothing in this program.
void FILIDN(std::string_view option, std::string_view kind, std::string_view prefix,
            std::string_view name);

// Rename OLD to NEW (names without trailing blanks) with one rename(2), which
// replaces an existing NEW atomically. 0 done, or one of these:
inline constexpr int kRenameNoSource = 1;  // OLD does not exist (nothing done)
inline constexpr int kRenameFailed = -1;   // OLD could not be looked at, or the rename failed
inline constexpr int kRenameBadName = -2;  // a name is blank or too long for the system
[[nodiscard]] int RENFIL(std::string_view old_name, std::string_view new_name);
void RENFIL(std::string_view old_name, std::string_view new_name, int& istat);

// The scratch-file name prefix: TMPDIR (default /tmp) + "/" + the user name
// (only A-Z a-z 0-9 _ -; "TMP" when nothing is left) + the last four digits
// of the process number. Built on first use and kept for the run.
std::string scratch_prefix();
// The prefix for a given folder, user and process number (the rule above).
std::string scratch_prefix_of(std::string_view tmpdir, std::string_view user, long pid);
// The kept prefix into PREFIX: 0, or 43 with PREFIX blank when it does not fit.
[[nodiscard]] int SCRPFX(FixedText& prefix);

// The text of an I/O status code (recio::io_status_text), cut at TEXT's
// width; for a code without a text only "OPERATING SYSTEM MESSAGE NO.:"
// when TEXT is narrower than 36.
void IOSTXT(int icode, FixedText& text);
// The system's message for an error number, cut at TEXT's width; a shorter
// message is followed by NUL characters.
void ERRTXT(int errnum, FixedText& text);

// --- group-reading streams -----------------------------------------------------
//
// Buffered reading of the numbered groups of integers
// or reals that results files of the older layout hold, through the record
// I/O layer (platform/recio.h).
//
// A group is a run of lines: integer groups 8 values a line (formatted:
// 8 fields of 10 columns; unformatted: a record of 8 four-byte integers),
// real groups 5 values a line (formatted: 5 fields of 16 columns;
// unformatted: a record of 5 four-byte reals). Word 1 is the group number,
// word 2 its length L in words counting these two (reals: rounded to the
// nearest integer); the last line is filled up, so the group takes R words,
// L rounded up to a whole number of lines.
//
// States of a stream, kept apart for integer and real reading:
//   declared (INIGET) -> begun (BEGIG) -> head read (GETIGL)
//   -> values transferred (GETIG, repeatable) -> declared (ENDIG complete).
//
// What holds:
//  - every misuse returns a negative status with its report and leaves the
//    stream as it was; an illegal stream number touches no stream;
//  - a head that is not a group (a group number or length that is not a
//    finite whole number in range, or L outside 2 to 2147483647) gives -3
//    with a report, and the stream must be begun anew;
//  - end of file (-5) and a failed read (-6, with the I/O status text) are
//    reported and returned, never a stop; the group is abandoned and the
//    stream must be begun anew.
// Reports go through the message library's output switch (message window,
// log and message output unit), as plain text.
//
// Status codes (0 done):

inline constexpr int kGroupWrongOrder = -1;     // a step before the one it follows
inline constexpr int kGroupIllegalCount = -1;   // INIGET: a stream count outside 1 to 5
inline constexpr int kGroupIllegalStream = -2;  // a stream number not declared
inline constexpr int kGroupIncomplete = -2;     // ENDIG, ENDRG: words of the group not transferred
inline constexpr int kGroupBadHead = -3;        // wrong group number, bad head or illegal count
inline constexpr int kGroupBeyondEnd = -4;      // more values asked than the group has left
inline constexpr int kGroupEndOfFile = -5;
inline constexpr int kGroupReadError = -6;

inline constexpr int kMaxGroupStreams = 5;
// GETIGL, GETRGL: IGRP on entry that takes any group.
inline constexpr int kAnyGroup = -1;

// Declare NSTR streams (1 to 5) on the units IUNITS(1..NSTR) with the
// formatted flags IFORMS(1..NSTR); IMSG becomes the message unit.
[[nodiscard]] int INIGET(int nstr, std::span<const int> iunits, std::span<const int> iforms, int imsg);

// Begin integer / real reading on stream N.
[[nodiscard]] int BEGIG(int n);
[[nodiscard]] int BEGRG(int n);
// Read the head of the next group. igrp on entry: the expected group number
// or kAnyGroup; on return the group number found. len returns L.
void GETIGL(int n, int& igrp, int& len, int& istat);
void GETRGL(int n, int& igrp, int& len, int& istat);
// Transfer the next NVAL values of the group.
void GETIG(int n, std::span<std::int32_t> ivals, int nval, int& istat);
void GETRG(int n, std::span<float> rvals, int nval, int& istat);
// End the group: 0 when every word of it was transferred.
[[nodiscard]] int ENDIG(int n);
[[nodiscard]] int ENDRG(int n);

}  // namespace brx
