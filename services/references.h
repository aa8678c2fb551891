// The references of interface data and of a converter's output: what one
// item names of another (an element its nodes, material, section or
// thickness, eccentricities, unit vectors and fixations; a load its node or
// element; a result its result case, its definition and its result point
// alternative; a hierarchy entry its place under the top), checked by one
// table taken from the layout of the interface data types, the same for
// every command and every converter.
//
// Three users, one mechanism:
//  - the check of what a command wrote on the working file, before its
//    changes stand (check_written_references; the main loop calls it at the
//    command's end and puts the command back when it finds a reference that
//    does not resolve);
//  - the census of a converter whose output is interface data
//    (services/census.h: working_file_census, formatted_file_census):
//    what does not resolve becomes lines of the account, "left out";
//  - the census of a converter whose output is another program's format
//    (WRITE ANSYS, WRITE PATRAN): its own scanner of the files written fills
//    a ReferenceLedger, item by item, and the ledger settles into the same
//    account lines.
//
// The reference table (kReferenceFields, in references.cpp; the test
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
//    element type has; 0 is not a node);
//  - the loads: the node (BNLOAD, BNDISPL, BNTEMP, BNACCLO, BNLOAX word 6;
//    BNWALO word 3; BNBCD, BNMASS word 2) or element (BEUSLO, BEUVLO,
//    BELLO2, BELOAD1, BEISTE, BELLAX, BNINCO word 6; BEWALO1, BSELL word 3)
//    each names;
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
//  - HIERARCH: an entry is reachable from the top (reference 1) through
//    the lists of the entries above it (word 7 its parent, words 9 on the
//    entries under it, word 8 their count).
// What a reference names is defined by: a node GNODE (word 3), an element
// GELMNT1 (word 3), a material MISOSEL ... MTENOL and AMATRIX (word 2), a
// section GELTH, GBEAMG ... GLSECR, GSLAYER, GSLPLATE, GSLSTIFF, GSEPSPEC,
// GECC (word 2), an eccentricity GECCEN and GELINT, a unit vector GUNIVEC
// and BNTRCOS, a fixation BELFIX, a result case RDRESREF (word 2 each).
// An element's references fit its kind: a beam's or truss's section is a
// beam section, a shell's or membrane's a thickness (GELTH) or a layered
// or stiffened plate; a mass names a mass material, a spring a spring, a
// damper a damper; an element of structure a material of structure.
//
// What holds:
//  - a reference resolves when what it names is defined and fits; one that
//    does not is a ReferenceProblem naming the record (its data type and
//    its first reference value) and what it points at;
//  - the check reads only what it is given and the records those name:
//    its cost follows what was written, not the file;
//  - a record that names the same item as the record before it is looked
//    up once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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
};

// ---- The ledger of a converter's output in another program's format ---------------

// Filled by a converter's scanner of the files it wrote, one item at a
// time, and settled once at the end. Numbers are the output's own.
//
// Use (WRITE ANSYS, its census scanner):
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
//  - problems are counted by the naming item's kind, the named kind and
//    the way they fail; the first of each is kept as an example.
class ReferenceLedger {
public:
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
    struct Reference {
        ReferenceKind from;
        ReferenceKind kind;
        bool empty_allowed;
        std::uint16_t need;  // a class of classes_ (0: any)
        long long from_number;
        long long number;
    };
    std::uint16_t class_id(std::string_view cls);
    std::vector<std::string> classes_{std::string()};
    std::unordered_map<std::uint64_t, std::uint16_t> defined_;  // (kind, number) -> class
    std::vector<std::pair<ReferenceKind, long long>> duplicates_;
    std::vector<std::pair<ReferenceKind, long long>> out_of_range_;
    std::vector<Reference> references_;
};

// ---- What a command wrote on the working file --------------------------------------

// The records the running command wrote on the working file (the data
// store's file 1, noted since begin_checked_command) read back and checked
// by the reference table, each superelement against its own records. The
// result data routines' files, selection and directory are left as they
// are. An empty list: every reference resolves (and every record read
// back); else the problems, a record that does not read back among them
// ("does not read back", with the record's status).
void begin_checked_command();
[[nodiscard]] std::vector<ReferenceProblem> check_written_references();

// The problems as the lines of an error message (severity 2): a heading,
// the first problems one a line and how many more.
void report_reference_problems(std::span<const ReferenceProblem> problems);

}  // namespace brx
