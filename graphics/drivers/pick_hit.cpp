// The pick service's hit test: the hit area (a rectangle round the position,
// or the hit polygon moved onto it), the walk over the visible and pickable
// pictures from the highest priority down, the test of each named element
// of a kept record, and the continuation that reports every hit once.
//
// What holds:
//  - only elements inside at least one name, with picking switched on and
//    the innermost name still a candidate, are tested: an unnamed element
//    is never reported;
//  - a hit reports the picture and the names open at it (per-name
//    containment: the names up to the one being closed); the next-hit
//    request tests nothing of that record before the first name
//    instruction after the hit;
//  - the hit polygon holds vertices 1..10000 and its closing vertex; its
//    bounding box takes every vertex into each bound independently.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "graphics/drivers/internal/pick.h"

namespace brx::graphics {
namespace {

// Where an element lies relative to the hit area. The rectangle tests answer Inside for any
// contact and do not use Crossing.
enum class Geo { Outside, Inside, Crossing };
// What the hit mode makes of a Geo. Hit ends the test of the record at once; Mark and Leave only
// change the state of the open names, and the verdict falls when a name is closed.
enum class Action { None, Hit, Mark, Leave };

struct Pt {
    long long x = 0;
    long long y = 0;
    bool operator==(const Pt&) const = default;
};

// Bits 30 and 31 of the mark, both required by the walk of the hit test; drawing asks for bit 30
// alone.
constexpr std::int32_t kVisiblePickable = static_cast<std::int32_t>(0xC0000000u);

bool polygon_mode(const PickState& p) { return p.mode != HitMode::Rectangle; }

// Rectangle and Touch accept any contact, Containment accepts an element that lies fully inside,
// and PerName postpones the decision: one element that is not inside costs the open names their
// candidacy.
Action act(const PickState& p, Geo g) {
    switch (p.mode) {
        case HitMode::Rectangle:
        case HitMode::Touch: return g == Geo::Outside ? Action::None : Action::Hit;
        case HitMode::Containment: return g == Geo::Inside ? Action::Hit : Action::None;
        case HitMode::PerName: return g == Geo::Inside ? Action::Mark : Action::Leave;
    }
    return Action::None;
}

// --- geometry on the integer units ---

int region_code(const PickState& p, Pt a) {
    // One bit per side passed: 1 left, 8 right, 2 below, 4 above. A point on the border gets 0 and
    // counts as inside; one beyond the upper right corner gets 12.
    int c = 0;
    if (a.x < p.xmin) c |= 1;
    if (a.x > p.xmax) c |= 8;
    if (a.y < p.ymin) c |= 2;
    if (a.y > p.ymax) c |= 4;
    return c;
}

// Whether the edge A-B toggles the parity of point R: one end strictly
// below R's y, the other at or above, crossing at or left of R (a
// vertical edge: strictly left).
bool toggles(Pt a, Pt b, Pt r) {
    // The half-open comparison lets a vertex shared by two edges count once when the boundary
    // passes through R's height there, and horizontal edges never count. For A (0,0), B (10,10)
    // and R (7,5) the crossing is at x = 5, so the parity toggles.
    if (!((a.y < r.y && b.y >= r.y) || (b.y < r.y && a.y >= r.y))) return false;
    if (a.x == b.x) return a.x < r.x;
    const double xc = static_cast<double>(a.x) +
                      static_cast<double>(r.y - a.y) * static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
    return xc <= static_cast<double>(r.x);
}

Pt vertex(const PickState& p, int i) {
    return Pt{p.px[static_cast<std::size_t>(i)], p.py[static_cast<std::size_t>(i)]};
}

// Even-odd test over the edges i to i+1. The closing vertex repeats vertex 1, so a triangle has
// vertex_count 4 and three edges are visited. With vertex_count 0 no edge is visited and the
// answer is false.
bool in_polygon(const PickState& p, Pt r) {
    bool odd = false;
    for (int i = 1; i < p.vertex_count; ++i) {
        if (toggles(vertex(p, i), vertex(p, i + 1), r)) odd = !odd;
    }
    return odd;
}

// The sign of the cross product: 1 when C lies to the left of A to B, -1 to the right, 0 on the
// line. (0,0), (10,0), (5,3) give 30 and so 1.
int orientation(Pt a, Pt b, Pt c) {
    const long long v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// A bounding-box check, which proves that C is on the segment only when the three points are
// already known to be collinear; segments_meet() calls it after an orientation of 0.
bool on_segment(Pt a, Pt b, Pt c) {
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
           c.y <= std::max(a.y, b.y);
}

// Whether segments A-B and C-D meet (touching counts).
bool segments_meet(Pt a, Pt b, Pt c, Pt d) {
    const int o1 = orientation(a, b, c), o2 = orientation(a, b, d);
    const int o3 = orientation(c, d, a), o4 = orientation(c, d, b);
    if (o1 != o2 && o3 != o4) return true;
    // Reached when the segments do not separate each other's ends, so the remaining contact is
    // between collinear pieces or at an end that lies on the other segment.
    return (o1 == 0 && on_segment(a, b, c)) || (o2 == 0 && on_segment(a, b, d)) ||
           (o3 == 0 && on_segment(c, d, a)) || (o4 == 0 && on_segment(c, d, b));
}

// Whether A-B crosses an edge of the hit polygon (a zero-length segment
// never does).
bool crosses_polygon(const PickState& p, Pt a, Pt b) {
    // Callers must handle a point themselves: segment_geo() sends equal ends to point_geo() before
    // it asks here.
    if (a == b) return false;
    const long long sx0 = std::min(a.x, b.x), sx1 = std::max(a.x, b.x);
    const long long sy0 = std::min(a.y, b.y), sy1 = std::max(a.y, b.y);
    // This rejection against the polygon's whole box, and the one per edge below, save the
    // orientation products for edges that cannot meet. Both keep touching boxes, in line with the
    // rule that touching counts.
    if (sx1 < p.box_xmin || sx0 > p.box_xmax || sy1 < p.box_ymin || sy0 > p.box_ymax) return false;
    for (int i = 1; i < p.vertex_count; ++i) {
        const Pt c = vertex(p, i), d = vertex(p, i + 1);
        if (std::max(c.x, d.x) < sx0 || std::min(c.x, d.x) > sx1 || std::max(c.y, d.y) < sy0 ||
            std::min(c.y, d.y) > sy1) {
            continue;
        }
        if (segments_meet(a, b, c, d)) return true;
    }
    return false;
}

Geo point_geo(const PickState& p, Pt a) {
    if (!polygon_mode(p)) return region_code(p, a) == 0 ? Geo::Inside : Geo::Outside;
    return in_polygon(p, a) ? Geo::Inside : Geo::Outside;
}

bool segment_meets_rectangle(const PickState& p, Pt a, Pt b) {
    const int c1 = region_code(p, a), c2 = region_code(p, b);
    // A shared bit means both ends lie beyond the same side, so the segment cannot reach the
    // rectangle. If either end has code 0, that end is already inside.
    if ((c1 & c2) != 0) return false;
    if (c1 == 0 || c2 == 0) return true;
    // Codes 1 and 8 mean one end left and one right, both within the height of the rectangle, so
    // the segment must pass through it. The next line is the same case for below and above.
    if ((c1 | c2) == 9 && c1 != c2 && (c1 == 1 || c1 == 8)) return true;
    if ((c1 | c2) == 6 && c1 != c2 && (c1 == 2 || c1 == 4)) return true;
    const double dx = static_cast<double>(b.x - a.x), dy = static_cast<double>(b.y - a.y);
    // Keeps a horizontal segment out of the division by dy.
    if (dy == 0.0) return false;
    // xc is where the line passes the height of the centre; within the rectangle's height it can
    // shift sideways by half_h times the slope. With the centre at 0,0 and both halves 10, a
    // segment from (-20,0) to (0,20) has xc = -20 and the limit 10 + 10, so it just touches the
    // corner (-10,10).
    const double xc = static_cast<double>(a.x) + static_cast<double>(p.centre_y - a.y) * dx / dy;
    return std::abs(xc - static_cast<double>(p.centre_x)) <=
           static_cast<double>(p.half_w) + static_cast<double>(p.half_h) * std::abs(dx / dy);
}

Geo segment_geo(const PickState& p, Pt a, Pt b) {
    if (!polygon_mode(p)) return segment_meets_rectangle(p, a, b) ? Geo::Inside : Geo::Outside;
    if (a == b) return point_geo(p, a);
    if (crosses_polygon(p, a, b)) return Geo::Crossing;
    // Without a crossing the whole segment is on one side of the boundary, so testing one end is
    // enough.
    return in_polygon(p, b) ? Geo::Inside : Geo::Outside;
}

bool boxes_meet(long long ax0, long long ax1, long long ay0, long long ay1, long long bx0, long long bx1, long long by0,
                long long by1) {
    return ax1 >= bx0 && ax0 <= bx1 && ay1 >= by0 && ay0 <= by1;
}

// A text box of corners Q[0..3] (P0, P1, P2, P3 in order round the box).
Geo box_geo(const PickState& p, const std::array<Pt, 4>& q) {
    // Bounds of the four corners, needed because the text may be rotated. They serve for quick
    // rejection; the edges and the parity test decide the rest.
    long long x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
    for (const Pt& c : q) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    const auto inside_box = [&](Pt r) {
        bool odd = false;
        for (std::size_t i = 0; i < 4; ++i) {
            if (toggles(q[i], q[(i + 1) % 4], r)) odd = !odd;
        }
        return odd;
    };
    if (!polygon_mode(p)) {
        if (!boxes_meet(x0, x1, y0, y1, p.xmin, p.xmax, p.ymin, p.ymax)) return Geo::Outside;
        // For a rectangle, overlapping bounds are not sufficient: the centre of the hit area must
        // lie within the text box itself.
        return inside_box(Pt{p.centre_x, p.centre_y}) ? Geo::Inside : Geo::Outside;
    }
    // The middle of the diagonal from P0 to P2, which is the centre of the box because text()
    // builds it as a parallelogram.
    const Pt centre{(q[0].x + q[2].x) / 2, (q[0].y + q[2].y) / 2};
    if (p.mode == HitMode::Touch) {
        if (!boxes_meet(x0, x1, y0, y1, p.box_xmin, p.box_xmax, p.box_ymin, p.box_ymax)) return Geo::Outside;
        for (std::size_t i = 0; i < 4; ++i) {
            if (crosses_polygon(p, q[i], q[(i + 1) % 4])) return Geo::Crossing;
        }
        // With no edges crossing, three cases remain: the text lies within the polygon, which its
        // centre shows; the polygon lies within the text, which any one of its vertices shows; or
        // they are apart.
        if (in_polygon(p, centre) || inside_box(vertex(p, 1))) return Geo::Inside;
        return Geo::Outside;
    }
    // Containment and PerName need the complete text inside, so a corner beyond the polygon's box
    // settles the matter before any edge is tested.
    if (x0 < p.box_xmin || x1 > p.box_xmax || y0 < p.box_ymin || y1 > p.box_ymax) return Geo::Outside;
    for (std::size_t i = 0; i < 4; ++i) {
        if (crosses_polygon(p, q[i], q[(i + 1) % 4])) return Geo::Crossing;
    }
    return in_polygon(p, centre) ? Geo::Inside : Geo::Outside;
}

// A row of pixels from X0 to X1 (units) at Y.
Geo row_geo(const PickState& p, long long x0, long long x1, long long y) {
    if (!polygon_mode(p)) {
        return boxes_meet(x0, x1, y, y, p.xmin, p.xmax, p.ymin, p.ymax) ? Geo::Inside : Geo::Outside;
    }
    if (!boxes_meet(x0, x1, y, y, p.box_xmin, p.box_xmax, p.box_ymin, p.box_ymax)) return Geo::Outside;
    // In the modes that require containment, a row reaching beyond the polygon's box on either
    // side cannot be inside.
    if (p.mode != HitMode::Touch && (x0 < p.box_xmin || x1 > p.box_xmax)) return Geo::Outside;
    // A row within the height of the box that spans its full width must meet the polygon, so no
    // edge needs testing.
    if (p.mode == HitMode::Touch && x0 <= p.box_xmin && x1 >= p.box_xmax) return Geo::Crossing;
    if (crosses_polygon(p, Pt{x0, y}, Pt{x1, y})) return Geo::Crossing;
    // No edge is crossed, so the middle of the row speaks for all of it.
    return in_polygon(p, Pt{(x0 + x1) / 2, y}) ? Geo::Inside : Geo::Outside;
}

// An arc from FROM round CENTRE to TO (the whole circle when they are the
// same), counterclockwise for a positive direction, as a chain of chords.
Geo arc_geo(const PickState& p, Pt from, Pt centre, Pt to, int direction) {
    constexpr double kTwoPi = 6.283185307179586;
    const double r = std::hypot(static_cast<double>(from.x - centre.x), static_cast<double>(from.y - centre.y));
    const double a0 = std::atan2(static_cast<double>(from.y - centre.y), static_cast<double>(from.x - centre.x));
    double a1 = std::atan2(static_cast<double>(to.y - centre.y), static_cast<double>(to.x - centre.x));
    double sweep = 0.0;
    // Equal ends would give a sweep of zero, so they are taken as the full turn, whatever the
    // direction.
    if (from == to) {
        sweep = kTwoPi;
    } else if (direction > 0) {
        while (a1 <= a0) a1 += kTwoPi;
        sweep = a1 - a0;
    } else {
        while (a1 >= a0) a1 -= kTwoPi;
        sweep = a1 - a0;
    }
    // A full circle is thus tested in steps of 5.625 degrees.
    constexpr int kChords = 64;
    Pt prev = from;
    Geo result = Geo::Outside;
    bool first = true;
    for (int i = 1; i <= kChords; ++i) {
        const double a = a0 + sweep * i / kChords;
        // The last chord ends exactly at TO instead of at a rounded point, so the chain meets the
        // recorded end and a full circle closes.
        const Pt next = i == kChords ? to : Pt{centre.x + std::llround(r * std::cos(a)), centre.y + std::llround(r * std::sin(a))};
        const Geo g = segment_geo(p, prev, next);
        if (g == Geo::Crossing) return g;
        // For a rectangle the first chord that meets it decides. For a polygon the chords must
        // agree: a mixture of Inside and Outside is reported as Crossing, even if no single chord
        // showed one.
        if (!polygon_mode(p) && g == Geo::Inside) return g;
        if (first) result = g;
        if (g != result) return Geo::Crossing;
        first = false;
        prev = next;
    }
    return result;
}

// --- the test of one record ---

struct Names {
    // Entries 1 up to level() describe the open names, outermost first; entry 0 is not used for a
    // name. depth counts deeper nesting too, so that closings stay paired, while level() keeps the
    // index within the arrays and lets deeper names share the last entry.
    int depth = 0;
    std::array<std::int32_t, kPickNameLevels + 1> name{};
    // candidate says that a name may still be reported, inside that an element within it was found
    // in the hit area. PerName needs both when the name is closed.
    std::array<bool, kPickNameLevels + 1> candidate{};
    std::array<bool, kPickNameLevels + 1> inside{};
    int level() const { return std::min(depth, kPickNameLevels); }
};

// The polygon being collected between its opening and closing attribute. odd is the parity of a
// reference point of the hit area against the drawn outline; it is not kept for a hollow polygon,
// whose interior does not count.
struct Bracket {
    bool open = false;
    bool hollow = false;
    bool odd = false;
    int vertices = 0;
    bool all_in_box = true;
    Pt first, last;
};

// The size of one device pixel in normalised device units, asked of the
// device ('A') at the first row of pixels a walk meets.
struct PixelSize {
    bool known = false;
    double w = 0.0;
    double h = 0.0;
    void ask() {
        if (known) return;
        // Set before the device is asked, so one walk asks at most once, whatever the answer. The
        // query overwrites the instruction and control records, which the entry points restore
        // after the walk.
        known = true;
        DriverInstruction& in = driver_instruction();
        DriverControl& c = driver_control();
        // The values are preset to 1.0 to show which ones the driver leaves alone. DRVNEU fills at
        // most six, so value 7 stays 1.0, is above 0.99, and the height takes the width from value
        // 5.
        for (int i = 1; i <= 7; ++i) in.set_transfer_real(i, 1.0f);
        c.command = control_word(kCtlDescribe, 4);
        c.answer = 0;
        c.arg(1) = 1;
        c.arg(2) = 7;
        c.arg(3) = kTransferRealBase + 1;
        call_device_driver(kOpControl);
        w = in.transfer_real(5);
        h = in.transfer_real(7) > 0.99f ? w : in.transfer_real(7);
        // The negated comparison also catches NaN. Without a usable size the width falls back to
        // 0.001 and the height to the width.
        if (!(w > 0.0) || !std::isfinite(w)) w = 0.001;
        if (!(h > 0.0) || !std::isfinite(h)) h = w;
    }
};

// Tests one kept record by replaying its instructions: it tracks position, open names, line mode
// and an open polygon as they were when recorded. An object serves for one run. To continue after
// a hit, a new object reads the same record from its start with testing held back, because names
// and positions must be rebuilt first.
class RecordTest {
public:
    // skip_to is the item index of the previous hit in this record, or 0 to test from the
    // beginning.
    RecordTest(PickState& p, const PickWalkEntry& e, int skip_to, PixelSize& pixels)
        : p_(p), entry_(e), skip_(skip_to > 0), skip_item_(skip_to), pixels_(pixels) {}

    // True on a hit (the result is set).
    bool run() {
        RecordReader reader(entry_.block, entry_.position);
        PickItem it;
        while (reader.next(it)) {
            if (it.cls == kClsName) {
                if (name(it)) return true;
                continue;
            }
            const Action a = element(it);
            // An element's hit reports all open names up to level(), while a hit on a closing name
            // is recorded by name() itself.
            if (a == Action::Hit) return hit(it.index, names_.level());
            if (stopped_) return false;
        }
        return false;
    }

private:
    // Elements that fail this check must still update positions and outlines, so the callers ask
    // it after their bookkeeping. The innermost name alone is looked at, since apply() withdraws
    // the candidacy of all open levels together.
    bool testing() const {
        return names_.depth >= 1 && pick_on_ && names_.candidate[static_cast<std::size_t>(names_.level())] && !skip_;
    }

    bool hit(int item, int levels) {
        p_.result = {};
        // The low 28 bits of the mark identify the picture; the flag bits above them are removed.
        // The result is cleared first, so levels beyond those open hold no names from an earlier
        // hit.
        p_.result[0] = entry_.mark & 0x0fffffff;
        for (int i = 1; i <= levels; ++i) p_.result[static_cast<std::size_t>(i)] = names_.name[static_cast<std::size_t>(i)];
        p_.hit_item = item;
        return true;
    }

    bool name(const PickItem& it) {
        // The comparison is strict: if the hit was the closing of a name at item 12, that same
        // item leaves skipping on and is not reported again. A name instruction at item 15
        // switches testing back on.
        if (skip_ && it.index > skip_item_) skip_ = false;
        const int operand = command_operand(it.command);
        // A nonzero operand opens a name and zero closes the innermost one. A new name starts as a
        // candidate with nothing found inside it.
        if (operand != 0) {
            ++names_.depth;
            const auto l = static_cast<std::size_t>(names_.level());
            names_.name[l] = operand;
            names_.candidate[l] = true;
            names_.inside[l] = false;
            return false;
        }
        // A closing without an open name is ignored, which keeps depth from becoming negative.
        if (names_.depth == 0) return false;
        const int l = names_.level();
        const auto li = static_cast<std::size_t>(l);
        // In PerName this is where the verdict falls: at least one element was inside and none has
        // withdrawn the candidacy. On a hit the depth is left unchanged, as the name being closed
        // belongs to the result and the object is not used further.
        const bool found = p_.mode == HitMode::PerName && !skip_ && names_.candidate[li] && names_.inside[li];
        names_.candidate[li] = false;
        if (found) return hit(it.index, l);
        --names_.depth;
        return false;
    }

    // Apply the outcome of an element; Hit is left to the caller.
    Action apply(Geo g) {
        const Action a = act(p_, g);
        const int l = names_.level();
        // An element counts for every name around it. With names 3 and 7 open, one element outside
        // rules out both, and later elements directly under 3 are no longer tested.
        if (a == Action::Mark) {
            for (int i = 1; i <= l; ++i) names_.inside[static_cast<std::size_t>(i)] = true;
        } else if (a == Action::Leave) {
            for (int i = 1; i <= l; ++i) names_.candidate[static_cast<std::size_t>(i)] = false;
        }
        return a;
    }

    Action point(const PickItem& it) {
        const Pt to{it.x, it.y};
        Action a = Action::None;
        switch (it.sub) {
            case kPtMove:
                cur_ = to;
                // A move inside a polygon adds a vertex but no edge, so it does not change the
                // parity.
                if (bracket_.open) add_vertex(to, false);
                break;
            case kPtDraw:
                if (bracket_.open) {
                    // If the outline begins with a draw, its first vertex is the position before
                    // that draw.
                    if (bracket_.vertices == 0) add_vertex(cur_, false);
                    add_vertex(to, true);
                }
                // In line mode 2 just the end point is tested, not the line to it. cur_ is changed
                // afterwards because the test needs the old position.
                if (testing()) a = apply(line_mode_ == 2 ? point_geo(p_, to) : segment_geo(p_, cur_, to));
                cur_ = to;
                break;
            case kPtSecond: aux1_ = to; break;
            case kPtThird: aux2_ = to; break;
            default: break;
        }
        // Text recorded after a point instruction starts at the current position again instead of
        // continuing where the previous text ended.
        after_text_ = false;
        return a;
    }

    void add_vertex(Pt v, bool edge) {
        if (edge && !bracket_.hollow) {
            // The reference point is the hit polygon's first vertex, or the centre of the
            // rectangle. An odd parity at the end means that the drawn outline encloses it. The
            // edge runs from bracket_.last, so it must be counted before last is replaced.
            const Pt r = polygon_mode(p_) ? vertex(p_, 1) : Pt{p_.centre_x, p_.centre_y};
            if (toggles(bracket_.last, v, r)) bracket_.odd = !bracket_.odd;
        }
        if (bracket_.vertices == 0) bracket_.first = v;
        bracket_.last = v;
        ++bracket_.vertices;
        if (v.x < p_.box_xmin || v.x > p_.box_xmax || v.y < p_.box_ymin || v.y > p_.box_ymax) bracket_.all_in_box = false;
    }

    Action close_bracket() {
        Action a = Action::None;
        // An outline that does not return to its start gets the missing edge, which is tested like
        // a drawn one.
        if (bracket_.vertices >= 2 && !(bracket_.last == bracket_.first)) {
            const Pt from = bracket_.last;
            add_vertex(bracket_.first, true);
            if (testing()) a = apply(segment_geo(p_, from, bracket_.first));
            if (a == Action::Hit) return a;
        }
        bracket_.open = false;
        if (!testing()) return Action::None;
        if (bracket_.vertices == 0) {
            // An empty polygon still counts as an element that is not inside, and so withdraws the
            // open names.
            if (p_.mode == HitMode::PerName) apply(Geo::Outside);
            return Action::None;
        }
        if (!polygon_mode(p_)) return (!bracket_.hollow && bracket_.odd) ? Action::Hit : Action::None;
        // The drawn edges were tested one by one as they came, so one vertex is enough to place
        // the outline against the hit polygon.
        if (p_.mode != HitMode::Touch || bracket_.all_in_box) {
            return apply(in_polygon(p_, bracket_.last) ? Geo::Inside : Geo::Outside);
        }
        // In Touch mode an outline reaching beyond the polygon's box can still surround the hit
        // polygon without touching it. The parity of vertex 1 shows this for a filled one.
        return (!bracket_.hollow && bracket_.odd) ? Action::Hit : Action::None;
    }

    // Finds the text's extent by asking the device and tests the resulting box. The characters go
    // one to a word into the instruction record, where the query expects them, and the count goes
    // into the answer field.
    Action text(const PickItem& it) {
        const int n = std::min(command_count(it.command), 90);
        DriverInstruction& in = driver_instruction();
        for (int i = 0; i < n; ++i) {
            const std::int32_t w = it.values[static_cast<std::size_t>(i / 2)];
            // Two characters share an item, the first in the upper byte: 0x4142 becomes 65, then
            // 66.
            in.word(i + 1) = (i % 2 == 0) ? (w >> 8) & 255 : w & 255;
        }
        // Consecutive texts run on: each starts at the end of the one before it until a point
        // instruction intervenes.
        const Pt p0 = after_text_ ? text_end_ : cur_;
        DriverControl& c = driver_control();
        c.command = control_word(kCtlTextExtent, 5);
        c.answer = n;
        // The second and third points are passed as directions relative to the current position,
        // converted from integer units to reals. The answer comes back in real arguments 1 and 2.
        c.set_real_arg(1, static_cast<float>(aux1_.x - cur_.x) / kPickUnit);
        c.set_real_arg(2, static_cast<float>(aux1_.y - cur_.y) / kPickUnit);
        c.set_real_arg(3, static_cast<float>(aux2_.x - cur_.x) / kPickUnit);
        c.set_real_arg(4, static_cast<float>(aux2_.y - cur_.y) / kPickUnit);
        call_device_driver(kOpControl);
        const Pt extent{static_cast<long long>(static_cast<double>(c.real_arg(1)) * kPickUnit),
                        static_cast<long long>(static_cast<double>(c.real_arg(2)) * kPickUnit)};
        const Pt p1{p0.x + extent.x, p0.y + extent.y};
        const Pt p3{p0.x + aux2_.x - cur_.x, p0.y + aux2_.y - cur_.y};
        const Pt p2{p1.x + p3.x - p0.x, p1.y + p3.y - p0.y};
        // The end is stored before testing() is asked, because a later text may continue from this
        // one even if this one is not tested.
        text_end_ = p1;
        after_text_ = true;
        if (!testing()) return Action::None;
        return apply(box_geo(p_, {p0, p1, p2, p3}));
    }

    Action row(const PickItem& it) {
        long long px0 = 0, px1 = 0, py = 0;
        if (it.sub == kColPatternSpan) {
            if (it.count < 3) return Action::None;
            px0 = static_cast<std::int16_t>(it.values[0]);
            px1 = static_cast<std::int16_t>(it.values[1]);
            py = static_cast<std::int16_t>(it.values[2]);
        } else {
            if (it.count < 3) return Action::None;
            px0 = static_cast<std::int16_t>(it.values[0]);
            py = static_cast<std::int16_t>(it.values[1]);
            // The first two items are the start column and the row, the others one pixel each. A
            // count of 12 starting at column 100 covers pixels 100 to 109.
            px1 = px0 + it.count - 3;
        }
        if (!testing()) return Action::None;
        // Asked after testing(), so a walk without a tested row does not trouble the device for
        // its pixel size.
        pixels_.ask();
        const double w = pixels_.w * kPickUnit, h = pixels_.h * kPickUnit;
        const long long x0 = std::llround(static_cast<double>(std::min(px0, px1)) * w);
        // The right end is the last unit before the next pixel: at 2 units per pixel, 100 to 109
        // cover 200 to 219. For pixels smaller than a unit this can fall below x0, and the maximum
        // in the call then makes the row one point.
        const long long x1 = std::llround(static_cast<double>(std::max(px0, px1) + 1) * w) - 1;
        const long long y = std::llround(static_cast<double>(py) * h);
        return apply(row_geo(p_, x0, std::max(x0, x1), y));
    }

    Action attribute(const PickItem& it) {
        const int operand = command_count(it.command);
        switch (it.sub) {
            case kAttrMarker: return testing() ? apply(point_geo(p_, cur_)) : Action::None;
            case kAttrLineType: line_mode_ = operand; return Action::None;
            case kAttrPickSensitive: pick_on_ = operand != 0; return Action::None;
            case kAttrArc:
            case kAttrArcAlt:
                if (!testing()) return Action::None;
                {
                    // The second point is the arc's end and the third its centre; operand 0 means
                    // counterclockwise.
                    const Action a = apply(arc_geo(p_, cur_, aux2_, aux1_, operand == 0 ? 1 : -1));
                    cur_ = aux1_;
                    return a;
                }
            case kAttrPolygon:
                // A positive operand starts a fresh outline and discards one still open; 2 marks
                // it as hollow. Zero closes it, and a closing without an opening does nothing.
                if (operand > 0) {
                    bracket_ = Bracket{};
                    bracket_.open = true;
                    bracket_.hollow = operand == 2;
                    return Action::None;
                }
                return bracket_.open ? close_bracket() : Action::None;
            case kAttrClear:
            // stopped_ ends more than this record: walk_on() sees it through stopped() and gives
            // up the rest of the walk.
            case kAttrRedraw: stopped_ = true; return Action::None;
            default: return Action::None;
        }
    }

    // Sends each instruction to its handler. Names do not arrive here, as run() takes them first.
    // An unknown class, or a geometry instruction other than the three text and marker settings,
    // stops the test.
    Action element(const PickItem& it) {
        switch (it.cls) {
            case kClsPoint: return point(it);
            case kClsText: return it.sub == kTxtCharacters ? text(it) : Action::None;
            case kClsAttribute: return attribute(it);
            case kClsColour:
                if (it.sub >= kColPixelRow && it.sub <= kColPatternSpan) return row(it);
                return Action::None;
            case kClsGeometry:
                if (it.sub != kGeoTextOrientation && it.sub != kGeoCharSize && it.sub != kGeoMarkerSize) stopped_ = true;
                return Action::None;
            case 0:
            case kClsFill: return Action::None;
            default: stopped_ = true; return Action::None;
        }
    }

    PickState& p_;
    // Refers into the walk list of the pick state, so that list must not change while the object
    // lives.
    const PickWalkEntry& entry_;
    bool skip_;
    int skip_item_;
    PixelSize& pixels_;
    Names names_;
    Bracket bracket_;
    bool pick_on_ = true;
    int line_mode_ = 1;
    // The current position, the second and third points, and the end of the last text. They start
    // at 0,0 for each record and do not carry over from the record before.
    Pt cur_, aux1_, aux2_, text_end_;
    bool after_text_ = false;
    bool stopped_ = false;

public:
    bool stopped() const { return stopped_; }
};

// Walk on from the entry the continuation names; SKIP the hit item in it.
void walk_on(int skip) {
    PickState& p = pick_state();
    const PickView v = pick_view();
    // The tested window is selected for the walk because text extents and pixel sizes are asked of
    // the device on the way. The previous selection is restored whether or not there was a hit.
    if (p.tested_window != v.selected_window) pick_select_window(p.tested_window);
    PixelSize pixels;
    bool found = false;
    for (; p.walk_next < p.walk.size(); ++p.walk_next) {
        RecordTest test(p, p.walk[p.walk_next], skip, pixels);
        // The skip applies to the first record alone; the records after it have not been reported
        // from yet.
        skip = 0;
        if (test.run()) {
            found = true;
            // Leaving before the increment keeps walk_next on the record with the hit, so the next
            // request continues in that same record and can find further names there.
            break;
        }
        if (test.stopped()) break;
    }
    if (p.tested_window != v.selected_window) pick_select_window(v.selected_window);
    p.continuing = found;
    if (!found) p.result = {};
}

void answer_result() {
    // Must run after the saved instruction record has been put back, otherwise the restoring would
    // wipe out the answer.
    DriverInstruction& in = driver_instruction();
    const PickState& p = pick_state();
    for (int i = 0; i < kPickResultWords; ++i) in.word(i + 1) = p.result[static_cast<std::size_t>(i)];
}

void set_hit_area(const DriverInstruction& in) {
    PickState& p = pick_state();
    p.centre_x = static_cast<long long>(static_cast<double>(in.transfer_real(1)) * kPickUnit);
    p.centre_y = static_cast<long long>(static_cast<double>(in.transfer_real(2)) * kPickUnit);
    const float code = in.transfer_real(3);
    // The third real is the rectangle's width down to -10, with its sign ignored, and a mode code
    // below that: -15 selects Touch, -25 Containment, -35 PerName. The limits belong to the upper
    // range, so -20 is still Touch and -30 still Containment.
    if (code >= -10.0f) {
        p.mode = HitMode::Rectangle;
        p.half_w = std::llabs(static_cast<long long>(static_cast<double>(code) * kPickUnit * 0.5));
        p.half_h = std::llabs(static_cast<long long>(static_cast<double>(in.transfer_real(4)) * kPickUnit * 0.5));
    } else {
        p.mode = code < -30.0f ? HitMode::PerName : (code < -20.0f ? HitMode::Containment : HitMode::Touch);
        // The polygon is moved by the difference from the position it was last placed at, not from
        // its definition: after a test at 500, one at 700 shifts it by 200. A new polygon has the
        // reference 0,0, so its vertices are offsets from the position.
        const long long dx = p.centre_x - p.ref_x, dy = p.centre_y - p.ref_y;
        for (int i = 1; i <= p.vertex_count; ++i) {
            p.px[static_cast<std::size_t>(i)] += dx;
            p.py[static_cast<std::size_t>(i)] += dy;
        }
        p.box_xmin += dx;
        p.box_xmax += dx;
        p.box_ymin += dy;
        p.box_ymax += dy;
        // The reference must take the requested position before centre_x and centre_y are replaced
        // by the centre of the polygon's box.
        p.ref_x = p.centre_x;
        p.ref_y = p.centre_y;
        p.half_w = (p.box_xmax - p.box_xmin) / 2;
        p.half_h = (p.box_ymax - p.box_ymin) / 2;
        p.centre_x = p.box_xmin + p.half_w;
        p.centre_y = p.box_ymin + p.half_h;
    }
    p.xmin = p.centre_x - p.half_w;
    p.xmax = p.centre_x + p.half_w;
    p.ymin = p.centre_y - p.half_h;
    p.ymax = p.centre_y + p.half_h;
}

}  // namespace

// Takes one part of the hit polygon, which may be larger than an instruction can hold. Word 3 is
// the index of the first vertex, word 4 the count, negative while more parts follow, and the
// coordinates start at word 5. Parts 1 with -3 and 4 with 2 give vertices 1 to 5 and the closing
// vertex at 6.
void pick_polygon_part() {
    PickState& p = pick_state();
    DriverInstruction& in = driver_instruction();
    const int first = in.word(3);
    const int count = in.word(4);
    const int n = std::abs(count);
    const int most = (kInstructionWords - 4) / 2;
    // The last index, first + n - 1, may reach kPickMaxVertices, and the closing vertex then takes
    // the entry after it. A refused part also drops the parts before it, so polygon tests find
    // nothing until a new polygon is completed.
    if (first < 1 || n < 1 || n > most || first > kPickMaxVertices - n + 1) {
        p.vertex_count = 0;
        in.status = kPickPolygonRefused;
        return;
    }
    // The bounds start inverted so that the first vertex sets all four. vertex_count stays 0 until
    // the final part, which keeps an incomplete polygon from being used.
    if (first == 1) {
        p.box_xmin = LLONG_MAX;
        p.box_ymin = LLONG_MAX;
        p.box_xmax = LLONG_MIN;
        p.box_ymax = LLONG_MIN;
        p.vertex_count = 0;
    }
    for (int k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(first + k);
        const long long x = static_cast<long long>(static_cast<double>(in.real(5 + 2 * k)) * kPickUnit);
        const long long y = static_cast<long long>(static_cast<double>(in.real(6 + 2 * k)) * kPickUnit);
        p.px[i] = x;
        p.py[i] = y;
        p.box_xmin = std::min(p.box_xmin, x);
        p.box_xmax = std::max(p.box_xmax, x);
        p.box_ymin = std::min(p.box_ymin, y);
        p.box_ymax = std::max(p.box_ymax, y);
    }
    if (count > 0) {
        p.vertex_count = first + n;
        p.px[static_cast<std::size_t>(p.vertex_count)] = p.px[1];
        p.py[static_cast<std::size_t>(p.vertex_count)] = p.py[1];
        p.ref_x = 0;
        p.ref_y = 0;
    }
}

void pick_hit_start() {
    PickState& p = pick_state();
    // Both records are copied, because the walk sends window selections and queries to the device
    // through them. The hit area is read from the copy.
    const DriverInstruction in = driver_instruction();
    const DriverControl saved_control = driver_control();
    // Words still in the cache must reach the block, or the walk would not see the latest part of
    // a picture being recorded.
    pick_flush_cache();
    set_hit_area(in);
    p.tested_window = in.word(1);
    p.result = {};
    p.walk.clear();
    p.walk_next = 0;
    p.continuing = false;
    const PickView v = pick_view();
    // A polygon needs at least three vertices plus the closing one, hence 4. If the test is not
    // possible, the cleared result is answered and there is nothing to continue.
    const bool usable = v.storage_mode == kStorePickService && (p.mode == HitMode::Rectangle || p.vertex_count >= 4);
    if (usable) {
        // The list is kept in the pick state so that later requests go on in the same order. It
        // holds blocks and positions, which is why a moved record ends the continuation in DRVPCK.
        p.walk = pick_walk(v.slot, kVisiblePickable, p.tested_window, true);
        walk_on(0);
    }
    driver_instruction() = in;
    driver_control() = saved_control;
    answer_result();
}

void pick_hit_next() {
    PickState& p = pick_state();
    // With nothing to continue, word 1 becomes -1 and the rest of the record is untouched. A
    // continued walk that finds no further hit answers the cleared result and switches the
    // continuation off, so the request after it gets the -1.
    if (!p.continuing) {
        driver_instruction().word(1) = -1;
        return;
    }
    const DriverInstruction in = driver_instruction();
    const DriverControl saved_control = driver_control();
    pick_flush_cache();
    walk_on(p.hit_item);
    driver_instruction() = in;
    driver_control() = saved_control;
    answer_result();
}

}  // namespace brx::graphics
