// The pick service DRVPCK: its entry and the control commands it follows.
// The kernel calls it beside the current device's driver: it sees every
// 'B', 'C', 'D' and 'E', records the pictures of storage-mode-4 devices
// while the routing sends it the instructions, and answers the input
// routines' operations 5 to 9 (hit test, redraw, next hit, highlight, hit
// polygon).
//
// States: idle --'B' with a mode--> a region to record into --class 10--> a
// picture recorded --class 10, 0--> 'E' answered --'B' 0--> idle. A hit
// test: operation 9 (optional) --> 5 (first hit) --> 7 ... until word 1
// comes back -1. Any 'B' with a mode and any 'D' end a continuation.
// What holds: the kernel's instruction and control records are as they
// were after every operation but the answers the operation gives.
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/internal/pick.h"
#include "graphics/drivers/internal/state.h"

namespace brx::graphics {
namespace {

void start() {
    PickState& p = pick_state();
    if (p.started) return;
    p = PickState{};
    p.started = true;
}

void control() {
    PickState& p = pick_state();
    DriverControl& c = driver_control();
    switch (c.code()) {
        case kCtlRegion: pick_region(); break;
        case kCtlRecordMoved:
            p.record_block = c.arg(2);
            p.record_position = c.arg(3);
            p.continuing = false;
            break;
        case kCtlWordsUsed: c.answer = p.words_recorded; break;
        default: break;
    }
}

// The records as they stand before a drawing or measuring operation, put
// back afterwards but for the answers listed.
struct SavedRecords {
    DriverInstruction instruction = driver_instruction();
    DriverControl control = driver_control();
};

}  // namespace

PickState& pick_state() { return drivers_state().pick; }

void DRVPCK(int operation) {
    start();
    switch (operation) {
        case kOpExecute: {
            const SavedRecords saved;
            pick_record();
            const int status = driver_instruction().status;
            driver_instruction() = saved.instruction;
            driver_instruction().status = status;
            driver_control() = saved.control;
            break;
        }
        case kOpControl: control(); break;
        case kOpPickSample: pick_hit_start(); break;
        case kOpPickRedraw: {
            const SavedRecords saved;
            pick_flush_cache();
            pick_redraw(-1);
            driver_instruction() = saved.instruction;
            driver_control() = saved.control;
            break;
        }
        case kOpPickNext: pick_hit_next(); break;
        case kOpPickHighlight: {
            const SavedRecords saved;
            pick_flush_cache();
            const DriverInstruction& in = driver_instruction();
            pick_show(in.word(3), in.word(4), 0, 1, in.word(2) != 0);
            driver_instruction() = saved.instruction;
            driver_control() = saved.control;
            break;
        }
        case kOpPickPolygon: pick_polygon_part(); break;
        default: break;
    }
}

}  // namespace brx::graphics
