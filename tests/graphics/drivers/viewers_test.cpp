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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
    const int status = std::system((command + " >" + log + " 2>&1").c_str());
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
    bool write_reference(std::string& out) {
        const std::string program = (test::bin_dir() / "tests" / "graphics_reference").string();
        return run(program + " " + dir.file("ref"), out, dir.path().string()) == 0;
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

}  // namespace
}  // namespace brx::graphics
