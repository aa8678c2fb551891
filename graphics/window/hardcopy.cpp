// Hardcopy of a text window's text: the lines printed top down in the
// package's fixed-pitch stroke font at 10 points, as many pages as they
// need, as one document named after the window.
//
// What holds: the document is ended whatever happens (every page with
// lines on it is ended, the last one too); a line wider than the page goes
// on in the next line instead of running off the paper; an empty text
// prints nothing. The printer layer's own job, if one is open, is not
// touched.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/window/internal/printer.h"
#include "graphics/window/internal/state.h"
#include "graphics/window/window.h"

namespace brx::graphics {
namespace {

// The text's lines: split at line feeds, a carriage return before one
// dropped; no line after a last line feed.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

std::vector<std::int32_t> to_words(std::string_view s) {
    std::vector<std::int32_t> w;
    w.reserve(s.size());
    for (const char c : s) w.push_back(static_cast<unsigned char>(c));
    return w;
}

}  // namespace

HardcopyLayout hardcopy_layout(const PageGeometry& page) {
    HardcopyLayout l;
    // 10 points: the cell height (twice the block's height) nearest to it.
    l.text_height = std::max(1, static_cast<int>(10.0 / 72.0 * page.dots_per_inch / 2.0 + 0.5));
    const int cell = 2 * l.text_height;
    l.line_height = cell + std::max(1, cell / 5);  // the leading: a fifth of the cell
    l.lines_per_page = std::max(1, page.printable_height() / l.line_height);
    Canvas measure;
    int one = 0;
    const std::int32_t m = 'M';
    (void)measure.text(nullptr, std::span(&m, 1), 1, TextBlock{0, 0, 1, 0, l.text_height, 0, 0}, 0, false, one);
    l.characters_per_line = std::max(1, page.printable_width() / std::max(one, 1));
    return l;
}

void hardcopy_text(std::string_view name, std::string_view text) {
    PrinterState& s = printer_state();
    const std::vector<std::string_view> lines = split_lines(text);
    if (lines.empty()) return;
    const PageGeometry page = page_geometry(s.paper_width_mm, s.paper_height_mm, s.dots_per_inch, 0);
    std::string reason;
    const std::string what = name.empty() ? std::string("Hardcopy") : "Hardcopy of the " + std::string(name) + " window";
    const std::unique_ptr<PrintDocument> doc =
        PrintDocument::open(name.empty() ? "Hardcopy" : name, what, page, reason);
    if (!doc) {
        print_notice(what + " not printed:", reason);
        return;
    }
    const HardcopyLayout l = hardcopy_layout(page);
    Canvas canvas;
    canvas.colours.set_up(false);
    canvas.transform = page_transform(page);
    canvas.pen_width_factor = page.pen_factor;
    const double ascent = 31.0 / 42.0 * 2 * l.text_height;  // the stroke font's cell above its baseline
    int on_page = 0;
    auto put = [&](std::string_view piece) {
        if (on_page == l.lines_per_page) {
            doc->end_page();
            on_page = 0;
        }
        const int baseline = page.printable_height() - on_page * l.line_height - static_cast<int>(ascent);
        const std::vector<std::int32_t> words = to_words(piece);
        int width = 0;
        (void)canvas.text(doc->page(), words, static_cast<int>(words.size()),
                          TextBlock{0, baseline, 1, 0, l.text_height, 0, 0}, 0, true, width);
        doc->mark_drawn();  // a page with lines on it, blank ones too
        ++on_page;
    };
    for (std::string_view line : lines) {
        const auto per_line = static_cast<std::size_t>(l.characters_per_line);
        do {
            put(line.substr(0, per_line));
            line.remove_prefix(std::min(line.size(), per_line));
        } while (!line.empty());
    }
    doc->end();
    s.run_file.flush();
}

}  // namespace brx::graphics
