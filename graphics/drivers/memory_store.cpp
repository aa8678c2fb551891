// The memory store driver DRVMEM: keeps the instruction stream of a picture
// in the region of a heap block that the kernel hands over with 'B' (the
// picture buffer), leaving out what a replay does not need and storing the
// points of lines compressed.
//
// States: idle (store mode 0) --'B' with a mode--> storing into a region
// --region full--> an instruction pending (status 1 answered) --'B' with the
// next region--> storing (the pending words first) ... 'E' answers the words
// used from the region's base.
// What holds:
//  - words are written only inside the region; at most 50 words wait in the
//    staging buffer and are flushed before the region is reported full, at
//    every picture end and after a class-1 instruction;
//  - a stored point carries in bits 8, 9, 10 of its command word the flags
//    that its x, y, z equal those of the point stored before (which are then
//    left out); the comparison starts from (0, 0, 0) after load and after
//    every class-1 or class-10 instruction.
#include <algorithm>
#include <cstring>

#include "graphics/drivers/drivers.h"
#include "graphics/drivers/internal/state.h"

namespace brx::graphics {
namespace {

MemoryStoreState& mem() { return drivers_state().memory; }

void flush() {
    MemoryStoreState& m = mem();
    if (m.staged == 0) return;
    const int status = traw_copywords(m.block, m.next - m.staged,
                                      std::span<std::int32_t>(m.staging.data(), static_cast<std::size_t>(m.staged)),
                                      kCopyToBlock);
    m.staged = 0;
    if (status != kBlockDone) driver_instruction().status = kInstrWriteFailed;
}

void copy_pending() {
    MemoryStoreState& m = mem();
    DriverInstruction& in = driver_instruction();
    while (m.pending_index <= m.pending_length) {
        if (m.next >= m.end || m.staged == static_cast<int>(m.staging.size())) flush();
        if (m.next >= m.end) {
            if (in.status == kInstrDone) in.status = kInstrMediumFull;
            return;
        }
        const std::int32_t w = m.pending_source == 0 ? in.word(m.pending_index)
                                                     : m.compressed[static_cast<std::size_t>(m.pending_index - 1)];
        m.staging[static_cast<std::size_t>(m.staged++)] = w;
        ++m.next;
        ++m.pending_index;
    }
    m.pending_index = 0;
}

void store_whole() {
    MemoryStoreState& m = mem();
    m.pending_index = 1;
    m.pending_length = driver_instruction().word_count;
    m.pending_source = 0;
    copy_pending();
}

void reset_points() {
    mem().last_point = {0.0f, 0.0f, 0.0f};
    flush();
}

void store() {
    MemoryStoreState& m = mem();
    if (m.store_mode == 0) return;
    if (m.pending_index != 0) {
        copy_pending();
        return;
    }
    const DriverInstruction& in = driver_instruction();
    const std::int32_t command = in.command();
    const int cls = command_class(command);
    const int sub = command_sub_code(command);
    switch (cls) {
        case 1:
            store_whole();
            if (m.pending_index == 0) reset_points();
            return;
        case 2: case 3: case 4: case 7: case 12:
            store_whole();
            return;
        case 8:
            if (sub != kAttrRedraw) store_whole();
            return;
        case 11:
            if (sub == kColIndex || sub == kColPattern || sub == kColHatch) store_whole();
            return;
        case kClsPoint: {
            if (command_count(command) != 0 || sub > 11) {
                store_whole();
                return;
            }
            std::int32_t cmd = command;
            int changed = 0;
            static constexpr std::int32_t kFlags[3] = {kPtFlagX, kPtFlagY, kPtFlagZ};
            for (int k = 0; k < 3; ++k) {
                const float v = in.real(k + 2);
                if (v == m.last_point[static_cast<std::size_t>(k)]) {
                    cmd += kFlags[k];
                } else {
                    ++changed;
                    m.compressed[static_cast<std::size_t>(changed)] = in.word(k + 2);
                    m.last_point[static_cast<std::size_t>(k)] = v;
                }
            }
            m.compressed[0] = cmd;
            m.pending_index = 1;
            m.pending_length = changed * m.words_per_parameter + 1;
            m.pending_source = 1;
            copy_pending();
            return;
        }
        case kClsPicture:
            reset_points();
            return;
        default:
            return;
    }
}

void control() {
    MemoryStoreState& m = mem();
    DriverControl& c = driver_control();
    DriverInstruction& in = driver_instruction();
    switch (c.code()) {
        case kCtlOpen:
            m.words_per_parameter = 1;
            m.store_mode = 0;
            m.base = 0;
            m.staged = 0;
            m.pending_index = 0;
            c.arg(3) = kStoreAlways;
            c.arg(4) = 0;
            c.arg(5) = kCapColour;
            break;
        case kCtlDescribe: {
            const int n = c.answer;
            if (n >= 8) in.word(8) = 1;
            if (n >= 16) in.word(kDescDeviceClass) = 5;
            static constexpr float kReals[6] = {1.0f, 1.0f, 10000.0f, 1.0f, 0.00001f, 1.0f};
            const int nr = std::min(c.arg(2), 6);
            for (int i = 0; i < nr; ++i) in.set_transfer_real(i + 1, kReals[i]);
            break;
        }
        case kCtlRegion:
            m.store_mode = c.arg(3) & 7;
            m.block = c.arg(4);
            m.base = c.arg(5);
            m.end = c.arg(1) + m.base;
            m.next = c.arg(2) + m.base;
            break;
        case kCtlWordsUsed:
            c.answer = m.next - m.base;
            break;
        default:
            break;
    }
}

}  // namespace

void DRVMEM(int operation) {
    if (operation == kOpExecute) {
        store();
    } else if (operation == kOpControl) {
        control();
    }
}

}  // namespace brx::graphics
