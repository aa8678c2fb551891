// The references of interface data and of a converter's output: what one
// item names of another (an element its nodes, material, section or
// thickness, eccentricities, unit vectors and fixations; a load its node or
// element; a result its result case, its definition and its result point
// alternative; a combination its basic result cases; a set its members; a
// hierarchy entry its place under the top), checked by one table taken from
// the layout of the interface data types, the same for every command and
// every converter.
//
// One mechanism, the ledger, fed as the records are written:
//  - what a command writes on the working file: the put path hands every
//    record it puts to the ledger (resultdata/written.h), which counts,
//    indexes what the records define and keeps what they name; at the
//    command's end (check_written_references; the main loop calls it and
//    puts the command back when a reference does not resolve) what the
//    command did not define itself is looked up in the working file, once
//    a distinct number;
//  - the census of a converter whose output is interface data
//    (services/census.h): its counts are the ledger's, and what does not
//    resolve becomes lines of the account, "left out"; a converter that
//    writes an interface file of its own (CONVERT SACS) hands its writer's
//    records to a ledger of the file (FileLedger, census.h);
//  - the census of a converter whose output is another program's format
//    (WRITE ANSYS, WRITE PATRAN): its writer fills a ReferenceLedger, item
//    by item, which settles into the same account lines.
//
// The reference table (kNaming, in references.cpp; the test
// references_test holds it against the interface data type table):
//  - GELREF1: the material (word 3), the section or thickness (word 10),
//    the fixation (word 11), the eccentricity (word 12) and the unit vector
//    (word 13) of its element (word 2); a word of -1 in 10 to 13 says a
//    list of one number a node follows after word 13, the lists in that
//    order. 0 names nothing, and is where the element's kind lets it be
//    empty: a material is needed by every element of structure (membranes,
//    shells, solids, beams, trusses, axisymmetric elements); a section
//    never by a solid;
//  - GELMNT1: the nodes of its element (from word 6, as many as its
//    element type has; 0 is not a node); GELMNT2: its element (word 2);
//  - the loads and boundary records: the node (BNLOAD, BNDISPL, BNTEMP,
//    BNACCLO, BNLOAX word 6; BNWALO word 3; BNBCD, BNMASS, BNDOF, BQDP,
//    BLDEP word 2; BNIEQ words 2 and 3) or element (BEUSLO, BEUVLO, BELLO2,
//    BELOAD1, BEISTE, BELLAX, BNINCO word 6; BEWALO1, BSELL, BEMASS1,
//    BEDRAG1 word 3) each names;
//  - GSETMEMB: its members (from word 6 to its end; nodes when word 4 is
//    1, elements when it is 2; 0 fills a record and names nothing);
//  - the results: a value record (RVNODDIS, RVNODVEL, RVNODACC, RVNODREA,
//    RVSTRESS, RVSTRAIN, RVFORCES, RVELNFOR) names its result case (word
//    2, an RDRESREF), its node or element (word 3), and its definition
//    (RDNODRES, RDNODREA, RDNODBOC, RDSTRESS, RDSTRAIN, RDFORCES, RDELNFOR:
//    words 4 and 5); an element result also its result point alternative
//    (word 4: the RDPOINTS of that alternative and its element). Its value
//    count (its words after word 5) is the definition's codes (RD... word
//    3) times the alternative's points (RDPOINTS word 7: layers times
//    points times points across, L x 10000 + P x 100 + Q) times 2 for a
//    complex result case (RDRESREF word 6). An RDPOINTS names its element;
//    RVFATDAM its result case and element; RDSERIES its result case (word
//    3, 0 for none); RDRESCMB its basic result cases (words 5, 8 ..., as
//    many as word 4 counts);
//  - HIERARCH: an entry is reachable from the top (reference 1) through
//    the lists of the entries above it (word 7 its parent, words 9 on the
//    entries under it, word 8 their count).
// Not in the table: RBLODCMB's load cases (a load case is no record of its
// own: any of the twenty load data types names it, and a case of no loads
// is lawful), and the lists of BNDOF, BQDP, BLDEP, GELMNT2 and RDSERIES,
// whose places the data type table does not state.
// What a reference names is defined by: a node GNODE (word 3), an element
// GELMNT1 (word 3), a material MISOSEL ... MTENOL and AMATRIX (word 2), a
// section GELTH, GBEAMG ... GLSECR, GSLAYER, GSLPLATE, GSLSTIFF, GSEPSPEC,
// GECC (word 2), an eccentricity GECCEN and GELINT, a unit vector GUNIVEC
// and BNTRCOS, a fixation BELFIX, a result case RDRESREF (word 2 each).
// An element's references fit its kind: a beam's or truss's section is a
// beam section, a shell's or membrane's a thickness (GELTH) or a layered
// or stiffened plate; a mass names a mass material, a spring a spring, a
// damper a damper; an element of structure a material of structure.
// A kind the data hold no record of is no exception: a reference to it is
// a reference to nothing.
//
// What holds:
//  - a reference resolves when what it names is defined and fits; one that
//    does not is a ReferenceProblem naming the record (its data type and
//    its first reference value) and what it points at, once for each
//    distinct number named (the first record that named it);
//  - nothing the command wrote is read back to be checked: the ledger
//    takes the words as they are put; its cost follows what was written
//    (a small part of the writing) and its memory the distinct numbers
//    defined and named, not the records.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/account.h"

namespace brx {

// What a reference names (and, for the ledger, what names it).
enum class ReferenceKind : int {
    kNode,
    kElement,
    kMaterial,
    kSection,       // a beam section, a shell thickness, a property set of another program
    kEccentricity,
    kUnitVector,
    kFixation,
    kResultCase,
    kDefinition,    // a result definition (RDNODRES, RDSTRESS ...)
    kPointAlternative,
    kHierarchy,
    kLoad,          // a load (only ever the one that names)
    // Of another program's output whose numbers of these run apart from
    // its sections' (ANSYS: R and RLBLOCK sets, ET types).
    kRealSet,
    kElementType,
    kSet,  // a set (component) of another program's output, naming its members
};
// Its name in a message and in an account's label ("node", "element",
// "material", "section", ...).
std::string_view reference_kind_name(ReferenceKind kind);

// A reference that does not resolve.
struct ReferenceProblem {
    // In an account: the kind the naming item counts under, the label of
    // the entry ("element materials", "load nodes" ...) and the reason (a
    // text of its own for each way a reference fails, so that a converter's
    // written list can name one harmless).
    AccountKind account = AccountKind::kCards;
    std::string label;
    std::string reason;
    // The record and what it points at, for the user: "GELREF1 12 names
    // material 0" ("element 12 names material 0" from the ledger).
    std::string what;
    // The items the line stands for (more than 1: the first of them named).
    long long count = 1;
};

// ---- The ledger of a converter's output in another program's format ---------------

// Filled by a converter's writer as it writes, one item at a time, and
// settled once at the end. Numbers are the output's own.
//
// Use (WRITE ANSYS):
//   ReferenceLedger ledger;
//   ledger.defined(ReferenceKind::kMaterial, 1);                    // MP,EX,1,...
//   ledger.defined(ReferenceKind::kSection, 3, "shell");            // SECTYPE,3,SHELL
//   ledger.defined(ReferenceKind::kElement, 12);                    // an EBLOCK row
//   ledger.refers(ReferenceKind::kElement, 12, ReferenceKind::kMaterial, 0);
//   ledger.refers(ReferenceKind::kElement, 12, ReferenceKind::kSection, 3, "shell");
//   ledger.settle(census);   // the problems become the census's unresolved lines
//
// What holds:
//  - a reference resolves when an item of its kind and number was defined
//    (anywhere, before or after it) and, when NEED is given, was defined
//    with that class; 0 resolves only where EMPTY_ALLOWED says it may;
//  - element numbers defined (point masses and extra nodes included, when
//    the converter defines them as elements) are unique and within the
//    range a 4-byte real holds exactly (1 to 16777216); a node number too;
//  - references are kept as distinct (naming kind, kind, number, class
//    needed) with the first naming item, numbers in sets of bits: memory
//    and time follow the distinct numbers, not the references; a problem
//    stands for each distinct number, named by the first item that named
//    it, counting the items that named it (the account's items left out).
class ReferenceLedger {
public:
    ReferenceLedger();
    ~ReferenceLedger();
    ReferenceLedger(ReferenceLedger&&) noexcept;
    ReferenceLedger& operator=(ReferenceLedger&&) noexcept;
    // An item of the output: KIND, NUMBER, of class CLS (empty: of none).
    void defined(ReferenceKind kind, long long number, std::string_view cls = {});
    // Item FROM, FROM_NUMBER names item KIND, NUMBER, which must be of
    // class NEED (empty: any). EMPTY_ALLOWED: NUMBER 0 names nothing, and
    // that is allowed.
    void refers(ReferenceKind from, long long from_number, ReferenceKind kind, long long number,
                std::string_view need = {}, bool empty_allowed = false);
    // The references that do not resolve, the duplicate and out-of-range
    // numbers.
    [[nodiscard]] std::vector<ReferenceProblem> problems() const;
    // The problems as unresolved lines of CENSUS.
    void settle(OutputCensus& census) const;

private:
    struct Store;
    std::uint16_t class_id(std::string_view cls);
    std::unique_ptr<Store> s_;
};

// ---- What a command wrote on the working file --------------------------------------

// What the running command writes on the working file (the data store's
// file 1), kept by the ledger from begin_checked_command on, each
// superelement apart (what goes into a table the command made counts once
// the table is saved under a superelement; a table given up unsaved is no
// part of the file). check_written_references settles it: what the command
// did not define itself is looked up in the working file, apart from the
// selection (the result data routines' files, selection and directory are
// left as they are), and the ledger ends. An empty list: every reference
// resolves; else the problems.
void begin_checked_command();
[[nodiscard]] std::vector<ReferenceProblem> check_written_references();
// The ledger ended unsettled: a command whose converter settled what it
// wrote into its own account.
void end_checked_command();

// The problems as the lines of an error message (severity 2): a heading,
// the first problems one a line and how many more.
void report_reference_problems(std::span<const ReferenceProblem> problems);

}  // namespace brx
