// The printer layer's state and its documents: the page geometry of the
// paper in drawing orientation, a print document (pages recorded with
// cairo, written as one PDF when the document ends) and the hand-off of a
// finished PDF to CUPS's lp.
//
// What holds:
//  - a document is always ended: its current page is ended when something
//    was drawn on it, dropped when not, and the PDF written, on every way
//    out (close, new page, printer_layer_reset, destruction). A document
//    without a drawn page writes no PDF and prints nothing;
//  - a PDF on disk is complete and valid: it is written whole from the
//    recorded pages (the run file to a temporary beside it, renamed over);
//  - lp gets an argument vector (posix_spawnp, no shell): lp [-d DEST] -t
//    TITLE FILE. The temporary PDF is removed only after lp took it; when
//    lp is missing or fails, the PDF is kept and the notice names it;
//  - every document that ends with pages says what became of them, in
//    words of what it is (a printed picture, a window's text): sent to the
//    printer, added to the run file, or not printed and why;
//  - with a run file set, every document's pages go to that one PDF and
//    nothing goes to lp.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/window/internal/canvas.h"
#include "graphics/window/internal/window_layer.h"  // SurfacePtr, ContextPtr

namespace brx::graphics {

inline constexpr int kPrintDotsPerInch = 300;
inline constexpr int kPaperWidthMm = 210;  // A4
inline constexpr int kPaperHeightMm = 297;
inline constexpr std::string_view kPrintTitle = "TRAW Printer";
inline constexpr std::string_view kPrintedPicture = "Picture";  // what the notices call a printer job

// The paper and the drawing on it. Paper axes: x to the right, y downward,
// as the paper comes out of the printer; drawing axes: as the drawing
// routines see them, turned by ORIENTATION (1: a quarter turn
// counter-clockwise on the paper, -1 clockwise).
struct PageGeometry {
    int paper_width_px = 0, paper_height_px = 0;
    int paper_width_mm = 0, paper_height_mm = 0;
    int dots_per_inch = kPrintDotsPerInch;
    int orientation = 0;
    int width_px = 0, height_px = 0;  // drawing orientation
    int width_mm = 0, height_mm = 0;
    int margin_x = 0, margin_y = 0;  // pixels, drawing axes
    int pen_factor = 1;              // pixels per 0.15 mm, at least 1

    [[nodiscard]] int printable_width() const { return width_px - 2 * margin_x; }
    [[nodiscard]] int printable_height() const { return height_px - 2 * margin_y; }
    [[nodiscard]] int printable_width_mm() const { return width_mm - 2; }
};

// The page for paper of WIDTH_MM x HEIGHT_MM at DPI, with the drawing
// turned as ORIENTATION_CODE asks (1 upright, 2 wide, others as it comes).
[[nodiscard]] PageGeometry page_geometry(int width_mm, int height_mm, int dpi, int orientation_code);
// The canvas transform of the page: drawing points (x to the right, y
// upward from the printable area's lower left corner) to paper pixels.
[[nodiscard]] CanvasTransform page_transform(const PageGeometry& page);

// One recorded page: vector drawing in paper pixels.
struct RecordedPage {
    SurfacePtr recording;
    PageGeometry geometry;
};

// Write PAGES as one PDF to PATH (replaced whole: a temporary beside it is
// renamed over). False and REASON when it cannot be written.
[[nodiscard]] bool write_pdf(const std::string& path, std::string_view title, const std::vector<RecordedPage>& pages,
                             std::string& reason);

// The outcome of handing a PDF to lp.
struct LpResult {
    bool printed = false;
    std::string reason;  // why not, when not
};
// lp that has not ended within TIME_LIMIT_MS is stopped (it and what it
// started) and the PDF kept.
[[nodiscard]] LpResult hand_to_lp(const std::string& destination, std::string_view title, const std::string& file,
                                  int time_limit_ms);
// "" when DESTINATION can be a print destination, else why not.
[[nodiscard]] std::string destination_fault(std::string_view destination);

// The file every document of the run goes to (set_print_file).
struct PrintRunFile {
    std::string path;  // empty: documents go to lp
    std::vector<RecordedPage> pages;
    bool dirty = false;  // pages not yet written
    PrintRunFile() = default;
    PrintRunFile(PrintRunFile&&) = default;
    PrintRunFile& operator=(PrintRunFile&&) = default;
    ~PrintRunFile();
    // Write the file when pages were added since it was last written.
    void flush();
};

// A document: pages drawn one at a time, written as one PDF when it ends.
class PrintDocument {
public:
    // A document named TITLE, which the notices call WHAT ("Picture",
    // "Hardcopy of the Print window"); null (REASON says why) when
    // no PDF can be written: the temporary file cannot be made, or the run
    // file's folder takes no file.
    static std::unique_ptr<PrintDocument> open(std::string_view title, std::string_view what, const PageGeometry& page,
                                               std::string& reason);
    PrintDocument(const PrintDocument&) = delete;
    PrintDocument& operator=(const PrintDocument&) = delete;
    ~PrintDocument();

    // The current page's context in paper pixels (a page is begun when
    // none is open).
    [[nodiscard]] cairo_t* page();
    // Something was drawn on the current page (the page flag).
    void mark_drawn() { drawn_ = true; }
    [[nodiscard]] bool page_drawn() const { return drawn_; }
    // Ends the current page: kept when something was drawn, dropped when not.
    void end_page();
    // Ends the document: the open page is ended, then the PDF is written
    // and printed (or its pages added to the run file).
    void end();
    [[nodiscard]] int pages_ended() const { return static_cast<int>(pages_.size()); }
    [[nodiscard]] const PageGeometry& geometry() const { return geometry_; }

    PrintDocument(std::string_view title, std::string_view what, const PageGeometry& page)
        : title_(title), what_(what), geometry_(page) {}

private:
    // The document's own PDF in TMPDIR (lp gets it).
    [[nodiscard]] bool make_print_file(std::string& reason);
    void deliver();

    std::string title_;
    std::string what_;
    PageGeometry geometry_;
    std::string temp_path_;  // lp mode: the document's PDF in TMPDIR
    bool ended_ = false;
    bool drawn_ = false;
    SurfacePtr open_page_;
    ContextPtr open_context_;
    std::vector<RecordedPage> pages_;
};

struct PrinterState {
    // --- settings for the run ---
    std::string destination;  // lp -d; empty: lp's default
    int paper_width_mm = kPaperWidthMm, paper_height_mm = kPaperHeightMm;
    int dots_per_inch = kPrintDotsPerInch;
    PrintRunFile run_file;  // before `document`: a document ends into it
    std::string last_notice;
    int lp_time_limit_ms = 60000;  // lp only queues the job: it answers at once

    // --- the layer ---
    std::int64_t window = 0, option = 0;
    std::unique_ptr<PrintDocument> document;  // the page flag is its page_drawn()
    PageGeometry page;
    int colour_count = 256;
    // Colour table (index 0 white, 1 black), forced colour, pen width
    // factor, font cache and the page's transform.
    Canvas canvas;
    // Pixel rows drawn since anything else was drawn on the page, in device
    // pixels: they go on the page together as one image when something else
    // is drawn or the page ends (an image a row piece made a page of
    // patterned areas thousands of images and tens of megabytes long).
    struct PendingPixel {
        int x = 0, y = 0;
        std::uint32_t rgb = 0;
    };
    std::vector<PendingPixel> pending_pixels;
    // The last polyline, not yet on the page: one drawn next over exactly
    // its points, in its style and at least as wide, covers it on paper (as
    // in the window), so it is left out; a viewer that smooths the edges of
    // a PDF's lines would otherwise mix its colour into the later one's.
    struct PendingStroke {
        std::vector<int> x, y;
        std::array<int, 3> pen{};
        [[nodiscard]] bool covered_by(std::span<const int> x2, std::span<const int> y2,
                                      std::span<const int, 3> pen2) const {
            return !x.empty() && pen2[1] == pen[1] && std::max(pen2[2], 1) >= std::max(pen[2], 1) &&
                   std::equal(x.begin(), x.end(), x2.begin(), x2.end()) &&
                   std::equal(y.begin(), y.end(), y2.begin(), y2.end());
        }
    };
    PendingStroke pending_stroke;
};

// The lines of a hardcopy page: the text's block height (its cell is
// twice that, 10 points), the line pitch, lines on a page and characters
// on a line of the fixed-pitch font.
struct HardcopyLayout {
    int text_height = 0;
    int line_height = 0;
    int lines_per_page = 0;
    int characters_per_line = 0;
};
[[nodiscard]] HardcopyLayout hardcopy_layout(const PageGeometry& page);

PrinterState& printer_state();
// Say HEAD (the layer's own text) followed by VALUE (file names, reasons):
// as a message of the message library (the message window, the log) once
// it is set up, else on standard error and in the message window when it
// exists. The whole line is kept as print_notice_text().
void print_notice(std::string_view head, std::string_view value);

}  // namespace brx::graphics
