// The pick service's state and the parts its files share: the recorder of
// pictures of storage-mode-4 devices, the reader of kept records, the walk
// over the kept pictures of a slot, the redraw and the hit test.
//
// Kept record of a storage-mode-4 device at position P of its block (P and
// P + 1, the length and the mark, are the kernel's):
//   P + 2 the device window selected when the picture began
//   P + 3 the picture's priority (class 15)
//   P + 4, P + 5 the picture's origin x and y in units (class 6 moves it)
//   P + 6 ... 16-bit items, two to a word, the first in the low half.
// Items of an instruction: its command word, then by class: 4/4 and 4/7 two
// reals x 8192, 4/6 one; 5 (a point, in units of 8192 to the device's
// width) X and Y when both lie in 0..32767, else the command word + 1024
// and X / 16384, X mod 16384, Y / 16384, Y mod 16384 (signed); 7/1 and 11
// their parameter words, one item each. An item 0 is an empty instruction.
//
// What holds:
//  - words are written only inside the region of the last 'B' (base + start
//    .. the region's last word); an instruction is written whole or not at
//    all: when it does not fit, the rest of the region is filled with empty
//    words and medium full is answered, so that the kernel's resend lands
//    whole in the next region;
//  - every word of a kept record is read through the heap's checked copy,
//    by its block handle and position; nothing keeps an address;
//  - hit-polygon vertices are stored only at indexes 1..10000 (+1 for the
//    closing vertex); a part outside that range is refused whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/driver.h"

namespace brx::graphics {

inline constexpr int kPickUnit = 8192;
inline constexpr int kPickCacheWords = 50;
inline constexpr int kPickMaxVertices = 10000;
inline constexpr int kPickNameLevels = 9;
inline constexpr int kPickResultWords = 10;
inline constexpr int kPickHeaderWords = 4;
inline constexpr std::int32_t kPickLongPoint = 1024;
inline constexpr int kPickPolygonRefused = 113;  // instruction status of a refused polygon part

enum class HitMode { Rectangle, Touch, Containment, PerName };

// One picture of a walk.
struct PickWalkEntry {
    BlockHandle block = 0;
    int position = 0;
    std::int32_t mark = 0;
    int window = 0;
    int priority = 0;
};

struct PickState {
    bool started = false;

    // --- recording ---
    BlockHandle region_block = 0;
    int region_base = 0;
    int write_position = 0;  // the last word written
    int region_end = 0;      // the last word usable
    int store_mode = 0;
    int current_picture = 0;
    int recording_state = 0;  // -store mode while a picture is recorded
    std::array<std::int32_t, kPickCacheWords> cache{};
    int cached = 0;
    bool high_half = false;  // the next item goes into the high half of `partial`
    std::int32_t partial = 0;
    int words_recorded = 0;

    // --- window to units ---
    bool mapping_valid = false;
    double x_scale = kPickUnit, x_offset = 0.0, y_scale = kPickUnit, y_offset = 0.0;

    // --- the record addressed by 'D' or by the end of a recording ---
    BlockHandle record_block = 0;
    int record_position = 0;

    // --- the hit area ---
    HitMode mode = HitMode::Rectangle;
    long long centre_x = 0, centre_y = 0, half_w = 0, half_h = 0;
    long long xmin = 0, xmax = 0, ymin = 0, ymax = 0;

    // --- the hit polygon: vertices 1..vertex_count, the last the first again ---
    std::vector<long long> px = std::vector<long long>(kPickMaxVertices + 2, 0);
    std::vector<long long> py = std::vector<long long>(kPickMaxVertices + 2, 0);
    int vertex_count = 0;
    long long ref_x = 0, ref_y = 0;
    long long box_xmin = 0, box_xmax = 0, box_ymin = 0, box_ymax = 0;

    // --- the result and the continuation ---
    std::array<std::int32_t, kPickResultWords> result{};
    bool continuing = false;
    int hit_item = 0;
    std::vector<PickWalkEntry> walk;
    std::size_t walk_next = 0;  // the entry the next hit resumes in
    int tested_window = 0;

    // --- per slot: the last redraw step seen, -1 unknown ---
    std::array<int, 4> redraw_level{-1, -1, -1, -1};
};

PickState& pick_state();

// One decoded instruction of a kept record.
struct PickItem {
    std::int32_t command = 0;  // as recorded (a long point with its 1024)
    int cls = 0;
    int sub = 0;
    int index = 0;        // item number of the command word, from 1
    long long x = 0;      // a point: in units, the picture's origin added
    long long y = 0;
    int count = 0;        // raw parameter items
    std::array<std::int32_t, 256> values{};
};

// Reads the items of one kept record, 50 words at a time.
class RecordReader {
public:
    // The record at POSITION of BLOCK; its words up to LAST (0: the record's
    // own length word decides).
    RecordReader(BlockHandle block, int position, int last = 0);
    bool ok() const { return ok_; }
    int window() const { return window_; }
    std::int32_t mark() const { return mark_; }
    // The next instruction; false at the end of the record.
    bool next(PickItem& item);

private:
    bool item(std::int32_t& value);
    bool fill();
    BlockHandle block_;
    int next_word_ = 0;  // the next word to read
    int last_ = 0;
    std::array<std::int32_t, kPickCacheWords> words_{};
    int have_ = 0, at_ = 0;
    std::int32_t current_ = 0;
    bool high_ = false;
    int items_ = 0;
    long long origin_x_ = 0, origin_y_ = 0;
    int window_ = 0;
    std::int32_t mark_ = 0;
    bool ok_ = false;
};

// --- recording (pick_record.cpp) ---
void pick_record();           // operation 2
void pick_region();           // control 'B'
void pick_flush_cache();
void pick_update_mapping();

// --- walk and drawing (pick_draw.cpp) ---
// The kept pictures of SLOT with all the attribute bits of NEED in their
// mark, on device window WINDOW (-1 all), in drawing order (lowest
// priority first) or hit order (highest first).
std::vector<PickWalkEntry> pick_walk(int slot, std::int32_t need, int window, bool hit_order);
void pick_send_device(std::int32_t command, std::span<const std::int32_t> params);
void pick_select_window(int window);
void pick_flush_device();
// Draw one record on the device (LAST as for RecordReader).
void pick_draw_record(BlockHandle block, int position, int last);
// Redraw every visible picture of the current slot on WINDOW (-1 all).
void pick_redraw(int window);
// Mode 1 draws the record (HIGHLIGHT: between highlight on and off), mode 0
// erases it.
void pick_show(BlockHandle block, int position, int last, int mode, bool highlight);

// --- the hit test (pick_hit.cpp) ---
void pick_polygon_part();  // operation 9
void pick_hit_start();     // operation 5
void pick_hit_next();      // operation 7

}  // namespace brx::graphics
