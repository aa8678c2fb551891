// The printer driver (type 6) opened through the kernel, its documents
// gathered into one PDF (set_print_file): pages begun by clears, no empty
// pages, markers after a clear, and the window and input requests that
// leave the printer untouched. Pages are counted with pdfinfo and looked at
// with pdftoppm (skipped with a notice where poppler-utils is missing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/graphics/drivers/window_harness.h"
#include "tests/graphics/window/window_support.h"
#include "tests/support/test_support.h"

namespace brx::graphics {
namespace {

using namespace window_test;
using plot_test::attr;
using plot_test::geo;
using plot_test::picture;

bool have_tool(const char* name) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The output of COMMAND (a test's own tool run; nothing from outside).
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* f = popen(brx::test::time_limited(command).c_str(), "r")) {
        char buf[512];
        std::size_t n = 0;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
}

int pdf_pages(const std::string& pdf) {
    const std::string info = output_of("pdfinfo '" + pdf + "' 2>/dev/null");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Dark pixels (below 128) of page PAGE rendered in grey at 300 dpi.
int dark_pixels(const std::string& pdf, int page, const std::string& prefix) {
    const std::string cmd = "pdftoppm -r 300 -gray -f " + std::to_string(page) + " -l " + std::to_string(page) +
                            " -singlefile '" + pdf + "' '" + prefix + "'";
    if (std::system(brx::test::time_limited(cmd).c_str()) != 0) return -1;
    std::ifstream in(prefix + ".pgm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int dark = 0;
    for (char c : data) dark += static_cast<unsigned char>(c) < 128 ? 1 : 0;
    return dark;
}

class PrinterDevice : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tool("pdfinfo") || !have_tool("pdftoppm")) {
            GTEST_SKIP() << "pdfinfo/pdftoppm (poppler-utils) not installed: printer pages not checked";
        }
        graphics_window_reset();
        graphics_reset();
        drivers_reset();
        printer_layer_reset();
        ASSERT_EQ(register_file_drivers(), 0);
        pdf_ = dir_.file("print.pdf");
        const int none[1] = {0};
        NITOPT(none, 0);  // the package initialised before the run file is set
        set_print_file(pdf_);
        NITDEV(kTypePrinter);
        ASSERT_EQ(graphics_failure(), 0);
        send(picture(1));
    }
    void TearDown() override {
        printer_layer_reset();
        graphics_window_reset();
        graphics_reset();
        drivers_reset();
    }
    void send(const Words& w) { send_to(&DRVPRN, w); }
    void line(float y) {
        send(plot_test::move(0.1F, y));
        send(plot_test::draw(0.9F, y));
    }
    void clear() { send(attr(kAttrClear, 0)); }
    void release() { RLSDEV(kTypePrinter); }

    test::TempDir dir_;
    std::string pdf_;
};

TEST_F(PrinterDevice, TwoPagesSeparatedByAClear) {
    line(0.3F);
    clear();
    line(0.6F);
    release();
    EXPECT_EQ(pdf_pages(pdf_), 2);
}

TEST_F(PrinterDevice, AClearOnAnEmptyPageAddsNone) {
    clear();  // the first clear after the open
    clear();
    line(0.3F);
    clear();
    clear();
    send(picture(1));
    line(0.6F);
    clear();
    release();
    EXPECT_EQ(pdf_pages(pdf_), 2);
}

TEST_F(PrinterDevice, AMarkerAfterAClearIsAPoint) {
    const DriverInstruction& in = describe_device(DRVPRN, 25, 5);
    EXPECT_EQ(in.word(16), 3);
    EXPECT_EQ(in.word(25), 1);
    const float pixel = in.transfer_real(5);  // one pixel in units
    ASSERT_GT(pixel, 0.0F);
    send(geo(kGeoMarkerSize, {160.0F * pixel}));
    send(plot_test::move(0.5F, 0.5F));
    send(attr(kAttrMarker, 4));
    clear();
    send(picture(1));
    send(plot_test::move(0.5F, 0.5F));
    send(attr(kAttrMarker, 4));
    release();
    ASSERT_EQ(pdf_pages(pdf_), 2);
    const int cross = dark_pixels(pdf_, 1, dir_.file("p1"));
    const int point = dark_pixels(pdf_, 2, dir_.file("p2"));
    EXPECT_GT(cross, 100);
    EXPECT_LE(point, 9);
    EXPECT_LT(point, cross);
}

// The page rendered at 300 dpi in grey (empty when pdftoppm failed).
window_support::Grey rendered(const std::string& pdf, int page, const std::string& prefix) {
    const std::string cmd = "pdftoppm -r 300 -gray -f " + std::to_string(page) + " -l " + std::to_string(page) +
                            " -singlefile '" + pdf + "' '" + prefix + "'";
    if (std::system(brx::test::time_limited(cmd).c_str()) != 0) return {};
    return window_support::read_pgm(prefix + ".pgm");
}

// Lines and markers on paper as the PostScript file of the same picture
// shows them: a dashed line (type 4) in dashes of 30/300 inch (2.54 mm)
// with gaps as long, and marker 0 a round dot, not a square.
TEST_F(PrinterDevice, DashesAndMarkerZeroAsInThePostScriptFile) {
    const DriverInstruction& in = describe_device(DRVPRN, 25, 5);
    const float pixel = in.transfer_real(5);  // one device pixel (1/300 inch) in units
    ASSERT_GT(pixel, 0.0F);
    send(attr(kAttrLineType, 4));
    line(0.5F);
    send(attr(kAttrLineType, 1));
    clear();
    send(picture(1));
    send(geo(kGeoMarkerSize, {160.0F * pixel}));
    send(plot_test::move(0.5F, 0.5F));
    send(attr(kAttrMarker, 0));
    release();
    ASSERT_EQ(pdf_pages(pdf_), 2);
    const window_support::Grey page = rendered(pdf_, 1, dir_.file("line"));
    ASSERT_GT(page.width, 0);
    // The dashed line: the dark runs along its darkest row.
    int row = 0, most = -1;
    for (int y = 0; y < page.height; ++y) {
        int dark = 0;
        for (int x = 0; x < page.width; ++x) dark += page.dark(x, y) ? 1 : 0;
        if (dark > most) {
            most = dark;
            row = y;
        }
    }
    std::vector<int> runs;
    for (int x = 0, run = 0; x <= page.width; ++x) {
        if (x < page.width && page.dark(x, row)) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    ASSERT_GE(runs.size(), 10u) << "no dashes on row " << row;
    std::sort(runs.begin(), runs.end());
    const int median = runs[runs.size() / 2];
    EXPECT_GE(median, 27) << "dashes of 30/300 inch";
    EXPECT_LE(median, 33) << "dashes of 30/300 inch";
    EXPECT_NEAR(static_cast<double>(most), page.width * 0.8 / 2.0, page.width * 0.05) << "gaps as long as the dashes";
    // Marker 0: a dot 80 pixels across (half the marker's 160), dark in
    // its middle and white in the corners of its box.
    const window_support::Grey dot = rendered(pdf_, 2, dir_.file("dot"));
    ASSERT_GT(dot.width, 0);
    int x0 = dot.width, x1 = -1, y0 = dot.height, y1 = -1;
    for (int y = 0; y < dot.height; ++y) {
        for (int x = 0; x < dot.width; ++x) {
            if (!dot.dark(x, y)) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    ASSERT_GE(x1, x0) << "no marker";
    EXPECT_NEAR(x1 - x0 + 1, 80, 4);
    EXPECT_NEAR(y1 - y0 + 1, 80, 4);
    EXPECT_TRUE(dot.dark((x0 + x1) / 2, (y0 + y1) / 2)) << "a dot is filled";
    EXPECT_FALSE(dot.dark(x0 + 2, y0 + 2)) << "a dot has no corners";
    EXPECT_FALSE(dot.dark(x1 - 2, y1 - 2)) << "a dot has no corners";
}

TEST_F(PrinterDevice, WindowAndInputRequestsSetNoStatus) {
    send(dwi(0, 31, {1, 0}));
    EXPECT_EQ(status_of(&DRVPRN), 0);
    EXPECT_EQ(wait_on(&DRVPRN, 3), 0);
    (void)transfer(&DRVPRN, kCtlFetch, 3, {}, {}, 2, 2);
    (void)transfer(&DRVPRN, kCtlSend, 802, {31, 1}, {});
    EXPECT_EQ(status_of(&DRVPRN), 0);
    line(0.5F);
    release();
    EXPECT_EQ(pdf_pages(pdf_), 1);
}

}  // namespace
}  // namespace brx::graphics
