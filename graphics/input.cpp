// Device windows and input tools: the device-window routines (one class-2
// instruction each, checked with 'C'), the data transfers with a tool
// ('H' fetch, 'I' send), the event wait ('F') and the picking routines that
// hand over to the pick service.
//
// What holds:
//  - integers travel in instruction words 1..79 and the word after the last
//    integer carries the device window of the input back, so at most 79
//    integers are exchanged (the window word never lands on a real);
//  - a transfer or wait that switched to another device makes the
//    remembered device current again;
//  - an event wait on no tool is an error, not an endless wait.
#include <algorithm>

#include "base/message.h"
#include "graphics/graphics.h"
#include "graphics/internal/state.h"

namespace brx::graphics {
namespace {

// Exchanges data with input tools and steers device windows through two shared buffers: the
// instruction words carry the data, the control block carries selector, counts and answer. Public
// routines run inside guarded, check entry and arguments, then go through TOLXFR for a transfer,
// TOLWAT for an event followed by its fetch, or DWICHK for a window instruction. Both buffers are
// reused by the next call, so results are copied out before anything else is sent. Picking
// routines combine a tool transfer with a call to the pick service, which reads and answers in the
// same instruction words.
constexpr int kMaxTools = 20;
constexpr int kMaxTransferIntegers = kTransferIntegers - 1;

// Gives -1 when no slot is current, a value return_to understands, so that state can be restored
// too.
int remember_device() {
    const GraphicsState& s = graphics_state();
    return s.current_slot > 0 ? s.current_device : -1;
}

void return_to(int device) {
    GraphicsState& s = graphics_state();
    // Nothing is sent when the device did not change, which is the usual case.
    if (device == (s.current_slot > 0 ? s.current_device : -1)) return;
    CURDEV(device < 0 ? -1 : device);
}

// The selector of a tool identifier; a device in its bits 10-15 is made
// current when SWITCH_ALLOWED, else reported (412).
int TOOLID(int tool, bool switch_allowed) {
    // Splits the identifier: 2249 is 2 * 1024 + 201, so device 2 and tool 201. The selector then
    // packs the hundreds and the rest into separate bytes, here 2 * 256 + 1 = 513. Device 0 means
    // that none was named, and the default input device is used if there is one.
    GraphicsState& s = graphics_state();
    const int device = (tool >> 10) & 63;
    const int t = tool & 1023;
    if (device != 0) {
        if (switch_allowed) {
            CURDEV(device);
        } else {
            ERRHND(412, tool);
        }
    } else if (s.default_input_device >= 0) {
        CURDEV(s.default_input_device);
    }
    return (t / 100) * 256 + (t % 100);
}

// Range kinds of the tool check.
bool TOLCHK(int routine, int tool, int range_kind) {
    if (!ENTCHK(routine, 1)) return false;
    set_argument(1);
    switch (range_kind) {
        case 2: (void)ARGCHK(tool, 3, 3); break;
        case 4: (void)ARGCHK(tool, 201, 299); break;
        case 6: (void)ARGCHK(tool, 400, 499); break;
        default: (void)ARGCHK(tool, 2, 999); break;
    }
    return true;
}

// Data transfer with a tool: 'H' fetches, 'I' sends. B is the argument
// base (the counts are arguments B + 3 and B + 5).
void TOLXFR(int code, int base, int tool, std::span<int> integers, int n, std::span<float> reals, int m) {
    GraphicsState& s = graphics_state();
    // With base 0 the counts are arguments 3 and 5, as in REATOL; INWAIT has the timeout in front,
    // so base 1 makes them 4 and 6.
    set_argument(base + 3);
    (void)ARGCHK(n, 0, kMaxTransferIntegers);
    set_argument(base + 5);
    (void)ARGCHK(m, 0, kTransferReals);
    set_argument(1);
    need_words(integers, n, "TOLXFR");
    need_words(reals, m, "TOLXFR");
    // Must come before TOOLID, which may already switch the device.
    const int remembered = remember_device();
    const int selector = TOOLID(tool, true);
    // The buffer is filled after TOOLID, so no device switch comes between filling it and sending
    // it.
    if (code == kCtlSend) {
        for (int i = 0; i < n; ++i) s.instr.word(i + 1) = integers[static_cast<std::size_t>(i)];
        for (int i = 0; i < m; ++i) s.instr.set_transfer_real(i + 1, reals[static_cast<std::size_t>(i)]);
    }
    s.ctl.answer = selector;
    // Counts and starting places: N integers from word 1, M reals from the first transfer real.
    s.ctl.arg(1) = n;
    s.ctl.arg(2) = 1;
    s.ctl.arg(3) = m;
    s.ctl.arg(4) = kTransferRealBase + 1;
    // Presets the window word, so a driver that leaves it alone reports window 1. With two
    // integers it is word 3.
    s.instr.word(n + 1) = 1;
    SNDCTL(5, code);
    // Results are taken before the status request below, which uses the control block again. A
    // send leaves the last input window as it was.
    if (code == kCtlFetch) {
        for (int i = 0; i < n; ++i) integers[static_cast<std::size_t>(i)] = s.instr.word(i + 1);
        for (int i = 0; i < m; ++i) reals[static_cast<std::size_t>(i)] = s.instr.transfer_real(i + 1);
        s.last_input_window = s.instr.word(n + 1);
    }
    s.ctl.answer = 0;
    SNDCTL(1, kCtlStatus);
    if (s.ctl.answer != 0) ERRHND(s.ctl.answer, 0);
    return_to(remembered);
}

// Returns the position of the tool that reported, counted from 1, 0 when the driver answers -1,
// and -1 after an error. The data of the reporting tool are already fetched on return.
int TOLWAT(float timeout, std::span<const int> tools, std::span<int> integers, int n, std::span<float> reals,
           int m) {
    GraphicsState& s = graphics_state();
    set_argument(2);
    const int remembered = remember_device();
    std::vector<int> list;
    for (int t : tools) {
        // The list ends at -1 or at the end of the span, whichever comes first.
        if (t == -1) break;
        list.push_back(t);
    }
    if (static_cast<int>(list.size()) > kMaxTools) {
        ERRHND(421, kMaxTools);
        list.resize(kMaxTools);
    }
    // This return needs no return_to, because no device has been switched yet.
    if (list.empty()) {
        ERRHND(403, 0);
        return -1;
    }
    std::vector<int> selectors;
    // Only the first tool may select a device by its bits; a later one that names a device is
    // reported with 412. One wait goes to one device.
    for (std::size_t i = 0; i < list.size(); ++i) selectors.push_back(TOOLID(list[i], i == 0));
    // A separate loop, so the words are written after the last TOOLID call and its possible device
    // switch.
    for (std::size_t i = 0; i < selectors.size(); ++i) s.instr.word(static_cast<int>(i) + 1) = selectors[i];
    const int k = static_cast<int>(list.size());
    s.ctl.answer = 1;
    s.ctl.arg(1) = k;
    // Zero here means that no answer came back, and is reported below as 403.
    s.ctl.arg(2) = 0;
    s.ctl.arg(3) = 0;
    s.ctl.set_real_arg(4, timeout);
    SNDCTL(5, kCtlEventWait);
    const int i = s.ctl.arg(2);
    int result = -1;
    if (i > 0 && i <= k) {
        // Base 1 matches the argument order of INWAIT. TOLXFR returns to the device current at its
        // own start, so the return_to below is still needed.
        TOLXFR(kCtlFetch, 1, list[static_cast<std::size_t>(i - 1)], integers, n, reals, m);
        result = i;
    } else if (i == -1) {
        result = 0;
    } else if (i == 0) {
        ERRHND(403, 0);
    } else {
        ERRHND(193, k);
    }
    return_to(remembered);
    return result;
}

// A device-window instruction and its check: false when the driver refused.
bool DWICHK(int routine, int window, std::span<const std::int32_t> params) {
    GraphicsState& s = graphics_state();
    const int n = static_cast<int>(params.size());
    // The operation is the routine number less 400, so 407 sends 7. Word 1 is the command, which
    // is why parameters start at word 2 and the count is n + 1.
    s.instr.words[0] = command_word(kClsDeviceWindow, routine - 400, window);
    for (int i = 0; i < n; ++i) s.instr.word(i + 2) = params[static_cast<std::size_t>(i)];
    s.instr.word_count = n + 1;
    SNDINS();
    s.ctl.answer = 0;
    SNDCTL(1, kCtlStatus);
    const int answer = s.ctl.answer;
    if (answer == 0) return true;
    // The tens of the answer pick the argument to blame: 1030 to 1039 the first parameter, 1070 to
    // 1079 the second, anything else the window. The tests on n keep params from being read past
    // its end.
    if (answer / 10 == 103 && n >= 1) {
        set_argument(2);
        ERRHND(answer, params[0]);
    } else if (answer / 10 == 107 && n >= 2) {
        set_argument(3);
        ERRHND(answer, params[1]);
    } else {
        set_argument(1);
        ERRHND(answer, window);
    }
    return false;
}

}  // namespace

// --- device windows ---

void NITDWI(int window, int kind, int parent) {
    guarded([&] {
        if (!ENTCHK(400, 2)) return;
        set_argument(2);
        (void)ARGCHK(kind, 1, 4);
        const std::int32_t p[2] = {kind, parent};
        if (!DWICHK(400, window, p)) return;
        GraphicsState& s = graphics_state();
        // The window is recorded only after the driver accepted it, so a refusal leaves both it
        // and the options untouched.
        s.slot_window[static_cast<std::size_t>(s.current_slot - 1)] = window;
        s.options = DeviceOptions{};
    });
}

void CLRDWI(int window) {
    guarded([&] {
        if (!ENTCHK(402, 2)) return;
        if (!DWICHK(402, window, {})) return;
        GraphicsState& s = graphics_state();
        const int mode = slot_storage_mode();
        // Stored pictures of the window have to go as well, or they would outlive the cleared
        // window in storage.
        if ((mode == kStoreAlways || mode == kStoreRetained || mode == kStorePickService) && s.list_head != 0) {
            const int slot = s.current_slot;
            for (const RecordRef& r : slot_records(slot)) {
                // The key holds the slot above bit 28 and the picture number below: slot 2,
                // picture 5 gives 268435461. Pictures with no recorded window, or another one, are
                // kept.
                const auto it = s.picture_windows.find(((slot - 1) << 28) + r.picture);
                if (it != s.picture_windows.end() && it->second == window) {
                    delete_record(r.block, r.position, slot, r.picture);
                }
            }
        }
    });
}

void SELDWI(int window) {
    guarded([&] {
        if (!ENTCHK(403, 2)) return;
        if (!DWICHK(403, window, {})) return;
        GraphicsState& s = graphics_state();
        // Unlike NITDWI, this leaves the device options alone.
        s.slot_window[static_cast<std::size_t>(s.current_slot - 1)] = window;
    });
}

void VISDWI(int window, int flag) {
    guarded([&] {
        if (!ENTCHK(404, 2)) return;
        set_argument(2);
        (void)ARGCHK(flag, 0, 1);
        const std::int32_t p[1] = {flag};
        (void)DWICHK(404, window, p);
    });
}

void MOVDWI(int window, int x, int y, int flag, int corner) {
    guarded([&] {
        if (!ENTCHK(407, 2)) return;
        // The window is argument 1, so flag and corner are arguments 4 and 5; set_argument must
        // name the position before each check.
        set_argument(4);
        (void)ARGCHK(flag, 0, 1);
        set_argument(5);
        (void)ARGCHK(corner, 1, 4);
        const std::int32_t p[4] = {x, y, flag, corner};
        (void)DWICHK(407, window, p);
    });
}

void RSZDWI(int window, int width, int height, int flag) {
    guarded([&] {
        if (!ENTCHK(408, 2)) return;
        set_argument(4);
        (void)ARGCHK(flag, 0, 1);
        const std::int32_t p[3] = {width, height, flag};
        (void)DWICHK(408, window, p);
    });
}

void INPDWI(int window, int value) {
    guarded([&] {
        if (!ENTCHK(412, 1)) return;
        // Window and value travel as two integers to tool 802, not as a window instruction, so the
        // routine does not use DWICHK.
        int v[2] = {window, value};
        TOLXFR(kCtlSend, 0, 802, v, 2, {}, 0);
    });
}

// --- input tools ---

int INWAIT(float timeout, std::span<const int> tools, std::span<int> integers, int n, std::span<float> reals,
           int m) {
    // Stays -1 when the entry check refuses the call, the same value as a failed wait.
    int result = -1;
    guarded([&] {
        if (!ENTCHK(80, 1)) return;
        result = TOLWAT(timeout, tools, integers, n, reals, m);
    });
    return result;
}

void REATOL(int tool, std::span<int> integers, int n, std::span<float> reals, int m) {
    guarded([&] {
        if (!ENTCHK(81, 1)) return;
        TOLXFR(kCtlFetch, 0, tool, integers, n, reals, m);
    });
}

void WRITOL(int tool, std::span<const int> integers, int n, std::span<const float> reals, int m) {
    guarded([&] {
        if (!ENTCHK(82, 1)) return;
        // TOLXFR takes writable spans because it serves both directions, so the constant input is
        // copied.
        std::vector<int> iv(integers.begin(), integers.end());
        std::vector<float> rv(reals.begin(), reals.end());
        TOLXFR(kCtlSend, 0, tool, iv, n, rv, m);
    });
}

void ECHTOL(int tool, std::span<const int> integers, int n, std::span<const float> reals, int m) {
    guarded([&] {
        if (!TOLCHK(242, tool, 0)) return;
        std::vector<int> iv(integers.begin(), integers.end());
        std::vector<float> rv(reals.begin(), reals.end());
        TOLXFR(kCtlSend, 0, tool, iv, n, rv, m);
    });
}

int READWI() {
    // The result is 0 when the entry check fails; otherwise it is the window left by the latest
    // fetch, which later sends do not change.
    int w = 0;
    guarded([&] {
        if (!ENTCHK(245, 1)) return;
        w = graphics_state().last_input_window;
    });
    return w;
}

void REQLOC(int tool, float& x, float& y) {
    guarded([&] {
        if (!TOLCHK(223, tool, 4)) return;
        // A one-tool list with its end mark. X and y are assigned only when a tool reported, so
        // they keep their old values otherwise.
        const int list[2] = {tool, -1};
        float r[2] = {0.0f, 0.0f};
        if (TOLWAT(-1.0f, list, {}, 0, r, 2) > 0) {
            x = r[0];
            y = r[1];
        }
    });
}

void SMPLOC(int tool, float& x, float& y) {
    guarded([&] {
        if (!TOLCHK(228, tool, 4)) return;
        // Sampling takes two transfers: the -2 goes to the tool as a request, and the following
        // fetch collects the answer. Their order cannot be swapped.
        int request[1] = {-2};
        TOLXFR(kCtlSend, 0, tool, request, 1, {}, 0);
        float r[2] = {0.0f, 0.0f};
        TOLXFR(kCtlFetch, 0, tool, {}, 0, r, 2);
        x = r[0];
        y = r[1];
    });
}

void SMPBUT(int tool, int& tool_out, int& value) {
    guarded([&] {
        if (!TOLCHK(229, tool, 6)) return;
        int request[1] = {-2};
        TOLXFR(kCtlSend, 0, tool, request, 1, {}, 0);
        int v[1] = {0};
        TOLXFR(kCtlFetch, 0, tool, v, 1, {}, 0);
        value = v[0];
        tool_out = tool;
    });
}

void SMPHIT(int tool, int n, std::span<int> names, int& count) {
    guarded([&] {
        if (!TOLCHK(226, tool, 2)) return;
        GraphicsState& s = graphics_state();
        set_argument(2);
        (void)ARGCHK(n, 1, 10);
        need_words(names, n, "SMPHIT");
        int request[1] = {-2};
        TOLXFR(kCtlSend, 0, tool, request, 1, {}, 0);
        // The fetch asks for all ten names and four reals whatever N is, because the reals may be
        // needed for the pick service.
        std::array<int, 10> ints{};
        std::array<float, 4> reals{};
        TOLXFR(kCtlFetch, 0, tool, ints, 10, reals, 4);
        // A first integer of -1 means the driver has no names itself. The window and the four
        // reals just fetched are then passed on, and the service leaves its names in words 1 to
        // 10.
        if (ints[0] == -1) {
            s.instr.word(1) = s.last_input_window;
            for (int i = 0; i < 4; ++i) s.instr.set_transfer_real(i + 1, reals[static_cast<std::size_t>(i)]);
            call_pick_service(kOpPickSample);
            for (int i = 0; i < 10; ++i) ints[static_cast<std::size_t>(i)] = s.instr.word(i + 1);
        }
        count = 0;
        // Names end at the first zero or after N: 7, 9, 0 with n = 5 gives a count of 2.
        for (int i = 0; i < n && ints[static_cast<std::size_t>(i)] != 0; ++i) {
            names[static_cast<std::size_t>(i)] = ints[static_cast<std::size_t>(i)];
            ++count;
        }
    });
}

void HITPOL(std::span<const float> x, std::span<const float> y, int n) {
    guarded([&] {
        if (!ENTCHK(218, 1)) return;
        GraphicsState& s = graphics_state();
        set_argument(3);
        (void)ARGCHK(n, 3, kMaxPolyVertices);
        need_words(x, n, "HITPOL");
        need_words(y, n, "HITPOL");
        constexpr int kPart = 58;
        // Long polygons go in parts of 58 vertices: 130 vertices give parts of 58, 58 and 14.
        for (int first = 0; first < n; first += kPart) {
            const int count = std::min(kPart, n - first);
            // Starts at word 3 because the one-integer send below writes words 1 and 2, the
            // request and the window word.
            s.instr.word(3) = first + 1;
            // A negative count says that more parts follow; in the example above the counts are
            // -58, -58 and 14, with first vertices 1, 59 and 117.
            s.instr.word(4) = first + count < n ? -count : count;
            for (int i = 0; i < count; ++i) {
                s.instr.set_real(5 + 2 * i, x[static_cast<std::size_t>(first + i)]);
                s.instr.set_real(6 + 2 * i, y[static_cast<std::size_t>(first + i)]);
            }
            int request[1] = {-3};
            TOLXFR(kCtlSend, 0, 3, request, 1, {}, 0);
            // Preset so that a status other than done after the call can only come from the
            // service.
            s.instr.status = kInstrDone;
            call_pick_service(kOpPickPolygon);
            // The pick service refuses a part it cannot hold whole.
            if (s.instr.status != kInstrDone) ERRHND(233, s.instr.status);
        }
    });
}

void NXTHIT(int n, std::span<int> names, int& count) {
    guarded([&] {
        if (!ENTCHK(219, 1)) return;
        GraphicsState& s = graphics_state();
        set_argument(1);
        (void)ARGCHK(n, 1, 10);
        need_words(names, n, "NXTHIT");
        s.instr.word(1) = -1;
        call_pick_service(kOpPickNext);
        // The -1 placed before the call doubles as the answer for no further hit, so count -1
        // differs from 0, a hit without names.
        if (s.instr.word(1) == -1) {
            count = -1;
            return;
        }
        count = 0;
        for (int i = 0; i < n && s.instr.word(i + 1) != 0; ++i) {
            names[static_cast<std::size_t>(i)] = s.instr.word(i + 1);
            ++count;
        }
    });
}

}  // namespace brx::graphics
