// The HP-GL pen plotter driver: the plotter models, the open dialogue, the
// replies read with a time limit, and the commands each instruction becomes
// (see internal/hpgl.h for what holds).
#include "graphics/drivers/internal/hpgl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace brx::graphics {

namespace {

constexpr char kEsc = '\x1b';
// Ends each label. The open dialogue declares it to the plotter with DT, so marker() and text()
// must use the same character.
constexpr char kLabelEnd = '\x07';

std::string integer(long v) { return integer_text(v); }

// Character sets by language 1..11, for plotters with the extended sets
// and for the others.
constexpr int kCharsetExtended[11] = {0, 32, 30, 33, 34, 35, 36, 37, 38, 39, 31};
constexpr int kCharsetPlain[11] = {0, 3, 3, 2, 2, 0, 2, 4, 4, 3, 2};

// Replacements of the codes 39 64 91 92 93 94 96 123 124 125 126 in the
// character sets 2..4, by language (one or two plotter characters).
constexpr int kReplaced[11] = {39, 64, 91, 92, 93, 94, 96, 123, 124, 125, 126};
// One replacement; a == 0 means there is none and the code goes out unchanged, which is how the
// empty rows of the table work.
struct Repl {
    int a;
    int b;  // 0: one character
};
// Rows go by language, columns in the order of kReplaced. Language 3 and code 91 (third column)
// give 65 and 123, so two characters are sent for one.
constexpr Repl kReplacement[12][11] = {
    {},  // language 0 (unused)
    {},  // language 1: none
    {{39, 0}, {64, 0}, {92, 0}, {91, 0}, {65, 124}, {32, 0}, {96, 0}, {94, 0}, {93, 0}, {97, 126}, {32, 0}},
    {{39, 0}, {64, 0}, {65, 123}, {79, 123}, {65, 124}, {32, 0}, {96, 0}, {97, 125}, {111, 125}, {97, 126}, {32, 0}},
    {{126, 0}, {64, 0}, {65, 123}, {79, 123}, {85, 123}, {32, 94}, {32, 96}, {97, 125}, {111, 125}, {117, 125}, {32, 0}},
    {{126, 0}, {97, 96}, {32, 124}, {92, 0}, {32, 0}, {32, 94}, {32, 96}, {101, 39}, {117, 96}, {101, 96}, {32, 125}},
    {},  // language 6: none
    {{126, 0}, {64, 0}, {32, 124}, {92, 0}, {101, 39}, {32, 94}, {117, 96}, {97, 96}, {111, 96}, {101, 96}, {105, 96}},
    {{32, 39}, {64, 0}, {92, 0}, {78, 124}, {35, 0}, {32, 94}, {96, 0}, {32, 0}, {110, 126}, {99, 0}, {32, 126}},
    {{32, 39}, {64, 0}, {65, 124}, {67, 0}, {79, 124}, {32, 94}, {96, 0}, {97, 126}, {99, 0}, {111, 126}, {32, 0}},
    {{39, 0}, {64, 0}, {65, 123}, {79, 123}, {65, 124}, {32, 0}, {96, 0}, {97, 125}, {111, 125}, {97, 126}, {32, 0}},
    {{126, 0}, {69, 0}, {65, 123}, {79, 123}, {65, 124}, {85, 123}, {101, 39}, {97, 125}, {111, 125}, {97, 124}, {117, 125}},
};

// The letter that marker() labels with for types 0 to 14 after switching to the alternate
// character set.
constexpr char kSymbols[15] = {'O', 'C', 'H', 'D', 'E', 'A', 'F', 'B', 'L', 'G', 'I', 'J', 'K', 'N', 'M'};

}  // namespace

// Takes the leading integer of each comma-separated field. After a number, any character but a
// digit or comma closes the field until the next comma: "12.5,-3" gives 12 and -3. A field without
// digits adds nothing, so callers must check how many numbers came back.
std::vector<int> hpgl_reply_numbers(std::string_view line) {
    std::vector<int> numbers;
    bool in_number = false;
    bool negative = false;
    bool ended = false;  // a number was ended by a character other than a comma
    long value = 0;
    auto finish = [&] {
        if (in_number) numbers.push_back(static_cast<int>(negative ? -value : value));
        in_number = negative = false;
        value = 0;
    };
    for (char raw : line) {
        // Drops the top bit, so characters sent with a parity bit still compare as plain digits.
        const char c = static_cast<char>(raw & 127);
        if (c >= '0' && c <= '9') {
            if (ended) continue;
            in_number = true;
            // The cap keeps a long run of digits within the range of int.
            value = std::min(value * 10 + (c - '0'), 999999999L);
        } else if (c == '-' && !in_number && !ended) {
            negative = true;
        } else if (c == ',') {
            finish();
            ended = false;
        } else if (c == ' ' && !in_number) {
            // blanks before a number
        } else {
            finish();
            ended = true;
        }
    }
    finish();
    return numbers;
}

// Each stroke is one number: 64 for pen down, plus 8 times the column, plus the row, on a grid of
// 0 to 4. So 75 = 64 + 8 + 3 draws to column 1, row 3, and 9 moves to column 1, row 1.
// stroke_marker() decodes them. Type 8 is types 3 and 4 on top of each other; types out of range
// become 0.
std::vector<int> hpgl_marker_strokes(int type) {
    static const std::vector<int> kCodes[8] = {
        {9, 75, 91, 89, 73},         {0, 96, 84, 64},  {16, 100, 68, 80}, {16, 84, 2, 98},
        {0, 100, 4, 96},             {0, 96, 100, 68, 64}, {16, 98, 84, 66, 80},
        {8, 88, 97, 99, 92, 76, 67, 65, 72},
    };
    if (type == 8) {
        std::vector<int> both = kCodes[3];
        both.insert(both.end(), kCodes[4].begin(), kCodes[4].end());
        return both;
    }
    if (type < 0 || type > 8) type = 0;
    return kCodes[type];
}

// ---------------------------------------------------------------------------
// Entry and controls
// ---------------------------------------------------------------------------

void HpglDriver::entry(int operation) {
    switch (operation) {
    case kOpExecute: execute(driver_instruction()); break;
    case kOpControl: control(driver_control(), driver_instruction()); break;
    case kOpTerminate: terminate(); break;
    default: break;
    }
}

// Runs one control request. The methods below it only raise failed_; it is turned into status_ at
// the end and stays there until a status request reads and clears it.
void HpglDriver::control(DriverControl& ctl, DriverInstruction& ins) {
    switch (ctl.code()) {
    case kCtlOpen: open(ctl); break;
    case kCtlDescribe:
        if (open_) describe(ctl, ins);
        break;
    case kCtlStatus:
        ctl.answer = status_;
        status_ = 0;
        break;
    case kCtlEventWait:
        if (open_) event_wait(ctl, ins);
        break;
    case kCtlFlush:
        flush();
        break;
    case kCtlFetch:
        if (open_) fetch(ctl, ins);
        break;
    case kCtlSend:
        if (open_) send(ctl, ins);
        break;
    default: break;
    }
    if (failed_) {
        failed_ = false;
        status_ = error_code(23, 3);
    }
}

// Sets the answers, picks the model, resets the whole drawing state, opens the plot file or the
// port and holds the opening dialogue. open_ becomes true before the dialogue and is taken back if
// an expected reply does not come.
void HpglDriver::open(DriverControl& ctl) {
    ctl.arg(3) = kStoreNothing;
    ctl.arg(4) = 1;
    ctl.arg(5) = 1;
    // Option k lies in argument 5 + k, so the switch for direct mode, option 3, is argument 8.
    auto option = [&](int k) { return ctl.arg(5 + k); };
    if (open_) terminate();

    // Argument 2 packs the device type times 256 plus the language: 1025 is type 4 with language
    // 1. The language is taken from the low byte further down.
    type_code_ = ctl.arg(2) / 256;
    switch (type_code_) {
    case kTypeHpgl04: model_ = 7475; pens_ = 6; break;
    case kTypeHpgl09: model_ = 7470; pens_ = 2; break;
    case kTypeHpgl18: model_ = 7580; pens_ = 8; break;
    case kTypeHpgl80: model_ = 7550; pens_ = 8; break;
    case kTypeHpgl83: model_ = 7440; pens_ = 8; break;
    default: model_ = 0; pens_ = 0; break;
    }
    direct_ = option(3) != 0;
    arc_option_ = false;
    auto_feed_ = false;
    paper_code_ = 0;
    option6_ = option(6);
    if (direct_) {
        if (type_code_ == kTypeHpgl83) arc_option_ = option(4) == 1;
        if (type_code_ == kTypeHpgl80 || type_code_ == kTypeHpgl04) paper_code_ = std::clamp(static_cast<int>(option(4)), 3, 4);
        if (type_code_ == kTypeHpgl18) {
            paper_code_ = option(4) < 0 ? 1 : option(4);
            // Option 5 chooses the model within this type. 7586 and 9001 feed paper by themselves;
            // -7586 stands for the same model 7586 without the feed.
            switch (option(5)) {
            case -7586: model_ = 7586; break;
            case 7586:
            case 9001:
                model_ = option(5);
                auto_feed_ = true;
                break;
            case 7580:
            case 7585: model_ = option(5); break;
            default: model_ = 7580; break;
            }
            if (model_ == 7580 && paper_code_ == 0) paper_code_ = 1;
        }
    }
    const DeviceOptions& options = GETDOP();
    // Limit in seconds for one reply and for each polling loop; 10 unless the device's first real
    // option is positive.
    reply_limit_ = options.reals[0] > 0.0F ? options.reals[0] : 10.0;

    plotter_on_ = false;
    pen_down_ = false;
    coord_mode_ = 1;
    plotter_ = last_ = second_ = third_ = IPoint{};
    pending_move_ = false;
    picture_open_ = false;
    current_pen_ = 0;
    requested_pen_ = 1;
    pen_change_ = false;
    paper_change_ = old() && model_ != 0;  // old plotters start with a change of paper
    hand_pen_ = false;
    line_type_ = 1;
    dash_factor_ = 1.0;
    // From here on, the remembered settings start at values an ordinary request does not match, so
    // the first use of each writes its command. The slant is the exception: it starts at 0, and
    // upright text writes no SL.
    written_line_type_.clear();
    language_ = ctl.arg(2) & 255;
    written_charset_ = -1;
    width_ratio_ = 0.67;
    height_ratio_ = 1.0;
    marker_size_ = 80.0;
    alternate_set_ = false;
    si_w_ = si_h_ = -1.0;
    di_x_ = di_y_ = -1e9;
    es_x_ = es_y_ = -1e9;
    sl_ = 0.0;
    marker_si_ = -1.0;
    direction_set_ = false;
    // With these values recompute() maps 0 to the origin and 1 to the origin plus e_, the unit
    // square onto the plotting square.
    window_ = {1.0, 0.5, 1.0, 0.5};
    viewport_ = {1.0, 0.5, 1.0, 0.5};
    transform_valid_ = false;
    failed_ = false;

    status_ = direct_ ? file_.create("Name of file where the HP-GL plot is to be stored:")
                      : file_.open_device("Name of the plotter's port:");
    if (status_ != 0) return;
    open_ = true;

    // The open dialogue.
    plotter_on();
    put(std::string{kEsc} + ".I30;;17:");
    flush();
    // Each part is flushed before its pause, so that the time counts from when the plotter was
    // sent the characters. Direct mode skips the pauses.
    wait(500);
    put(std::string{kEsc} + ".N;19;:" + kEsc + ".M;0;10:");
    flush();
    wait(500);
    if (model_ == 7550 && !direct_) {
        put(std::string{kEsc} + ".T;;;;1000:" + kEsc + ".L");
        flush();
        std::string line;
        if (!read_reply(line)) failed_ = true;
    }
    put("DF");
    if (model_ >= 7550) put("AP7CA5");
    put(std::string("DT") + kLabelEnd + "VS;");
    bool ok = !failed_;
    if (model_ == 7440 || model_ == 7470) {
        if (model_ == 7440 && !direct_ && ok) {
            put("OO;");
            flush();
            std::string line;
            ok = read_reply(line);
            // The ninth character of the reply tells whether this plotter can draw arcs. In direct
            // mode nobody answers, and option 4 has decided it above.
            if (ok && line.size() >= 9 && line[8] == '1') arc_option_ = true;
        }
        // These two models are not asked for their limits; a fixed square of 7649 units is used.
        e_ = 7649.0;
        origin_x_ = origin_y_ = 0;
        p1x_ = p1y_ = 0;
        p2x_ = p2y_ = 7649;
        pattern_factor_ = option6_ == 0 ? 1.623 : 2.0;
    } else if (model_ == 7550) {
        if (ok) {
            put("CV0;");
            ok = read_limits();
        }
    } else if (model_ >= 7580 && !direct_) {
        if (ok) {
            put(std::string{kEsc} + ".O");
            flush();
            int status = 0;
            ok = read_status(status);
            // Bit 0 of the status means that the limits can be read now. Otherwise a paper change
            // is left pending with placeholder limits, and do_paper_change() reads the real ones
            // later.
            if (ok && (status & 1) != 0) {
                auto_feed_ = true;
                ok = read_limits();
            } else if (ok) {
                auto_feed_ = false;
                paper_change_ = true;
                set_limits(-10, -10, 10, 10);
            }
        }
    } else if (ok) {
        ok = read_limits();
    }
    flush();
    if (!ok || failed_) {
        // The plotter did not answer in time: the device cannot be used.
        failed_ = false;
        // failed_ has to be cleared before this, or control() would overwrite this status with its
        // own error code. The file is closed directly, so terminate() sends no closing commands to
        // a plotter that does not answer.
        status_ = kErrDeviceUnusable;
        (void)file_.close();
        open_ = false;
    }
}

// Reports the device's abilities and sizes. A pending paper change comes first on newer models,
// because the sizes are worked out from the limits of the sheet.
void HpglDriver::describe(DriverControl& ctl, DriverInstruction& ins) {
    if (model_ >= 7550 && paper_change_) {
        plotter_on();
        const bool keep_pen = pen_change_;
        do_paper_change();
        pen_change_ = keep_pen;
    }
    // Must agree with arc(), which draws nothing on these same models.
    const int arcs = (model_ == 7470 || (model_ == 7440 && !arc_option_)) ? 0 : 1;
    const int integers[24] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 33, 1, arcs, 1, 0, pens_, 0, 0, 0, 0, 0, 0};
    // The caller passes in how many values it wants; the clamp keeps the count within the table,
    // and the same is done for the reals below.
    const int n = std::clamp(static_cast<int>(ctl.answer), 0, 24);
    for (int k = 1; k <= n; ++k) ins.word(k) = integers[k - 1];
    double reals[6] = {1.424, 1.0, 10000.0, 0.19125, 0.0001307, 0.6};
    if (model_ > 7470) {
        // Width and height in units of the shorter side: limits of 16158 by 11040 give e_ = 11040
        // and the sizes 1.46 and 1.0. The fixed values above serve the models with the 7649
        // square, where 1 / 7649 is 0.0001307.
        reals[0] = static_cast<double>(p2x_ - p1x_) / e_;
        reals[1] = static_cast<double>(p2y_ - p1y_) / e_;
        reals[3] = e_ * (model_ == 7475 ? 0.000024875622 : 0.000025);
        reals[4] = 1.0 / e_;
    }
    const int m = std::clamp(static_cast<int>(ctl.arg(2)), 0, 6);
    for (int k = 1; k <= m; ++k) ins.set_transfer_real(k, static_cast<float>(reals[k - 1]));
}

// Waits for a point from the operator if tool 513 is among those offered. Argument 2 returns the
// tool's position in the list, 0 when there was nothing to wait for, or -1 when no point came.
void HpglDriver::event_wait(DriverControl& ctl, DriverInstruction& ins) {
    ctl.arg(2) = 0;
    if (direct_) return;
    const int tools = std::clamp(static_cast<int>(ctl.arg(1)), 0, kTransferIntegers);
    for (int k = 1; k <= tools; ++k) {
        if (ins.word(k) != 513) continue;
        plotter_on();
        carry_out_changes();
        if (digitise()) {
            ctl.arg(2) = k;
        } else {
            ctl.arg(2) = -1;  // no point came in time
            // Cleared so that control() does not report a wait without a point as a device error.
            failed_ = false;
        }
        // The pen may have been moved at the plotter, so plotter_ is no base for relative
        // coordinates and the next point must be absolute.
        coord_mode_ = 1;
        return;
    }
}

void HpglDriver::fetch(DriverControl& ctl, DriverInstruction& ins) {
    if (ctl.answer == 513) {
        ins.word(1) = digit_pen_;
        // Takes the origin off and divides by e_, giving the point in units of the plotting
        // square: 7649 with e_ = 7649 and origin 0 returns 1.0. The values are those digitise()
        // stored last.
        ins.set_transfer_real(1, static_cast<float>(static_cast<double>(digit_x_ - origin_x_) / e_));
        ins.set_transfer_real(2, static_cast<float>(static_cast<double>(digit_y_ - origin_y_) / e_));
    } else if (ctl.answer == 2325 && ctl.arg(1) > 0) {
        std::string line;
        if (!read_reply(line)) {
            failed_ = true;
            line.clear();
        }
        // Bounded by what the caller asked for, the length of the reply and the size of the
        // transfer area. After a failed read the line is empty and no word is written.
        const int n = std::min({static_cast<int>(ctl.arg(1)), static_cast<int>(line.size()), kTransferIntegers});
        for (int k = 1; k <= n; ++k) ins.word(k) = static_cast<unsigned char>(line[static_cast<std::size_t>(k - 1)]);
    }
}

void HpglDriver::send(DriverControl& ctl, DriverInstruction& ins) {
    if (ctl.answer == 2316) {
        plotter_on();
        if (ctl.arg(3) > 0) put("VS" + integer(static_cast<long>(ins.transfer_real(1))));
        if (model_ >= 7550 && ctl.arg(3) > 1) put("AS" + integer(static_cast<long>(ins.transfer_real(2))));
        put(";");
    } else if (ctl.answer == 2324 && ctl.arg(1) > 0) {
        plotter_on();
        const int n = std::min(static_cast<int>(ctl.arg(1)), kTransferIntegers);
        std::string chars;
        // One character per word, its low 8 bits, sent as given. A reply can be collected
        // afterwards with fetch code 2325.
        for (int k = 1; k <= n; ++k) chars.push_back(static_cast<char>(ins.word(k) & 255));
        put(chars);
        flush();
        wait(1000);
    }
    // The characters sent may have moved the pen or changed the coordinate mode, so the next point
    // starts afresh with PA.
    coord_mode_ = 1;
}

// Puts the pen away and releases the sheet before closing. With a hand-inserted pen these commands
// are left out. Calling it on a closed device does nothing, which lets open() use it to drop an
// earlier session.
void HpglDriver::terminate() {
    if (!open_) return;
    if (!hand_pen_) {
        plotter_on();
        command("SP");
        if (model_ <= 7499) {
            pen_updown(false);
            write_point(IPoint{0, 0});
        }
        if (model_ == 7550 || auto_feed_) {
            command(model_ == 9001 ? "AH" : "PG");
        } else {
            command("NR");
        }
        put(";");
        plotter_off();
    }
    flush();
    (void)file_.close();
    open_ = false;
}

// ---------------------------------------------------------------------------
// Output and the plotter
// ---------------------------------------------------------------------------

void HpglDriver::put(std::string_view s) {
    // Empties the buffer first when the text would take it past its limit, so that a command is
    // not split between two writes.
    if (file_.pending() + s.size() > file_.limit()) flush();
    file_.put(s);
}

// For instructions other than coordinates. An open list of PR pairs ends with any other command,
// so mode 0 becomes 2 and write_point() begins a new PR instead of appending a pair. Text sent
// with put() leaves the mode alone, and the caller must set it where that matters.
void HpglDriver::command(std::string_view s) {
    put(s);
    if (coord_mode_ == 0) coord_mode_ = 2;
}

void HpglDriver::wait(int ms) {
    if (!direct_) traw_sleep(ms);
}

void HpglDriver::plotter_on() {
    if (plotter_on_) return;
    if (model_ != 7440) {
        wait(500);
        put(std::string{kEsc} + ".(");
    }
    flush();
    plotter_on_ = true;
}

void HpglDriver::plotter_off() {
    if (!plotter_on_) return;
    if (model_ != 7440) put(std::string{kEsc} + ".)");
    flush();
    plotter_on_ = false;
}

// Flushes first, because the plotter can only answer what it has received. An empty line still
// counts as a reply; a negative result, as after the time limit, does not. Direct mode returns
// false at once, so callers test direct_ before treating that as an error.
bool HpglDriver::read_reply(std::string& line) {
    line.clear();
    if (direct_ || !file_.is_open()) return false;
    flush();
    return traw_getline(file_.stream(), line, 80, reply_limit_) >= 0;
}

bool HpglDriver::read_status(int& status) {
    std::string line;
    if (!read_reply(line)) return false;
    const std::vector<int> n = hpgl_reply_numbers(line);
    if (n.empty()) return false;
    status = n[0];
    return true;
}

// Repeats the request until all bits of all_set are on and all bits of all_clear are off. With 8
// and 48, status 9 passes and 24 does not, as bit 16 is on. A missing reply gives up at once; the
// request is sent at least once.
bool HpglDriver::poll_status(std::string_view request, int all_set, int all_clear) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(reply_limit_);
    do {
        wait(500);
        put(request);
        flush();
        int status = 0;
        if (!read_status(status)) return false;
        if ((status & all_set) == all_set && (status & all_clear) == 0) return true;
    } while (Clock::now() < deadline);
    return false;
}

// Takes the corners in any order. The shorter side becomes e_, at least 1 because other methods
// divide by it. From model 7580 on the lower left corner is the origin, since their limits may be
// negative: -7380, -5430 to 7380, 5430 gives e_ = 10860 and origin -7380, -5430.
void HpglDriver::set_limits(long x1, long y1, long x2, long y2) {
    p1x_ = std::min(x1, x2);
    p1y_ = std::min(y1, y2);
    p2x_ = std::max(x1, x2);
    p2y_ = std::max(y1, y2);
    e_ = static_cast<double>(std::max(std::min(p2x_ - p1x_, p2y_ - p1y_), 1L));
    if (model_ >= 7580) {
        origin_x_ = p1x_;
        origin_y_ = p1y_;
    } else {
        origin_x_ = origin_y_ = 0;
    }
    if (option6_ != 0) {
        pattern_factor_ = 2.0;
    } else if (model_ > 7550) {
        // Dash length from the sheet's diagonal. Limits of 14760 by 10860 units give 33.9 and
        // 24.15, a diagonal of 41.6 and a factor of about 1.2. A larger sheet gets a smaller
        // factor.
        const double w = static_cast<double>(p2x_ - p1x_) / 400.0 - 3.0;
        const double h = static_cast<double>(p2y_ - p1y_) / 400.0 - 3.0;
        const double diagonal = std::hypot(w, h);
        pattern_factor_ = diagonal > 0.0 ? 50.0 / diagonal : 2.0;
    } else {
        pattern_factor_ = p2y_ <= 10000 ? 1.623 : 1.099;
    }
    // The scales depend on e_ and the origin, so the next point must work them out again.
    transform_valid_ = false;
}

// In direct mode the limits come from tables by model and paper code; otherwise the plotter is
// asked with OH and must return four numbers. On failure the old limits stay in force.
bool HpglDriver::read_limits() {
    if (direct_) {
        if (model_ == 7475) {
            paper_code_ == 3 ? set_limits(0, 0, 16158, 11040) : set_limits(0, 0, 11040, 7721);
        } else if (model_ == 7550) {
            paper_code_ == 3 ? set_limits(0, 0, 15970, 10870) : set_limits(0, 0, 10870, 7600);
        } else if (model_ < 7580) {
            set_limits(0, 0, 10, 10);
        } else {
            long x = 0;
            long y = 0;
            switch (paper_code_) {
            case 0: x = 22790; y = 16340; break;
            case 1: x = 15720; y = 11360; break;
            case 2:
                x = model_ == 7580 ? 10880 : 7475;
                y = model_ == 7580 ? 7860 : 11385;
                break;
            case 3: x = 7380; y = 5430; break;
            case 4: x = 3300; y = 5430; break;
            default:
                // Other codes pack both half sides in steps of 200 units: 6040 gives 12000 and
                // 8000, a sheet of 24000 by 16000 centred on 0.
                x = (paper_code_ / 100) * 200L;
                y = (paper_code_ % 100) * 200L;
                break;
            }
            set_limits(-x, -y, x, y);
        }
        return true;
    }
    if (model_ >= 7550) {
        put(std::string{kEsc} + ".L");
        flush();
        std::string line;
        // The content of this reply is not used, but it has to be read, or it would be taken for
        // the answer to the next request.
        if (!read_reply(line)) return false;
        if (!poll_status(std::string{kEsc} + ".O", 8, 48)) return false;
    }
    put("OH;");
    flush();
    std::string line;
    if (!read_reply(line)) return false;
    const std::vector<int> n = hpgl_reply_numbers(line);
    if (n.size() < 4) return false;
    set_limits(n[0], n[1], n[2], n[3]);
    return true;
}

// Asks the operator for a point: DP starts it, OS is polled until a point is ready, OD fetches x,
// y and the pen. It also serves as a wait for the operator during changes of pen and paper. A
// missing answer raises failed_; direct mode returns false without raising it.
bool HpglDriver::digitise() {
    if (direct_) return false;
    if (pen_down_) pen_updown(false);
    command("DP;");
    flush();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(reply_limit_);
    bool ready = false;
    do {
        wait(500);
        command("OS;");
        flush();
        int status = 0;
        if (!read_status(status)) break;
        // Bit 4 of the status says that a point has been entered.
        ready = (status & 4) != 0;
    } while (!ready && Clock::now() < deadline);
    if (!ready) {
        failed_ = true;
        return false;
    }
    command("OD;");
    flush();
    std::string line;
    if (!read_reply(line)) {
        failed_ = true;
        return false;
    }
    const std::vector<int> n = hpgl_reply_numbers(line);
    if (n.size() < 3) {
        failed_ = true;
        return false;
    }
    digit_x_ = n[0];
    digit_y_ = n[1];
    digit_pen_ = n[2];
    return true;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void HpglDriver::recompute() {
    // The first and third values of window and viewport are sizes, the second and fourth the
    // positions that go with them: x = window_[1] lands on e_ * viewport_[1] plus the origin. With
    // the opening values and e_ = 7649, x = 0.5 falls on 3824.5, which transform() cuts to 3824.
    sx_ = e_ * viewport_[0] / window_[0];
    tx_ = e_ * viewport_[1] - window_[1] * sx_ + static_cast<double>(origin_x_);
    sy_ = e_ * viewport_[2] / window_[2];
    ty_ = e_ * viewport_[3] - window_[3] * sy_ + static_cast<double>(origin_y_);
    transform_valid_ = true;
}

HpglDriver::IPoint HpglDriver::transform(double x, double y) const {
    // Cuts towards zero. The bounds keep even the difference of two points, at most 1.8e9, within
    // 32 bits, which the relative coordinates need.
    auto whole = [](double v) { return static_cast<long>(std::clamp(std::trunc(v), -9.0e8, 9.0e8)); };
    return {whole(x * sx_ + tx_), whole(y * sy_ + ty_)};
}

// Writes PU or PD only when the pen's state changes, so pen_down_ must follow every other command
// that moves it up or down.
void HpglDriver::pen_updown(bool down) {
    if (pen_down_ == down) return;
    command(down ? "PD" : "PU");
    pen_down_ = down;
}

// Writes coordinates by coord_mode_: 1 starts with an absolute PA, 2 begins a relative PR, 0
// appends a pair to the open PR. From mode 1 the points 100,100 then 150,120 then 160,120 give
// "PA100,100PR50,20,10,0". plotter_ is the base of the differences and must be updated with each
// point.
void HpglDriver::write_point(const IPoint& p) {
    if (coord_mode_ == 1) {
        put("PA" + integer(p.x) + "," + integer(p.y));
        coord_mode_ = 2;
    } else if (coord_mode_ == 2) {
        put("PR" + integer(p.x - plotter_.x) + "," + integer(p.y - plotter_.y));
        coord_mode_ = 0;
    } else {
        put("," + integer(p.x - plotter_.x) + "," + integer(p.y - plotter_.y));
    }
    plotter_ = p;
}

// Moves are only noted in last_ and written when something is drawn, so a run of moves costs a
// single pen movement.
void HpglDriver::make_pending_move() {
    if (!pending_move_) return;
    pen_updown(false);
    write_point(last_);
    pending_move_ = false;
}

// Must run before make_pending_move(): both changes can leave the pen elsewhere and ask for a move
// back to last_.
void HpglDriver::carry_out_changes() {
    if (paper_change_) do_paper_change();
    if (pen_change_) do_pen_change();
}

void HpglDriver::do_pen_change() {
    pen_change_ = false;
    // Asking for the pen already in use writes nothing, so the pen request at each picture start
    // is cheap.
    if (requested_pen_ == current_pen_) return;
    const int pen = requested_pen_;
    current_pen_ = pen;
    if (model_ == 7440 || model_ == 7475 || model_ == 7470) {
        pen_updown(false);
        // These models go to a fixed position for the change; the pending move brings the pen back
        // before drawing goes on.
        write_point(IPoint{0, model_ == 7470 ? 3820 : 0});
        pending_move_ = true;
    }
    if (model_ == 7470) {
        if (hand_pen_) {
            // The operator takes the hand-inserted pen out first.
            if (!digitise()) failed_ = failed_ || !direct_;
            hand_pen_ = false;
        }
        // This model holds two pens. For a higher number the holder is emptied and digitise()
        // waits until the operator has put the pen in by hand.
        if (pen <= 2) {
            command("SP" + integer(pen));
        } else {
            command("SP");
            if (!digitise()) failed_ = failed_ || !direct_;
            hand_pen_ = true;
        }
        return;
    }
    command("SP" + integer(pen));
}

// Newer models feed a sheet by command and then read the limits again, as the new sheet may differ
// in size. Older ones park the pen at 0,0 and wait for the operator to confirm with a point.
void HpglDriver::do_paper_change() {
    paper_change_ = false;
    if (model_ >= 7550) {
        if (model_ == 7550) {
            command("PG1;");
        } else if (auto_feed_) {
            command(model_ == 9001 ? "AH;" : "PG;");
            flush();
            // Waits for bit 4 of the status before the limits are read; in direct mode there is
            // nothing to poll.
            if (!direct_ && !poll_status(std::string{kEsc} + ".O", 4, 0)) failed_ = true;
        } else {
            command("NR;");
        }
        if (!failed_ && !read_limits()) failed_ = true;
        pending_move_ = true;
        coord_mode_ = 1;
        return;
    }
    if (direct_) return;  // old plotters in direct mode skip paper changes
    pen_updown(false);
    write_point(IPoint{0, 0});
    pending_move_ = true;
    if (!digitise()) failed_ = true;
}

// The units digit of the line type is the pattern, the tens its length. Type 24 gives "LT2,2"; 124
// on a newer model gives "LT-2,2", the extra hundred asking for the negative pattern. Without tens
// the length comes from the sheet and the dash factor: type 3 with factors 1.623 and 1.0 has
// 0.8115. Type 2 is written as solid, because point() makes its dots itself.
void HpglDriver::write_line_type() {
    int t = line_type_ == 2 ? 1 : line_type_;
    int p = t % 10;
    // Patterns 3 to 8 have an entry in kPattern; the other digits are drawn solid, which also
    // keeps the index in range.
    if (p == 9 || p < 3) p = 1;
    std::string lt = "LT";
    if (p != 1) {
        static constexpr char kPattern[] = {'1', '2', '5', '3', '4', '6'};
        const char c = kPattern[p - 3];
        int tens = t / 10;
        bool negative = false;
        if (model_ >= 7550 && tens >= 10) {
            tens -= 10;
            negative = true;
        }
        double length = tens;
        if (tens == 0) {
            length = pattern_factor_ * dash_factor_;
            if (p == 3) length *= 0.5;
            if ((c == '4' || c == '5' || c == '6') && option6_ == 0) length *= 2.0;
        }
        if (negative) lt += '-';
        lt += c;
        lt += ',';
        lt += tens != 0 ? integer(tens) : hpgl_real(length);
    }
    // Compared as text with what was sent last, so an unchanged line type costs no output.
    if (lt != written_line_type_) {
        command(lt);
        written_line_type_ = lt;
    }
}

void HpglDriver::point(int sub, double x, double y) {
    if (!transform_valid_) recompute();
    const IPoint q = transform(x, y);
    // Codes 4 to 7 and 8 to 11 only store the second and third points that arc() and text() use
    // afterwards. Below 4, bit 2 tells a line from a move.
    if (sub >= 4 && sub <= 7) {
        second_ = q;
        return;
    }
    if (sub >= 8 && sub <= 11) {
        third_ = q;
        return;
    }
    if (sub < 0 || sub > 3) return;
    if ((sub & 2) == 0) {
        last_ = q;
        pending_move_ = true;
        return;
    }
    plotter_on();
    carry_out_changes();
    make_pending_move();
    write_line_type();
    // Line type 2 draws just a dot at each point: the pen travels up and is set down on arrival.
    if (line_type_ == 2) {
        pen_updown(false);
        write_point(q);
        pen_updown(true);
    } else {
        pen_updown(true);
        write_point(q);
    }
    last_ = q;
}

// Newer models draw the marker as a letter of the alternate set, older ones stroke by stroke. The
// label shares size, direction and slant with text(), so each setting changed here also resets
// what text() remembers, or the next text would come out in the marker's form.
void HpglDriver::marker(int type) {
    plotter_on();
    carry_out_changes();
    if (model_ > 7475) {
        make_pending_move();
        pen_updown(false);
        if (!alternate_set_) {
            command("SA");
            alternate_set_ = true;
        }
        const double w = marker_size_;
        if (std::fabs(w - marker_si_) > 0.01) {
            // The height is the width times 5 / 3.75: 0.3 gives 0.4.
            command("SI" + hpgl_real(w) + "," + hpgl_real(w * 5.0 / 3.75));
            marker_si_ = w;
            si_w_ = si_h_ = -1.0;
        }
        if (direction_set_) {
            command("DI20.0,.0");
            direction_set_ = false;
            di_x_ = di_y_ = -1e9;
        }
        if (std::fabs(sl_) >= 0.01) {
            command("SL");
            sl_ = 0.0;
        }
        const char symbol = (type >= 0 && type <= 14) ? kSymbols[type] : 'O';
        command(std::string("LB") + symbol + kLabelEnd);
        // The label has moved the pen; the next drawing returns to last_ with an absolute move.
        pending_move_ = true;
        coord_mode_ = 1;
        return;
    }
    stroke_marker(type);
}

// Draws the marker around last_, which stays where it is. The line type is solid for the strokes
// and then restored; the next line writes its own type again if it differs.
void HpglDriver::stroke_marker(int type) {
    const int keep = line_type_;
    line_type_ = 1;
    write_line_type();
    const long h = static_cast<long>(marker_size_ / 2.0);
    const long step = h / 2;
    for (int d : hpgl_marker_strokes(type)) {
        // With a marker size of 80, h is 40 and step 20, so code 75 (column 1, row 3) ends 20 left
        // of and 20 above the centre.
        const IPoint q{last_.x - h + step * ((d / 8) % 8), last_.y - h + step * (d % 8)};
        const bool down = d / 64 == 1;
        pen_updown(down);
        write_point(q);
    }
    pen_updown(false);
    line_type_ = keep;
    pending_move_ = true;
}

// Draws from last_ to second_ around the centre third_. Models without arcs only move on to the
// end point, so the drawing continues from the right place.
void HpglDriver::arc(int d) {
    const bool draws = model_ > 7470 || (model_ == 7440 && arc_option_);
    if (!draws) {
        last_ = second_;
        pending_move_ = true;
        coord_mode_ = 1;
        return;
    }
    plotter_on();
    carry_out_changes();
    make_pending_move();
    write_line_type();
    pen_updown(true);
    auto small = [](long v) { return std::labs(v) < 1 ? 0L : v; };
    const long ux = small(second_.x - last_.x);
    const long uy = small(second_.y - last_.y);
    const long vx = small(third_.x - last_.x);
    const long vy = small(third_.y - last_.y);
    if (vx != 0 || vy != 0) {
        const double dot = static_cast<double>(ux) * static_cast<double>(vx) + static_cast<double>(uy) * static_cast<double>(vy);
        const double cross = static_cast<double>(ux) * static_cast<double>(vy) - static_cast<double>(vx) * static_cast<double>(uy);
        // h is the angle between the chord and the line to the centre, and the sweep is twice its
        // complement. From 100,0 to 0,100 around 0,0 both products are 10000, h is 45 and the
        // sweep 90; with d = 1 it becomes -270, the other way round. Equal start and end give dot
        // 0 and so a full 360.
        const double h = dot == 0.0 ? -90.0 : std::atan2(cross, dot) * 180.0 / std::numbers::pi;
        double sweep = 2.0 * (90.0 - h);
        if (d == 1 && sweep != 360.0) sweep -= 360.0;
        // A centre beyond 32767 is not sent to these models; a straight line to the end point
        // takes the arc's place.
        if (model_ <= 7475 && (std::labs(third_.x) > 32767 || std::labs(third_.y) > 32767)) {
            write_point(second_);
        } else {
            // The chord angle shrinks with the radius: 5 degrees up to a radius of 1600, 2 degrees
            // at 4000.
            const double chord = std::min(5.0, 8000.0 / std::hypot(static_cast<double>(vx), static_cast<double>(vy)));
            command("AA" + integer(third_.x) + "," + integer(third_.y) + "," + hpgl_real(sweep) + "," +
                    hpgl_real(chord));
            plotter_ = second_;
        }
    }
    last_ = second_;
    // The next point is written absolute, so a rounding error at the end of the arc is not carried
    // on.
    coord_mode_ = 1;
}

// Fits a label into the parallelogram given by three points: last_ is its start, second_ the end
// of the baseline, third_ the upper corner above the start. Size, direction, spacing and slant are
// derived from it and written only when they differ from those in force.
void HpglDriver::text(const DriverInstruction& ins) {
    plotter_on();
    carry_out_changes();
    const int lang = std::clamp(language_, 1, 11);
    const bool extended = model_ >= 7475 || (model_ == 7440 && arc_option_);
    const int charset = extended ? kCharsetExtended[lang - 1] : kCharsetPlain[lang - 1];
    if (charset != written_charset_) {
        command("CS" + integer(charset));
        written_charset_ = charset;
    }
    make_pending_move();
    pen_updown(false);
    const int n = command_count(ins.command());
    std::string chars;
    for (int k = 0; k < n; ++k) {
        // Two characters per word, the high one first, starting at word 2: characters 0 and 1 lie
        // in word 2, character 2 in word 3. A count larger than the words present ends the text
        // early.
        const int wi = 2 + k / 2;
        if (wi > ins.word_count || wi > kInstructionWords) break;
        const std::int32_t word = ins.word(wi);
        int c = (k % 2 == 0 ? (word >> 8) : word) & 127;
        // Only the plain sets fall in this range; the extended ones are 0 or 30 and above and need
        // no replacements.
        if (charset >= 2 && charset <= 4) {
            bool done = false;
            for (int i = 0; i < 11 && !done; ++i) {
                if (c != kReplaced[i]) continue;
                const Repl r = kReplacement[lang][i];
                if (r.a != 0) {
                    chars.push_back(static_cast<char>(r.a));
                    if (r.b != 0) chars.push_back(static_cast<char>(r.b));
                    done = true;
                }
            }
            if (done) continue;
            if (c == 35 && (lang == 8 || lang == 9)) c = 32;
            if (c == 95) chars.push_back(' ');
        }
        if (c == kLabelEnd) c = ' ';  // the label's end is never inside it
        chars.push_back(static_cast<char>(c));
    }
    const double bx = static_cast<double>(second_.x - last_.x);
    const double by = static_cast<double>(second_.y - last_.y);
    const double ux = static_cast<double>(third_.x - last_.x);
    const double uy = static_cast<double>(third_.y - last_.y);
    const double length = std::hypot(bx, by);
    // A baseline shorter than one unit or an empty text writes no label, which also keeps the
    // divisions below from dividing by zero; the position still moves to the end.
    if (length >= 1.0 && n > 0) {
        if (model_ >= 7550 && alternate_set_) {
            command("SS");
            alternate_set_ = false;
        }
        const double cross = std::fabs(bx * uy - by * ux);
        // SI takes centimetres, and 400 plotter units make one. Ten characters on 4000 units with
        // ratio 0.67 get a width of 0.67. The height uses the distance of third_ from the
        // baseline, cross / length.
        const double w = length / n * width_ratio_ / 400.0;
        const double h = cross / length * height_ratio_ / 400.0;
        if (std::fabs(w - si_w_) > 0.01 || std::fabs(h - si_h_) > 0.01) {
            command("SI" + hpgl_real(w) + "," + hpgl_real(h));
            si_w_ = w;
            si_h_ = h;
            marker_si_ = -1.0;
        }
        // Scales the direction so that neither part exceeds 127: a baseline of 1016,508 becomes
        // 127,63. Shorter baselines are sent as they are.
        const double scale = std::max(std::fabs(bx), std::fabs(by)) > 127.0 ? 127.0 / std::max(std::fabs(bx), std::fabs(by)) : 1.0;
        const double dx = std::trunc(bx * scale);
        const double dy = std::trunc(by * scale);
        if (std::fabs(dx - di_x_) > 1.0 || std::fabs(dy - di_y_) > 1.0) {
            command("DI" + integer(static_cast<long>(dx)) + "," + integer(static_cast<long>(dy)));
            di_x_ = dx;
            di_y_ = dy;
            direction_set_ = true;
        }
        if (model_ >= 7550 && width_ratio_ > 0.0 && height_ratio_ > 0.0) {
            // Extra spacing that makes up for the width and height ratios; it is 0 at a width
            // ratio of 2/3 and a height ratio of 1/2. The test above keeps zero ratios out of the
            // division.
            const double ex = 2.0 / (3.0 * width_ratio_) - 1.0;
            const double ey = 1.0 / (2.0 * height_ratio_) - 1.0;
            if (ex != es_x_ || ey != es_y_) {
                command("ES" + hpgl_real(ex) + "," + hpgl_real(ey));
                es_x_ = ex;
                es_y_ = ey;
            }
        }
        // The tangent of the lean: a baseline of 1000,0 with the upper corner at 200,800 gives
        // 200000 / 800000 = 0.25. An upright box gives 0.
        const double slant = cross > 0.0 ? (ux * bx + uy * by) / cross : 0.0;
        if (slant != sl_) {
            command(std::fabs(slant) < 0.01 ? std::string("SL") : "SL" + hpgl_real(slant));
            sl_ = slant;
        }
        const std::string label = "LB" + chars + kLabelEnd;
        if (file_.pending() + label.size() > file_.limit()) flush();
        command(label);
    }
    // The label leaves the pen where the plotter ends it, so the next drawing starts with an
    // absolute move to the end of the baseline.
    pending_move_ = true;
    coord_mode_ = 1;
    last_ = second_;
}

// Carries out one instruction. Most attributes are only remembered here and reach the plotter with
// the next thing drawn. Any failure on the way is reported in the status of the instruction at
// hand.
void HpglDriver::execute(DriverInstruction& ins) {
    if (!open_) {
        ins.status = kInstrWriteFailed;
        return;
    }
    const std::int32_t w = ins.command();
    const int cls = command_class(w);
    const int sub = command_sub_code(w);
    const int operand = command_count(w);
    // Word 1 is the command itself, so parameter k lies in word k + 1.
    auto p = [&](int k) { return static_cast<double>(ins.real(k + 1)); };
    switch (cls) {
    case kClsGeometry:
        switch (sub) {
        case 6: {
            plotter_on();
            carry_out_changes();
            if (model_ > 7475) {
                // Newer models keep the size in centimetres for SI, older ones in plotter units
                // for the strokes. A size of 0.02 is 0.5435 with e_ = 10870 on the first and
                // 152.98 with e_ = 7649 on the second. Sizes too small to draw get a default.
                marker_size_ = p(1) * e_ / 400.0;
                if (marker_size_ < 0.1) marker_size_ = 0.3;
            } else {
                marker_size_ = p(1) * e_;
                if (marker_size_ < 5.0) marker_size_ = 80.0;
            }
            break;
        }
        case 7:
            if (model_ >= 7550) width_ratio_ = p(1);
            height_ratio_ = p(2);
            break;
        case 8:
        case 9:
            viewport_ = {p(1), p(2), p(3), p(4)};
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
        if (sub < 12 && ins.word_count >= 3) point(sub, p(1), p(2));
        break;
    case kClsText:
        if (sub == kTxtCharacters) text(ins);
        break;
    case kClsAttribute:
        switch (sub) {
        case kAttrMarker: marker(operand); break;
        case kAttrLineType: line_type_ = operand; break;
        case kAttrClear:
            // Only noted; several clears before the next drawing therefore use up one sheet.
            if (operand < kFinalClear) paper_change_ = true;
            break;
        case kAttrArc:
        case kAttrArcAlt: arc(operand); break;
        case kAttrCharSet: language_ = operand; break;
        default: break;
        }
        break;
    case kClsPicture:
        if (command_operand(w) > 0) {
            // The start of a picture brings back solid lines, pen 1 and absolute coordinates, so
            // nothing carries over from the picture before. The pen itself is changed at the first
            // drawing.
            recompute();
            coord_mode_ = 1;
            line_type_ = 1;
            dash_factor_ = 1.0;
            requested_pen_ = 1;
            pen_change_ = true;
            picture_open_ = true;
        } else {
            plotter_on();
            // Written outright instead of through pen_updown(), so pen_down_ must be set by hand.
            // The flush then sends the finished picture out.
            command("PU;");
            pen_down_ = false;
            pending_move_ = true;
            picture_open_ = false;
            flush();
        }
        break;
    case kClsColour:
        if (sub == kColIndex) {
            int pen = ins.word(2);
            // Numbers beyond the holder fall back to pen 1, except on a connected 7470, where
            // do_pen_change() has the operator insert them.
            if (pen > pens_ && !(model_ == 7470 && !direct_)) pen = 1;
            if (pen < 0) pen = 1;
            requested_pen_ = pen;
            pen_change_ = true;
        }
        break;
    case kClsFill:
        // The operand counts tenths: 25 stretches the dashes by 2.5, and 0 restores the normal
        // length.
        if (sub == 3) dash_factor_ = operand == 0 ? 1.0 : operand / 10.0;
        break;
    default: break;
    }
    if (failed_ || file_.failed()) {
        // Cleared once reported, so that the next instruction or control request does not report
        // the same failure again.
        failed_ = false;
        ins.status = kInstrWriteFailed;
    }
}

}  // namespace brx::graphics
