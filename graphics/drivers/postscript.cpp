// The PostScript/EPS driver: page geometry, the document's frame, and the
// drawing text each instruction becomes (see internal/postscript.h for the
// states and what holds).
#include "graphics/drivers/internal/postscript.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brx::graphics {

namespace {

// The built-in colours 0..15.
constexpr int kColours[16][3] = {
    {255, 255, 255}, {0, 0, 0},     {255, 0, 0},    {0, 255, 0},     {0, 0, 255},     {0, 255, 255},
    {255, 0, 255},   {255, 255, 0}, {219, 147, 112}, {35, 107, 142}, {255, 127, 0},  {219, 112, 219},
    {204, 127, 50},  {204, 50, 50}, {142, 35, 107}, {165, 42, 42},
};

// Font slots: the font and the name of its re-encoded copy (slots 7, 15,
// 16: outline copies of 4, 11, 12; 18 and 19 used as they are).
constexpr std::string_view kFontEntry[20] = {
    "/Courier /GfA ",          "/Helvetica /GfB ",     "/Times-Roman /GfC ",     "/Times-Italic /GfD ",
    "/Helvetica-Bold /GfE ",   "/Bookman-Light /GfF ", "/Times-Bold /GfG ",      "/GfH ",
    "/AvantGarde-Book /GfI ",  "/NewCenturySchlbk-Roman /GfJ ", "/Palatino-Roman /GfK ", "/Bookman-Demi /GfL ",
    "/AvantGarde-Demi /GfM ",  "/NewCenturySchlbk-Bold /GfN ", "/Palatino-Bold /GfO ", "/GfP ",
    "/GfQ ",                   "/ZapfChancery-MediumItalic /GfR ", "/Symbol ", "/ZapfDingbats ",
};
// Size factor of each font slot. text() multiplies the wanted character width and height by it to
// get the font matrix, so the order must match kFontEntry.
constexpr double kF1[20] = {1.7153, 1.3717, 1.5106, 1.5151, 1.3717, 1.4684, 1.4684, 1.3717, 1.3532, 1.385,
                            1.4409, 1.4684, 1.3532, 1.385,  1.4641, 1.4684, 1.3532, 1.7036, 1.4859, 1.3351};
// Spacing factor of each font slot, used by text() when the characters are not at the width ratio
// 0.7 and need extra or less room between them.
constexpr double kF2[20] = {0.87, 0.8, 0.72, 0.72, 0.8, 0.89, 0.72, 0.8, 0.8,  0.8,
                            0.72, 0.94, 0.8, 0.81, 0.72, 0.94, 0.8, 0.63, 0.71, 1.15};

// National characters of languages 2..11: # $ @ [ \ ] ^ ` { | } ~ and their
// ISO Latin-1 replacements (octal digits; empty: none).
constexpr char kNational[12] = {'#', '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'};
// The first index is the language less 2, the second the position in kNational. In language 2 the
// character [ is found at position 3 and leaves as a backslash and 306.
constexpr std::string_view kReplacement[10][12] = {
    {"", "", "", "306", "330", "305", "", "", "346", "370", "345", "257"},
    {"", "244", "", "304", "326", "305", "", "", "344", "366", "345", "257"},
    {"", "", "247", "304", "326", "334", "", "", "344", "366", "374", "337"},
    {"243", "", "340", "260", "347", "247", "", "", "351", "371", "350", "250"},
    {"243", "", "", "", "", "", "", "", "", "", "", "257"},
    {"243", "", "247", "260", "347", "351", "", "371", "340", "362", "350", "354"},
    {"243", "", "247", "241", "321", "277", "", "", "260", "361", "347", ""},
    {"", "", "247", "303", "307", "325", "", "", "343", "347", "365", "260"},
    {"247", "", "", "306", "330", "305", "", "", "346", "370", "345", ""},
    {"", "244", "311", "304", "326", "305", "334", "351", "344", "366", "345", "374"},
};

// Colour bits (4 blue, 2 green, 1 red) of the basic colours 0..7.
constexpr int kColourBits[8] = {7, 0, 1, 2, 4, 6, 5, 3};

// Numbers the pairs of different basic colours in triangular order, c2 below c1: 0 is (1,0), 1 is
// (2,0), 2 is (2,1), 3 is (3,0) and 27 is (7,6). These 28 pairs with 24 patterns each make the 672
// patterns of colour mode.
std::pair<int, int> colour_pair(int j) {
    int c1 = 1;
    while ((c1 + 1) * c1 / 2 <= j) ++c1;
    return {c1, j - c1 * (c1 - 1) / 2};
}

// Path points are stored already rounded to the one decimal that is written. The relative steps
// taken between them are then whole tenths, and rounding errors do not add up along a path.
double round_tenth(double v) { return std::trunc(v * 10.0 + 0.5) / 10.0; }

// Direction of (dx, dy) in degrees, 0 <= a < 360.
double direction(double dx, double dy) {
    double a = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    if (a < 0.0) a += 360.0;
    // An angle this close to a full turn would be written as 360 with two decimals, so it becomes
    // 0 and the range stays half open.
    if (a >= 359.995) a = 0.0;
    return a;
}

// High digit first, and only the low eight bits count: 200 gives c8.
void hex_byte(std::string& s, int v) {
    static constexpr char kHex[] = "0123456789abcdef";
    s.push_back(kHex[(v >> 4) & 15]);
    s.push_back(kHex[v & 15]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Number forms and output
// ---------------------------------------------------------------------------

void ps_integer(std::string& out, std::int64_t v) {
    // The blank behind the digits keeps this number apart from whatever is written next; ps_real
    // ends the same way.
    append_integer(out, v);
    out.push_back(' ');
}

// Writes at most d decimals and drops trailing zeros. With d = 2, 2.5 becomes 2.505 after the half
// is added, the decimals 50 shrink to 5 and the text is 2.5; for 1.05 the single digit 5 gets a
// zero in front. NaN and infinity are written as 0.
void ps_real(std::string& out, double v, int d) {
    if (!std::isfinite(v)) v = 0.0;
    d = std::clamp(d, 1, 3);
    static constexpr double kHalf[] = {0.0, 0.05, 0.005, 0.0005};
    static constexpr std::int64_t kScale[] = {1, 10, 100, 1000};
    if (v < 0.0) out.push_back('-');
    // The cap keeps the conversion to a 64-bit integer in range and stays below 2 to the 53rd, up
    // to which a double holds whole numbers exactly.
    const double magnitude = std::min(std::fabs(v) + kHalf[d], 9.0e15);
    const auto whole = static_cast<std::int64_t>(magnitude);
    auto decimals = static_cast<std::int64_t>((magnitude - static_cast<double>(whole)) * static_cast<double>(kScale[d]));
    decimals = std::clamp<std::int64_t>(decimals, 0, kScale[d] - 1);
    append_integer(out, whole);
    if (decimals != 0) {
        int kept = d;
        // The loop ends because decimals is not 0 here. kept is the number of places still to be
        // filled, and so tells how many zeros stand before the digits.
        while (decimals % 10 == 0) {
            decimals /= 10;
            --kept;
        }
        std::string digits = integer_text(decimals);
        out.push_back('.');
        out.append(static_cast<std::size_t>(kept) - digits.size(), '0');
        out += digits;
    }
    out.push_back(' ');
}

void PostScriptDriver::put(std::string_view s) {
    for (char c : s) put(c);
}

// The other output helpers end here, which is what keeps column_ right; text sent to file_
// directly would upset the line breaking.
void PostScriptDriver::put(char c) {
    file_.put(c);
    if (c == '\n') {
        column_ = 0;
    } else {
        ++column_;
    }
}

void PostScriptDriver::line_break() {
    if (column_ > 0) put('\n');
}

// Called between complete items, where PostScript takes a line end as a blank, or inside
// hexadecimal data, where it is ignored.
void PostScriptDriver::break_beyond(int n) {
    if (column_ > n) put('\n');
}

// In these fixed texts ^ stands for a line break, and it adds none when the line is already empty.
// Text from outside goes through put instead, so that a ^ in it is kept.
void PostScriptDriver::tpl(std::string_view s) {
    for (char c : s) {
        if (c == '^') {
            line_break();
        } else {
            put(c);
        }
    }
}

void PostScriptDriver::integer(std::int64_t v) {
    std::string s;
    ps_integer(s, v);
    put(s);
}

void PostScriptDriver::real(double v, int d) {
    std::string s;
    ps_real(s, v, d);
    put(s);
}

// ---------------------------------------------------------------------------
// Entry and controls
// ---------------------------------------------------------------------------

void PostScriptDriver::entry(int operation) {
    switch (operation) {
    case kOpExecute: execute(driver_instruction()); break;
    case kOpControl: control(driver_control(), driver_instruction()); break;
    case kOpTerminate: terminate(); break;
    default: break;
    }
}

void PostScriptDriver::control(DriverControl& ctl, DriverInstruction& ins) {
    switch (ctl.code()) {
    case kCtlOpen: open(ctl); break;
    case kCtlDescribe: describe(ctl, ins); break;
    case kCtlStatus:
        // The status is given out once: after the answer it reads 0 until another open fails.
        ctl.answer = open_status_;
        open_status_ = 0;
        break;
    case kCtlFlush:
        if (!ended_) {
            // What is pending must be in the file before the flush. With the pen lifted, the next
            // drawn line starts a path of its own from last_.
            end_open();
            pen_ = kPenLifted;
            flush();
        }
        break;
    case kCtlSend:
        if (!ended_) send_data(ctl, ins);
        break;
    default: break;
    }
}

void PostScriptDriver::open(DriverControl& ctl) {
    ctl.arg(3) = kStoreNothing;
    ctl.arg(4) = 0;
    ctl.arg(5) = 683;
    // Option k sits in argument 5 + k, so option 2 is argument 7.
    auto option = [&](int k) { return ctl.arg(5 + k); };
    // A document still open is finished and closed first, since everything below overwrites its
    // state.
    if (file_.is_open()) terminate();

    showpage_ = option(2) != 1;
    colour_mode_ = option(3) == 1;
    paper_code_ = option(4);
    if (paper_code_ > 3 || paper_code_ < 0) paper_code_ = 0;
    // Coordinates are in 1/300 inch, and option 5 gives pixels per inch: 600 makes a pixel 0.5
    // units. The default of 2 units is 150 pixels per inch.
    pixel_size_ = option(5) != 0 ? 300.0 / option(5) : 2.0;

    for (std::size_t i = 0; i < 256; ++i) {
        rgb_[i] = {0, 0, 0};
        grey_[i] = 0;
    }
    for (std::size_t i = 0; i < 16; ++i) {
        rgb_[i] = {kColours[i][0], kColours[i][1], kColours[i][2]};
        // The weights add up to 100, so the grey value runs from 0 to 25500. write_colour and
        // pixel_data divide by constants that fit this range.
        grey_[i] = 30 * kColours[i][0] + 59 * kColours[i][1] + 11 * kColours[i][2];
    }
    pattern_count_ = colour_mode_ ? 672 : 24;

    // Paper sizes are cut down to whole points, while margins are rounded to the nearest one: 10
    // mm is 28.35 points and gives 28.
    auto points = [](double mm) { return static_cast<int>(mm / 25.4 * 72.0); };
    auto margin = [](int mm) { return static_cast<int>(mm / 25.4 * 72.0 + 0.5); };
    x_margin_ = option(8) > 0 ? margin(option(8)) : 20;
    y_margin_ = option(9) > 0 ? margin(option(9)) : 25;
    landscape_ = paper_code_ == 0 || paper_code_ == 2;
    static constexpr int kPaper[4][2] = {{297, 210}, {210, 297}, {420, 297}, {297, 420}};
    int pw = 0;
    int ph = 0;
    // A size of one's own needs both sides; with one missing the paper code decides. The code also
    // settles the orientation, even when the size is given.
    if (option(6) > 0 && option(7) > 0) {
        pw = points(option(6));
        ph = points(option(7));
    } else {
        pw = points(kPaper[paper_code_][0]);
        ph = points(kPaper[paper_code_][1]);
    }
    // In landscape the drawing is turned on the sheet, so the vertical margin is taken from the
    // drawing's width and the horizontal one from its height.
    if (landscape_) {
        width_ = pw - 2 * y_margin_;
        height_ = ph - 2 * x_margin_;
    } else {
        width_ = pw - 2 * x_margin_;
        height_ = ph - 2 * y_margin_;
    }
    // The shorter printable side in 1/300 inch, the length to which the unit square is scaled.
    // Default landscape paper has 841 by 595 points, the margins leave 791 by 555, and 555 points
    // give 2312 units. The lower bound of 1 keeps later divisions and scales usable when the
    // margins eat up the sheet.
    p_ = std::trunc(std::min(width_, height_) / 72.0 * 300.0);
    if (p_ < 1.0) p_ = 1.0;

    // The drawing state.
    window_ = {1.0, 0.5, 1.0, 0.5};
    // Equal window and viewport map 0..1 onto 0..p_ until the first instruction changes them.
    viewport_ = {1.0, 0.5, 1.0, 0.5};
    recompute();
    current_ = last_ = second_ = third_ = Point{};
    pen_ = kPenLifted;
    list_.clear();
    kind_ = -1;
    stroke_counter_ = 0.0;
    path_open_ = image_open_ = header_image_open_ = false;
    fill_mode_ = 0;
    user_ = {};
    user_written_.fill(false);
    user_receiving_ = -1;
    line_type_ = 1;
    // The written_ members record what the file already says. A value of -1 matches no real
    // setting, so the first use of each attribute is written out.
    written_line_type_ = -1;
    line_width_ = 1.5;
    written_width_ = -1.0;
    dash_ = 1.0;
    written_dash_ = -1.0;
    colour_ = 1;
    written_colour_ = -1;
    pattern_bank_ = 0;
    language_ = 2;
    font_ = 0;
    font_written_.fill(false);
    last_font_ = -1;
    alignment_ = 0.0;
    width_ratio_ = 0.0;
    height_ratio_ = 0.0;
    marker_size_ = 0.0;
    previous_angle_ = 0.0;
    // An empty box has its minimum above its maximum. end_document recognises by this that nothing
    // was drawn.
    min_x_ = min_y_ = 10.0 * p_;
    max_x_ = max_y_ = 0.0;
    line_cap_ = 0;
    line_join_ = 0;
    miter_ = 2.613;
    page_ = 0;
    column_ = 0;

    open_status_ = file_.create("Name of file where the PostScript output is to be stored:");
    // With ended_ set, execute and the controls write nothing, so a failed open is harmless for
    // later calls; the status control hands out the reason.
    if (open_status_ != 0) {
        ended_ = true;
        return;
    }
    ended_ = false;
    write_header_and_prolog();
    page_begin();
}

void PostScriptDriver::describe(DriverControl& ctl, DriverInstruction& ins) const {
    const int integers[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 33, 20, 1, 3, colour_mode_ ? 0 : 1, 255, 1, 2, 5, 0, 1, 0};
    const int n = std::clamp(static_cast<int>(ctl.answer), 0, 24);
    for (int k = 1; k <= n; ++k) ins.word(k) = integers[k - 1];
    // Both extents are relative to the shorter side, which becomes 1. The fourth value is the
    // length of p_ in metres: 1/300 inch to inches, then times 0.0254.
    const double shorter = std::min(width_, height_);
    const double reals[6] = {width_ / shorter, height_ / shorter, 10000.0, p_ / 300.0 * 0.0254,
                             pixel_size_ / (p_ + 0.1), 5.0};
    const int m = std::clamp(static_cast<int>(ctl.arg(2)), 0, 6);
    for (int k = 1; k <= m; ++k) ins.set_transfer_real(k, static_cast<float>(reals[k - 1]));
}

void PostScriptDriver::send_data(DriverControl& ctl, DriverInstruction& ins) {
    open_status_ = 0;
    // The pending path is finished first, or it would be stroked with the new setting. Cap, join
    // and miter are also kept in members, because page_begin writes them again on the next page.
    end_open();
    if (ctl.answer == 2335 && ctl.arg(1) > 0) {
        line_cap_ = std::clamp(static_cast<int>(ins.word(1)), 0, 2);
        integer(line_cap_);
        tpl("SlC^");
    } else if (ctl.answer == 2336) {
        if (ctl.arg(1) > 0) {
            line_join_ = std::clamp(static_cast<int>(ins.word(1)), 0, 2);
            integer(line_join_);
            tpl("SlJ^");
        }
        if (ctl.arg(3) > 0) {
            miter_ = ins.transfer_real(1);
            real(miter_, 3);
            tpl("SmL^");
        }
    }
}

void PostScriptDriver::terminate() {
    // A final clear may already have ended the document; then only the file is left to close.
    if (!ended_) end_document();
    (void)file_.close();
    ended_ = true;
}

// ---------------------------------------------------------------------------
// The document's frame
// ---------------------------------------------------------------------------

void PostScriptDriver::write_header_and_prolog() {
    tpl("%!PS-Adobe-2.0 EPSF-1.2^");
    tpl("%%Title: TRAW-F PostScript file^");
    put("%%Creator: ");
    put(SYSINQ(1));
    line_break();
    put("%%CreationDate: ");
    put(SYSINQ(5));
    line_break();
    put("%%For: ");
    put(SYSINQ(2));
    line_break();
    // Page count and bounding box are known only after the last drawing, so the header defers them
    // and end_document writes them behind the trailer.
    tpl("%%Pages: (atend)^");
    tpl("%%BoundingBox: (atend)^");
    tpl("%%EndComments^");
    PostScriptPrologSettings s;
    s.colour = colour_mode_;
    s.showpage = showpage_;
    s.landscape = landscape_;
    s.x_margin = x_margin_;
    s.y_margin = y_margin_;
    s.printable_width = width_;
    s.pixels_per_inch = static_cast<int>(300.0 / pixel_size_ + 0.5);
    for (const std::string& line : postscript_prolog(s)) {
        put(line);
        line_break();
    }
}

void PostScriptDriver::page_begin() {
    ++page_;
    put("%%Page: ? ");
    integer(page_);
    line_break();
    tpl("PgSta^");
    integer(line_cap_);
    put("SlC ");
    integer(line_join_);
    put("SlJ ");
    real(miter_, 3);
    tpl("SmL^");
    // What earlier pages set is forgotten, so colour, line attributes, patterns and fonts are
    // written again on their first use here and the page does not rely on the one before. Cap,
    // join and miter have no such record and are written right away.
    written_colour_ = -1;
    written_line_type_ = -1;
    written_width_ = -1.0;
    written_dash_ = -1.0;
    user_written_.fill(false);
    font_written_.fill(false);
    last_font_ = -1;
}

void PostScriptDriver::page_end() { tpl("PgEnd^"); }

void PostScriptDriver::end_document() {
    end_open();
    page_end();
    tpl("%%Trailer^");
    tpl("Tr$End Tr$Ps restore^");
    put("%%BoundingBox: ");
    if (min_x_ > max_x_ || min_y_ > max_y_) {
        // Nothing was drawn.
        put("0 0 0 0 ");
    } else if (!landscape_) {
        // 0.24 is 72/300, units to points. The lower corner is cut down and the upper one gets one
        // point more, so that the box encloses the drawing: a right edge at 1000 units with a
        // margin of 20 gives 261.
        integer(x_margin_ + static_cast<std::int64_t>(min_x_ * 0.24));
        integer(y_margin_ + static_cast<std::int64_t>(min_y_ * 0.24));
        integer(x_margin_ + static_cast<std::int64_t>(max_x_ * 0.24) + 1);
        integer(y_margin_ + static_cast<std::int64_t>(max_y_ * 0.24) + 1);
    } else {
        // On the turned sheet the drawing's y runs along the paper's x, and its x runs down the
        // paper. The lower edge therefore comes from max_x: with margin 25, width 791 and max_x
        // 2312 it is 25 + 791 - 554 = 262.
        integer(x_margin_ + static_cast<std::int64_t>(min_y_ * 0.24));
        integer(y_margin_ + width_ - static_cast<std::int64_t>(max_x_ * 0.24));
        integer(x_margin_ + static_cast<std::int64_t>(max_y_ * 0.24) + 1);
        integer(y_margin_ + width_ - static_cast<std::int64_t>(min_x_ * 0.24) + 1);
    }
    line_break();
    put("%%Pages: ");
    integer(page_);
    line_break();
    flush();
    ended_ = true;
}

void PostScriptDriver::page_control(int k) {
    // The final clear closes the last page without starting another. Any other clear starts a new
    // page, even if the current one is empty.
    if (k == kFinalClear) {
        end_document();
        return;
    }
    end_open();
    page_end();
    page_begin();
}

// ---------------------------------------------------------------------------
// Instructions
// ---------------------------------------------------------------------------

void PostScriptDriver::execute(DriverInstruction& ins) {
    if (ended_) {
        // After a final clear the file is still open and instructions are passed over silently;
        // with no file they are answered as failed writes.
        if (!file_.is_open()) ins.status = kInstrWriteFailed;
        return;
    }
    const std::int32_t w = ins.command();
    const int cls = command_class(w);
    const int sub = command_sub_code(w);
    const int operand = command_count(w);
    // Parameters count from 1 behind the command, which is word 1, so parameter k is real k + 1.
    auto p = [&](int k) { return static_cast<double>(ins.real(k + 1)); };

    switch (cls) {
    case kClsGeometry:
        switch (sub) {
        case 4: alignment_ = p(1); break;
        case 6:
            // A fraction of p_, halved. Results below 3 units, the unset size 0 among them, are
            // replaced by 14.7.
            marker_size_ = p(1) * p_ * 0.5;
            if (marker_size_ < 3.0) marker_size_ = 14.7;
            break;
        case 7:
            width_ratio_ = p(1);
            height_ratio_ = p(2);
            break;
        case 8:
        case 9:
            viewport_ = {p(1), p(2), p(3), p(4)};
            // A viewport only marks the transformation stale; point or picture_begin renews it. A
            // window is worked out at once.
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
        case kAttrLineType: set_line_type(operand > 9 ? 1 : operand); break;
        case kAttrLineWidth: {
            // Two straight pieces meet at 128, the normal width 1.5: 64 gives 0.75 and 255 gives
            // 12. The lower bound keeps operand 0 from giving a width of 0.
            const double lw = operand < 128 ? std::max(operand * 1.5 / 128.0, 0.01)
                                            : 1.5 + (operand - 128) * (12.0 - 1.5) / 127.0;
            set_width(lw, false);
            break;
        }
        case kAttrClear: page_control(operand); break;
        case kAttrArc:
        case kAttrArcAlt: arc(operand); break;
        case kAttrPolygon:
            // While a fill is open this instruction ends it, whatever its operand; otherwise a
            // positive operand selects the style and begins one.
            if (fill_mode_ > 0) {
                fill_end();
            } else if (operand > 0) {
                fill_begin(operand);
            }
            break;
        case kAttrCharSet: language_ = std::min(operand, 11); break;
        case kAttrFont: font_ = (operand > 19 || operand < 0) ? 0 : operand; break;
        default: break;
        }
        break;
    case kClsPicture:
        // The bare class code, with nothing else in the command, ends a picture; any other operand
        // begins one.
        if (w != kClsPicture) {
            picture_begin();
        } else {
            end_open();
            flush();
        }
        break;
    case kClsColour:
        switch (sub) {
        case kColIndex: set_colour(ins.word(2)); break;
        case kColTable: colour_table(ins); break;
        case kColPattern: user_pattern(ins); break;
        case 4: header_image(ins); break;
        case 5:
            tpl("PxE^");
            image_open_ = header_image_open_ = false;
            pen_ = kPenLifted;
            break;
        case kColPixelRow: pixel_row(ins); break;
        default: break;
        }
        break;
    case kClsFill:
        switch (sub) {
        case kFillInterior: pattern_bank_ = operand / 4; break;
        case kFillLineWidth: {
            const double f = operand / 10.0;
            set_width(f == 0.0 ? 0.01 : 1.5 * f, true);
            break;
        }
        case 3: {
            dash_ = operand == 0 ? 1.0 : operand / 10.0;
            // The dash length shows only in line types above 2. For the others it is just
            // remembered, and write_dash picks it up when such a type is chosen.
            if (dash_ != written_dash_ && line_type_ > 2) {
                end_open();
                write_dash();
            }
            break;
        }
        default: break;
        }
        break;
    default: break;
    }
    // The output helpers report nothing themselves, so the file is asked once after the
    // instruction.
    if (file_.failed()) ins.status = kInstrWriteFailed;
}

// Maps window[1] to viewport[1] times p_. With viewport extent 1 at 0.5, window extent 10 at 5 and
// p_ 2312, the scale is 231.2 and the shift 0, so x = 10 lands on 2312.
void PostScriptDriver::recompute() {
    sx_ = p_ * viewport_[0] / window_[0];
    sy_ = p_ * viewport_[2] / window_[2];
    tx_ = p_ * viewport_[1] - window_[1] * sx_;
    ty_ = p_ * viewport_[3] - window_[3] * sy_;
    transform_valid_ = true;
}

void PostScriptDriver::grow(double x, double y) {
    min_x_ = std::min(min_x_, x);
    min_y_ = std::min(min_y_, y);
    max_x_ = std::max(max_x_, x);
    max_y_ = std::max(max_y_, y);
}

// The box of the current fill alone, reset by fill_begin. fill_end works out from it how many
// tiles cover the area.
void PostScriptDriver::grow_fill(double x, double y) {
    fill_min_x_ = std::min(fill_min_x_, x);
    fill_min_y_ = std::min(fill_min_y_, y);
    fill_max_x_ = std::max(fill_max_x_, x);
    fill_max_y_ = std::max(fill_max_y_, y);
}

void PostScriptDriver::point(int sub, double x, double y) {
    if (!transform_valid_) recompute();
    current_ = {x * sx_ + tx_, y * sy_ + ty_};
    switch (sub) {
    case 3:
        if (fill_mode_ == 0) {
            line_step();
        } else {
            const Point q{round_tenth(current_.x), round_tenth(current_.y)};
            if (list_.size() < kListPoints) {
                list_.push_back(q);
            } else {
                // The list is full in the middle of a fill: the part so far goes out without
                // ending the path, and the list restarts from its last point so that no edge is
                // lost. Kind 11 marks the continuation, which has no start point of its own.
                path_output(0);
                kind_ = 11;
                list_.push_back(list_end_);
                list_.push_back(q);
            }
            if (fill_mode_ > 1) grow_fill(current_.x, current_.y);
        }
        break;
    case 0:
    case 1:
    case 2:
        // A move writes nothing; line_step begins the new path when a line is really drawn. Within
        // a fill a move does not interrupt the outline.
        if (fill_mode_ == 0) pen_ = kPenLifted;
        break;
    // Codes 5 and 9 only store the two helper points for arc and text. They return early so that
    // neither last_ nor the bounding box changes, and they must come before the instruction that
    // uses them.
    case 5: second_ = current_; return;
    case 9: third_ = current_; return;
    default: return;
    }
    last_ = current_;
    grow(current_.x, current_.y);
}

// Collects points and writes them late. kind_ tells path_output how the list begins: 0 at an
// absolute point, 1 straight on from the last output, 2 by a relative move inside the same stroke.
// last_ must still be the start of the segment here.
void PostScriptDriver::line_step() {
    if (pen_ == kPenLifted) {
        int new_kind = 0;
        if (list_.size() >= 2) {
            // The stroke is ended when it has grown past 500 or when dots are drawn; the next path
            // must then begin at an absolute point. Otherwise the two pieces share one stroke.
            const int s = (stroke_counter_ > 500.0 || line_type_ == 2) ? 1 : 0;
            new_kind = s == 1 ? 0 : 2;
            path_output(s);
        } else if (path_open_) {
            tpl("TrE^");
            path_open_ = false;
        } else if (image_open_) {
            tpl("PxE^");
            image_open_ = header_image_open_ = false;
        }
        list_.clear();
        list_.push_back({round_tenth(last_.x), round_tenth(last_.y)});
        kind_ = new_kind;
    } else if (path_open_) {
        // The path of an arc goes on.
        path_open_ = false;
        kind_ = 1;
        list_.clear();
        list_.push_back({round_tenth(last_.x), round_tenth(last_.y)});
    }
    if (list_.size() >= kListPoints) {
        const int s = (stroke_counter_ > 500.0 || line_type_ == 2) ? 1 : 0;
        const int new_kind = s == 1 ? 0 : 1;
        // The last point is copied first, because path_output empties the list. It becomes the
        // first point of the next piece, so the line stays connected.
        const Point end = list_.back();
        path_output(s);
        list_.clear();
        list_.push_back(end);
        kind_ = new_kind;
    }
    // An attribute change may have written the path out while the line was going on, so the
    // segment starts afresh at last_.
    if (list_.empty()) {
        list_.push_back({round_tenth(last_.x), round_tenth(last_.y)});
        kind_ = 0;
    }
    list_.push_back({round_tenth(current_.x), round_tenth(current_.y)});
    pen_ = kPenDrawing;
}

void PostScriptDriver::path_output(int s) {
    if (list_.empty()) return;
    const bool dots = line_type_ == 2;
    // Short solid segments are drawn at least as long as the line is wide.
    if (line_type_ == 1 && list_.size() == 2 && line_cap_ == 0 && (kind_ == 0 || kind_ == 2)) {
        Point& a = list_[0];
        Point& b = list_[1];
        const double w = written_width_ > 0.0 ? written_width_ : line_width_;
        // A segment of no length becomes a short horizontal one about its point: width 1.5 runs
        // from 0.7 to the left to 0.8 to the right. Without this a butt cap would leave nothing
        // visible.
        if (std::fabs(b.x - a.x) < 0.09 && std::fabs(b.y - a.y) < 0.09) {
            a.x = a.x - std::trunc(5.0 * w) / 10.0;
            b.x = a.x + std::trunc(10.0 * w) / 10.0;
            b.y = a.y;
        } else {
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            if (length < w) {
                const double dx = b.x - a.x;
                const double dy = b.y - a.y;
                // Half of the missing length is added at each end, in whole tenths: a step of 1
                // with width 3 gains 1 on both sides and becomes 3 long.
                const double mx = std::trunc(5.0 * dx * (w / length - 1.0)) / 10.0;
                const double my = std::trunc(5.0 * dy * (w / length - 1.0)) / 10.0;
                a.x -= mx;
                a.y -= my;
                b.x += mx;
                b.y += my;
            }
        }
    }
    if (kind_ == 0 || kind_ == 10) {
        real(list_[0].x, 1);
        real(list_[0].y, 1);
        tpl("TrS^");
    }
    const bool tr2 = dots && kind_ != 2 && kind_ != 10 && kind_ != 11;
    if (!tr2) {
        put(static_cast<char>('0' + s));
        put(' ');
    }
    // The steps go out last first, because PostScript takes operands from the top of its stack and
    // so meets the first step first. The points (0,0), (3,0), (3,4) give 0 4 3 0 and the count 2.
    for (std::size_t i = list_.size() - 1; i >= 1; --i) {
        real(list_[i].x - list_[i - 1].x, 1);
        real(list_[i].y - list_[i - 1].y, 1);
        break_beyond(63);
    }
    integer(static_cast<std::int64_t>(list_.size()) - 1);
    if (kind_ == 2) {
        break_beyond(60);
        // The move from the end of the previous piece to the start of this one. It needs list_end_
        // from the last call, so that member is renewed only further down.
        real(list_[0].x - list_end_.x, 1);
        real(list_[0].y - list_end_.y, 1);
        tpl("TrR^");
    } else if (kind_ == 10 || kind_ == 11) {
        tpl("TrP^");
    } else {
        tpl(tr2 ? "Tr2^" : "TrV^");
    }
    list_end_ = list_.back();
    stroke_counter_ += static_cast<double>(list_.size());
    list_.clear();
    // With s = 1 the stroke is complete: the counter starts again and the lifted pen makes the
    // next line begin a path of its own.
    if (s == 1) {
        kind_ = -1;
        stroke_counter_ = 0.0;
        pen_ = kPenLifted;
    }
}

// Must run before anything is written that does not belong to the open path or image. It closes
// what is open, be it a list, an arc's path or an image; the points of a fill stay in the list, as
// fill_end writes them.
void PostScriptDriver::end_open() {
    if (list_.size() >= 2 && fill_mode_ == 0) {
        path_output(1);
    } else if (path_open_) {
        tpl("TrE^");
        path_open_ = false;
        pen_ = kPenLifted;
    } else if (image_open_) {
        tpl("PxE^");
        image_open_ = header_image_open_ = false;
    }
}

void PostScriptDriver::arc(int d) {
    int new_path = 1;
    if (list_.size() >= 2) {
        // With the pen down the arc continues the line just collected, so that is written without
        // ending its stroke and new_path becomes 0. With the pen lifted the old path is finished
        // first.
        if (pen_ == kPenLifted) {
            path_output(1);
        } else {
            path_output(0);
            new_path = 0;
        }
    } else if (path_open_) {
        if (pen_ == kPenLifted) {
            tpl("TrE^");
        } else {
            new_path = 0;
        }
    } else if (image_open_) {
        tpl("PxE^");
        image_open_ = header_image_open_ = false;
    }
    // The arc runs from last_ to second_ about third_, so both helper points must have been given
    // before it.
    const Point c = third_;
    const Point s = last_;
    const Point e = second_;
    if (!(std::fabs(s.x - c.x) < 1.0 && std::fabs(s.y - c.y) < 1.0)) {
        const double r = std::hypot(s.x - c.x, s.y - c.y);
        const double a1 = direction(s.x - c.x, s.y - c.y);
        // An end within 2 units of the start means a full circle. Taken literally, the two nearly
        // equal angles would give almost no arc.
        const bool full = std::fabs(s.x - e.x) < 2.0 && std::fabs(s.y - e.y) < 2.0;
        const double a2 = full ? a1 + 360.0 : direction(e.x - c.x, e.y - c.y);
        const int dir = d == 0 ? 0 : 1;
        real(c.x, 1);
        real(c.y, 1);
        real(r, 1);
        real(a1, 1);
        real(a2, 1);
        put(static_cast<char>('0' + dir));
        put(' ');
        put(static_cast<char>('0' + new_path));
        tpl(" GcA^");
        // An arc counts as one point for every five degrees towards the length of the stroke, 72
        // for a full circle.
        stroke_counter_ += std::fabs(a2 - a1) / 5.0;
        if (full) {
            grow(c.x - r, c.y - r);
            grow(c.x + r, c.y + r);
        } else {
            grow(s.x, s.y);
            grow(e.x, e.y);
            // Axis points that lie on the arc in its direction.
            for (int axis = 0; axis < 4; ++axis) {
                const double a = 90.0 * axis;
                // The range is turned so that it always increases, and a wrap past 0 is lifted by
                // 360. From 300 to 60 becomes 300..420, and the axis at 0 is tested as 360 and
                // lies inside. Such points can reach further out than both ends.
                double from = dir == 0 ? a1 : a2;
                double to = dir == 0 ? a2 : a1;
                if (to < from) to += 360.0;
                double t = a;
                while (t < from) t += 360.0;
                if (t <= to) {
                    const double rad = a * std::numbers::pi / 180.0;
                    grow(c.x + r * std::cos(rad), c.y + r * std::sin(rad));
                }
            }
        }
    }
    last_ = second_;
    pen_ = kPenDrawing;
    path_open_ = true;
}

void PostScriptDriver::marker(int type) {
    end_open();
    // The type is written as a single digit, so values outside 0..8 are replaced by 0. The marker
    // stands at last_, the point reached before.
    put(static_cast<char>('0' + ((type > 8 || type < 0) ? 0 : type)));
    put(' ');
    real(marker_size_, 1);
    real(last_.x, 1);
    real(last_.y, 1);
    tpl("Mark^");
    pen_ = kPenLifted;
}

// ---------------------------------------------------------------------------
// Line attributes and colours
// ---------------------------------------------------------------------------

void PostScriptDriver::write_dash() {
    const int t = line_type_;
    const int was = written_line_type_;
    // Dots are drawn with round caps, code 1. The chosen cap is put back when the dots end, and
    // nothing needs writing when round caps are chosen anyway.
    if (line_cap_ != 1) {
        if (was == 2 && t != 2) {
            integer(line_cap_);
            tpl("SlC^");
        } else if (t == 2 && was != 2) {
            tpl("1 SlC^");
        }
    }
    if ((t == 1 || t == 2) && was > 2) tpl("Lt1^");
    if (t > 2) {
        // Type 6 is type 4 with half the dash length: at dash factor 1 it writes 4 and 15, where
        // type 4 writes 4 and 30.
        put(static_cast<char>('0' + (t == 6 ? 4 : t)));
        put(' ');
        integer(static_cast<std::int64_t>(dash_ * (t == 6 ? 15.0 : 30.0) + 0.5));
        tpl("Ldef^");
    }
    written_line_type_ = t;
    written_dash_ = dash_;
}

void PostScriptDriver::set_line_type(int type) {
    // The pending path was drawn with the type in force: it goes out before
    // the type changes (dots stay dots, a solid line stays solid).
    if (type != written_line_type_) end_open();
    line_type_ = type;
    if (line_type_ != written_line_type_) write_dash();
}

void PostScriptDriver::set_width(double w, bool any_change) {
    line_width_ = w;
    const double diff = std::fabs(w - written_width_);
    // Without any_change, differences up to 0.1 are not worth ending the path for. line_width_
    // then holds the wanted width and written_width_ the one in force, which path_output prefers.
    if (any_change ? diff > 0.0 : diff > 0.1) {
        end_open();
        real(w, 2);
        tpl("SlW^");
        written_width_ = w;
    }
}

int PostScriptDriver::grey_of(int index) const { return grey_[static_cast<std::size_t>(std::clamp(index, 0, 255))]; }

void PostScriptDriver::write_colour() {
    end_open();
    const auto i = static_cast<std::size_t>(std::clamp(colour_, 0, 255));
    if (colour_mode_) {
        real(rgb_[i][0] / 255.0, 2);
        real(rgb_[i][1] / 255.0, 2);
        real(rgb_[i][2] / 255.0, 2);
        tpl("RGB^");
    } else {
        // Brings the weighted sum to 0..1: pure red is 30 times 255, or 7650, and gives 0.3.
        real(grey_[i] / 25500.0, 3);
        tpl("Gv^");
    }
    written_colour_ = colour_;
}

void PostScriptDriver::set_colour(int index) {
    colour_ = (index > 255 || index < 0) ? 1 : index;
    if (colour_ != written_colour_) write_colour();
}

void PostScriptDriver::colour_table(const DriverInstruction& ins) {
    const int first = ins.word(2);
    if (first > 255 || first < 0) return;
    // Limited by the colours the instruction holds and by the end of the table. Eight words make
    // two entries, and from index 250 on at most six are taken.
    const int n = std::min((ins.word_count - 2) / 3, 256 - first);
    for (int i = 0; i < n; ++i) {
        const auto e = static_cast<std::size_t>(first + i);
        const int r = std::clamp(static_cast<int>(ins.word(3 + 3 * i)), 0, 255);
        const int g = std::clamp(static_cast<int>(ins.word(4 + 3 * i)), 0, 255);
        const int b = std::clamp(static_cast<int>(ins.word(5 + 3 * i)), 0, 255);
        rgb_[e] = {r, g, b};
        grey_[e] = 30 * r + 59 * g + 11 * b;
    }
    // If the colour in force was redefined, it is written again, since the file holds its old
    // value. User patterns are marked unwritten below because their data was made from the old
    // table.
    if (written_colour_ >= first && written_colour_ < first + n) {
        write_colour();
        flush();
    }
    user_written_.fill(false);
}

void PostScriptDriver::picture_begin() {
    if (!transform_valid_) recompute();
    // A path still pending goes out with its own type before any setting
    // of the new picture is written.
    if (written_colour_ != 1 || written_line_type_ != 1 || written_width_ != 1.5) end_open();
    // Each picture starts from the same defaults, and only those that differ from what the file
    // already says are written.
    line_type_ = 1;
    line_width_ = 1.5;
    dash_ = 1.0;
    colour_ = 1;
    if (written_colour_ != 1) write_colour();
    if (written_line_type_ != 1) write_dash();
    if (line_width_ != written_width_) {
        end_open();
        real(line_width_, 2);
        tpl("SlW^");
        written_width_ = line_width_;
    }
    kind_ = -1;
    stroke_counter_ = 0.0;
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

void PostScriptDriver::define_font() {
    const int f = font_;
    if (f == 7 || f == 15 || f == 16) {
        // An outline font is made from its base, so the base must be defined in the file first. It
        // is then marked written and not defined again when used by itself.
        const int base = f == 7 ? 4 : f == 15 ? 11 : 12;
        if (!font_written_[static_cast<std::size_t>(base)]) {
            put(kFontEntry[base]);
            integer(base);
            put("Cfont ");
            font_written_[static_cast<std::size_t>(base)] = true;
        }
        put(kFontEntry[f].substr(0, 5));
        integer(f);
        integer(base);
        tpl("MfO^");
    } else if (f <= 17) {
        put(kFontEntry[f]);
        integer(f);
        tpl("Cfont^");
    }
    font_written_[static_cast<std::size_t>(f)] = true;
}

void PostScriptDriver::text(const DriverInstruction& ins) {
    const int n = command_count(ins.command());
    std::vector<int> codes;
    for (int k = 0; k < n; ++k) {
        const int wi = 2 + k / 2;
        if (wi > ins.word_count || wi > kInstructionWords) break;
        const std::int32_t word = ins.word(wi);
        // Two characters to a word, high byte first: 0x4142 gives 0x41 and then 0x42. The test
        // above stops at the words really present when the count claims more.
        codes.push_back(k % 2 == 0 ? (word >> 8) & 255 : word & 255);
    }
    end_open();
    bool changed = false;
    if (!font_written_[static_cast<std::size_t>(font_)]) {
        define_font();
        changed = true;
    } else {
        changed = font_ != last_font_;
    }
    // The text box: b runs along the base line from last_ to second_, u goes up from last_ to
    // third_.
    const Point b{second_.x - last_.x, second_.y - last_.y};
    const Point u{third_.x - last_.x, third_.y - last_.y};
    const double length = std::hypot(b.x, b.y);
    const auto count = static_cast<double>(std::max<std::size_t>(codes.size(), 1));
    const double q = length / count;
    const double w = q * width_ratio_;
    // The cross product over the base length is the height of the box at right angles to the base
    // line, so a slanted box does not make the characters taller.
    const double cross = b.x * u.y - b.y * u.x;
    const double h = length > 0.0 ? cross / length * height_ratio_ : 0.0;
    const double angle = direction(b.x, b.y);
    // Characters below one unit in width or height are not written, but the position and the
    // bounding box below still move on as if they were.
    if (!codes.empty() && w >= 1.0 && h >= 1.0) {
        // The slant of the characters: 0 for an upright box, 1 for u = (50,50) on b = (100,0).
        // cross cannot be 0 here, because h is at least 1.
        const double k = (u.x * b.x + u.y * b.y) / cross;
        const auto slot = static_cast<std::size_t>(font_);
        const double f1 = kF1[slot];
        const double f2 = kF2[slot];
        // The font matrix is written again only when font, size or slant has changed noticeably,
        // so a run of equal texts shares one setting.
        if (changed || std::fabs(w - last_w_) >= 0.1 || std::fabs(h - last_h_) >= 0.1 ||
            std::fabs(k - last_k_) >= 0.01) {
            last_w_ = w;
            last_h_ = h;
            last_k_ = k;
            last_font_ = font_;
            if (font_ >= 18) {
                put(kFontEntry[slot]);
                put("findfont ");
            }
            put("[");
            real(w * f1 / 0.7, 2);
            put("0 ");
            real(h * f1 * k, 2);
            real(h * f1, 2);
            put("0 0] ");
            if (font_ <= 17) {
                integer(font_);
                tpl("Sfont^");
            } else {
                tpl("makefont setfont^");
            }
        }
        const bool spaced = std::fabs(width_ratio_ - 0.7) > 0.01;
        // The extra room after each character. It is positive when the characters are narrower
        // than the ratio 0.7 and negative when they are wider, so the text still fills its base
        // line.
        const double e = q * f1 * (0.7 - width_ratio_) * f2;
        if (spaced) real(e, 2);
        break_beyond(60 - static_cast<int>(codes.size()));
        put("(");
        const bool national = font_ <= 17 && language_ >= 2 && language_ <= 11;
        for (int c : codes) {
            if (column_ > 70) {
                // In a PostScript string a backslash at the end of a line joins it with the next,
                // so the break adds nothing to the text.
                put('\\');
                put('\n');
            }
            std::string_view replacement;
            if (national) {
                for (int i = 0; i < 12; ++i) {
                    if (c == static_cast<unsigned char>(kNational[i])) {
                        replacement = kReplacement[language_ - 2][i];
                        break;
                    }
                }
            }
            if (!replacement.empty()) {
                put('\\');
                put(replacement);
            } else if (c >= 128 || c < 32) {
                put('\\');
                // Codes outside 32..127 go out as three octal digits: 200 becomes 310. Brackets
                // and the backslash are escaped further down, since they would otherwise end the
                // string or change its meaning.
                put(static_cast<char>('0' + ((c >> 6) & 7)));
                put(static_cast<char>('0' + ((c >> 3) & 7)));
                put(static_cast<char>('0' + (c & 7)));
            } else {
                if (c == '(' || c == ')' || c == '\\') put('\\');
                put(static_cast<char>(c));
            }
        }
        put(") ");
        break_beyond(44);
        const char* const kind = spaced ? "a" : "t";
        // Text that directly follows text goes on where the last one ended, so only the turn from
        // the previous angle and that angle are written. A move in between lifts the pen and leads
        // to the other branch.
        if (pen_ == kPenAfterText) {
            real(angle - previous_angle_, 2);
            real(previous_angle_, 2);
            tpl(std::string("G") + kind + "x2^");
        } else {
            real(angle, 1);
            if (alignment_ != 0.0) {
                if (spaced) real(e * (count - 1.0), 1);
                real(alignment_, 2);
                // The gap behind the last character does not count. Ten characters on a base of
                // 100 with ratio 0.7 cover 97, and alignment 0.5 puts the reference point at 48.5.
                const double f = (length - q + w) / length * alignment_;
                real(last_.x + b.x * f, 1);
                real(last_.y + b.y * f, 1);
                tpl(std::string("G") + kind + "xJ^");
            } else {
                real(last_.x, 1);
                real(last_.y, 1);
                tpl(std::string("G") + (spaced ? "aX^" : "tX^"));
            }
        }
    }
    grow(second_.x, second_.y);
    grow(third_.x, third_.y);
    // The fourth corner of the box; the first, last_, was counted when its point arrived.
    grow(second_.x + u.x, second_.y + u.y);
    // Aligned text does not leave the position at its end, so the next text must be placed anew.
    pen_ = alignment_ != 0.0 ? kPenLifted : kPenAfterText;
    last_ = second_;
    previous_angle_ = angle;
}

// ---------------------------------------------------------------------------
// Fills and user patterns
// ---------------------------------------------------------------------------

void PostScriptDriver::fill_begin(int s) {
    int mode = 0;
    if (s == 1 || (s >= 3 && s <= 7)) {
        mode = s;
    } else if (s >= 128) {
        // The bank adds 128 patterns each. Bank 1 with style 130 gives 258, pattern 131, which
        // exists in colour mode but not among the 24 grey ones. An unknown style leaves fill_mode_
        // at 0, so the points that follow are drawn as lines.
        mode = pattern_bank_ * 128 + s;
        if (mode - 127 > pattern_count_) mode = 0;
    }
    if (mode == 0) return;
    end_open();
    list_.clear();
    kind_ = 10;
    fill_mode_ = mode;
    // The pattern's definition goes out now, because it could not be written in the middle of the
    // outline.
    if (mode >= 3 && mode <= 7 && !user_written_[static_cast<std::size_t>(mode - 2)]) {
        write_user_pattern(mode - 2);
        user_written_[static_cast<std::size_t>(mode - 2)] = true;
    }
    fill_min_x_ = fill_min_y_ = 10.0 * p_;
    fill_max_x_ = fill_max_y_ = 0.0;
}

void PostScriptDriver::fill_end() {
    // Fewer than three points enclose no area and are dropped. Kind 11 is the exception: earlier
    // parts of that outline are already in the file and must be finished.
    if (list_.size() > 2 || kind_ == 11) {
        if (fill_mode_ == 1) {
            path_output(1);
        } else {
            path_output(0);
            put("ClP ");
            if (fill_mode_ >= 128) {
                const int k = fill_mode_ - 128;
                const double t = 8.0 * pixel_size_;
                // The corner is moved down to a multiple of the tile, so patterns in neighbouring
                // areas line up. With tiles of 16 units and a left edge of 100 it is 96, and a
                // right edge of 150 needs 4 tiles.
                const double x0 = std::trunc(fill_min_x_ / t) * t;
                const double y0 = std::trunc(fill_min_y_ / t) * t;
                integer(static_cast<std::int64_t>((fill_max_x_ - x0 + 1.0) / t) + 1);
                real(x0, 1);
                real(y0, 1);
                if (colour_mode_) {
                    const int pattern = k % 24;
                    const auto [c1, c2] = colour_pair(k / 24);
                    // One pattern number for red, green and blue in turn: 24 if neither colour of
                    // the pair has the component, 25 if both have it, the pattern if only c2 has
                    // it, and its counterpart 12 places away if only c1 has it. For k = 50,
                    // pattern 2 with pair (2,1), this writes 14 24 24.
                    for (int bit : {1, 2, 4}) {
                        const bool in1 = (kColourBits[c1] & bit) != 0;
                        const bool in2 = (kColourBits[c2] & bit) != 0;
                        int plane = 24;
                        if (in1 && in2) {
                            plane = 25;
                        } else if (in2) {
                            plane = pattern;
                        } else if (in1) {
                            plane = pattern < 12 ? pattern + 12 : pattern - 12;
                        }
                        integer(plane);
                    }
                } else {
                    integer(k);
                }
                integer(static_cast<std::int64_t>((fill_max_y_ - y0 + 1.0) / pixel_size_) + 1);
                tpl("Fpdf^");
            } else {
                const int q = fill_mode_ - 2;
                const UserPattern& up = user_[static_cast<std::size_t>(q)];
                const double tw = std::max(up.width, 1) * pixel_size_;
                const double th = std::max(up.height, 1) * pixel_size_;
                const double x0 = std::trunc(fill_min_x_ / tw) * tw;
                // User patterns are laid from the top, so this is the tile edge above the area:
                // with tiles 16 high and an upper edge of 100 it is 112. The lower bound of 1 on
                // the tile size covers a pattern that was never received.
                const double y0 = std::trunc(fill_max_y_ / th + 1.0) * th;
                integer(static_cast<std::int64_t>((fill_max_x_ - x0 + 1.0) / tw) + 1);
                real(x0, 1);
                real(y0, 1);
                integer(q - 1);
                integer(up.width);
                integer(static_cast<std::int64_t>((y0 - fill_min_y_) / pixel_size_) + 1);
                tpl("Fudf^");
            }
        }
    }
    fill_mode_ = 0;
    list_.clear();
    kind_ = -1;
    pen_ = kPenLifted;
}

void PostScriptDriver::write_user_pattern(int q) {
    const UserPattern& up = user_[static_cast<std::size_t>(q)];
    put(static_cast<char>('0' + (q - 1)));
    put(" <");
    pixel_data(up.cells);
    put("> ");
    integer(static_cast<std::int64_t>(up.cells.size()));
    tpl("UdP^");
}

void PostScriptDriver::user_pattern(const DriverInstruction& ins) {
    // The kernel's pattern index 3..10 is user pattern 1..8 (fill styles 3..7
    // use patterns 1..5).
    const int p1 = ins.word(2);
    // Index 5 begins pattern 3 and 261 continues it. A continuation is taken only for the pattern
    // being received; one for another pattern also stops the reception.
    const int m = p1 % 256 - 2;
    if (p1 < 256 || user_receiving_ != m) {
        // A pattern begins; index + 256 marks the instructions that continue it.
        user_receiving_ = -1;
        if (p1 >= 256 || m < 1 || m > 7) return;
        UserPattern& up = user_[static_cast<std::size_t>(m)];
        up.width = std::clamp(static_cast<int>(ins.word(3)), 1, 1024);
        // The height is limited so that the pattern has at most 1024 cells: a width of 100 allows
        // 10 rows.
        up.height = std::clamp(static_cast<int>(ins.word(4)), 1, 1024 / up.width);
        up.cells.clear();
        user_written_[static_cast<std::size_t>(m)] = false;
        user_receiving_ = m;
    }
    UserPattern& up = user_[static_cast<std::size_t>(m)];
    // Cells start at word 5 in continuations too. Those beyond 1024 are dropped.
    for (int k = 5; k <= ins.word_count && up.cells.size() < 1024; ++k) {
        const int c = ins.word(k);
        up.cells.push_back(c >= 256 ? 1 : c);
    }
}

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

void PostScriptDriver::pixel_data(std::span<const int> colours) {
    std::string s;
    auto out = [&](int v) {
        hex_byte(s, v);
        put(s);
        s.clear();
        image_bytes_ += 1;
    };
    // Bytes below 128 are grey values, and 128 + n repeats the last value n times. The greys 5, 5,
    // 5, 7 give 05 82 07. A run is cut at 127, the most one byte can say.
    if (!colour_mode_) {
        int last = -1;
        int counted = 0;
        for (int c : colours) {
            const int v = std::clamp(grey_of(c) / 200, 0, 127);
            if (v == last) {
                if (++counted == 127) {
                    out(255);
                    counted = 0;
                }
            } else {
                if (counted > 0) out(128 + counted);
                counted = 0;
                out(v);
                last = v;
            }
            break_beyond(70);
        }
        if (counted > 0) out(128 + counted);
        return;
    }
    // In colour the three components are interleaved, and each has runs of its own. Three white
    // pixels give 7f 7f 7f for the first and 82 82 82 for the other two together.
    std::array<int, 3> last{-1, -1, -1};
    std::array<int, 3> pending{0, 0, 0};  // pixels still covered by a run
    const std::size_t n = colours.size();
    auto component = [&](std::size_t i, int k) {
        const auto& rgb = rgb_[static_cast<std::size_t>(std::clamp(colours[i], 0, 255))];
        return rgb[static_cast<std::size_t>(k)] / 2;
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            auto& left = pending[static_cast<std::size_t>(k)];
            if (left > 0) {
                --left;
                continue;
            }
            const int v = component(i, k);
            if (v != last[static_cast<std::size_t>(k)]) {
                out(v);
                last[static_cast<std::size_t>(k)] = v;
            } else {
                // The run is counted ahead from this pixel and includes it, so left is one less.
                // While left lasts, this component writes nothing and the others go on
                // independently.
                int run = 1;
                while (run < 127 && i + static_cast<std::size_t>(run) < n && component(i + static_cast<std::size_t>(run), k) == v) ++run;
                out(128 + run);
                left = run - 1;
            }
        }
        break_beyond(70);
    }
}

void PostScriptDriver::pixel_row(const DriverInstruction& ins) {
    const int x = ins.word(2);
    const int y = ins.word(3);
    if (x < 0) return;
    std::vector<int> colours;
    for (int k = 4; k <= ins.word_count; ++k) colours.push_back(ins.word(k));
    if (header_image_open_) {
        // A row of such an image may arrive in several instructions. The string opens with the
        // first and closes when the full row length has been reached.
        if (header_row_done_ == 0) put("<");
        pixel_data(colours);
        header_row_done_ += static_cast<int>(colours.size());
        if (header_row_done_ >= header_row_length_) {
            put(">");
            tpl(" PhP^");
            header_row_done_ = 0;
        }
        return;
    }
    if (!image_open_) {
        end_open();
        tpl("PsS^");
        image_open_ = true;
        image_bytes_ = 0;
    } else if (image_bytes_ > 10000) {
        // A long image is closed and reopened after 10000 bytes; the rows carry their own
        // positions, so the cut does not show.
        tpl("PxE PsS^");
        image_bytes_ = 0;
    }
    real(x * pixel_size_, 1);
    real(y * pixel_size_, 1);
    put("<");
    pixel_data(colours);
    put("> ");
    integer(static_cast<std::int64_t>(colours.size()));
    tpl("PxW^");
    pen_ = kPenLifted;
    // Pixel numbers count from the lower left, and the row covers one pixel in height, so the box
    // takes in both of its corners.
    grow(x * pixel_size_, y * pixel_size_);
    grow((x + static_cast<double>(colours.size())) * pixel_size_, (y + 1) * pixel_size_);
}

void PostScriptDriver::header_image(const DriverInstruction& ins) {
    end_open();
    const int p1 = ins.word(2);
    const int p2 = ins.word(3);
    const int p3 = ins.word(4);
    const int p4 = ins.word(5);
    const int p5 = ins.word(6);
    const int p6 = ins.word(7);
    header_image_open_ = true;
    // Both flags are set: image_open_ lets end_open close the image like any other, while
    // header_image_open_ sends the rows down their own branch of pixel_row. They are set after
    // end_open, which would clear them.
    image_open_ = true;
    header_row_length_ = std::max(p3, 1);
    header_row_done_ = 0;
    const double w = static_cast<double>(p5) * p3 * pixel_size_;
    const double h = p6 * pixel_size_;
    const auto x = static_cast<std::int64_t>(p1 * pixel_size_ + 0.5);
    // The lower edge of the topmost row. With pixel size 2, p2 = 10, p4 = 3 and p6 = 4 a row is 8
    // units high and y is 36, while the image reaches up to 44.
    const auto y = static_cast<std::int64_t>(p4 * h + p2 * pixel_size_ - h + 0.5);
    real(w, 3);
    real(h, 3);
    integer(x);
    integer(y);
    integer(header_row_length_);
    tpl("PhS^");
    grow(static_cast<double>(x), p2 * pixel_size_);
    grow(static_cast<double>(x) + w, p4 * h + p2 * pixel_size_);
}

}  // namespace brx::graphics
