// The program services: what the main program's commands, the result-case
// commands and the converters share, one layer below all of them.
//
//  - the file-type table: the kinds of interface file with their default
//    extensions and format words, the units the commands use and the start
//    values of the data store, filled once at start-up (NI3781) and read
//    through the accessors; only the tolerances and the scratch handles are
//    written again;
//  - the state the commands share (CommandLoopState), kept for the whole
//    run, and the run's failure mark;
//  - the command table: the routine of each main-menu word, registered by
//    the command libraries at start-up; the main loop finds a command's
//    routine by its word;
//  - the file-type entries: the reader and the writer that a library
//    registers for an interface-file type; READ and WRITE reach every type
//    through them;
//  - the record copier (MRES73), the superelement key selection (SELSUP),
//    the result component names (CMPNAM, COMPNO), paged direct-access files
//    on unit numbers (FILOPN, RANDIO), the checks made before the working
//    file is replaced, the names of the files READ and WRITE take for the
//    names typed, the running program's identity, and the check of the
//    numbers a user gives for record words (4-byte reals);
//  - the account of a conversion (services/account.h): what a converter
//    read, carried and left out, printed at its end, its verdict deciding
//    whether the run is marked failed.
//
// What holds:
//  - a word or a file type with no routine registered answers
//    "ERROR: <what> is not available in this build." (severity 2) and marks
//    the run failed; nothing else changes;
//  - a refused or failed command marks the run failed, so that a batch run
//    ends with exit code 1; the run goes on to its end all the same; a
//    conversion that completed and listed in its account what it left out
//    is counted apart (a batch run of no other failure ends with the code
//    of its own for it);
//  - the library keeps its state in one struct, brought back to the state at
//    program load by reset_services(): the tables are empty then until the
//    libraries register again at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/fixed_text.h"
#include "resultdata/toolkit.h"

namespace brx {

// The status of a command routine: done, or failed (the routine reported
// why).
inline constexpr int kCommandDone = 0;
inline constexpr int kCommandFailed = -1;

// ---- File-type table ----------------------------------------------------------

// InterfaceFileType: the code by which every command names a kind of file.
enum InterfaceFileType : int {
    kKinDirectAccess = 1,
    kKifFormatted = 2,
    kKiuUnformatted = 3,
    kResFormatted = 4,
    kResUnformatted = 5,
    kFemFormatted = 6,
    kFastrudl = 7,
    kPatran = 8,
    kIntergraph = 9,
    kStepFormatted = 10,
    kIeeeUnformatted = 11,
    kVaxUnformatted = 12,
    kTimeseriesTable = 13,
    kAnsys = 14,
};
inline constexpr int kFileTypes = 14;

// The names of the 14 types (the items of the READ type menu, in code order);
// empty for a code outside 1..14.
std::string_view file_type_name(int itype);

struct FileTypeTable {
    float average_angle = 5.0f;   // nodal AVERAGE filter of SET
    float abs_tolerance = 1.0e-30f;
    float rel_tolerance = 1.0e-5f;
    FixedText prefix = FixedText(260);
    std::array<FixedText, kFileTypes> ext{};
    std::array<FixedText, kFileTypes> form{};
    FixedText journal_ext = FixedText(80);
    int term_in = 5, term_out = 6;
    std::array<int, 2> cd_units{10, 20};
    std::array<int, 9> md_units{31, -32, 33, -34, -35, -36, -37, -38, -39};
    int read_unit = 24, write_unit = 25, journal_unit = 28;
    int ncda = 99, nmd = 9;
    int words_per_real = 1;
    int ansys_unit = 40;
    std::array<int, 2> spare_units{26, 27};
    int command_unit = 29;
    std::array<int, 10> scratch{};  // the ten scratch work arrays (KIFINI)
    std::array<int, 2> spare_words{99, 28};
    // The TESSOLANT selection words of SET: nodal displacements, fatigue
    // interpretation, a third word, element forces.
    std::array<int, 4> tessolant{};
    bool filled = false;
};

// The table, filled on first use when start-up has not filled it yet.
FileTypeTable& file_type_table();

// Fill the table (start-up).
void NI3781();
// Set the four TESSOLANT selection start values; kCommandDone.
[[nodiscard]] int TSLDEF();

void GETIOU(int& iunin, int& iunout);
void GETPFX(FixedText& prefix);
void GETJNU(int& iunit, FixedText& ext);
void GETCMU(int& iunit, FixedText& ext);
// IUMD: the first two MD-file unit words (used by no caller).
void GETUNT(int& iurd, int& iuwr, std::span<int, 2> iumd);
void GETUNT(int& iurd, int& iuwr);
void GETANU(int& iunit);
int GETWPR();
// Extension and format word of type ITYPE (1..14); another ITYPE is a
// broken caller rule and stops through the system-error report.
void GETEXT(int itype, FixedText& ext, FixedText& form);

// ---- The state the commands share ---------------------------------------------

// Kept for the whole run by the main loop and handed to every command.
//  - the data-read flag is 1 only while the working file holds input data
//    read or opened successfully; every READ clears it first, and a READ
//    that fails leaves it 0;
//  - a refused or failed command changes nothing of the state but the
//    data-read flag as above, and sets `failed`.
struct CommandLoopState {
    int data_read = 0;     // 1: the working file holds input data
    int mode = 0;          // 0 scratch working file, 1 permanent writable, 2 protected
    int copy_words[2] = {0, 0};
    int selected_cases = 0;  // work array of the selected result cases
    int command_file = 0;    // bit 0: SET COMMAND-INPUT-FILE opened a file
    int command_unit = 29;
    int journal_unit = 28;
    FixedText journal_ext = FixedText(80, ".JNL");
    int journal_open = 0;    // -1 once a journal is open
    int input_type = kKiuUnformatted;
    int output_type = kKiuUnformatted;
    int convert_choice = 1, length_unit = 1, force_unit = 1, create_choice = 1;
    FixedText prefix = FixedText(260);
    FixedText output_prefix = FixedText(260);
    FixedText fem_prefix = FixedText(260);
    FixedText file_name = FixedText(260);
    int term_in = 5, term_out = 6;
    int read_unit = 24, write_unit = 25;
    int ansys_unit = 40;
    bool failed = false;     // a command failed or was refused
    int commands_failed = 0;  // the commands that failed by their own status (fail_command)
    // The first command that failed or was refused, as the command input
    // held it: where ("LINE n OF file") and its line; blank when it was not
    // read from a line (or none failed).
    bool first_failure_noted = false;
    std::string first_failed_at;
    std::string first_failed_line;
    bool journal_failed = false;  // the journal dialogue ended the run: exit code 1
    // Conversions whose account (services/account.h) shows an item lost,
    // a stop before the end or counts that do not balance.
    int conversions_failed = 0;
    // Of those, the conversions that completed and listed in their account
    // every item they left out, each with its reason: they leave `failed`
    // as it was, and a batch run that nothing failed ends with an exit code
    // of its own for them. The first of them, where the command input held
    // it (as first_failed_at and first_failed_line).
    int conversions_with_losses = 0;
    bool first_losses_noted = false;
    std::string first_losses_at;
    std::string first_losses_line;
    // The stops of the run (interrupt_count) that came in commands that
    // were done all the same: their outputs had taken their names before
    // it, or it came as the command was put on the disk. A batch run whose
    // every stop is one of these ends with an exit code of its own.
    int stops_in_done_commands = 0;
};

CommandLoopState& command_loop_state();

// Marks the run as failed: for a command that reported an error (severity 2)
// without failing as a whole, so that a batch run still ends with exit code 1.
void mark_run_failed();
// The command failed as a whole: its routine answered a failed status
// (a READ, MERGE or TRANSFORM that did not complete, a renumbering that
// could not be saved). The run is marked failed as by mark_run_failed, and
// what the command wrote on the working file goes back at its end.
void fail_command();

// "ERROR: <what> is not available in this build." (severity 2) and the run
// marked as failed.
void not_in_this_build(std::string_view what);

// A command refused: LINE1 (and LINE2 when given) with severity 2, the run
// marked as failed; nothing else changes.
void refuse_command(std::string_view line1, std::string_view line2 = {});
// Refused while the working file is protected against writing: "ERROR: File
// is protected against writing." and WHAT.
void refuse_protected(std::string_view what);
// The refusal of a command that needs input data read first.
inline constexpr std::string_view kNoInputData = "ERROR: No input data read, use READ command.";

// ---- Numbers that go into record words ------------------------------------------

// The records of the interface files and of the working file hold their
// numbers in 4-byte reals: every whole number from -16777216 to 16777216
// exactly, and not every one beyond (16777217 is kept as 16777216, and a
// later look-up of 16777217 finds nothing). A number a user gives for a
// record word (a result case number, a run, an occurrence, a superelement
// type) is refused outside that range, as the converters refuse node and
// element numbers of a file.
inline constexpr int kLargestExactRecordNumber = kLargestExactWhole;
[[nodiscard]] constexpr bool record_number_fits(std::int64_t value) {
    return value >= -kLargestExactRecordNumber && value <= kLargestExactRecordNumber;
}
// True when VALUE fits; otherwise "<WHAT> <value> is out of range:" and "a
// record word holds -16777216 to 16777216 exactly. Give another."
// (severity 2), and the run marked failed.
[[nodiscard]] bool record_number_taken(std::int64_t value, std::string_view what);
// NXTINT (and TRMNAT) for an integer that goes into a record word, with the
// default DEF (none: CLRDEF). A number outside the range is refused as above
// and asked again (NEWTRY(1)). False when the command was aborted or ended.
[[nodiscard]] bool ask_record_number(int& value, std::optional<int> def, std::string_view prompt);

// ---- Command table --------------------------------------------------------------

// The routine of a main-menu word: reads its own parameters and reports its
// own failures (marking the run failed).
using CommandRoutine = std::function<void(CommandLoopState&)>;

// Registers ROUTINE for the menu word WORD; a later registration of the same
// word replaces it.
void register_command(std::string_view word, CommandRoutine routine);
[[nodiscard]] bool has_command(std::string_view word);
// Runs the routine of WORD, or answers that WORD is not in this build.
void run_command(std::string_view word, CommandLoopState& state);

// ---- Settings of the session ---------------------------------------------------------

// What a command leaves for the commands after it besides the files: the
// COPY words and the lists of SET COPY, the selections of SET, the
// tolerances. A library that keeps such settings registers, under its
// name, a routine that copies them and returns what puts the copy back.
// The main loop keeps them all at a command's start and puts them back when
// the command is put back, so that a command that does not stand leaves no
// setting behind (and a replay of the journal, which holds it as a comment,
// finds the settings it found).
using SettingsKeeper = std::function<std::function<void()>()>;
// A later registration under the same NAME replaces the earlier.
void register_settings(std::string_view name, SettingsKeeper keep);
// Every registered library's settings, and those of this library (the
// tolerances, the averaging angle, the TESSOLANT words of the file-type
// table and the selected result case list), as they stand: the result puts
// them back.
[[nodiscard]] std::function<void()> keep_settings();

// ---- The result verification of READ ------------------------------------------------

// The check of the result cases of a file hierarchy just read into the
// working file against its top superelement (registered by the result-case
// commands). Returns 0 when they agree or no check is registered, 3 for a
// tolerance violation, -1 for an error (each reported by the check).
using ResultVerification = std::function<int()>;
void register_result_verification(ResultVerification routine);
[[nodiscard]] int verify_result_hierarchy();

// ---- File-type entries ----------------------------------------------------------

// How READ and WRITE reach the reader and the writer of one type. READ calls
// `read` once the file is open on the read unit (a direct-access file: once
// it is the working file); WRITE calls `write` once the file is created on
// the write unit (a direct-access file: as file 2). Each returns
// kCommandDone or another status after reporting the failure; READ sets the
// data-read flag only after kCommandDone without an abort.
using FileRoutine = std::function<int(CommandLoopState&)>;
struct FileTypeEntry {
    FileRoutine read{};
    FileRoutine write{};
};

// Registers ENTRY for ITYPE (1..14); a later registration replaces it,
// unless the type is pinned.
void register_file_type(int itype, FileTypeEntry entry);
// ENTRY for ITYPE, kept against the registrations of start-up until
// reset_services(): how a test or an embedding program puts its own reader
// or writer in the place of a library's.
void pin_file_type(int itype, FileTypeEntry entry);
// The entry of ITYPE; nullptr when none is registered.
[[nodiscard]] const FileTypeEntry* file_type_entry(int itype);
// Whether READ / WRITE of ITYPE reach a routine in this build.
[[nodiscard]] bool can_read(int itype);
[[nodiscard]] bool can_write(int itype);

// ---- Record copier --------------------------------------------------------------

// Every record of the current superelement from the current input file of
// the result data routines to the current output file, whatever the two are
// (the working file or a sequential interface file).
// OPTION mod 10 with the working file as input: 1 every data group but
// HIERARCH and HSUPTRAN, 2 only those two, other digits every group. OPTION
// 10 or above keeps the output's data group selection. Returns 0 after a
// complete copy to a sequential file or between two direct-access files,
// rc::kEndOfFile / rc::kEndOfSuperelement after a complete copy of a
// sequential file into the working file, rc::kImpossibleFileType for a copy
// of a file onto itself, otherwise the failing routine's status (reported
// on the print unit), negative always: a positive status that ended the
// copy comes back negated, so that every status from 0 up is a copy done.
[[nodiscard]] int MRES73(int option);

// ---- Superelement key selection ---------------------------------------------------

// ALL takes the whole list of candidate keys, numbers pick single entries by
// position, END finishes. KEYS the candidate keys; SELECTED receives the
// chosen keys in the order chosen (room for max(1, KEYS.size())); NSEL their
// count. An empty list stands for the top level of a file without
// hierarchy: ALL or 1 select the single key 0. An abort returns with what
// was selected so far.
void SELSUP(std::span<const int> keys, std::span<int> selected, int& nsel);

// ---- Result component names -------------------------------------------------------

// The component codes of result types 1 to 7 as 8-character names for
// dialogues and listings, and back. Statuses of CMPNAM and COMPNO:
inline constexpr int kComponentsDone = 0;
inline constexpr int kUnknownResultType = -1;  // nothing converted
inline constexpr int kUnknownComponent = -2;   // stopped at the first unknown one

// The names of result type ITYPE in code order (empty for a type outside 1..7).
std::span<const std::string_view> component_names(int itype);

// NAMES(k) := the name of code CODES(k). At the first code out of range its
// name becomes "COMP" + the code (the names after it are not set).
void CMPNAM(int itype, int ncomp, std::span<const int> codes, std::span<FixedText> names, int& istat);
// CODES(k) := the code of NAMES(k). At the first name not of the type its
// code becomes -2 (the ones after it are not set).
void COMPNO(int itype, int ncomp, std::span<const FixedText> names, std::span<int> codes, int& istat);

// ---- Paged direct-access files ------------------------------------------------------

// A binary file of fixed-size pages on a unit number 0..99, opened through
// the byte-level file layer, beside the ordinary sequential files of the
// record I/O layer. Nothing in the program opens a paged file today (see
// services/pagedio.cpp).
//
// Open NAME on LUN. FORM 1 formatted sequential, 3 paged direct access,
// other values unformatted sequential; STATUS 1 NEW, 2 OLD, 3 APPEND,
// 4 READ, 5 SCRATCH, other UNKNOWN; RECL the page length in 4-byte words.
// A paged NEW open first keeps an existing file as NAME + ".bak". Returns 0,
// the sequential open's I/O status, kNoPagedUnit for a unit outside 0..99,
// or the file layer's negative status.
inline constexpr int kNoPagedUnit = -1;
[[nodiscard]] int FILOPN(std::string_view name, int nchar, int arg3, int arg4, int lun, int form, int status,
                         int recl);
// Move NWORDS 4-byte words of page PAGE (from 1) of paged unit LUN: MODE 0
// reads into BUF, other values write BUF. A failed transfer is reported on
// the data store's print unit and ends the program with exit code 1, the
// program's one code for a stop on error (the negative status is in the
// report).
void RANDIO(std::span<std::int32_t> buf, int page, int nwords, int mode, int lun);
// Close the paged unit LUN when it is open (the graphics package's close).
void close_paged_unit(int lun);

// ---- The working file ---------------------------------------------------------------

// Checks made before the working file is replaced, so that a mistyped name
// never closes a working file that holds data.
//
// Whether PREFIX + NAME + EXT can be opened with the status word (NEW,
// OLD, READ, SCRATCH): OLD and READ need an existing readable file with a
// data store head, NEW a file that does not exist yet in a folder where it
// can be created; an extension file of a working file's chain is opened
// only through that file. ANSWER says why not ("NOT FOUND", "EMPTY",
// "NOT KIN", "EXTENSION", "ERROR").
[[nodiscard]] bool working_file_can_open(std::string_view prefix, std::string_view name, std::string_view ext,
                                         std::string_view status, FixedText& answer);
// True when FILE (by any name: a link, another path) is the working file
// this session has open.
[[nodiscard]] bool is_working_file(const std::string& file);
// True when FILE is the working file this session has open, which a command
// may not make anew: then "THE FILE IS THE WORKING FILE OPEN IN THIS
// SESSION:", the file and WHY (severity 2), and the run marked failed.
[[nodiscard]] bool refused_as_working_file(const std::string& file, std::string_view why);
// WHY of a new working file (OPEN ... NEW, SET PERMANENT-WORKING-FILE) of
// the name of the one open: made anew, it would be emptied, and kept as
// .bak in the middle of the command it would carry the command's mark,
// which every later open refuses.
inline constexpr std::string_view kNotAnewWhileOpen = "IT CANNOT BE MADE ANEW WHILE IT IS OPEN; GIVE ANOTHER NAME.";
// Close the current working file (file 1) and its extension files, then open
// PREFIX + NAME + EXT as file 1 with STATUS; ANSWER the open's answer.
void replace_working_file(std::string_view prefix, std::string_view name, std::string_view ext,
                          std::string_view status, FixedText& answer);
// The command lines that hints give to open a working file, each one that
// works when typed as it stands (a line of its own, no placeholder, the
// names quoted where the command input needs it):
//  - open_new_working_file_line: OPEN KIN-DIRECT-ACCESS of a new file in
//    the current folder under a name that no file there has yet ("work",
//    else "work2", "work3" ...), so that following it replaces nothing;
//  - open_working_file_for_writing_line: the working file open now, opened
//    again for writing (OLD WRITE-PERMITTED), under its folder and its name.
[[nodiscard]] std::string open_new_working_file_line();
[[nodiscard]] std::string open_working_file_for_writing_line();
// LINE put as a message line of its own, indented, as it is to be typed.
void put_command_line(std::string_view line);

// ---- File names as typed -------------------------------------------------------------

// How a name typed to READ, WRITE, MERGE or CONVERT becomes a file, the one
// rule every command that reads or writes a file of a type follows. EXT is
// the type's extension (".KIF", ".OUT", ".cdb", ...).
//
// Reading (input_file_name), the first of these that names an existing file:
//  - a name ending with "." is the file named without that dot, as it
//    stands (no extension is added);
//  - a name typed with the type's extension (in any letter case): that
//    file;
//  - a name typed with another extension ("sphere1.neu"): that file, else
//    the name with the type's extension added;
//  - a name without an extension: the name with the type's extension added,
//    else the name as typed (a file, never a folder).
// A file whose extension differs only in letter case from the name tried
// ("model.kif" for "model.KIF") is taken when it is the only one; two such
// files are refused, naming both. When no file is found the name is the
// first one tried, for the open's report.
//
// Writing (output_file_name): a name ending with "." is taken without the
// dot; a name that ends with the type's extension in any letter case gets
// nothing added; any other name gets the extension. When no file of that
// name exists but one whose extension differs only in letter case does,
// that file is written (and kept as .bak as any file replaced), with a
// note; two such files are refused, naming both.
//
// A blank name is refused by both. A refusal is reported (severity 2) and
// marks the run failed; the routine then returns false and FILE is not set.
[[nodiscard]] bool input_file_name(std::string_view prefix, std::string_view name, std::string_view ext,
                                   std::string& file);
[[nodiscard]] bool output_file_name(std::string_view prefix, std::string_view name, std::string_view ext,
                                    std::string& file);
// FILE without EXT at its end (compared in any letter case); FILE itself
// when it does not end with EXT.
std::string without_extension(std::string_view file, std::string_view ext);
// Keeps FILE as a file this session read a model from (READ, CONVERT).
void note_file_read(std::string_view file);
// When FILE, about to be replaced by a WRITE, is a file this session read a
// model from: one line that says so, the old file kept as FILE.bak
// (severity 1). True when it said so.
bool say_if_replacing_read_file(std::string_view file);
// When FILE, about to be made anew (a working file by OPEN ... NEW or SET
// PERMANENT-WORKING-FILE), exists: one line that says so, the old file
// kept as FILE.bak (severity 1). True when it said so.
bool say_if_replacing_file(std::string_view file);
// Whether FILE (any name of it) is a file this session read a model from.
[[nodiscard]] bool file_read_in_session(std::string_view file);

// ---- Beam section properties ---------------------------------------------------------

// The general beam properties of the parametric section shapes, for the
// converters that fill a general beam record from a shape's dimensions.
// y runs across the section (widths), z along its height. The 16 values:
//   1 area, 2 torsional moment of inertia, 3 Iy (from heights), 4 Iz (from
//   widths), 5 product of inertia, 6 torsional section modulus, 7 and 8 the
//   minimum section moduli about y and z, 9 and 10 the shear areas for shear
//   in y and z, 11 and 12 the shear centre's y and z offsets from the
//   centroid, 13 and 14 the static moments about y and z of the part on one
//   side of the axis, 15 a y reference distance, 16 the centroid's z
//   position. Callers storing a general beam record use the first 14.
// DIMS are the shape record's values from its word 3 on (dimensions, shear
// factors, orientation, inside radius), as listed at each routine.
//
// What holds: PROPS is written only when every value came out finite and no
// divisor was zero; otherwise the routine returns kSectionDegenerate and
// PROPS keeps what it held, so that no Inf or NaN reaches a record. All
// arithmetic is single precision.
inline constexpr int kSectionValues = 16;
using SectionProperties = std::array<float, kSectionValues>;
inline constexpr int kSectionDone = 0;
inline constexpr int kSectionShortInput = -1;  // DIMS holds fewer values than the shape reads
inline constexpr int kSectionDegenerate = -2;  // a zero divisor or a value not finite

// Massive trapezoidal bar: height, top width, bottom width, SFY, SFZ.
[[nodiscard]] int SPBARM(std::span<const float> dims, std::span<float, kSectionValues> props);
// I or H section: height, web thickness, top flange width and thickness,
// bottom flange width and thickness, SFY, SFZ.
[[nodiscard]] int SPIORH(std::span<const float> dims, std::span<float, kSectionValues> props);
// Box: height, web thickness (two webs), bottom and top flange thickness,
// width, SFY, SFZ.
[[nodiscard]] int SPBOX(std::span<const float> dims, std::span<float, kSectionValues> props);
// Channel: height, web thickness, flange width, flange thickness, SFY, SFZ,
// (unused), orientation (0.5 or more: flanges towards negative y).
[[nodiscard]] int SPCHAN(std::span<const float> dims, std::span<float, kSectionValues> props);
// L section: height, web thickness, flange width, flange thickness, SFY,
// SFZ, orientation, inside radius (0 without curvature).
[[nodiscard]] int SPLSEC(std::span<const float> dims, std::span<float, kSectionValues> props);
// Pipe: (unused), outer diameter, wall thickness, SFY, SFZ. Positions 15
// and 16 are not written.
[[nodiscard]] int SPPIPE(std::span<const float> dims, std::span<float, kSectionValues> props);
// Unsymmetric I section: height, web thickness, top flange width, its extent
// from the web axis to its edge on the positive y side, its thickness, the
// same three of the bottom flange, SFY, SFZ.
[[nodiscard]] int SPUSYI(std::span<const float> dims, std::span<float, kSectionValues> props);

// ---- Program identity -----------------------------------------------------------------

// The running program's name, version and release date, as the converters
// write them into the headers of their files. Set by the main program at
// start-up; blank until then.
void set_program_identity(ProgramIdentity identity);
const ProgramIdentity& program_identity();

// ---- State ------------------------------------------------------------------------------

// Back to the state at program load: paged units closed, tables empty, the
// shared command state and the identity as at start.
void reset_services();

}  // namespace brx
