// The pick service's recorder: the instruction stream of a picture of a
// storage-mode-4 device, kept as 16-bit items in the region the kernel
// handed over with 'B', and the instructions that act on kept pictures
// (redraw of a device window, move, delete, highlight, priority, the
// redraw steps).
//
// What holds: an instruction is written whole or not at all (the rest of a
// region too small for it becomes empty words and medium full is answered);
// points are kept in units of 8192 to the device's width through the window
// mapping, in the short form only for 0 <= X, Y < 32768.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/drivers/internal/pick.h"

namespace brx::graphics {
namespace {

// The largest magnitude a coordinate may have in the long form: 536854528 divided by 16384 is
// exactly 32767, so the quotient that record_point writes still fits a signed 16-bit item.
constexpr long long kLongLimit = 32767LL * 16384LL;

// The value is clamped while still a double, because converting a double outside the range of long
// long is undefined. NaN and infinity become 0, and the fraction is cut towards zero, so a caller
// that wants rounding adds 0.5 first.
long long to_units(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<long long>(std::clamp(v, -static_cast<double>(kLongLimit), static_cast<double>(kLongLimit)));
}

// write_position names the last word written, so it moves before the word is stored. The word
// itself waits in the cache; pick_flush_cache works back from write_position and cached to find
// where the waiting words belong, so the two must move together.
void put_word(std::int32_t w) {
    PickState& p = pick_state();
    ++p.write_position;
    p.cache[static_cast<std::size_t>(p.cached++)] = w;
    if (p.cached == kPickCacheWords) pick_flush_cache();
}

// Two items share a word, the first in the low half: 0x0102 followed by 0x0304 leaves as
// 0x03040102. Until the second arrives the first waits in partial, and high_half says so. The mask
// keeps the low 16 bits of a negative item in two's complement.
void put_item(std::int32_t item) {
    PickState& p = pick_state();
    const std::int32_t v = item & 0xffff;
    if (!p.high_half) {
        p.partial = v;
        p.high_half = true;
    } else {
        p.partial = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.partial) |
                                              (static_cast<std::uint32_t>(v) << 16));
        p.high_half = false;
        put_word(p.partial);
    }
}

// The half-filled word out (its high half an empty item).
void close_word() {
    PickState& p = pick_state();
    if (p.high_half) {
        p.high_half = false;
        put_word(p.partial);
    }
}

// Write ITEMS whole, or fill the region and answer medium full.
void put_items(const std::vector<std::int32_t>& items) {
    PickState& p = pick_state();
    if (p.store_mode == 0 || p.recording_state == 0 || items.empty()) return;
    // A waiting half word counts too, since write_position does not cover it yet. With one half
    // waiting, two more items make three halves and need two words. Rounding up also reserves the
    // word that close_word may need at the end.
    const int halves = (p.high_half ? 1 : 0) + static_cast<int>(items.size());
    const int words = (halves + 1) / 2;
    if (p.write_position + words > p.region_end) {
        // The waiting half goes out before the zeros, otherwise it would land behind them.
        // Afterwards write_position equals region_end, so a later instruction finds no room either
        // and is answered the same way.
        close_word();
        while (p.write_position < p.region_end) put_word(0);
        pick_flush_cache();
        driver_instruction().status = kInstrMediumFull;
        return;
    }
    for (std::int32_t v : items) put_item(v);
}

bool fits_item(std::int32_t w) { return w >= 0 && w <= 0xffff; }

std::vector<std::int32_t> whole_instruction(const DriverInstruction& in) {
    std::vector<std::int32_t> items;
    // A command too wide for one item gives an empty list, which put_items ignores, so the
    // instruction is not recorded. The parameters are not tested; put_item keeps their low 16
    // bits.
    if (!fits_item(in.command())) return items;
    items.push_back(in.command());
    for (int i = 2; i <= in.word_count; ++i) items.push_back(in.word(i));
    return items;
}

void record_point(const DriverInstruction& in) {
    PickState& p = pick_state();
    if (!p.mapping_valid) pick_update_mapping();
    const long long x = to_units(in.real(2) * p.x_scale + p.x_offset);
    const long long y = to_units(in.real(3) * p.y_scale + p.y_offset);
    const std::int32_t cmd = in.command() & 0xff;
    if (x >= 0 && x < 32768 && y >= 0 && y < 32768) {
        put_items({cmd, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    } else {
        // Division and remainder both cut towards zero, so the two parts carry the same sign and
        // quotient times 16384 plus remainder restores the value. 40000 becomes 2 and 7232; -20000
        // becomes -1 and -3616.
        put_items({cmd | kPickLongPoint, static_cast<std::int32_t>(x / 16384), static_cast<std::int32_t>(x % 16384),
                   static_cast<std::int32_t>(y / 16384), static_cast<std::int32_t>(y % 16384)});
    }
}

// Sizes are scaled by the unit alone, without the window mapping that points go through.
std::int32_t scaled(float v) { return static_cast<std::int32_t>(to_units(static_cast<double>(v) * kPickUnit)); }

// Words of the current record: its mark, priority and origin.
std::int32_t record_word(int offset) {
    // A missing record and a failed copy both read as 0. Callers that test a bit of the mark then
    // find it clear and leave the picture alone.
    const PickState& p = pick_state();
    std::int32_t w[1] = {0};
    if (p.record_block == 0 || traw_copywords(p.record_block, p.record_position + offset, w, kCopyFromBlock) != 0) {
        return 0;
    }
    return w[0];
}

void set_record_word(int offset, std::int32_t value) {
    const PickState& p = pick_state();
    std::int32_t w[1] = {value};
    if (p.record_block != 0) (void)traw_copywords(p.record_block, p.record_position + offset, w, kCopyToBlock);
}

int& slot_level() {
    PickState& p = pick_state();
    const int slot = std::clamp(pick_view().slot, 1, 4);
    return p.redraw_level[static_cast<std::size_t>(slot - 1)];
}

void begin_picture(int picture) {
    PickState& p = pick_state();
    pick_update_mapping();
    int& level = slot_level();
    if (level == -1) level = 0;
    p.current_picture = picture;
    if (p.store_mode == 0) return;
    p.recording_state = -p.store_mode;
    p.high_half = false;
    // The header needs its full length; if it does not fit, recording_state 0 makes put_items drop
    // what follows until the next picture begins.
    if (p.write_position + kPickHeaderWords > p.region_end) {
        driver_instruction().status = kInstrMediumFull;
        p.recording_state = 0;
        return;
    }
    // The window number is word 0 of the record and the rest starts as zero. The other functions
    // reach the header by the same offsets: mark 1, priority 3, origin 4 and 5.
    put_word(pick_view().selected_window);
    for (int i = 1; i < kPickHeaderWords; ++i) put_word(0);
}

void end_picture() {
    PickState& p = pick_state();
    if (p.recording_state != 0) {
        // The last half word and the cache must reach the region before pick_show is given the
        // record. As write_position is the last word written, the length is that position plus one
        // minus the base.
        close_word();
        pick_flush_cache();
        p.words_recorded = p.write_position + 1 - p.region_base;
        if (p.recording_state == -2) {
            p.record_block = p.region_block;
            p.record_position = p.region_base;
            if (!pick_view().also_to_device) pick_show(p.record_block, p.record_position, p.write_position, 1, false);
        }
    }
    // With store_mode back at 0 nothing more is recorded until pick_region names a region again.
    p.current_picture = 0;
    p.recording_state = 0;
    p.region_base = 0;
    p.store_mode = 0;
}

void redraw_device_window(int window) {
    // The view is copied before the selection changes, so the window selected on entry can be
    // restored after the redraw.
    const PickView v = pick_view();
    pick_select_window(window);
    pick_redraw(window);
    if (window != v.selected_window) pick_select_window(v.selected_window);
}

void move_picture(const DriverInstruction& in) {
    const std::int32_t mark = record_word(1);
    const bool show = (mark & (1 << 30)) != 0 && !pick_view().also_to_device;
    const PickState& p = pick_state();
    // The order matters: the call with 0 runs while the record still holds the old origin, the
    // call with 1 after the new origin is stored. Swapped, the picture would be taken away at a
    // place where it was not drawn.
    if (show) pick_show(p.record_block, p.record_position, 0, 0, false);
    set_record_word(4, static_cast<std::int32_t>(to_units(in.real(3) * kPickUnit + 0.5)));
    set_record_word(5, static_cast<std::int32_t>(to_units(in.real(4) * kPickUnit + 0.5)));
    if (show) pick_show(p.record_block, p.record_position, 0, 1, false);
}

void redraw_step(int operand) {
    int& level = slot_level();
    // Only a return to 0 from a level above 1 redraws; going from 1 to 0 just stores the level.
    // The cache is flushed first so that the redraw finds the words still waiting in it.
    if (operand == 0 && level > 1 && !pick_view().also_to_device) {
        pick_flush_cache();
        const PickView v = pick_view();
        pick_send_device(command_word(kClsPick, 0, v.selected_window), {});
        pick_redraw(-1);
        pick_select_window(v.selected_window);
    }
    level = operand;
}

void delete_picture() {
    const std::int32_t mark = record_word(1);
    // A clear bit 30 means there is no kept picture to act on, so a second delete does nothing.
    // The bit is cleared in the record before pick_show is called.
    if ((mark & (1 << 30)) == 0) return;
    set_record_word(1, mark & ~(1 << 30));
    const PickState& p = pick_state();
    if (!pick_view().also_to_device) pick_show(p.record_block, p.record_position, 0, 0, false);
}

void highlight_picture(const DriverInstruction& in) {
    const std::int32_t v = in.word(2);
    // Bit 0 must be set for anything to happen and bit 8 chooses the state: 257 passes 1 to
    // pick_show, while 1 passes 0.
    if ((v & 1) == 0 || pick_view().also_to_device) return;
    const PickState& p = pick_state();
    pick_show(p.record_block, p.record_position, 0, (v & 256) != 0 ? 1 : 0, false);
}

}  // namespace

void pick_flush_cache() {
    PickState& p = pick_state();
    if (p.cached == 0) return;
    // The cache holds the last words up to write_position: at position 105 with 6 words waiting,
    // the copy starts at 100. Position and region block must therefore not change while words
    // wait.
    const int first = p.write_position - p.cached + 1;
    const int status = traw_copywords(p.region_block, first,
                                      std::span<std::int32_t>(p.cache.data(), static_cast<std::size_t>(p.cached)),
                                      kCopyToBlock);
    // The cache is emptied even when the copy failed, so the words are not tried again; the status
    // of the current instruction carries the failure.
    p.cached = 0;
    if (status != kBlockDone) driver_instruction().status = kInstrWriteFailed;
}

void pick_update_mapping() {
    PickState& p = pick_state();
    const PickView v = pick_view();
    const auto scale = [](float vp_extent, float win_extent) {
        return win_extent != 0.0f ? static_cast<double>(vp_extent) / win_extent * kPickUnit : kPickUnit;
    };
    // Chosen so that window[1] lands on viewport[1]. With viewport extent 1 at 0.5 and window
    // extent 10 at 5 the scale is 819.2 and the offset 0.5, and x = 10 gives 8192. The 0.5 turns
    // the later cut into rounding for values from 0 up; a window extent of 0 falls back to the
    // plain unit.
    p.x_scale = scale(v.viewport[0], v.window[0]);
    p.x_offset = v.viewport[1] * static_cast<double>(kPickUnit) - v.window[1] * p.x_scale + 0.5;
    p.y_scale = scale(v.viewport[2], v.window[2]);
    p.y_offset = v.viewport[3] * static_cast<double>(kPickUnit) - v.window[3] * p.y_scale + 0.5;
    p.mapping_valid = true;
}

void pick_region() {
    PickState& p = pick_state();
    const DriverControl& c = driver_control();
    pick_flush_cache();  // what waits belongs to the region before
    p.store_mode = c.arg(3) & 7;
    p.region_block = c.arg(4);
    p.region_base = c.arg(5);
    // Argument 2 counts words already used and argument 1 is the region's length. Base 100, length
    // 50 and nothing used give position 99 and end 149, which leaves 50 words.
    p.write_position = p.region_base - 1 + c.arg(2);
    p.region_end = p.region_base - 1 + c.arg(1);
    if (p.store_mode != 0) p.continuing = false;
}

void pick_record() {
    PickState& p = pick_state();
    const DriverInstruction& in = driver_instruction();
    const std::int32_t command = in.command();
    const int cls = command_class(command);
    const int sub = command_sub_code(command);
    switch (cls) {
        case kClsDeviceWindow:
            if (sub == 5) redraw_device_window(command_count(command));
            break;
        case kClsName: put_items({command}); break;
        case kClsGeometry:
            if (sub == kGeoTextOrientation || sub == kGeoCharSize) {
                put_items({command, scaled(in.real(2)), scaled(in.real(3))});
            } else if (sub == kGeoMarkerSize) {
                put_items({command, scaled(in.real(2))});
            } else if (sub == 10 || sub == kGeoWindow) {
                // A new window is mapped at once, while a new viewport only marks the mapping
                // stale, and record_point renews it when the next point arrives.
                pick_update_mapping();
            } else if (sub == 8 || sub == kGeoViewport) {
                p.mapping_valid = false;
            }
            break;
        case kClsPoint:
            if (sub <= 9) record_point(in);
            break;
        case kClsMoveKept:
            if (sub <= 1) move_picture(in);
            break;
        case kClsText:
            if (sub == kTxtCharacters) put_items(whole_instruction(in));
            break;
        case kClsAttribute:
            if (sub == kAttrRedraw) {
                redraw_step(command_count(command));
            } else {
                put_items(whole_instruction(in));
            }
            break;
        case kClsDeletePicture: delete_picture(); break;
        case kClsPicture:
            if (command_operand(command) >= 1) {
                begin_picture(command_operand(command));
            } else {
                end_picture();
            }
            break;
        case kClsColour:
            if (sub != kColTable) put_items(whole_instruction(in));
            break;
        case kClsFill:
            if (sub <= 3) put_items(whole_instruction(in));
            break;
        case kClsHighlight: highlight_picture(in); break;
        case kClsPriority: set_record_word(3, in.word(2)); break;
        default: break;
    }
}

}  // namespace brx::graphics
