#!/usr/bin/env python3
"""Generates graphics/stroke_fonts.h: the stroke fonts 1 to 7 and the
simple character set of the graphics package, as constexpr tables.

The stroke shapes come from the Hershey font data (see ORIGIN.md); the
simple character set is drawn here on its 4 x 6 grid. Run it where Debian's
package hershey-fonts-data is installed:

    python3 graphics/fonts/make_fonts.py /usr/share/hershey-fonts \
        > graphics/stroke_fonts.h

The build does not need it: the generated header is kept in the tree.

Stroke word (16 bits): bits 12-15 the kind (0 end or return, 1 call the
word at offset bits 0-11 of the same font, 2 draw, 3 move); a point has
x = bits 6-11 (0..63) and y = bits 0-5 minus 11 (-11..52); the baseline is
y = 0 and the character height 21 units.
"""
import sys

# font: (file, highest code, variant group, code ranges with glyphs beyond ASCII)
FONTS = {
    1: ("rowmans", 255, 1),
    2: ("rowmand", 255, 2),
    3: ("timesi", 255, 3),
    4: ("futural", 255, 4),
    5: ("greek", 127, 0),
    6: ("timesr", 241, 0),
    7: ("gothgbt", 127, 0),
}
NATIONAL = [35, 36, 64, 91, 92, 93, 94, 96, 123, 124, 125, 126]  # k = 1..12
# National replacements (Latin-1 codes) per language 1..11; None keeps ASCII.
LANG = {
    1: {}, 2: {},
    3: {36: 0o244, 91: 0o304, 92: 0o326, 93: 0o305, 123: 0o344, 124: 0o366, 125: 0o345, 126: 0o257},
    4: {64: 0o247, 91: 0o304, 92: 0o326, 93: 0o334, 123: 0o344, 124: 0o366, 125: 0o374, 126: 0o337},
    5: {35: 0o243, 64: 0o340, 91: 0o260, 92: 0o347, 93: 0o247, 123: 0o351, 124: 0o371, 125: 0o350, 126: 0o250},
    6: {35: 0o243, 126: 0o257},
    7: {35: 0o243, 64: 0o247, 91: 0o260, 92: 0o347, 93: 0o351, 96: 0o371, 123: 0o340, 124: 0o362, 125: 0o350, 126: 0o354},
    8: {35: 0o243, 64: 0o247, 91: 0o241, 92: 0o321, 93: 0o277, 123: 0o260, 124: 0o361, 125: 0o347},
    9: {64: 0o247, 91: 0o303, 92: 0o307, 93: 0o325, 123: 0o343, 124: 0o347, 125: 0o365, 126: 0o260},
    10: {35: 0o247, 91: 0o306, 92: 0o330, 93: 0o305, 123: 0o346, 124: 0o370, 125: 0o345},
    11: {36: 0o244, 64: 0o311, 91: 0o304, 92: 0o326, 93: 0o305, 94: 0o334, 96: 0o351, 123: 0o344, 124: 0o366, 125: 0o345, 126: 0o374},
}
# Latin-1 letters as base letter + accent.
ACCENTED = {}
for base, codes in (("A", range(192, 198)), ("E", range(200, 204)), ("I", range(204, 208)),
                    ("O", range(210, 215)), ("U", range(217, 221)), ("a", range(224, 230)),
                    ("e", range(232, 236)), ("i", range(236, 240)), ("o", range(242, 247)),
                    ("u", range(249, 253))):
    accents = ["grave", "acute", "circumflex", "tilde", "diaeresis", "ring"]
    if base in "EIUeiu":
        accents = ["grave", "acute", "circumflex", "diaeresis"]
    for code, acc in zip(codes, accents):
        ACCENTED[code] = (base, acc)
ACCENTED.update({199: ("C", "cedilla"), 209: ("N", "tilde"), 216: ("O", "slash"), 221: ("Y", "acute"),
                 231: ("c", "cedilla"), 241: ("n", "tilde"), 248: ("o", "slash"), 253: ("y", "acute"),
                 255: ("y", "diaeresis"), 208: ("D", "bar"), 240: ("d", "bar"), 163: ("L", "bar"),
                 165: ("Y", "bar"), 162: ("c", "slash")})
FLIPPED = {161: "!", 191: "?"}


def read_font(path):
    glyphs = []
    text = open(path).read().splitlines()
    for line in text:
        if not line.strip():
            continue
        n = int(line[5:8])
        data = line[8:8 + 2 * n]
        left = ord(data[0]) - ord("R")
        right = ord(data[1]) - ord("R")
        strokes = []
        cur = []
        for i in range(2, len(data), 2):
            pair = data[i:i + 2]
            if pair == " R":
                if cur:
                    strokes.append(cur)
                cur = []
                continue
            cur.append((ord(pair[0]) - ord("R"), ord(pair[1]) - ord("R")))
        if cur:
            strokes.append(cur)
        glyphs.append((left, right, strokes))
    return glyphs


def to_font_units(glyph):
    left, right, strokes = glyph
    width = right - left
    scale = 1.0
    if width > 21:
        scale = 21.0 / width
        width = 21
    width = max(width, 1)
    out = []
    for s in strokes:
        out.append([(max(0, min(63, round((x - left) * scale))), max(-11, min(52, 9 - y))) for x, y in s])
    return width, out


def word(kind, x, y):
    return (kind << 12) | (x << 6) | (y + 11)


def accent(kind, width, upper):
    cx = width // 2
    top = 22 if upper else 15
    if kind == "grave":
        return [[(cx - 2, top + 4), (cx + 1, top + 1)]]
    if kind == "acute":
        return [[(cx + 2, top + 4), (cx - 1, top + 1)]]
    if kind == "circumflex":
        return [[(cx - 3, top + 1), (cx, top + 4), (cx + 3, top + 1)]]
    if kind == "tilde":
        return [[(cx - 3, top + 1), (cx - 1, top + 3), (cx + 1, top + 2), (cx + 3, top + 4)]]
    if kind == "diaeresis":
        return [[(cx - 2, top + 2), (cx - 2, top + 3)], [(cx + 2, top + 2), (cx + 2, top + 3)]]
    if kind == "ring":
        return [[(cx - 1, top + 1), (cx + 1, top + 1), (cx + 2, top + 2), (cx + 2, top + 3),
                 (cx + 1, top + 4), (cx - 1, top + 4), (cx - 2, top + 3), (cx - 2, top + 2), (cx - 1, top + 1)]]
    if kind == "cedilla":
        return [[(cx, 0), (cx, -2), (cx + 2, -3), (cx, -5)]]
    if kind == "slash":
        return [[(max(0, cx - 6), -1), (min(63, cx + 6), top - 1)]]
    if kind == "bar":
        y = 8 if upper else 6
        return [[(max(0, cx - 5), y), (min(63, cx + 3), y)]]
    raise ValueError(kind)


def build_font(glyphs, highest, font_no):
    """Returns (strokes, starts, widths) with starts/widths per slot."""
    strokes = []
    base_start = {}
    base_width = {}
    starts = []
    widths = []

    def add_glyph(width, polylines):
        start = len(strokes)
        for pl in polylines:
            for i, (x, y) in enumerate(pl):
                strokes.append(word(3 if i == 0 else 2, x, y))
        strokes.append(0)
        return start, width

    for i, g in enumerate(glyphs):
        width, pls = to_font_units(g)
        s, w = add_glyph(width, pls)
        base_start[32 + i] = s
        base_width[32 + i] = w
        starts.append(s)
        widths.append(w)

    def composed(code):
        if code in ACCENTED:
            base, acc = ACCENTED[code]
            b = ord(base)
            if base_start[b] >= 4096:
                return base_start[32], base_width[32]
            start = len(strokes)
            strokes.append((1 << 12) | base_start[b])
            for pl in accent(acc, base_width[b], base.isupper()):
                for i, (x, y) in enumerate(pl):
                    strokes.append(word(3 if i == 0 else 2, max(0, min(63, x)), max(-11, min(52, y))))
            strokes.append(0)
            return start, base_width[b]
        if code in FLIPPED:
            width, pls = to_font_units(glyphs[ord(FLIPPED[code]) - 32])
            return add_glyph(width, [[(x, max(-11, 14 - y)) for x, y in pl] for pl in pls])
        if code == 176:  # degree
            return add_glyph(10, [[(3, 18), (5, 20), (7, 18), (5, 16), (3, 18)]])
        if code == 177:  # plus-minus
            return add_glyph(18, [[(9, 16), (9, 4)], [(3, 10), (15, 10)], [(3, 1), (15, 1)]])
        if code == 183:  # middle dot
            return add_glyph(10, [[(5, 9), (5, 10)]])
        if code == 215:  # multiplication
            return add_glyph(18, [[(4, 4), (14, 14)], [(14, 4), (4, 14)]])
        if code == 247:  # division
            return add_glyph(18, [[(3, 9), (15, 9)], [(9, 14), (9, 15)], [(9, 3), (9, 4)]])
        return base_start[32], base_width[32]

    extra = {}
    if highest >= 160:
        # Fonts 1-4 have slots from code 160 on; font 6 from 128 on (128-159
        # blank) and none for 176-223.
        first = 128 if font_no == 6 else 160
        for code in range(first, highest + 1):
            if font_no == 6 and 176 <= code <= 223:
                continue
            extra[code] = composed(code) if code >= 160 else (base_start[32], base_width[32])
            starts.append(extra[code][0])
            widths.append(extra[code][1])
    return strokes, starts, widths, extra, base_start, base_width


def simple_set():
    G = {
        "!": "2,6 2,2; 2,0 2,0", '"': "1,6 1,4; 3,6 3,4", "#": "1,0 1,6; 3,0 3,6; 0,2 4,2; 0,4 4,4",
        "$": "4,5 3,6 1,6 0,5 0,4 1,3 3,3 4,2 4,1 3,0 1,0 0,1; 2,7 2,-1",
        "%": "0,0 4,6; 0,6 1,6 1,5 0,5 0,6; 3,1 4,1 4,0 3,0 3,1", "&": "4,0 1,4 1,5 2,6 3,5 3,4 0,2 0,1 1,0 2,0 4,2",
        "'": "2,6 2,4", "(": "3,7 2,6 1,4 1,2 2,0 3,-1", ")": "1,7 2,6 3,4 3,2 2,0 1,-1",
        "*": "2,5 2,1; 0,4 4,2; 0,2 4,4", "+": "2,5 2,1; 0,3 4,3", ",": "2,1 2,0 1,-1", "-": "0,3 4,3",
        ".": "2,0 2,0", "/": "0,0 4,6", "0": "1,0 0,1 0,5 1,6 3,6 4,5 4,1 3,0 1,0; 0,1 4,5",
        "1": "1,5 2,6 2,0; 1,0 3,0", "2": "0,5 1,6 3,6 4,5 4,4 0,0 4,0",
        "3": "0,5 1,6 3,6 4,5 4,4 3,3 1,3; 3,3 4,2 4,1 3,0 1,0 0,1", "4": "3,0 3,6 0,2 4,2",
        "5": "4,6 0,6 0,3 3,3 4,2 4,1 3,0 0,0", "6": "4,5 3,6 1,6 0,5 0,1 1,0 3,0 4,1 4,2 3,3 0,3",
        "7": "0,6 4,6 1,0", "8": "1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3 1,3 0,2 0,1 1,0 3,0 4,1 4,2 3,3",
        "9": "4,3 1,3 0,4 0,5 1,6 3,6 4,5 4,1 3,0 1,0", ":": "2,4 2,4; 2,1 2,1", ";": "2,4 2,4; 2,1 2,0 1,-1",
        "<": "4,6 0,3 4,0", "=": "0,4 4,4; 0,2 4,2", ">": "0,6 4,3 0,0", "?": "0,5 1,6 3,6 4,5 4,4 2,2 2,1; 2,0 2,0",
        "@": "3,2 3,4 1,4 1,2 3,2 4,3 4,5 3,6 1,6 0,5 0,1 1,0 4,0",
        "A": "0,0 0,4 2,6 4,4 4,0; 0,3 4,3", "B": "0,0 0,6 3,6 4,5 4,4 3,3 0,3; 3,3 4,2 4,1 3,0 0,0",
        "C": "4,5 3,6 1,6 0,5 0,1 1,0 3,0 4,1", "D": "0,0 0,6 3,6 4,5 4,1 3,0 0,0",
        "E": "4,0 0,0 0,6 4,6; 0,3 3,3", "F": "0,0 0,6 4,6; 0,3 3,3",
        "G": "4,5 3,6 1,6 0,5 0,1 1,0 3,0 4,1 4,3 2,3", "H": "0,0 0,6; 4,0 4,6; 0,3 4,3",
        "I": "1,0 3,0; 2,0 2,6; 1,6 3,6", "J": "0,1 1,0 3,0 4,1 4,6", "K": "0,0 0,6; 4,6 0,2; 1,3 4,0",
        "L": "0,6 0,0 4,0", "M": "0,0 0,6 2,3 4,6 4,0", "N": "0,0 0,6 4,0 4,6",
        "O": "1,0 0,1 0,5 1,6 3,6 4,5 4,1 3,0 1,0", "P": "0,0 0,6 3,6 4,5 4,4 3,3 0,3",
        "Q": "1,0 0,1 0,5 1,6 3,6 4,5 4,1 3,0 1,0; 2,2 4,0", "R": "0,0 0,6 3,6 4,5 4,4 3,3 0,3; 2,3 4,0",
        "S": "4,5 3,6 1,6 0,5 0,4 1,3 3,3 4,2 4,1 3,0 1,0 0,1", "T": "0,6 4,6; 2,6 2,0",
        "U": "0,6 0,1 1,0 3,0 4,1 4,6", "V": "0,6 2,0 4,6", "W": "0,6 1,0 2,3 3,0 4,6",
        "X": "0,0 4,6; 0,6 4,0", "Y": "0,6 2,3 4,6; 2,3 2,0", "Z": "0,6 4,6 0,0 4,0",
        "[": "3,7 1,7 1,-1 3,-1", "\\": "0,6 4,0", "]": "1,7 3,7 3,-1 1,-1", "^": "0,4 2,6 4,4",
        "_": "0,-1 4,-1", "`": "1,6 3,4",
        "a": "1,4 3,4 4,3 4,0; 4,2 1,2 0,1 1,0 4,0", "b": "0,6 0,0 3,0 4,1 4,3 3,4 0,4",
        "c": "4,4 1,4 0,3 0,1 1,0 4,0", "d": "4,6 4,0 1,0 0,1 0,3 1,4 4,4",
        "e": "0,2 4,2 4,3 3,4 1,4 0,3 0,1 1,0 4,0", "f": "4,6 3,6 2,5 2,0; 1,4 3,4",
        "g": "4,4 1,4 0,3 0,1 1,0 4,0; 4,4 4,-1 3,-2 1,-2", "h": "0,6 0,0; 0,4 3,4 4,3 4,0",
        "i": "2,4 2,0; 2,6 2,6", "j": "3,4 3,-1 2,-2 1,-2; 3,6 3,6", "k": "0,6 0,0; 0,2 3,4; 1,2 4,0",
        "l": "1,6 2,6 2,0; 1,0 3,0", "m": "0,0 0,4; 0,3 1,4 2,3 2,0; 2,3 3,4 4,3 4,0",
        "n": "0,0 0,4; 0,3 1,4 3,4 4,3 4,0", "o": "1,0 0,1 0,3 1,4 3,4 4,3 4,1 3,0 1,0",
        "p": "0,-2 0,4 3,4 4,3 4,1 3,0 0,0", "q": "4,-2 4,4 1,4 0,3 0,1 1,0 4,0",
        "r": "0,0 0,4; 0,3 1,4 4,4", "s": "4,4 1,4 0,3 1,2 3,2 4,1 3,0 0,0", "t": "2,6 2,1 3,0 4,0; 1,4 3,4",
        "u": "0,4 0,1 1,0 3,0 4,1; 4,4 4,0", "v": "0,4 2,0 4,4", "w": "0,4 1,0 2,2 3,0 4,4",
        "x": "0,0 4,4; 0,4 4,0", "y": "0,4 2,0; 4,4 2,0 1,-2", "z": "0,4 4,4 0,0 4,0",
        "{": "3,7 2,6 2,4 1,3 2,2 2,0 3,-1", "|": "2,7 2,-1", "}": "1,7 2,6 2,4 3,3 2,2 2,0 1,-1",
        "~": "0,3 1,4 3,2 4,3",
    }

    def v(n):
        assert -5 <= n <= 10, n
        return n if n >= 0 else 10 - n

    data = [0]  # byte 0: the blank character (ends at once)
    index = [0] * 128
    for code in range(33, 127):
        ch = chr(code)
        index[code] = len(data)
        px, py = 0, 0
        for pl in G[ch].split(";"):
            pts = [tuple(int(t) for t in p.split(",")) for p in pl.split()]
            for i, (x, y) in enumerate(pts):
                pen = 0 if i == 0 else 1
                if y == py and (x != px or pen == 1):
                    data.append((1 << 5) | (pen << 4) | v(x))
                elif x == px:
                    data.append((2 << 5) | (pen << 4) | v(y))
                else:
                    data.append((3 << 5) | (pen << 4) | v(y))
                    data.append((1 << 5) | v(x))
                px, py = x, y
        data.append(0)
    return data, index


def main():
    folder = sys.argv[1]
    directory = [(0, 0, 0, 0)]
    all_strokes = [0]  # index 0 unused: stroke words are counted from 1
    slot_start = [0]
    slot_width = [0]
    variant_start = [0] * (5 * 132)
    variant_width = [0] * (5 * 132)
    for f in range(1, 8):
        name, highest, group = FONTS[f]
        glyphs = read_font(f"{folder}/{name}.jhf")
        strokes, starts, widths, extra, base_start, base_width = build_font(glyphs, highest, f)
        first_word = len(all_strokes)
        first_slot = len(slot_start)
        all_strokes += strokes
        for i, (s, w) in enumerate(zip(starts, widths)):
            code = 32 + i if i < 96 else None
            if group and code in NATIONAL:
                k = NATIONAL.index(code) + 1
                slot_start.append(-k)
                slot_width.append(-k)
            else:
                slot_start.append(s)
                slot_width.append(w)
        if group:
            for lang in range(1, 12):
                for k, code in enumerate(NATIONAL, start=1):
                    repl = LANG[lang].get(code)
                    if repl is not None and repl in extra:
                        s, w = extra[repl]
                    else:
                        s, w = base_start[code], base_width[code]
                    variant_start[group * 132 + lang * 12 - k] = s
                    variant_width[group * 132 + lang * 12 - k] = w
        directory.append((group, highest, first_word, first_slot))
    simple, simple_index = simple_set()

    def arr(name, ctype, values, per=16):
        lines = [f"inline constexpr {ctype} {name}[] = {{"]
        for i in range(0, len(values), per):
            lines.append("    " + ", ".join(str(v) for v in values[i:i + per]) + ",")
        lines.append("};")
        return "\n".join(lines)

    print("""// The stroke fonts 1 to 7 and the simple character set of the graphics
// package. Generated by graphics/fonts/make_fonts.py from the Hershey font
// data (graphics/fonts/ORIGIN.md): do not edit by hand.
//
// The Hershey Fonts were originally created by Dr. A. V. Hershey while
// working at the U. S. National Bureau of Standards. The format of the Font
// data in this distribution was originally created by James Hurt,
// Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821.
//
// What holds: a stroke word is kind (bits 12-15: 0 end or return, 1 call,
// 2 draw, 3 move), x (bits 6-11) and y + 11 (bits 0-5); glyph widths lie in
// 1..21 font units; a call's target lies in the same font.
#pragma once

#include <cstdint>

namespace brx::graphics::fonts {

struct StrokeFont {
    int variant_group;
    int highest_code;
    int first_stroke;  // index of the font's first stroke word in kStrokes
    int first_slot;    // index of the font's slot 1 in kSlotStart / kSlotWidth
};
""")
    print("inline constexpr StrokeFont kStrokeFonts[8] = {")
    for d in directory:
        print("    {%d, %d, %d, %d}," % d)
    print("};\n")
    print(arr("kStrokes", "std::uint16_t", all_strokes))
    print(arr("kSlotStart", "std::int16_t", slot_start))
    print(arr("kSlotWidth", "std::int16_t", slot_width))
    print("// Indexed by variant group x 132 + language x 12 - k (k = 1 for code 35 ... 12 for 126).")
    print(arr("kVariantStart", "std::int16_t", variant_start))
    print(arr("kVariantWidth", "std::int16_t", variant_width))
    print("// The simple character set: bytes of kind (bits 5-7), pen (bit 4), value (bits 0-3).")
    print(arr("kSimpleBytes", "std::uint8_t", simple))
    print(arr("kSimpleIndex", "std::uint16_t", simple_index))
    print("\n}  // namespace brx::graphics::fonts")


main()
