// Where a character's glyph lies in the stroke fonts: the Latin-1 code to
// the font's slot, and a national variant for the codes that stand for one.
//
// What holds: every code gives a glyph (codes the font lacks are blanks);
// a language outside 1..11 reads as 2, plain ASCII.
#pragma once

#include <cstddef>

#include "graphics/stroke_fonts.h"

namespace brx::graphics::fonts {

struct GlyphSlot {
    int start = 0;  // first stroke word, from the font's first stroke
    int width = 0;  // in font units
};

// The glyph of CODE in stroke font FONT (1..7) for national LANGUAGE.
inline GlyphSlot glyph_slot(int font, int code, int language) {
    const StrokeFont& f = kStrokeFonts[font];
    int slot = 1;
    if (code >= 32 && code <= f.highest_code) {
        if (font == 6) {
            slot = code < 176 ? code - 31 : (code >= 224 ? code - 79 : 1);
        } else {
            slot = code < 128 ? code - 31 : (code >= 160 ? code - 63 : 1);
        }
    }
    const auto idx = static_cast<std::size_t>(f.first_slot + slot - 1);
    GlyphSlot g{kSlotStart[idx], kSlotWidth[idx]};
    if (g.start < 0) {
        const int lang = language >= 1 && language <= 11 ? language : 2;
        const auto v = static_cast<std::size_t>(f.variant_group * 132 + lang * 12 + g.start);
        g = GlyphSlot{kVariantStart[v], kVariantWidth[v]};
    }
    return g;
}

}  // namespace brx::graphics::fonts
