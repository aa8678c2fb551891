// Real viewers open the files the plot drivers write: ghostscript renders
// the PostScript and EPS and measures the EPS's bounding box, LibreOffice
// imports the binary CGM, hp2xx reads the HP-GL and HP-GL/2. A test picture
// (a frame, its diagonals, a line and a filled rectangle) drawn through the
// package is rendered by each viewer and compared with a reference raster
// computed here from the picture's geometry, within a band of a few pixels.
// The reference picture program's files are opened too. A test whose viewer
// is not installed is skipped with a notice.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/window/window.h"
#include "tests/graphics/drivers/plot_harness.h"

namespace brx::graphics {
namespace {

using namespace plot_test;

bool have(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Run a shell command; its exit status, its output (both streams) in OUT.
int run(const std::string& command, std::string& out, const std::string& scratch) {
    const std::string log = scratch + "/command.log";
    const int status = std::system((test::time_limited(command) + " >" + log + " 2>&1").c_str());
    out = test::read_file(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A grey raster: true where there is ink.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<bool> ink;
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// A PBM (P4), PGM (P5) or PPM (P6) file; dark pixels are ink.
bool read_pnm(const std::string& path, Raster& r) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    auto number = [&in]() {
        int v = 0;
        for (;;) {
            in >> std::ws;
            if (in.peek() == '#') {
                std::string comment;
                std::getline(in, comment);
                continue;
            }
            in >> v;
            return v;
        }
    };
    r.width = number();
    r.height = number();
    const int max = magic == "P4" ? 1 : number();
    in.get();
    if (!in || r.width <= 0 || r.height <= 0 || max <= 0) return false;
    const auto n = static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height);
    r.ink.assign(n, false);
    if (magic == "P4") {
        const std::size_t row = (static_cast<std::size_t>(r.width) + 7) / 8;
        std::vector<unsigned char> b(row * static_cast<std::size_t>(r.height));
        in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                const unsigned char byte = b[static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) / 8];
                r.ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(x)] = ((byte >> (7 - x % 8)) & 1) != 0;
            }
        }
        return static_cast<bool>(in);
    }
    const int channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
    if (channels == 0 || max > 255) return false;
    std::vector<unsigned char> b(n * static_cast<std::size_t>(channels));
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    for (std::size_t i = 0; i < n; ++i) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += b[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
        r.ink[i] = sum < 128 * channels;
    }
    return static_cast<bool>(in);
}

// The test picture in the package's coordinates (0..1).
struct Segment {
    double x0, y0, x1, y1;
};
const std::vector<Segment> kLines = {
    {0.1, 0.1, 0.9, 0.1}, {0.9, 0.1, 0.9, 0.9}, {0.9, 0.9, 0.1, 0.9}, {0.1, 0.9, 0.1, 0.1},  // frame
    {0.1, 0.1, 0.9, 0.9}, {0.1, 0.9, 0.9, 0.1},                                              // diagonals
    {0.6, 0.2, 0.85, 0.2},                                                                   // a line at the lower right
};
constexpr double kBox[4] = {0.2, 0.6, 0.4, 0.8};  // x0, y0, x1, y1 of the filled rectangle

void draw_test_picture() {
    BGNPIC(1);
    for (const Segment& s : kLines) {
        LINE(static_cast<float>(s.x0), static_cast<float>(s.y0), 0);
        LINE(static_cast<float>(s.x1), static_cast<float>(s.y1), 1);
    }
    const float x[4] = {0.2F, 0.4F, 0.4F, 0.2F};
    const float y[4] = {0.6F, 0.6F, 0.8F, 0.8F};
    POLY(x, y, 4, 1);
    ENDPIC();
}

// Where the point (x, y) of the picture lies in the raster.
struct Mapping {
    double ax, bx, ay, by;  // column = ax + bx * x, row = ay + by * y
    double col(double x) const { return ax + bx * x; }
    double row(double y) const { return ay + by * y; }
};

// The mapping that puts the frame (0.1 .. 0.9) on the box of the ink.
bool mapping_from_ink(const Raster& r, Mapping& m, double& aspect) {
    int x0 = r.width, x1 = -1, y0 = r.height, y1 = -1;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            if (!r.at(x, y)) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 <= x0 || y1 <= y0) return false;
    m.bx = (x1 - x0) / 0.8;
    m.ax = x0 - 0.1 * m.bx;
    m.by = -(y1 - y0) / 0.8;
    m.ay = y1 - 0.1 * m.by;
    aspect = static_cast<double>(x1 - x0) / static_cast<double>(y1 - y0);
    return true;
}

double distance(double px, double py, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

struct Comparison {
    long ink = 0;
    long stray = 0;    // ink far from everything the picture has
    long samples = 0;
    long missing = 0;  // places of the picture with no ink near them
};

// Compare the raster with the picture under M, within TOL pixels. With
// FILLED the rectangle is a solid area, else its outline.
Comparison compare(const Raster& r, const Mapping& m, double tol, bool filled) {
    std::vector<Segment> px;
    for (const Segment& s : kLines) px.push_back({m.col(s.x0), m.row(s.y0), m.col(s.x1), m.row(s.y1)});
    const double bx0 = m.col(kBox[0]), bx1 = m.col(kBox[2]);
    const double by0 = std::min(m.row(kBox[1]), m.row(kBox[3])), by1 = std::max(m.row(kBox[1]), m.row(kBox[3]));
    const std::vector<Segment> outline = {{bx0, by0, bx1, by0}, {bx1, by0, bx1, by1}, {bx1, by1, bx0, by1}, {bx0, by1, bx0, by0}};
    auto near_picture = [&](double x, double y) {
        for (const Segment& s : px) {
            if (distance(x, y, s.x0, s.y0, s.x1, s.y1) <= tol) return true;
        }
        for (const Segment& s : outline) {
            if (distance(x, y, s.x0, s.y0, s.x1, s.y1) <= tol) return true;
        }
        return filled && x >= bx0 - tol && x <= bx1 + tol && y >= by0 - tol && y <= by1 + tol;
    };
    auto ink_near = [&](double x, double y) {
        const int t = static_cast<int>(std::ceil(tol));
        for (int dy = -t; dy <= t; ++dy) {
            for (int dx = -t; dx <= t; ++dx) {
                if (r.at(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy)) return true;
            }
        }
        return false;
    };
    Comparison c;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            if (!r.at(x, y)) continue;
            ++c.ink;
            if (!near_picture(x, y)) ++c.stray;
        }
    }
    std::vector<Segment> all = px;
    all.insert(all.end(), outline.begin(), outline.end());
    for (const Segment& s : all) {
        const int steps = std::max(1, static_cast<int>(std::hypot(s.x1 - s.x0, s.y1 - s.y0)));
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            ++c.samples;
            if (!ink_near(s.x0 + t * (s.x1 - s.x0), s.y0 + t * (s.y1 - s.y0))) ++c.missing;
        }
    }
    if (filled) {
        for (double y = by0 + tol + 1; y < by1 - tol - 1; y += 2) {
            for (double x = bx0 + tol + 1; x < bx1 - tol - 1; x += 2) {
                ++c.samples;
                if (!r.at(static_cast<int>(x), static_cast<int>(y))) ++c.missing;
            }
        }
    }
    return c;
}

void expect_close(const Comparison& c, const std::string& what) {
    EXPECT_GT(c.ink, 100) << what << ": nothing was drawn";
    EXPECT_LE(c.stray, std::max(20L, c.ink / 100)) << what << ": ink where the picture has nothing";
    EXPECT_LE(c.missing, c.samples / 100) << what << ": parts of the picture missing";
}

class Viewers : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override {
        graphics_window_reset();
        graphics_reset();
        drivers_reset();
    }
    // The test picture through device TYPE into FILE.
    void write_picture(int type, const std::string& file, std::vector<int> options) {
        open_device(type, file, options);
        ASSERT_EQ(graphics_failure(), 0);
        draw_test_picture();
        RLSDEV(type);
        ASSERT_EQ(graphics_failure(), 0);
    }
    // The reference picture program's files in the scratch folder.
    // KINDS: what to draw (graphics_reference's words; the printed PDF
    // takes most of the time).
    bool write_reference(std::string& out, const std::string& kinds = "files") {
        const std::string program = (test::bin_dir() / "tests" / "graphics_reference").string();
        return run(program + " " + dir.file("ref") + " " + kinds, out, dir.path().string()) == 0;
    }
    test::TempDir dir;
};

TEST_F(Viewers, GhostscriptRendersThePostScriptWhereThePageSaysIs) {
    if (!have("gs")) GTEST_SKIP() << "ghostscript (gs) is not installed: the PostScript is not rendered";
    const std::string ps = dir.file("picture.ps");
    write_picture(kTypePostScript, ps, {0, 0, 0, 1});  // grey, A4 portrait
    const std::string pgm = dir.file("picture.pgm");
    std::string out;
    ASSERT_EQ(run("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -dFIXEDMEDIA -sDEVICE=pgmraw -r72 -sOutputFile=" + pgm + " " + ps,
                  out, dir.path().string()),
              0)
        << out;
    EXPECT_EQ(out, "");
    Raster r;
    ASSERT_TRUE(read_pnm(pgm, r));
    ASSERT_EQ(r.height, 842);
    // The page's geometry: margins 20 and 25 points, the shorter printable
    // side (555 points) 2312 device units of 0.24 points.
    const Mapping m{20.0, 2312 * 0.24, 842.0 - 25.0, -2312 * 0.24};
    expect_close(compare(r, m, 2.0, true), "ghostscript, PostScript");
    // The comparison tells pictures apart: upside down, the filled
    // rectangle and the short line are not where the page has them.
    const Mapping flipped{m.ax, m.bx, m.row(1.0), -m.by};
    const Comparison wrong = compare(r, flipped, 2.0, true);
    EXPECT_GT(wrong.missing, wrong.samples / 10);
}

TEST_F(Viewers, GhostscriptShowsEachLineWithTheTypeItWasDrawnWith) {
    if (!have("gs")) GTEST_SKIP() << "ghostscript (gs) is not installed: the line types are not rendered";
    // A dotted line from 0.1 over 0.3 to 0.5 (a dot at each point after the
    // first), a solid line on to 0.7, dots again to 0.9, all at y = 0.5 with
    // wide lines: the dots must not join and the solid part must not break
    // up into dots.
    const std::string ps = dir.file("types.ps");
    open_device(kTypePostScript, ps, {0, 0, 0, 1});
    ASSERT_EQ(graphics_failure(), 0);
    BGNPIC(1);
    LINWID(255);
    LINE(0.1F, 0.5F, 0);
    LINE(0.3F, 0.5F, 2);
    LINE(0.5F, 0.5F, 2);
    LINE(0.7F, 0.5F, 1);
    LINE(0.9F, 0.5F, 2);
    ENDPIC();
    RLSDEV(kTypePostScript);
    ASSERT_EQ(graphics_failure(), 0);
    const std::string pgm = dir.file("types.pgm");
    std::string out;
    ASSERT_EQ(run("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -dFIXEDMEDIA -sDEVICE=pgmraw -r72 -sOutputFile=" + pgm + " " + ps,
                  out, dir.path().string()),
              0)
        << out;
    Raster r;
    ASSERT_TRUE(read_pnm(pgm, r));
    const Mapping m{20.0, 2312 * 0.24, 842.0 - 25.0, -2312 * 0.24};
    const int row = static_cast<int>(std::lround(m.row(0.5)));
    auto ink_at = [&](double x) {
        const int col = static_cast<int>(std::lround(m.col(x)));
        for (int dy = -1; dy <= 1; ++dy) {
            if (r.at(col, row + dy)) return true;
        }
        return false;
    };
    for (double x : {0.3, 0.5, 0.7, 0.9}) EXPECT_TRUE(ink_at(x)) << "no dot or line end at " << x;
    for (double x : {0.2, 0.4, 0.8}) EXPECT_FALSE(ink_at(x)) << "the dotted line is solid at " << x;
    for (double x : {0.55, 0.6, 0.65}) EXPECT_TRUE(ink_at(x)) << "the solid line is broken at " << x;
}

TEST_F(Viewers, GhostscriptMeasuresTheBoundingBoxTheEpsGives) {
    if (!have("gs")) GTEST_SKIP() << "ghostscript (gs) is not installed: the EPS bounding box is not measured";
    const std::string eps = dir.file("picture.eps");
    write_picture(kTypePostScript, eps, {0, 1, 1, 1});
    std::string out;
    ASSERT_EQ(run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + eps, out, dir.path().string()), 0) << out;
    int measured[4] = {0, 0, 0, 0};
    ASSERT_EQ(std::sscanf(out.c_str(), "%%%%BoundingBox: %d %d %d %d", &measured[0], &measured[1], &measured[2], &measured[3]), 4) << out;
    const std::string doc = test::read_file(eps);
    const std::size_t at = doc.rfind("%%BoundingBox: ");
    int written[4] = {0, 0, 0, 0};
    ASSERT_EQ(std::sscanf(doc.c_str() + at, "%%%%BoundingBox: %d %d %d %d", &written[0], &written[1], &written[2], &written[3]), 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(measured[i], written[i], 2) << "corner value " << i << "\n" << out;
    EXPECT_EQ(doc.find("showpage"), std::string::npos);
}

TEST_F(Viewers, LibreOfficeImportsTheBinaryCgm) {
    if (!have("soffice")) GTEST_SKIP() << "LibreOffice (soffice, libreoffice-impress) is not installed: the CGM is not imported";
    if (!have("gs")) GTEST_SKIP() << "ghostscript (gs) is not installed: LibreOffice's PDF is not rendered";
    const std::string cgm = dir.file("picture.cgm");
    write_picture(kTypeCgm, cgm, {0, 0, 3, 0, 0, 178, 100, 1});
    std::string out;
    ASSERT_TRUE(write_reference(out)) << out;
    // One start of LibreOffice for both files, with a profile of its own.
    const std::string profile = "-env:UserInstallation=file://" + dir.file("lo_profile");
    ASSERT_EQ(run("timeout 300 soffice " + profile + " --headless --convert-to pdf --outdir " + dir.file("lo") + " " + cgm + " " +
                      dir.file("ref/reference.cgm"),
                  out, dir.path().string()),
              0)
        << out;
    ASSERT_NE(out.find("picture.pdf"), std::string::npos) << out;
    ASSERT_NE(out.find("reference.pdf"), std::string::npos) << out;
    const std::string pgm = dir.file("lo.pgm");
    ASSERT_EQ(run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r72 -sOutputFile=" + pgm + " " + dir.file("lo/picture.pdf"), out,
                  dir.path().string()),
              0)
        << out;
    Raster r;
    ASSERT_TRUE(read_pnm(pgm, r));
    Mapping m{};
    double aspect = 0.0;
    ASSERT_TRUE(mapping_from_ink(r, m, aspect));
    EXPECT_NEAR(aspect, 1.0, 0.03);
    expect_close(compare(r, m, 2.0, true), "LibreOffice, binary CGM");
    // The reference picture: a page for each of its five pictures.
    ASSERT_EQ(run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r10 -sOutputFile=" + dir.file("ref_page%d.pgm") + " " +
                      dir.file("lo/reference.pdf"),
                  out, dir.path().string()),
              0)
        << out;
    for (int page = 1; page <= 5; ++page) {
        Raster p;
        EXPECT_TRUE(read_pnm(dir.file("ref_page" + std::to_string(page) + ".pgm"), p)) << "page " << page;
        EXPECT_GT(std::count(p.ink.begin(), p.ink.end(), true), 10) << "page " << page;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("ref_page6.pgm")));
}

TEST_F(Viewers, Hp2xxReadsTheHpgl) {
    if (!have("hp2xx")) GTEST_SKIP() << "hp2xx is not installed: the HP-GL is not read";
    const std::string hpgl = dir.file("picture.hpgl");
    write_picture(kTypeHpgl04, hpgl, {0, 0, 1, 4});
    const std::string pbm = dir.file("hpgl.pbm");
    std::string out;
    ASSERT_EQ(run("hp2xx -q -m pbm -d 72 -f " + pbm + " " + hpgl, out, dir.path().string()), 0) << out;
    Raster r;
    ASSERT_TRUE(read_pnm(pbm, r));
    Mapping m{};
    double aspect = 0.0;
    ASSERT_TRUE(mapping_from_ink(r, m, aspect));
    EXPECT_NEAR(aspect, 1.0, 0.03);
    // A pen plotter does not fill: the rectangle is its outline.
    expect_close(compare(r, m, 2.0, false), "hp2xx, HP-GL");
}

TEST_F(Viewers, Hp2xxReadsTheHpgl2) {
    if (!have("hp2xx")) GTEST_SKIP() << "hp2xx is not installed: the HP-GL/2 is not read";
    const std::string hpgl2 = dir.file("picture.hpgl2");
    write_picture(kTypeHpgl2, hpgl2, {0, 0, 1, 0, 1});
    const std::string pbm = dir.file("hpgl2.pbm");
    std::string out;
    ASSERT_EQ(run("hp2xx -q -m pbm -d 72 -f " + pbm + " " + hpgl2, out, dir.path().string()), 0) << out;
    Raster r;
    ASSERT_TRUE(read_pnm(pbm, r));
    Mapping m{};
    double aspect = 0.0;
    ASSERT_TRUE(mapping_from_ink(r, m, aspect));
    EXPECT_NEAR(aspect, 1.0, 0.03);
    expect_close(compare(r, m, 2.0, true), "hp2xx, HP-GL/2");
}

TEST_F(Viewers, TheReferenceFilesOpen) {
    std::string out;
    ASSERT_TRUE(write_reference(out)) << out;
    const std::string ref = dir.file("ref");
    if (have("gs")) {
        for (const char* f : {"reference.ps", "reference.eps"}) {
            ASSERT_EQ(run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r20 -sOutputFile=" + dir.file("page%d.pgm") + " " + ref + "/" + f,
                          out, dir.path().string()),
                      0)
                << f << ": " << out;
            EXPECT_EQ(out, "") << f;
        }
        Raster page;
        EXPECT_TRUE(read_pnm(dir.file("page1.pgm"), page));
    } else {
        std::printf("NOTICE: ghostscript (gs) is not installed: the reference PostScript is not rendered\n");
    }
    if (have("hp2xx")) {
        for (const char* f : {"reference.hpgl", "reference.hpgl2"}) {
            ASSERT_EQ(run("hp2xx -q -m pbm -d 30 -f " + dir.file("plot.pbm") + " " + ref + "/" + f, out, dir.path().string()), 0)
                << f << ": " << out;
            Raster plot;
            ASSERT_TRUE(read_pnm(dir.file("plot.pbm"), plot)) << f;
            EXPECT_GT(std::count(plot.ink.begin(), plot.ink.end(), true), 1000) << f;
        }
    } else {
        std::printf("NOTICE: hp2xx is not installed: the reference HP-GL is not read\n");
    }
    if (!have("gs") && !have("hp2xx")) GTEST_SKIP() << "neither ghostscript nor hp2xx is installed";
}

// ---------------------------------------------------------------------------
// The window and the printer against the PostScript driver
// ---------------------------------------------------------------------------

// Where a picture's unit square lies in a raster, in pixels from the top
// left.
struct Square {
    int x = 0, y = 0, size = 0;
};

// The rasters are rendered with the unit square about 1000 pixels a side
// (the window is 1000 x 1000) and compared at kCompareSize, all in this
// test (one renderer run for the PostScript, one for the PDF). Each is
// blurred a little (sigma 1), widened by one pixel (the ink spreads: the
// darkest of each pixel and its four neighbours), reduced by averaging
// and blurred again (sigma 1.5): the way a renderer draws a thin line, an
// antialiased edge or a fill pattern's texture fades to one grey, while a
// line, an area or a colour of its own stays. Two pixels differ when their
// colours are more than kFuzzPercent of full scale apart (the root of the
// mean square of the channel differences); picture K matches when at
// most kWindowTolerance[K-1] (kPrintTolerance[K-1]) of the 160,000 pixels
// differ. The tolerances are the differences met between correct
// renderings with a margin: dash patterns, line widths and marker sizes
// are laid out in device pixels (the printer's at 300 dpi), so the
// markers, the clipped pattern fill and, on paper, the fine dashes differ
// most. A missing wide line is seen in the window's lines picture, a red
// area drawn blue in either polygons picture: the test plants both and
// asks for well over the tolerance. A missing thin line is below what the
// comparison can tell.
constexpr int kCompareSize = 400;
constexpr double kFuzzPercent = 20.0;
constexpr long kWindowTolerance[5] = {400, 100, 1500, 300, 900};
constexpr long kPrintTolerance[5] = {2000, 200, 1700, 300, 2700};

// An RGB image, channels 0..255 as reals, row by row from the top.
struct Image {
    int width = 0, height = 0;
    std::vector<float> v;
    float& at(int x, int y, int c) {
        return v[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3 + static_cast<std::size_t>(c)];
    }
    float at(int x, int y, int c) const { return const_cast<Image&>(*this).at(x, y, c); }
    void resize(int w, int h) {
        width = w;
        height = h;
        v.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 255.0f);
    }
};

// A binary PPM (P6, 8 bits) as ghostscript and pdftoppm write it.
bool read_ppm(const std::string& path, Image& img) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    const auto number = [&in] {
        int v = 0;
        while ((in >> std::ws).peek() == '#') in.ignore(1 << 20, '\n');
        in >> v;
        return v;
    };
    const int w = number(), h = number(), max = number();
    in.get();
    if (!in || magic != "P6" || w <= 0 || h <= 0 || max != 255) return false;
    std::vector<unsigned char> b(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!in) return false;
    img.resize(w, h);
    std::copy(b.begin(), b.end(), img.v.begin());
    return true;
}

// A PNG as the window layer writes it (read with cairo).
bool read_png(const std::string& path, Image& img) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_surface_flush(s);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        img.resize(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = 0;
                std::memcpy(&p, data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4, 4);
                img.at(x, y, 0) = static_cast<float>((p >> 16) & 0xff);
                img.at(x, y, 1) = static_cast<float>((p >> 8) & 0xff);
                img.at(x, y, 2) = static_cast<float>(p & 0xff);
            }
        }
    }
    cairo_surface_destroy(s);
    return ok;
}

// Gaussian blur of SIGMA pixels (edges repeat the border pixel).
void blur(Image& img, double sigma) {
    const int r = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<float> k(static_cast<std::size_t>(2 * r + 1));
    float sum = 0.0f;
    for (int i = -r; i <= r; ++i) sum += k[static_cast<std::size_t>(i + r)] = static_cast<float>(std::exp(-i * i / (2.0 * sigma * sigma)));
    for (float& f : k) f /= sum;
    // One pass along lines of N pixels, STEP floats apart, LINES of them
    // starting GAP floats apart.
    const auto pass = [&](int n, std::size_t step, int lines, std::size_t gap) {
        std::vector<float> line(static_cast<std::size_t>(n + 2 * r) * 3);
        for (int l = 0; l < lines; ++l) {
            float* base = img.v.data() + static_cast<std::size_t>(l) * gap;
            for (int i = -r; i < n + r; ++i) {
                const float* p = base + static_cast<std::size_t>(std::clamp(i, 0, n - 1)) * step;
                std::copy(p, p + 3, line.begin() + static_cast<std::ptrdiff_t>(i + r) * 3);
            }
            for (int i = 0; i < n; ++i) {
                float acc[3] = {0.0f, 0.0f, 0.0f};
                const float* q = line.data() + static_cast<std::size_t>(i) * 3;
                for (int t = 0; t <= 2 * r; ++t) {
                    const float f = k[static_cast<std::size_t>(t)];
                    acc[0] += f * q[3 * t];
                    acc[1] += f * q[3 * t + 1];
                    acc[2] += f * q[3 * t + 2];
                }
                std::copy(acc, acc + 3, base + static_cast<std::size_t>(i) * step);
            }
        }
    };
    const std::size_t row = static_cast<std::size_t>(img.width) * 3;
    pass(img.width, 3, img.height, row);
    pass(img.height, row, img.width, 3);
}

// Each channel the darkest of the pixel and its four neighbours.
void spread_ink(Image& img) {
    const std::vector<float> in = img.v;
    const std::size_t w = static_cast<std::size_t>(img.width), h = static_cast<std::size_t>(img.height), row = w * 3;
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t i = 0; i < row; ++i) {
            const std::size_t at = y * row + i;
            float m = in[at];
            if (i >= 3) m = std::min(m, in[at - 3]);
            if (i + 3 < row) m = std::min(m, in[at + 3]);
            if (y > 0) m = std::min(m, in[at - row]);
            if (y + 1 < h) m = std::min(m, in[at + row]);
            img.v[at] = m;
        }
    }
}

// The SIZE x SIZE square of IMG from (X, Y) averaged down to N x N pixels
// (each output pixel the mean of the area it covers).
Image shrink(const Image& img, int x0, int y0, int size, int n) {
    const double step = static_cast<double>(size) / n;
    // Weights of the source pixels 0..size-1 for each output pixel.
    auto spans = [&](int i, std::vector<std::pair<int, double>>& w) {
        w.clear();
        const double a = i * step, b = a + step;
        for (int s = static_cast<int>(a); s < size && s < b; ++s) {
            const double cover = std::min(b, s + 1.0) - std::max(a, static_cast<double>(s));
            if (cover > 0.0) w.emplace_back(s, cover / step);
        }
    };
    Image cols;  // n wide, size high
    cols.resize(n, size);
    std::vector<std::pair<int, double>> w;
    for (int i = 0; i < n; ++i) {
        spans(i, w);
        for (int y = 0; y < size; ++y) {
            const int sy = std::clamp(y0 + y, 0, img.height - 1);
            for (int c = 0; c < 3; ++c) {
                double acc = 0.0;
                for (const auto& [s, f] : w) acc += f * img.at(std::clamp(x0 + s, 0, img.width - 1), sy, c);
                cols.at(i, y, c) = static_cast<float>(acc);
            }
        }
    }
    Image out;
    out.resize(n, n);
    for (int j = 0; j < n; ++j) {
        spans(j, w);
        for (int x = 0; x < n; ++x) {
            for (int c = 0; c < 3; ++c) {
                double acc = 0.0;
                for (const auto& [s, f] : w) acc += f * cols.at(x, s, c);
                out.at(x, j, c) = static_cast<float>(acc);
            }
        }
    }
    return out;
}

// The distance of two colours, 0..1 per channel: the root of the mean
// square of the channel differences.
double distance(const float* a, const float* b) {
    double d = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double e = (a[c] - b[c]) / 255.0;
        d += e * e;
    }
    return std::sqrt(d / 3.0);
}

// The number of pixels of A and B (normalised, the same size) that differ.
long differing(const Image& a, const Image& b) {
    long n = 0;
    for (std::size_t i = 0; i + 2 < a.v.size() && i + 2 < b.v.size(); i += 3) {
        if (distance(&a.v[i], &b.v[i]) > kFuzzPercent / 100.0) ++n;
    }
    return n;
}

// The PostScript page (A4 portrait, margins 20 and 25 points) at DPI: the
// unit square is the shorter printable side, 2312 units of 0.24 points, from
// the lower left corner of the printable area.
Square postscript_square(double dpi) {
    const double k = dpi / 72.0;
    const double side = 2312 * 0.24;
    return {static_cast<int>(std::lround(20.0 * k)), static_cast<int>(std::lround((842.0 - 25.0 - side) * k)),
            static_cast<int>(std::lround(side * k))};
}

// A window: the unit square is the shorter side, from the lower left.
Square window_square(int w, int h) {
    const int m = std::min(w, h);
    return {0, h - m, m};
}

// The SQ square of IMG normalised as above (white where the square leaves
// the image).
Image normalise(const Image& img, const Square& sq) {
    Image c;
    c.resize(sq.size, sq.size);
    for (int y = 0; y < sq.size; ++y) {
        for (int x = 0; x < sq.size; ++x) {
            const int sx = sq.x + x, sy = sq.y + y;
            if (sx < 0 || sy < 0 || sx >= img.width || sy >= img.height) continue;
            for (int k = 0; k < 3; ++k) c.at(x, y, k) = img.at(sx, sy, k);
        }
    }
    blur(c, 1.0);
    spread_ink(c);
    Image out = shrink(c, 0, 0, sq.size, kCompareSize);
    blur(out, 1.5);
    return out;
}

// The rendering of picture K of each kind, normalised, and the count of
// pixels that differ from the PostScript's.
class WindowAndPrint : public Viewers {
protected:
    static constexpr double kPsDpi = 130.0;   // the PostScript square ~1000 pixels a side
    static constexpr double kPdfDpi = 122.0;  // the printed square (208 mm) ~1000 pixels
    static constexpr int kPictures = 5;

    // A page of the print PDF (A4 upright, margins 1 mm): the unit square
    // is the shorter printable side (208 mm) from the lower left of the
    // printable area.
    static Square print_square(int w, int h) {
        const double k = w / 210.0;  // pixels per millimetre
        const double side = 208.0 * k;
        return {static_cast<int>(std::lround(k)), static_cast<int>(std::lround(h - k - side)), static_cast<int>(std::lround(side))};
    }
    static Square window_or_page(const Image& img, bool page) {
        return page ? print_square(img.width, img.height) : window_square(img.width, img.height);
    }

    std::array<Image, kPictures> ps;  // the PostScript's pictures, normalised
    long against_postscript(const Image& img, int k, bool page) const {
        return differing(ps[static_cast<std::size_t>(k - 1)], normalise(img, window_or_page(img, page)));
    }
};

TEST_F(WindowAndPrint, EveryPictureMatchesThePostScriptDriversRendering) {
    for (const char* tool : {"gs", "pdftoppm"}) {
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed (ghostscript, poppler-utils): the window and print pictures are not compared";
    }
    std::string out;
    ASSERT_TRUE(write_reference(out)) << out;
    const std::string ref = dir.file("ref");
    // The PostScript is rendered while the window and the printer draw.
    const std::string program = (test::bin_dir() / "tests" / "graphics_reference").string();
    ASSERT_EQ(run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r130 -sOutputFile=" + dir.file("ps_%d.ppm") + " " + ref +
                      "/reference.ps & g=$!; " + program + " " + ref + " window print && pdftoppm -r 122 " + ref +
                      "/reference_print.pdf " + dir.file("pdf") + "; p=$?; wait $g && exit $p",
                  out, dir.path().string()),
              0)
        << out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("pdf-" + std::to_string(kPictures + 1) + ".ppm"))) << "more pages than pictures";
    std::array<Image, kPictures> window, page;
    for (int k = 1; k <= kPictures; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        Image p;
        ASSERT_TRUE(read_ppm(dir.file("ps_" + std::to_string(k) + ".ppm"), p)) << "PostScript page " << k;
        ps[i] = normalise(p, postscript_square(kPsDpi));
        ASSERT_TRUE(read_png(ref + "/reference_window_" + std::to_string(k) + ".png", window[i])) << "window picture " << k;
        ASSERT_TRUE(read_ppm(dir.file("pdf-" + std::to_string(k) + ".ppm"), page[i])) << "printed page " << k;
        const long w = against_postscript(window[i], k, false);
        const long d = against_postscript(page[i], k, true);
        std::printf("picture %d: window %ld, paper %ld pixels differ\n", k, w, d);
        EXPECT_LE(w, kWindowTolerance[i]) << "picture " << k << ": the window differs from the PostScript";
        EXPECT_LE(d, kPrintTolerance[i]) << "picture " << k << ": the printed page differs from the PostScript";
    }
    // The comparison sees a fault: the widest line of picture 1 (y = 0.43
    // from x = 0.55 to 0.95) taken out of the window, and the red polygon of
    // picture 2 turned blue in the window and on paper.
    Image no_line = window[0];
    const Square sq = window_square(no_line.width, no_line.height);
    const int half = std::max(3, sq.size / 80) / 2;
    const int line_y = sq.y + sq.size - static_cast<int>(0.43 * sq.size);
    for (int y = line_y - half; y <= line_y + half; ++y) {
        for (int x = sq.x + static_cast<int>(0.55 * sq.size); x <= sq.x + static_cast<int>(0.95 * sq.size); ++x) {
            for (int c = 0; c < 3; ++c) no_line.at(x, y, c) = 255.0f;
        }
    }
    const long missing = against_postscript(no_line, 1, false);
    std::printf("a missing line: %ld pixels differ\n", missing);
    EXPECT_GT(missing, 2 * kWindowTolerance[0]) << "a missing line is not seen";
    for (const bool paper : {false, true}) {
        Image blue = paper ? page[1] : window[1];
        const float red[3] = {255.0f, 0.0f, 0.0f};
        for (std::size_t i = 0; i + 2 < blue.v.size(); i += 3) {
            if (distance(&blue.v[i], red) <= 0.1) {
                blue.v[i] = 0.0f;
                blue.v[i + 2] = 255.0f;
            }
        }
        const long wrong = against_postscript(blue, 2, paper);
        std::printf("a wrong colour (%s): %ld pixels differ\n", paper ? "paper" : "window", wrong);
        EXPECT_GT(wrong, 2 * (paper ? kPrintTolerance[1] : kWindowTolerance[1])) << (paper ? "paper" : "window") << ": a wrong colour is not seen";
    }
}

// The pixels of IMG whose green stands out of red and blue by more than a
// sixth of full scale (green ink, or a grey with green mixed into it).
long green_pixels(const Image& img) {
    long n = 0;
    for (std::size_t i = 0; i + 2 < img.v.size(); i += 3) {
        if (img.v[i + 1] - std::max(img.v[i], img.v[i + 2]) > 40.0f) ++n;
    }
    return n;
}

// The hollow polygon (style 2) is outlined in green and then in black over
// the same points: the window and the PostScript show the black line
// alone, and so does the printed page, as a viewer shows it (pdftoppm
// smooths the edges of lines: a green line beneath would show through).
// Nothing else on the polygons' page is green.
TEST_F(WindowAndPrint, TheHollowPolygonsOutlineIsBlackOnPaperAsInTheWindow) {
    for (const char* tool : {"gs", "pdftoppm"}) {
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed (ghostscript, poppler-utils): the outline is not looked at";
    }
    std::string out;
    ASSERT_TRUE(write_reference(out, "files window print")) << out;
    const std::string ref = dir.file("ref");
    ASSERT_EQ(run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r130 -dFirstPage=2 -dLastPage=2 -sOutputFile=" +
                      dir.file("ps.ppm") + " " + ref + "/reference.ps && pdftoppm -r 122 -f 2 -l 2 " + ref +
                      "/reference_print.pdf " + dir.file("pdf"),
                  out, dir.path().string()),
              0)
        << out;
    Image postscript, window, page;
    ASSERT_TRUE(read_ppm(dir.file("ps.ppm"), postscript));
    ASSERT_TRUE(read_png(ref + "/reference_window_2.png", window));
    ASSERT_TRUE(read_ppm(dir.file("pdf-2.ppm"), page));
    EXPECT_EQ(green_pixels(postscript), 0) << "the PostScript";
    EXPECT_EQ(green_pixels(window), 0) << "the window";
    EXPECT_EQ(green_pixels(page), 0) << "the printed page";
}

}  // namespace
}  // namespace brx::graphics
