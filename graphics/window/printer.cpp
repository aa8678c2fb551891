// The printer layer (traw_prn_*): a print job as documents of one page
// each, drawn with the window layer's drawing rules on the page of a PDF
// document (graphics/window/internal/printer.h says where the PDF goes).
//
// States: no job (after traw_prn_init, traw_prn_close, a failed open or
// printer_layer_reset) and a job open (after traw_prn_open: a document
// with its page). traw_prn_newpage ends the document and opens the next;
// an untouched page is never ended (no empty page is printed). Drawing
// with no job open does nothing.
//
// What holds: a document is ended on every way out of a job (close, new
// page, a second open, init, reset at program end); the run file is
// written after every close; a line covered exactly by the next one drawn
// is left out of the page, which shows the later one alone, as a window
// and a printer's raster do.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphics/window/internal/printer.h"
#include "graphics/window/internal/state.h"
#include "graphics/window/window.h"

namespace brx::graphics {
namespace {

// The open page's context, or null when no job is open.
cairo_t* page_context(PrinterState& s) { return s.document ? s.document->page() : nullptr; }

// The pending pixel rows painted on the page as one image over their
// bounding box; the pixels no row set stay transparent.
void flush_pixels(PrinterState& s) {
    auto& pending = s.pending_pixels;
    cairo_t* cr = page_context(s);
    if (pending.empty() || cr == nullptr) {
        pending.clear();
        return;
    }
    int x0 = pending.front().x, x1 = x0, y0 = pending.front().y, y1 = y0;
    for (const auto& p : pending) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0 + 1, y1 - y0 + 1);
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        const std::ptrdiff_t stride = cairo_image_surface_get_stride(image);
        for (const auto& p : pending) {
            const std::uint32_t v = 0xff000000u | p.rgb;
            std::memcpy(data + (p.y - y0) * stride + std::ptrdiff_t{p.x - x0} * 4, &v, 4);
        }
        cairo_surface_mark_dirty(image);
        cairo_save(cr);
        cairo_set_source_surface(cr, image, x0, y0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(image);
    pending.clear();
}

// Something was drawn on the open page when the canvas touched pixels.
void note_drawing(PrinterState& s, const DeviceRect& touched) {
    if (s.document && !touched.empty()) s.document->mark_drawn();
}

// The pending polyline drawn on the page.
void flush_stroke(PrinterState& s) {
    PrinterState::PendingStroke& p = s.pending_stroke;
    if (p.x.empty()) return;
    if (cairo_t* cr = page_context(s))
        note_drawing(s, s.canvas.polyline(cr, p.x, p.y, static_cast<int>(p.x.size()), p.pen));
    p.x.clear();
    p.y.clear();
}

// What waits to go on the page goes there now (before anything else is
// drawn, the colours change or the page ends).
void flush_pending(PrinterState& s) {
    flush_stroke(s);
    flush_pixels(s);
}

// End the open job's document, if any.
void end_job(PrinterState& s) {
    flush_pending(s);
    if (s.document) {
        s.document->end();
        s.document.reset();
    }
    s.canvas.font_key = FontKey{};
}

// The colours the layer offers for COLOUR_OPTION: a palette of 256, or
// option + 1 when the option asks for fewer.
int colour_count(int colour_option) {
    if (colour_option > 0) return std::clamp(colour_option + 1, 2, 256);
    return 256;
}

}  // namespace

PrinterState& printer_state() { return window_side_state().printer; }

const std::string& print_notice_text() { return printer_state().last_notice; }

void set_print_destination(std::string_view destination) { printer_state().destination = std::string(destination); }

void set_print_file(std::string_view path) {
    PrintRunFile& f = printer_state().run_file;
    f.flush();
    f.pages.clear();
    f.dirty = false;
    f.path = std::string(path);
}

void set_print_paper(int width_mm, int height_mm) {
    PrinterState& s = printer_state();
    s.paper_width_mm = std::max(width_mm, 1);
    s.paper_height_mm = std::max(height_mm, 1);
}

void traw_prn_init(std::int64_t window, std::int64_t option) {
    PrinterState& s = printer_state();
    end_job(s);
    s.run_file.flush();
    s.window = window;
    s.option = option;
    s.canvas.force_colour(false, -1);
}

void traw_prn_open(int colour_option, int orientation, std::span<int, 5> out, int& status) {
    PrinterState& s = printer_state();
    end_job(s);
    s.page = page_geometry(s.paper_width_mm, s.paper_height_mm, s.dots_per_inch, orientation);
    std::string reason;
    s.document = PrintDocument::open(kPrintTitle, kPrintedPicture, s.page, reason);
    if (!s.document) {
        print_notice("No printer:", reason);
        status = -1;
        return;
    }
    s.colour_count = colour_count(colour_option);
    s.canvas.colours.set_up(false);  // index 0 white, 1 black
    s.canvas.transform = page_transform(s.page);
    s.canvas.pen_width_factor = s.page.pen_factor;
    s.canvas.dash_unit = s.page.dots_per_inch / 300.0;
    const int highest = s.colour_count - 1;
    out[0] = s.page.printable_width();
    out[1] = s.page.printable_height();
    out[2] = s.page.printable_width_mm();
    out[3] = highest;
    out[4] = highest;
    status = 0;
}

void traw_prn_font() {
    // The default font is made at the first text; texts are drawn without
    // a background.
    printer_state().canvas.font_key = FontKey{};
}

void traw_prn_close() {
    PrinterState& s = printer_state();
    end_job(s);
    s.run_file.flush();
}

void traw_prn_newpage() {
    PrinterState& s = printer_state();
    if (!s.document) return;
    end_job(s);
    std::string reason;
    s.document = PrintDocument::open(kPrintTitle, kPrintedPicture, s.page, reason);
    if (!s.document) print_notice("No printer for the next page:", reason);
}

void traw_noop() {}

void traw_prn_polyline(std::span<const int> x, std::span<const int> y, int count, std::span<const int, 3> pen) {
    // A line waits for the next drawing: covered by it exactly, it is left
    // out. Style 0 only moves the pen, and a point is never covered.
    PrinterState& s = printer_state();
    if (page_context(s) == nullptr) return;
    flush_pixels(s);
    const auto n = static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(std::min(x.size(), y.size()))));
    const std::span<const int> xs = x.first(n), ys = y.first(n);
    PrinterState::PendingStroke& p = s.pending_stroke;
    if (p.covered_by(xs, ys, pen)) {
        p.x.clear();
        p.y.clear();
    }
    flush_stroke(s);
    if (n == 0 || pen[1] == 0 || pen[1] == 2) {
        note_drawing(s, s.canvas.polyline(page_context(s), x, y, count, pen));
        return;
    }
    p.x.assign(xs.begin(), xs.end());
    p.y.assign(ys.begin(), ys.end());
    std::copy(pen.begin(), pen.end(), p.pen.begin());
}

void traw_prn_polygon(std::span<const int> x, std::span<const int> y, int count, int colour, int edge) {
    PrinterState& s = printer_state();
    cairo_t* cr = page_context(s);
    if (cr == nullptr) return;
    flush_pending(s);
    note_drawing(s, s.canvas.polygon(cr, x, y, count, colour, edge));
}

void traw_prn_pixels(int x, int y, std::span<const int> values, int count) {
    // Through the page's transform a row of the drawing is a column of a
    // turned page.
    PrinterState& s = printer_state();
    cairo_t* cr = page_context(s);
    if (cr == nullptr) return;
    flush_stroke(s);
    // Each value fills the device pixel its drawing pixel maps to; far off
    // the page nothing is kept.
    const int n = std::min(count, static_cast<int>(values.size()));
    constexpr double kFar = 30000.0;
    for (int i = 0; i < n; ++i) {
        const auto at = s.canvas.transform.map(x + i, y);
        if (std::fabs(at[0]) > kFar || std::fabs(at[1]) > kFar) continue;
        const Rgb c = s.canvas.colours.colour(values[static_cast<std::size_t>(i)] & 0xff);
        s.pending_pixels.push_back({static_cast<int>(std::floor(at[0])), static_cast<int>(std::floor(at[1])),
                                    (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b});
    }
    if (n > 0) s.document->mark_drawn();
}

void traw_prn_colours(int first, std::span<const int> rgb_words, int count) {
    // Every colour is the printer's own: no nearest colour to look for.
    // What waits is drawn in the colours it was given.
    flush_pending(printer_state());
    ColourTable& table = printer_state().canvas.colours;
    const int n = std::min(count, static_cast<int>(rgb_words.size() / 3));
    for (int k = 0; k < n; ++k) {
        const auto word = [&](int i) {
            return static_cast<std::uint8_t>(rgb_words[static_cast<std::size_t>(3 * k + i)] & 0xff);
        };
        table.set(first + k, Rgb{word(0), word(1), word(2)});
    }
}

void traw_prn_text(TextWords text, int count, std::span<const int, 7> block, int angle, int draw, int& width) {
    // The text is laid out in drawing coordinates and turned with the page
    // by its transform: its angle and the justification shift along the
    // baseline follow the page's turn without a correction here.
    PrinterState& s = printer_state();
    const TextBlock b{block[0], block[1], block[2], block[3], block[4], block[5], block[6]};
    if (draw == 1) flush_pending(s);
    cairo_t* cr = draw == 1 ? page_context(s) : nullptr;
    note_drawing(s, s.canvas.text(cr, text, count, b, angle, cr != nullptr, width));
}

void printer_layer_reset() {
    PrinterState& s = printer_state();
    end_job(s);
    s.run_file.flush();
    s = PrinterState{};
}

}  // namespace brx::graphics
