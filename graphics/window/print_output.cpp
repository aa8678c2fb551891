// Where printed pages go: the page geometry, print documents recorded page
// by page and written as one PDF, the run file of set_print_file, and the
// hand-off of a document's PDF to lp.
//
// What holds (see graphics/window/internal/printer.h): a document ends on every
// way out; a PDF on disk is always complete (written to a temporary beside
// it and renamed); lp is started with an argument vector, never a shell;
// a PDF that was not printed is kept and named.
#include <cairo-pdf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>

#include "base/message.h"
#include "graphics/window/internal/printer.h"
#include "graphics/window/internal/state.h"
#include "graphics/window/window.h"

// Collects drawing as cairo recordings and turns them into PDF files. A document is opened, page()
// hands out the context to draw in, the drawing code marks the page as drawn, and end() keeps that
// page and delivers the document. With no temporary file of its own and a run file set, its pages
// join the run file, which flush() writes as one PDF; otherwise write_pdf fills the temporary file
// and hand_to_lp passes it on. The run file, destination, time limit and last notice are shared
// through printer_state(). Failures travel as a reason text and are shown by print_notice.
extern char** environ;

namespace brx::graphics {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPointsPerInch = 72.0;

std::string errno_text(int e) { return std::strerror(e); }

// A file descriptor closed at scope end.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    // A copy would close the same number twice, and by then the number may belong to another file.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    [[nodiscard]] int get() const { return fd_; }
    // Close now; the result of close(2) (0 when nothing was open).
    int reset() {
        const int rc = fd_ >= 0 ? ::close(fd_) : 0;
        // Forgetting the number lets write_pdf close early to see the result of close, without the
        // destructor closing again.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// The folder for temporary print files: TMPDIR when absolute, else /tmp.
std::string temp_folder() {
    const char* t = std::getenv("TMPDIR");
    if (t != nullptr && t[0] == '/') return t;
    return "/tmp";
}

// The closure given to cairo for a PDF stream. The callback can only answer with a cairo status,
// so the errno of a failed write is kept here for the message. It must outlive the surface that
// writes through it.
struct StreamSink {
    int fd = -1;
    int error = 0;
};

// Loops because write may take fewer bytes than asked: with 1000 bytes due and 600 taken, the next
// turn writes the remaining 400. An interrupted call is repeated; any other failure stops the
// stream.
cairo_status_t write_to_fd(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<StreamSink*>(closure);
    while (length > 0) {
        const ssize_t n = ::write(sink->fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            sink->error = errno;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

// Millimetres to PDF points of 1/72 inch: 210 mm gives 210 * 72 / 25.4, about 595.3 points.
double paper_points(int mm) { return mm * kPointsPerInch / kMmPerInch; }

// Draw the recorded pages onto SURFACE, one PDF page each.
void replay_pages(cairo_surface_t* surface, const std::vector<RecordedPage>& pages) {
    for (const RecordedPage& p : pages) {
        // The size has to be set before anything is drawn on the page, and it is set for each one
        // because pages of a run file can differ in paper.
        cairo_pdf_surface_set_size(surface, paper_points(p.geometry.paper_width_mm),
                                   paper_points(p.geometry.paper_height_mm));
        ContextPtr cr(cairo_create(surface));
        // Recordings are in paper pixels, the PDF is in points: at 300 dots per inch the scale is
        // 0.24, so 2480 pixels become 595.2 points. A new context for each page keeps the scales
        // from multiplying.
        const double scale = kPointsPerInch / p.geometry.dots_per_inch;
        cairo_scale(cr.get(), scale, scale);
        cairo_set_source_surface(cr.get(), p.recording.get(), 0, 0);
        cairo_paint(cr.get());
        cairo_show_page(cr.get());
    }
}

// The last line of lp's output that says something.
std::string last_line(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    // With trailing blanks and line ends gone, what follows the last newline is the line wanted:
    // "a\nlp: busy \n" gives "lp: busy". Text of blanks alone gives an empty string, which
    // hand_to_lp leaves out of its reason.
    const auto nl = text.rfind('\n');
    return std::string(nl == std::string_view::npos ? text : text.substr(nl + 1));
}

// Read FD into OUT until its writers close it; false when TIME_LIMIT_MS
// passed first.
bool read_until_closed(int fd, int time_limit_ms, std::string& out) {
    // A fixed deadline on the steady clock, so that neither many small reads nor interrupted calls
    // stretch the limit, and a change of the system time does not matter.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(time_limit_ms);
    char buf[512];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return false;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // 0 means that every writer has closed its end. A read error also ends the loop as closed,
        // and the exit status then decides the outcome in hand_to_lp.
        if (n <= 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Page geometry
// ---------------------------------------------------------------------------

PageGeometry page_geometry(int width_mm, int height_mm, int dpi, int orientation_code) {
    // Works out the paper in pixels first, then the drawing area, which has width and height
    // swapped when the drawing is turned. A4 at 300 dots per inch is 210 * 300 / 25.4 = 2480 by
    // 3507 pixels, fractions dropped.
    PageGeometry g;
    // At least 1 for each input, since the size in millimetres is divided by further down and
    // replay_pages divides by the resolution.
    g.paper_width_mm = std::max(width_mm, 1);
    g.paper_height_mm = std::max(height_mm, 1);
    g.dots_per_inch = std::max(dpi, 1);
    // Whole pixels that fit on the paper.
    g.paper_width_px = static_cast<int>(g.paper_width_mm * g.dots_per_inch / kMmPerInch);
    g.paper_height_px = static_cast<int>(g.paper_height_mm * g.dots_per_inch / kMmPerInch);
    // Grows with the resolution and never falls below 1: A4 at 300 dots per inch gives 2480 / 210
    // / 10 * 1.5 = 1.77, cut to 1; at 600 it gives 3.54, cut to 3.
    g.pen_factor = std::max(1, static_cast<int>(static_cast<double>(g.paper_width_px) / g.paper_width_mm / 10.0 * 1.5));
    // A turn happens only when the paper lies the other way from what the code asks: code 1 turns
    // wide paper, code 2 turns tall paper. Square paper is never turned, as both comparisons are
    // strict. A4 upright with code 2 at 300 dots per inch gets orientation -1 and a drawing area
    // of 3507 by 2480.
    const bool wide_paper = g.paper_width_px > g.paper_height_px;
    if (orientation_code == 1 && wide_paper) g.orientation = 1;
    if (orientation_code == 2 && g.paper_height_px > g.paper_width_px) g.orientation = -1;
    const bool turned = g.orientation != 0;
    g.width_px = turned ? g.paper_height_px : g.paper_width_px;
    g.height_px = turned ? g.paper_width_px : g.paper_height_px;
    g.width_mm = turned ? g.paper_height_mm : g.paper_width_mm;
    g.height_mm = turned ? g.paper_width_mm : g.paper_height_mm;
    g.margin_x = g.width_px / g.width_mm;
    g.margin_y = g.height_px / g.height_mm;
    return g;
}

CanvasTransform page_transform(const PageGeometry& g) {
    // Width and height are those of the drawing area, already swapped for a turned page, not those
    // of the paper.
    return CanvasTransform::page(g.orientation, g.width_px, g.height_px, g.margin_x, g.margin_y);
}

int make_fresh_file(std::string& path, std::size_t suffix) {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Finds where the six X start, counted from the end: in "p-XXXXXX.pdf" with suffix 4 that is
    // 12 - 4 - 6 = 2. A path too short, or without the X there, is refused with EINVAL and left
    // unchanged.
    const std::size_t x = path.size() >= suffix + 6 ? path.size() - suffix - 6 : std::string::npos;
    if (x == std::string::npos || path.compare(x, 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = 0; i < 6; ++i) path[x + i] = kLetters[random() % kLetters.size()];
        // O_EXCL makes the open fail on a name already taken, so no existing file is opened or
        // emptied.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a taken name or an interrupted call is worth another draw of letters; other errors,
        // such as a missing folder, would come back each time and go to the caller with errno set.
        if (fd >= 0 || (errno != EEXIST && errno != EINTR)) return fd;
    }
    errno = EEXIST;
    return -1;
}

// ---------------------------------------------------------------------------
// Writing a PDF
// ---------------------------------------------------------------------------

bool write_pdf(const std::string& path, std::string_view title, const std::vector<RecordedPage>& pages,
               std::string& reason) {
    if (pages.empty()) {
        reason = "no page to write";
        return false;
    }
    const std::filesystem::path target(path);
    // The temporary lies in the target's own folder because rename cannot move a file between file
    // systems, and within one it replaces the target in a single step.
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".brx-XXXXXX")).string();
    Fd fd(make_fresh_file(temp, 0));
    if (fd.get() < 0) {
        reason = "cannot create a file beside it: " + errno_text(errno);
        return false;
    }
    StreamSink sink{fd.get(), 0};
    const RecordedPage& first = pages.front();
    SurfacePtr surface(cairo_pdf_surface_create_for_stream(
        write_to_fd, &sink, paper_points(first.geometry.paper_width_mm), paper_points(first.geometry.paper_height_mm)));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, std::string(title).c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "BRENDAX");
    replay_pages(surface.get(), pages);
    // Finishing makes cairo write the rest of the PDF through write_to_fd, so the status and
    // sink.error are final only after it. The surface goes before the descriptor it writes to is
    // closed.
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    surface.reset();
    // The result of close is checked too, since some file systems report a failed write only then.
    const int close_rc = fd.reset();
    if (sink.error != 0 || status != CAIRO_STATUS_SUCCESS || close_rc != 0) {
        // The errno kept by the callback comes first, as it names the cause where cairo's status
        // only says that writing failed.
        reason = sink.error != 0                  ? errno_text(sink.error)
                 : status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status)
                                                  : errno_text(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        reason = errno_text(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The hand-off to lp
// ---------------------------------------------------------------------------

std::string destination_fault(std::string_view destination) {
    // An empty destination passes and means the default printer. Blanks, control characters and
    // '#' are refused; the cast to unsigned keeps bytes above 127 from counting as negative and so
    // as control characters.
    for (const char c : destination) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 127 || c == '#') {
            return "the destination \"" + std::string(destination) + "\" is not a printer name";
        }
    }
    return {};
}

LpResult hand_to_lp(const std::string& destination, std::string_view title, const std::string& file,
                    int time_limit_ms) {
    LpResult result;
    if (std::string fault = destination_fault(destination); !fault.empty()) {
        result.reason = std::move(fault);
        return result;
    }
    std::vector<std::string> args = {"lp"};
    if (!destination.empty()) {
        args.emplace_back("-d");
        args.push_back(destination);
    }
    args.emplace_back("-t");
    args.emplace_back(title);
    args.push_back(file);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not change from here until the
    // process is started.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipe_fds[2];
    // Close-on-exec keeps both pipe ends out of the new process; the copies made by dup2 as its
    // output and error output stay open there.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        result.reason = "lp could not be started: " + errno_text(errno);
        return result;
    }
    Fd read_end(pipe_fds[0]), write_end(pipe_fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 means a new process group numbered like the child's pid, which is what lets the
    // time-out end lp and its children with kill(-pid).
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "lp", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Our own copy of the writing end must be closed before reading, or the pipe would never
    // report its end and each hand-off would run into the time limit.
    write_end.reset();
    if (rc != 0) {
        // posix_spawnp returns its error number instead of setting errno.
        result.reason = rc == ENOENT ? "no lp on PATH" : "lp could not be started: " + errno_text(rc);
        return result;
    }
    // lp says little; take all it says (so it never blocks on a full pipe),
    // until it closes its output or the time limit passes.
    std::string output;
    if (!read_until_closed(read_end.get(), time_limit_ms, output)) {
        ::kill(-pid, SIGKILL);  // lp's own process group: lp and what it started
        int ignored = 0;
        // The killed process is still waited for, so that it does not remain as a zombie.
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {}
        result.reason = "lp did not end within " + std::to_string(time_limit_ms) + " ms";
        return result;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.reason = "lp could not be waited for: " + errno_text(errno);
            return result;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.printed = true;
        return result;
    }
    result.reason = WIFEXITED(status) ? "lp ended with exit status " + std::to_string(WEXITSTATUS(status))
                                      : "lp was ended by signal " + std::to_string(WTERMSIG(status));
    if (const std::string said = last_line(output); !said.empty()) result.reason += ": " + said;
    return result;
}

// ---------------------------------------------------------------------------
// The run file
// ---------------------------------------------------------------------------

PrintRunFile::~PrintRunFile() {
    try {
        flush();
    } catch (...) {  // a destructor never throws; the notice could not be given
    }
}

void PrintRunFile::flush() {
    // The pages stay in the list after writing, so each flush writes all pages gathered so far and
    // replaces the earlier PDF with a longer one.
    if (!dirty || path.empty() || pages.empty()) return;
    // Cleared before the attempt: a failed write gives one notice and is tried again only once
    // another document has added pages.
    dirty = false;
    std::string reason;
    if (!write_pdf(path, kPrintTitle, pages, reason)) {
        print_notice("Printed pictures not written to", path + ": " + reason);
    }
}

// ---------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------

std::unique_ptr<PrintDocument> PrintDocument::open(std::string_view title, std::string_view what,
                                                   const PageGeometry& page, std::string& reason) {
    // Finds out now whether the pages will have a place to go, so that a bad folder is reported
    // before anything is drawn. With a run file the probe is removed again and temp_path_ stays
    // empty, which deliver() takes as one sign that the pages belong to the run file.
    auto doc = std::make_unique<PrintDocument>(title, what, page);
    const std::string& run_path = printer_state().run_file.path;
    if (!run_path.empty()) {
        // The run file is written later; its folder must take a file now.
        const std::filesystem::path target(run_path);
        std::string probe = (target.parent_path() / ("." + target.filename().string() + ".brx-XXXXXX")).string();
        Fd fd(make_fresh_file(probe, 0));
        if (fd.get() < 0) {
            reason = "cannot write " + run_path + ": " + errno_text(errno);
            return nullptr;
        }
        ::unlink(probe.c_str());
        return doc;
    }
    if (!doc->make_print_file(reason)) return nullptr;
    return doc;
}

bool PrintDocument::make_print_file(std::string& reason) {
    std::string temp = temp_folder() + "/brendax-print-XXXXXX.pdf";
    // The suffix of 4 is the length of ".pdf". The file is closed again at once and stays empty,
    // holding its name until write_pdf replaces it by renaming.
    Fd fd(make_fresh_file(temp, 4));
    if (fd.get() < 0) {
        reason = "cannot create " + temp + ": " + errno_text(errno);
        return false;
    }
    temp_path_ = temp;
    return true;
}

PrintDocument::~PrintDocument() {
    try {
        end();
    } catch (...) {  // a destructor never throws; what could be done was done
    }
}

cairo_t* PrintDocument::page() {
    // The recording is made at the first call and handed out again until end_page(). Its extents
    // are the paper's own pixels, not the swapped ones, as any turn is made by the canvas
    // transform.
    if (!open_context_) {
        cairo_rectangle_t extents{0, 0, static_cast<double>(geometry_.paper_width_px),
                                  static_cast<double>(geometry_.paper_height_px)};
        open_page_.reset(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
        open_context_.reset(make_canvas_context(open_page_.get()));
        drawn_ = false;
    }
    return open_context_.get();
}

void PrintDocument::end_page() {
    // The context goes first, so that nothing draws on the recording once it has moved to the page
    // list. A page on which nothing was marked as drawn is dropped.
    open_context_.reset();
    if (open_page_ && drawn_) {
        pages_.push_back(RecordedPage{std::move(open_page_), geometry_});
    }
    open_page_.reset();
    drawn_ = false;
}

void PrintDocument::end() {
    if (ended_) return;
    // Set before the work, so the destructor does not deliver a second time after an explicit
    // end(), even when delivery threw.
    ended_ = true;
    end_page();
    deliver();
}

namespace {

std::string page_count(std::size_t pages) { return std::to_string(pages) + (pages == 1 ? " page" : " pages"); }

}  // namespace

void PrintDocument::deliver() {
    PrinterState& s = printer_state();
    // Counted now, because the list is emptied before the notices that name the count.
    const std::size_t pages = pages_.size();
    // Both conditions matter: a document opened with its own temporary file still goes to lp when
    // a run file was set in the meantime.
    if (temp_path_.empty() && !s.run_file.path.empty()) {
        // The run file takes the pages.
        for (RecordedPage& p : pages_) s.run_file.pages.push_back(std::move(p));
        // Keeps an earlier true, so a document without pages does not cancel a write still owed to
        // others.
        s.run_file.dirty = s.run_file.dirty || !pages_.empty();
        pages_.clear();
        if (pages > 0) print_notice(what_ + " added to the print file", s.run_file.path + ", " + page_count(pages));
        return;
    }
    if (pages_.empty()) {
        // The empty file made at opening would otherwise be left in the temporary folder.
        if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
        return;
    }
    std::string reason;
    if (temp_path_.empty() && !make_print_file(reason)) {
        // The run file was unset while the document was open: to lp then.
        print_notice(what_ + " not printed:", reason);
        return;
    }
    if (!write_pdf(temp_path_, title_, pages_, reason)) {
        ::unlink(temp_path_.c_str());
        print_notice(what_ + " not printed: cannot write", temp_path_ + ": " + reason);
        return;
    }
    // The PDF on disk now holds everything, so the recordings can go before the wait for lp.
    pages_.clear();
    const LpResult lp = hand_to_lp(s.destination, title_, temp_path_, s.lp_time_limit_ms);
    if (lp.printed) {
        ::unlink(temp_path_.c_str());
        print_notice(what_ + " sent to the printer",
                     (s.destination.empty() ? std::string("(the default one)") : s.destination) + ", " +
                         page_count(pages));
        return;
    }
    // The file stays here on purpose, and the notice gives its path with lp's reason so that the
    // user can print it by hand.
    print_notice(what_ + " not printed, kept in", temp_path_ + ": " + lp.reason);
}

void print_notice(std::string_view head, std::string_view value) {
    std::string& notice = printer_state().last_notice;
    // Kept whichever way the notice is shown, so that print_notice_text() can return it; each new
    // notice replaces the one before.
    notice = std::string(head) + " " + std::string(value);
    if (!message_library_initialised()) {
        // Before the message library is set up (or after it closed): on
        // standard error, and in the message window when there is one,
        // where a user of the window reads it.
        std::cerr << notice << '\n';
        static_cast<void>(shell_msgwin_put(notice));  // 0: no message window, nothing more to do
        return;
    }
    // The file name and the reason enter the message as values only.
    MSGPUT(head);
    MSGATX(1, value);
    MSGUSE(1);
}

}  // namespace brx::graphics
