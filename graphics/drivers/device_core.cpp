// The drawing core of the window and printer drivers: transformation,
// polylines in joined pieces, whole polygons, markers, texts with their
// character sets, colour entries and pixel rows (see internal/device_core.h
// for what holds).
#include "graphics/drivers/internal/device_core.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brx::graphics {

namespace {

// The national positions of ISO 646 and their Latin-1 replacements, sets
// 2..11.
constexpr std::array<int, 12> kNationalCodes{35, 36, 64, 91, 92, 93, 94, 96, 123, 124, 125, 126};
// Row charset - 2, with columns in the order of kNationalCodes: in set 4, code 91 becomes 196.
constexpr std::array<std::array<int, 12>, 10> kNationalSets{{
    {35, 36, 64, 198, 216, 197, 94, 96, 230, 248, 229, 175},
    {35, 164, 64, 196, 214, 197, 94, 96, 228, 246, 229, 175},
    {35, 36, 167, 196, 214, 220, 94, 96, 228, 246, 252, 223},
    {163, 36, 224, 176, 231, 167, 94, 96, 233, 249, 232, 168},
    {163, 36, 64, 91, 92, 93, 94, 96, 123, 124, 125, 175},
    {163, 36, 167, 176, 231, 233, 94, 249, 224, 242, 232, 236},
    {163, 36, 167, 161, 209, 191, 94, 96, 176, 241, 231, 126},
    {35, 36, 167, 195, 199, 213, 94, 96, 227, 231, 245, 176},
    {167, 36, 64, 198, 216, 197, 94, 96, 230, 248, 229, 126},
    {35, 164, 201, 196, 214, 197, 220, 233, 228, 246, 229, 252},
}};

// Marker outlines: steps (move flag, dx, dy) in units of the half-size / 2.
struct MarkerStep {
    // A move ends the stroke so far and starts the next one at this step.
    bool move;
    int dx, dy;
};
using Outline = std::vector<MarkerStep>;

// The table is built on the first call and lives on, so the reference stays valid. Types outside 0
// to 8 are clamped to the nearest end.
const Outline& marker_outline(int type) {
    static const std::array<Outline, 9> kOutlines{{
        {{true, -1, -1}, {false, -1, 1}, {false, 1, 1}, {false, 1, -1}, {false, -1, -1}},
        {{true, -2, -2}, {false, 2, -2}, {false, 0, 2}, {false, -2, -2}},
        {{true, 0, -2}, {false, 2, 2}, {false, -2, 2}, {false, 0, -2}},
        {{true, 0, -2}, {false, 0, 2}, {true, -2, 0}, {false, 2, 0}},
        {{true, -2, -2}, {false, 2, 2}, {true, -2, 2}, {false, 2, -2}},
        {{true, -2, -2}, {false, 2, -2}, {false, 2, 2}, {false, -2, 2}, {false, -2, -2}},
        {{true, 0, -2}, {false, 2, 0}, {false, 0, 2}, {false, -2, 0}, {false, 0, -2}},
        {{true, -1, -2}, {false, 1, -2}, {false, 2, -1}, {false, 2, 1}, {false, 1, 2}, {false, -1, 2},
         {false, -2, 1}, {false, -2, -1}, {false, -1, -2}},
        {{true, 0, -2}, {false, 0, 2}, {true, -2, 0}, {false, 2, 0}, {true, -2, -2}, {false, 2, 2}, {true, -2, 2},
         {false, 2, -2}},
    }};
    return kOutlines[static_cast<std::size_t>(std::clamp(type, 0, 8))];
}

// Angle in degrees from 0 up to 359.995. A vector shorter than one pixel in both directions counts
// as 0.
double direction_degrees(double dx, double dy) {
    if (std::fabs(dx) < 1.0 && std::fabs(dy) < 1.0) return 0.0;
    double a = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    if (a < 0.0) a += 360.0;
    // The callers cut the angle to whole degrees, so 359.997 would become 359 instead of 0.
    if (a >= 359.995) a = 0.0;
    return a;
}

}  // namespace

int national_character(int charset, int code) {
    // Sets 0 and 1 have no replacements; the code passes unchanged, as does a code that is not one
    // of the twelve positions.
    if (charset < 2 || charset > 11) return code;
    for (std::size_t i = 0; i < kNationalCodes.size(); ++i) {
        if (kNationalCodes[i] == code) return kNationalSets[static_cast<std::size_t>(charset - 2)][i];
    }
    return code;
}

// ---------------------------------------------------------------------------
// Instructions
// ---------------------------------------------------------------------------

void DeviceCore::execute(DriverInstruction& ins) {
    const std::int32_t cmd = ins.command();
    const int sub = command_sub_code(cmd);
    // Classes and sub codes that are not handled are passed over without effect.
    switch (command_class(cmd)) {
    case kClsDeviceWindow: device_windows(ins); break;
    case kClsGeometry: geometry(sub, ins); break;
    case kClsPoint:
        // Word 1 is the command, so the two coordinates need words 2 and 3.
        if (ins.word_count >= 3) point(sub, ins.real(2), ins.real(3));
        break;
    case kClsText:
        if (sub == kTxtCharacters) text(ins);
        break;
    case kClsAttribute: attribute(sub, command_count(cmd)); break;
    case kClsPicture:
        picture_state_ = command_operand(cmd);
        if (picture_state_ > 0) {
            begin_drawing();
        } else {
            // Whatever is still collected goes out when the picture ends.
            flush_polyline();
        }
        break;
    case kClsColour: colour_instruction(sub, ins); break;
    case kClsFill:
        // Kept until a polygon opens: open_polygon adds 128 times this to its operand to form the
        // fill number.
        if (sub == kFillInterior) fill_bank_ = cmd / 1024;
        if (sub == kFillLineWidth) {
            line_width_ = std::min(cmd / 2560, 6);
            // Width 1 is stored as 0, as kAttrLineWidth does it too, so that both ways of setting
            // a thin line give an equal pen.
            if (line_width_ <= 1) line_width_ = 0;
        }
        break;
    case kClsPick: class13(sub, command_count(cmd), ins); break;
    default: break;
    }
}

void DeviceCore::geometry(int sub, const DriverInstruction& ins) {
    // The k-th real lies in word k + 1, after the command. Reals beyond the instruction's end read
    // as 0: with three words p(1) and p(2) are present and p(3) is 0.
    const auto p = [&](int k) { return k + 1 < ins.word_count + 1 ? static_cast<double>(ins.real(k + 1)) : 0.0; };
    switch (sub) {
    case 4: justification_ = std::clamp(p(1), 0.0, 1.0); break;
    case 6: {
        prepare_drawing();
        // The size arrives in units and is checked in millimetres: anything under 0.5 mm, a
        // missing size included, becomes 2.5 mm. With 200 mm to the unit and m_ = 1000, that is 12
        // pixels and a half-size of 6.
        const double u = unit_millimetres();
        double mm = p(1) * u;
        if (mm < 0.5) mm = 2.5;
        marker_half_ = static_cast<int>(mm / u * m_) / 2;
        break;
    }
    case 7:
        width_factor_ = p(1);
        height_factor_ = p(2);
        break;
    case 8:
    case 9:
        // Elements 0 and 2 enter the scales as extents, 1 and 3 are the reference points; window_
        // has the same layout, and the reference points of the two are mapped onto each other.
        viewport_ = {p(1), p(2), p(3), p(4)};
        compute_transformation();
        break;
    case 10:
    case 11:
        window_ = {p(1), p(2), p(3), p(4)};
        compute_transformation();
        break;
    default: break;
    }
}

void DeviceCore::point(int sub, double x, double y) {
    // Unknown sub codes leave before prepare_drawing, so they have no side effects.
    if (sub != 0 && sub != 1 && sub != 2 && sub != kPtDraw && sub != kPtSecond && sub != kPtThird) return;
    prepare_drawing();
    const double px = x * scale_x_ + offset_x_;
    const double py = y * scale_y_ + offset_y_;
    switch (sub) {
    case kPtDraw:
        // While a polygon is open its outline is only collected; colour and fill are applied when
        // it is drawn.
        if (polygon_state_ != 0) {
            add_vertex(to_px(px), to_px(py));
        } else {
            const std::array<int, 3> want{colour_, line_type_, line_width_};
            // A new polyline starts after a move, on any change of colour, type or width, and when
            // nothing is collected. flush_polyline still draws the old points with pen_, so pen_
            // may change only after it.
            if (drawing_state_ != kStateOpen || want != pen_ || xs_.empty()) {
                flush_polyline();
                pen_ = want;
                xs_.push_back(to_px(pen_x_));
                ys_.push_back(to_px(pen_y_));
            } else if (static_cast<int>(xs_.size()) >= kPieceLength) {
                // A full piece goes out and the next one begins with the last point again, so the
                // pieces join without a gap.
                flush_polyline();
                xs_.push_back(to_px(pen_x_));
                ys_.push_back(to_px(pen_y_));
            }
            xs_.push_back(to_px(px));
            ys_.push_back(to_px(py));
            // Has to come after the flushes above, which set the state to kStateNewLine.
            drawing_state_ = kStateOpen;
        }
        pen_x_ = px;
        pen_y_ = py;
        break;
    case kPtSecond:
        // The second and third points are only stored. Text takes its baseline and height from
        // them, and the arc attributes move the pen to the second.
        end_x_ = px;
        end_y_ = py;
        break;
    case kPtThird:
        third_x_ = px;
        third_y_ = py;
        break;
    default:  // moves
        // A text goes on only from where the last one ended; a move
        // anywhere else starts afresh.
        if (polygon_state_ == 0 && (drawing_state_ == kStateOpen ||
                                    (drawing_state_ == kStateTextGoesOn &&
                                     (std::fabs(px - pen_x_) >= 1.0 || std::fabs(py - pen_y_) >= 1.0)))) {
            // The collected points are not drawn yet; the changed state makes the next draw flush
            // them.
            drawing_state_ = kStateNewLine;
        }
        // Moves set both positions, whereas a draw advances only pen_x_ and pen_y_.
        cur_x_ = pen_x_ = px;
        cur_y_ = pen_y_ = py;
        break;
    }
}

void DeviceCore::add_vertex(int x, int y) {
    // The polygon starts where the pen stands, so the first draw adds two vertices.
    if (xs_.empty()) {
        xs_.push_back(to_px(pen_x_));
        ys_.push_back(to_px(pen_y_));
    }
    if (static_cast<int>(xs_.size()) < kMaxPolygonVertices) {
        xs_.push_back(x);
        ys_.push_back(y);
    } else {
        // When the limit is reached the last vertex is replaced, so the outline still ends at the
        // latest point and the count stays within kMaxPolygonVertices.
        xs_.back() = x;
        ys_.back() = y;
    }
}

void DeviceCore::attribute(int sub, int h) {
    switch (sub) {
    case kAttrMarker: marker(h); break;
    // Types outside 1 to 10 fall back to 1.
    case kAttrLineType: line_type_ = (h > 10 || h < 1) ? 1 : h; break;
    case kAttrLineWidth: {
        // h = 200 gives 84.75 / 25.5 = 3.3, cut to 3, so width 4. Up to h = 140 the result is 1,
        // which is stored as 0; from 243 on it is 6.
        const int w = static_cast<int>((h - 115.25) / 25.5) + 1;
        line_width_ = w < 2 ? 0 : std::min(w, 6);
        break;
    }
    case kAttrClear: clear_device(h); break;
    case kAttrArc:
    case kAttrArcAlt:
        // The flush ends the current polyline, so that a draw after the jump starts at the new
        // position and is not joined to the old points.
        flush_polyline();
        pen_x_ = cur_x_ = end_x_;
        pen_y_ = cur_y_ = end_y_;
        break;
    case kAttrPolygon:
        // One attribute both opens and closes: with a polygon open it is drawn whatever h is.
        if (polygon_state_ != 0) {
            draw_polygon();
        } else {
            open_polygon(h);
        }
        break;
    case kAttrCharSet: charset_ = std::clamp(h, 0, 11); break;
    case kAttrFont: font_ = (h > 15 || h < 0) ? 0 : h; break;
    default: break;
    }
}

void DeviceCore::open_polygon(int h) {
    if (h == 0) return;
    // Must happen before polygon_state_ is set, because flush_polyline does nothing while a
    // polygon is open.
    if (xs_.size() > 1) flush_polyline();
    xs_.clear();
    ys_.clear();
    // 0 means that no polygon opens, and the draws that follow come out as ordinary lines. That is
    // the result for h = 2 and for fill numbers out of range.
    int state = 0;
    if (h == 1 || (h != 2 && colour_mode_ > 0)) {
        state = 1;
    } else if (h > 127) {
        // With h = 130 and bank 2 the number is 130 + 256 = 386, and 386 - 127 = 259 must not
        // exceed highest_fill_.
        const int f = h + 128 * fill_bank_;
        if (f - 127 <= highest_fill_) state = f;
    }
    polygon_state_ = state;
    drawing_state_ = kStateNewLine;
}

void DeviceCore::draw_polygon() {
    const int n = static_cast<int>(xs_.size());
    if (n >= 2) {
        prepare_drawing();
        // polygon_state_ is also the fill number passed on, so it may be cleared only after this
        // call.
        table_->polygon(xs_, ys_, n, colour_, polygon_state_);
        mark_drawn();
    }
    xs_.clear();
    ys_.clear();
    polygon_state_ = 0;
    drawing_state_ = kStateNewLine;
}

void DeviceCore::flush_polyline() {
    if (polygon_state_ != 0) return;  // a polygon's vertices wait for its end
    const int n = static_cast<int>(xs_.size());
    // A single point makes no line and is dropped. The pen colour is -1 after a reset, until the
    // first draw sets a real pen.
    if (n > 1 && pen_[0] >= 0) {
        table_->polyline(xs_, ys_, n, pen_);
        mark_drawn();
    }
    xs_.clear();
    ys_.clear();
    // A text waiting to go on keeps its place; a polyline ends here.
    if (drawing_state_ != kStateTextGoesOn || n > 1) drawing_state_ = kStateNewLine;
}

void DeviceCore::flush_open() {
    // Unlike flush_polyline, this also draws a polygon that is still open, with the vertices it
    // has so far.
    if (polygon_state_ != 0) {
        draw_polygon();
    } else {
        flush_polyline();
    }
}

void DeviceCore::marker(int type) {
    flush_polyline();
    prepare_drawing();
    // The outline steps reach up to 2, so with marker_half_ = 6 the step is 3 and the marker
    // extends 6 pixels each way. The -1 left by a reset gives 0 here and so a single point.
    const int s = marker_half_ / 2;
    const int x0 = to_px(pen_x_), y0 = to_px(pen_y_);
    if (s == 0) {
        // No size: a single point.
        const std::array<int, 1> value{colour_};
        table_->pixels(x0, y0, value, 1);
        mark_drawn();
        return;
    }
    if (round_point_marker() && (type <= 0 || type > 8)) {
        // A filled dot of radius s, as many corners as it needs to look
        // round on the surface.
        const int corners = std::clamp(4 * s, 8, 64);
        std::vector<int> xs, ys;
        for (int k = 0; k < corners; ++k) {
            const double a = 2.0 * std::numbers::pi * k / corners;
            xs.push_back(x0 + static_cast<int>(std::lround(s * std::cos(a))));
            ys.push_back(y0 + static_cast<int>(std::lround(s * std::sin(a))));
        }
        table_->polygon(xs, ys, corners, colour_, 1);
        mark_drawn();
        drawing_state_ = kStateNewLine;
        return;
    }
    // Outlines are drawn with line type 1 and width 0, whatever the current line attributes are.
    const std::array<int, 3> pen{colour_, 1, 0};
    std::vector<int> xs, ys;
    // Draws the stroke collected so far and empties it. It runs at each move and once after the
    // last step, which no move follows.
    const auto out = [&] {
        if (xs.size() > 1) table_->polyline(xs, ys, static_cast<int>(xs.size()), pen);
        xs.clear();
        ys.clear();
    };
    for (const MarkerStep& step : marker_outline(type < 0 ? 0 : type)) {
        if (step.move) out();
        xs.push_back(x0 + step.dx * s);
        ys.push_back(y0 + step.dy * s);
    }
    out();
    mark_drawn();
    drawing_state_ = kStateNewLine;
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

int DeviceCore::text_out(std::vector<std::int32_t>& chars, double px, double py, double qx, double qy, bool draw,
                         double& x, double& y, double& angle) {
    // (px, py) runs from the start along the baseline and (qx, qy) from the start to the third
    // point, both in pixels. The result is the width reported by the table, or -1 when there is
    // nothing to write.
    const int count = static_cast<int>(chars.size());
    if (count == 0) return -1;
    // At least 1, so that a baseline without length does not divide by zero.
    const double a = std::max(std::hypot(px, py), 1.0);
    const double pitch = a / count;
    // Twice the area of the triangle, so divided by the baseline it is the height above it,
    // however far the third point leans. For p = (100, 0) and q = (10, 20) it is 2000, the height
    // is 20 and the slant below 1000 / 2000 = 0.5.
    const double cross = px * qy - py * qx;
    const double height = cross / a * height_factor_;
    // Also rules out cross = 0 before the division for the slant.
    if (height < 1.0) return -1;
    angle = direction_degrees(px, py);
    const double slant = (qx * px + qy * py) / cross;
    // Position, colour, font, height, slant flag and justification in thousandths. Fonts above 7
    // are slanted whatever the third point says.
    const std::array<int, 7> block{
        0, 0, colour_, font_, static_cast<int>(height), (slant > 0.1 || font_ > 7) ? 1 : 0,
        static_cast<int>(justification_ * 1000.0)};
    // Changes the caller's vector in place.
    for (std::int32_t& c : chars) c = national_character(charset_, c);
    std::array<int, 7> b = block;
    if (draw) {
        // A continued text starts where the last one really ended, not at the pen.
        if (drawing_state_ == kStateTextGoesOn) {
            x = cont_x_;
            y = cont_y_;
        } else {
            // Leaves out the gap after the last character. For a length of 100, five characters
            // and a width factor of 0.75, t is 100 - 20 * 0.25 = 95; centred text then starts 47.5
            // along the baseline.
            const double t = a - pitch * (1.0 - width_factor_);
            x = pen_x_ + px * (t / a) * justification_;
            y = pen_y_ + py * (t / a) * justification_;
        }
        b[0] = to_px(x);
        b[1] = to_px(y);
    }
    int width = 0;
    // The angle goes out in tenths of a degree but only in whole degrees; text works out the
    // continuation from the same cut angle.
    table_->text(chars, count, b, static_cast<int>(angle) * 10, draw ? 1 : 0, width);
    return width;
}

void DeviceCore::text(const DriverInstruction& ins) {
    // Each word after the command holds two characters, so a count larger than the instruction can
    // hold is cut.
    const int count = std::clamp(command_count(ins.command()), 0, 2 * (ins.word_count - 1));
    std::vector<std::int32_t> chars;
    chars.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::int32_t w = ins.word(2 + i / 2);
        // The first character is in the high byte: 16706 is 65 * 256 + 66 and gives 65, 66.
        chars.push_back(i % 2 == 0 ? (w / 256) % 256 : w % 256);
    }
    flush_polyline();
    prepare_drawing();
    double x = 0.0, y = 0.0, angle = 0.0;
    const int width = text_out(chars, end_x_ - pen_x_, end_y_ - pen_y_, third_x_ - pen_x_, third_y_ - pen_y_, true,
                               x, y, angle);
    // With nothing written, the pen and the state stay as they are.
    if (width < 0) return;
    mark_drawn();
    // Only text that starts at the pen can go on. The continuation point is the start plus the
    // width returned, along the baseline, while the pen goes to the nominal end; a move to within
    // a pixel of that end keeps the state, so the next text follows without a gap.
    if (justification_ == 0.0) {
        const double r = static_cast<int>(angle) * std::numbers::pi / 180.0;
        cont_x_ = to_px(to_px(x) + width * std::cos(r) + 0.5);
        cont_y_ = to_px(to_px(y) + width * std::sin(r) + 0.5);
        drawing_state_ = kStateTextGoesOn;
    } else {
        drawing_state_ = kStateNewLine;
    }
    pen_x_ = cur_x_ = end_x_;
    pen_y_ = cur_y_ = end_y_;
}

void DeviceCore::measure_text(DriverControl& ctl, const DriverInstruction& ins) {
    // The request comes as a negative character count in answer: -12 asks for twelve. 0 gives no
    // characters and a width of 0.
    if (ctl.answer >= 1) return;
    const int count = std::min(-ctl.answer, kTransferIntegers);
    std::vector<std::int32_t> chars;
    // One character per word here, where text packs two.
    for (int i = 1; i <= count; ++i) chars.push_back(ins.word(i) & 255);
    const double m = m_;
    const double px = ctl.real_arg(1) * m, py = ctl.real_arg(2) * m;
    const double qx = ctl.real_arg(3) * m, qy = ctl.real_arg(4) * m;
    double x = 0.0, y = 0.0, angle = 0.0;
    const int width = text_out(chars, px, py, qx, qy, false, x, y, angle);
    // The vectors came in units and were scaled by m_, so the width is scaled back. The -1 for
    // nothing to measure becomes 0.
    ctl.set_real_arg(1, static_cast<float>(std::max(width, 0)) / static_cast<float>(m_));
    ctl.set_real_arg(2, 0.0F);
}

// ---------------------------------------------------------------------------
// Colours and pixel rows
// ---------------------------------------------------------------------------

void DeviceCore::colour_instruction(int sub, const DriverInstruction& ins) {
    switch (sub) {
    case kColIndex:
        // The index counts only in colour mode 0; one out of range selects colour 1.
        if (colour_mode_ == 0 && ins.word_count >= 2) {
            const int c = ins.word(2);
            colour_ = (c > highest_colour_ || c < 0) ? 1 : c;
        }
        break;
    case kColTable: colour_entries(ins); break;
    case kColPixelRow: pixel_row(ins); break;
    default: break;
    }
}

void DeviceCore::colour_entries(const DriverInstruction& ins) {
    if (ins.word_count < 2) return;
    const int first = ins.word(2);
    // Word 2 is the first index and triples follow from word 3. Eight words hold two entries;
    // words left over from an incomplete triple are ignored.
    const int count = (ins.word_count - 2) / 3;
    if (first > highest_colour_ || first < 0 || !colour_flag_ || count <= 0) return;
    // Lines already collected go out before the table changes.
    flush_polyline();
    // Entries past the highest colour are dropped: with first = 14 and highest_colour_ = 15 at
    // most two are set.
    const int n = std::min(count, highest_colour_ - first + 1);
    // Words count from 1 and the span from 0, so offset 2 is word 3.
    const auto words = ins.instruction().subspan(2, static_cast<std::size_t>(3 * n));
    const std::vector<int> rgb(words.begin(), words.end());
    table_->colours(first, rgb, n);
}

void DeviceCore::set_default_colours(int last_index) {
    // Entries start at index 2 and stop at 19. A last index of 15 gives 14 entries for 2 to 15;
    // below 2 there is nothing to set.
    const int n = std::min(last_index, 19) - 1;
    if (n <= 0) return;
    std::vector<int> rgb;
    for (int i = 0; i < n; ++i) {
        for (int c : kDefaultColours[static_cast<std::size_t>(i)]) rgb.push_back(c);
    }
    table_->colours(2, rgb, n);
}

void DeviceCore::pixel_row(const DriverInstruction& ins) {
    flush_polyline();
    if (ins.word_count < 4) return;
    prepare_drawing();
    // The position is in pixels already and does not pass through the transformation.
    const int x = ins.word(2), y = ins.word(3);
    const int count = ins.word_count - 3;
    if (colour_mode_ == 0) {
        std::vector<int> values;
        for (int i = 0; i < count; ++i) {
            const int v = ins.word(4 + i);
            values.push_back((v > highest_colour_ || v < 0) ? 1 : v);
        }
        // Long rows go out in pieces of at most kPieceLength, each starting k pixels further
        // right.
        for (int k = 0; k < count; k += kPieceLength) {
            const int n = std::min(kPieceLength, count - k);
            table_->pixels(x + k, y, std::span<const int>(values).subspan(static_cast<std::size_t>(k)), n);
        }
    } else {
        // Outside colour mode 0 the values are not looked at: the row becomes one line in the
        // background colour, from x to x + count - 1, both ends included.
        const std::array<int, 2> xs{x, x + count - 1};
        const std::array<int, 2> ys{y, y};
        const std::array<int, 3> pen{background_colour(), 1, 0};
        table_->polyline(xs, ys, 2, pen);
    }
    mark_drawn();
}

// ---------------------------------------------------------------------------
// Shared steps
// ---------------------------------------------------------------------------

void DeviceCore::reset_drawing() {
    window_ = {1.0, 0.5, 1.0, 0.5};
    viewport_ = {1.0, 0.5, 1.0, 0.5};
    xs_.clear();
    ys_.clear();
    // Open with no points collected is harmless, because point also tests for an empty list before
    // it goes on with a line.
    drawing_state_ = kStateOpen;
    polygon_state_ = 0;
    // Matches no pen in use, and flush_polyline draws nothing with it.
    pen_ = {-1, -1, -1};
    font_ = 0;
    colour_mode_ = 0;
    colour_ = 1;
    line_type_ = 1;
    line_width_ = 0;
    marker_half_ = -1;
    picture_state_ = 0;
    // The new window and viewport take effect only when compute_transformation runs again.
    transform_valid_ = false;
    const int k = std::min(highest_colour_, 26);
    // 24 fills for each of k * (k + 1) / 2 combinations: k = 2 gives 72, and the cap of 26 gives
    // 8424.
    highest_fill_ = 24 * k * (k + 1) / 2;
}

void DeviceCore::set_surface(int max_x, int max_y) {
    max_x_ = std::max(max_x, 1);
    max_y_ = std::max(max_y, 1);
    // One unit is the shorter side, so the unit square fits on the surface. The scales depend on
    // it and must be computed again.
    m_ = std::min(max_x_, max_y_);
    compute_transformation();
}

void DeviceCore::compute_transformation() {
    // A window extent of 0 would divide by zero, so the viewport extent alone is taken.
    const auto ratio = [](double v, double w) { return w != 0.0 ? v / w : v; };
    const double ppu = m_;
    scale_x_ = ratio(viewport_[0], window_[0]) * ppu;
    // Puts the window's reference point on the viewport's, plus half a pixel. With the default
    // values and m_ = 1000 the scale is 1000 and the offset 0.5, so x = 0.25 gives 250.5.
    offset_x_ = viewport_[1] * ppu - window_[1] * scale_x_ + 0.5;
    scale_y_ = ratio(viewport_[2], window_[2]) * ppu;
    offset_y_ = viewport_[3] * ppu - window_[3] * scale_y_ + 0.5;
    transform_valid_ = true;
}

double DeviceCore::unit_millimetres() const {
    // Millimetres covered by one unit: 300 mm across 1500 pixels with m_ = 1000 gives 200.
    return static_cast<double>(screen_mm_) * m_ / std::max(screen_max_x_, 1);
}

void DeviceCore::describe_reals(DriverInstruction& ins, int count, double fifth) const {
    // The first two are the sides in units, so the shorter is 1: 1500 by 1000 pixels gives 1.5 and
    // 1. The fourth is the unit in metres. A count above 6 is cut.
    const double reals[6] = {static_cast<double>(max_x_) / m_, static_cast<double>(max_y_) / m_, 10000.0,
                             unit_millimetres() / 1000.0, fifth, 0.1};
    for (int k = 1; k <= std::min(count, 6); ++k) ins.set_transfer_real(k, static_cast<float>(reals[k - 1]));
}

void DeviceCore::save_or_restore(int operand) {
    // There is one set of saved values, so a second save replaces the first. Any operand other
    // than 1 restores.
    if (operand == 1) {
        saved_ = {pen_x_, pen_y_, height_factor_, line_type_, line_width_, colour_, marker_half_, charset_, font_};
        return;
    }
    // Ends the line before the pen jumps back, so the next draw starts from the restored position.
    flush_polyline();
    pen_x_ = saved_.pen_x;
    pen_y_ = saved_.pen_y;
    height_factor_ = saved_.height_factor;
    line_type_ = saved_.line_type;
    line_width_ = saved_.line_width;
    colour_ = saved_.colour;
    marker_half_ = saved_.marker_half;
    charset_ = saved_.charset;
    font_ = saved_.font;
}

bool DeviceCore::control_common(DriverControl& ctl, bool opened) {
    // Open and status are dealt with here whether or not the device is open, and return false
    // because nothing is left to do. For other codes the result is opened, so true means that the
    // caller should go on.
    const int code = ctl.code();
    if (code == kCtlOpen) {
        open(ctl);
        return false;
    }
    if (code == kCtlStatus) {
        ctl.answer = status_;
        // A status is reported once; the next query finds 0 unless something new has happened.
        status_ = 0;
        return false;
    }
    return opened;
}

}  // namespace brx::graphics
