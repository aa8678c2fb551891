// A recording driver for the kernel's tests: it keeps every instruction and
// control command it is sent and answers the controls as a test sets it up
// (storage mode, capability words, status answers, description values).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/driver.h"
#include "graphics/graphics.h"
#include "platform/recio.h"

namespace brx::graphics::test {

struct Recorded {
    std::vector<std::vector<std::int32_t>> instructions;
    std::vector<int> controls;  // control codes in order
    std::vector<int> operations;
    int storage = kStoreNothing;
    int cap_a = 0;
    int cap_b = kCapColour;
    int status_answer = 0;       // the next 'C' answers this once
    int instruction_status = 0;  // every instruction answers this
    std::vector<std::int32_t> describe_integers;
    std::vector<float> describe_reals;
    std::function<void(DriverControl&)> on_control;
};

inline Recorded& recorded() {
    static Recorded r;
    return r;
}

inline void recorder_entry(int operation) {
    Recorded& r = recorded();
    r.operations.push_back(operation);
    if (operation == kOpExecute) {
        const DriverInstruction& in = driver_instruction();
        r.instructions.emplace_back(in.instruction().begin(), in.instruction().end());
        driver_instruction().status = r.instruction_status;
        return;
    }
    if (operation != kOpControl) return;
    DriverControl& c = driver_control();
    r.controls.push_back(c.code());
    switch (c.code()) {
        case kCtlOpen:
            c.arg(3) = r.storage;
            c.arg(4) = r.cap_a;
            c.arg(5) = r.cap_b;
            break;
        case kCtlStatus:
            c.answer = r.status_answer;
            r.status_answer = 0;
            break;
        case kCtlDescribe:
            for (std::size_t i = 0; i < r.describe_integers.size() && static_cast<int>(i) < c.answer; ++i) {
                driver_instruction().word(static_cast<int>(i) + 1) = r.describe_integers[i];
            }
            for (std::size_t i = 0; i < r.describe_reals.size() && static_cast<int>(i) < c.arg(2); ++i) {
                driver_instruction().set_transfer_real(static_cast<int>(i) + 1, r.describe_reals[i]);
            }
            break;
        default:
            break;
    }
    if (r.on_control) r.on_control(c);
}

// Words of instructions of one class (and sub-code, -1 any).
inline std::vector<std::vector<std::int32_t>> of_class(int cls, int sub = -1) {
    std::vector<std::vector<std::int32_t>> out;
    for (const auto& w : recorded().instructions) {
        if (command_class(w[0]) == cls && (sub < 0 || command_sub_code(w[0]) == sub)) out.push_back(w);
    }
    return out;
}

inline float real_of(std::int32_t w) { return std::bit_cast<float>(w); }

// The kernel and the recorder fresh, the recorder registered for the types
// 4, 9, 18, 80 and 83; nothing on standard output is lost.
inline void fresh_package() {
    graphics_reset();
    recorded() = Recorded{};
    for (int t : {4, 9, 18, 80, 83}) (void)register_driver(t, &recorder_entry);
}

}  // namespace brx::graphics::test
