// TRANSFORM: the element stresses of the working file rewritten into a local
// cartesian, cylindrical or spherical system (TRMAIN, the dialogue and the
// loop over the superelements; TRSTRS, one superelement; TRAXES and TRTENS,
// the rotations and the tensor transformation).
//
// What holds:
//  - the settings (system, points, reference, set name, superelement
//    selection) persist from one TRANSFORM command to the next;
//  - an element whose stress, point or definition record cannot be read or
//    does not hold what its counts say is reported (severity 2) and left as
//    it was in every result case (its records are all checked before any is
//    written); the others are transformed, the command ends with a failed
//    status and the program goes on;
//  - every transformed stress record refers to a new point record (the old
//    alternative plus the highest one present) that carries the new axes, so
//    that a later TRANSFORM composes with them; the point records read stay
//    as they were;
//  - a point on the cylinder axis (or at the sphere's centre) keeps its
//    stored axes, with a report; a superelement without a transformation
//    record under GLOBAL-TOPLEVEL is taken in its own axes, with a note.
#pragma once

#include <array>
#include <span>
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

// TRTENS: the stresses of one record (NP points, the NCOMP codes of its
// definition, complex or not) turned by the rotations Q (one per point):
// SXX, SYY, SZZ, SXY, SXZ, SYZ per point (real and imaginary part side by
// side when complex). VALUES holds the record's values from word 6 on.
void TRTENS(int np, std::span<const int> codes, bool cplx, std::span<const Matrix3> q, std::span<const float> values,
            std::vector<float>& out);

// TRMAIN: the TRANSFORM command. ISTAT kCommandDone or kCommandFailed.
void TRMAIN(int data_read, int wfmode, int& istat);

// TRSTRS: the stresses of the selected superelement. 0, or -1 after a report.
[[nodiscard]] int TRSTRS(int nresmax, int npoff, int type, std::span<const int> elements, bool with_set,
                         const Point3& o, const Point3& pa, const Point3& pb);

}  // namespace brx::commands
