// The graphics window driver (type 72): opening on the window layer, the
// device description, the table of device windows and what the drawing core
// needs of it (see internal/window_driver.h for what holds).
#include "graphics/drivers/internal/window_driver.h"

#include <algorithm>
#include <string>

namespace brx::graphics {

namespace {

const DrawTable kWindowTable{&traw_win_polyline, &traw_win_polygon, &traw_win_pixels, &traw_win_colours,
                             &traw_win_text};

// The cast to unsigned keeps codes above 127 positive: byte 0xE9 becomes 233, not -23.
std::vector<std::int32_t> text_words(std::string_view s) {
    std::vector<std::int32_t> w;
    for (char c : s) w.push_back(static_cast<unsigned char>(c));
    return w;
}

}  // namespace

WindowDriver::WindowDriver() : DeviceCore(kWindowTable) {}

void WindowDriver::entry(int operation) {
    switch (operation) {
    case kOpExecute:
        if (opened_) execute(driver_instruction());
        break;
    case kOpControl: control(driver_control(), driver_instruction()); break;
    default: break;
    }
}

void WindowDriver::control(DriverControl& ctl, DriverInstruction& ins) {
    if (!control_common(ctl, opened_)) return;
    switch (ctl.code()) {
    case kCtlDescribe: describe(ctl, ins); break;
    case kCtlEventWait: wait(ctl, ins); break;
    case kCtlFlush: flush_open(); break;
    case kCtlFetch: fetch(ctl, ins); break;
    case kCtlSend: send(ctl, ins); break;
    // The current window is selected first, so the text is measured against its surface.
    case kCtlTextExtent:
        prepare_drawing();
        measure_text(ctl, ins);
        break;
    default: break;
    }
}

// The window table is emptied before window 1 is created, so its number and layer are free. The
// surface is set last because create measures the window.
void WindowDriver::open(DriverControl& ctl) {
    charset_ = ctl.arg(2) & 255;
    ctl.arg(3) = kStorePickService;
    ctl.arg(4) = 417;
    ctl.arg(5) = 35;
    traw_win_init(option(14), option(15));
    std::array<int, 5> out{};
    int status = -1;
    traw_win_open(ctl.arg(15), ctl.arg(14), out, status);
    if (status != 0) {
        // No display: the caller falls back to the line interface.
        opened_ = false;
        status_ = kDisplayFailed;
        return;
    }
    opened_ = true;
    // The lower bound of 1 keeps the percentage sizes computed from the screen from working on a
    // zero or negative extent.
    screen_max_x_ = std::max(out[0] - 1, 1);
    screen_max_y_ = std::max(out[1] - 1, 1);
    screen_mm_ = out[2];
    highest_colour_ = std::max(out[3], 1);
    capability_ = out[4];
    colour_flag_ = highest_colour_ > 1;
    reset_drawing();
    locators_ = {};
    hit_ = Hit{};
    windows_ = {};
    list_mode_ = true;
    list_ = {};
    list_[0] = 1;
    list_count_ = 1;
    info_window_ = 1;
    selected_ = -1;
    sampling_ = false;
    input_done_ = false;
    // A nonzero option 16 makes window 1 a mode 3 window inside the layer window given by option
    // 14; otherwise it is a popup.
    if (option(16) != 0) {
        create(1, 3, option(14));
    } else {
        create(1, 1, 0);
    }
    current_ = 1;
    traw_win_font();
    if (colour_flag_) set_default_colours(highest_colour_);
    set_surface(at(1).max_x, at(1).max_y);
}

void WindowDriver::describe(DriverControl& ctl, DriverInstruction& ins) {
    const bool two = highest_colour_ <= 1;
    const int words[27] = {0, 1, 10, 0, 1, 0, 12, 4, 1, 1, 0, 1, 33, 16, 1, 2, two ? 1 : 0,
                           highest_colour_, two ? 0 : (capability_ > 0 ? 2 : 1), 2, 0, 0, 1, 4095, 0,
                           kDeviceWindows, capability_};
    const int n = std::clamp(static_cast<int>(ctl.answer), 0, 27);
    for (int k = 1; k <= n; ++k) ins.word(k) = words[k - 1];
    // Forgetting the selection makes prepare_drawing select the current window again, which sets
    // the surface anew before m_ is used. The added 0.1 keeps the divisor above zero when m_ is 0.
    selected_ = -1;
    prepare_drawing();
    describe_reals(ins, std::clamp(static_cast<int>(ctl.arg(2)), 0, 6), 1.0 / (m_ + 0.1));
}

// ---------------------------------------------------------------------------
// The device windows
// ---------------------------------------------------------------------------

bool WindowDriver::check_number(int n) {
    if (n >= 1 && n <= kDeviceWindows) return true;
    status_ = kBadWindowNumber;
    return false;
}

// On failure status_ tells a number out of range from a window that does not exist, so callers
// just return.
bool WindowDriver::check_exists(int n) {
    if (!check_number(n)) return false;
    if (at(n).mode != 0) return true;
    status_ = kNoWindow;
    return false;
}

int WindowDriver::layer_window(int n) const {
    if (n < 1 || n > kDeviceWindows) return 0;
    return at(n).mode != 0 ? at(n).layer : 0;
}

int WindowDriver::device_of_layer(int layer) const {
    for (int n = 1; n <= kDeviceWindows; ++n) {
        if (at(n).mode != 0 && at(n).layer == layer) return n;
    }
    return 0;
}

// The layer number equal to n is preferred. If it is taken, the search runs from the top down,
// which leaves low numbers to the device windows that share them. Zero means that none is free.
int WindowDriver::free_layer(int n) const {
    if (n <= kMaxWindows && device_of_layer(n) == 0) return n;
    for (int l = kMaxWindows; l >= 1; --l) {
        if (device_of_layer(l) == 0) return l;
    }
    return 0;
}

void WindowDriver::measure(int n) {
    Entry& e = at(n);
    traw_win_size(0, e.layer, true, e.max_x, e.max_y);
}

// Mode 1 is a popup, 2 a child of another device window, 3 a child of a layer window, and 4 an
// adopted window. All checks come before the flush and the layer call, so a refused request
// changes nothing but status_.
void WindowDriver::create(int n, int mode, std::int64_t parent) {
    if (!check_number(n)) return;
    if (at(n).mode != 0) {
        status_ = kWindowExists;
        return;
    }
    // The range is tested on the 64-bit value before it is narrowed to index the table.
    if (mode == 2 && (parent < 1 || parent > kDeviceWindows || at(static_cast<int>(parent)).mode == 0)) {
        status_ = kNoParent;
        return;
    }
    const int layer = free_layer(n);
    if (layer == 0) {
        status_ = kNoWindow;
        return;
    }
    // Waiting points belong to the window in use until now and must be drawn before the new one
    // takes over.
    flush_polyline();
    std::array<int, 11> block{};
    Entry e;
    e.mode = std::clamp(mode, 1, 4);
    e.layer = layer;
    std::int64_t layer_parent = parent;
    if (e.mode == 4) {
        e.background = option(2);
    } else {
        int w = screen_max_x_, h = screen_max_y_;
        if (e.mode == 2) {
            w = at(static_cast<int>(parent)).max_x;
            h = at(static_cast<int>(parent)).max_y;
            layer_parent = at(static_cast<int>(parent)).layer;
        } else if (e.mode == 3) {
            traw_win_size(3, parent, false, w, h);
        }
        // Percentages refer to the shorter side for both directions, so equal figures give equal
        // lengths. With s = 1023, 20 percent is 204 after integer division.
        const int s = std::min(w, h);
        std::array<int, 4> r{option(3), option(4), option(5), option(6)};  // left, right, bottom, top
        if (option(7) % 10 == 0) {
            for (int& v : r) v = v * s / 100;
        }
        // An empty or reversed rectangle, as from options left at zero, is replaced by a default.
        // For a popup with s = 1000 it spans 400 to 1200 across and 0 to 600 up.
        if (r[0] >= r[1] || r[2] >= r[3]) {
            r = e.mode == 1 ? std::array<int, 4>{40, 120, 0, 60} : std::array<int, 4>{20, 80, 25, 75};
            for (int& v : r) v = v * s / 100;
        }
        e.background = option(2) > highest_colour_ ? 0 : option(2);
        e.keep = n == 1 && option(13) != 0;
        // The options count upwards from the bottom, the layer downwards from the top. With h =
        // 1000, bottom 0 and top 600, the window starts at 400 and is 600 high.
        block = {option(1), e.background, r[0], h - r[3], r[1] - r[0], r[3] - r[2], 0,
                 option(8) < 0 ? -1 : option(8) % 10, 0, 0, option(11)};
    }
    block[1] = e.background;
    std::string title = GETDOP().texts[0];
    if (title.empty()) {
        title = "TRAW-F 00";
        // The digits overwrite the two zeros at positions 7 and 8, so window 12 is titled TRAW-F
        // 12. This holds for numbers up to 99.
        title[7] = static_cast<char>('0' + n / 10);
        title[8] = static_cast<char>('0' + n % 10);
    }
    const std::vector<std::int32_t> words = text_words(title);
    traw_win_create(layer, e.mode, layer_parent, block, words);
    // The sign tells the kinds of parent apart: a positive number is a device window, a negative
    // one a layer window. move_or_resize turns it back.
    e.parent = e.mode == 1 ? 0 : (e.mode == 2 ? parent : -parent);
    at(n) = e;
    current_ = n;
    selected_ = -1;  // the layer draws in a new popup until told otherwise
    // Measuring works on the table entry, so it has to wait until e is stored.
    measure(n);
}

// The layer is called while the entry still holds its number and mode; an adopted window is passed
// 0 where others get 1. Outside list mode the number is also taken out of list_, closing the gap.
void WindowDriver::release(int n) {
    Entry& e = at(n);
    traw_win_control(1, e.layer, e.mode == 4 ? 0 : 1, 0);
    if (selected_ == n) selected_ = -1;
    e = Entry{};
    if (!list_mode_) {
        const auto end = std::remove(list_.begin(), list_.begin() + list_count_, n);
        list_count_ = static_cast<int>(end - list_.begin());
    }
}

void WindowDriver::remove(int n) {
    if (!check_exists(n)) return;
    if (n == 1) {
        status_ = kWindowOneStays;
        return;
    }
    flush_polyline();
    release(n);
    // Children (of any depth) go with their parent.
    bool found = true;
    // One pass is not enough when a child has a lower number than its parent. If 8 is removed, 5
    // lies in 8 and 3 in 5, the first pass passes over 3 and releases 5, the second releases 3,
    // and the third finds nothing.
    while (found) {
        found = false;
        for (int k = 1; k <= kDeviceWindows; ++k) {
            const Entry& e = at(k);
            if (e.mode == 2 && at(static_cast<int>(e.parent)).mode == 0) {
                release(k);
                found = true;
            }
        }
    }
    if (at(current_).mode == 0) current_ = 1;
}

void WindowDriver::remove_all() {
    flush_polyline();
    for (int n = kDeviceWindows; n >= 1; --n) {
        // Window 1 survives if it was created with option 13 set.
        if (at(n).mode == 0 || (n == 1 && at(n).keep)) continue;
        release(n);
    }
    traw_win_delfont();
    current_ = 1;
    selected_ = -1;
}

// clean is 0 once something may have been drawn and -1 after a clear, so a window already cleared
// is not cleared twice.
void WindowDriver::clear_window(int n) {
    Entry& e = at(n);
    if (e.clean != 0) return;
    traw_win_clear(e.layer);
    e.clean = -1;
}

// Missing words count as 0. With units 0 the two values are percentages of the shorter side of the
// parent, or of the screen for a popup.
void WindowDriver::move_or_resize(int n, int sub, const DriverInstruction& ins) {
    if (!check_exists(n)) return;
    const Entry& e = at(n);
    if (e.mode == 4) {
        status_ = kAdoptedStays;
        return;
    }
    int a = ins.word_count >= 2 ? ins.word(2) : 0;
    int b = ins.word_count >= 3 ? ins.word(3) : 0;
    const int units = ins.word_count >= 4 ? ins.word(4) : 0;
    const int corner = ins.word_count >= 5 ? ins.word(5) : 0;
    int w = screen_max_x_, h = screen_max_y_;
    if (e.mode == 2) {
        w = at(static_cast<int>(e.parent)).max_x;
        h = at(static_cast<int>(e.parent)).max_y;
    } else if (e.mode == 3) {
        traw_win_size(3, -e.parent, false, w, h);
    }
    if (units == 0) {
        a = a * std::min(w, h) / 100;
        b = b * std::min(w, h) / 100;
    }
    if (sub == 7) {
        // The corner says which sides a move is measured from: 1 and 2 from the bottom, 2 and 3
        // from the right. With h = 1000, a window 300 high and b = 100, the top edge lands at 600.
        if (corner == 1 || corner == 2) b = h - b - e.max_y;
        if (corner == 2 || corner == 3) a = w - a - e.max_x;
    }
    traw_win_control(sub, e.layer, a, b);
    // A nonzero mark makes the next prepare_drawing select the window again and measure its new
    // size.
    at(n).clean = -1;
}

void WindowDriver::device_windows(const DriverInstruction& ins) {
    const int n = command_count(ins.command());
    // p(k) reads word k + 1 and gives 0 when the instruction is too short, so optional operands
    // need no checks of their own.
    const auto p = [&](int k) { return ins.word_count > k ? ins.word(k + 1) : 0; };
    switch (command_sub_code(ins.command())) {
    case 0: create(n, p(1), p(2)); break;
    case 1: remove(n); break;
    case 2:
        if (check_exists(n)) {
            flush_polyline();
            clear_window(n);
        }
        break;
    case 3:
        if (check_exists(n) && n != current_) {
            flush_polyline();
            current_ = n;
        }
        break;
    case 4:
        if (check_exists(n)) traw_win_control(4, at(n).layer, p(1), p(2));
        break;
    case 6:
        if (check_exists(n)) traw_win_control(6, at(n).layer, p(1), 0);
        break;
    case 7:
    case 8: move_or_resize(n, command_sub_code(ins.command()), ins); break;
    case 9:
        // A new parent is only entered in the table; the layer is not told. A popup cannot take
        // one, and a window cannot be its own parent.
        if (!check_exists(n)) break;
        if (at(n).mode == 1) {
            status_ = kPopupHasNoParent;
        } else if (p(2) == 0) {
            if (p(1) < 1 || p(1) > kDeviceWindows || at(p(1)).mode == 0 || p(1) == n) {
                status_ = kNoNewParent;
            } else {
                at(n).mode = 2;
                at(n).parent = p(1);
            }
        } else {
            at(n).mode = 3;
            at(n).parent = -static_cast<std::int64_t>(p(1));
        }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// What the drawing core asks of the windows
// ---------------------------------------------------------------------------

void WindowDriver::select(int n) {
    Entry& e = at(n);
    // The size is read again only for a window not drawn in since it was created, cleared, moved
    // or resized.
    if (e.clean != 0) measure(n);
    selected_ = n;
    set_surface(e.max_x, e.max_y);
    traw_win_select(e.layer);
}

// If the current window is gone, drawing falls back to window 1, and does nothing if that is gone
// too. Waiting points are flushed before a change of window, while the old one is still selected.
// The mark is set to 0 only after select, which tests it.
void WindowDriver::prepare_drawing() {
    if (at(current_).mode == 0) current_ = 1;
    if (at(current_).mode == 0) return;
    if (current_ != selected_ || at(current_).clean != 0) {
        if (current_ != selected_) flush_polyline();
        select(current_);
        at(current_).clean = 0;
    }
}

void WindowDriver::mark_drawn() {
    if (at(current_).mode != 0) at(current_).clean = 0;
}

int WindowDriver::background_colour() const { return at(current_).mode != 0 ? at(current_).background : 0; }

void WindowDriver::clear_device(int operand) {
    flush_polyline();
    // A final clear removes the windows themselves; any other only empties those that exist.
    if (operand >= kFinalClear) {
        remove_all();
        return;
    }
    for (int n = 1; n <= kDeviceWindows; ++n) {
        if (at(n).mode != 0) clear_window(n);
    }
}

void WindowDriver::begin_drawing() {
    prepare_drawing();
    line_type_ = 1;
    line_width_ = 0;
    // Mode 1 draws in the window's own background colour, so prepare_drawing must first have
    // settled which window is current.
    colour_ = colour_mode_ == 1 ? background_colour() : 1;
    if (colour_mode_ == 2) traw_win_forcecolour(2, forced_colour_);
}

void WindowDriver::class13(int sub, int operand, const DriverInstruction& ins) {
    switch (sub) {
    case 0: clear_device(0); break;
    case 1:
        flush_polyline();
        begin_drawing();
        break;
    case 2:
        save_or_restore(operand);
        // Calling select directly fits the surface to current_ at once, without the flush and the
        // change of the clean mark that prepare_drawing would add.
        if (operand != 1 && current_ != selected_ && at(current_).mode != 0) select(current_);
        break;
    case 3:
        colour_mode_ = operand;
        flush_polyline();
        break;
    case 4:
        // Points already waiting are drawn before the forced colour changes, so they keep the old
        // one. Operand 1 takes the colour from the second word, or 1 if there is none; any other
        // operand ends the forcing.
        flush_polyline();
        if (operand == 1) {
            colour_mode_ = 2;
            forced_colour_ = ins.word_count >= 2 ? ins.word(2) : 1;
            traw_win_forcecolour(2, forced_colour_);
        } else {
            colour_mode_ = 0;
            traw_win_forcecolour(0, -1);
        }
        break;
    default: break;
    }
}

}  // namespace brx::graphics
