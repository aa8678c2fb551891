// Record I/O on numbered units: the one layer through which the program's
// sequential and direct-access files are read and written.
//
// A unit is a small integer bound to an open file. Units 5 and 6 start bound to
// standard input and standard output, and return to them when the file opened
// on them is closed. A unit holds records:
//  - formatted: text lines; LF ends a line on write, LF or CR LF on read, and
//    a last line without its end is still a line;
//  - unformatted sequential: records framed by 4-byte length markers before
//    and after, in this machine's byte order unless the unit is set to the
//    other byte order (files written on a machine of the other order);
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
//  - a write error (disk full, quota, file size limit, I/O error) is never
//    lost: it is returned by the call that meets it, and the unit keeps it, so
//    every later write, flush and the close return it too;
//  - a sequential write ends the file after the record written (the classic
//    sequential rule): after a rewind or backspace, a write drops what followed;
//    a line written after a last line without its end starts a line of its own;
//  - a scratch file is created exclusively (O_EXCL, O_NOFOLLOW) with mode 0600
//    in TMPDIR (default /tmp), under another name when one is taken; its name
//    is removed at once, so it is gone when its unit is closed (or the process
//    ends), whatever happens;
//  - one file is open on at most one unit, unless every unit reads it only
//    (21): two buffers on one file would each miss the other's writes;
//  - close_all() flushes and closes every unit (the orderly stop).
//
// Outputs replaced only when complete (OpenSpec::replace_when_complete): the
// records go to a hidden temporary file ".<name>.brx-<random>" created
// exclusively in the output's own folder and locked (flock) while the unit
// holds it; the close renames it over the output in one rename(2), after the
// output that was there was kept as ".bak" (when asked: a hard link to it
// renamed over the .bak). The output's name never goes missing, whatever
// other sessions write to the same name meanwhile: the last to close wins,
// and each reader sees one complete output. Temporaries of that name that no
// session holds locked (a killed run's) are removed by the next open of the
// output. Until the close the output, if any, stays as it was, and
// an output that is a folder, or a file that the user cannot write or that
// has no write permission at all (chmod 444), is refused at the open (600,
// 607). A write error, a close with keep = false and close_all() (a run
// stopped half way) remove the temporary file and leave the output alone.
//
// Each unit buffers its file in memory and moves it in large blocks (pread /
// pwrite on files, read / write on terminals and pipes): lines and records
// cost no system call of their own. Standard output is written at the end of
// every line and every partial line, so prompts and messages show at once.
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
inline constexpr int kDuplicateFile = 21;
inline constexpr int kInputRecordTooLong = 22;
inline constexpr int kBackspaceError = 23;
inline constexpr int kEndDuringRead = 24;
inline constexpr int kRecordOutsideRange = 25;
inline constexpr int kOpenRequired = 26;
inline constexpr int kCloseError = 28;
inline constexpr int kFileNotFound = 29;
inline constexpr int kOpenFailure = 30;
inline constexpr int kMixedAccess = 31;
inline constexpr int kInvalidUnit = 32;
inline constexpr int kEndfileError = 33;
inline constexpr int kNonExistentRecord = 36;
inline constexpr int kInconsistentRecordLength = 37;
inline constexpr int kWriteError = 38;
inline constexpr int kReadError = 39;
inline constexpr int kNoMemory = 41;
inline constexpr int kNoSuchDevice = 42;
inline constexpr int kFileNameError = 43;
inline constexpr int kKeywordValueError = 45;
inline constexpr int kWriteToReadOnly = 47;
inline constexpr int kInputConversionError = 64;
inline constexpr int kAccessNotAllowed = 600;
inline constexpr int kFileExists = 601;
inline constexpr int kTooManyOpenFiles = 603;
inline constexpr int kBadUnformatted = 605;
inline constexpr int kReadOnlyOrLocked = 607;
inline constexpr int kNoSpace = 608;
inline constexpr int kEndOfFileEncountered = 613;
inline constexpr int kIsAFolder = 620;       // the name given is a folder (EISDIR)
inline constexpr int kFolderNotFound = 621;  // the folder of a file to create is not there
inline constexpr int kFileSizeLimit = 622;   // the file reached the file-size limit (EFBIG), not a full disk
inline constexpr int kNameTooLong = 623;     // a file this layer makes has a longer name than kMaxMadeName
inline constexpr int kStoppedBeforePlaced = 624;  // a stop came before the output took its name (guard_outputs)
// The longest name (without its folder), in bytes, of a file this layer
// makes through a hidden name beside it (an output, a journal, a log): the
// hidden name ".<name>.brx-<12 digits>" must fit the system's 255.
inline constexpr std::size_t kMaxMadeName = 255 - 18;

enum class Form { Formatted, Unformatted };
enum class Access { Sequential, Direct };
// Old: must exist. New: must not exist. Scratch: unnamed, removed on close.
// Unknown: opened if it exists, created otherwise. Replace: created or emptied.
enum class OpenStatus { Old, New, Scratch, Unknown, Replace };
// ReadWrite: reading and writing, refused when the file cannot be written.
// Read: reading only. Default: reading and writing, or reading only when the
// file exists but cannot be written (writes are then refused with 47).
enum class Action { ReadWrite, Read, Default };
enum class Position { Rewind, Append };

struct OpenSpec {
    std::string file;  // path as given (case kept); ignored for Scratch
    OpenStatus status = OpenStatus::Unknown;
    Form form = Form::Formatted;
    Access access = Access::Sequential;
    Action action = Action::ReadWrite;
    Position position = Position::Rewind;
    int recl = 0;  // direct access: record length in bytes (required);
                   // sequential: the record length given at the open, kept
                   // for inquiry (records of any length are read and written)
    bool other_byte_order = false;  // unformatted: length markers in the
                                    // other byte order
    // New or Replace: write a hidden temporary file in the folder of `file`
    // and put it in place of `file` only when the unit is closed with keep
    // = true after every write, flush and close succeeded (see "Outputs
    // replaced only when complete" above).
    bool replace_when_complete = false;
    // With replace_when_complete: the file replaced is kept under its name
    // with ".bak" added.
    bool keep_backup = false;
    // Hold a lock on the file while the unit is open (flock): exclusive,
    // shared when read only. A file another session holds is refused (607)
    // and nothing is changed.
    bool lock = false;
};

// Files of a session (OpenSpec::lock with status New or Old, written: the
// journal, the message log) are claimed so that no two sessions ever hold
// one name, however many start at once in one folder. A new one (New) is
// made under a hidden name, locked, and only then given its name by a
// rename that never replaces (a link where the file system has no such
// rename), which fails on a name that exists as an exclusive create does;
// a file already
// there that no session holds is first kept as NAME.bak (keep_backup; the
// .bak replaced), one that another session holds is refused (607) and
// nothing is renamed. An existing one (Old) is opened, locked and checked
// to be still the file of that name. A folder in the place of the file, or
// of its .bak, is refused (620) as a folder in the place of any output is.
//
// A unit that holds a file is closed first; when that close fails, its status
// is returned and nothing new is opened.
[[nodiscard]] int open(int unit, const OpenSpec& spec);
// Close a unit; keep = false deletes the file. Scratch files are always
// removed. The status of the last flush and of close(2) is returned, as is a
// write error the unit met earlier. Closing a unit that is not open is 0.
[[nodiscard]] int close(int unit, bool keep = true);
// Flush and close every unit; the first failure's status (0 when none). An
// output still being written to its temporary file is dropped, its target
// left as it was.
[[nodiscard]] int close_all();

// Outputs that belong together (a converter's model file and its side
// files) closed and put in place as one set: after a kill, every one of
// them is the old file or every one the new. Every unit is flushed and
// closed first, its temporary kept (locked) on the disk; then a set file
// ".brx-set-<random>" that lists them is made in each folder that holds
// one (written aside, on the disk, then renamed into place: the set counts
// from the moment the last of these files stands), the outputs are put in
// place in the order given (each kept as .bak first when asked), and the
// set files removed. A failed close drops every temporary of the set and
// leaves every output as it was; its status is returned. Units that are
// not outputs written through a temporary are simply closed.
[[nodiscard]] int close_together(std::span<const int> units);

// One output of a set: its complete temporary, the output it replaces, and
// the descriptor that keeps the temporary locked until it is in place.
struct SetMember {
    std::string temp;
    std::string target;
    bool backup = false;
    int lock_fd = -1;
};
// A set of outputs finished one after another on one unit or several (a
// converter's loadstep files): each is closed into the set when it is
// complete (add), its temporary kept, locked, on the disk; commit() puts
// them in place as close_together does. A set not committed (a failure on
// the way, or the set going out of scope) is dropped: every output stays as
// it was.
class OutputSet {
public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet() { drop(); }
    // The unit closed into the set (a unit that is no output through a
    // temporary is simply closed). 0 or the close's status; a failure is
    // kept and makes commit() drop the set.
    int add(int unit);
    // Every output put in place, or, after any failure, none. 0 or the
    // first failure's status.
    [[nodiscard]] int commit();
    void drop();

private:
    std::vector<SetMember> members_;
    int failed_ = 0;
};
// The one way an output made under a hidden temporary name beside it takes
// its name (a unit's close, a set, the data store's new files): TEMP, which
// the caller has put on the disk, renamed over PATH (the output there kept
// as PATH.bak first when BACKUP), then the folder put on the disk. A
// failure of any step leaves PATH and its .bak as they were (a folder that
// could not be put on the disk takes the placement back), TEMP still there
// for the caller to remove. 0 or the failing status.
[[nodiscard]] int place_output(const std::string& temp, const std::string& path, bool backup);
// Outputs and Ctrl-C. While a command runs, the main loop guards the
// outputs it finishes (guard_outputs, with the run's stop count,
// interrupt_count, at the command's start): an output takes its name only
// while no stop came since. The stop is looked for in the one place where
// a finished output takes its name (place_finished_output: a unit's close,
// a set's commit, the data store's new file at its close), right before
// it, once the output is whole on the disk; a stop found there drops the
// temporary (the set's every temporary), leaves the old output and its
// .bak as they were, and fails the close with kStoppedBeforePlaced. A stop
// that comes once the output has its name finds it done. The end of the
// command takes what took its name and what was held back once a stop
// came (by the guard, or dropped by its command: a stopped converter drops
// its outputs itself) (end_output_guard), to say it; no guard, no such
// account (outside a command every output takes its name).
struct GuardedOutputs {
    std::vector<std::string> placed;     // outputs that took their names, in order
    std::vector<std::string> held_back;  // outputs dropped once a stop came, each keeping what it held
};
void guard_outputs(int stops);
[[nodiscard]] GuardedOutputs end_output_guard();
// TEMP, a finished output on the disk, put in place of PATH as
// place_output does, unless the guard finds a stop (kStoppedBeforePlaced,
// nothing changed, TEMP left to the caller). 0 or the failing status.
[[nodiscard]] int place_finished_output(const std::string& temp, const std::string& path, bool backup);
// A set that a killed run left in FOLDER ("" the current folder) finished:
// when all of its set files stand it is completed (outputs put in place),
// otherwise its temporaries are dropped (the outputs stay old). A set that
// a running session holds is left to it. The open of every output through
// a temporary does this for the output's folder first; so does the start
// of the program for the current folder.
void finish_interrupted_sets(const std::string& folder);
// What runs that stopped left in FOLDER ("" the current folder) taken away:
// its sets of outputs settled (finish_interrupted_sets), then every hidden
// file that this program makes beside a file and holds locked for as long
// as it lives (".<name>.brx-...": an output's temporary, a session file's
// claim, a working file being made) that no running session holds. The
// rollback journal's side files (".<name>.brx-undo", "-undo-new") are left
// to the open of their file, which decides on them, but for those of such a
// hidden file, which no open comes to: they go once it is gone. Only files of this
// user are removed. Once a session for each folder, unless AGAIN; the
// opening of an output does it for the output's folder every time.
void sweep_folder(const std::string& folder, bool again = false);

// The status with which an output at PATH would be refused before anything
// is changed (a folder of that name: 620; a file that cannot be written:
// 600, 607), or 0: for outputs that other layers create, which must be
// refused the same way.
[[nodiscard]] int output_refusal(std::string_view path);
// The file that an open of PATH refused with STATUS is about, for the
// message that names it: PATH, or PATH.bak when the refusal is a folder
// (620) and the folder is the .bak in the way of the old file's backup.
[[nodiscard]] std::string refused_file(std::string_view path, int status);

bool is_open(int unit);
// True when another open of the file at PATH holds a lock on it (another
// session's journal, log or working file): such a file is not taken over.
// With for_writing = false only a lock that keeps readers out counts (a
// writer's); other readers do not.
[[nodiscard]] bool in_use(std::string_view path, bool for_writing = true);
// Name of the file open on unit (empty when none, a standard stream or scratch).
std::string file_name(int unit);
// Unit on which the file at path is open (the same file, by device and
// inode when it exists), or 0.
int unit_of_file(std::string_view path);

struct UnitInfo {
    std::string name;
    Form form = Form::Formatted;
    Access access = Access::Sequential;
    bool read_only = false;
    bool scratch = false;
    bool standard_stream = false;
    bool other_byte_order = false;
    int recl = 0;
};
// What is open on unit; false when nothing is.
bool inquire(int unit, UnitInfo& info);

// Formatted sequential records.
[[nodiscard]] int write_line(int unit, std::string_view line);
// Write text without ending the line (prompts); the next write_line continues it.
[[nodiscard]] int write_partial(int unit, std::string_view text);
[[nodiscard]] int read_line(int unit, std::string& line);
// The same for a file of lines of at most MOST characters (a CR before the
// LF not counted): a longer line is refused with kInputRecordTooLong as soon
// as its first MOST + 2 bytes are seen, never read whole; LINE then holds
// its beginning, line_number() names it, and the unit stands inside it (the
// caller gives up the file).
[[nodiscard]] int read_line(int unit, std::string& line, std::size_t most);
// The next line of a formatted sequential unit in place: true when the
// unit's buffer holds the line whole up to its LF; LINE then views it there
// (without the CR of a CR LF end), the unit stands past it and
// line_number() counts it, as after read_line. The view holds until the
// next call on the unit. False, and nothing moved, in every other case
// (the line runs past the buffer or the buffer is used up, the unit is not
// open or not reading formatted lines): read_line then reads the line.
[[nodiscard]] bool read_line_in_place(int unit, std::string_view& line);
// The number of the line read last on a formatted unit (1 for the first line
// after the open or a rewind; a backspace counts back one): for messages
// that name the line of a bad record.
[[nodiscard]] std::int64_t line_number(int unit);

// Where a formatted sequential unit on a file stands for reading: the byte
// offset of the next line, the number of the line read last, and a serial
// that changes when the unit is opened anew, starts writing or ends its
// file. A reader that reads the file ahead on its own descriptor
// (duplicate_descriptor) knows by an equal serial and offset that nobody
// moved or changed the unit since it last put it at a point (move_to).
struct ReadPoint {
    std::int64_t offset = 0;
    std::int64_t line_no = 0;
    std::uint64_t serial = 0;
};
// 0, or kOpenRequired / kMixedAccess for a unit that is not open, not
// formatted sequential or not on a file that has positions.
[[nodiscard]] int read_point(int unit, ReadPoint& at);
// The unit to the offset and line number of AT (lines read past elsewhere);
// refused as read_point is, and with kMixedAccess when the serial is not the
// unit's own (it was opened anew or written since).
[[nodiscard]] int move_to(int unit, const ReadPoint& at);
// A reader that reads a unit's lines on its own holds the unit's position:
// until the unit is next used through this layer, it stands (for every
// purpose) at *POINT, which the reader keeps up to date as it hands out
// lines. That use, a close or the unit's end first puts the unit at *POINT
// and sets *RELEASED, which ends the hold; the holder takes the hold up
// again only after it has looked where the unit stands. Refused as move_to
// is; 0 sets *RELEASED false. POINT and RELEASED must outlive the hold (the
// holder ends it with release_position before they go).
[[nodiscard]] int hold_position(int unit, const ReadPoint* point, bool* released);
// End a hold: the unit put at the held point, *released set. Nothing for a
// unit that is not held.
void release_position(int unit);
// A new descriptor on the file of a unit that read_point accepts (close on
// exec, numbered apart from the low numbers that opens take; the caller
// closes it), or -1.
[[nodiscard]] int duplicate_descriptor(int unit);

// Unformatted sequential records (4-byte length markers at both ends).
[[nodiscard]] int write_record(int unit, std::span<const std::byte> data);
// Records whose markers disagree or run past the end of the file are refused
// (605, 24) and the unit stays before the record.
[[nodiscard]] int read_record(int unit, std::vector<std::byte>& data);
// Length markers of unit in the other byte order (on) or in this machine's.
[[nodiscard]] int set_other_byte_order(int unit, bool on);
// Look at the record at the unit's position without moving: swapped = false
// when its markers make sense in this machine's byte order, true when only in
// the other one. Status 0, kEndOfFile, or 605 when neither order fits.
[[nodiscard]] int probe_record_order(int unit, bool& swapped);

// Direct-access records, numbered from 1, each recl bytes. A shorter write is
// padded with zero bytes; reading a record never written is 36.
[[nodiscard]] int write_direct(int unit, std::int64_t recno, std::span<const std::byte> data);
[[nodiscard]] int read_direct(int unit, std::int64_t recno, std::span<std::byte> data);

[[nodiscard]] int rewind(int unit);
// Back one record (formatted or unformatted sequential). After the end of the
// file was read, back before the end (the next write appends).
[[nodiscard]] int backspace(int unit);
// End the file at the unit's position.
[[nodiscard]] int endfile(int unit);
[[nodiscard]] int flush(int unit);
// The unit's buffer written and the file put on the disk (fsync): 0, or
// the status of the write or the sync (a sticky write error first). A unit
// on a terminal or a pipe has no disk: 0 once written.
[[nodiscard]] int sync(int unit);
// Where the next record written to a sequential unit on a file will start
// (its buffer counted), in bytes from the file's start; refused as
// read_point is.
[[nodiscard]] int write_offset(int unit, std::int64_t& at);
// A sequential unit on a file cut back to AT bytes (the records written from
// there dropped, from the buffer and the file); writing goes on there. AT
// beyond the unit's end is refused (kMixedAccess).
[[nodiscard]] int cut_back(int unit, std::int64_t at);

// Copy every formatted line written to unit also to file descriptor fd
// (-1 stops it): the message log unit echoes to the terminal this way. The
// copy is made whether or not the unit's own write succeeds.
void set_echo(int unit, int fd);
// Once a write of unit fails (a full disk, the file-size limit), say so on
// file descriptor fd (a line naming the file and the status) and copy every
// later line there as well, unless fd is the file the echo already reaches
// and that echo works: the lines a log misses are kept where the user sees
// them (the message log sends them to standard error).
void set_failure_copy(int unit, int fd);

// The I/O status code for a system error number; fallback for a number the
// table does not hold (the code of the operation that failed).
[[nodiscard]] int status_from_errno(int err, int fallback = kOpenFailure);
// The 72-character text of an I/O status code: code right-aligned in 6
// columns, ':' and the message; "OPERATING SYSTEM MESSAGE NO.:" and the code
// in columns 31 to 36 for a code without a text.
std::string io_status_text(int code);

}  // namespace brx::recio

namespace brx {

// The platform library back to its state at program load (tests): every unit
// closed and units 5 and 6 bound to the standard streams again, the line
// interface as the front end, no abort request pending.
void reset_platform();

}  // namespace brx
