// Paper sizes, the named colour table and the colour index table of the
// current device (see internal/paper_colours.h for what holds).
#include <algorithm>
#include <array>
#include <utility>

#include "base/message.h"
#include "graphics/dialogue/internal/picture_messages.h"
#include "graphics/dialogue/internal/state.h"
#include "graphics/graphics.h"

namespace brx::graphics {
namespace {

// Keeps the sheet size, the named colour table and the map from colour number to device index, in
// the paper_colours part of the shared dialogue state. add_colour fills the named table, and
// ICLTAB then rebuilds the map for one kind of device from the colour count and the limit of the
// selected slot, so these have to be in place first. Numbers that ICLTAB leaves at -1 get an index
// from colour_device_index when they are first asked for, as long as the limit leaves room.
// select_colour goes through that same path before it sets the device colour.
PaperColourState& st() { return dialogue_state().paper_colours; }

struct PaperSize {
    std::string_view name;
    int width;
    int height;
};
// Portrait sizes in millimetres, as the plot devices take them.
constexpr std::array<PaperSize, 7> kPaperSizes{{
    {"A0", 840, 1188},
    {"A1", 594, 840},
    {"A2", 420, 594},
    {"A3", 297, 420},
    {"A4", 210, 297},
    {"A5", 148, 210},
    {"US-LETTER", 199, 279},
}};

// The three shades of a colour family (numbers 3k+1 to 3k+3), as lightness.
constexpr std::array<float, 3> kShadeLightness{0.3f, 0.5f, 0.7f};

bool valid_number(int colour) { return colour >= 0 && colour < kColourNumbers; }

// Numbers outside 1 to kMaxColours and entries whose kind is not 1 are passed over silently, so
// callers may loop over the whole table.
void define_on_device(int colour, int index) {
    if (colour < 1 || colour > kMaxColours) return;
    const NamedColour& c = st().colours[static_cast<std::size_t>(colour)];
    if (c.kind != 1) return;
    const float h[1] = {c.hue}, l[1] = {c.lightness}, s[1] = {c.saturation};
    COTHLS(index, h, l, s, 1);
}

// The fixed mappings of devices without a colour table: monochrome devices
// draw every colour in the foreground but white; a pen plotter takes one
// pen per colour family.
void fixed_mapping(int kind) {
    PaperColourState& s = st();
    // At least one pen is assumed, because a limit of zero would make the remainder below divide
    // by zero.
    const int pens = std::max(1, s.colour_limit[static_cast<std::size_t>(s.slot)]);
    for (int n = 1; n < kColourNumbers; ++n) {
        // With 4 pens, colours 1 to 3 take pen 1, 10 to 12 take pen 4, and 13 to 15 start again at
        // pen 1.
        s.device_index[static_cast<std::size_t>(n)] = kind == 7 ? 1 + ((n - 1) / 3) % pens : 1;
    }
    // White and black are set after the loop because the loop has given them an ordinary index
    // too.
    s.device_index[kColourWhite] = 0;
    s.device_index[kColourBlack] = 1;
    s.colours_in_use = kind == 7 ? pens : 1;
}

}  // namespace

void set_paper_size(std::string_view size, std::string_view orientation) {
    Paper& p = st().paper;
    const std::string_view name = trim_right(size);
    for (const PaperSize& s : kPaperSizes) {
        // An unknown name matches nothing and leaves the width and height as they were.
        if (name == s.name) {
            p.width = s.width;
            p.height = s.height;
        }
    }
    // The sheet follows the orientation asked, not the one held before: a
    // size just set is portrait, and an unknown size may be either.
    const char o = orientation.empty() ? ' ' : orientation[0];
    // Just the first letter counts; anything but a capital P or L keeps the orientation held so
    // far.
    if (o == 'P') p.portrait = 1;
    if (o == 'L') p.portrait = 0;
    const bool wide = p.width > p.height;
    // A4 with L arrives as 210 by 297 and is swapped to 297 by 210; a square sheet is never
    // swapped.
    if ((p.portrait == 1 && wide) || (p.portrait == 0 && p.width < p.height)) std::swap(p.width, p.height);
}

const Paper& paper() { return st().paper; }

// The index is both input and output: 0 restarts the table at entry 1, -1 appends behind the last
// entry, and another value in range overwrites that entry. After a successful call it points to
// the next entry, so a run of calls can pass the same variable. Restarting resets the count but
// does not wipe the old entries.
void add_colour(int& index, int kind, float hue, float lightness, float saturation, std::string_view name,
                int shade) {
    PaperColourState& s = st();
    if (index == 0) {
        s.colour_count = 0;
        index = 1;
    }
    if (index == -1) index = s.colour_count + 1;
    if (index < 1 || index > kMaxColours) return;
    NamedColour& c = s.colours[static_cast<std::size_t>(index)];
    c.kind = kind;
    c.hue = hue;
    c.lightness = lightness;
    c.saturation = saturation;
    c.name = std::string(trim_right(name.substr(0, 16)));
    c.shade = shade;
    // Overwriting a lower entry must not shrink the count, which marks the highest number filled
    // since the last restart.
    s.colour_count = std::max(s.colour_count, index);
    ++index;
}

void add_default_colours() {
    struct Family {
        std::string_view name;
        float hue;
    };
    constexpr std::array<Family, 6> kFamilies{{
        {"VIOLET", 310.0f}, {"BLUE", 200.0f}, {"GREEN", 120.0f}, {"YELLOW", 60.0f}, {"ORANGE", 30.0f}, {"RED", 0.0f},
    }};
    // Zero makes the first add_colour restart the table. The families then take 1 to 18, white,
    // middlegray and black 19 to 21, and the grays 22 to 24; draw_extent_box relies on these
    // positions.
    int index = 0;
    for (const Family& f : kFamilies) {
        for (int shade = 1; shade <= 3; ++shade) {
            add_colour(index, 1, f.hue, kShadeLightness[static_cast<std::size_t>(shade - 1)], 1.0f, f.name, shade);
        }
    }
    add_colour(index, 1, 0.0f, 1.0f, 0.0f, "WHITE", 0);
    add_colour(index, 1, 0.0f, 0.4f, 0.5f, "middlegray", -1);
    add_colour(index, 1, 0.0f, 0.0f, 0.0f, "BLACK", 0);
    constexpr std::array<float, 3> kGrays{0.5f, 0.75f, 0.94f};
    for (int shade = 1; shade <= 3; ++shade) {
        add_colour(index, 1, 0.0f, kGrays[static_cast<std::size_t>(shade - 1)], 0.0f, "GRAY", shade);
    }
}

const NamedColour& colour(int number) {
    // A static empty entry gives the returned reference something lasting to refer to when the
    // number is out of range.
    static const NamedColour none{};
    if (number < 1 || number > kMaxColours) return none;
    return st().colours[static_cast<std::size_t>(number)];
}

int colour_count() { return st().colour_count; }

void set_colour_zero(int colour_number) { st().colour_zero = colour_number; }

void set_colour_limit(int slot, int limit) {
    if (slot >= 1 && slot <= 4) st().colour_limit[static_cast<std::size_t>(slot)] = limit;
}

void set_colour_slot(int slot) {
    if (slot >= 1 && slot <= 4) st().slot = slot;
}

void ICLTAB(int define, int kind) {
    PaperColourState& s = st();
    s.colour_kind = kind;
    // -1 means no index yet, which colour_device_index takes as the sign to assign one.
    s.device_index.fill(-1);
    switch (kind) {
        case 2:
        case 3:
        case 8: {
            // The 24 colours of the dialogue sit behind the two extra device
            // colours; colours added later are given indexes on demand above
            // them, so the count in use starts behind the last one taken.
            const int mapped = std::min(s.colour_count, 24);
            for (int n = 1; n <= mapped; ++n) s.device_index[static_cast<std::size_t>(n)] = n + kFirstExtraColour + 1;
            s.device_index[kColourWhite] = 1;
            s.device_index[kColourMiddleGray] = 36;
            s.device_index[kColourBlack] = 0;
            s.colours_in_use = std::max(26, mapped + kFirstExtraColour + 1);
            break;
        }
        case 4:
        case 5:
        case 7:
            fixed_mapping(kind);
            break;
        case 6:
            s.device_index[kColourWhite] = 0;
            s.device_index[kColourBlack] = 1;
            s.colours_in_use = 1;
            break;
        default:
            s.device_index[kColourWhite] = 1;
            s.device_index[kColourBlack] = 0;
            s.colours_in_use = 1;
            break;
    }
    if (define == 0 || kind == 8) return;
    for (int n = 1; n <= kMaxColours; ++n) {
        const int index = s.device_index[static_cast<std::size_t>(n)];
        // Indexes up to 7 are not redefined here, and this test also skips the colours still at
        // -1.
        if (index > 7) define_on_device(n, index);
    }
    if (kind == 4 || kind == 5) {
        const float zero[2] = {0.0f, 0.0f};
        COTRGB(kFirstExtraColour, zero, zero, zero, 2);
    } else {
        DLGCOL(kFirstExtraColour, kFirstExtraColour + 1);
    }
}

// Returns the index already held, else takes the next free one, else borrows from the same colour
// family. A wrong number gives a message and -1.
int colour_device_index(int colour_number, bool define) {
    PaperColourState& s = st();
    if (colour_number == 0) colour_number = s.colour_zero;
    if (!valid_number(colour_number)) {
        PICMSG(-2010);
        MSGFIN(colour_number);
        MSGUSE(1);
        return -1;
    }
    if (colour_number == kColourBlack) return 0;
    // Held by reference so that an index assigned below stays in the table for later calls.
    int& index = s.device_index[static_cast<std::size_t>(colour_number)];
    if (index >= 0) return index;
    const int limit = s.colour_limit[static_cast<std::size_t>(s.slot)];
    if (s.colours_in_use < limit) {
        // The count is raised first: with 26 in use and a limit of 30, the new colour gets index
        // 27.
        index = ++s.colours_in_use;
        if (define) define_on_device(colour_number, index);
        return index;
    }
    // Colour 14 gives 13, so the shades 13 to 15 are tried in turn. The borrowed index is not
    // stored, so the search is repeated on the next request.
    const int first = 3 * ((colour_number - 1) / 3) + 1;
    for (int n = first; n < first + 3 && n < kColourNumbers; ++n) {
        const int shade = s.device_index[static_cast<std::size_t>(n)];
        if (shade >= 0) return shade;
    }
    return limit;
}

void select_colour(int colour_number) {
    const int index = colour_device_index(colour_number);
    if (index >= 0) COTIND(index);
}

// A plain lookup that assigns nothing and does not replace 0 by the colour set for zero; -1 stands
// for both a wrong number and a colour without an index.
int colour_table_index(int colour_number) {
    if (!valid_number(colour_number)) return -1;
    return st().device_index[static_cast<std::size_t>(colour_number)];
}

int colours_in_use() { return st().colours_in_use; }

}  // namespace brx::graphics
