// The routines of the result-case commands that call one another: the copy
// control data of SET COPY and its lookups, the verification of results and
// models, the copying of data types between two superelements, the renaming
// of copied cases, and the name lookup of result cases.
//
// Statuses are each routine's own; they are listed with the routine. Every
// routine that selects a file leaves a file selected that its caller
// re-selects: callers never rely on the selection after a call.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fixed_text.h"
#include "results/internal/state.h"
#include "services/services.h"

namespace brx::results {

// ---- Copy control data -------------------------------------------------------

// The copy control data as they stand (keep.cpp): the result puts them back.
[[nodiscard]] std::function<void()> keep_copy_settings();

// One entry of the CopyList.
struct CopyEntry {
    int source = 0;         // source reference (RDRESREF or WDRESREF)
    int dest_internal = 0;  // destination internal number / reference
    int dest_number = 0;    // destination result-case / load-case number
    int dest_run = 0;
    int dest_kind = 0;
    int dest_occurrence = 0;
};
// The CopyList in work array SLOT: false when the data store failed.
[[nodiscard]] bool read_copy_list(int slot, std::vector<CopyEntry>& list);
[[nodiscard]] bool write_copy_list(int slot, std::span<const CopyEntry> list);

// PRORES: OPTION 1 get (FLAG out: 1 protected, 2 unprotected; a case not in
// the table is protected), 2 set, 3 clear the table.
inline constexpr int kProtected = 1;
inline constexpr int kUnprotected = 2;
void PRORES(int option, int internal, int& flag);

// SWIVER: OPTION 1 switch (FLAG 0 off, 1 on), 2 query (FLAG out). Names are
// compared whole. Switching the 101st name off is refused with a message.
void SWIVER(int option, std::string_view name, int& flag);

// FNDSUP: the superelements with result data on both files (-1 none).
void FNDSUP(int source_file, int dest_file, int& source_super, int& dest_super);

// FNDRES: status 0 one match, 1 several, -1 none (INTERNAL then minus the
// highest reference + 1), -2 a data store error (reported).
struct FoundCase {
    int internal = 0;
    int type = -1;
    int status = -1;
};
void FNDRES(int file, int super, int number, int run, int verbose, int& kind, int& occurrence, FoundCase& found);
// FWDREF: the same for the WDRESREF records (load case 0 matches every
// record, -1 none).
void FWDREF(int file, int super, int loadcase, int verbose, int& kind, int& occurrence, FoundCase& found);
// GETATW: the attribute of a WDRESREF record (attribute count in word 4,
// triples from word 5).
void GETATW(int& kind, std::span<const float> rec, int& number, float& value);

// ---- Verification ---------------------------------------------------------------

// VERRES / VERNAM: 0 consistent, 3 a tolerance violation (VERRES only), -1 an
// error; TOP the file's first superelement (-1 before it is known).
[[nodiscard]] int VERRES(int file, int& top);
[[nodiscard]] int VERNAM(int file, int& top);
// VERRES on the working file before a copy into it: when its superelements'
// result attributes disagree (3), what the check gave the top superelement
// goes back, the command's changes are refused and the run is marked
// failed; a copy then matches nothing against a stale top. VERRES's status.
[[nodiscard]] int verify_before_copy(int& top);
// VERMOD / VERLOA: 0 identical, 1 absent in the source, 2 absent in the
// destination, 3 different, 4 absent in both, -1 data store error, -3 type
// table error.
[[nodiscard]] int VERMOD(int sfile, int ssuper, int dfile, int dsuper, float abs_tol, float rel_tol);
[[nodiscard]] int VERLOA(int sfile, int ssuper, int dfile, int dsuper, float abs_tol, float rel_tol);
// VERDGR: one data type, source against destination (both selected). STATUS
// in 10 quiet headers; out 0 equal, 1 absent in the source, 2 absent in the
// destination, 3 different, 4 absent in both, 5 switched off, -1 error.
void VERDGR(std::string_view name, std::span<const int> idpos, int sfile, int dfile, float abs_tol, float rel_tol,
            int& status);

// ---- Copying -----------------------------------------------------------------------

namespace copy {
inline constexpr int kHierarchy = 0, kModel = 1, kLoads = 2, kDescriptions = 3, kResultCase = 4, kSaveOnly = 5,
                     kLoadCase = 6;
}
// COPMOD: 0 done, 1 model absent in the source, 2 data already there, 3
// model geometry absent in the destination, 4 destination protected, -1 data
// store error, -2 COPDGR or type table error. For a combination result case
// (option kResultCase) COMBINATION is its RDRESCMB record as the destination
// is to hold it: its contributions named by the destination's internal
// numbers of the same cases (the source's name other cases there). The
// source's RDRESCMB is never copied as it stands; a combination without
// COMBINATION is not copied at all (reported, status -2).
[[nodiscard]] int COPMOD(int option, int sfile, int ssuper, int dfile, int dsuper, int snumber, int dnumber,
                         int dlargest, std::span<const float> combination = {});
// COPDGR: 0 copied, 1 absent in the source, 2 nothing copied, -1 data store
// error, -2 type table error, -3 wrong number of reference values, -4
// unsupported layout. OVERWRITE: a record that exists is replaced.
[[nodiscard]] int COPDGR(std::string_view name, std::span<const int> src, std::span<const int> dst, int sfile,
                         int dfile, int& copied, bool overwrite = false);
// NUMLOA: 0, 3 model geometry absent, -1 / -2 errors.
[[nodiscard]] int NUMLOA(int file, int super, int& highest);
// Whether load case LOADCASE of superelement SUPER of FILE is in use: a
// record of a load or hydrodynamic data type whose load-case field holds it.
// 0 (USED set; false for a superelement that is not there), or -1 / -2
// after the report of a data store or type table error.
[[nodiscard]] int load_case_in_use(int file, int super, int loadcase, bool& used);

// ---- Renaming -------------------------------------------------------------------------

[[nodiscard]] int RENLOA(int file, int super, int internal, int offset);
[[nodiscard]] int RENRES(int file, int super, int internal, int number, int run, int kind, int occurrence,
                         int value_flag, float value);
[[nodiscard]] int RENTXT(int file, int super, int internal, int largest);
[[nodiscard]] int RWDREF(int file, int super, int reference, int kind, int occurrence, int value_flag, float value);

// ---- Result cases by number, run and attributes -----------------------------------

// A result case as a superelement registers it: its RDRESREF record and the
// words that name it. The same case is the one of the same number, run and
// attributes in every superelement and file, whatever its internal number
// there: an internal number names another case elsewhere as often as not.
struct Registered {
    int external = 0, internal = 0, run = 0, type = 0;
    std::vector<float> rec;
};
// The (kind, number) pairs of the attributes of an RDRESREF record, sorted:
// what tells occurrences of one result case number apart.
std::vector<std::pair<int, int>> occurrence_of(std::span<const float> rec);
// The RDRESREF records of the selected superelement of the input file;
// false after the report of a failing read (under TAG).
[[nodiscard]] bool registered_cases(std::string_view tag, std::vector<Registered>& out);
// The case of HERE with NUMBER, RUN and OCCURRENCE (nullptr when there is
// none); MATCHES how many there are (more than one: not unique).
const Registered* same_case(std::span<const Registered> here, int number, int run,
                            const std::vector<std::pair<int, int>>& occurrence, int& matches);

// ---- Names ---------------------------------------------------------------------------

// FNDNAM on the selected superelement of the input file: 0 found (IRES), 1
// none, 2 ambiguous. EXACT_FIRST: an exact name wins over prefixes (the
// look-up of an existing case); without it every stored name that begins
// with NAME counts (the "already in use" check of a new name).
[[nodiscard]] int FNDNAM(std::string_view name, int& ires, bool exact_first);

// The verification dialogue of SET COPY VERIFICATION.
void COPVER();

// ---- Commands ---------------------------------------------------------------------------

// SET COPY; COPY; CREATE RESULT-COMBINATION; CHANGE.
int SETCOP(CommandLoopState& s);
void COPMEN(CommandLoopState& s);
void RESCMB(CommandLoopState& s);
void CHGMEN(CommandLoopState& s);

// The attribute kind names of the copy messages, kinds 1 to 10.
std::string_view kind_name(int kind);

}  // namespace brx::results
