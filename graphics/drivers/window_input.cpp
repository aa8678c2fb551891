// The input controls of the graphics window driver: the event wait (control
// 6), data fetch (8) and data send (9) of the hit tool (3), the locators
// (201, 211), the buttons (401-405) and the window tools (801, 802, 811,
// 812, 901, 902, 911, 912).
//
// What holds: positions come back in units of the window that answered
// (x from the left, y from the bottom, the smaller side 1.0); a wait always
// ends, a lost display or a closed window giving a window event (kind 13);
// window numbers from the caller are checked (1051 outside 1..30, 1001 for
// an empty window) before any table is touched.
#include <algorithm>

#include "graphics/drivers/internal/window_driver.h"

namespace brx::graphics {

namespace {

// Handles the driver's input side: send stores tool settings, wait blocks for an event, and fetch
// hands the outcome to the caller. The stages share the hit tool and locator records,
// input_window_ (the window that last answered) and two one-shot marks: sampling_, set by a send
// and used up by the next fetch, and input_done_, set by a hit wait and used up by the next hit
// fetch. Only windows in list_ take part in waits and sampled reads; window tool 802 edits that
// list and list_prepare cleans it before each wait. The window tools also choose which window a
// later information fetch describes.
constexpr int kHitTool = 3;
constexpr int kLocator = 201;
constexpr int kLocatorB = 211;
constexpr int kKindWindowEvent = 13;
// In hex this is 0x20202000: the low byte is zero, so adding a value of 65 gives 0x20202041.
constexpr int kBlanks = 538976256;  // three blanks behind a character

// The tool number (group x 100 + item) of a selector (group x 256 + item).
int request_of(int selector) { return (selector / 256) * 100 + selector % 256; }

bool is_button(int request) { return request >= 401 && request <= 405; }

}  // namespace

// Searches only the first list_count_ entries; whatever lies behind them is left over from earlier
// lists and must not count.
bool WindowDriver::in_list(int n) const {
    return std::find(list_.begin(), list_.begin() + list_count_, n) != list_.begin() + list_count_;
}

// Positions are one-based. A position outside the list gives 0, which to_units accepts and turns
// into the point (0, 0).
int WindowDriver::listed(int position) const {
    return position >= 1 && position <= list_count_ ? list_[static_cast<std::size_t>(position - 1)] : 0;
}

// Brings the window list up to date before a wait. In list mode the list is just the current
// window, taken anew each time.
void WindowDriver::list_prepare() {
    if (list_mode_) {
        list_[0] = current_;
        list_count_ = 1;
    }
    // The range test must come first, since at(n) is evaluated only for numbers it lets through.
    // The order of the remaining windows is kept, because wait relies on positions in the list.
    const auto end = std::remove_if(list_.begin(), list_.begin() + list_count_,
                                    [&](int n) { return n < 1 || n > kDeviceWindows || at(n).mode == 0; });
    list_count_ = static_cast<int>(end - list_.begin());
    for (int k = 0; k < list_count_; ++k) {
        const int n = list_[static_cast<std::size_t>(k)];
        // Windows whose clean is 0 are not measured here; for those, tool 811 reports a changed
        // size instead.
        if (at(n).clean != 0) measure(n);
    }
}

// Turns pixels counted from the top into units counted from the bottom. With max_x 800 and max_y
// 400, pixel (200, 100) gives 200/400 = 0.5 and (400 - 100)/400 = 0.75.
void WindowDriver::to_units(int n, int x, int y, float& ux, float& uy) {
    if (n < 1 || n > kDeviceWindows || at(n).mode == 0) {
        ux = uy = 0.0F;
        return;
    }
    const Entry& e = at(n);
    // The lower limit of 1 prevents a division by zero for a window without extent.
    const float m = static_cast<float>(std::max(std::min(e.max_x, e.max_y), 1));
    ux = static_cast<float>(x) / m;
    uy = static_cast<float>(e.max_y - y) / m;
}

// ---------------------------------------------------------------------------
// Event wait
// ---------------------------------------------------------------------------

void WindowDriver::wait(DriverControl& ctl, const DriverInstruction& ins) {
    if (picture_open()) flush_polyline();
    list_prepare();
    // Argument 2 tells the caller whether a wait took place: it stays 0 on the early returns below
    // and becomes 1 once the request is accepted.
    ctl.arg(2) = 0;
    if (list_count_ == 0 || ctl.arg(1) < 1) return;
    // The selector packs group and item: 2 x 256 + 11 = 523 becomes request 211.
    const int request = request_of(ins.word(1));
    if (request != kHitTool && request != kLocator && request != kLocatorB) return;
    ctl.arg(2) = 1;
    std::vector<int> layers;
    // The layers go over in list order, so the position that comes back for an ordinary event can
    // be looked up with listed().
    for (int k = 1; k <= list_count_; ++k) layers.push_back(at(listed(k)).layer);

    int x = 0, y = 0, sx = 0, sy = 0, window = 0;
    WindowInputResult result;
    int mode = 0;
    std::array<int, 5> flags{};
    std::array<float, 2> reference{};
    if (request == kHitTool) {
        // The outline is handed over once per stored shape; send_hit sets the mark again when a
        // new closed shape arrives.
        if (hit_.echo_mode == -3 && hit_.echo_pending) {
            traw_win_echoshape(std::span<const float>(hit_.echo_x).first(static_cast<std::size_t>(hit_.echo_count)),
                               std::span<const float>(hit_.echo_y).first(static_cast<std::size_t>(hit_.echo_count)),
                               hit_.echo_count);
            hit_.echo_pending = false;
        }
        mode = hit_.echo_mode;
        flags = {hit_.aperture_given ? 1 : 0, hit_.flag32 ? 1 : 0, 0, 0, 0};
        reference = {hit_.aperture_x, hit_.aperture_y};
    } else {
        const Locator& loc = locator(request);
        mode = loc.rubber;
        flags = loc.flags;
        reference = {loc.end_x, loc.end_y};
    }
    // The modes and flags were stored by earlier sends; the position, result and window come back
    // through the reference arguments.
    traw_win_input(mode, flags, reference, layers, x, y, sx, sy, result, window);

    int n = 0;
    // For kinds 11 to 13 the returned window is a layer number, not a list position, so it is
    // translated back. An unknown layer falls back to the first listed window, which exists
    // because an empty list returned earlier.
    if (result.kind >= 11 && result.kind <= kKindWindowEvent) {
        n = device_of_layer(window);
        if (n == 0) n = listed(1);
        result.value = n;
    } else if (result.kind == 0) {
        // The layer gave up without an event (its display is gone): the
        // wait ends as if the window had been closed.
        n = listed(1);
        result = {n, kKindWindowEvent, 0, 0};
    } else {
        n = listed(window);
    }
    // Kept for the following fetch, which reports this window behind the requested integers.
    input_window_ = n;
    if (request == kHitTool) {
        hit_.result = result;
        to_units(n, x, y, hit_.x, hit_.y);
        // Makes the next hit fetch answer with the fresh-input marker before the stored result
        // words are given out.
        input_done_ = true;
        return;
    }
    Locator& loc = locator(request);
    loc.result = result;
    to_units(n, x, y, loc.end_x, loc.end_y);
    // With a rubber mode, an event of kind 1 supplies its own start point. Other kinds put the
    // start on the end point, so no old start survives. Without a rubber mode the start is left
    // untouched.
    if (loc.rubber > 0) {
        if (result.kind == 1) {
            to_units(n, sx, sy, loc.start_x, loc.start_y);
        } else {
            loc.start_x = loc.end_x;
            loc.start_y = loc.end_y;
        }
    }
}

// ---------------------------------------------------------------------------
// Data fetch
// ---------------------------------------------------------------------------

void WindowDriver::fetch(DriverControl& ctl, DriverInstruction& ins) {
    const int request = request_of(ctl.answer);
    // One integer less than the transfer area holds, because the window number is written to word
    // n_int + 1.
    const int n_int = std::clamp(static_cast<int>(ctl.arg(1)), 0, kTransferIntegers - 1);
    const bool sampled = sampling_;
    // Cleared before the request is checked, so a rejected sample does not carry over to the next
    // fetch.
    sampling_ = false;
    bool button_down = false;
    int window = input_window_;
    float px = 0.0F, py = 0.0F;
    if (sampled) {
        if (request != kHitTool && request != kLocator && request != kLocatorB && !is_button(request)) {
            status_ = kStatusUnknownRequest;
            return;
        }
        // A start position set by command 31 replaces the query to the display. It is used as it
        // was sent, without conversion through to_units.
        if (request == kHitTool && hit_.start_given) {
            window = input_window_ != 0 ? input_window_ : listed(1);
            px = hit_.start_x;
            py = hit_.start_y;
        } else {
            int x = 0, y = 0, layer = 0, value = 0;
            // The tool is passed by its item number alone: 401 becomes 1 and 211 becomes 11.
            traw_win_events(x, y, layer, request % 100, value);
            window = device_of_layer(layer);
            // A window outside the list counts as none, and the position then stays (0, 0).
            if (window != 0 && !in_list(window)) window = 0;
            if (window != 0) to_units(window, x, y, px, py);
            button_down = value != 0 && (request == 401 || request == 402);
        }
        input_window_ = window;
    }
    if (request == kHitTool) {
        if (sampled) {
            hit_.x = px;
            hit_.y = py;
        }
        // The first fetch after a wait, and each sampled one, fills the integers with -1, or 0
        // without a window. A further unsampled fetch gives value, kind, modifiers and extra. With
        // n_int 2 after a successful wait, that is -1, -1 first, then value and kind.
        const bool fresh = sampled || input_done_;
        input_done_ = false;
        const int r[4] = {hit_.result.value, hit_.result.kind, hit_.result.modifiers, hit_.result.extra};
        for (int k = 1; k <= n_int; ++k) ins.word(k) = fresh ? (window != 0 ? -1 : 0) : (k <= 4 ? r[k - 1] : 0);
        ins.word(n_int + 1) = window;
        ins.set_transfer_real(1, hit_.x);
        ins.set_transfer_real(2, hit_.y);
        if (window != 0) {
            // Three millimetres in window units serve as the aperture until command 5 sets one: at
            // 200 mm per unit this is 0.015.
            const float three_mm = static_cast<float>(3.0 / unit_millimetres());
            ins.set_transfer_real(3, hit_.aperture_given ? hit_.aperture_x : three_mm);
            ins.set_transfer_real(4, hit_.aperture_given ? hit_.aperture_y : three_mm);
            // An echo shape replaces the third real with a coded value: kinds 1, 2 and 3 give
            // -10.5, -20.5 and -30.5.
            if (hit_.echo_kind >= 1 && hit_.echo_kind <= 3) {
                ins.set_transfer_real(3, static_cast<float>(-10.0 * hit_.echo_kind - 0.5));
            }
        }
        return;
    }
    if (request == kLocator || request == kLocatorB) {
        Locator& loc = locator(request);
        if (sampled) {
            loc.end_x = px;
            loc.end_y = py;
            // Without a rubber mode the start follows the sampled point; with one, the earlier
            // start is kept.
            if (loc.rubber == 0) {
                loc.start_x = px;
                loc.start_y = py;
            }
        }
        // Only locator 201 returns its value as a character padded with blanks; 211 returns the
        // plain number.
        const int r[4] = {loc.result.value + (request == kLocator ? kBlanks : 0), loc.result.kind,
                          loc.result.modifiers, loc.result.extra};
        for (int k = 1; k <= std::min(n_int, 4); ++k) ins.word(k) = r[k - 1];
        ins.word(n_int + 1) = window;
        ins.set_transfer_real(1, loc.end_x);
        ins.set_transfer_real(2, loc.end_y);
        ins.set_transfer_real(3, loc.start_x);
        ins.set_transfer_real(4, loc.start_y);
        return;
    }
    if (is_button(request)) {
        ins.word(1) = sampled && button_down ? 1 : 0;
        // Word 1 holds the button state even when no integers were asked for, so the window never
        // goes before word 2.
        ins.word(std::max(n_int, 1) + 1) = window;
        return;
    }
    fetch_window_info(request, ctl, ins);
}

// Describes the window chosen earlier through tool 801, whose number is checked only here.
void WindowDriver::fetch_window_info(int request, DriverControl& /*ctl*/, DriverInstruction& ins) {
    if (request != 811 && request != 812) {
        status_ = kStatusUnknownRequest;
        return;
    }
    const int n = info_window_;
    if (!check_exists(n)) return;
    const Entry& e = at(n);
    if (request == 811) {
        std::int64_t handle = 0;
        traw_win_handle(e.layer, handle);
        int w = 0, h = 0;
        traw_win_size(0, e.layer, false, w, h);
        ins.word(1) = static_cast<std::int32_t>(handle);
        ins.word(2) = (e.clean == 0 && (w != e.max_x || h != e.max_y)) ? 1 : 0;
        return;
    }
    // The reference height is the screen's, unless the window has a parent: mode 2 reads the
    // parent's entry, mode 3 asks for the size using the negated parent number.
    int parent_y = screen_max_y_;
    if (e.mode == 2) {
        parent_y = at(static_cast<int>(e.parent)).max_y;
    } else if (e.mode == 3) {
        int w = 0;
        traw_win_size(3, -e.parent, false, w, parent_y);
    }
    const int m = std::max(std::min(e.max_x, e.max_y), 1);
    ins.word(1) = 0;
    ins.word(2) = e.max_x;
    ins.word(3) = parent_y - e.max_y;
    ins.word(4) = parent_y;
    ins.set_transfer_real(1, static_cast<float>(e.max_x) / static_cast<float>(m));
    ins.set_transfer_real(2, static_cast<float>(e.max_y) / static_cast<float>(m));
    ins.set_transfer_real(3, 10000.0F);
    // The smaller side in metres: on a screen 500 mm and 1000 pixels wide, 400 pixels give 0.2.
    ins.set_transfer_real(4, static_cast<float>(static_cast<double>(screen_mm_) * m / screen_max_x_ / 1000.0));
}

// ---------------------------------------------------------------------------
// Data send
// ---------------------------------------------------------------------------

void WindowDriver::send(DriverControl& ctl, const DriverInstruction& ins) {
    const int request = request_of(ctl.answer);
    const int n_int = std::clamp(static_cast<int>(ctl.arg(1)), 0, kTransferIntegers);
    const int i1 = n_int >= 1 ? ins.word(1) : 0;
    if (request == kHitTool) {
        send_hit(ctl, ins);
    } else if (request == kLocator || request == kLocatorB) {
        send_locator(locator(request), ctl, ins);
    } else if (request == 4) {
        traw_win_beep();
    } else if (is_button(request)) {
        if (i1 == -2 && n_int == 1) sampling_ = true;
    } else {
        send_window_tool(request, ctl, ins);
    }
    if (picture_open()) flush_polyline();
}

// Applies one hit tool command, chosen by the first integer. The two helpers read integers and
// reals that were not sent as zero.
void WindowDriver::send_hit(const DriverControl& ctl, const DriverInstruction& ins) {
    const int n_int = std::clamp(static_cast<int>(ctl.arg(1)), 0, kTransferIntegers);
    const int n_real = std::clamp(static_cast<int>(ctl.arg(3)), 0, kTransferReals);
    const auto i = [&](int k) { return k <= n_int ? ins.word(k) : 0; };
    const auto r = [&](int k) { return k <= n_real ? ins.transfer_real(k) : 0.0F; };
    const int i1 = i(1);
    // The count matters: -2 followed by more integers is not a sampling request.
    if (i1 == -2 && n_int == 1) {
        sampling_ = true;
        return;
    }
    // Stores part of the echo shape: word 3 is the first slot, word 4 the count, and x, y pairs
    // follow from word 5. A negative count only adds points; a positive one also closes the shape.
    // Thus 0, -40 followed by 40, 20 builds one outline of 60 points.
    if (i1 == -3) {
        const int start = std::max(ins.word(3), 0);
        const int count = ins.word(4);
        int k = start;
        for (int j = 0; j < std::abs(count) && k < 100; ++j, ++k) {
            const int w = 5 + 2 * j;
            if (w + 1 > kInstructionWords) break;
            hit_.echo_x[static_cast<std::size_t>(k)] = ins.real(w);
            hit_.echo_y[static_cast<std::size_t>(k)] = ins.real(w + 1);
        }
        hit_.echo_count = k;
        hit_.echo_closed = false;
        if (count > 0 && k > 0) {
            if (k < 100) {
                hit_.echo_x[static_cast<std::size_t>(k)] = hit_.echo_x[0];
                hit_.echo_y[static_cast<std::size_t>(k)] = hit_.echo_y[0];
                hit_.echo_count = k + 1;
            }
            hit_.echo_closed = true;
            hit_.echo_pending = true;
        }
        return;
    }
    switch (i1) {
    case 5:
        hit_.aperture_given = true;
        hit_.aperture_x = r(1);
        // A single real gives a square aperture.
        hit_.aperture_y = n_real >= 2 ? r(2) : r(1);
        hit_.echo_kind = 0;
        hit_.echo_mode = i(2) == 1 ? -2 : -1;
        break;
    case 31:
        hit_.start_given = i(2) == 1;
        if (hit_.start_given) {
            hit_.start_x = r(1);
            hit_.start_y = r(2);
            if (n_int > 2) input_window_ = std::clamp(i(3), 0, kDeviceWindows);
        }
        break;
    case 32: hit_.flag32 = i(2) == 1; break;
    default:
        if (n_real >= 2) {
            hit_.x = r(1);
            hit_.y = r(2);
        }
        hit_.echo_kind = 0;
        if (i1 == 4) hit_.echo_mode = -1;
        // Commands 8 to 10 select echo kinds 1 to 3, but only if a closed shape has been stored
        // before; otherwise the plain echo mode -2 is used.
        if (i1 >= 8 && i1 <= 10) {
            if (i(2) != 1) {
                hit_.echo_mode = -1;
            } else if (hit_.echo_closed) {
                hit_.echo_mode = -3;
                hit_.echo_kind = i1 - 7;
            } else {
                hit_.echo_mode = -2;
            }
        }
        break;
    }
}

void WindowDriver::send_locator(Locator& loc, const DriverControl& ctl, const DriverInstruction& ins) {
    const int n_int = std::clamp(static_cast<int>(ctl.arg(1)), 0, kTransferIntegers);
    const int n_real = std::clamp(static_cast<int>(ctl.arg(3)), 0, kTransferReals);
    const int i1 = n_int >= 1 ? ins.word(1) : 0;
    const int i2 = n_int >= 2 ? ins.word(2) : 0;
    if (i1 == -2 && n_int == 1) {
        sampling_ = true;
        return;
    }
    // Commands 6 and 31 leave the end point alone even when reals come with them.
    if (i1 != 6 && i1 != 31 && n_real >= 2) {
        loc.end_x = ins.transfer_real(1);
        loc.end_y = ins.transfer_real(2);
    }
    switch (i1) {
    case 7:
    case 8:
    case 17:
    case 18:
        // The last digit is the rubber mode and the tens digit sets the first flag: 17 gives mode
        // 7 with flag 1, 8 gives mode 8 with flag 0.
        loc.rubber = i1 % 10;
        loc.flags[0] = i1 > 10 ? 1 : 0;
        break;
    case 31: loc.flags[2] = (n_int > 1 && i2 == 1) ? 1 : 0; break;
    case 11: loc.flags[4] = i2 == 1 ? 1 : 0; break;
    case 32: loc.flags[1] = i2 == 1 ? 1 : 0; break;
    default: loc.rubber = 0; break;
    }
}

void WindowDriver::send_window_tool(int request, const DriverControl& ctl, const DriverInstruction& ins) {
    const int n_int = std::clamp(static_cast<int>(ctl.arg(1)), 0, kTransferIntegers);
    const int i1 = n_int >= 1 ? ins.word(1) : 0;
    const int i2 = n_int >= 2 ? ins.word(2) : 0;
    switch (request) {
    case 801: info_window_ = i1; break;
    // Edits the window list: -1 makes it follow the current window, 0 empties it or, with a
    // nonzero second word, fills it with the existing windows, and a window number adds or removes
    // that window.
    case 802:
        if (i1 == -1) {
            list_mode_ = true;
            list_[0] = current_;
            list_count_ = 1;
        } else if (i1 == 0) {
            list_mode_ = false;
            list_count_ = 0;
            if (i2 != 0) {
                for (int n = 1; n <= kDeviceWindows; ++n) {
                    if (at(n).mode != 0) list_[static_cast<std::size_t>(list_count_++)] = n;
                }
            }
        } else if (check_number(i1)) {
            list_mode_ = false;
            if (i2 == 1) {
                if (at(i1).mode == 0) {
                    status_ = kNoWindow;
                } else if (!in_list(i1)) {
                    list_[static_cast<std::size_t>(list_count_++)] = i1;
                }
            } else {
                const auto end = std::remove(list_.begin(), list_.begin() + list_count_, i1);
                list_count_ = static_cast<int>(end - list_.begin());
            }
        }
        break;
    case 901:
        if (check_exists(i1)) traw_win_cursor(at(i1).layer, i2);
        break;
    case 902:
        if (check_number(i1) && at(i1).mode != 0) at(i1).clean = i2 == 1 ? 0 : -1;
        break;
    default: {
        std::vector<int> values;
        for (int k = 1; k <= n_int; ++k) values.push_back(ins.word(k));
        if (request == 912 && !values.empty()) {
            if (!check_exists(values[0])) return;
            values[0] = at(values[0]).layer;
        }
        // Preset so that a request the call leaves unanswered ends as unknown; an answer of 0
        // leaves the status alone.
        int answer = kStatusUnknownRequest;
        traw_win_scroll(request, values, answer);
        if (answer != 0) status_ = answer;
        break;
    }
    }
}

}  // namespace brx::graphics
