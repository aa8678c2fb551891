// The printer layer: documents of one page each handed to lp as an argument
// vector, the run file, the page geometry and its turning, the pen width,
// pages that are never empty, PDFs kept when lp is missing or fails, and
// the text windows' hardcopy.
//
// A stub lp, written by the fixture into a folder put first on PATH,
// records its argument vector (NUL-separated) and a copy of the PDF it was
// given. PDFs are checked with pdfinfo and pdftoppm (poppler-utils); the
// tests that need them skip with a notice when they are missing.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/window/internal/printer.h"
#include "graphics/window/internal/state.h"
#include "graphics/window/window.h"
#include "tests/graphics/window/window_support.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace brx::graphics {
namespace {

namespace fs = std::filesystem;

// The absolute path of PROGRAM on PATH, "" when there is none.
std::string on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream in(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(in, dir, ':')) {
        const fs::path p = fs::path(dir) / program;
        if (!dir.empty() && ::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

// Run ARGV (no shell); its standard output, or nullopt when it failed.
std::optional<std::string> run(std::vector<std::string> argv) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n = 0;
    while (rc == 0 && (n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    if (rc != 0) return std::nullopt;
    const std::optional<int> status = brx::test::wait_child(pid);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
    return out;
}

using window_support::Grey;
using window_support::read_pgm;

// The bounding box of the dark pixels.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    [[nodiscard]] int width() const { return x1 - x0 + 1; }
    [[nodiscard]] int height() const { return y1 - y0 + 1; }
};

Box dark_box(const Grey& g) {
    Box b;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            if (!g.dark(x, y)) continue;
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
    }
    return b;
}

class Printer : public ::testing::Test {
protected:
    void SetUp() override {
        graphics_window_reset();
        graphics_reset();
        pdfinfo_ = on_path("pdfinfo");
        pdftoppm_ = on_path("pdftoppm");
        old_path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        if (const char* t = std::getenv("TMPDIR")) old_tmp_ = t;
        fs::create_directories(bin_);
        fs::create_directories(jobs_);
        fs::create_directories(tmp_);
        test::write_file((bin_ / "lp").string(),
                         "#!/bin/sh\n"
                         "jobs='" +
                             jobs_.string() +
                             "'\n"
                             "n=1\n"
                             "while [ -e \"$jobs/argv$n\" ]; do n=$((n+1)); done\n"
                             ": > \"$jobs/argv$n\"\n"
                             "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$jobs/argv$n\"; last=$a; done\n"
                             "cp -- \"$last\" \"$jobs/job$n.pdf\"\n"
                             "echo \"request id is stub-$n (1 file(s))\"\n"
                             "[ -n \"$STUB_LP_SAYS\" ] && echo \"$STUB_LP_SAYS\" >&2\n"
                             "[ -n \"$STUB_LP_SLEEP\" ] && sleep \"$STUB_LP_SLEEP\"\n"
                             "exit ${STUB_LP_EXIT:-0}\n");
        fs::permissions(bin_ / "lp", fs::perms::owner_all);
        ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
        ::setenv("TMPDIR", tmp_.c_str(), 1);
        ::unsetenv("STUB_LP_EXIT");
        ::unsetenv("STUB_LP_SAYS");
        ::unsetenv("STUB_LP_SLEEP");
    }
    void TearDown() override {
        graphics_window_reset();
        graphics_reset();
        ::setenv("PATH", old_path_.c_str(), 1);
        if (old_tmp_.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", old_tmp_.c_str(), 1);
        }
        ::unsetenv("STUB_LP_EXIT");
        ::unsetenv("STUB_LP_SAYS");
        ::unsetenv("STUB_LP_SLEEP");
    }

    // The argument vectors lp was started with, one per job.
    [[nodiscard]] std::vector<std::vector<std::string>> lp_calls() const {
        std::vector<std::vector<std::string>> calls;
        for (int n = 1; fs::exists(jobs_ / ("argv" + std::to_string(n))); ++n) {
            const std::string raw = test::read_file((jobs_ / ("argv" + std::to_string(n))).string());
            std::vector<std::string> args;
            std::string::size_type start = 0;
            for (std::string::size_type i = 0; i < raw.size(); ++i) {
                if (raw[i] != '\0') continue;
                args.push_back(raw.substr(start, i - start));
                start = i + 1;
            }
            calls.push_back(args);
        }
        return calls;
    }
    [[nodiscard]] std::string job_pdf(int n) const { return (jobs_ / ("job" + std::to_string(n) + ".pdf")).string(); }
    // Files left in the temporary folder.
    [[nodiscard]] std::vector<std::string> temp_files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(tmp_)) names.push_back(e.path().string());
        return names;
    }

    // "Pages" and "Page size" of a PDF, from pdfinfo.
    struct PdfInfo {
        int pages = -1;
        std::string size;
    };
    [[nodiscard]] PdfInfo pdf_info(const std::string& file) const {
        PdfInfo info;
        const auto out = run({pdfinfo_, file});
        if (!out) return info;
        std::stringstream in(*out);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("Pages:", 0) == 0) info.pages = std::stoi(line.substr(6));
            if (line.rfind("Page size:", 0) == 0) {
                info.size = line.substr(10);
                info.size.erase(0, info.size.find_first_not_of(' '));
            }
        }
        return info;
    }
    // Page PAGE of FILE rendered in grey at DPI without smoothing; with
    // CROP (x, y, w, h in pixels of that resolution) only that part.
    [[nodiscard]] Grey render(const std::string& file, int page, int dpi,
                              std::optional<std::array<int, 4>> crop = std::nullopt) const {
        const std::string prefix = (root_.path() / "render").string();
        std::vector<std::string> argv = {pdftoppm_,
                                         "-gray",
                                         "-aa",
                                         "no",
                                         "-aaVector",
                                         "no",
                                         "-singlefile",
                                         "-r",
                                         std::to_string(dpi),
                                         "-f",
                                         std::to_string(page),
                                         "-l",
                                         std::to_string(page)};
        if (crop) {
            const std::array<const char*, 4> flags = {"-x", "-y", "-W", "-H"};
            for (std::size_t i = 0; i < 4; ++i) {
                argv.emplace_back(flags[i]);
                argv.push_back(std::to_string((*crop)[i]));
            }
        }
        argv.push_back(file);
        argv.push_back(prefix);
        if (!run(argv)) return {};
        return read_pgm(prefix + ".pgm");
    }
    [[nodiscard]] bool poppler() const { return !pdfinfo_.empty() && !pdftoppm_.empty(); }

    test::TempDir root_;
    fs::path bin_ = root_.path() / "bin";
    fs::path jobs_ = root_.path() / "jobs";
    fs::path tmp_ = root_.path() / "it's a \"tmp\" dir";
    std::string pdfinfo_, pdftoppm_, old_path_, old_tmp_;
};

constexpr const char* kNoPoppler = "pdfinfo or pdftoppm (poppler-utils) missing: PDF contents not checked";

std::array<int, 5> open_printer(int colour_option = 0, int orientation = 0, int expect_status = 0) {
    std::array<int, 5> out{};
    int status = 99;
    traw_prn_init(0, 0);
    traw_prn_open(colour_option, orientation, out, status);
    EXPECT_EQ(status, expect_status);
    return out;
}

void line(std::vector<int> x, std::vector<int> y, int width = 1) {
    const std::array<int, 3> pen = {1, 1, width};
    traw_prn_polyline(x, y, static_cast<int>(x.size()), pen);
}

// ---------------------------------------------------------------------------

TEST_F(Printer, EachDocumentGoesToLpAsOneArgumentVector) {
    open_printer();
    line({100, 1000}, {100, 1000});
    traw_prn_close();
    const auto calls = lp_calls();
    ASSERT_EQ(calls.size(), 1U);
    // The stub records the arguments after the program name.
    ASSERT_EQ(calls[0].size(), 3U);
    EXPECT_EQ(calls[0][0], "-t");
    EXPECT_EQ(calls[0][1], "TRAW Printer");
    // The file name holds blanks and quotes (TMPDIR does) and still arrives whole.
    const std::string file = calls[0][2];
    EXPECT_EQ(fs::path(file).parent_path(), tmp_);
    EXPECT_EQ(fs::path(file).filename().string().rfind("brendax-print-", 0), 0U) << file;
    EXPECT_EQ(fs::path(file).extension(), ".pdf");
    EXPECT_FALSE(fs::exists(file)) << "printed: the temporary PDF is removed";
    EXPECT_TRUE(temp_files().empty());
    // A print that went says so, as one that did not says why.
    EXPECT_EQ(print_notice_text(), "Picture sent to the printer (the default one), 1 page");
    if (!poppler()) GTEST_SKIP() << kNoPoppler;
    const PdfInfo info = pdf_info(job_pdf(1));
    EXPECT_EQ(info.pages, 1);
    EXPECT_EQ(info.size.rfind("595.276 x 841.89 pts", 0), 0U) << info.size;
}

TEST_F(Printer, DestinationIsGivenWithDashD) {
    set_print_destination("office_2/duplex");
    open_printer();
    line({0, 10}, {0, 10});
    traw_prn_close();
    const auto calls = lp_calls();
    ASSERT_EQ(calls.size(), 1U);
    const std::vector<std::string> head(calls[0].begin(), calls[0].end() - 1);
    EXPECT_EQ(head, (std::vector<std::string>{"-d", "office_2/duplex", "-t", "TRAW Printer"}));
    EXPECT_EQ(print_notice_text(), "Picture sent to the printer office_2/duplex, 1 page");
}

// When the PDF does not reach a printer, it is kept and its name said, in
// words of what it is: a picture of the printer layer, or a text window's
// hardcopy.
struct NotPrinted {
    const char* what;
    const char* destination;
    const char* lp_exit;  // null: lp answers 0
    bool lp_on_path;
    bool lp_hangs;
    const char* reason;
};

TEST_F(Printer, PdfThatIsNotPrintedIsKeptAndNamed) {
    const NotPrinted cases[] = {
        {"lp fails", "", "1", true, false, ": lp ended with exit status 1: lp: The printer or class does not exist."},
        {"no lp", "", nullptr, false, false, ": no lp on PATH"},
        {"bad destination", "two words", nullptr, true, false, ": the destination \"two words\" is not a printer name"},
        {"lp hangs", "", nullptr, true, true, ": lp did not end within 300 ms"},
    };
    for (const bool text : {false, true})
    for (const NotPrinted& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (text ? ", a text's hardcopy" : ", a picture"));
        graphics_window_reset();
        graphics_reset();
        for (const std::string& f : temp_files()) fs::remove(f);
        fs::remove_all(jobs_);
        fs::create_directories(jobs_);
        set_print_destination(c.destination);
        if (c.lp_exit != nullptr) {
            ::setenv("STUB_LP_EXIT", c.lp_exit, 1);
            ::setenv("STUB_LP_SAYS", "lp: The printer or class does not exist.", 1);
        }
        const fs::path empty_bin = root_.path() / "nothing";
        fs::create_directories(empty_bin);
        if (!c.lp_on_path) ::setenv("PATH", empty_bin.c_str(), 1);
        if (c.lp_hangs) ::setenv("STUB_LP_SLEEP", "20", 1);
        // Only the hanging lp meets the short bound: an lp that ends may be
        // slow to start on a loaded machine and must still be waited for.
        printer_state().lp_time_limit_ms = c.lp_hangs ? 300 : 60000;
        if (text) {
            hardcopy_text("Print", "one line\n");
        } else {
            open_printer();
            line({0, 500}, {0, 500});
            traw_prn_close();
        }
        ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
        ::unsetenv("STUB_LP_EXIT");
        ::unsetenv("STUB_LP_SAYS");
        ::unsetenv("STUB_LP_SLEEP");
        const auto kept = temp_files();
        ASSERT_EQ(kept.size(), 1U);
        EXPECT_EQ(print_notice_text(),
                  std::string(text ? "Hardcopy of the Print window" : "Picture") + " not printed, kept in " + kept[0] +
                      c.reason);
        if (poppler()) {
            EXPECT_EQ(pdf_info(kept[0]).pages, 1);
        }
    }
}

// A kept print and the run file are outputs as any other: mode 0644 less
// the umask, never the 0600 of a private temporary.
TEST_F(Printer, PdfsFollowTheUmask) {
    const mode_t before = ::umask(022);
    const fs::path empty_bin = root_.path() / "nothing";
    fs::create_directories(empty_bin);
    for (const auto& [mask, mode] : {std::pair<mode_t, unsigned>{022, 0644}, {027, 0640}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        ::umask(mask);
        for (const std::string& f : temp_files()) fs::remove(f);
        ::setenv("PATH", empty_bin.c_str(), 1);  // no lp: the PDF is kept
        open_printer();
        line({0, 500}, {0, 500});
        traw_prn_close();
        ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
        const auto kept = temp_files();
        ASSERT_EQ(kept.size(), 1U);
        EXPECT_EQ(static_cast<unsigned>(fs::status(kept[0]).permissions()), mode) << "kept print";
        const std::string all = (root_.path() / ("all" + std::to_string(mask) + ".pdf")).string();
        set_print_file(all);
        open_printer();
        line({0, 100}, {0, 100});
        traw_prn_close();
        set_print_file("");
        EXPECT_EQ(static_cast<unsigned>(fs::status(all).permissions()), mode) << "run file";
    }
    ::umask(before);
}

TEST_F(Printer, UntouchedPagesAreNeverPrinted) {
    // Open and close without drawing: no document at all.
    open_printer();
    traw_prn_close();
    EXPECT_TRUE(lp_calls().empty());
    EXPECT_TRUE(temp_files().empty());
    // A new page right after opening, then one drawn page and a clear one.
    open_printer();
    traw_prn_newpage();
    line({0, 100}, {0, 100});
    traw_prn_newpage();
    line({0, 200}, {0, 200});
    traw_prn_newpage();
    traw_prn_close();
    EXPECT_EQ(lp_calls().size(), 2U) << "one document for each drawn page";
    EXPECT_TRUE(temp_files().empty());
    if (!poppler()) GTEST_SKIP() << kNoPoppler;
    EXPECT_EQ(pdf_info(job_pdf(1)).pages, 1);
    EXPECT_EQ(pdf_info(job_pdf(2)).pages, 1);
}

TEST_F(Printer, ResetEndsAnOpenJob) {
    open_printer();
    line({0, 100}, {0, 100});
    printer_layer_reset();
    EXPECT_EQ(lp_calls().size(), 1U);
    EXPECT_TRUE(temp_files().empty());
    // A second open also ends the first job.
    open_printer();
    line({0, 100}, {0, 100});
    open_printer();
    traw_prn_close();
    EXPECT_EQ(lp_calls().size(), 2U);
}

TEST_F(Printer, RunFileGathersEveryDocument) {
    const std::string all = (root_.path() / "all prints.pdf").string();
    set_print_file(all);
    open_printer();
    line({0, 100}, {0, 100});
    traw_prn_newpage();
    traw_prn_newpage();  // clear: adds no page
    line({0, 200}, {0, 200});
    traw_prn_close();
    ASSERT_TRUE(fs::exists(all)) << "complete after the close";
    EXPECT_EQ(print_notice_text(), "Picture added to the print file " + all + ", 1 page");
    open_printer(0, 2);
    line({0, 300}, {0, 300});
    traw_prn_close();
    EXPECT_TRUE(lp_calls().empty());
    EXPECT_TRUE(temp_files().empty());
    // The run file unset while a document is open: that document goes to lp.
    open_printer();
    line({0, 300}, {0, 300});
    set_print_file("");
    traw_prn_close();
    EXPECT_EQ(lp_calls().size(), 1U);
    if (!poppler()) GTEST_SKIP() << kNoPoppler;
    EXPECT_EQ(pdf_info(all).pages, 3);
    EXPECT_EQ(pdf_info(job_pdf(1)).pages, 1);
}

TEST_F(Printer, OpenFailsOnlyWhenNoPdfCanBeWritten) {
    ::setenv("TMPDIR", (root_.path() / "no such folder").c_str(), 1);
    open_printer(0, 0, -1);
    line({0, 100}, {0, 100});  // no job: nothing happens
    traw_prn_close();
    EXPECT_NE(print_notice_text().find("no such folder"), std::string::npos) << print_notice_text();
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    set_print_file((root_.path() / "no such folder" / "x.pdf").string());
    open_printer(0, 0, -1);
    set_print_file("");
    open_printer(0, 0, 0);
    traw_prn_close();
    EXPECT_TRUE(lp_calls().empty());
}

// ---------------------------------------------------------------------------
// Page geometry
// ---------------------------------------------------------------------------

struct GeometryCase {
    int width_mm, height_mm, code;
    int orientation;
    std::array<int, 3> out;  // printable width, height (pixels), width (mm)
};

TEST_F(Printer, PageSizeAndTurning) {
    // A4 at 300 dpi: 2480 x 3507 pixels, 11 pixels a millimetre.
    const GeometryCase cases[] = {
        {210, 297, 0, 0, {2458, 3485, 208}}, {210, 297, 1, 0, {2458, 3485, 208}}, {210, 297, 2, -1, {3485, 2458, 295}},
        {297, 210, 1, 1, {2458, 3485, 208}}, {297, 210, 2, 0, {3485, 2458, 295}}, {297, 210, 3, 0, {3485, 2458, 295}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width_mm) + "x" + std::to_string(c.height_mm) + " code " +
                     std::to_string(c.code));
        const PageGeometry g = page_geometry(c.width_mm, c.height_mm, 300, c.code);
        EXPECT_EQ(g.orientation, c.orientation);
        set_print_paper(c.width_mm, c.height_mm);
        const auto out = open_printer(0, c.code);
        EXPECT_EQ(out, (std::array<int, 5>{c.out[0], c.out[1], c.out[2], 255, 255}));
        traw_prn_close();
    }
    EXPECT_EQ(open_printer(15)[3], 15) << "a colour option above 0 gives option + 1 colours";
    traw_prn_close();
}

TEST_F(Printer, PenWidthFactorFromTheResolution) {
    // 4960 pixels over 210 mm: 3.54 pixels per 0.15 mm, truncated to 3.
    EXPECT_EQ(page_geometry(210, 297, 600, 0).paper_width_px, 4960);
    EXPECT_EQ(page_geometry(210, 297, 600, 0).pen_factor, 3);
    EXPECT_EQ(page_geometry(210, 297, 300, 0).pen_factor, 1);
    EXPECT_EQ(page_geometry(210, 297, 72, 0).pen_factor, 1) << "never below 1";
    if (!poppler()) GTEST_SKIP() << kNoPoppler;
    printer_state().dots_per_inch = 600;
    open_printer();
    line({1000, 1000}, {1000, 3000}, 2);  // a vertical line of width 2
    traw_prn_close();
    // At 600 dpi the line stands at paper column 1000 + margin 23.
    const Grey g = render(job_pdf(1), 1, 600, std::array<int, 4>{973, 4000, 100, 10});
    ASSERT_EQ(g.width, 100);
    const Box b = dark_box(g);
    EXPECT_EQ(b.width(), 6) << "width 2 times the pen factor 3";
    EXPECT_NEAR(b.x0 + 973, 1023 - 3, 1);
}

TEST_F(Printer, TurnedDrawingLiesAlongTheLongEdge) {
    if (!poppler()) GTEST_SKIP() << kNoPoppler;
    struct Turn {
        int width_mm, height_mm, code;
    };
    // Landscape paper, upright drawing; portrait paper, wide drawing.
    for (const Turn t : {Turn{297, 210, 1}, Turn{210, 297, 2}}) {
        SCOPED_TRACE(t.code);
        graphics_window_reset();
        graphics_reset();
        fs::remove_all(jobs_);
        fs::create_directories(jobs_);
        set_print_paper(t.width_mm, t.height_mm);
        const auto out = open_printer(0, t.code);
        // A vertical line up the drawing's height, at x = 100.
        line({100, 100}, {0, out[1] - 1}, 20);
        traw_prn_close();
        const Grey g = render(job_pdf(1), 1, 30);
        const Box b = dark_box(g);
        ASSERT_GE(b.x1, 0) << "something was drawn";
        const bool landscape_paper = g.width > g.height;
        EXPECT_EQ(landscape_paper, t.width_mm > t.height_mm);
        // Upright on the drawing, across the paper: the line is horizontal
        // and as long as the drawing is high (on landscape paper, the long
        // edge).
        EXPECT_NEAR(b.width(), out[1] / 10, 3);
        EXPECT_LE(b.height(), 3);
        if (t.code == 1) {
            EXPECT_GT(b.width(), 340);
        }
        // Turned left, the drawing's left edge is the paper's bottom;
        // turned right, its top.
        const int expected_top = t.code == 1 ? (g.height - 1) - 11 : 11;
        EXPECT_NEAR(b.y0, expected_top, 2);
    }
}

TEST_F(Printer, TextTurnsWithThePage) {
    if (!poppler()) GTEST_SKIP() << kNoPoppler;
    // Landscape paper, upright drawing: a text at angle 0 runs up the
    // paper from its reference point; right aligned it ends there.
    for (const int justification : {0, 1000}) {
        SCOPED_TRACE(justification);
        graphics_window_reset();
        graphics_reset();
        fs::remove_all(jobs_);
        fs::create_directories(jobs_);
        set_print_paper(297, 210);
        open_printer(0, 1);
        const std::vector<std::int32_t> chars = {'H', 'E', 'L', 'L', 'O'};
        const std::array<int, 7> block = {1000, 1000, 1, 1, 50, 0, justification};
        int width = -1;
        traw_prn_text(chars, 5, block, 0, 1, width);
        EXPECT_GT(width, 150);
        traw_prn_close();
        const Box b = dark_box(render(job_pdf(1), 1, 30));
        ASSERT_GE(b.x1, 0) << "something was drawn";
        EXPECT_GT(b.height(), 2 * b.width()) << "the text stands upright on the paper";
        // The reference point: paper row 2480 - 1000 - 11, column 3507 - 1000 - 11.
        const int ref_row = (2480 - 1000 - 11) / 10;
        if (justification == 0) {
            EXPECT_NEAR(b.y1, ref_row, 2) << "runs upward from the reference point";
        } else {
            EXPECT_NEAR(b.y0, ref_row, 2) << "ends at the reference point";
        }
        EXPECT_LT(b.x1, (3507 - 1000 - 11) / 10 + 1) << "the letters stand on the paper's right of the baseline";
    }
}

TEST_F(Printer, ColoursPolygonsAndPixelRows) {
    if (!poppler()) GTEST_SKIP() << kNoPoppler;
    set_print_paper(297, 210);
    open_printer(0, 1);
    const std::array<int, 3> grey = {128, 128, 128};
    traw_prn_colours(7, grey, 1);
    // A filled square (colour 7) and a row of 300 pixels of colour 1.
    const std::vector<int> x = {500, 1000, 1000, 500}, y = {500, 500, 1000, 1000};
    traw_prn_polygon(x, y, 4, 7, 1);
    std::vector<int> row(300, 1);
    traw_prn_pixels(1500, 1500, row, static_cast<int>(row.size()));
    traw_prn_close();
    const Grey g = render(job_pdf(1), 1, 30);
    // The square: paper rows 2480 - x - 11, columns 3507 - y - 11.
    const int sq_row = (2480 - 750 - 11) / 10, sq_col = (3507 - 750 - 11) / 10;
    EXPECT_NEAR(g.v[static_cast<std::size_t>(sq_row * g.width + sq_col)], 128, 8);
    // The pixel row of the drawing is a column of the turned page.
    Grey part = g;
    for (int yy = 0; yy < g.height; ++yy) {
        for (int xx = 0; xx < g.width; ++xx) {
            if (xx >= sq_col - 30 && xx <= sq_col + 30) part.v[static_cast<std::size_t>(yy * g.width + xx)] = 255;
        }
    }
    const Box b = dark_box(part);
    ASSERT_GE(b.x1, 0);
    EXPECT_EQ(b.width(), 1);
    EXPECT_NEAR(b.height(), 30, 1);
    EXPECT_NEAR(b.x0, (3507 - 1500 - 11) / 10, 1);
}

TEST_F(Printer, PixelRowsGoOnThePageTogetherInDrawingOrder) {
    // 500 rows of 400 black pixels, a white square over their middle, then
    // one more black row across the square: the rows before the square
    // lie under it, the row after it on top, and the page stays small
    // (an image a row piece made it hundreds of kilobytes).
    set_print_paper(297, 210);
    open_printer(0, 1);
    const std::vector<int> row(400, 1);
    for (int y = 1000; y < 1500; ++y) traw_prn_pixels(500, y, row, static_cast<int>(row.size()));
    const std::vector<int> x = {600, 800, 800, 600}, y = {1100, 1100, 1400, 1400};
    traw_prn_polygon(x, y, 4, 0, 1);
    traw_prn_pixels(550, 1250, row, 300);
    traw_prn_close();
    EXPECT_LT(fs::file_size(job_pdf(1)), 20000U);
    if (!poppler()) GTEST_SKIP() << kNoPoppler;
    const Grey g = render(job_pdf(1), 1, 30);
    // Drawing (x, y) is paper row (2480 - x - 11) / 10, column (3507 - y - 11) / 10.
    const auto at = [&](int dx, int dy) {
        return g.v[static_cast<std::size_t>((2480 - dx - 11) / 10 * g.width + (3507 - dy - 11) / 10)];
    };
    EXPECT_LT(at(550, 1050), 60) << "the rows";
    EXPECT_LT(at(850, 1450), 60) << "the rows";
    EXPECT_GT(at(700, 1150), 200) << "the square over the rows";
    EXPECT_GT(at(700, 1350), 200) << "the square over the rows";
    int dark = 0;  // the last row across the square: one column of the page
    for (int dx = 610; dx <= 790; dx += 10) dark += at(dx, 1250) < 60 ? 1 : 0;
    EXPECT_GE(dark, 15) << "the row after the square lies on it";
}

// ---------------------------------------------------------------------------
// Hardcopy
// ---------------------------------------------------------------------------

std::string numbered_lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "Line " + std::to_string(i) + "\r\n";
    return text;
}

TEST_F(Printer, HardcopyLayoutOfAnA4Page) {
    const HardcopyLayout l = hardcopy_layout(page_geometry(210, 297, 300, 0));
    EXPECT_EQ(l.text_height, 21);  // a cell of 42 pixels: 10 points at 300 dpi
    EXPECT_EQ(l.line_height, 50);
    EXPECT_EQ(l.lines_per_page, 3485 / 50);
    EXPECT_EQ(l.characters_per_line, 2458 / 21);
}

TEST_F(Printer, HardcopyOfTwoAndAHalfPagesGivesThreePages) {
    const int per_page = hardcopy_layout(page_geometry(210, 297, 300, 0)).lines_per_page;
    hardcopy_text("Print", numbered_lines(per_page * 5 / 2));
    EXPECT_EQ(print_notice_text(), "Hardcopy of the Print window sent to the printer (the default one), 3 pages");
    hardcopy_text("", numbered_lines(per_page * 2));  // exactly two pages: no empty third
    hardcopy_text("Message", "");                     // nothing at all
    const auto calls = lp_calls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0][1], "Print") << "the window's name is the document's";
    EXPECT_EQ(calls[1][1], "Hardcopy");
    EXPECT_TRUE(temp_files().empty());
    if (!poppler()) GTEST_SKIP() << kNoPoppler;
    EXPECT_EQ(pdf_info(job_pdf(1)).pages, 3);
    EXPECT_EQ(pdf_info(job_pdf(2)).pages, 2);
    // The last page holds half a page of lines, from the top.
    const Grey last = render(job_pdf(1), 3, 30);
    const Box b = dark_box(last);
    ASSERT_GE(b.x1, 0);
    EXPECT_LT(b.y0, 10);
    EXPECT_NEAR(b.y1, last.height / 2, last.height / 10);
}

TEST_F(Printer, HardcopyWrapsLongLinesAndLeavesAnOpenJobAlone) {
    const HardcopyLayout l = hardcopy_layout(page_geometry(210, 297, 300, 0));
    open_printer();
    line({0, 100}, {0, 100});
    // One page of lines, one of them twice as long as a line: two pages.
    std::string text = numbered_lines(l.lines_per_page - 1);
    text += std::string(static_cast<std::size_t>(l.characters_per_line) * 2, 'x');
    hardcopy_text("Print", text);
    EXPECT_EQ(lp_calls().size(), 1U) << "the hardcopy only";
    traw_prn_close();
    EXPECT_EQ(lp_calls().size(), 2U);
    if (!poppler()) GTEST_SKIP() << kNoPoppler;
    EXPECT_EQ(pdf_info(job_pdf(1)).pages, 2);
}

}  // namespace
}  // namespace brx::graphics
