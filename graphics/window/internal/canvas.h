// The drawing canvas of the window and printer layers: the rules by which
// polylines, filled polygons, pixel rows and texts become pixels, applied
// to any cairo context (a window's image surface, a printer page).
//
// What holds:
//  - drawing points are integers, x to the right and y upward; the
//    transform maps a point (x, y) to the device pixel (column, row) with
//    the origin at the top left; a line through a device pixel passes
//    through its centre, so that with antialiasing off (every context the
//    canvas draws on has CAIRO_ANTIALIAS_NONE) a one-pixel line covers
//    exactly one pixel across;
//  - colour indices: 0..255 the colour table, -1 black, -2 white, -3 light
//    grey (192, 192, 192); indices above 255 take entry 255, below -3 the
//    light grey. While a forced colour is set (>= 0 or a special), every
//    line, polygon and text takes it instead of the one given;
//  - counts are bounded by the arrays given: nothing reads past them.
//    Pixel rows longer than 200 values and texts longer than 80 characters
//    are drawn whole, in pieces of those sizes;
//  - texts are drawn with the package's stroke fonts (deterministic pixels,
//    no system fonts); the font number picks the face (0 mod 4 Courier:
//    fixed pitch; 1 Arial; 2, 3 Times), 4..7 and 12..15 are bold (strokes
//    twice as wide), 8..15 italic (slanted). The cell height is twice the
//    block's height; the capital height is half the cell;
//  - texts are laid out in drawing coordinates and then mapped like every
//    other point, so on a turned page they turn with it (no angle is to be
//    added for the page) and the justification shift runs along the text;
//  - one-pixel solid lines and text strokes on an image surface whose
//    context has no matrix are drawn straight into its pixels (the same
//    pixels a window shows offscreen or on a display); anything else is
//    stroked by cairo.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <span>

namespace brx::graphics {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kSpecialBlack{0, 0, 0};
inline constexpr Rgb kSpecialWhite{255, 255, 255};
inline constexpr Rgb kSpecialGrey{192, 192, 192};

// The 256 colour entries and the three special colours.
class ColourTable {
public:
    static constexpr int kEntries = 256;
    ColourTable() { set_up(true); }
    // BACKGROUND_BLACK (the background flag 1): index 0 black, 1 white; else
    // the reverse. Entries 2..255 start as index 1 (the foreground), so that
    // an index drawn before its colour was set is still seen.
    void set_up(bool background_black);
    // Entries outside 0..255 are ignored.
    void set(int index, Rgb colour);
    [[nodiscard]] Rgb colour(int index) const;
    [[nodiscard]] bool background_black() const { return background_black_; }

private:
    std::array<Rgb, kEntries> entries_{};
    bool background_black_ = true;
};

// Device pixel of a drawing point: column = ox + xx x + xy y,
// row = oy + yx x + yy y.
struct CanvasTransform {
    int ox = 0, oy = 0;
    int xx = 1, xy = 0, yx = 0, yy = -1;
    // A window: (x, max_y - y).
    static CanvasTransform window(int max_y);
    // A page of WIDTH x HEIGHT pixels in drawing orientation with margins
    // MX, MY: orientation 0 (x + mx, H - y - my); 1, turned
    // counter-clockwise (H - y - mx, W - x - my); -1, turned clockwise
    // (y + mx, x + my).
    static CanvasTransform page(int orientation, int width, int height, int mx, int my);
    [[nodiscard]] std::array<double, 2> map(double x, double y) const {
        return {ox + xx * x + xy * y, oy + yx * x + yy * y};
    }
};

// A device rectangle touched by a drawing operation (empty: w or h 0).
struct DeviceRect {
    int x = 0, y = 0, w = 0, h = 0;
    [[nodiscard]] bool empty() const { return w <= 0 || h <= 0; }
    void add(double px, double py, double margin);
    void add(const DeviceRect& other);
};

// The text block: x, y of the reference point, colour index, font number,
// height, width, justification (0 left, 500 centred, 1000 right).
struct TextBlock {
    int x = 0, y = 0, colour = 1, font = 0, height = 15, width = 0, justification = 0;
};

// The font cache key: font number, height, width and angle (-1: none).
struct FontKey {
    int font = -1, height = -1, width = -1, angle = -1;
    friend bool operator==(const FontKey&, const FontKey&) = default;
};

inline constexpr int kPixelPiece = 200;
inline constexpr int kTextPiece = 80;

class Canvas {
public:
    ColourTable colours;
    CanvasTransform transform;
    double pen_width_factor = 1.0;  // device pixels per line width unit
    // Device pixels per 1/300 inch on paper: line styles 3 to 9 are then the
    // PostScript driver's dash patterns (a dash 30/300 inch long, 2.54 mm),
    // so a printed picture shows the lines its PostScript file shows. 0 on
    // a window: styles 3 to 5 in multiples of the line width.
    double dash_unit = 0.0;
    double edge_width = 1.0;        // the polygon edge, device pixels
    int forced_colour = -1;         // -1 none; any other index forces it
    bool forcing = false;
    // The current position (drawing coordinates) after the last polyline.
    int current_x = 0, current_y = 0;
    // The text font: made again only when the key changes.
    FontKey font_key;
    int fonts_made = 0;

    void force_colour(bool on, int colour) {
        forcing = on;
        forced_colour = on ? colour : -1;
    }
    // PEN: colour index, style code (0 move only, 1 solid, 2 a point at the
    // last point, 3 dotted, 4 dashed, 5 dash-dotted, others solid; on paper
    // also 6 short dashes, 7 dash-dot-dot, 8 dash-short-dash, 9 long
    // dashes), width (times the pen width factor; 0 or less counts as 1).
    DeviceRect polyline(cairo_t* cr, std::span<const int> x, std::span<const int> y, int count,
                        std::span<const int, 3> pen);
    // Even-odd fill; the edge in the fill colour when EDGE is 1, else in
    // colour index 0.
    DeviceRect polygon(cairo_t* cr, std::span<const int> x, std::span<const int> y, int count, int colour, int edge);
    // One row of pixels from (x, y) rightward; each value's low byte is a
    // colour index.
    DeviceRect pixels(cairo_t* cr, int x, int y, std::span<const int> values, int count);
    // Draws (DRAW true) or only measures a text; WIDTH its width in pixels.
    // ANGLE in tenths of a degree, counter-clockwise.
    DeviceRect text(cairo_t* cr, std::span<const std::int32_t> chars, int count, const TextBlock& block, int angle,
                    bool draw, int& width);
    // Fill the device rectangle with a colour index (clearing).
    void fill(cairo_t* cr, int colour, const DeviceRect& r) const;

private:
    [[nodiscard]] Rgb pick(int colour) const { return colours.colour(forcing ? forced_colour : colour); }
};

// Device-pixel helpers for echoes (client pixels, origin top left): drawn
// by inverting, so drawing the same echo twice restores the pixels.
void invert_line(cairo_t* cr, int x0, int y0, int x1, int y1);
void invert_dotted_rect(cairo_t* cr, int x0, int y0, int x1, int y1);

// A context on SURFACE with antialiasing off (the caller destroys it).
[[nodiscard]] cairo_t* make_canvas_context(cairo_surface_t* surface);

}  // namespace brx::graphics
