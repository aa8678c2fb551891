// The ANSYS converter's state for the whole run: the side-file unit, the
// loadstep file names shared by READ and WRITE, the settings each command
// starts from, the element type table of the last file and the command
// status table of the last READ.
//
// What holds:
//  - READ ANSYS clears the element type table, the command status table and
//    the reader's counters at its start, so nothing of an earlier READ or
//    WRITE leaks into the next;
//  - the loadstep answers stay as last given until READ or WRITE sets them
//    again;
//  - the running maxima of WRITE only grow within a run.
#pragma once

#include <array>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/ansys/ansys.h"
#include "convert/ansys/internal/meaning.h"
#include "convert/ansys/layout.h"
#include "services/account.h"
#include "services/services.h"

namespace brx::ansys {

inline constexpr int kMaxTypeNumber = 1000;

struct CommandEntry {
    std::string command;
    std::string status;
    int total = 0;
    int warnings = 0;
    int errors = 0;
};

// The largest node or element number a 4-byte real word of the interface
// file holds exactly: numbers above it would be merged with their
// neighbours.
inline constexpr int kMaxExactNumber = kLargestExactRecordNumber;

struct AnsysState {
    int unit = 40;
    // Loadstep files.
    bool loadsteps = false;
    std::string ls_prefix;
    std::string ls_name = "file";
    int ls_count = 1;
    int load_case = 1;
    bool load_case_set = false;
    // Settings.
    double tolerance = 1.0e-5;
    double small = 1.0e-30;
    double angle_tolerance = 0.5;
    double release = 5.5;
    // Element types: entry [ITYPE] the ANSYS element of ET,ITYPE, and its
    // key options 1 to kKeyoptionCount as ET and KEYOPT give them.
    std::array<int, kMaxTypeNumber + 1> types{};
    int max_type = 0;
    std::map<int, std::array<int, kKeyoptionCount + 1>> keyoptions;
    // Command status table (entries 1 to kCommandEntries).
    std::array<CommandEntry, kCommandEntries + 1> commands{};
    int max_command = 0;
    // Reader: running property number; block read problems and parse errors.
    int property_number = 0;
    int read_errors = 0;
    // Block rows taken from the rows read ahead at the unit (what the fast
    // road of NBLOCK and EBLOCK did, for tests and measurements).
    long long rows_ahead = 0;
    // Unknown command words met and not listed one by one.
    int unknown_unlisted = 0;
    // Lines that were ANSYS commands this reader knows (IMPLEMENTED or
    // NOT_IMPLEMENTED in the command status table).
    int known_commands = 0;
    int unknown_listed = 0;
    // Node rows and element rows that give a number already stored (the
    // later row is used).
    long long repeated_nodes = 0;
    long long repeated_elements = 0;
    // The files /INPUT read in this READ (their canonical paths).
    std::vector<std::string> inputs_read;
    // The account's reason of each meaning (layout.h) a value of this READ
    // was refused by: the meaning with the first refusal's line and value.
    Refusals refusals;
    // Writer running maxima (grow within a run).
    int w_max_node = 0;
    int w_max_set = 0;
    int w_max_section = 0;
};

AnsysState& ansys_state();

// The ANSYS element type of type number ITYPE; -1 when none is defined.
int element_type_of(const AnsysState& st, int itype);

// TEXT from a file as it goes into a message: every byte that is not
// printable ASCII becomes "?", so that a message (and the journal) never
// carries bytes that are not text.
std::string shown(std::string_view text);

// The message line TEXT with its fields (runs of "$") widened, in order, to
// at least WIDTHS (the columns of the values that fill them), so that no
// value comes out as asterisks; fields past the widths stay as they are.
std::string widened(std::string_view text, const std::vector<std::size_t>& widths);
// The columns V takes in an integer field.
std::size_t width_of(long long v);
// Puts the message line TEXT with its integer fields filled by VALUES in
// order, each field widened to hold its value.
void put_numbers(std::string_view text, std::initializer_list<long long> values);

// ---- The account of a READ or WRITE (services/account.h) ----

// The account's label of elements of ANSYS element type T, given as type
// number ITYPE ("ANSYS type 188"; "type number 8 without ET" when T < 0).
std::string element_label(int t, int itype);
// Read, and left out for REASON: N items of KIND, LABEL (a READ counts what
// it drops as read too, so that its account balances).
void read_left_out(AccountKind kind, std::string_view label, std::string_view reason, long long n = 1,
                   Harm harm = Harm::kLost);
// Commands (cards) the reader passes over that carry nothing the input
// interface data could hold: solution, output and numbering controls
// (kControlWords).
bool harmless_command(std::string_view word);
// Material property labels of no structural model (kNonStructuralLabels).
bool nonstructural_label(std::string_view label);
// The harmless reasons the ANSYS converter gives: items of kHarmless.
inline constexpr std::string_view kUsedByNothing = kHarmless[0].what;
inline constexpr std::string_view kOrientationOnly = kHarmless[1].what;
inline constexpr std::string_view kGivenAgain = kHarmless[2].what;
inline constexpr std::string_view kOutsideSections = kHarmless[3].what;
inline constexpr std::string_view kControlCommand = kHarmless[4].what;
inline constexpr std::string_view kNotStructural = kHarmless[5].what;
inline constexpr std::string_view kMemberElsewhere = kHarmless[6].what;
inline constexpr std::string_view kMembersElsewhere = kHarmless[7].what;
inline constexpr std::string_view kDeletedBeforeUse = kHarmless[8].what;
inline constexpr std::string_view kSummed = kHarmless[9].what;
inline constexpr std::string_view kUnused = kHarmless[10].what;
inline constexpr std::string_view kKeyoptControl = kHarmless[11].what;
inline constexpr std::string_view kFailureCriteria = kHarmless[12].what;
inline constexpr std::string_view kMemberNotWritten = kHarmless[13].what;
inline constexpr std::string_view kMembersNotWritten = kHarmless[14].what;
// Values there is nothing to carry of.
inline constexpr std::string_view kZeroLoad = "zero";
inline constexpr std::string_view kNoMember = "a set with no member";
inline constexpr std::string_view kSameConstraint = "the same constraint as kept";
// The account's labels of orthotropic materials: the records made of one
// for a beam or a shell coordinate system beyond its first (the material
// itself is counted with the materials), and the uses that got none.
inline constexpr std::string_view kOrthotropicCopies = "records of an orthotropic material beyond its first";
inline constexpr std::string_view kOrthotropicUses = "orthotropic materials, uses without a record";
// The account's label of the element key options.
inline constexpr std::string_view kKeyoptionsLabel = "element key options";
// The account's label of what a shell section gives and its shells
// cannot take (layers of several materials, ...): no read count of its
// own, the section is read once among the shell sections.
inline constexpr std::string_view kShellSectionParts = "parts of shell sections";
// The account's label of rotated nodes.
inline constexpr std::string_view kRotatedNodes = "rotated (THXY, THYZ, THZX)";
// The account's label of the load lines of a loadcase file beside the
// main file READ ANSYS reads (NAME.inp beside NAME.cdb).
inline constexpr std::string_view kLoadsBeside = "load lines of the loadcase file beside the main file";
// Reasons of loads that are lost.
inline constexpr std::string_view kOtherFaces = "on faces other than 1 and 2 (edges)";
inline constexpr std::string_view kVaryingPressure = "a pressure that varies over the face (its first value is carried)";
inline constexpr std::string_view kBeamKeys45 = "load keys 4 and 5 are not translated";
inline constexpr std::string_view kSomeCasesOnly =
    "constrained in some load cases only: the working file constrains every load case alike";

}  // namespace brx::ansys
