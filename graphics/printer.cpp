// The printer layer (traw_prn_*): a print job as documents of one page
// each, drawn with the window layer's drawing rules on the page of a PDF
// document (graphics/internal/printer.h says where the PDF goes).
//
// States: no job (after traw_prn_init, traw_prn_close, a failed open or
// printer_layer_reset) and a job open (after traw_prn_open: a document
// with its page). traw_prn_newpage ends the document and opens the next;
// an untouched page is never ended (no empty page is printed). Drawing
// with no job open does nothing.
//
// What holds: a document is ended on every way out of a job (close, new
// page, a second open, init, reset at program end); the run file is
// written after every close.
#include <algorithm>

#include "graphics/internal/printer.h"
#include "graphics/internal/state.h"
#include "graphics/window.h"

namespace brx::graphics {
namespace {

// End the open job's document, if any.
void end_job(PrinterState& s) {
    if (s.document) {
        s.document->end();
        s.document.reset();
    }
    s.font_made = false;
}

// The colours the layer offers for COLOUR_OPTION: a palette of 256, or
// option + 1 when the option asks for fewer.
int colour_count(int colour_option) {
    if (colour_option > 0) return std::clamp(colour_option + 1, 2, 256);
    return 256;
}

// The open page's context with the drawing's coordinates, or null.
cairo_t* drawing_context(PrinterState& s) {
    if (!s.document) return nullptr;
    cairo_t* cr = s.document->page();
    const cairo_matrix_t m = drawing_to_paper(s.page);
    cairo_set_matrix(cr, &m);
    return cr;
}

}  // namespace

PrinterState& printer_state() { return graphics_state().printer; }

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
    s.forced_colour = -1;
}

void traw_prn_open(int colour_option, int orientation, std::span<int, 5> out, int& status) {
    PrinterState& s = printer_state();
    end_job(s);
    s.page = page_geometry(s.paper_width_mm, s.paper_height_mm, s.dots_per_inch, orientation);
    std::string reason;
    s.document = PrintDocument::open(kPrintTitle, s.page, reason);
    if (!s.document) {
        print_notice("No printer: " + reason);
        status = -1;
        return;
    }
    s.colours.count = colour_count(colour_option);
    const int highest = s.colours.count - 1;
    out[0] = s.page.printable_width();
    out[1] = s.page.printable_height();
    out[2] = s.page.printable_width_mm();
    out[3] = highest;
    out[4] = highest;
    status = 0;
}

void traw_prn_font() { printer_state().font_made = true; }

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
    s.document = PrintDocument::open(kPrintTitle, s.page, reason);
    if (!s.document) print_notice("No printer for the next page: " + reason);
}

void traw_noop() {}

void traw_prn_polyline(std::span<const int> x, std::span<const int> y, int count, std::span<const int, 3> pen) {
    PrinterState& s = printer_state();
    cairo_t* cr = drawing_context(s);
    if (cr == nullptr) return;
    const int n = std::min({count, static_cast<int>(x.size()), static_cast<int>(y.size())});
    if (n <= 0) return;
    cairo_new_path(cr);
    for (int i = 0; i < n; ++i) cairo_line_to(cr, x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)]);
    cairo_set_line_width(cr, std::max(pen[2], 1) * s.page.pen_factor);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
    s.document->mark_drawn();
}

void traw_prn_polygon(std::span<const int> x, std::span<const int> y, int count, int colour, int edge) {
    (void)x, (void)y, (void)count, (void)colour, (void)edge;
}

void traw_prn_pixels(int x, int y, std::span<const int> values, int count) {
    (void)x, (void)y, (void)values, (void)count;
}

void traw_prn_colours(int first, std::span<const int> rgb_words, int count) {
    (void)first, (void)rgb_words, (void)count;
}

void traw_prn_text(TextWords text, int count, std::span<const int, 7> block, int angle, int draw, int& width) {
    (void)text, (void)count, (void)block, (void)angle, (void)draw;
    width = 0;
}

void printer_layer_reset() {
    PrinterState& s = printer_state();
    end_job(s);
    s.run_file.flush();
    s = PrinterState{};
}

}  // namespace brx::graphics
