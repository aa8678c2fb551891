// The pick service's reading and drawing of kept records: the item reader,
// the walk over the kept pictures of a slot in priority order, and the
// redraw, highlight and erase of pictures on the current device.
//
// What holds: a record is read only up to its own length (or the last word
// written, while it is being ended); a walk visits every picture once, in
// priority order, equal priorities in the order of the directory; the
// device gets the instructions straight from its driver entry, never back
// through the kernel's routing.
#include <algorithm>
#include <cmath>

#include "graphics/drivers/internal/pick.h"

namespace brx::graphics {

// --- reading ---

RecordReader::RecordReader(BlockHandle block, int position, int last) : block_(block) {
    // Word 0 of the head is the record's length, word 1 its mark, word 2 its window, word 3 its
    // priority, and words 4 and 5 the origin of its points. If the copy fails, the constructor
    // returns before it sets ok_, which next() tests first.
    std::int32_t head[2 + kPickHeaderWords] = {};
    if (block == 0 || traw_copywords(block, position, head, kCopyFromBlock) != kBlockDone) return;
    mark_ = head[1];
    window_ = head[2];
    origin_x_ = head[4];
    origin_y_ = head[5];
    // The picture being recorded ends at the last word written so far.
    const PickState& p = pick_state();
    // For this picture the end comes from write_position instead of the length word. The flush
    // comes first so that the block holds the words up to that position before fill() copies them.
    if (last <= 0 && p.recording_state != 0 && block == p.region_block && position == p.region_base) {
        pick_flush_cache();
        last = p.write_position;
    }
    // The length counts from the record's first word, so a record at position 101 with length 40
    // ends at word 140. The limit below keeps a larger length from leading the reader past the
    // block.
    last_ = last > 0 ? last : position + head[0] - 1;
    last_ = std::min(last_, traw_block_size(block));
    next_word_ = position + 2 + kPickHeaderWords;
    ok_ = true;
}

// Both ends are inclusive: with next_word_ 137 and last_ 140 the copy takes four words. The end of
// the record and a failed copy both answer false, so the caller sees either one as the end of the
// stream.
bool RecordReader::fill() {
    if (next_word_ > last_) return false;
    const int n = std::min(kPickCacheWords, last_ - next_word_ + 1);
    if (traw_copywords(block_, next_word_, std::span<std::int32_t>(words_.data(), static_cast<std::size_t>(n)),
                       kCopyFromBlock) != kBlockDone) {
        return false;
    }
    next_word_ += n;
    have_ = n;
    at_ = 0;
    return true;
}

// Each word holds two 16-bit items, low half first: 0x00050003 gives 3, then 5. high_ remembers
// that the upper half is still to be delivered. items_ counts from 1 and gives each instruction
// the index by which a hit is found again.
bool RecordReader::item(std::int32_t& value) {
    if (!high_) {
        if (at_ >= have_ && !fill()) return false;
        current_ = words_[static_cast<std::size_t>(at_++)];
        value = current_ & 0xffff;
        high_ = true;
    } else {
        // The shift is done unsigned so that a set top bit is not spread into the item, which
        // stays within 0 to 65535.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(current_) >> 16);
        high_ = false;
    }
    ++items_;
    return true;
}

namespace {

std::int32_t signed_item(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// The number of 16-bit items that follow a command item. It must match what was recorded, because
// the reader finds the next command by this count alone. Text packs two characters to an item, so
// 5 characters take 3 items.
int parameter_items(std::int32_t cmd, int cls, int sub) {
    switch (cls) {
        case kClsGeometry:
            if (sub == kGeoTextOrientation || sub == kGeoCharSize) return 2;
            return sub == kGeoMarkerSize ? 1 : 0;
        case kClsPoint: return (cmd & kPickLongPoint) != 0 ? 4 : 2;
        case kClsText: return sub == kTxtCharacters ? ((cmd >> 8) + 1) / 2 : 0;
        case kClsColour: return cmd >> 8;
        default: return 0;
    }
}

}  // namespace

bool RecordReader::next(PickItem& out) {
    if (!ok_) return false;
    std::int32_t cmd = 0;
    if (!item(cmd)) return false;
    out.command = cmd;
    // items_ has just counted the command item, so the index is that of the command and not of its
    // parameters. The hit test stores it in hit_item.
    out.index = items_;
    out.cls = command_class(cmd);
    out.sub = command_sub_code(cmd);
    out.count = std::min(parameter_items(cmd, out.cls, out.sub), static_cast<int>(out.values.size()));
    for (int i = 0; i < out.count; ++i) {
        std::int32_t v = 0;
        // An instruction cut off by the end of the record is dropped whole, and the reading ends
        // there.
        if (!item(v)) return false;
        out.values[static_cast<std::size_t>(i)] = v;
    }
    if (out.cls == kClsPoint) {
        if ((cmd & kPickLongPoint) != 0) {
            // A long point splits each coordinate into a signed high part, in steps of 16384, and
            // a signed low part: 2 and 5 give 32773. A short point holds one unsigned item per
            // coordinate. Both are relative to the record's origin.
            out.x = signed_item(out.values[0]) * 16384LL + signed_item(out.values[1]);
            out.y = signed_item(out.values[2]) * 16384LL + signed_item(out.values[3]);
        } else {
            out.x = out.values[0];
            out.y = out.values[1];
        }
        out.x += origin_x_;
        out.y += origin_y_;
    }
    return true;
}

// --- the walk ---

std::vector<PickWalkEntry> pick_walk(int slot, std::int32_t need, int window, bool hit_order) {
    std::vector<PickWalkEntry> out;
    // The header of each kept record is read anew, so changes to mark, window or priority count
    // from the next walk on. A record whose header cannot be read is passed over.
    for (const KeptRecord& r : kept_records(slot)) {
        std::int32_t head[2 + kPickHeaderWords] = {};
        if (traw_copywords(r.block, r.position, head, kCopyFromBlock) != kBlockDone) continue;
        const std::int32_t mark = head[1];
        // Every bit of need must be set in the mark; window -1 accepts pictures of any window.
        if ((mark & need) != need) continue;
        if (window != -1 && head[2] != window) continue;
        out.push_back(PickWalkEntry{r.block, r.position, mark, head[2], head[3]});
    }
    // Equal priorities keep the order of the directory.
    if (hit_order) {
        // Highest priority first. Priorities 1, 5, 5 come out as the first 5, the second 5, then
        // 1; the drawing order below gives 1 and then the two 5s, also in directory order.
        std::stable_sort(out.begin(), out.end(), [](const PickWalkEntry& a, const PickWalkEntry& b) {
            return 32767 - a.priority < 32767 - b.priority;
        });
    } else {
        std::stable_sort(out.begin(), out.end(),
                         [](const PickWalkEntry& a, const PickWalkEntry& b) { return a.priority < b.priority; });
    }
    return out;
}

// --- drawing ---

void pick_send_device(std::int32_t command, std::span<const std::int32_t> params) {
    // This overwrites the shared instruction record, so a caller that still needs the kernel's
    // instruction must save it beforehand, as DRVPCK and the hit test do. word_count includes the
    // command word, and parameters beyond the record's room are cut off.
    DriverInstruction& in = driver_instruction();
    in.words[0] = command;
    for (std::size_t i = 0; i < params.size() && i + 1 < in.words.size(); ++i) in.words[i + 1] = params[i];
    in.word_count = static_cast<int>(std::min(params.size() + 1, in.words.size()));
    in.status = kInstrDone;
    call_device_driver(kOpExecute);
}

void pick_select_window(int window) { pick_send_device(command_word(kClsDeviceWindow, 3, window), {}); }

void pick_flush_device() {
    DriverControl& c = driver_control();
    c.command = control_word(kCtlFlush, 0);
    call_device_driver(kOpControl);
}

namespace {

std::int32_t real_word(double v) { return std::bit_cast<std::int32_t>(static_cast<float>(v)); }

void send_frame(const PickView& v) {
    const auto six = [](const std::array<float, 6>& a) {
        std::array<std::int32_t, 6> w{};
        for (std::size_t i = 0; i < 6; ++i) w[i] = std::bit_cast<std::int32_t>(a[i]);
        return w;
    };
    // The viewport is held back while a picture is open; the window is sent in either case.
    if (v.viewport_set && !v.picture_open) pick_send_device(command_word(kClsGeometry, kGeoViewport, 6), six(v.viewport));
    if (v.window_set) pick_send_device(command_word(kClsGeometry, kGeoWindow, 6), six(v.window));
}

// One recorded instruction back to the device.
void replay(const PickItem& it, const PickState& p, float z) {
    switch (it.cls) {
        case kClsPoint: {
            // The inverse of the mapping to integer units: with offset 500 and scale 100, the unit
            // 1500 becomes 10.0. The long-point bit is removed below because the device gets plain
            // reals whichever form was recorded.
            const std::int32_t w[3] = {real_word((static_cast<double>(it.x) - p.x_offset) / p.x_scale),
                                       real_word((static_cast<double>(it.y) - p.y_offset) / p.y_scale),
                                       std::bit_cast<std::int32_t>(z)};
            pick_send_device(it.command & ~kPickLongPoint, w);
            break;
        }
        case kClsGeometry: {
            std::array<std::int32_t, 2> w{};
            for (int i = 0; i < it.count; ++i) {
                w[static_cast<std::size_t>(i)] =
                    real_word(static_cast<std::int16_t>(it.values[static_cast<std::size_t>(i)]) / double{kPickUnit});
            }
            pick_send_device(it.command, std::span<const std::int32_t>(w.data(), static_cast<std::size_t>(it.count)));
            break;
        }
        case kClsText:
            pick_send_device(it.command, std::span<const std::int32_t>(it.values.data(), static_cast<std::size_t>(it.count)));
            break;
        case kClsColour: {
            std::vector<std::int32_t> w;
            for (int i = 0; i < it.count; ++i) {
                w.push_back(static_cast<std::int16_t>(it.values[static_cast<std::size_t>(i)]));
            }
            pick_send_device(it.command, w);
            break;
        }
        // These carry their operand in the command word itself and have no parameters to send.
        case kClsName:
        case kClsAttribute:
        case kClsFill: pick_send_device(it.command, {}); break;
        default: break;
    }
}

}  // namespace

void pick_draw_record(BlockHandle block, int position, int last) {
    PickState& p = pick_state();
    const PickView v = pick_view();
    // replay() divides by the scales of this mapping, so it must be valid before the first point
    // is sent.
    if (!p.mapping_valid) pick_update_mapping();
    send_frame(v);
    pick_send_device(command_word(kClsPick, 1, 0), {});
    RecordReader reader(block, position, last);
    PickItem it;
    const float z = v.window[5];
    while (reader.next(it)) {
        // A zero item holds no instruction; reading continues behind it.
        if (it.cls == 0 && it.command == 0) continue;
        replay(it, p, z);
    }
}

void pick_redraw(int window) {
    const PickView v = pick_view();
    if (v.slot == 0 || v.storage_mode != kStorePickService) return;
    if (v.picture_open) pick_send_device(command_word(kClsPick, 2, 1), {});
    int shown = v.selected_window;
    // Bit 30 of the mark selects the pictures to draw, lowest priority first, so that higher ones
    // land on top. With a given window no window command is sent here; with -1 one is sent at each
    // change and the old selection is restored at the end.
    for (const PickWalkEntry& e : pick_walk(v.slot, 1 << 30, window, false)) {
        if (window == -1 && e.window != shown) {
            pick_select_window(e.window);
            shown = e.window;
        }
        pick_draw_record(e.block, e.position, 0);
    }
    if (shown != v.selected_window) pick_select_window(v.selected_window);
    if (v.picture_open) pick_send_device(command_word(kClsPick, 2, 0), {});
}

// Shows one picture again. Mode 1 draws it, optionally bracketed by the highlight commands;
// another mode removes it from the display. The selected window is put back before the final
// flush.
void pick_show(BlockHandle block, int position, int last, int mode, bool highlight) {
    PickState& p = pick_state();
    const PickView v = pick_view();
    if (v.slot == 0 || v.storage_mode != kStorePickService || block == 0) return;
    int& level = p.redraw_level[static_cast<std::size_t>(v.slot - 1)];
    // A slot whose level is above the requested mode draws nothing now and is raised to 3: level 2
    // with mode 1 becomes 3, while level 1 with mode 1 is drawn.
    if (level > mode) {
        level = 3;
        return;
    }
    std::int32_t head[3] = {};
    if (traw_copywords(block, position, head, kCopyFromBlock) != kBlockDone) return;
    const int window = head[2];
    if (window != v.selected_window) pick_select_window(window);
    if (v.picture_open) pick_send_device(command_word(kClsPick, 2, 1), {});
    if (mode == 1) {
        if (highlight) pick_send_device(command_word(kClsPick, 4, 1), {});
        pick_draw_record(block, position, last);
        if (highlight) pick_send_device(command_word(kClsPick, 4, 0), {});
    } else if ((v.capability_a & kCapOwnsRecordPositions) == 0) {
        // Without this capability the picture is not treated alone: the window gets one command
        // and then its pictures with mark bit 30 are drawn again. Otherwise just the one record is
        // sent, between the commands 3, 1 and 3, 0.
        pick_send_device(command_word(kClsPick, 0, window), {});
        for (const PickWalkEntry& e : pick_walk(v.slot, 1 << 30, window, false)) pick_draw_record(e.block, e.position, 0);
    } else {
        pick_send_device(command_word(kClsPick, 3, 1), {});
        pick_draw_record(block, position, last);
        pick_send_device(command_word(kClsPick, 3, 0), {});
    }
    if (v.picture_open) pick_send_device(command_word(kClsPick, 2, 0), {});
    if (window != v.selected_window) pick_select_window(v.selected_window);
    pick_flush_device();
}

}  // namespace brx::graphics
