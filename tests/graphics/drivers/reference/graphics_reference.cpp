// graphics_reference OUTDIR: draws the reference picture of the graphics
// package through every file driver into OUTDIR, one file per driver and
// encoding, so that anyone can regenerate the files and open them in the
// viewers and plotters they use.
//
// The reference picture is five named pictures, each on a page of its own:
// lines of every line type and of several widths; solid, hollow, hatched
// and patterned polygons; markers; text in every font at several angles
// and sizes; and clipping at the window edge. The program exits 1 when a
// driver could not write its file or the package met a fatal error.
//
// The same pictures also go through the window driver on the offscreen
// backend (a white window of 1000 x 1000 pixels, written after each picture
// as reference_window_N.png) and through the printer driver into
// reference_print.pdf (A4 upright, a page per picture): the test of the
// viewers compares each with the PostScript driver's rendering.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "graphics/driver.h"
#include "graphics/drivers/drivers.h"
#include "graphics/graphics.h"
#include "graphics/window/window.h"

namespace {

using namespace brx::graphics;

// One output: a device type, its integer options, the file's name in OUTDIR,
// and whether the five pictures share one page (an encapsulated PostScript
// file has one page: each picture gets a sixth of it).
struct Output {
    int type;
    std::vector<int> options;
    const char* file;
    bool one_page = false;
};

// Every file driver and encoding. Drivers added to the library add their
// rows here.
const std::vector<Output> kOutputs = {
    {kTypeNeutralFile, {}, "reference.neu"},
    // PostScript in colour on A4 portrait; the EPS without "showpage".
    {kTypePostScript, {0, 0, 1, 1}, "reference.ps"},
    {kTypePostScript, {0, 1, 1, 1}, "reference.eps", true},
    // CGM 1.78 x 1.0 (abstract units) on a white background, in the binary,
    // character and clear-text encodings.
    {kTypeCgm, {0, 0, 3, 0, 0, 178, 100, 1}, "reference.cgm"},
    {kTypeCgm, {0, 0, 2, 0, 0, 178, 100, 1}, "reference_char.cgm"},
    {kTypeCgm, {0, 0, 4, 0, 0, 178, 100, 1}, "reference_text.cgm"},
    // HP-GL for a 7475 in direct mode (a plot file) on A4: its markers are
    // strokes; with no operator to change the paper of a plot file the
    // pages are drawn on one sheet. HP-GL/2 without the PCL wrapper, pens in
    // colour, a page each.
    {kTypeHpgl04, {0, 0, 1, 4}, "reference.hpgl"},
    {kTypeHpgl2, {0, 0, 1, 0, 1}, "reference.hpgl2"},
};

void frame(float x0, float y0, float x1, float y1) {
    LINE(x0, y0, 0);
    LINE(x1, y0, 1);
    LINE(x1, y1, 1);
    LINE(x0, y1, 1);
    LINE(x0, y0, 1);
}

void label(float x, float y, const std::string& text) {
    CFONT(1);
    CROTAD(0.0f);
    CSIZES(0.012f, 0.024f);
    LINE(x, y, 0);
    CHARC(escape_text(text));
}

void lines_picture() {
    BGNPIC(1);
    BGNNAM(1);
    label(0.05f, 0.93f, "Line types 1-5 and widths");
    for (int t = 1; t <= 5; ++t) {
        const float y = 0.85f - 0.06f * static_cast<float>(t - 1);
        LINE(0.05f, y, 0);
        LINE(0.45f, y, t);
    }
    for (int k = 0; k < 8; ++k) {
        const float y = 0.85f - 0.06f * static_cast<float>(k);
        LINWID(16 + 32 * k);
        LINE(0.55f, y, 0);
        LINE(0.95f, y, 1);
    }
    LINWID(128);
    // A fan of lines at every angle.
    for (int a = 0; a < 24; ++a) {
        const float r = static_cast<float>(a) * 3.14159265f / 12.0f;
        LINE(0.5f, 0.25f, 0);
        LINE(0.5f + 0.18f * std::cos(r), 0.25f + 0.18f * std::sin(r), 1 + a % 5);
    }
    ENDNAM();
    ENDPIC();
}

void polygons_picture() {
    BGNPIC(2);
    BGNNAM(2);
    label(0.05f, 0.93f, "Solid, hollow, hatched and patterned polygons");
    for (int style = 1; style <= 12; ++style) {
        const int col = (style - 1) % 6, row = (style - 1) / 6;
        const float x0 = 0.05f + 0.155f * static_cast<float>(col);
        const float y0 = 0.55f - 0.4f * static_cast<float>(row);
        const float x[5] = {x0, x0 + 0.13f, x0 + 0.13f, x0 + 0.065f, x0};
        const float y[5] = {y0, y0, y0 + 0.25f, y0 + 0.32f, y0 + 0.25f};
        COTIND(1 + style % 7);
        POLY(x, y, 5, style);
        COTIND(1);
        POLY(x, y, 5, 2);
        LINE(x0, y0 - 0.04f, 0);
        CSIZES(0.01f, 0.02f);
        CHARC("style " + std::to_string(style));
    }
    // A comb: many crossings on one hatch line.
    std::vector<float> cx, cy;
    for (int i = 0; i < 20; ++i) {
        const float x0 = 0.05f + 0.02f * static_cast<float>(i);
        cx.insert(cx.end(), {x0, x0 + 0.01f, x0 + 0.01f, x0 + 0.02f});
        cy.insert(cy.end(), {0.12f, 0.12f, 0.03f, 0.03f});
    }
    cx.insert(cx.end(), {0.45f, 0.05f});
    cy.insert(cy.end(), {0.0f, 0.0f});
    POLY(cx, cy, static_cast<int>(cx.size()), 6);
    ENDNAM();
    ENDPIC();
}

void markers_picture() {
    BGNPIC(3);
    BGNNAM(3);
    label(0.05f, 0.93f, "Markers 0-8 at three sizes");
    for (int size = 0; size < 3; ++size) {
        MSIZE(0.01f * static_cast<float>(size + 1));
        for (int m = 0; m <= 8; ++m) {
            LINE(0.1f + 0.1f * static_cast<float>(m), 0.7f - 0.2f * static_cast<float>(size), 0);
            MARKER(m);
        }
    }
    ENDNAM();
    ENDPIC();
}

void text_picture() {
    BGNPIC(4);
    BGNNAM(4);
    for (int font = 0; font <= 7; ++font) {
        CFONT(font);
        CROTAD(0.0f);
        CSIZES(0.014f, 0.028f);
        LINE(0.04f, 0.94f - 0.075f * static_cast<float>(font), 0);
        CHARC(escape_text("Font " + std::to_string(font) + ": ABC xyz 0123 @#$ {[]}"));
    }
    CFONT(1);
    for (int a = 0; a < 4; ++a) {
        CROTAD(30.0f * static_cast<float>(a));
        const float s = 0.01f + 0.006f * static_cast<float>(a);
        CSIZES(s, 2 * s);
        LINE(0.5f + 0.12f * static_cast<float>(a), 0.05f, 0);
        CHARC("angle " + std::to_string(30 * a));
    }
    CROTAD(0.0f);
    CFONT(4);
    CLANG(4);
    LINE(0.04f, 0.3f, 0);
    CHARC("Language 4: [ \\ ] { | } ~");
    CLANG(2);
    LINE(0.04f, 0.22f, 0);
    CHARC("Two lines:*Nsecond line");
    ENDNAM();
    ENDPIC();
}

void clipping_picture() {
    BGNPIC(5);
    BGNNAM(5);
    label(0.05f, 0.93f, "Clipping at the window edge");
    WINDW(0.2f, 0.8f, 0.2f, 0.8f);
    CLICTL(1);
    frame(0.2f, 0.2f, 0.8f, 0.8f);
    for (int i = 0; i < 10; ++i) {
        const float t = static_cast<float>(i) / 9.0f;
        LINE(0.0f, t, 0);
        LINE(1.0f, 1.0f - t, 1);
    }
    const float x[4] = {0.1f, 0.5f, 0.9f, 0.5f}, y[4] = {0.5f, 0.1f, 0.5f, 0.9f};
    POLY(x, y, 4, 5);
    CFONT(1);
    CSIZES(0.03f, 0.06f);
    LINE(0.6f, 0.5f, 0);
    CHARC("CLIPPED TEXT");
    CLICTL(0);
    WINDW(0.0f, 1.0f, 0.0f, 1.0f);
    ENDNAM();
    ENDPIC();
}

// Draw the five pictures on OUT's device; AFTER (when set) is called with
// the number of each picture once it is drawn.
void draw_reference(const Output& out, const std::function<void(int)>& after = {}) {
    using Picture = void (*)();
    int k = 0;
    for (Picture p : {lines_picture, polygons_picture, markers_picture, text_picture, clipping_picture}) {
        if (out.one_page) {
            // Cells of a 2 x 3 grid, the first at the top left.
            const float x0 = 0.5f * static_cast<float>(k % 2);
            const float y0 = 1.0f - 0.3333f * static_cast<float>(k / 2 + 1);
            VPORT(x0 + 0.01f, x0 + 0.49f, y0 + 0.01f, y0 + 0.32f);
        } else if (k > 0) {
            CLRDEV(out.type, 0);  // a new page
            SELDEV(out.type);
        }
        WINDW(0.0f, 1.0f, 0.0f, 1.0f);
        p();
        ++k;
        if (after) after(k);
    }
}

// Open device OUT.type with its options (text option 1: the file). SETUP
// (when set) runs once the package is initialised, before the device opens:
// the window and printer layers' choices live in the package's state.
void open_output(const Output& out, const std::string& file, const std::function<void()>& setup = {}) {
    TRAW();
    if (setup) setup();
    const std::string_view texts[1] = {file};
    DEVOPT(out.options, static_cast<int>(out.options.size()), {}, 0, texts, 1);
    NITOPT(out.options, std::min<int>(10, static_cast<int>(out.options.size())));
    NITDEV(out.type);
}

// The window driver on the offscreen backend: window 1 of 1000 x 1000 pixels
// (left 0, right 1000, bottom 0, top 1000 in pixels) on a white ground
// (option 9), written as a PNG after each picture. The number of files not
// written.
int draw_window(const std::filesystem::path& dir) {
    const Output out{kTypeWindow, {0, 0, 0, 1000, 0, 1000, 1, 0, 1}, "reference_window"};
    open_output(out, "", [&] { use_offscreen_backend("", dir.string()); });
    int failures = 0;
    draw_reference(out, [&](int k) {
        const std::string png = (dir / ("reference_window_" + std::to_string(k) + ".png")).string();
        if (graphics_failure() != 0 || !write_window_png(1, png)) {
            std::fprintf(stderr, "graphics_reference: %s was not written\n", png.c_str());
            ++failures;
        } else {
            std::printf("%s\n", png.c_str());
        }
    });
    RLSDEV(kTypeWindow);
    window_layer_reset();
    return failures;
}

// The printer driver, its documents gathered as the pages of one PDF:
// upright (option 9 = 1), in colour. The number of files not written.
int draw_print(const std::filesystem::path& dir) {
    const std::string pdf = (dir / "reference_print.pdf").string();
    std::error_code ec;
    std::filesystem::remove(pdf, ec);
    const Output out{kTypePrinter, {0, 0, 0, 0, 0, 0, 0, 0, 1}, "reference_print.pdf"};
    open_output(out, "", [&] { set_print_file(pdf); });
    draw_reference(out);
    RLSDEV(kTypePrinter);
    printer_layer_reset();
    set_print_file("");
    if (graphics_failure() != 0 || !std::filesystem::exists(pdf) || std::filesystem::file_size(pdf, ec) == 0) {
        std::fprintf(stderr, "graphics_reference: %s was not written\n", pdf.c_str());
        return 1;
    }
    std::printf("%s\n", pdf.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // After OUTDIR, the kinds to draw (all when none is named): "files"
    // (the file drivers), "window" (the PNGs), "print" (the PDF).
    bool files = argc == 2, window = argc == 2, print = argc == 2;
    for (int i = 2; i < argc; ++i) {
        const std::string kind = argv[i];
        files = files || kind == "files";
        window = window || kind == "window";
        print = print || kind == "print";
        if (kind != "files" && kind != "window" && kind != "print") argc = 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: graphics_reference OUTDIR [files] [window] [print]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (register_file_drivers() != 0) return 1;
    int failures = 0;
    for (const Output& out : kOutputs) {
        if (!files) break;
        const std::string file = (dir / out.file).string();
        open_output(out, file);
        draw_reference(out);
        RLSDEV(out.type);
        if (graphics_failure() != 0 || !std::filesystem::exists(file) || std::filesystem::file_size(file) == 0) {
            std::fprintf(stderr, "graphics_reference: %s was not written\n", file.c_str());
            ++failures;
        } else {
            std::printf("%s\n", file.c_str());
        }
    }
    if (window) failures += draw_window(dir);
    if (print) failures += draw_print(dir);
    return failures == 0 ? 0 : 1;
}
