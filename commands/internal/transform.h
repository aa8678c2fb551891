// TRANSFORM: the element stresses of the working file rewritten into a local
// cartesian, cylindrical or spherical system (TRMAIN, the dialogue and the
// loop over the superelements; TRSTRS, one superelement; TRAXES and TRTENS,
// the rotations and the tensor transformation; TRELEM and CHGSEQ, the checks
// of an element's type and node list).
//
// What holds:
//  - the settings (system, points, reference, set name, superelement
//    selection) persist from one TRANSFORM command to the next; a kept
//    superelement that the working file does not have (the selection was
//    made on another file) is named and passed over, and the command fails;
//  - a cylindrical or spherical system whose direction has no length is
//    refused in the dialogue, as cartesian axes that span no plane are;
//  - a TRANSFORM that turns the stresses of no element says so and fails;
//  - a superelement where no element was turned keeps no trace of the
//    command: no new stress definition, no DATE record; a TRANSFORM that
//    fails is put back whole at its end (a permanent working file);
//  - no value is zeroed or dropped: only a definition whose components are
//    all of one stress tensor is turned; an element whose stresses of a case
//    hold any other component (a beam's SIGMX, SIGEQU, SIGP1) or no
//    component, or whose values are more or fewer than its point record's
//    points ask for, is left as it was in every result case, and one
//    summary per superelement (severity 2) counts these elements and names
//    the first few;
//  - an element whose stress, point or definition record cannot be read is
//    reported (severity 2) and left as it was in every result case too (its
//    records are all checked before any is written); the others are
//    tried, so that every such element is named, and the command fails
//    (put back on a permanent working file) and the program goes on;
//  - ELEMENT-SET takes the members of element records only (GSETMEMB word 4
//    is 2): the node records of a mixed set are passed over, a set of nodes
//    alone is refused with its name, and a set without members is said to
//    transform nothing; neither of these writes anything;
//  - every transformed stress record refers to a new point record that
//    carries the new axes, so that a later TRANSFORM composes with them; the
//    alternatives the stresses use are numbered anew from the highest one in
//    use + 1, in the order they are first written, so the file grows by one
//    set of point records per TRANSFORM; the point records read stay as they
//    were;
//  - a combination result case (type code 100 or more) gets its stresses
//    built from its basic cases and factors, transformed like those of a
//    basic case and written as its own;
//  - an element of a type without a re-sequencing class is reported
//    (severity 1) and transformed; one whose node list the class's table
//    does not know is reported (severity 2) and left as it was;
//  - a point on the cylinder axis (or at the sphere's centre) keeps its
//    stored axes, with a report; a superelement without a transformation
//    record under GLOBAL-TOPLEVEL is taken in its own axes, with a note.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"

namespace brx::commands {

inline constexpr int kSystemNone = 0;
inline constexpr int kCartesian = 1;
inline constexpr int kCylindrical = 2;
inline constexpr int kSpherical = 3;

// The stress definitions the transformation writes.
inline constexpr int kCartesianDefinition = 96;
inline constexpr int kCurvedDefinition = 97;

using Point3 = std::array<float, 3>;
// A 3 x 3 matrix column by column; the columns are axes.
using Matrix3 = std::array<float, 9>;

// TransformSettings, kept for the whole run.
struct TransformSettings {
    int system = kSystemNone;
    Point3 origin{};
    Point3 axis_point{};
    Point3 direction_point{};
    int reference = 0;  // -1 GLOBAL-TOPLEVEL, 0 LOCAL-SUPERELEMENT
    FixedText set_name = FixedText(64);
    std::vector<int> superelements;  // the selection (empty: none made yet)
};

// The axes of three points as the columns of a matrix: x along X2 - X1, z
// normal to the plane of the points, y = z x x. False when the points do not
// span a plane (within TOL).
[[nodiscard]] bool local_axes(const Point3& x1, const Point3& x2, const Point3& x3, float tol, Matrix3& axes);

// Whether a stress definition's codes are components of one stress tensor
// (SIGXX .. TAUYZ, or SIGRR, HOOP and TAURZ in their places), each at most
// once, and at least one: the only values TRTENS may turn. Any other code
// (a beam's SIGMX, an equivalent or principal stress) has no place in the
// tensor, and turning it would lose it.
[[nodiscard]] bool tensor_definition(std::span<const int> codes);

// TRTENS: the stresses of one record (NP points, the NCOMP codes of its
// definition, complex or not) turned by the rotations Q (one per point):
// SXX, SYY, SZZ, SXY, SXZ, SYZ per point (real and imaginary part side by
// side when complex). VALUES holds the record's values from word 6 on.
void TRTENS(int np, std::span<const int> codes, bool cplx, std::span<const Matrix3> q, std::span<const float> values,
            std::vector<float>& out);

// ---- Element checks ------------------------------------------------------------------

// The re-sequencing classes of SEQCLS (CHGSEQ's status when the list is
// re-sequenced or kept), and the statuses of a list left as it was.
inline constexpr int kKeepOrderClass = 1;   // no re-sequencing needed
inline constexpr int kTwoDimClass = 2;      // EL2DIM
inline constexpr int kThreeDimClass = 3;    // EL3DIM
inline constexpr int kTransitionClass = 4;  // ELTRSI
inline constexpr int kNoSequenceClass = -2;
inline constexpr int kStrangeNodeCount = -3;

// SEQCLS: the class of an element type (general solids 100 to 163 count as
// 20); kNoSequenceClass for a type without one, with "WARNING: ILLEGAL
// ELEMENT TYPE DETECTED" (severity 1) for the illegal types.
[[nodiscard]] int SEQCLS(int type);
// The node list NODES(1..N) of element IELNO re-sequenced in place: 0, or
// kStrangeNodeCount (the list as it was) for a count the routine's table
// does not know, after the print lines that name the routine and IELNO.
[[nodiscard]] int EL2DIM(int ielno, int n, std::span<int> nodes);
[[nodiscard]] int EL3DIM(int ielno, int n, std::span<int> nodes);
[[nodiscard]] int ELTRSI(int ielno, int n, std::span<int> nodes);
// CHGSEQ: the node list re-sequenced by the class of TYPE. The class, or
// kNoSequenceClass / kStrangeNodeCount with the list as it was.
[[nodiscard]] int CHGSEQ(int type, int ielno, int n, std::span<int> nodes);
// TRETYP: general solids 100 to 163 become 20 and type 61 becomes 28
// (CHANGED); NNODES the node count of the type returned.
[[nodiscard]] int TRETYP(int type, int& nnodes, bool& changed);

// An element as TRELEM reads it.
struct ElementCheck {
    int ext = 0;             // external number
    int type = 0;            // element type as stored
    int ntype = 0;           // the type TRETYP gives
    int nnodes = 0;          // the node count of NTYPE
    int sequence = 0;        // CHGSEQ's status
    std::vector<int> nodes;  // the node numbers, re-sequenced
};
// TRELEM: the element record of internal element IEL. 0, or the status of
// its read (the record is not there or cannot be read).
[[nodiscard]] int TRELEM(int iel, ElementCheck& e);

// GSUPID: the name ("T" + the superelement type, "SEL" for a type below 1)
// and index of the superelement of hierarchy reference R. 0, or the status
// of the IDENT read when the superelement has neither record.
[[nodiscard]] int GSUPID(int r, std::string& name, int& index);

// TRMAIN: the TRANSFORM command. ISTAT kCommandDone or kCommandFailed.
void TRMAIN(int data_read, int wfmode, int& istat);

// TRSTRS: the stresses of the selected superelement; NPOFF the highest point
// alternative in use; TRANSFORMED the elements whose stresses were turned and
// written. 0, or -1 after a report.
[[nodiscard]] int TRSTRS(int nresmax, int npoff, int type, std::span<const int> elements, bool with_set,
                         const Point3& o, const Point3& pa, const Point3& pb, int& transformed);

}  // namespace brx::commands
