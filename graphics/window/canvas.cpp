// The drawing canvas shared by the window and printer layers
// (graphics/window/internal/canvas.h says what holds).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <vector>

#include "graphics/glyphs.h"
#include "graphics/stroke_fonts.h"
#include "graphics/window/internal/canvas.h"

namespace brx::graphics {
namespace {

// Cairo takes colour channels from 0 to 1, so the table's 0 to 255 are divided; 255 gives exactly
// 1.0.
void set_source(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// Dash patterns in line widths: dotted, dashed, dash-dotted.
constexpr std::array<double, 2> kDotted{2.0, 2.0};
constexpr std::array<double, 2> kDashed{8.0, 4.0};
constexpr std::array<double, 4> kDashDot{8.0, 3.0, 2.0, 3.0};

// The last line style that is dashed: 5 on a window, 9 on paper.
int last_dashed_style(double dash_unit) { return dash_unit > 0.0 ? 9 : 5; }

// The PostScript driver's dash pattern of STYLE for lines WID wide, its
// dash SIZ long (30/300 inch; 15 for the short dashes of style 6).
int paper_dash(int style, double wid, double unit, std::array<double, 6>& d) {
    // With a unit of 2 and a pen 4 wide, the dash is 60 (30 for style 6). Style 3 then gives 4 on
    // and 56 off, style 5 gives 60, 28, 4, 28.
    const double siz = (style == 6 ? 15.0 : 30.0) * unit;
    auto put = [&d](std::initializer_list<double> p) {
        std::size_t n = 0;
        // A pen wider than the dash would make a gap negative, and cairo puts a context given a
        // negative dash length into an error state, so such gaps become zero.
        for (const double v : p) d[n++] = std::max(v, 0.0);
        return static_cast<int>(n);
    };
    switch (style) {
    case 3: return put({wid, siz - wid});
    // A pattern of one entry is used by cairo for both dash and gap, so these styles have gaps as
    // long as their dashes.
    case 4:
    case 6: return put({siz});
    case 5: return put({siz, (siz - wid) / 2.0, wid, (siz - wid) / 2.0});
    case 7: {
        // What the two dots leave of one dash length is shared among three gaps, so the pattern
        // repeats after twice that length, as styles 5, 8 and 9 do.
        const double gap = (siz - 2.0 * wid) / 3.0;
        return put({siz, gap, wid, gap, wid, gap});
    }
    case 8: return put({siz / 2.0, siz / 4.0, siz / 2.0, siz * 0.75});
    default: return put({siz * 1.5, siz / 2.0});
    }
}

// Sets both the dash pattern and the line cap for a style. A style with no pattern leaves the
// count at 0, which makes cairo draw solid.
void set_dash(cairo_t* cr, int style, double width, double dash_unit) {
    std::array<double, 6> d{};
    int n = 0;
    auto take = [&](std::span<const double> p) {
        // Window patterns grow with the pen: dashed at width 3 is 24 on and 12 off.
        for (double v : p) d[static_cast<std::size_t>(n++)] = v * width;
    };
    // A positive unit selects the paper patterns for styles 3 to 9; without one only styles 3 to 5
    // have a pattern.
    if (dash_unit > 0.0 && style >= 3 && style <= 9) {
        n = paper_dash(style, width, dash_unit, d);
    } else if (style == 3) {
        take(kDotted);
    } else if (style == 4) {
        take(kDashed);
    } else if (style == 5) {
        take(kDashDot);
    }
    cairo_set_dash(cr, d.data(), n, 0.0);
    // Round caps would lengthen each dash by half the pen at both ends and eat into the gaps.
    // Solid lines keep them, and the single dots of polyline() depend on them, since cairo draws
    // nothing for a zero-length path with butt caps.
    cairo_set_line_cap(cr, n > 0 ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
}

// The face of a font number: stroke font, fixed pitch, bold, italic.
struct Face {
    int stroke_font = 1;
    bool fixed = true;
    bool bold = false;
    bool italic = false;
};

// Splits a font number from 0 to 15 into its parts: the remainder by 4 picks the stroke font and
// the pitch, the next bit bold, and 8 or more italic. Number 13 is stroke font 4, proportional,
// bold and italic. A number out of range counts as 0.
Face face_of(int font) {
    if (font < 0 || font > 15) font = 0;
    Face f;
    const int base = font % 4;
    f.stroke_font = base == 0 ? 1 : (base == 1 ? 4 : 6);
    f.fixed = base == 0;
    f.bold = (font / 4) % 2 == 1;
    f.italic = font >= 8;
    return f;
}

using Glyph = fonts::GlyphSlot;

// The glyph of a Latin-1 code; national variants as language 2 (plain
// ASCII) has them.
Glyph glyph_of(int font, int code) { return fonts::glyph_slot(font, code, 2); }

constexpr double kFixedAdvance = 21.0;  // font units of a fixed-pitch cell
// Of the 42 units of a cell this leaves 11 below the baseline, the same 11 that glyph_strokes()
// takes off each y.
constexpr double kAscentUnits = 31.0;   // the cell's part above the baseline

double advance(const Face& face, const Glyph& g) { return face.fixed ? kFixedAdvance : g.width; }

// The strokes of one glyph as font-unit polylines, from its origin.
template <typename Emit>
void glyph_strokes(int font, const Glyph& g, double left, Emit&& emit) {
    // A stroke word has its kind above bit 11. Kind 0 returns from a shared part or ends the
    // glyph, kind 1 calls a shared part, kind 2 draws to a point, and a higher kind moves there
    // with the pen up.
    const fonts::StrokeFont& f = fonts::kStrokeFonts[font];
    std::array<int, 16> stack{};
    std::size_t depth = 0;
    auto i = static_cast<std::size_t>(f.first_stroke + g.start);
    const std::size_t limit = std::size(fonts::kStrokes);
    // The guard ends the walk even if calls in the table lead back to themselves, and the limit
    // keeps the index inside the table.
    for (int guard = 0; guard < 10000 && i < limit; ++guard) {
        const int w = fonts::kStrokes[i];
        const int kind = w >> 12;
        if (kind == 0) {
            if (depth == 0) break;
            i = static_cast<std::size_t>(stack[--depth]);
            continue;
        }
        if (kind == 1) {
            // The word after the call is saved, so that the return carries on behind the shared
            // part.
            if (depth < stack.size()) stack[depth++] = static_cast<int>(i + 1);
            // The target counts from the font's first stroke, as a glyph's start does, not from
            // the start of the table.
            i = static_cast<std::size_t>(f.first_stroke + (w & 0xfff));
            continue;
        }
        // The point holds x in bits 6 to 11 and y in the low six bits, raised by 11 so that
        // descenders fit. The word 0x22A0 draws to x 10 and y 21, the capital height.
        emit(kind == 2, left + ((w >> 6) & 63), (w & 63) - 11);
        ++i;
    }
}

// The Latin-1 code of a text word.
int code_of(std::int32_t word) { return static_cast<int>(static_cast<std::uint32_t>(word) & 0xffu); }

// Direct drawing of one-pixel solid lines on an image surface: the common
// case of every picture, many times faster than a cairo stroke per line.
// Lines whose ends lie far outside the surface go to cairo instead.
class Raster {
public:
    // Gives a raster only when writing pixels straight into memory matches what cairo would do;
    // otherwise the result is empty and the caller must draw through cairo. A PDF page always ends
    // up there.
    static std::optional<Raster> of(cairo_t* cr) {
        cairo_surface_t* s = cairo_get_target(cr);
        if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return std::nullopt;
        const cairo_format_t f = cairo_image_surface_get_format(s);
        // Both formats take four bytes a pixel, which put() relies on for its offsets.
        if (f != CAIRO_FORMAT_RGB24 && f != CAIRO_FORMAT_ARGB32) return std::nullopt;
        // Only a context drawing in the surface's own pixels.
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (m.xx != 1.0 || m.yy != 1.0 || m.xy != 0.0 || m.yx != 0.0 || m.x0 != 0.0 || m.y0 != 0.0) return std::nullopt;
        // With an opaque colour this operator simply replaces the pixel. Others, such as the
        // difference used for echoes, need the old value, which put() does not read.
        if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return std::nullopt;
        // Cairo may still hold drawing back; it must reach the memory before pixels are written
        // there directly. done() is the other half of this pair.
        cairo_surface_flush(s);
        Raster r;
        r.surface_ = s;
        r.data_ = cairo_image_surface_get_data(s);
        r.stride_ = cairo_image_surface_get_stride(s);
        r.w_ = cairo_image_surface_get_width(s);
        r.h_ = cairo_image_surface_get_height(s);
        if (r.data_ == nullptr) return std::nullopt;
        return r;
    }
    // Packs the colour as cairo lays out a 32-bit pixel, with full alpha on top: 255, 128, 0
    // becomes 0xFFFF8000. The RGB24 format ignores the top byte.
    void colour(Rgb c) { pixel_ = 0xff000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }
    // The bound keeps the integer arithmetic of line() far from overflow and a line to about 60000
    // steps. A coordinate that is not a number fails the test too.
    [[nodiscard]] static bool fits(double x, double y) { return std::abs(x) < 30000.0 && std::abs(y) < 30000.0; }
    // Bresenham from (x0, y0) to (x1, y1), both ends drawn.
    void line(int x0, int y0, int x1, int y1) {
        // Only a line wholly beyond one side is dropped here; one that crosses the edge is walked
        // in full, and put() skips the pixels outside.
        if (std::max(x0, x1) < 0 || std::max(y0, y1) < 0 || std::min(x0, x1) >= w_ || std::min(y0, y1) >= h_) return;
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        // The error term holds both distances, dy as a negative number. From (0, 0) to (2, 1) it
        // starts at 1 and the pixels are (0, 0), (1, 1) and (2, 1).
        int err = dx + dy;
        for (;;) {
            put(x0, y0);
            if (x0 == x1 && y0 == y1) break;
            // Both tests use this one value, taken before either changes the error, so a single
            // pass can step in x and y together.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
        dirty_ = true;
    }
    void done() {
        // Cairo has to be told that the memory changed behind its back; a raster whose lines were
        // all rejected reports nothing.
        if (dirty_) cairo_surface_mark_dirty(surface_);
        dirty_ = false;
    }

private:
    void put(int x, int y) {
        // As unsigned numbers negative coordinates become huge, so one comparison a side covers
        // both ends of the range.
        if (static_cast<unsigned>(x) >= static_cast<unsigned>(w_) ||
            static_cast<unsigned>(y) >= static_cast<unsigned>(h_)) {
            return;
        }
        // The stride is in bytes and can be more than four times the width, so rows must be found
        // by it.
        std::memcpy(data_ + static_cast<std::ptrdiff_t>(y) * stride_ + static_cast<std::ptrdiff_t>(x) * 4, &pixel_, 4);
    }
    // Borrowed from the context without a reference of its own, so a raster must not outlive the
    // surface it came from.
    cairo_surface_t* surface_ = nullptr;
    unsigned char* data_ = nullptr;
    int stride_ = 0, w_ = 0, h_ = 0;
    std::uint32_t pixel_ = 0;
    bool dirty_ = false;
};

// Rounds halves upwards on both sides of zero (-1.5 gives -1, 1.5 gives 2), so a shape does not
// change where it crosses the origin.
int nearest(double v) { return static_cast<int>(std::floor(v + 0.5)); }

struct TextPoint {
    double x, y;
    // True when a line leads here from the point before it in the list, false when the pen is only
    // moved here.
    bool draw_to;
};

// The strokes of a text piece: directly when one pixel wide, else cairo.
void stroke_text(cairo_t* cr, const std::vector<TextPoint>& points, Rgb colour, double width) {
    if (width <= 1.0) {
        std::optional<Raster> r = Raster::of(cr);
        const bool fit =
            std::all_of(points.begin(), points.end(), [](const TextPoint& p) { return Raster::fits(p.x, p.y); });
        // One point out of range sends the whole piece to cairo, so no piece is drawn partly by
        // each method.
        if (r && fit) {
            r->colour(colour);
            // A segment needs the point before it, so the first point serves only as a start.
            for (std::size_t i = 1; i < points.size(); ++i) {
                if (points[i].draw_to) {
                    r->line(nearest(points[i - 1].x), nearest(points[i - 1].y), nearest(points[i].x),
                            nearest(points[i].y));
                }
            }
            r->done();
            return;
        }
    }
    cairo_save(cr);
    set_source(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_new_path(cr);
    for (const TextPoint& p : points) {
        if (p.draw_to) {
            // Points name pixels, whose centres lie half a unit further on in cairo's coordinates;
            // without the shift strokes would run along pixel edges.
            cairo_line_to(cr, p.x + 0.5, p.y + 0.5);
        } else {
            cairo_move_to(cr, p.x + 0.5, p.y + 0.5);
        }
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

// A one-pixel solid polyline (style 2: its last point) drawn directly;
// false when it must go to cairo.
bool thin_polyline(cairo_t* cr, const CanvasTransform& t, Rgb colour, std::span<const int> x, std::span<const int> y,
                   int n, int style, DeviceRect& touched) {
    std::optional<Raster> r = Raster::of(cr);
    if (!r) return false;
    // Starting at the last point leaves nothing for the loop that joins points, so style 2 gives
    // just the dot.
    const auto first = static_cast<std::size_t>(style == 2 ? n - 1 : 0);
    // Every point is checked before the first pixel is written. A false result therefore leaves
    // the surface and TOUCHED as they were, and polyline() can draw the whole line through cairo.
    for (auto i = first; i < static_cast<std::size_t>(n); ++i) {
        const auto p = t.map(x[i], y[i]);
        if (!Raster::fits(p[0], p[1])) return false;
    }
    r->colour(colour);
    auto prev = t.map(x[first], y[first]);
    // A line from the point to itself sets one pixel, which is all that a polyline of one point
    // shows.
    r->line(nearest(prev[0]), nearest(prev[1]), nearest(prev[0]), nearest(prev[1]));
    touched.add(prev[0], prev[1], 1.0);
    for (auto i = first + 1; i < static_cast<std::size_t>(n); ++i) {
        const auto p = t.map(x[i], y[i]);
        r->line(nearest(prev[0]), nearest(prev[1]), nearest(p[0]), nearest(p[1]));
        touched.add(p[0], p[1], 1.0);
        prev = p;
    }
    r->done();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Colours, transform, rectangles
// ---------------------------------------------------------------------------

void ColourTable::set_up(bool background_black) {
    background_black_ = background_black;
    const Rgb bg = background_black ? kSpecialBlack : kSpecialWhite;
    const Rgb fg = background_black ? kSpecialWhite : kSpecialBlack;
    // Until set() gives it a colour, an index other than 0 draws in the foreground, so it is
    // visible against the background.
    entries_.fill(fg);
    entries_[0] = bg;
}

void ColourTable::set(int index, Rgb colour) {
    // An index outside the table is ignored here, while colour() gives an answer for any index.
    if (index >= 0 && index < kEntries) entries_[static_cast<std::size_t>(index)] = colour;
}

Rgb ColourTable::colour(int index) const {
    // An index past the end takes the last entry; negative ones name fixed colours that set()
    // cannot change.
    if (index >= 0) return entries_[static_cast<std::size_t>(std::min(index, kEntries - 1))];
    if (index == -1) return kSpecialBlack;
    if (index == -2) return kSpecialWhite;
    return kSpecialGrey;
}

// Drawing y runs upwards and device y downwards, so y 0 falls on device row MAX_Y.
CanvasTransform CanvasTransform::window(int max_y) { return CanvasTransform{0, max_y, 1, 0, 0, -1}; }

CanvasTransform CanvasTransform::page(int orientation, int width, int height, int mx, int my) {
    // The turned pages exchange the axes: drawing y runs along device x, and x along device y,
    // both reversed for 1 and both forward for -1. With offsets 10 and 20, orientation -1 takes
    // (3, 5) to (15, 23).
    if (orientation == 1) return CanvasTransform{height - mx, width - my, 0, -1, -1, 0};
    if (orientation == -1) return CanvasTransform{mx, my, 0, 1, 1, 0};
    return CanvasTransform{mx, height - my, 1, 0, 0, -1};
}

void DeviceRect::add(double px, double py, double margin) {
    const int x0 = static_cast<int>(std::floor(px - margin));
    const int y0 = static_cast<int>(std::floor(py - margin));
    // The far edge is exclusive, hence the extra one. A point at 10 with margin 1 covers pixels 9
    // to 11, a width of 3.
    const int x1 = static_cast<int>(std::ceil(px + margin)) + 1;
    const int y1 = static_cast<int>(std::ceil(py + margin)) + 1;
    add(DeviceRect{x0, y0, x1 - x0, y1 - y0});
}

void DeviceRect::add(const DeviceRect& o) {
    // An empty rectangle must not count as a place, or joining it would stretch the result towards
    // its unused corner.
    if (o.empty()) return;
    if (empty()) {
        *this = o;
        return;
    }
    // The far edges are worked out first because x and y are overwritten just below.
    const int x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
    x = std::min(x, o.x);
    y = std::min(y, o.y);
    w = x1 - x;
    h = y1 - y;
}

cairo_t* make_canvas_context(cairo_surface_t* surface) {
    cairo_t* cr = cairo_create(surface);
    // Without smoothing, a pixel is either painted in full or left alone. This agrees with the
    // direct pixel drawing, and lets an echo drawn twice restore the picture. The caller owns the
    // returned context.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    return cr;
}

// ---------------------------------------------------------------------------
// Lines and polygons
// ---------------------------------------------------------------------------

DeviceRect Canvas::polyline(cairo_t* cr, std::span<const int> x, std::span<const int> y, int count,
                            std::span<const int, 3> pen) {
    DeviceRect touched;
    const int n = std::min({count, static_cast<int>(x.size()), static_cast<int>(y.size())});
    if (n <= 0) return touched;
    const auto last = static_cast<std::size_t>(n - 1);
    const int style = pen[1];
    const double width = pen_width_factor * std::max(pen[2], 1);
    // Style 0 is neither solid nor dashed: it draws nothing. On a window styles 6 and up count as
    // solid, on paper only those from 10.
    const bool solid = style == 1 || style < 0 || style > last_dashed_style(dash_unit);
    if (cr != nullptr && (solid || style == 2) && width <= 1.0) {
        // On success everything is done here, the current point included; on failure nothing has
        // been drawn yet and the cairo path below takes over.
        if (thin_polyline(cr, transform, pick(pen[0]), x, y, n, style, touched)) {
            current_x = x[last];
            current_y = y[last];
            return touched;
        }
    }
    if (style != 0 && cr != nullptr) {
        cairo_save(cr);
        set_source(cr, pick(pen[0]));
        cairo_set_line_width(cr, width);
        set_dash(cr, style, width, dash_unit);
        cairo_new_path(cr);
        // Half the pen reaches out on either side of the line, and one more pixel covers rounding.
        const double margin = width / 2.0 + 1.0;
        if (style == 2) {
            // A zero-length stroke: one dot of the pen's width.
            const auto p = transform.map(x[last], y[last]);
            cairo_move_to(cr, p[0] + 0.5, p[1] + 0.5);
            cairo_close_path(cr);
            touched.add(p[0], p[1], margin);
        } else {
            for (std::size_t i = 0; i <= last; ++i) {
                const auto p = transform.map(x[i], y[i]);
                if (i == 0) {
                    cairo_move_to(cr, p[0] + 0.5, p[1] + 0.5);
                } else {
                    cairo_line_to(cr, p[0] + 0.5, p[1] + 0.5);
                }
                touched.add(p[0], p[1], margin);
            }
            if (n == 1) cairo_close_path(cr);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    // The current point moves even for the invisible style 0 and without a context, so later
    // drawing starts from the right place; the returned rectangle is then empty.
    current_x = x[last];
    current_y = y[last];
    return touched;
}

DeviceRect Canvas::polygon(cairo_t* cr, std::span<const int> x, std::span<const int> y, int count, int colour,
                           int edge) {
    DeviceRect touched;
    const int n = std::min({count, static_cast<int>(x.size()), static_cast<int>(y.size())});
    if (n <= 0 || cr == nullptr) return touched;
    cairo_save(cr);
    cairo_new_path(cr);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        const auto p = transform.map(x[i], y[i]);
        if (i == 0) {
            cairo_move_to(cr, p[0] + 0.5, p[1] + 0.5);
        } else {
            cairo_line_to(cr, p[0] + 0.5, p[1] + 0.5);
        }
        touched.add(p[0], p[1], edge_width / 2.0 + 1.0);
    }
    cairo_close_path(cr);
    const Rgb fill_colour = pick(colour);
    set_source(cr, fill_colour);
    // With this rule an area that the outline encloses twice stays unfilled.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    // The path is kept because the edge is stroked along the same outline.
    cairo_fill_preserve(cr);
    // The edge: the fill colour for edge flag 1, else colour index 0 (never forced).
    set_source(cr, edge == 1 ? fill_colour : colours.colour(0));
    cairo_set_line_width(cr, edge_width);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);
    return touched;
}

// Takes the rectangle in device pixels, not drawing coordinates, and the colour straight from the
// table rather than through pick().
void Canvas::fill(cairo_t* cr, int colour, const DeviceRect& r) const {
    if (cr == nullptr || r.empty()) return;
    cairo_save(cr);
    set_source(cr, colours.colour(colour));
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_fill(cr);
    cairo_restore(cr);
}

DeviceRect Canvas::pixels(cairo_t* cr, int x, int y, std::span<const int> values, int count) {
    DeviceRect touched;
    const int n = std::min(count, static_cast<int>(values.size()));
    if (n <= 0 || cr == nullptr) return touched;
    // Each piece of the row is one image of a pixel's height, painted with
    // the nearest pixel where the row lies (a step of one device pixel along
    // x or y, whichever way a page is turned): one operation a piece, where
    // a rectangle a pixel made a PDF page of patterned polygons tens of
    // megabytes long.
    const auto origin = transform.map(x, y);
    // Mapping two neighbouring pixels shows which way the row runs on the device, so no case for
    // the page's orientation is needed here.
    const auto next = transform.map(x + 1, y);
    const double dx = next[0] - origin[0], dy = next[1] - origin[1];
    cairo_save(cr);
    for (int piece = 0; piece < n; piece += kPixelPiece) {
        const int end = std::min(n, piece + kPixelPiece);
        cairo_surface_t* row = cairo_image_surface_create(CAIRO_FORMAT_RGB24, end - piece, 1);
        // If an image cannot be made the row stops there; pieces already painted stay and are in
        // the returned rectangle.
        if (cairo_surface_status(row) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(row);
            break;
        }
        auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(row));
        for (int i = piece; i < end; ++i) {
            // Only the low byte counts, so 257 reads entry 1 and the negative special colours
            // cannot be reached.
            const Rgb c = colours.colour(values[static_cast<std::size_t>(i)] & 0xff);
            data[i - piece] = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
        }
        cairo_surface_mark_dirty(row);
        const auto a = transform.map(x + piece, y);
        const auto b = transform.map(x + end - 1, y);
        // Image pixel (u, v) to the device: along the row by the step, across
        // it by one pixel; a step backwards starts at the pixel's far edge.
        cairo_matrix_t to_device;
        if (dy == 0.0) {
            cairo_matrix_init(&to_device, dx, 0.0, 0.0, 1.0, a[0] + (dx < 0.0 ? 1.0 : 0.0), a[1]);
        } else {
            // With a step of -1 and the first pixel at 50, image column 0 runs from 51 back to 50,
            // which is exactly that pixel; without the extra one the row would lie a pixel off.
            cairo_matrix_init(&to_device, 0.0, dy, 1.0, 0.0, a[0], a[1] + (dy < 0.0 ? 1.0 : 0.0));
        }
        cairo_matrix_t to_image = to_device;
        // Cairo wants a pattern's matrix the other way round, from the drawing to the image. A
        // step of zero has no inverse, and the piece is left out.
        if (cairo_matrix_invert(&to_image) == CAIRO_STATUS_SUCCESS) {
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(row);
            cairo_pattern_set_matrix(pattern, &to_image);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
            cairo_set_source(cr, pattern);
            // The rectangle covers both end pixels in full, whichever comes first: from 10 to 12
            // it is 3 wide.
            cairo_rectangle(cr, std::min(a[0], b[0]), std::min(a[1], b[1]), std::fabs(b[0] - a[0]) + 1.0,
                            std::fabs(b[1] - a[1]) + 1.0);
            cairo_fill(cr);
            // The context holds its own reference to the pattern, and the pattern one to the
            // image, so both can be released here.
            cairo_pattern_destroy(pattern);
            touched.add(a[0], a[1], 0.0);
            touched.add(b[0], b[1], 0.0);
        }
        cairo_surface_destroy(row);
    }
    cairo_restore(cr);
    return touched;
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

DeviceRect Canvas::text(cairo_t* cr, std::span<const std::int32_t> chars, int count, const TextBlock& block, int angle,
                        bool draw, int& width) {
    DeviceRect touched;
    const int n = std::max(0, std::min(count, static_cast<int>(chars.size())));
    const FontKey key{block.font, block.height, block.width, angle};
    // Counts a new font whenever font, size or angle differ from the previous call, also when the
    // text is only measured.
    if (!(key == font_key)) {
        font_key = key;
        ++fonts_made;
    }
    const Face face = face_of(block.font);
    const double cell = 2.0 * block.height;
    // Block height is thus the capital height in pixels: a height of 21 gives a scale of 1.
    const double scale = cell / 42.0;  // font units (capital height 21) to pixels
    double units = 0.0;
    for (int i = 0; i < n; ++i) {
        units += advance(face, glyph_of(face.stroke_font, code_of(chars[static_cast<std::size_t>(i)])));
    }
    // The width is set before any early return, so a call with DRAW false just measures. Four
    // fixed-pitch characters of height 10 are 84 units, or 40 pixels.
    width = static_cast<int>(units * scale + 0.5);
    if (!draw || n == 0 || cr == nullptr || block.height <= 0) return touched;

    // Placement: the reference point is the left end of the baseline, moved
    // back by the justified part of the width along the baseline; the top
    // left corner of the cell lies the ascent above it (terms truncated).
    const double a = static_cast<double>(angle / 10) * std::numbers::pi / 180.0;
    // The angle comes in tenths of a degree and is cut to whole degrees: 457 turns the text by 45.
    const double ca = std::cos(a), sa = std::sin(a);
    // Justification is in thousandths of the width: 0 starts at the reference point, 500 centres
    // on it, 1000 ends there.
    const double shift = std::trunc(static_cast<double>(width) * block.justification / 1000.0);
    const double ascent = std::round(kAscentUnits * scale);
    const double corner_x = block.x - std::trunc(shift * ca) - std::trunc(ascent * sa);
    const double corner_y = block.y - std::trunc(shift * sa) + std::trunc(ascent * ca);
    // Going back from the truncated corner by the exact ascent keeps the truncation in the origin.
    // At 45 degrees with an ascent of 15 the corner moves by 10 but the return is 10.6, so the
    // text starts 0.6 to the right.
    const double ox = corner_x + ascent * sa, oy = corner_y - ascent * ca;
    const double slant = face.italic ? 0.2 : 0.0;

    // Bold doubles the pen, which makes it wider than one pixel, so stroke_text() always draws
    // bold through cairo.
    const double stroke = std::max(1.0, pen_width_factor) * (face.bold ? 2.0 : 1.0);
    // The strokes of the text in device pixels, piece by piece.
    std::vector<TextPoint> points;
    double lo_x = 1e300, lo_y = 1e300, hi_x = -1e300, hi_y = -1e300;
    // Kept outside the loop over pieces, so each piece goes on where the one before it ended.
    double pen_units = 0.0;  // along the baseline
    for (int piece = 0; piece < n; piece += kTextPiece) {
        points.clear();
        const int end = std::min(n, piece + kTextPiece);
        for (int i = piece; i < end; ++i) {
            const Glyph g = glyph_of(face.stroke_font, code_of(chars[static_cast<std::size_t>(i)]));
            // In a fixed cell the glyph is centred: one 11 units wide starts 5 units in.
            const double left = pen_units + (face.fixed ? (kFixedAdvance - g.width) / 2.0 : 0.0);
            glyph_strokes(face.stroke_font, g, left, [&](bool draw_to, double u, double v) {
                // The slant pushes a point right in proportion to its height above the baseline,
                // 4.2 units at capital height, and must come before the rotation.
                const double gx = (u + slant * v) * scale, gy = v * scale;
                const auto p = transform.map(ox + gx * ca - gy * sa, oy + gx * sa + gy * ca);
                points.push_back(TextPoint{p[0], p[1], draw_to});
                lo_x = std::min(lo_x, p[0]);
                lo_y = std::min(lo_y, p[1]);
                hi_x = std::max(hi_x, p[0]);
                hi_y = std::max(hi_y, p[1]);
            });
            pen_units += advance(face, g);
        }
        // A piece of blanks may give no points; the extremes could then still hold their huge
        // starting values, which do not fit the rectangle's integers.
        if (!points.empty()) {
            touched.add(lo_x, lo_y, stroke);
            touched.add(hi_x, hi_y, stroke);
        }
        stroke_text(cr, points, pick(block.colour), stroke);
    }
    return touched;
}

// ---------------------------------------------------------------------------
// Echoes
// ---------------------------------------------------------------------------

namespace {
void invert_path(cairo_t* cr, bool dotted) {
    cairo_save(cr);
    // The difference from white turns each channel into its complement, so drawing the same path
    // again brings the old picture back. The save and restore around it keep this operator away
    // from later drawing.
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_set_line_width(cr, 1.0);
    const double dots[2] = {1.0, 1.0};
    cairo_set_dash(cr, dots, dotted ? 2 : 0, 0.0);
    cairo_set_line_cap(cr, dotted ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);
}
}  // namespace

void invert_line(cairo_t* cr, int x0, int y0, int x1, int y1) {
    if (cr == nullptr) return;
    cairo_new_path(cr);
    cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
    // Closing the path turns a line of no length into a dot, which works because the solid form
    // uses round caps.
    if (x0 == x1 && y0 == y1) cairo_close_path(cr);
    invert_path(cr, false);
}

void invert_dotted_rect(cairo_t* cr, int x0, int y0, int x1, int y1) {
    if (cr == nullptr) return;
    cairo_new_path(cr);
    // The corners may come in any order; the smaller coordinates give the origin and the distances
    // the size.
    cairo_rectangle(cr, std::min(x0, x1) + 0.5, std::min(y0, y1) + 0.5, std::abs(x1 - x0), std::abs(y1 - y0));
    invert_path(cr, true);
}

}  // namespace brx::graphics
