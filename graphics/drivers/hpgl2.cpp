// The HP-GL/2 driver: the open sequence (with or without the PCL wrapper),
// attributes written on change, points in polyline encoding, fills in
// polygon mode, pens, patterns, markers, arcs and labels (see
// internal/hpgl2.h for what holds).
#include "graphics/drivers/internal/hpgl2.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "graphics/drivers/internal/hpgl.h"

namespace brx::graphics {

namespace {

constexpr char kEsc = '\x1b';
// open() announces this byte with DT as the end of every label, so text() has to turn it into a
// blank inside a string or the label would stop early.
constexpr char kLabelEnd = '\x07';

std::string integer(long v) { return integer_text(v); }

// Indexed by language_ - 1; text() clamps language_ to 1..11 first, so the table must keep eleven
// entries.
constexpr int kSymbolSets[11] = {21, 4, 19, 39, 38, 37, 9, 83, 21, 4, 19};
// Indexed directly by font_. execute() turns any operand outside 0..7 into 0, and text() relies on
// that instead of checking again.
constexpr int kTypeface[8] = {48, 52, 5, 5, 52, 101, 5, 3};
// Shading percentages for the hatch styles, seven per pen. fill() takes the remainder by 7 as the
// index here and the quotient plus 1 as the pen, which is why hatch_count_ is 7 for one pen and 49
// for seven.
constexpr int kShadings[7] = {2, 5, 15, 30, 40, 60, 90};
constexpr int kPenColours[8][3] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},   {0, 255, 0},
                                   {0, 0, 255},     {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};

}  // namespace

// Appends one number in the base-32 form that PE7 expects, lowest digit first. The sign sits in
// the lowest bit, digits that have a successor are offset by 63 and the last one by 95. For
// example 20 becomes 40, written as 71 then 96, and -3 becomes 7, written as the single character
// 102.
void hpgl2_encode(std::string& out, long v) {
    unsigned long b = v >= 0 ? 2UL * static_cast<unsigned long>(v) : 2UL * static_cast<unsigned long>(-v) + 1UL;
    while (b >= 32) {
        out.push_back(static_cast<char>(63 + b % 32));
        b /= 32;
    }
    out.push_back(static_cast<char>(95 + b));
}

// ---------------------------------------------------------------------------
// Entry and controls
// ---------------------------------------------------------------------------

void Hpgl2Driver::entry(int operation) {
    switch (operation) {
    case kOpExecute: execute(driver_instruction()); break;
    case kOpControl: control(driver_control(), driver_instruction()); break;
    case kOpTerminate: terminate(); break;
    default: break;
    }
}

// Control requests write their results into ctl or ins. Reading the status also clears it, so a
// failed open is reported once.
void Hpgl2Driver::control(DriverControl& ctl, DriverInstruction& ins) {
    switch (ctl.code()) {
    case kCtlOpen: open(ctl); break;
    case kCtlDescribe: describe(ctl, ins); break;
    case kCtlStatus:
        ctl.answer = status_;
        status_ = 0;
        break;
    case kCtlFlush: flush(); break;
    case kCtlSend:
        if (ended_) break;
        update_attributes();
        // Raw characters inside an open PE would be read as coordinates, so the encoding has to
        // end before they are sent.
        close_encoding();
        if (ctl.answer == 2324 && ctl.arg(1) > 0) {
            // One character travels in the low byte of each word; the count is capped at the
            // transfer area's size.
            const int n = std::min(static_cast<int>(ctl.arg(1)), kTransferIntegers);
            std::string chars;
            for (int k = 1; k <= n; ++k) chars.push_back(static_cast<char>(ins.word(k) & 255));
            put(chars);
            flush();
        }
        // The characters sent may have moved the pen, so the tracked position no longer counts and
        // the next stroke starts from an absolute move to last_.
        pending_move_ = 2;
        next_absolute_ = true;
        break;
    default: break;
    }
}

// Sets the paper and colour options, resets the whole drawing state, then creates the file and
// writes the start sequence. A plot that is still open is ended first, since the resets below
// would lose its state.
void Hpgl2Driver::open(DriverControl& ctl) {
    auto option = [&](int k) { return ctl.arg(5 + k); };
    if (open_) terminate();
    pcl_ = option(3) == 0;
    colour_mode_ = option(5);
    if (colour_mode_ < 0 || colour_mode_ > 3) colour_mode_ = 0;
    ctl.arg(3) = kStoreNothing;
    ctl.arg(4) = 0;
    ctl.arg(5) = colour_mode_ == 2 ? 1 : 1033;
    if (option(6) > 0 && option(7) > 0) {
        // The options are in millimetres: a plotter unit is 0.025 mm, so 40 units make one, and
        // 600 units (15 mm) are kept off as margin. A side of 297 gives 11880 - 600 = 11280.
        area_x_ = option(6) * 40L - 600;
        area_y_ = option(7) * 40L - 600;
    } else {
        const bool mono = colour_mode_ == 2;
        switch (option(4)) {
        case 10: area_x_ = 46080; area_y_ = 33200; break;
        case 1: area_x_ = 32160; area_y_ = 22280; break;
        case 2: area_x_ = 23320; area_y_ = 15320; break;
        case 3:
            area_x_ = mono ? 15320 : 16000;
            area_y_ = mono ? 11440 : 11200;
            break;
        default:
            area_x_ = mono ? 10440 : 11200;
            area_y_ = 7800;
            break;
        }
    }
    landscape_ = option(8) > 0;
    paper_source_ = option(2) != 0 ? '2' : '1';
    // The shorter side is the scale for both axes, so shapes keep their proportions. The lower
    // bound of 1 keeps the divisions in describe() defined when a small paper size makes the area
    // negative.
    p_ = static_cast<double>(std::max(std::min(area_x_, area_y_), 1L));
    max_pen_ = colour_mode_ == 0 ? 1 : colour_mode_ == 2 ? 7 : 255;
    hatch_count_ = colour_mode_ == 0 ? 7 : 49;
    // Pen 0 starts as white and the others as full black; in mode 0 pen_table() below replaces the
    // first eight.
    for (std::size_t i = 0; i < shading_.size(); ++i) shading_[i] = i == 0 ? 0 : 100;

    encoding_open_ = false;
    pen_down_ = false;
    next_absolute_ = true;
    pending_move_ = 0;
    last_plotted_ = last_ = second_ = third_ = IPoint{};
    fill_active_ = false;
    fill_type_ = fill_param_ = 0;
    // No fill type or parameter is negative, so -1 makes the first fill write its FT.
    written_fill_type_ = written_fill_param_ = -1;
    pattern_remaining_ = 0;
    pen_ = 1;
    line_type_ = 1;
    dash_ = 1.0;
    width_ = 0.2;
    pattern_bank_ = 0;
    language_ = 1;
    font_ = 0;
    width_ratio_ = 0.67;
    height_ratio_ = 0.5;
    marker_size_ = 80.0;
    forget_written();
    window_ = {1.0, 0.5, 1.0, 0.5};
    viewport_ = {1.0, 0.5, 1.0, 0.5};
    transform_valid_ = false;

    status_ = file_.create("Name of file where the HP-GL/2 plot is to be stored:");
    if (status_ != 0) {
        // After a failed create the driver stays closed and ended: execute() draws nothing,
        // terminate() returns at once, and the code waits in status_ for the status request.
        ended_ = true;
        return;
    }
    open_ = true;
    ended_ = false;

    if (pcl_) {
        // The flag decides which side runs across the page. When it is set, area_y_ runs across
        // and the page is sent as PCL orientation 0, portrait; otherwise area_x_ runs across with
        // orientation 1.
        const double first = static_cast<double>(landscape_ ? area_y_ : area_x_);
        const double second = static_cast<double>(landscape_ ? area_x_ : area_y_);
        put(std::string{kEsc} + "E" + kEsc + "&l26a" + (landscape_ ? "0" : "1") + "o" + paper_source_ + "h0E");
        put(std::string{kEsc} + "*p0x0Y");
        // The picture frame is given in decipoints, 720 to the inch against 1016 plotter units,
        // hence 0.709. An extra 180 is a quarter inch of slack: 7800 units give 5530 + 180 = 5710.
        put(std::string{kEsc} + "*c" + integer(static_cast<long>(first * 0.709 + 0.5) + 180) + "x" +
            integer(static_cast<long>(second * 0.709 + 0.5) + 180) + "y0T");
        // From here the printer reads HP-GL/2; page_control() must switch back before it sends PCL
        // again.
        put(std::string{kEsc} + "%0B");
    }
    put("IN");
    if (!pcl_ && landscape_) put("RO90;IP;");
    if (colour_mode_ != 0) put(colour_mode_ == 2 ? "NP8" : "NP256");
    if (colour_mode_ != 2) put("TR0AC");
    // The leading semicolon ends the command before it. DT must come ahead of any LB, because the
    // default label terminator is a different character.
    put(std::string(";DT") + kLabelEnd);
    if (colour_mode_ != 2) {
        std::array<std::array<int, 3>, 8> colours{};
        for (std::size_t i = 0; i < 8; ++i) colours[i] = {kPenColours[i][0], kPenColours[i][1], kPenColours[i][2]};
        pen_table(0, colours);
    }
    flush();
}

// Fills in only as many integers and reals as the caller asked for, within the 24 and 6 that
// exist.
void Hpgl2Driver::describe(DriverControl& ctl, DriverInstruction& ins) const {
    int a16 = 3, a17 = 1, a19 = 1;
    if (colour_mode_ == 1) {
        a17 = 0;
    } else if (colour_mode_ == 2) {
        a16 = 1;
        a17 = 0;
        a19 = 0;
    }
    const int integers[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 33, 8, 1, a16, a17, max_pen_, a19, 1, 8, 0, 0, 0};
    const int n = std::clamp(static_cast<int>(ctl.answer), 0, 24);
    for (int k = 1; k <= n; ++k) ins.word(k) = integers[k - 1];
    // Sides are given relative to the shorter one, so an area of 11200 by 7800 reports about 1.436
    // and 1.
    const double first = static_cast<double>(landscape_ ? area_y_ : area_x_) / p_;
    const double second = static_cast<double>(landscape_ ? area_x_ : area_y_) / p_;
    // There are 40000 plotter units in a metre, so p_ / 40000 is the length of one normalized unit
    // in metres, and 1 / p_ is the size of one plotter unit in normalized ones.
    const double reals[6] = {first, second, 10000.0, p_ / 40000.0, 1.0 / p_, 5.0};
    const int m = std::clamp(static_cast<int>(ctl.arg(2)), 0, 6);
    for (int k = 1; k <= m; ++k) ins.set_transfer_real(k, static_cast<float>(reals[k - 1]));
}

void Hpgl2Driver::terminate() {
    if (!open_) return;
    // A final clear that was already executed has written the end of the plot, so it is not
    // written twice. A second terminate() does nothing because open_ is false.
    if (!ended_) page_control(kFinalClear);
    (void)file_.close();
    open_ = false;
    ended_ = true;
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

void Hpgl2Driver::put(std::string_view s) {
    // Flushing before the append keeps a string passed in one call from being divided here.
    if (file_.pending() + s.size() > file_.limit()) flush();
    file_.put(s);
}

void Hpgl2Driver::close_encoding() {
    if (!encoding_open_) return;
    put(";");
    encoding_open_ = false;
}

// Writes a command that cannot stand inside a polyline encoding. Use plain put() only where the
// encoding is known to be closed.
void Hpgl2Driver::command(std::string_view s) {
    close_encoding();
    put(s);
}

// Sets each remembered value to one that no real setting can have, so the next use writes it
// again. Needed whenever the device may have lost its settings, as at the start and after each
// page.
void Hpgl2Driver::forget_written() {
    written_pen_ = -1;
    written_line_type_ = -1;
    written_dash_ = -1.0;
    written_width_ = -1.0;
    width_forced_ = false;
    written_symbol_set_ = -1;
    written_font_ = -1;
    si_w_ = si_h_ = -1.0;
    di_x_ = di_y_ = -1e9;
    es_ = -1e9;
    sl_ = -1e9;
}

// Stores colours from pen first onwards and drops the rest at the first pen out of range. Modes 1
// and 3 send them to the device, mode 0 keeps only a grey level for fill(), and mode 2 ignores
// them.
void Hpgl2Driver::pen_table(int first, std::span<const std::array<int, 3>> colours) {
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const int pen = first + static_cast<int>(i);
        if (pen < 0 || pen > 255) break;
        const auto& c = colours[i];
        if (colour_mode_ == 1 || colour_mode_ == 3) {
            if (pen > max_pen_) break;
            command("PC" + integer(pen) + "," + integer(c[0]) + "," + integer(c[1]) + "," + integer(c[2]));
        } else if (colour_mode_ == 0) {
            // Darkness is 100 minus the weighted brightness in percent: white gives 0, black 100,
            // and pure red 100 - 7650 / 255 = 70.
            shading_[static_cast<std::size_t>(pen)] = 100 - (30 * c[0] + 59 * c[1] + 11 * c[2]) / 255;
        }
    }
}

// ---------------------------------------------------------------------------
// Attributes and points
// ---------------------------------------------------------------------------

void Hpgl2Driver::update_attributes() {
    const int pen = pen_ > max_pen_ ? 1 : pen_;
    if (pen != written_pen_) {
        command("SP" + integer(pen));
        written_pen_ = pen;
    }
    // The last digit of the line type selects the pattern, the tens give a dash length, and 100 or
    // more asks for the negative, adaptive form. Thus 143 means pattern digit 3, length 4,
    // adaptive.
    const int p = line_type_ % 10;
    const bool dotted = p == 2 || p == 3;
    if (line_type_ != written_line_type_ || dash_ != written_dash_) {
        const int was = written_line_type_ < 0 ? 1 : written_line_type_ % 10;
        if (dotted) {
            // Round line ends turn zero-length strokes into dots. They are set back to the default
            // only when a dotted type is left.
            command("LA1,4");
        } else if (was == 2 || was == 3) {
            command("LA");
        }
        std::string lt = "LT";
        // Digits up to 2 send a bare LT, a solid line; for 2 the dots come from point(), one at
        // each position.
        if (p > 2) {
            static constexpr char kPattern[] = {'1', '2', '5', '3', '4', '6', '8'};
            const char c = kPattern[p - 3];
            int tens = line_type_ / 10;
            bool negative = false;
            if (tens >= 10) {
                tens -= 10;
                negative = true;
            }
            double length = tens;
            char mode = '0';
            // Without a length in the type, it comes from the dash scale in millimetres (mode 1).
            // Otherwise the tens are a percentage of the plot diagonal (mode 0). At scale 1, digit
            // 3 gets 2.5 mm and patterns 6 and 8 get 10 mm.
            if (tens == 0) {
                length = 5.0 * dash_;
                if (p == 3) length *= 0.5;
                if (c == '6' || c == '8') length *= 2.0;
                mode = '1';
            }
            if (negative) lt += '-';
            lt += c;
            lt += ',';
            lt += hpgl_real(length);
            lt += ',';
            lt += mode;
        }
        command(lt);
        written_line_type_ = line_type_;
        written_dash_ = dash_;
    }
    // Dots and the first dashes need a pen at least 0.36 mm wide; the width
    // asked for comes back with the next line type.
    const double w = dotted ? std::max(width_, 0.36) : width_;
    if (w != written_width_) {
        command("PW" + hpgl_real(w));
        written_width_ = w;
    }
}

// Element 0 of window and viewport is an extent and element 1 a reference position, for x and then
// the same for y. The window's reference lands on p_ times the viewport's, and a distance of
// window_[0] becomes p_ * viewport_[0].
void Hpgl2Driver::recompute() {
    sx_ = p_ * viewport_[0] / window_[0];
    tx_ = p_ * viewport_[1] - window_[1] * sx_;
    sy_ = p_ * viewport_[2] / window_[2];
    ty_ = p_ * viewport_[3] - window_[3] * sy_;
    transform_valid_ = true;
}

Hpgl2Driver::IPoint Hpgl2Driver::transform(double x, double y) const {
    // Clamping before the cast keeps it in range, and the difference of two such values, at most
    // 1.8e9, still fits a 32-bit long, also when hpgl2_encode() doubles it as unsigned.
    auto whole = [](double v) { return static_cast<long>(std::clamp(std::trunc(v), -9.0e8, 9.0e8)); };
    return {whole(x * sx_ + tx_), whole(y * sy_ + ty_)};
}

// Moves or draws to p, either by an absolute PA or as a difference in the running PE.
// last_plotted_ must match the real pen position, because each encoded point is relative to it.
void Hpgl2Driver::write_point(const IPoint& p, bool down) {
    // The absolute form always moves with the pen up, whatever down says, and gives later
    // differences a known base.
    if (next_absolute_) {
        close_encoding();
        if (pen_down_) put("PU");
        put("PA" + integer(p.x) + "," + integer(p.y));
        pen_down_ = false;
        next_absolute_ = false;
        last_plotted_ = p;
        return;
    }
    // A point equal to the last one writes nothing, so repeated points add no output.
    if (p == last_plotted_) return;
    std::string s;
    if (!encoding_open_) {
        s = "PE7";
        encoding_open_ = true;
    }
    // The mark lifts the pen for the next pair only. The two zeros after the move put the pen down
    // on the spot, so pen_down_ is true after either kind of encoded point.
    if (!down) s.push_back('<');
    hpgl2_encode(s, p.x - last_plotted_.x);
    hpgl2_encode(s, p.y - last_plotted_.y);
    if (!down) s += "__";
    put(s);
    pen_down_ = true;
    last_plotted_ = p;
}

// Moves are held back until something is drawn, so a run of moves costs one. Any nonzero value of
// pending_move_ has the same effect here.
void Hpgl2Driver::make_pending_move() {
    if (pending_move_ == 0) return;
    write_point(last_, false);
    pending_move_ = 0;
}

void Hpgl2Driver::point(int sub, double x, double y) {
    if (!transform_valid_) recompute();
    const IPoint q = transform(x, y);
    switch (sub) {
    // Subcodes 5 and 9 only store points: arc() uses them as end and centre, text() as the end of
    // the baseline and the height direction.
    case 5: second_ = q; return;
    case 9: third_ = q; return;
    case 0:
    case 1:
    case 2:
        last_ = q;
        if (fill_active_) {
            // Polygon mode takes the current pen position as its first vertex, so the move must be
            // written before PM.
            write_point(q, false);
            command("PM");
            pending_move_ = 0;
        } else {
            pending_move_ = 2;
        }
        return;
    case 3:
        update_attributes();
        if (line_type_ == 2) {
            write_point(q, false);  // a zero-length stroke: a dot
            pending_move_ = 0;
        } else {
            make_pending_move();
            write_point(q, true);
        }
        last_ = q;
        return;
    default: return;
    }
}

// ---------------------------------------------------------------------------
// Pages, fills, patterns
// ---------------------------------------------------------------------------

void Hpgl2Driver::page_control(int k) {
    if (fill_active_) fill(0);
    if (pcl_) {
        close_encoding();
        // The reset and the form feed are PCL, so HP-GL/2 mode must be left first and, for another
        // page, entered again.
        put(std::string{kEsc} + "%0A");
        if (k == kFinalClear) {
            put(std::string{kEsc} + "E");
        } else {
            put(std::string{'\f'} + kEsc + "%0B");
        }
    } else {
        // Forcing the absolute form closes any encoding and lifts the pen before the page is
        // ejected.
        next_absolute_ = true;
        write_point(IPoint{0, 0}, false);
        put(";");
        if (k == kFinalClear) put("SP");
        put("PG;");
    }
    forget_written();
    written_fill_type_ = written_fill_param_ = -1;
    put("\r\n");
    flush();
    next_absolute_ = true;
    pending_move_ = 2;
    if (k == kFinalClear) ended_ = true;
}

// Works as a switch: while a fill is active, a call with any style closes the polygon and fills
// it; otherwise a known style starts one and an unknown one does nothing.
void Hpgl2Driver::fill(int s) {
    if (colour_mode_ == 2) return;
    if (fill_active_) {
        // The leading semicolon ends an open encoding, so the flag is cleared without calling
        // close_encoding().
        put(";PM2FP");
        encoding_open_ = false;
        fill_active_ = false;
        pending_move_ = 2;
        // The pen is as it was before polygon mode: down at the first vertex.
        pen_down_ = true;
        next_absolute_ = true;
        return;
    }
    int type = 0;
    int param = 0;
    if (s == 1) {
        if (colour_mode_ == 0 && pen_ >= 1) {
            type = 10;
            param = shading_[static_cast<std::size_t>(std::clamp(pen_, 0, 255))];
        } else {
            type = 1;
        }
    } else if (s >= 3 && s <= 10) {
        type = 11;
        // Styles 3 to 10 select user patterns 1 to 8, the same numbering user_pattern() uses for
        // RF.
        param = s - 2;
    } else if (s >= 128 && s - 128 < hatch_count_) {
        // Style 138 gives h = 10: shading entry 3, which is 30 percent, with pen 2. The pen stays
        // selected after the fill.
        const int h = s - 128;
        type = 10;
        param = kShadings[h % 7];
        pen_ = h / 7 + 1;
    }
    if (type == 0) return;
    line_type_ = 1;
    // Settings go out before the polygon begins, so that the update in point() finds nothing to
    // write between vertices unless one is changed midway.
    update_attributes();
    close_encoding();
    if (type != written_fill_type_ || param != written_fill_param_) {
        std::string ft = "FT" + integer(type);
        if (type == 10 || type == 11) ft += "," + integer(param);
        command(ft);
        written_fill_type_ = type;
        written_fill_param_ = param;
    }
    fill_active_ = true;
}

// Defines a pattern that may span several instructions. A first word below 256 starts one; a
// larger one continues it and is ignored if no cells are awaited.
void Hpgl2Driver::user_pattern(const DriverInstruction& ins) {
    if (colour_mode_ == 2) return;
    const int p1 = ins.word(2);
    if (p1 < 256) {
        if (pattern_remaining_ > 0) {
            // The pattern before was not complete: its missing cells are pen 0.
            std::string rest;
            for (; pattern_remaining_ > 0; --pattern_remaining_) rest += ",0";
            put(rest + ";");
        }
        const int index = p1 % 256 - 2;
        // Rejected numbers leave pattern_remaining_ at 0, so their continuation instructions are
        // skipped too.
        if (p1 % 256 >= 11 || index < 1) return;
        const int w = std::clamp(static_cast<int>(ins.word(3)), 1, 64);
        const int h = std::clamp(static_cast<int>(ins.word(4)), 1, 64);
        command("RF" + integer(index) + "," + integer(w) + "," + integer(h));
        pattern_remaining_ = w * h;
    } else if (pattern_remaining_ == 0) {
        return;
    }
    std::string cells;
    for (int k = 5; k <= ins.word_count && pattern_remaining_ > 0; ++k, --pattern_remaining_) {
        int pen = ins.word(k);
        if (pen > max_pen_ || pen < 0) pen = 1;
        cells += "," + integer(pen);
    }
    // The semicolon waits for the last cell; until then RF stays open across instructions and no
    // other command may be written.
    if (pattern_remaining_ == 0) cells += ";";
    put(cells);
}

// ---------------------------------------------------------------------------
// Markers, arcs, text
// ---------------------------------------------------------------------------

void Hpgl2Driver::marker(int type) {
    const int keep = line_type_;
    line_type_ = 1;
    update_attributes();
    const long h = static_cast<long>(marker_size_ / 2.0);
    const long step = h / 2;
    const IPoint centre = last_;
    for (int d : hpgl_marker_strokes(type)) {
        // Each stroke packs a pen flag, a column and a row on a grid of step h / 2. With size 80,
        // h is 40 and step 20, so 98 (64 + 4 * 8 + 2) draws to 40 right of the centre at its own
        // height.
        const IPoint q{centre.x - h + step * ((d / 8) % 8), centre.y - h + step * (d % 8)};
        write_point(q, d / 64 == 1);
    }
    line_type_ = keep;
    // The pen is left on the marker's outline while last_ is still its centre, so a following line
    // must first move back.
    pending_move_ = 2;
}

// Draws from last_ to second_ around the centre third_. AA starts at the pen's position, so the
// pending move has to come before PD.
void Hpgl2Driver::arc(int d) {
    update_attributes();
    close_encoding();
    make_pending_move();
    if (!pen_down_) {
        command("PD");
        pen_down_ = true;
    }
    auto small = [](long v) { return std::labs(v) < 1 ? 0L : v; };
    const long ux = small(second_.x - last_.x);
    const long uy = small(second_.y - last_.y);
    const long vx = small(third_.x - last_.x);
    const long vy = small(third_.y - last_.y);
    if (vx != 0 || vy != 0) {
        const double dot = static_cast<double>(ux) * static_cast<double>(vx) + static_cast<double>(uy) * static_cast<double>(vy);
        const double cross = static_cast<double>(ux) * static_cast<double>(vy) - static_cast<double>(vx) * static_cast<double>(uy);
        // h is the angle from the chord to the centre direction, and the sweep is twice its
        // complement. From (100,0) to (0,100) around the origin h is 45 and the sweep 90; with d
        // equal to 1 it becomes -270. Equal start and end points give a zero dot product and so
        // the full 360.
        const double h = dot == 0.0 ? -90.0 : std::atan2(cross, dot) * 180.0 / std::numbers::pi;
        double sweep = 2.0 * (90.0 - h);
        if (d == 1 && sweep != 360.0) sweep -= 360.0;
        const double radius = std::hypot(static_cast<double>(vx), static_cast<double>(vy));
        command("AA" + integer(third_.x) + "," + integer(third_.y) + "," + hpgl_real(sweep) + "," +
                hpgl_real(std::min(5.0, 8000.0 / radius)) + ";");
    }
    last_ = second_;
    // AA has moved the pen without updating last_plotted_, so a relative point would start from
    // the wrong place.
    next_absolute_ = true;
}

// Fits the characters along the baseline from last_ to second_, with third_ giving height and
// slant. A baseline shorter than one unit or an empty string writes no label, but the position
// still moves on.
void Hpgl2Driver::text(const DriverInstruction& ins) {
    update_attributes();
    close_encoding();
    make_pending_move();
    const int symbol_set = kSymbolSets[std::clamp(language_, 1, 11) - 1];
    if (symbol_set != written_symbol_set_ || font_ != written_font_) {
        const int f = font_;
        // SD describes the font: symbol set, fixed spacing for font 7, italic for 3, bold for 4
        // and 6, then the typeface. SS makes it current.
        command("SD1," + integer(symbol_set) + ",2," + integer(f == 7 ? 0 : 1) + ",5," + integer(f == 3 ? 1 : 0) +
                ",6," + integer((f == 4 || f == 6) ? 3 : 0) + ",7," + integer(kTypeface[f]));
        command("SS");
        written_symbol_set_ = symbol_set;
        written_font_ = f;
    }
    const int n = command_count(ins.command());
    std::string chars;
    for (int k = 0; k < n; ++k) {
        const int wi = 2 + k / 2;
        // Two characters share a word, high byte first, beginning at word 2. A count larger than
        // the words present is cut off here.
        if (wi > ins.word_count || wi > kInstructionWords) break;
        const std::int32_t word = ins.word(wi);
        char c = static_cast<char>((k % 2 == 0 ? (word >> 8) : word) & 127);
        if (c == kLabelEnd) c = ' ';
        chars.push_back(c);
    }
    const double bx = static_cast<double>(second_.x - last_.x);
    const double by = static_cast<double>(second_.y - last_.y);
    const double ux = static_cast<double>(third_.x - last_.x);
    const double uy = static_cast<double>(third_.y - last_.y);
    const double length = std::hypot(bx, by);
    if (length >= 1.0 && !chars.empty()) {
        const double cross = std::fabs(bx * uy - by * ux);
        // SI takes centimetres, 400 units each. Ten characters on a baseline of 4000 units at
        // ratio 0.67 get a width of 0.67 cm; the height is measured at right angles to the
        // baseline.
        const double w = length / static_cast<double>(chars.size()) * width_ratio_ / 400.0;
        const double h = cross / length * height_ratio_ / 400.0;
        if (std::fabs(w - si_w_) > 0.0005 || std::fabs(h - si_h_) > 0.0005) {
            command("SI" + hpgl_real(w) + "," + hpgl_real(h));
            si_w_ = w;
            si_h_ = h;
        }
        const double big = std::max(std::fabs(bx), std::fabs(by));
        // Only the ratio of the two matters to DI, so long baselines are shrunk to 127: (4000,
        // 2000) becomes (127, 63).
        const double scale = big > 127.0 ? 127.0 / big : 1.0;
        const double dx = std::trunc(bx * scale);
        const double dy = std::trunc(by * scale);
        if (std::fabs(dx - di_x_) > 1.0 || std::fabs(dy - di_y_) > 1.0) {
            command("DI" + integer(static_cast<long>(dx)) + "," + integer(static_cast<long>(dy)));
            di_x_ = dx;
            di_y_ = dy;
        }
        // Extra spacing makes up for characters narrower than their share, about 0.045 at ratio
        // 0.67. A ratio of zero or less would break the division, so the old spacing then stays.
        if (width_ratio_ > 0.0) {
            const double es = (0.7 - width_ratio_) / width_ratio_;
            if (std::fabs(es - es_) > 0.0005) {
                command("ES" + hpgl_real(es));
                es_ = es;
            }
        }
        // The slant is the tangent of the lean: a baseline of (100, 0) with a height vector of
        // (50, 100) gives 5000 / 10000 = 0.5.
        const double slant = cross > 0.0 ? (ux * bx + uy * by) / cross : 0.0;
        if (slant != sl_) {
            command(std::fabs(slant) < 0.01 ? std::string("SL") : "SL" + hpgl_real(slant));
            sl_ = slant;
        }
        const std::string label = "LB" + chars + kLabelEnd;
        if (file_.pending() + label.size() > file_.limit()) flush();
        command(label);
    }
    // Where the device leaves the pen after a label depends on its font, so drawing resumes with
    // an absolute move to the end of the baseline.
    pending_move_ = 1;
    next_absolute_ = true;
    last_ = second_;
}

// ---------------------------------------------------------------------------
// Instructions
// ---------------------------------------------------------------------------

void Hpgl2Driver::execute(DriverInstruction& ins) {
    if (ended_) {
        if (!file_.is_open()) ins.status = kInstrWriteFailed;
        return;
    }
    const std::int32_t w = ins.command();
    const int cls = command_class(w);
    const int sub = command_sub_code(w);
    const int operand = command_count(w);
    // Parameter 1 is in word 2, because word 1 holds the command.
    auto p = [&](int k) { return static_cast<double>(ins.real(k + 1)); };
    // An unfinished RF would take whatever follows as more cells, so it is filled up with pen 0
    // before any other instruction.
    if (pattern_remaining_ > 0 && !(cls == kClsColour && sub == kColPattern)) {
        std::string rest;
        for (; pattern_remaining_ > 0; --pattern_remaining_) rest += ",0";
        put(rest + ";");
    }
    switch (cls) {
    case kClsGeometry:
        switch (sub) {
        case 6:
            marker_size_ = p(1) * p_;
            if (marker_size_ < 5.0) marker_size_ = 80.0;
            break;
        case 7:
            width_ratio_ = p(1);
            height_ratio_ = p(2);
            break;
        case 8:
        case 9:
            viewport_ = {p(1), p(2), p(3), p(4)};
            // A viewport change is applied at the next point or window change, so setting both
            // computes the transform from the new pair.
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
        case kAttrClear: page_control(operand); break;
        case kAttrArc:
        case kAttrArcAlt: arc(operand); break;
        case kAttrPolygon: fill(operand); break;
        case kAttrCharSet: language_ = operand; break;
        case kAttrFont: font_ = (operand >= 8 || operand < 0) ? 0 : operand; break;
        default: break;
        }
        break;
    case kClsPicture:
        if (command_operand(w) > 0) {
            // Starting a picture puts the attributes back to their defaults; they are written only
            // when something is drawn.
            recompute();
            line_type_ = 1;
            dash_ = 1.0;
            pen_ = 1;
            width_ = 0.2;
            next_absolute_ = true;
        } else {
            close_encoding();
            if (pen_down_) {
                put("PU;");
                pen_down_ = false;
            }
            flush();
        }
        break;
    case kClsColour:
        switch (sub) {
        case kColIndex: {
            const int pen = ins.word(2);
            pen_ = (pen > max_pen_ || pen < 0) ? 1 : pen;
            break;
        }
        case kColTable: {
            const int first = ins.word(2);
            // Colours follow word 2 in threes, and an incomplete last group is dropped.
            const int n = (ins.word_count - 2) / 3;
            std::vector<std::array<int, 3>> colours;
            for (int i = 0; i < n; ++i) {
                colours.push_back({std::clamp(static_cast<int>(ins.word(3 + 3 * i)), 0, 255),
                                   std::clamp(static_cast<int>(ins.word(4 + 3 * i)), 0, 255),
                                   std::clamp(static_cast<int>(ins.word(5 + 3 * i)), 0, 255)});
            }
            pen_table(first, colours);
            break;
        }
        case kColPattern: user_pattern(ins); break;
        default: break;
        }
        break;
    case kClsFill:
        switch (sub) {
        case kFillInterior: pattern_bank_ = operand / 4; break;
        // Widths are tenths of the 0.2 mm standard, limited to 5 mm: 25 gives 0.5 mm, and 0 means
        // the standard.
        case kFillLineWidth: width_ = operand == 0 ? 0.2 : std::min(operand / 10.0 * 0.2, 5.0); break;
        case 3: dash_ = operand == 0 ? 1.0 : operand / 10.0; break;
        default: break;
        }
        break;
    default: break;
    }
    if (file_.failed()) ins.status = kInstrWriteFailed;
}

}  // namespace brx::graphics
