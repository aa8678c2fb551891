// Devices and the driver protocol on the kernel's side: the table of driver
// entries that driver libraries fill at start-up, the dispatcher, the
// senders of instructions and control commands, the four device slots and
// the device routines.
//
// A slot is free (driver index 0) or open: NITDEV (driver operation 1, '@',
// 'C') opens it; RLSDEV or the package shutdown (final clear, operation 3)
// frees it. The current device changes only through NITDEV, SELDEV, RLSDEV,
// CLRDEV (for the time of the call), the input routines and CURDEV.
// What holds:
//  - the kernel never includes a driver: an index without a registered
//    entry is a not-loaded stub, reported with its four-letter code;
//  - the instruction status is 0 before every driver call; a status 1 of a
//    storing driver gets a larger region from the picture buffer and the
//    instruction is sent again; any other status is a driver error (233).
#include <algorithm>
#include <cmath>
#include <string>

#include "base/message.h"
#include "graphics/graphics.h"
#include "graphics/internal/state.h"

namespace brx::graphics {
namespace {

// Starting grey table, copied whole into a slot's own table each time NITDEV opens it, so nothing
// the slot's former holder set there carries over.
constexpr std::array<int, 8> kGreyLevels = {100, 0, 60, 30, 20, 50, 10, 40};

// Stands in for a driver whose entry is null. It answers through the same control and instruction
// blocks a real driver uses, so the senders need no special case. The index counts from 1 and must
// lie within the device table; DRVDSP sees to that before calling.
void stub(int index, int operation) {
    GraphicsState& s = graphics_state();
    const std::string_view code = kDeviceTypeTable[static_cast<std::size_t>(index - 1)].code;
    switch (operation) {
        case kOpOpen: {
            std::string line(code);
            line += "-Driver not impl. or at least not loaded";
            PKGMSG(line, 0);
            s.ctl.answer = kErrDeviceUnusable;
            break;
        }
        case kOpExecute:
            // An instruction whose first word is 0 gets -1 back in that same word and raises no
            // error; any other first word is refused with error 134.
            if (s.instr.words[0] == 0) {
                s.instr.words[0] = -1;
            } else {
                s.ctl.answer = kErrDeviceUnusable;
                ERRHND(134, operation);
            }
            break;
        // Control commands land here. NITDEV overwrites the answer given at the open operation, so
        // it is this answer, returned for 'C', that tells it the driver is not there.
        default:
            s.ctl.answer = kErrDeviceUnusable;
            break;
    }
}

int find_driver_index(int type_code) {
    const GraphicsState& s = graphics_state();
    for (int k = 1; k <= kDriverIndices; ++k) {
        if (s.type_codes[static_cast<std::size_t>(k - 1)] == type_code) return k;
    }
    return 0;
}

// Finds the open slot through its driver index, not through a stored type code. A result of 0
// means the type is not open; slots count from 1, so 0 is never a real slot.
int slot_of_type(int type_code) {
    const GraphicsState& s = graphics_state();
    for (int slot = 1; slot <= kSlots; ++slot) {
        const int k = s.slot_driver[static_cast<std::size_t>(slot - 1)];
        if (k != 0 && s.type_codes[static_cast<std::size_t>(k - 1)] == type_code) return slot;
    }
    return 0;
}

// Make the device of type code TYPE (-1 none) current again.
void restore_device(int type) {
    if (type < 0) {
        CURDEV(-1);
    } else {
        // A type code goes in where CURDEV takes an identifier, so this relies on device_type_of
        // giving a plain type code back unchanged. NITDEV relies on the same when it makes its new
        // slot current.
        CURDEV(type);
    }
}

}  // namespace

// --- registration ---

int register_driver(int type_code, DriverEntry entry) {
    // The dummy type is turned away before the search, so no entry can be set for it through this
    // call.
    if (type_code == kTypeDummy) return kDummyType;
    for (int k = 1; k <= kDriverIndices; ++k) {
        if (kDeviceTypeTable[static_cast<std::size_t>(k - 1)].type_code == type_code) {
            // A later registration for the same type replaces the earlier one, and a null entry
            // puts the stub back in charge.
            graphics_state().entries[static_cast<std::size_t>(k - 1)] = entry;
            return kRegistered;
        }
    }
    return kNoSuchDeviceType;
}

void register_pick_service(DriverEntry entry) { graphics_state().pick_service = entry; }

bool driver_registered(int type_code) {
    for (int k = 1; k <= kDriverIndices; ++k) {
        if (kDeviceTypeTable[static_cast<std::size_t>(k - 1)].type_code == type_code)
            return graphics_state().entries[static_cast<std::size_t>(k - 1)] != nullptr;
    }
    return false;
}

// --- dispatch and senders ---

void DRVDSP(int operation) {
    GraphicsState& s = graphics_state();
    int k = s.current_driver;
    // Index 2 does nothing at all: answer and status stay as the caller left them. Since SNDINS
    // sets the status to done beforehand, an instruction sent there counts as carried out.
    if (k == 2) return;
    // An index outside the table, including 0 for no current device, falls back to driver 1, which
    // keeps the array access below in range.
    if (k < 1 || k > kDriverIndices) k = 1;
    const DriverEntry entry = s.entries[static_cast<std::size_t>(k - 1)];
    if (entry != nullptr) {
        entry(operation);
    } else {
        stub(k, operation);
    }
}

void call_pick_service(int operation) {
    GraphicsState& s = graphics_state();
    if (s.pick_service != nullptr) s.pick_service(operation);
}

// The first of the words NITDEV stores at the end of a successful open. It reads 0 without a
// current slot and also while the open is still under way, because NITDEV zeroes the slot's words
// first.
int slot_storage_mode() {
    const GraphicsState& s = graphics_state();
    if (s.current_slot < 1) return 0;
    return s.slot_answer[static_cast<std::size_t>(s.current_slot - 1)][0];
}

// Reads one of the current slot's stored words, with k counting from 1: 3 gives the third word,
// cap_b in NITDEV. The caller must keep k in range, as nothing here checks it.
int slot_word(int k) {
    const GraphicsState& s = graphics_state();
    if (s.current_slot < 1) return 0;
    return s.slot_answer[static_cast<std::size_t>(s.current_slot - 1)][static_cast<std::size_t>(k - 1)];
}

void SNDINS() {
    GraphicsState& s = graphics_state();
    if (s.current_slot <= 0) {
        if (s.current_slot == 0) {
            // Slot -1 means that the missing device has been reported. Later sends then return
            // silently, until CURDEV selects a device or sets the slot back to 0.
            s.current_slot = -1;
            ERRHND(43, 0);
        }
        return;
    }
    for (;;) {
        s.instr.status = kInstrDone;
        if (!s.route_pick_only && !s.route_pick_and_device) {
            DRVDSP(kOpExecute);
        } else {
            call_pick_service(kOpExecute);
            // The pick service goes first, and the device gets the instruction only if the service
            // left the status at done. A full store therefore leads to the overflow handling below
            // before anything reaches the device. With no service registered the status stays done
            // and the device is still served.
            if (s.instr.status == kInstrDone && (s.route_pick_and_device || s.route_device)) DRVDSP(kOpExecute);
        }
        const int status = s.instr.status;
        if (status == kInstrDone) return;
        if (status == kInstrMediumFull && s.storage_kind == 1) {
            // The retry repeats the whole routing, pick service included, and ends once BUFOVF
            // returns anything but 0.
            if (s.buffer_mode == 2 && BUFOVF() == 0) continue;  // a larger region: send again
            // The flag limits error 13 to one report while it stays set; further instructions that
            // do not fit are dropped quietly.
            if (!s.overflow_reported) {
                s.overflow_reported = true;
                ERRHND(13, s.open_picture);
            }
            return;
        }
        ERRHND(233, status);
        return;
    }
}

void clear_control() {
    GraphicsState& s = graphics_state();
    s.ctl.answer = 0;
    // Clears arguments 1 to 5 only. The higher ones, where NITDEV puts the integer options, keep
    // their values.
    for (int k = 1; k <= 5; ++k) s.ctl.arg(k) = 0;
}

void SNDCTL(int operand, int code) {
    GraphicsState& s = graphics_state();
    // Flushing comes before the command word is set and before the slot check, so it happens even
    // when the control command itself is then not sent.
    flush_collector();
    if (s.current_slot <= 0) {
        if (s.current_slot == 0) {
            s.current_slot = -1;
            ERRHND(43, 0);
        }
        return;
    }
    s.ctl.command = control_word(code, operand);
    const bool to_pick = code >= kCtlRegion && code <= kCtlWordsUsed && !s.route_pick_redraw;
    if (to_pick) call_pick_service(kOpControl);
    // Service and driver share one control block, so the service's answer must be saved before the
    // driver can overwrite it.
    const std::int32_t pick_answer = s.ctl.answer;
    DRVDSP(kOpControl);
    // The pictures of a storage-mode-4 slot are stored by the pick service:
    // its count of words is the answer to 'E', whatever the device says.
    if (to_pick && code == kCtlWordsUsed && s.pick_service != nullptr && slot_storage_mode() == kStorePickService) {
        s.ctl.answer = pick_answer;
    }
}

// Builds an instruction as one command word followed by the parameters, then sends it. Three
// parameters fill words[1] to words[3] and give a word count of 4. The command word carries the
// parameter count, except for the point class, where it carries 0. The parameters plus one word
// must fit the instruction buffer; no check is made here.
void EMITPR(int cls, int sub_code, std::span<const std::int32_t> parameters) {
    GraphicsState& s = graphics_state();
    const int n = static_cast<int>(parameters.size());
    s.instr.words[0] = command_word(cls, sub_code, cls == kClsPoint ? 0 : n);
    std::copy(parameters.begin(), parameters.end(), s.instr.words.begin() + 1);
    s.instr.word_count = n + 1;
    SNDINS();
}

void EMITPR_reals(int cls, int sub_code, std::span<const float> parameters) {
    GraphicsState& s = graphics_state();
    const int n = static_cast<int>(parameters.size());
    s.instr.words[0] = command_word(cls, sub_code, cls == kClsPoint ? 0 : n);
    // set_real counts words from 1 and word 1 is the command word, so the first parameter (i = 0)
    // goes to word 2.
    for (int i = 0; i < n; ++i) s.instr.set_real(i + 2, parameters[static_cast<std::size_t>(i)]);
    s.instr.word_count = n + 1;
    SNDINS();
}

void EMITWD(int cls, int operand) {
    GraphicsState& s = graphics_state();
    s.instr.words[0] = command_word_operand(cls, operand);
    s.instr.word_count = 1;
    SNDINS();
}

void EMITOP(int cls, int sub_code, int operand) {
    GraphicsState& s = graphics_state();
    s.instr.words[0] = command_word(cls, sub_code, operand);
    s.instr.word_count = 1;
    SNDINS();
}

void EMITRD(int operand) {
    GraphicsState& s = graphics_state();
    // For pictures kept by the pick service, the redraw goes straight to that service and bypasses
    // SNDINS, so its status is neither retried nor reported as error 233.
    if (slot_storage_mode() == kStorePickService) {
        s.instr.words[0] = command_word(kClsAttribute, kAttrRedraw, operand);
        s.instr.word_count = 1;
        s.instr.status = kInstrDone;
        call_pick_service(kOpExecute);
    } else {
        EMITOP(kClsAttribute, kAttrRedraw, operand);
    }
    if (operand == 0) SNDCTL(0, kCtlFlush);
}

// --- the current device ---

void CURDEV(int identifier) {
    GraphicsState& s = graphics_state();
    if (identifier == -1) {
        s.current_device = -1;
        s.current_slot = 0;
        s.current_driver = 0;
        return;
    }
    set_argument(1);
    (void)ARGCHK(identifier, 0, 9999);
    const int t = device_type_of(identifier);
    if (t == s.current_device && s.current_slot > 0) return;
    const int slot = slot_of_type(t);
    if (slot == 0) {
        ERRHND(133, identifier);
        return;
    }
    // The old device is flushed while it is still current; after the assignments below, SNDCTL
    // would reach the new one instead. This happens only with a picture open and a real change of
    // slot.
    if (s.open_picture != 0 && s.current_slot > 0 && s.current_slot != slot) SNDCTL(0, kCtlFlush);
    s.current_slot = slot;
    s.current_driver = s.slot_driver[static_cast<std::size_t>(slot - 1)];
    s.current_device = t;
}

// --- device routines ---

void NITDEV(int identifier) {
    guarded([&] {
        if (!ENTCHK(1, 3)) return;
        GraphicsState& s = graphics_state();
        const int previous = s.current_slot > 0 ? s.current_device : -1;
        set_argument(1);
        (void)ARGCHK(identifier, 0, 9999);
        const int t = device_type_of(identifier);
        const int k = find_driver_index(t);
        if (k == 0) {
            ERRHND(133, t);
            return;
        }
        int free_slot = 0;
        for (int slot = 1; slot <= kSlots; ++slot) {
            const int held = s.slot_driver[static_cast<std::size_t>(slot - 1)];
            // The scan runs on after a free slot is found, so a type already open in a later slot
            // is still refused: with slot 1 free and slot 2 holding k, the result is error 133,
            // not a second opening.
            if (held == k) {
                ERRHND(133, t);
                return;
            }
            if (held == 0 && free_slot == 0) free_slot = slot;
        }
        if (free_slot == 0) {
            ERRHND(133, t);
            return;
        }
        const auto si = static_cast<std::size_t>(free_slot - 1);
        // The slot must be claimed before CURDEV runs, because CURDEV finds the device by
        // searching the slots.
        s.slot_driver[si] = k;
        s.slot_answer[si] = {};
        CURDEV(t);
        DRVDSP(kOpOpen);
        // '@': the device's slot and number, the picture buffer list, the
        // type code, and the integer options 1-10.
        s.ctl.answer = (free_slot - 1) * 4096 + device_number_of(identifier);
        s.ctl.args = {};
        s.ctl.arg(1) = s.list_head;
        // The type code sits above the low eight bits, which hold 2: type 72 gives 72 * 256 + 2 =
        // 18434.
        s.ctl.arg(2) = t * 256 + 2;
        for (int i = 0; i < 10; ++i) s.ctl.arg(6 + i) = s.options.integers[static_cast<std::size_t>(i)];
        SNDCTL(16, kCtlOpen);
        // The replies to '@' are taken out now, since the next control command goes through the
        // same block.
        const int storage = s.ctl.arg(3), cap_a = s.ctl.arg(4);
        int cap_b = s.ctl.arg(5);
        // The answer still holds the slot and device number, or the driver's reply to '@'. Without
        // this reset it could be taken for an error from 'C'.
        s.ctl.answer = 0;
        SNDCTL(1, kCtlStatus);
        const int answer = s.ctl.answer;
        if (answer != 0) {
            // The last digit decides how grave the answer is: 132 would be reported and the open
            // goes on, while 133 frees the slot, restores the previous device and only then
            // reports.
            if (answer % 10 < 3) {
                ERRHND(answer, t);
            } else {
                s.slot_driver[si] = 0;
                s.current_slot = 0;
                restore_device(previous);
                ERRHND(answer, t);
                return;
            }
        }
        if (t == kTypeDummy) cap_b = 1;
        s.slot_answer[si] = {storage, cap_a, cap_b, capability_pattern_limit(cap_b), capability_hatch_limit(cap_b)};
        s.slot_window[si] = 1;
        s.grey[si] = kGreyLevels;
        s.hatch_sent[si] = {};
        s.pattern_sent[si] = {};
        // Options serve one successful open and then return to their defaults. The failure paths
        // above return earlier and leave them set for another try.
        s.options = DeviceOptions{};
    });
}

void SELDEV(int identifier) {
    guarded([&] {
        if (!ENTCHK(3, 3)) return;
        set_argument(1);
        (void)ARGCHK(identifier, 0, 9999);
        CURDEV(identifier);
    });
}

void RLSDEV(int identifier) {
    guarded([&] {
        if (!ENTCHK(2, 3)) return;
        GraphicsState& s = graphics_state();
        const int previous = s.current_slot > 0 ? s.current_device : -1;
        CURDEV(identifier);
        const int slot = s.current_slot;
        if (slot <= 0) return;
        EMITOP(kClsAttribute, kAttrClear, kFinalClear);
        const int mode = slot_storage_mode();
        if ((mode == kStoreAlways || mode == kStoreRetained || mode == kStorePickService) && s.list_head != 0) {
            BUFCLR(slot);
        }
        // Terminating comes after the final clear and before the state is reset, because DRVDSP
        // picks the driver from current_driver.
        DRVDSP(kOpTerminate);
        s.slot_driver[static_cast<std::size_t>(slot - 1)] = 0;
        const int released = s.current_device;
        // With no slot current, the CURDEV call inside restore_device cannot send a flush to the
        // device just released.
        s.current_slot = 0;
        s.current_driver = 0;
        s.current_device = -1;
        // Releasing the device that was current leaves none current; releasing another one makes
        // the earlier device current again.
        restore_device(previous == released ? -1 : previous);
    });
}

void CLRDEV(int identifier, int colour) {
    guarded([&] {
        if (!ENTCHK(4, 3)) return;
        GraphicsState& s = graphics_state();
        set_argument(1);
        (void)ARGCHK(identifier, 0, 9999);
        set_argument(2);
        (void)ARGCHK(colour, 0, 255);
        const int previous = s.current_slot > 0 ? s.current_device : -1;
        CURDEV(identifier);
        EMITOP(kClsAttribute, kAttrClear, colour);
        const int mode = slot_storage_mode();
        if ((mode == kStoreAlways || mode == kStoreRetained || mode == kStorePickService) && s.list_head != 0) {
            BUFCLR(s.current_slot);
        }
        restore_device(previous);
    });
}

void NITOPT(std::span<const int> options, int n) {
    guarded([&] {
        if (!ENTCHK(14, -1)) return;
        set_argument(2);
        (void)ARGCHK(n, 0, 10);
        need_words(options, n, "NITOPT");
        GraphicsState& s = graphics_state();
        for (int i = 0; i < 10; ++i) {
            // Entries past n are set to 0, not left alone: with n = 3, options 4 to 10 become 0.
            // DEVOPT, by contrast, changes only what it is given.
            s.options.integers[static_cast<std::size_t>(i)] = i < n ? options[static_cast<std::size_t>(i)] : 0;
        }
    });
}

void DEVOPT(std::span<const int> integers, int ni, std::span<const float> reals, int nr,
            std::span<const std::string_view> texts, int nt) {
    guarded([&] {
        if (!ENTCHK(19, -1)) return;
        GraphicsState& s = graphics_state();
        set_argument(2);
        (void)ARGCHK(ni, -20, 20);
        set_argument(4);
        (void)ARGCHK(nr, -20, 20);
        set_argument(6);
        (void)ARGCHK(nt, -10, 10);
        need_words(integers, ni > 0 ? ni : (ni < 0 ? 1 : 0), "DEVOPT");
        need_words(reals, nr > 0 ? nr : (nr < 0 ? 1 : 0), "DEVOPT");
        need_words(texts, nt > 0 ? nt : (nt < 0 ? 1 : 0), "DEVOPT");
        // The sign of the count chooses the form: 5 sets options 1 to 5, -5 sets option 5 alone
        // from the first source element, and 0 changes nothing. This is why need_words asks for
        // just one element when the count is negative.
        const auto put = [](auto& dst, auto src, int n, auto conv) {
            if (n > 0) {
                for (int i = 0; i < n; ++i) dst[static_cast<std::size_t>(i)] = conv(src[static_cast<std::size_t>(i)]);
            } else if (n < 0) {
                dst[static_cast<std::size_t>(-n - 1)] = conv(src[0]);
            }
        };
        put(s.options.integers, integers, ni, [](int v) { return v; });
        put(s.options.reals, reals, nr, [](float v) { return v; });
        // Texts are kept whole (a file name is never cut), trailing blanks off.
        put(s.options.texts, texts, nt, [](std::string_view v) {
            return std::string(v.substr(0, static_cast<std::size_t>(LENNBL(v))));
        });
    });
}

// Returns a reference to the live options, not a copy, so later NITOPT, DEVOPT and NITDEV calls
// show through it.
const DeviceOptions& GETDOP() { return graphics_state().options; }

void DATDEV(std::span<int> integers, int ni, std::span<float> reals, int nr) {
    guarded([&] {
        if (!ENTCHK(300, 1)) return;
        GraphicsState& s = graphics_state();
        set_argument(2);
        (void)ARGCHK(ni, 0, 80);
        set_argument(4);
        (void)ARGCHK(nr, 0, 40);
        need_words(integers, ni, "DATDEV");
        need_words(reals, nr, "DATDEV");
        // The instruction block doubles as the transfer area. Integers are preset to 0 and reals
        // to 1, which is what the caller gets wherever no driver writes a value.
        for (int i = 1; i <= ni; ++i) s.instr.word(i) = 0;
        for (int i = 1; i <= nr; ++i) s.instr.set_transfer_real(i, 1.0f);
        s.ctl.answer = ni;
        // Arguments 1 and 3 tell the driver where the integers and reals start, while the answer
        // and argument 2 carry how many are wanted.
        s.ctl.arg(1) = 1;
        s.ctl.arg(2) = nr;
        s.ctl.arg(3) = kTransferRealBase + 1;
        SNDCTL(4, kCtlDescribe);
        for (int i = 1; i <= ni; ++i) integers[static_cast<std::size_t>(i - 1)] = s.instr.word(i);
        for (int i = 1; i <= nr; ++i) reals[static_cast<std::size_t>(i - 1)] = s.instr.transfer_real(i);
        // A seventh real above 0.99, which includes the preset 1 of a driver that wrote nothing
        // there, is replaced by the fifth. The test on nr keeps both indices within what was asked
        // for.
        if (nr > 6 && reals[6] > 0.99f) reals[6] = reals[4];
    });
}

}  // namespace brx::graphics
