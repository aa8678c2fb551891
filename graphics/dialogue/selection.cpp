// Selection lists: item texts by class, the items of a rectangle or
// polygon found by the package's hit test, and their delivery one per call
// (internal/learn.h).
#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "base/message.h"
#include "graphics/dialogue/internal/learn.h"
#include "graphics/dialogue/internal/paper_colours.h"
#include "graphics/dialogue/internal/picture_utils.h"
#include "graphics/dialogue/internal/state.h"
#include "graphics/graphics.h"

namespace brx::graphics {
namespace {

SelectionState& st() { return dialogue_state().selection; }

// Room for one hit's words. The first two, picture and name, form the lookup key in
// select_polygon; the others are not read.
constexpr int kHitWords = 8;
// More hits than any picture holds items: a hit test that never ends is a
// fault of the pick service, not a reason to loop for ever.
constexpr int kMaxHits = 100000;

// Four bytes of a word, most significant first; a zero byte is a blank.
void append_word(std::string& text, int word) {
    // The shift works on an unsigned value, so a word with its top bit set still yields plain
    // bytes. The word 0x41420000 appends "AB" and two blanks.
    const auto u = static_cast<unsigned>(word);
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((u >> shift) & 0xFFu);
        text.push_back(c == '\0' ? ' ' : c);
    }
}

// Class numbers count from 1. A number outside the table gives null, and the callers settle what
// that means: no text, a black label, or an item that can't be selected.
const SelectClass* class_of(const ItemRecord& r) {
    const std::vector<SelectClass>& classes = st().classes;
    if (r.item_class < 1 || r.item_class > static_cast<int>(classes.size())) return nullptr;
    return &classes[static_cast<std::size_t>(r.item_class - 1)];
}

}  // namespace

// Returns the new class's number, counted from 1 as class_of expects. 0 means the table is full;
// the notice is given and nothing is stored.
int add_select_class(int text_kind, int colour_number, std::string_view label) {
    SelectionState& s = st();
    if (static_cast<int>(s.classes.size()) >= kMaxSelectClasses) {
        MSGPUT("NO ROOM FOR MORE THAN $$ SELECTABLE CLASSES:");
        MSGFIN(kMaxSelectClasses);
        MSGPUT("THE CLASS $$$$$$$$$$$$$$$$$$$$ IS NOT ADDED");
        MSGFTX(label);
        MSGUSE(2);
        return 0;
    }
    SelectClass c;
    c.text_kind = text_kind;
    c.colour = colour_number;
    c.label = std::string(trim_right(label.substr(0, std::min<std::size_t>(label.size(), 20))));
    s.classes.push_back(c);
    return static_cast<int>(s.classes.size());
}

// The pointer leads into the class vector, so use it before the next add_select_class, which may
// move the elements. Null stands for a number outside 1 to the count.
SelectClass* select_class(int number) {
    std::vector<SelectClass>& classes = st().classes;
    if (number < 1 || number > static_cast<int>(classes.size())) return nullptr;
    return &classes[static_cast<std::size_t>(number - 1)];
}

// A picture and name pair leads to one item, while several pairs may lead to the same item. Adding
// again replaces the pair's item and the item's record, so the last record counts for every pair
// of that item.
void add_item(int picture, int name, int item, const ItemRecord& record) {
    SelectionState& s = st();
    s.item_of_name[{picture, name}] = item;
    s.items[item] = record;
}

std::string item_text(int item) {
    const SelectionState& s = st();
    const auto found = s.items.find(item);
    // An unknown item gives one blank rather than an empty text, the same as an item whose class
    // has no text of kind 1 or 2.
    if (found == s.items.end()) return " ";
    const ItemRecord& r = found->second;
    const SelectClass* c = class_of(r);
    const int kind = c != nullptr ? c->text_kind : 3;
    if (kind == 1) {
        // Three integers are written only when the count is exactly 3; any other count, 2
        // included, writes just the first. With count 3, the integers 4, 5 and 6 give "4 5 6".
        const int n = r.integer_count == 3 ? 3 : 1;
        std::string text;
        for (int i = 0; i < n; ++i) {
            if (i > 0) text.push_back(' ');
            text += std::to_string(r.integers[static_cast<std::size_t>(i)]);
        }
        return text;
    }
    if (kind == 2) {
        std::string text;
        // Two words give eight characters in every case, as zero bytes become blanks.
        append_word(text, r.integers[0]);
        append_word(text, r.integers[1]);
        return text;
    }
    return " ";
}

int select_rectangle(float x0, float y0, float x1, float y1, float resolution_x, float resolution_y) {
    // A rectangle this small in both directions is a click rather than an area: the old selection
    // is dropped and nothing is found. One that is thin in a single direction still goes to the
    // hit test.
    if (std::abs(x1 - x0) <= 2.0f * resolution_x && std::abs(y1 - y0) <= 2.0f * resolution_y) {
        st().selected.clear();
        st().next = 0;
        return 0;
    }
    // The corners go round the edge in order, so the polygon's sides do not cross.
    const std::array<float, 4> x{x0, x1, x1, x0};
    const std::array<float, 4> y{y0, y0, y1, y1};
    return select_polygon(x, y);
}

int select_polygon(std::span<const float> x, std::span<const float> y) {
    SelectionState& s = st();
    // The old selection goes before the checks, so a refused polygon also leaves an empty list and
    // a delivery that starts from the beginning.
    s.selected.clear();
    s.next = 0;
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 3) return 0;
    if (n > static_cast<std::size_t>(kMaxSelectPoints)) {
        MSGPUT("A SELECTION POLYGON HAS AT MOST $$ POINTS: NOTHING IS SELECTED");
        MSGFIN(kMaxSelectPoints);
        MSGUSE(2);
        return 0;
    }
    HITPOL(x, y, static_cast<int>(n));
    // An item may be hit through several of its names. The set keeps it once and puts the list in
    // ascending item number.
    std::set<int> found;
    std::array<int, kHitWords> names{};
    for (int hits = 0; hits < kMaxHits; ++hits) {
        int count = 0;
        names.fill(0);
        NXTHIT(kHitWords, names, count);
        if (count < 2) break;
        const auto item = s.item_of_name.find({names[0], names[1]});
        // A hit without a known item, such as other parts of the picture, is passed over; only a
        // short name list ends the loop.
        if (item == s.item_of_name.end()) continue;
        const auto record = s.items.find(item->second);
        if (record == s.items.end()) continue;
        const SelectClass* c = class_of(record->second);
        if (c != nullptr && c->active && c->selectable) found.insert(item->second);
    }
    s.selected.assign(found.begin(), found.end());
    return static_cast<int>(s.selected.size());
}

// Delivers the selected items first, then the name set by set_selected_name, once, then false. Two
// items and a name give three true returns. On false the line is left as it was.
bool next_selected_line(std::string& line) {
    SelectionState& s = st();
    if (s.next < s.selected.size()) {
        line = item_text(s.selected[s.next++]);
        return true;
    }
    s.selected.clear();
    s.next = 0;
    if (trim_right(s.selected_name).empty()) return false;
    line = s.selected_name;
    s.selected_name.clear();
    return true;
}

// Keeps at most the first eight characters. A name of blanks alone counts as no name in
// next_selected_line.
void set_selected_name(std::string_view name) { st().selected_name = std::string(name.substr(0, 8)); }

void show_item_label(int item, float x, float y) {
    const SelectionState& s = st();
    const auto found = s.items.find(item);
    if (found == s.items.end()) return;
    const SelectClass* c = class_of(found->second);
    select_colour(c != nullptr ? c->colour : kColourBlack);
    label_text_size(3.0f);
    LINE(x, y, 0);
    // The item text comes from data, so it is escaped before CHARC, which would otherwise read an
    // "@" in it as the text escape.
    CHARC(escape_text(item_text(item)));
}

}  // namespace brx::graphics
