// The CGM metafile driver: drawing state, attribute memory and the elements
// each instruction becomes (see internal/cgm.h for the states and what
// holds).
#include "graphics/drivers/internal/cgm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brx::graphics {

namespace {

// A change no larger than this in a line width, marker size or pattern size is not written. arc()
// also uses it to decide that a start and an end point coincide.
constexpr double kRealTolerance = 0.00001;
constexpr double kTextTolerance = 0.0001;

// The CGM line type of a kernel line type (1..6; above 6 a private type).
int cgm_line_type(int t) {
    // Kernel types 1 and 2 both become solid: draw() writes type 2 as separate one-point lines,
    // while an arc of type 2 comes out solid. A private type keeps its number with the sign
    // turned, so 7 becomes -7.
    static constexpr int kMap[] = {1, 1, 3, 2, 4, 5};
    if (t >= 1 && t <= 6) return kMap[t - 1];
    if (t > 6) return -t;
    return 1;  // line type 0 has no CGM form: solid
}

// The CGM marker type of a kernel marker type.
int cgm_marker_type(int t) {
    static constexpr int kMap[] = {1, -1, -2, 2, 5, -5, -6, 4, 3};
    return (t >= 0 && t <= 8) ? kMap[t] : 1;
}

// The colour pair (c1, c2), 0 <= c2 < c1 <= 7, of pair number j in the
// order (1,0), (2,0), (2,1), (3,0), ...
std::pair<int, int> colour_pair(int j) {
    // c1 grows until the pairs with a first colour up to c1 cover j; the rest of j is c2. For j =
    // 4 the loop passes 1 and 3 and stops at c1 = 3, since 6 > 4, and c2 = 4 - 3 = 1. The last
    // pair, j = 27, gives (7, 6).
    int c1 = 1;
    while ((c1 + 1) * c1 / 2 <= j) ++c1;
    return {c1, j - c1 * (c1 - 1) / 2};
}

// The eight basic colours of the default table after the first two.
constexpr int kBasic[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};

std::string picture_name(int counter) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "PICTURE %3d", counter);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry, controls and the metafile's frame
// ---------------------------------------------------------------------------

void CgmDriver::entry(int operation) {
    switch (operation) {
    case kOpExecute: execute(driver_instruction()); break;
    case kOpControl: control(driver_control(), driver_instruction()); break;
    case kOpTerminate: terminate(); break;
    default: break;
    }
}

void CgmDriver::control(DriverControl& ctl, DriverInstruction& ins) {
    switch (ctl.code()) {
    case kCtlOpen: open(ctl); break;
    case kCtlDescribe: describe(ctl, ins); break;
    case kCtlStatus:
        // Reading the status clears it, so a second question after a failed open gets 0. The
        // failure itself lives on in ended_ and the closed file, which execute() reports.
        ctl.answer = open_status_;
        open_status_ = 0;
        break;
    case kCtlFlush:
        // After the metafile's end no more may be written, so the request is then ignored. The
        // points of an open fill stay in the list, because write_list() leaves them for
        // fill_end().
        if (!ended_) {
            write_list();
            flush();
        }
        break;
    default: break;
    }
}

// Sets up a new metafile: answers the kernel, reads the options, resets the state, then creates
// the file and writes the header and the first picture's opening. The answers go to arguments 3 to
// 5 and the options read below start at argument 7, so the answers overwrite no option.
void CgmDriver::open(DriverControl& ctl) {
    ctl.arg(3) = kStoreNothing;
    ctl.arg(4) = 0;
    ctl.arg(5) = 1067;
    auto option = [&](int k) { return ctl.arg(5 + k); };

    // This must come before writer_ and the state below are replaced: the old metafile's end still
    // needs its own encoding and its pending points.
    if (file_.is_open()) terminate();
    const int enc = option(3);
    writer_ = CgmWriter(enc == 3 ? CgmEncoding::binary : enc == 4 ? CgmEncoding::clear_text : CgmEncoding::character);
    // Metric sizes are taken as given, with 0 choosing the default and a negative sign also
    // suppressing the VDC extent. Otherwise they are hundredths, so an option of 200 gives a width
    // of 2.0.
    metric_ = option(2) > 0;
    suppress_extent_ = false;
    if (metric_) {
        width_ = option(6) == 0 ? 27.0 : std::abs(option(6));
        height_ = option(7) == 0 ? 19.0 : std::abs(option(7));
        suppress_extent_ = option(6) < 0 || option(7) < 0;
    } else {
        width_ = option(6) > 0 ? option(6) / 100.0 : 1.42;
        height_ = option(7) > 0 ? option(7) / 100.0 : 1.0;
    }
    // The kernel's unit square maps to the shorter side. At the default 1.42 by 1.0, m_ is 1.0 and
    // the remaining 0.42 of the width lies outside the square.
    m_ = std::min(width_, height_);
    raster_x_ = option(4) > 0 ? option(4) : 512;
    raster_y_ = option(5) > 0 ? option(5) : raster_x_;
    // Both pixel sizes come from m_, so the raster spans the square and not the whole page.
    pixel_w_ = m_ / raster_x_;
    pixel_h_ = m_ / raster_y_;
    white_background_ = option(8) != 0;

    // The four numbers are an extent and a reference point in x, then the same in y. Equal window
    // and viewport make the transform a plain scaling by m_, with no shift.
    window_ = {1.0, 0.5, 1.0, 0.5};
    viewport_ = {1.0, 0.5, 1.0, 0.5};
    transform_valid_ = false;
    recompute();
    current_ = last_ = second_ = third_ = Point{};
    pen_ = kPenLifted;
    list_.clear();
    fill_active_ = false;
    line_type_ = 1;
    line_width_ = 1.0;
    colour_ = 1;
    font_ = 1;
    language_ = 2;
    marker_size_ = metric_ ? 0.3 : 0.003;
    width_ratio_ = 0.7;
    height_ratio_ = 1.0;
    pattern_mode_ = 0;
    pattern_bank_ = 0;
    // An entry holds the colour pair's number plus one, so 0 means that the hatch table has not
    // been written yet.
    hatch_pair_.fill(0);
    user_ = {};
    pattern_receiving_ = 0;
    picture_counter_ = 0;
    picture_open_ = false;

    const int fg = white_background_ ? 0 : 255;
    const int bg = 255 - fg;
    colours_ = {};
    colour_set_.fill(false);
    colours_[0] = {bg, bg, bg};
    colours_[1] = {fg, fg, fg};
    for (int i = 0; i < 6; ++i) colours_[static_cast<std::size_t>(i + 2)] = {kBasic[i][0], kBasic[i][1], kBasic[i][2]};
    background_ = colours_[0];

    // The status is kept until the kernel asks for it. On failure ended_ is set, so later
    // instructions are turned away instead of being written to a file that is not there.
    open_status_ = file_.create("Name of file where the CGM metafile is to be stored:");
    if (open_status_ != 0) {
        ended_ = true;
        return;
    }
    ended_ = false;
    header();
    begin_picture();
    flush();
}

// On entry the answer field holds how many integers are wanted and argument 2 how many reals. Both
// are clamped to the table lengths, so a larger request leaves the further words untouched.
void CgmDriver::describe(DriverControl& ctl, DriverInstruction& ins) const {
    static constexpr int kIntegers[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 33, 1, 1, 4, 0, 255, 1, 2, 8, 0, 1, 0};
    const int n = std::clamp(static_cast<int>(ctl.answer), 0, 24);
    for (int k = 1; k <= n; ++k) ins.word(k) = kIntegers[k - 1];
    const double reals[7] = {width_ / m_, height_ / m_, 10000.0, metric_ ? m_ / 100.0 : m_,
                             1.0 / (raster_x_ + 0.1), 10.0, 1.0 / (raster_y_ + 0.1)};
    const int m = std::clamp(static_cast<int>(ctl.arg(2)), 0, 7);
    for (int k = 1; k <= m; ++k) ins.set_transfer_real(k, static_cast<float>(reals[k - 1]));
}

void CgmDriver::terminate() {
    // A kernel that has already sent the final clear has ended the metafile; without this test the
    // closing elements would be written twice.
    if (!ended_) end_metafile();
    (void)file_.close();
    ended_ = true;
}

void CgmDriver::emit() {
    // A half-built element stays in the writer. Taking it now would split it, so it goes out with
    // the first emit() after its end.
    if (writer_.in_element()) return;
    file_.put(writer_.take());
}

void CgmDriver::flush() {
    emit();
    file_.flush();
}

void CgmDriver::header() {
    CgmWriter& w = writer_;
    const CgmEncoding enc = w.encoding();
    const bool ch = enc == CgmEncoding::character;
    const bool bin = enc == CgmEncoding::binary;

    // begin() takes the CGM element class and the element number within it. The metafile
    // descriptor elements of class 1 must follow BEGIN METAFILE and come before the first picture.
    w.begin(0, 1);
    if (ch) w.raw("\x1b\\");
    w.string("CGM " + SYSINQ(5));
    w.end();
    w.begin(1, 1);
    w.integer(1);
    w.end();
    w.begin(1, 2);
    w.string("TRAW-F: CGM driver 1994-06");
    w.end();
    w.begin(1, 3);
    w.enumerated(1, "REAL");
    w.end();
    w.begin(1, 4);
    // Character and binary encodings state a precision in bits, while clear text states the
    // smallest and largest value. The precisions below follow the same split.
    if (ch || bin) {
        w.integer(16);
    } else {
        w.integer(-32767);
        w.integer(32767);
    }
    w.end();
    // Shared by the metafile's real precision and the VDC real precision in the defaults below, so
    // that coordinates and other reals are declared alike.
    auto real_precision = [&] {
        if (ch) {
            w.integer(16);
            w.integer(-16);
            w.integer(-16);
            w.enumerated(1, "FORBIDDEN");
        } else if (bin) {
            w.enumerated(1, "FIXEDPOINT");
            w.integer(16);
            w.integer(16);
        } else {
            w.real(-32767.0);
            w.real(32767.0);
            w.integer(5);
        }
    };
    w.begin(1, 5);
    real_precision();
    w.end();
    w.begin(1, 6);
    if (ch) {
        w.integer(14);
    } else if (bin) {
        w.integer(16);
    } else {
        w.integer(-8191);
        w.integer(8191);
    }
    w.end();
    w.begin(1, 7);
    w.integer(ch || bin ? 8 : 255);
    w.end();
    w.begin(1, 8);
    w.integer(ch || bin ? 16 : 32767);
    w.end();
    // The driver's colour indices stop at 255 (a larger one becomes 1).
    w.begin(1, 9);
    w.integer(255);
    w.end();
    w.begin(1, 10);
    w.colour(0, 0, 0);
    w.colour(255, 255, 255);
    w.end();
    w.begin(1, 11);
    if (ch) {
        w.string("A");
    } else if (bin) {
        w.integer(1);
        w.integer(-1);
        w.integer(1);
    } else {
        w.string("DRAWINGPLUS");
    }
    w.end();
    w.begin(1, 14);
    // Text selects a character set by its position in this list, through language_, so reordering
    // the entries would change the set that existing operands select.
    static constexpr std::string_view kDesignations[11] = {"B", "`", "G", "K", "f", "A", "Y", "Z", "L", "`", "H"};
    for (std::string_view d : kDesignations) {
        w.enumerated(0, "STD94");
        w.string(d);
    }
    w.end();
    emit();

    // What is written up to end_defaults() replaces the metafile defaults and so applies to the
    // pictures that follow, without being repeated in them.
    w.begin_defaults();
    w.begin(3, 2);
    real_precision();
    w.end();
    w.begin(2, 4);
    w.enumerated(0, "ABSOLUTE");
    w.end();
    if (!suppress_extent_) {
        w.begin(2, 6);
        w.point(0.0, 0.0);
        w.point(width_, height_);
        w.end();
    }
    w.begin(5, 11);
    w.enumerated(2, "STROKE");
    w.end();
    w.begin(5, 19);
    w.integer(2);
    w.end();
    // The colour table opens every picture's body instead (begin_picture).
    w.end_defaults();
    emit();
}

void CgmDriver::begin_picture() {
    // Every attribute is written before its first use in the picture, after
    // the picture's colour table, rather than left to the reader's defaults.
    ipltyp_ = iplcol_ = imktyp_ = imkcol_ = kUnset;
    // The remembered values are set to ones that drawing does not produce, so the first comparison
    // in set_real_attr() fails and the attribute is written.
    clwidt_ = -1.0;
    cmarsz_ = -1.0;
    ifontc_ = ilangc_ = itxcol_ = kUnset;
    char_height_ = -1.0;
    // Spacing and the orientation components can be negative, so -1 could pass for a real value
    // here; a far larger number is used.
    char_spacing_ = -1e9;
    char_expansion_ = -1.0;
    char_orientation_ = {-1e9, -1e9, -1e9, -1e9};
    ifais_ = ifaci_ = ihtch_ = ipatt_ = kUnset;
    pattern_size_ = {-1.0, -1.0};
    // The hatch tables count as unwritten in a new picture, so fill_begin() defines them again
    // when they are next needed. User patterns are instead rewritten at once by replay_tables().
    hatch_pair_.fill(0);

    ++picture_counter_;
    CgmWriter& w = writer_;
    w.begin(0, 3);
    w.string(picture_name(picture_counter_));
    w.end();
    w.begin(2, 7);
    // A new colour for index 0 reaches the background here, at the start of the next picture,
    // because the background colour belongs to the picture descriptor before the body.
    w.colour(background_[0], background_[1], background_[2]);
    w.end();
    if (metric_) {
        // In metric mode one coordinate unit stands for 10 mm.
        w.begin(2, 1);
        w.enumerated(1, "METRIC");
        w.ieee_real(10.0F);
        w.end();
    }
    w.begin(0, 4);
    w.end();
    replay_tables();
    flush();
    picture_open_ = true;
}

void CgmDriver::replay_tables() {
    // The eight basic colours and every entry the kernel set: one table from
    // index 0 to the highest.
    int hi = 7;
    // The table goes out as one run, so gaps are filled. If index 200 is the highest one set, 201
    // entries are written, and unset ones from 8 on are black.
    for (int i = 8; i < 256; ++i) {
        if (colour_set_[static_cast<std::size_t>(i)]) hi = i;
    }
    writer_.begin(5, 34);
    writer_.integer(0);
    if (writer_.encoding() == CgmEncoding::character) writer_.integer(0);
    for (int i = 0; i <= hi; ++i) {
        const auto& c = colours_[static_cast<std::size_t>(i)];
        writer_.colour(c[0], c[1], c[2]);
    }
    writer_.end();
    for (std::size_t i = 0; i < user_.size(); ++i) {
        if (user_[i].complete) pattern_table(static_cast<int>(i) + 1, user_[i].nx, user_[i].ny, user_[i].cells);
    }
}

// Closes the picture and then either ends the metafile or opens the next picture. Pending lines
// and an open fill must go out first, since they belong to the picture being closed. An operand
// other than kFinalClear starts a new picture.
void CgmDriver::page_control(int k) {
    write_list();
    if (fill_active_) fill_end();
    if (picture_open_) {
        writer_.begin(0, 5);
        writer_.end();
        picture_open_ = false;
    }
    if (k == kFinalClear) {
        writer_.begin(0, 2);
        writer_.end();
        flush();
        ended_ = true;
        return;
    }
    begin_picture();
}

void CgmDriver::end_metafile() {
    // A partly received pattern is completed while the picture is still open, because its table is
    // an attribute element of the picture body.
    finish_user_pattern();
    page_control(kFinalClear);
}

// ---------------------------------------------------------------------------
// Instructions
// ---------------------------------------------------------------------------

void CgmDriver::execute(DriverInstruction& ins) {
    if (ended_) {
        // Nothing is written after the metafile's end; without a file the
        // instruction has nowhere to go.
        if (!file_.is_open()) ins.status = kInstrWriteFailed;
        return;
    }
    const std::int32_t w = ins.command();
    const int cls = command_class(w);
    const int sub = command_sub_code(w);
    const int operand = command_count(w);
    // Word 1 is the command itself, so parameter k sits in word k + 1.
    auto p = [&](int k) { return static_cast<double>(ins.real(k + 1)); };
    auto ip = [&](int k) { return static_cast<int>(ins.word(k + 1)); };

    // A pattern can span several instructions. An instruction of another kind ends it, and the
    // missing cells are filled with 0.
    if (pattern_receiving_ != 0 && !(cls == kClsColour && sub == kColPattern)) finish_user_pattern();

    switch (cls) {
    case kClsGeometry:
        switch (sub) {
        case 6: {
            // Sizes below about a third of the limit are raised to the limit, and others are kept.
            // Without metric scaling and with m_ = 1, 0.0005 becomes 0.003 but 0.002 stays.
            const double limit = metric_ ? 0.3 : 0.003;
            marker_size_ = p(1) * m_;
            if (marker_size_ < limit / 3.1) marker_size_ = limit;
            break;
        }
        case 7:
            width_ratio_ = p(1);
            height_ratio_ = p(2);
            break;
        case 8:
        case 9:
            viewport_ = {p(1), p(2), p(3), p(4)};
            // A new viewport takes effect at the next point, where point() recomputes the
            // transform; a new window recomputes at once.
            transform_valid_ = false;
            break;
        case 10:
        case 11:
            window_ = {p(1), p(2), p(3), p(4)};
            recompute();
            break;
        default: break;
        }
        break;
    case kClsPoint:
        if (ins.word_count >= 3) point(sub, p(1), p(2));
        break;
    case kClsText:
        if (sub == kTxtCharacters) text(ins);
        break;
    case kClsAttribute:
        switch (sub) {
        case kAttrMarker: marker(operand); break;
        case kAttrLineType: line_type_ = operand; break;
        case kAttrLineWidth:
            // Operands up to 128 are fractions of the nominal width, so 64 gives 0.5. Above that
            // the steps are sixteenths: 144 gives 1 + 17 / 16 = 2.0625.
            line_width_ = operand <= 128 ? operand / 128.0 : 1.0 + (operand - 127) / 16.0;
            break;
        case kAttrClear: page_control(operand); break;
        case kAttrArc:
        case kAttrArcAlt: arc(operand); break;
        case kAttrPolygon:
            if (operand > 0) {
                fill_begin(operand);
            } else if (fill_active_) {
                fill_end();
            }
            break;
        case kAttrCharSet: language_ = operand; break;
        case kAttrFont: font_ = operand + 1; break;
        default: break;
        }
        break;
    case kClsPicture:
        // A positive operand resets the line state and the transform but opens no CGM picture;
        // page_control() does that. Other operands push out what is pending.
        if (command_operand(w) > 0) {
            recompute();
            line_type_ = 1;
            colour_ = 1;
            line_width_ = 1.0;
        } else {
            write_list();
            flush();
        }
        break;
    case kClsColour:
        switch (sub) {
        case kColIndex: {
            const int c = ip(1);
            colour_ = (c > 255 || c < 0) ? 1 : c;
            break;
        }
        case kColTable: colour_table(ins); break;
        case kColPattern: user_pattern(ins); break;
        case kColPixelRow: pixel_row(ins); break;
        default: break;
        }
        break;
    case kClsFill:
        if (sub == kFillInterior) {
            // The operand packs two numbers, bank times 4 plus mode: 9 means bank 2, mode 1.
            // fill_begin() uses both.
            pattern_bank_ = operand / 4;
            pattern_mode_ = operand % 4;
        } else if (sub == kFillLineWidth) {
            line_width_ = std::max(operand * 0.1, 0.1);
        }
        break;
    default: break;
    }
    emit();
    if (file_.failed()) ins.status = kInstrWriteFailed;
}

// Maps the window's reference point onto the viewport's. With m_ = 1, window (2, 1) and viewport
// (0.5, 0.5) in x, the scale is 0.25 and the shift 0.25, so x = 1 lands on 0.5. The window extents
// are divisors and must not be 0.
void CgmDriver::recompute() {
    sx_ = m_ * viewport_[0] / window_[0];
    tx_ = m_ * viewport_[1] - window_[1] * sx_;
    sy_ = m_ * viewport_[2] / window_[2];
    ty_ = m_ * viewport_[3] - window_[3] * sy_;
    transform_valid_ = true;
}

CgmDriver::Point CgmDriver::transform(double x, double y) const { return {x * sx_ + tx_, y * sy_ + ty_}; }

void CgmDriver::point(int sub, double x, double y) {
    if (!transform_valid_) recompute();
    current_ = transform(x, y);
    switch (sub) {
    case 0:
    case 1:
    case 2:
        // Inside a fill a move does not lift the pen, so the vertices before and after it stay in
        // one polygon.
        if (!fill_active_) pen_lift();
        break;
    case 3: draw(current_); break;
    case 5: second_ = current_; break;
    case 9: third_ = current_; break;
    default: break;
    }
    // This follows draw(), which needs last_ to be the previous position as the start of a line.
    // Codes 5 and 9 store helper points for arc() and text() and leave the position alone.
    if (sub >= 0 && sub <= 3) last_ = current_;
}

void CgmDriver::draw(const Point& p) {
    if (fill_active_) {
        // The first vertex of a polygon is the position reached before the first drawn edge.
        if (list_.empty()) list_.push_back(last_);
        list_.push_back(p);
        return;
    }
    // The collected points belong to the old colour and width, so they are written before the new
    // attributes. Writing them also empties the list, and the line then goes on from last_.
    if (colour_ != iplcol_ || std::fabs(line_width_ - clwidt_) > kRealTolerance) {
        write_list();
        set_line_colour();
        set_line_width();
    }
    if (line_type_ == 2) {
        // Dots: each point a line from itself to itself, drawn solid.
        write_list();
        set_line_type(1);
        writer_.begin(4, 1);
        writer_.point(p.x, p.y);
        // In the character encoding a point after the first is a displacement, so staying in place
        // is (0, 0) and not the position again.
        if (writer_.encoding() == CgmEncoding::character) {
            writer_.point(0.0, 0.0);
        } else {
            writer_.point(p.x, p.y);
        }
        writer_.end();
        pen_lift();
        return;
    }
    // A full list is written and emptied, and the test below then starts the next one at last_, so
    // the pieces of a long line join without a gap.
    if (static_cast<int>(list_.size()) >= kListPoints) write_list();
    const int t = cgm_line_type(line_type_);
    if (t != ipltyp_) {
        write_list();
        set_line_type(t);
    }
    // A new polyline needs its start point. Points left from an earlier line go out as an element
    // of their own, so the two lines are not connected.
    if (pen_ == kPenLifted || list_.empty()) {
        write_list();
        list_.push_back(last_);
    }
    list_.push_back(p);
    pen_ = kPenDrawing;
}

void CgmDriver::write_list() {
    if (fill_active_) return;  // a fill's points go out with its end
    // A polyline needs two points; a lone start point is dropped.
    if (list_.size() >= 2) {
        writer_.begin(4, 1);
        const bool incremental = writer_.encoding() == CgmEncoding::character;
        Point prev{};
        bool first = true;
        for (const Point& q : list_) {
            // The character encoding takes displacements after the first point: (1, 1), (3, 2),
            // (4, 2) goes out as (1, 1), (2, 1), (1, 0).
            if (incremental && !first) {
                writer_.point(q.x - prev.x, q.y - prev.y);
            } else {
                writer_.point(q.x, q.y);
            }
            prev = q;
            first = false;
        }
        writer_.end();
    }
    list_.clear();
    pen_lift();
}

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------

void CgmDriver::set_int_attr(int& memory, int value, int cls, int id) {
    if (memory == value) return;
    memory = value;
    writer_.begin(cls, id);
    writer_.integer(value);
    writer_.end();
}

void CgmDriver::set_real_attr(double& memory, double value, double tolerance, int cls, int id) {
    // The comparison is with the value last written, not the last one asked for, so a series of
    // tiny changes is written as soon as their sum exceeds the tolerance.
    if (std::fabs(memory - value) <= tolerance) return;
    memory = value;
    writer_.begin(cls, id);
    writer_.real(value);
    writer_.end();
}

void CgmDriver::set_line_type(int cgm_type) { set_int_attr(ipltyp_, cgm_type, 5, 2); }
void CgmDriver::set_line_colour() { set_int_attr(iplcol_, colour_, 5, 4); }
void CgmDriver::set_line_width() { set_real_attr(clwidt_, line_width_, kRealTolerance, 5, 3); }
void CgmDriver::set_fill_colour(int colour) { set_int_attr(ifaci_, colour, 5, 23); }

void CgmDriver::set_interior(int style) {
    static constexpr std::string_view kStyles[] = {"HOLLOW", "SOLID", "PAT", "HATCH", "EMPTY"};
    if (ifais_ == style) return;
    ifais_ = style;
    writer_.begin(5, 22);
    // Styles count from 1 here, but the encoded enumeration counts from 0.
    writer_.enumerated(style - 1, kStyles[style - 1]);
    writer_.end();
}

// ---------------------------------------------------------------------------
// Markers, arcs and text
// ---------------------------------------------------------------------------

void CgmDriver::marker(int type) {
    write_list();
    set_int_attr(imktyp_, cgm_marker_type(type), 5, 6);
    set_int_attr(imkcol_, colour_, 5, 8);
    set_real_attr(cmarsz_, marker_size_, kRealTolerance, 5, 7);
    writer_.begin(4, 3);
    writer_.point(last_.x, last_.y);
    writer_.end();
    pen_lift();
}

// Uses three points set by earlier point instructions: the start is last_, the end second_ and the
// centre third_. The radius comes from the start point alone.
void CgmDriver::arc(int direction) {
    write_list();
    const Point c = third_;
    const Point s = last_;
    const Point e = second_;
    const double radius = std::hypot(s.x - c.x, s.y - c.y);
    // Coinciding ends mean a full circle. It is written as a hollow circle, whose outline takes
    // the fill colour, so colour_ goes there and not to the line colour.
    if (std::fabs(s.x - e.x) < kRealTolerance && std::fabs(s.y - e.y) < kRealTolerance) {
        set_fill_colour(colour_);
        set_interior(1);
        writer_.begin(4, 12);
        writer_.point(c.x, c.y);
        writer_.real(radius);
        writer_.end();
    } else {
        set_line_type(cgm_line_type(line_type_));
        set_line_colour();
        set_line_width();
        Point v1{s.x - c.x, s.y - c.y};
        Point v2{e.x - c.x, e.y - c.y};
        // For direction 1 the end vector goes first: with start (1, 0) and end (0, 1) about the
        // origin, the arc runs counter-clockwise from (0, 1) to (1, 0), which covers the clockwise
        // path from start to end.
        if (direction == 1) std::swap(v1, v2);  // the arc always runs counter-clockwise
        writer_.begin(4, 15);
        writer_.point(c.x, c.y);
        writer_.point(v1.x, v1.y);
        writer_.point(v2.x, v2.y);
        writer_.real(radius);
        writer_.end();
    }
    last_ = second_;
    pen_lift();
}

void CgmDriver::text(const DriverInstruction& ins) {
    const int n = command_count(ins.command());
    std::string chars;
    for (int k = 0; k < n && k < 254; ++k) {
        // Two characters share a word, high byte first, starting in word 2: characters 0 and 1 are
        // in word 2, character 2 in word 3. A count beyond the words present is cut short.
        const int wi = 2 + k / 2;
        if (wi > ins.word_count || wi > kInstructionWords) break;
        const std::int32_t word = ins.word(wi);
        const int code = (k % 2 == 0) ? (word >> 8) & 255 : word & 255;
        chars.push_back(static_cast<char>(code & 127));
    }
    write_list();
    // The baseline runs from last_ to second_, and the height vector from last_ to third_. Both
    // must be set before the text instruction.
    const Point b{second_.x - last_.x, second_.y - last_.y};
    const Point u{third_.x - last_.x, third_.y - last_.y};
    const double length = std::hypot(b.x, b.y);
    const double h = std::hypot(u.x, u.y) * height_ratio_;
    if (!chars.empty() && length > 1e-9 && h > 1e-9) {
        const double pitch = length / static_cast<double>(chars.size());
        // Spacing and expansion share out the pitch, and their sum times h equals it. With pitch
        // 1, h 1 and a width ratio of 0.35, each is 0.5; the default ratio 0.7 leaves no extra
        // spacing.
        const double spacing = (1.0 - width_ratio_ / 0.7) * pitch / h;
        const double expansion = pitch * width_ratio_ / 0.7 / h;
        set_real_attr(char_height_, h, kTextTolerance, 5, 15);
        set_real_attr(char_spacing_, spacing, kTextTolerance, 5, 13);
        set_real_attr(char_expansion_, expansion, kTextTolerance, 5, 12);
        // The up vector comes first, then the base vector, both of length 1: height_ratio_
        // cancels, as h already contains it. If one component changes, the four are written
        // together.
        const std::array<double, 4> orientation{u.x * height_ratio_ / h, u.y * height_ratio_ / h, b.x / length,
                                                b.y / length};
        bool changed = false;
        for (std::size_t i = 0; i < 4; ++i) changed = changed || std::fabs(orientation[i] - char_orientation_[i]) > kTextTolerance;
        if (changed) {
            char_orientation_ = orientation;
            writer_.begin(5, 16);
            for (double v : orientation) writer_.real(v);
            writer_.end();
        }
        set_int_attr(itxcol_, colour_, 5, 14);
        set_int_attr(ilangc_, language_, 5, 19);
        set_int_attr(ifontc_, font_, 5, 10);
        writer_.begin(4, 4);
        writer_.point(last_.x, last_.y);
        writer_.enumerated(1, "FINAL");
        writer_.string(chars);
        writer_.end();
    }
    // The position moves to the end of the baseline even when no text was written, and the next
    // line starts from there.
    pen_ = kPenAfterText;
    last_ = second_;
}

// ---------------------------------------------------------------------------
// Fills, patterns, colour tables and cell arrays
// ---------------------------------------------------------------------------

void CgmDriver::fill_begin(int s) {
    // An open fill is ended first. Otherwise fill_active_ would make write_list() return early and
    // the old vertices would be lost when the list is cleared.
    if (fill_active_) fill_end();
    write_list();
    int style = 1;  // hollow
    int pattern = 0;
    int nx = 0;
    int ny = 0;
    if (s == 1) {
        style = 2;
    } else if (s > 2) {
        // The bank extends numbers above 127: s = 130 in bank 2 gives k = 386.
        const int k = s > 127 ? pattern_bank_ * 128 + s : s;
        if (pattern_mode_ == 1) {
            if (k > 127) {
                style = 4;
                set_int_attr(ihtch_, k - 127, 5, 24);
            }
        } else if (k > 127) {
            // h splits into one of 24 hatches and one of 28 colour pairs, which gives 672
            // combinations. For k = 386, h = 258, so p = 19 and pair = 10, colours (5, 0). As p
            // exceeds 12, it is the seventh bitmap with its two colours exchanged.
            int h = k - 128;
            if (h > 671) h = 0;
            const int p = h % 24 + 1;
            const int pair = h / 24;
            // Each hatch has one table, number p + 8, after the user patterns 1 to 8. It is
            // rewritten only when the hatch is wanted in another colour pair than the one it
            // holds.
            if (hatch_pair_[static_cast<std::size_t>(p - 1)] != pair + 1) {
                const auto [c1, c2] = colour_pair(pair);
                const std::uint64_t bits = kCgmHatchBitmaps[static_cast<std::size_t>((p - 1) % 12)];
                const bool exchanged = p > 12;
                std::vector<int> cells(64);
                for (int row = 0; row < 8; ++row) {
                    // The highest byte is row 0, and its highest bit is column 0.
                    const auto byte = static_cast<int>((bits >> (8 * (7 - row))) & 0xff);
                    for (int col = 0; col < 8; ++col) {
                        const bool set = ((byte >> (7 - col)) & 1) != 0;
                        cells[static_cast<std::size_t>(row * 8 + col)] = (set != exchanged) ? c1 : c2;
                    }
                }
                pattern_table(p + 8, 8, 8, cells);
                hatch_pair_[static_cast<std::size_t>(p - 1)] = pair + 1;
            }
            style = 3;
            pattern = p + 8;
            nx = ny = 8;
        } else if (k >= 3 && k <= 10) {
            style = 3;
            pattern = k - 2;
            nx = user_[static_cast<std::size_t>(k - 3)].nx;
            ny = user_[static_cast<std::size_t>(k - 3)].ny;
        }
        if (style == 3) {
            // Height comes before width, as the element holds the height vector (0, size[0])
            // followed by the width vector (size[1], 0). One cell covers one raster pixel.
            const std::array<double, 2> size{ny * pixel_h_, nx * pixel_w_};
            if (std::fabs(size[0] - pattern_size_[0]) > kRealTolerance ||
                std::fabs(size[1] - pattern_size_[1]) > kRealTolerance) {
                pattern_size_ = size;
                writer_.begin(5, 33);
                writer_.real(0.0);
                writer_.real(size[0]);
                writer_.real(size[1]);
                writer_.real(0.0);
                writer_.end();
            }
            set_int_attr(ipatt_, pattern, 5, 25);
        }
    }
    set_interior(style);
    // A pattern brings its own colours, so the fill colour is left as it was.
    if (style != 3) set_fill_colour(colour_);
    list_.clear();
    // Set last, because from here on draw() collects vertices and write_list() does nothing until
    // fill_end().
    fill_active_ = true;
}

void CgmDriver::fill_end() {
    fill_active_ = false;
    // Fewer than three points make no polygon and are dropped.
    if (list_.size() >= 3) {
        writer_.begin(4, 7);
        for (const Point& q : list_) writer_.point(q.x, q.y);
        writer_.end();
    }
    list_.clear();
    pen_lift();
}

void CgmDriver::pattern_table(int index, int nx, int ny, std::span<const int> cells) {
    writer_.begin(5, 32);
    writer_.integer(index);
    writer_.integer(nx);
    writer_.integer(ny);
    writer_.integer(0);
    if (writer_.encoding() == CgmEncoding::character) writer_.integer(0);
    writer_.integer_list(cells);
    writer_.end();
}

void CgmDriver::colour_table(const DriverInstruction& ins) {
    const int first = ins.word(2);
    if (first < 0 || first > 255) return;
    // The count is limited both by the words present and by the end of the table: 32 words
    // starting at index 250 hold 10 colours, but 6 are taken.
    const int n = std::min((ins.word_count - 2) / 3, 256 - first);
    if (n <= 0) return;
    flush();
    writer_.begin(5, 34);
    writer_.integer(first);
    if (writer_.encoding() == CgmEncoding::character) writer_.integer(0);
    for (int i = 0; i < n; ++i) {
        const int r = ins.word(3 + 3 * i);
        const int g = ins.word(4 + 3 * i);
        const int b = ins.word(5 + 3 * i);
        writer_.colour(r, g, b);
        const auto e = static_cast<std::size_t>(first + i);
        // The copy lets replay_tables() define the same colours again in later pictures.
        colours_[e] = {std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)};
        colour_set_[e] = true;
    }
    writer_.end();
    if (first == 0) background_ = colours_[0];
    flush();
}

// Word 2 holds the kernel's pattern index, 3 to 10, with 256 added when the instruction continues
// an earlier one. 261 continues index 5, which is CGM pattern 3 and slot 2 of user_. A
// continuation that does not match the pattern being received starts a new one.
void CgmDriver::user_pattern(const DriverInstruction& ins) {
    const int p1 = ins.word(2);
    const int index = p1 % 256;
    const bool continues = p1 >= 256;
    if (!continues || pattern_receiving_ == 0 || pattern_receiving_ != index - 2) {
        finish_user_pattern();
        if (index < 3 || index > 10) return;
        UserPattern& u = user_[static_cast<std::size_t>(index - 3)];
        u.nx = std::max(ins.word(3), 0);
        u.ny = std::max(ins.word(4), 0);
        u.cells.clear();
        u.complete = false;
        pattern_receiving_ = index - 2;
    }
    UserPattern& u = user_[static_cast<std::size_t>(pattern_receiving_ - 1)];
    // Cells start at word 5 in continuations too; words 3 and 4 set the size at the start of a
    // pattern and are then ignored.
    for (int k = 5; k <= ins.word_count; ++k) u.cells.push_back(ins.word(k));
    if (static_cast<int>(u.cells.size()) >= u.nx * u.ny) finish_user_pattern();
}

void CgmDriver::finish_user_pattern() {
    if (pattern_receiving_ == 0) return;
    UserPattern& u = user_[static_cast<std::size_t>(pattern_receiving_ - 1)];
    // Brings the cells to exactly nx times ny: missing ones become 0 and surplus ones are cut off,
    // so the table matches its declared size.
    u.cells.resize(static_cast<std::size_t>(u.nx) * static_cast<std::size_t>(u.ny), 0);
    u.complete = true;
    pattern_table(pattern_receiving_, u.nx, u.ny, u.cells);
    pattern_receiving_ = 0;
    emit();
}

// Writes one raster row as a cell array that is a single cell high. Words 2 and 3 are the start in
// pixels, and the colours follow from word 4.
void CgmDriver::pixel_row(const DriverInstruction& ins) {
    const int count = ins.word_count - 3;
    if (count <= 0) return;
    write_list();
    const double px = ins.word(2) * pixel_w_;
    const double py = ins.word(3) * pixel_h_;
    const double qx = px + count * pixel_w_;
    // The row extends downwards from py. The corners are written as the start, the one diagonally
    // opposite, and the one at the end of the first edge, which makes the cells run along x.
    const double qy = py - pixel_h_;
    writer_.begin(4, 9);
    writer_.point(px, py);
    writer_.point(qx, qy);
    writer_.point(qx, py);
    writer_.integer(count);
    writer_.integer(1);
    writer_.integer(0);
    if (writer_.encoding() == CgmEncoding::character) writer_.integer(0);
    if (writer_.encoding() == CgmEncoding::binary) writer_.enumerated(1, "PACKED");
    std::vector<int> cells;
    cells.reserve(static_cast<std::size_t>(count));
    for (int k = 4; k <= ins.word_count; ++k) cells.push_back(ins.word(k));
    writer_.integer_list(cells);
    writer_.end();
}

}  // namespace brx::graphics
