// The GTK 3 backend of the window layer (the module brendax-gtk.so), on X11
// and Wayland. It shows the layer's image surfaces in GTK windows, turns
// GTK's signals into the layer's window event records, and gives the shell
// its text windows (read-only text views with a row of buttons) and modal
// message boxes.
//
// What holds:
//  - one thread: signals are taken only inside next_event (which pumps
//    gtk_main_iteration_do), the clipboard wait and the modal message box;
//    a signal handler only records an event in the queue, it never calls
//    the layer;
//  - a graphics window paints itself from the surface the layer gave last
//    (its backing store); present() only asks GTK to draw that rectangle;
//  - the close box never destroys a graphics window (kCloseRequest); a text
//    window's close box hides it, keeps its frame rectangle and reports
//    kTextClosed: the shell destroys and later re-creates it there. A text
//    window destroyed from outside (another program, a window manager)
//    is reported the same way, its widgets forgotten at once;
//  - GDK's hidden leader window destroyed from outside is let go without
//    a word: nothing of the program lives in it;
//  - on X11 a window destroyed from outside is gone on the server before
//    the program hears of it: the events still queued for it (a focus, a
//    new size) may ask the server about it, and a request made for it
//    meanwhile (a cursor set, a paint and the pixmaps, GCs and pictures
//    made on it) fails. An error naming such a resource, whenever it comes
//    and whoever's error handler is installed then, is the window's end,
//    not the program's (GDK's handler would end the process; x_gone.h),
//    and a frame rectangle read then is not kept. Its widgets
//    are destroyed as the server's word of its end comes, before GDK takes
//    its window down (GTK's clean-up after that complains to GLib of the
//    missing frame clock, and GDK of a window destroyed unexpectedly);
//  - when the X server goes away, Xlib's I/O error is caught (GTK's own
//    handler would end the process): the backend reports kDisplayLost once
//    and from then on answers every call without touching GTK again; when
//    it goes away while GTK dispatches an event (in any of its loops),
//    GTK is left at once, and a message box gives its safe answer
//    (No, OK);
//  - a Yes/No box starts on No;
//  - a paste waits for the owner of the clipboard at most kPasteWaitMs;
//  - a text window never takes the keyboard when it is shown, and what is
//    typed into it goes to the prompt;
//  - a display that cannot be opened is tried again only while a server
//    listens on its socket;
//  - window numbers outside 1..kMaxWindows and text window numbers outside
//    1..kMaxTextWindows are refused (no effect).
//
// The module keeps process-wide words of its own: whether GTK was
// initialised (GTK cannot be initialised twice), whether Xlib reported the
// display lost (Xlib's handlers have no user data).
#include <gtk/gtk.h>
#include <setjmp.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include <sys/stat.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/window/window_backend.h"
#ifdef GDK_WINDOWING_X11
#include "x_gone.h"
#endif

namespace brx::graphics {
namespace {

bool g_gtk_ready = false;
bool g_x_lost = false;

// Further tries of a display open that failed while a server listens on
// the display's socket, and the pause before each (microseconds): under a
// second in all.
constexpr int kDisplayOpenRetries = 5;
constexpr gulong kDisplayOpenPause = 150000;

// The number N of an X display named ":N", ":N.S", "unix:N" or
// "/path/to/socket:N" (a local one); -1 for a display on another host.
int local_display_number(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    if (colon == std::string_view::npos) return -1;
    const std::string_view host = name.substr(0, colon);
    if (!host.empty() && host != "unix" && host.front() != '/') return -1;
    int n = 0;
    std::size_t at = colon + 1;
    if (at >= name.size() || name[at] < '0' || name[at] > '9') return -1;
    for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && n < 100000; ++at) n = n * 10 + (name[at] - '0');
    return n;
}

// A server listens on the local X display NAME: its socket is in the
// file system, or in the abstract name space (as /proc/net/unix lists
// it). Looked at without connecting: a connection that leaves at once
// makes a bare server reset, which is the very moment a start must not
// meet. A display on another host, or a Wayland one, counts as not
// listening (a refused connection there is final).
bool display_listening(std::string_view name) {
    const int n = local_display_number(name);
    if (n < 0) return false;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
    std::ifstream sockets("/proc/net/unix");
    const std::string abstract = " @" + path;
    for (std::string line; std::getline(sockets, line);) {
        if (line.size() >= abstract.size() && line.compare(line.size() - abstract.size(), abstract.size(), abstract) == 0)
            return true;
    }
    return false;
}

// Armed while the backend pumps GTK (next_event, the modal message box,
// the clipboard wait, the last events taken at its end). A connection that breaks while GTK dispatches an
// event must not return into GTK: GDK takes the failed replies of the dead
// connection for data and may free what it never got (seen as a crash when
// a window manager was sending events), and a nested loop (a modal box)
// would go on polling the dead connection for ever. Xlib's exit handler
// jumps back to the pump instead, and GTK is never entered again.
sigjmp_buf g_pump_exit;
volatile sig_atomic_t g_pumping = 0;

// Runs STEP (DATA), which pumps GTK, with the exit handler armed: back here
// at once when the connection breaks meanwhile. Not inlined: the callers'
// variables live outside the frame the jump returns to.
[[gnu::noinline]] void pump_guarded(void (*step)(void*), void* data) {
    if (sigsetjmp(g_pump_exit, 0) == 0) {
        g_pumping = 1;
        step(data);
    }
    g_pumping = 0;
}
template <class Step>
void pump_guarded(Step& step) {
    pump_guarded([](void* d) { (*static_cast<Step*>(d))(); }, &step);
}

#ifdef GDK_WINDOWING_X11
// Xlib calls this when the connection breaks; returning (with the exit
// handler below) leaves the display marked dead instead of ending the
// process as GTK's handler does.
int on_x_io_error(Display*) {
    g_x_lost = true;
    return 0;
}
void on_x_io_exit(Display*, void*) {
    g_x_lost = true;
    if (g_pumping != 0) {
        g_pumping = 0;
        siglongjmp(g_pump_exit, 1);
    }
}
#endif

bool is_utf8(std::string_view text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) != FALSE;
}

// TEXT as UTF-8 for GTK: kept when it is UTF-8 already, else read as
// Latin-1 (the program's own one-byte texts).
std::string utf8(std::string_view text) {
    if (is_utf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// A text window's TEXT for GTK, line by line as utf8() takes a text: a line
// of Latin-1 beside UTF-8 ones is read as Latin-1, whatever came before.
std::string utf8_lines(std::string_view text) {
    if (is_utf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out += utf8(text.substr(at, end - at));
        if (end < text.size()) out += '\n';
        at = end + 1;
    }
    return out;
}

// Key codes of the layer for the keys that give no character (33..47).
int other_key_code(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return 33;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return 34;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: return 35;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: return 36;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return 37;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return 38;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return 39;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return 40;
    case GDK_KEY_Select: return 41;
    case GDK_KEY_Print: return 42;
    case GDK_KEY_Execute: return 43;
    case GDK_KEY_3270_PrintScreen: return 44;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert: return 45;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return 46;
    case GDK_KEY_Help: return 47;
    default: return 0;
    }
}

int modifier_bits(guint state) {
    int bits = 0;
    if ((state & GDK_SHIFT_MASK) != 0) bits |= 1;
    if ((state & GDK_LOCK_MASK) != 0) bits |= 2;
    if ((state & GDK_CONTROL_MASK) != 0) bits |= 4;
    if ((state & GDK_MOD1_MASK) != 0) bits |= 8;
    return bits;
}

// The character a key gives (its code point, control codes as typed), 0
// for none.
int character_code(const GdkEventKey& key) {
    switch (key.keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return 13;
    case GDK_KEY_BackSpace: return 8;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return 9;
    case GDK_KEY_Escape: return 27;
    default: break;
    }
    const guint32 code = gdk_keyval_to_unicode(key.keyval);
    if (code == 0) return 0;
    if ((key.state & GDK_CONTROL_MASK) != 0) {
        if ((code >= 'a' && code <= 'z') || (code >= '@' && code <= '_')) return static_cast<int>(code & 0x1f);
        if (code == '?') return 127;
    }
    return static_cast<int>(code);
}

// The cursor of each shape of the layer's table, by CSS name (GDK finds the
// theme's or the X cursor font's picture).
constexpr std::array<const char*, 17> kCursorNames = {
    "default",   "crosshair", "crosshair", "sb_up_arrow", "crosshair",   "wait", "not-allowed", "nesw-resize", "text",
    "crosshair", "help",      "progress",  "nesw-resize", "nwse-resize", "move", "ns-resize",   "ew-resize"};

class GtkBackend;

struct GraphicsWindow {
    GtkBackend* owner = nullptr;
    int n = 0;
    GtkWidget* top = nullptr;
    GtkWidget* area = nullptr;
    cairo_surface_t* surface = nullptr;
    int width = 0, height = 0;  // client size as last allocated
    int cursor = 0;
    std::int64_t handle = 0;
    bool destroying = false;  // destroy_window runs: no kDestroyed
};

struct ButtonTag {
    GtkBackend* owner;
    int t;
    int position;
};

struct TextView {
    GtkBackend* owner = nullptr;
    int t = 0;
    GtkWidget* top = nullptr;
    GtkWidget* view = nullptr;
    GtkTextBuffer* buffer = nullptr;
    std::array<int, 4> frame{10, 10, 10, 10};  // kept when the user closed it
    bool closed = false;
    // The contents as the shell gave them, line for line what the buffer
    // shows: a selection is turned back into positions of this text.
    std::string given;
    int moving = 0;            // stale sizes still to ignore after a text_move
    GtkWidget* row = nullptr;  // the button row, or null
    int line_height = 16;
    std::vector<std::unique_ptr<ButtonTag>> tags;  // the buttons' signal data, alive as long as the window
    bool destroying = false;  // text_destroy runs: not a destruction from outside
    unsigned long xid = 0;    // the X window of TOP, where there is one
    bool gone = false;        // the X server no longer has it (known once asked)
};

class GtkBackend final : public WindowBackend {
public:
    GtkBackend();
    ~GtkBackend() override;
    GtkBackend(const GtkBackend&) = delete;
    GtkBackend& operator=(const GtkBackend&) = delete;

    [[nodiscard]] std::string_view name() const override { return "gtk"; }
    [[nodiscard]] ScreenInfo screen() override;
    [[nodiscard]] bool create_window(int n, const WindowSpec& spec) override;
    void destroy_window(int n) override;
    void set_surface(int n, cairo_surface_t* surface) override;
    void present(int n, int x, int y, int width, int height) override;
    void show(int n, bool visible, bool minimise) override;
    void raise(int n) override;
    void move(int n, int x, int y) override;
    void resize(int n, int width, int height) override;
    void set_title(int n, std::string_view title) override;
    void client_size(int n, int& width, int& height) override;
    void set_cursor(int n, int shape) override;
    void capture_pointer(int n, bool on) override;
    [[nodiscard]] std::int64_t native_handle(int n) override;
    void scroll(int n, int dy) override;
    [[nodiscard]] bool next_event(bool wait, WindowEventRecord& event) override;
    [[nodiscard]] std::optional<std::string> clipboard_text() override;
    [[nodiscard]] bool clipboard_unanswered() override { return clipboard_unanswered_; }
    void beep() override;
    [[nodiscard]] int message_box(int kind, std::string_view caption, std::string_view text,
                                  BoxButtons buttons) override;
    [[nodiscard]] bool display_gone() override { return lost(); }
    [[nodiscard]] bool text_create(int t, const TextWindowSpec& spec) override;
    void text_destroy(int t) override;
    void text_set_title(int t, std::string_view title) override;
    void text_set_contents(int t, std::string_view text) override;
    void text_append(int t, std::string_view text, int drop_lines) override;
    void text_show(int t) override;
    void text_frame(int t, int& left, int& top, int& right, int& bottom) override;
    void text_move(int t, int left, int top, int width, int height) override;
    void text_selection(int t, int& start, int& end) override;
    void text_cell(int& width, int& height) override;

    void push(const WindowEventRecord& event) { queue_.push_back(event); }
    // The display went away: report it once, and touch GTK no more.
    [[nodiscard]] bool lost() {
        if (g_x_lost && !lost_) {
            lost_ = true;
            WindowEventRecord e;
            e.kind = EventKind::kDisplayLost;
            queue_.push_back(e);
        }
        return lost_;
    }
    void mark_lost() {
        g_x_lost = true;
        (void)lost();
    }
    GraphicsWindow* window(int n) {
        return n >= 1 && n <= kMaxWindows && !lost() ? windows_[static_cast<std::size_t>(n)].get() : nullptr;
    }
    // Text window T while its widgets exist.
    TextView* text(int t) {
        TextView* v = text_record(t);
        return v != nullptr && v->top != nullptr ? v : nullptr;
    }
    // Its record, also after its widgets were destroyed from outside (the
    // frame rectangle is still there to be taken).
    TextView* text_record(int t) {
        return t >= 1 && t <= kMaxTextWindows && !lost() ? texts_[static_cast<std::size_t>(t)].get() : nullptr;
    }
    void gone(int n) { windows_[static_cast<std::size_t>(n)].reset(); }
    void key(int n, const GdkEventKey& key);
    // KEY as typed into the first graphics window on the screen (where the
    // prompt is); false when there is none.
    bool key_to_prompt(const GdkEventKey& key) {
        for (int n = 1; n <= kMaxWindows; ++n) {
            GraphicsWindow* w = window(n);
            if (w != nullptr && gtk_widget_get_visible(w->top)) {
                this->key(n, key);
                return true;
            }
        }
        return false;
    }

private:
    void connect_window(GraphicsWindow& w);
    void connect_text(TextView& v, const TextWindowSpec& spec, GtkWidget* box);

    std::array<std::unique_ptr<GraphicsWindow>, kMaxWindows + 1> windows_;
    std::array<std::unique_ptr<TextView>, kMaxTextWindows + 1> texts_;
    std::deque<WindowEventRecord> queue_;
    std::int64_t next_handle_ = 1;
    bool lost_ = false;
    bool clipboard_unanswered_ = false;
    gulong closed_id_ = 0;
};

WindowEventRecord record(EventKind kind, int window, int value = 0) {
    WindowEventRecord e;
    e.kind = kind;
    e.window = window;
    e.value = value;
    return e;
}

// --- signal handlers of graphics windows ---

// Every draw paints the window from the image the layer composed for it
// (white where the image does not reach, while a new size is on its way),
// a straight copy of its pixels in the part GTK asks for.
gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto* w = static_cast<GraphicsWindow*>(data);
    const int sw = w->surface != nullptr ? cairo_image_surface_get_width(w->surface) : 0;
    const int sh = w->surface != nullptr ? cairo_image_surface_get_height(w->surface) : 0;
    if (sw < gtk_widget_get_allocated_width(widget) || sh < gtk_widget_get_allocated_height(widget)) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    if (w->surface != nullptr) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, w->surface, 0, 0);
        cairo_rectangle(cr, 0, 0, sw, sh);
        cairo_fill(cr);
    }
    return TRUE;
}

void on_size_allocate(GtkWidget*, GdkRectangle* box, gpointer data) {
    auto* w = static_cast<GraphicsWindow*>(data);
    if (box->width == w->width && box->height == w->height) return;
    w->width = box->width;
    w->height = box->height;
    WindowEventRecord e = record(EventKind::kResize, w->n);
    e.width = box->width;
    e.height = box->height;
    w->owner->push(e);
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<GraphicsWindow*>(data);
    w->owner->push(record(EventKind::kExpose, w->n));
    if (w->cursor != 0) w->owner->set_cursor(w->n, w->cursor);
    return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<GraphicsWindow*>(data);
    w->owner->push(record(EventKind::kCloseRequest, w->n));
    return TRUE;  // the owner decides when the window goes
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<GraphicsWindow*>(data);
    if (w->destroying) return;
    GtkBackend* owner = w->owner;
    const int n = w->n;
    owner->push(record(EventKind::kDestroyed, n));
    owner->gone(n);
}

gboolean on_key(GtkWidget*, GdkEventKey* key, gpointer data) {
    auto* w = static_cast<GraphicsWindow*>(data);
    w->owner->key(w->n, *key);
    return TRUE;
}

int button_of(guint button) { return button == 1 ? 1 : button == 3 ? 2 : 0; }

gboolean on_button(GtkWidget*, GdkEventButton* b, gpointer data) {
    auto* w = static_cast<GraphicsWindow*>(data);
    const int button = button_of(b->button);
    if (button == 0 || (b->type != GDK_BUTTON_PRESS && b->type != GDK_BUTTON_RELEASE)) return TRUE;
    WindowEventRecord e = record(b->type == GDK_BUTTON_PRESS ? EventKind::kPress : EventKind::kRelease, w->n, button);
    e.x = static_cast<int>(b->x);
    e.y = static_cast<int>(b->y);
    e.modifiers = modifier_bits(b->state);
    w->owner->push(e);
    return TRUE;
}

gboolean on_motion(GtkWidget*, GdkEventMotion* m, gpointer data) {
    auto* w = static_cast<GraphicsWindow*>(data);
    int buttons = 0;
    if ((m->state & GDK_BUTTON1_MASK) != 0) buttons |= 1;
    if ((m->state & GDK_BUTTON3_MASK) != 0) buttons |= 2;
    WindowEventRecord e = record(EventKind::kMotion, w->n, buttons);
    e.x = static_cast<int>(m->x);
    e.y = static_cast<int>(m->y);
    e.modifiers = modifier_bits(m->state);
    w->owner->push(e);
    return TRUE;
}

// --- signal handlers of text windows ---

void on_text_button(GtkButton*, gpointer data) {
    auto* tag = static_cast<ButtonTag*>(data);
    tag->owner->push(record(EventKind::kTextButton, tag->t, tag->position));
}

// Destroyed from outside (another program, a window manager): the widgets
// are gone and nothing may touch them; the record keeps its frame
// rectangle, and the shell hears of it as of a close (it makes the window
// anew there when the next line comes).
void on_text_destroy(GtkWidget*, gpointer data) {
    auto* v = static_cast<TextView*>(data);
    if (v->destroying) return;
    v->top = nullptr;
    v->view = nullptr;
    v->buffer = nullptr;
    v->row = nullptr;
    v->closed = true;
    v->owner->push(record(EventKind::kTextClosed, v->t));
}

gboolean on_text_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* v = static_cast<TextView*>(data);
    v->closed = true;
    gtk_widget_hide(v->top);
    v->owner->push(record(EventKind::kTextClosed, v->t));
    return TRUE;
}

// New text shows its last lines: the view follows the end of its range.
void on_text_range(GtkAdjustment* range, gpointer) {
    gtk_adjustment_set_value(range, gtk_adjustment_get_upper(range) - gtk_adjustment_get_page_size(range));
}

// The button row stands below the text only while at least four lines of
// text still fit above it in a window HEIGHT high; a smaller window is all
// text. Decided when the window system gives the size, before the layout.
void place_button_row(TextView& v, int height) {
    if (v.row == nullptr) return;
    int row_height = 0;
    gtk_widget_get_preferred_height(v.row, &row_height, nullptr);
    const bool fits = height >= 4 * v.line_height + row_height;
    if (fits != static_cast<bool>(gtk_widget_get_visible(v.row))) gtk_widget_set_visible(v.row, fits);
}

// Shift+Esc is the abort key in every window of the program. What is
// typed into a text window goes to the prompt (its text is read-only:
// keys there would be lost); keys with Ctrl or Alt stay with the text
// (copy, select all).
gboolean on_text_key(GtkWidget*, GdkEventKey* key, gpointer data) {
    auto* v = static_cast<TextView*>(data);
    if (key->keyval == GDK_KEY_Escape && (key->state & GDK_SHIFT_MASK) != 0) {
        WindowEventRecord e = record(EventKind::kHotKey, 0, 27);
        e.modifiers = modifier_bits(key->state);
        v->owner->push(e);
        return TRUE;
    }
    if ((key->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0 || character_code(*key) == 0) return FALSE;
    return v->owner->key_to_prompt(*key) ? TRUE : FALSE;
}

// Text window V is still on the X server (always, elsewhere).
bool on_server(TextView& v) {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (!v.gone && v.xid != 0 && GDK_IS_X11_DISPLAY(display)) {
        XWindowAttributes attributes;
        gdk_x11_display_error_trap_push(display);
        v.gone = XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), v.xid, &attributes) == 0;
        gdk_x11_display_error_trap_pop_ignored(display);
    }
#endif
    return !v.gone;
}

// The frame rectangle follows the window system's word.
gboolean on_text_configure(GtkWidget* widget, GdkEventConfigure* c, gpointer data) {
    auto* v = static_cast<TextView*>(data);
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    // A window already destroyed on the server has no frame to ask for
    // (GDK then answers with its place in the frame, or nothing): the frame
    // it had stays. Asked after the position, the server answers for the
    // window as it was when the position was read.
    if (!on_server(*v)) return FALSE;
    place_button_row(*v, c->height);
    // Sizes from before the last move are stale; the move's own one confirms it.
    const bool asked = c->width == v->frame[2] - v->frame[0] && c->height == v->frame[3] - v->frame[1];
    if (v->moving > 0 && !asked) {
        --v->moving;  // a window system that gives another size has the last word
        return FALSE;
    }
    v->moving = 0;
    v->frame = {x, y, x + c->width, y + c->height};
    return FALSE;
}

void on_display_closed(GdkDisplay*, gboolean, gpointer data) { static_cast<GtkBackend*>(data)->mark_lost(); }

#ifdef GDK_WINDOWING_X11
// Every X event passes here before GDK takes it. The end of a top-level
// window of the program that nobody here destroyed: its widget is
// destroyed now, while GDK still has the window (its destroy handler
// reports it); the server refuses the destroy GTK asks for, as the window
// is gone already.
GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer) {
    const auto* x = static_cast<const XEvent*>(native);
    if (x->type != DestroyNotify || x->xdestroywindow.event != x->xdestroywindow.window) return GDK_FILTER_CONTINUE;
    GdkDisplay* display = gdk_display_get_default();
    // GDK's hidden leader of the program's windows (the client leader the
    // window manager groups them by) holds nothing and is never drawn in:
    // its end is nobody's business. GDK keeps it as it was, so what still
    // names it is answered by the server's refusal, which is let pass
    // (x_gone.h).
    GdkWindow* leader = gdk_display_get_default_group(display);
    if (leader != nullptr && GDK_WINDOW_XID(leader) == x->xdestroywindow.window) return GDK_FILTER_REMOVE;
    GdkWindow* window = gdk_x11_window_lookup_for_display(display, x->xdestroywindow.window);
    if (window == nullptr || gdk_window_is_destroyed(window) || gdk_window_get_toplevel(window) != window ||
        GDK_WINDOW_XID(window) != x->xdestroywindow.window) {
        return GDK_FILTER_CONTINUE;
    }
    gpointer widget = nullptr;
    gdk_window_get_user_data(window, &widget);
    if (widget == nullptr || !GTK_IS_WINDOW(widget)) return GDK_FILTER_CONTINUE;
    gdk_x11_display_error_trap_push(display);
    gtk_widget_destroy(GTK_WIDGET(widget));
    gdk_x11_display_error_trap_pop_ignored(display);
    return GDK_FILTER_CONTINUE;
}
#endif

// --- the backend ---

GtkBackend::GtkBackend() {
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr) closed_id_ = g_signal_connect(display, "closed", G_CALLBACK(on_display_closed), this);
#ifdef GDK_WINDOWING_X11
    if (display != nullptr && GDK_IS_X11_DISPLAY(display)) gdk_window_add_filter(nullptr, on_x_event, nullptr);
#endif
}

GtkBackend::~GtkBackend() {
    if (lost()) return;  // GTK's objects cannot be touched any more
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) gdk_window_remove_filter(nullptr, on_x_event, nullptr);
#endif
    for (int n = 1; n <= kMaxWindows; ++n) destroy_window(n);
    for (int t = 1; t <= kMaxTextWindows; ++t) text_destroy(t);
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && closed_id_ != 0) g_signal_handler_disconnect(display, closed_id_);
    auto drain = [&] {
        while (gtk_events_pending() && !lost()) gtk_main_iteration_do(FALSE);
    };
    pump_guarded(drain);
}

ScreenInfo GtkBackend::screen() {
    ScreenInfo info;
    if (lost()) return info;
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
    if (monitor == nullptr && display != nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return info;
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    info.width = geometry.width;
    info.height = geometry.height;
    GdkRectangle work{};
    gdk_monitor_get_workarea(monitor, &work);
    if (work.width > 0 && work.height > 0) {
        info.work_x = work.x;
        info.work_y = work.y;
        info.work_width = work.width;
        info.work_height = work.height;
    }
    const int mm = gdk_monitor_get_width_mm(monitor);
    info.width_mm = mm > 0 ? mm : geometry.width * 254 / 960;  // 96 dots per inch when unknown
    GdkScreen* screen = gdk_display_get_default_screen(display);
    GdkVisual* visual = screen != nullptr ? gdk_screen_get_system_visual(screen) : nullptr;
    if (visual != nullptr) info.bits_per_pixel = gdk_visual_get_depth(visual);
    return info;
}

void GtkBackend::connect_window(GraphicsWindow& w) {
    gtk_widget_add_events(w.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_KEY_PRESS_MASK | GDK_STRUCTURE_MASK);
    gtk_widget_set_can_focus(w.area, TRUE);
    g_signal_connect(w.area, "draw", G_CALLBACK(on_draw), &w);
    g_signal_connect(w.area, "size-allocate", G_CALLBACK(on_size_allocate), &w);
    g_signal_connect(w.area, "button-press-event", G_CALLBACK(on_button), &w);
    g_signal_connect(w.area, "button-release-event", G_CALLBACK(on_button), &w);
    g_signal_connect(w.area, "motion-notify-event", G_CALLBACK(on_motion), &w);
    g_signal_connect(w.top, "key-press-event", G_CALLBACK(on_key), &w);
    g_signal_connect(w.top, "map-event", G_CALLBACK(on_map), &w);
    g_signal_connect(w.top, "delete-event", G_CALLBACK(on_delete), &w);
    g_signal_connect(w.top, "destroy", G_CALLBACK(on_destroy), &w);
}

bool GtkBackend::create_window(int n, const WindowSpec& spec) {
    if (n < 1 || n > kMaxWindows || lost()) return false;
    if (windows_[static_cast<std::size_t>(n)]) destroy_window(n);
    auto w = std::make_unique<GraphicsWindow>();
    w->owner = this;
    w->n = n;
    w->width = spec.width;
    w->height = spec.height;
    w->top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w->top), utf8(spec.title).c_str());
    gtk_window_set_default_size(GTK_WINDOW(w->top), spec.width, spec.height);
    // Every window here is a top-level one (GTK windows cannot be put
    // inside a foreign window); the layer draws its child windows itself.
    gtk_window_move(GTK_WINDOW(w->top), spec.x, spec.y);
    w->area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(w->top), w->area);
    connect_window(*w);
    gtk_widget_realize(w->top);
#ifdef GDK_WINDOWING_X11
    GdkWindow* gdk = gtk_widget_get_window(w->top);
    if (gdk != nullptr && GDK_IS_X11_WINDOW(gdk)) w->handle = static_cast<std::int64_t>(GDK_WINDOW_XID(gdk));
#endif
    if (w->handle == 0) w->handle = next_handle_++;
    if (!spec.hidden) {
        gtk_widget_show_all(w->top);
        gtk_widget_grab_focus(w->area);
    } else {
        gtk_widget_show(w->area);
    }
    windows_[static_cast<std::size_t>(n)] = std::move(w);
    return true;
}

void GtkBackend::destroy_window(int n) {
    GraphicsWindow* w = window(n);
    if (w == nullptr) return;
    w->destroying = true;
    gtk_widget_destroy(w->top);
    gone(n);
}

void GtkBackend::set_surface(int n, cairo_surface_t* surface) {
    if (GraphicsWindow* w = window(n)) {
        w->surface = surface;
        gtk_widget_queue_draw(w->area);
    }
}

void GtkBackend::present(int n, int x, int y, int width, int height) {
    if (GraphicsWindow* w = window(n)) gtk_widget_queue_draw_area(w->area, x, y, width, height);
}

void GtkBackend::show(int n, bool visible, bool minimise) {
    GraphicsWindow* w = window(n);
    if (w == nullptr) return;
    if (visible) {
        gtk_widget_show_all(w->top);
        gtk_window_deiconify(GTK_WINDOW(w->top));
    } else if (minimise) {
        gtk_window_iconify(GTK_WINDOW(w->top));
    } else {
        gtk_widget_hide(w->top);
    }
}

void GtkBackend::raise(int n) {
    if (GraphicsWindow* w = window(n)) gtk_window_present(GTK_WINDOW(w->top));
}

void GtkBackend::move(int n, int x, int y) {
    if (GraphicsWindow* w = window(n)) gtk_window_move(GTK_WINDOW(w->top), x, y);
}

void GtkBackend::resize(int n, int width, int height) {
    if (GraphicsWindow* w = window(n))
        gtk_window_resize(GTK_WINDOW(w->top), width > 0 ? width : 1, height > 0 ? height : 1);
}

void GtkBackend::set_title(int n, std::string_view title) {
    if (GraphicsWindow* w = window(n)) gtk_window_set_title(GTK_WINDOW(w->top), utf8(title).c_str());
}

void GtkBackend::client_size(int n, int& width, int& height) {
    if (GraphicsWindow* w = window(n)) {
        width = w->width;
        height = w->height;
    }
}

void GtkBackend::set_cursor(int n, int shape) {
    GraphicsWindow* w = window(n);
    if (w == nullptr || shape < 0 || shape >= static_cast<int>(kCursorNames.size())) return;
    w->cursor = shape;
    GdkWindow* gdk = gtk_widget_get_window(w->area);
    if (gdk == nullptr) return;  // set when the window is mapped
    GdkDisplay* display = gdk_window_get_display(gdk);
    GdkCursor* cursor = gdk_cursor_new_from_name(display, kCursorNames[static_cast<std::size_t>(shape)]);
    if (cursor == nullptr) cursor = gdk_cursor_new_from_name(display, "default");
    gdk_window_set_cursor(gdk, cursor);
    if (cursor != nullptr) g_object_unref(cursor);
}

void GtkBackend::capture_pointer(int n, bool on) {
    GraphicsWindow* w = window(n);
    if (w == nullptr) return;
    GdkWindow* gdk = gtk_widget_get_window(w->area);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (gdk == nullptr || seat == nullptr) return;
    if (on) {
        // A refused grab leaves the pointer free: the layer clamps positions.
        (void)gdk_seat_grab(seat, gdk, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr, nullptr, nullptr);
    } else {
        gdk_seat_ungrab(seat);
    }
}

std::int64_t GtkBackend::native_handle(int n) {
    GraphicsWindow* w = window(n);
    return w != nullptr ? w->handle : 0;
}

void GtkBackend::scroll(int n, int) {
    // The layer has moved the surface's pixels already: show them all.
    if (GraphicsWindow* w = window(n)) gtk_widget_queue_draw(w->area);
}

void GtkBackend::key(int n, const GdkEventKey& key) {
    const int modifiers = modifier_bits(key.state);
    WindowEventRecord e = record(EventKind::kNone, n);
    e.modifiers = modifiers;
    const bool ctrl = (key.state & GDK_CONTROL_MASK) != 0;
    if (key.keyval == GDK_KEY_Escape && (key.state & GDK_SHIFT_MASK) != 0) {
        e.kind = EventKind::kHotKey;
        e.value = 27;
    } else if (ctrl && (key.keyval == GDK_KEY_v || key.keyval == GDK_KEY_V)) {
        e.kind = EventKind::kPaste;
    } else if (key.keyval >= GDK_KEY_F1 && key.keyval <= GDK_KEY_F16) {
        e.kind = EventKind::kFunctionKey;
        e.value = static_cast<int>(key.keyval - GDK_KEY_F1) + 1;
    } else if (const int other = other_key_code(key.keyval); other != 0) {
        e.kind = EventKind::kOtherKey;
        e.value = other;
    } else if (const int c = character_code(key); c != 0) {
        e.kind = EventKind::kCharacter;
        e.value = c;
    } else {
        return;
    }
    push(e);
}

bool GtkBackend::next_event(bool wait, WindowEventRecord& event) {
    if (!lost()) {
        // Back here from Xlib's exit handler when the connection breaks
        // while GTK dispatches: lost() then says so.
        auto pump = [&] {
            while (gtk_events_pending() && !lost()) gtk_main_iteration_do(FALSE);
            while (wait && queue_.empty() && !lost()) gtk_main_iteration_do(TRUE);
        };
        pump_guarded(pump);
        (void)lost();
    }
    if (queue_.empty()) return false;
    event = queue_.front();
    queue_.pop_front();
    return true;
}

// A request for the clipboard's text: GTK answers it exactly once, when
// the owner answers or GTK gives up on it, which may be long after the
// paste stopped waiting. The requests live in a list of the process (never
// freed under GTK's feet); one whose paste stopped waiting is taken off
// when its answer comes.
struct ClipboardRequest {
    bool answered = false;
    bool waited_for = true;
    bool bound = false;  // the paste's time is up
    std::optional<std::string> text;
};
std::list<ClipboardRequest> g_clipboard_requests;

void on_clipboard_text(GtkClipboard*, const gchar* text, gpointer data) {
    auto* request = static_cast<ClipboardRequest*>(data);
    if (!request->waited_for) {
        g_clipboard_requests.remove_if([&](const ClipboardRequest& r) { return &r == request; });
        return;
    }
    request->answered = true;
    if (text != nullptr) request->text = std::string(text);
}

gboolean on_clipboard_bound(gpointer data) {
    static_cast<ClipboardRequest*>(data)->bound = true;
    return G_SOURCE_REMOVE;
}

// The text is asked for and the events pumped (recorded as always: keys
// and picks that come meanwhile are taken afterwards) until the answer
// comes or kPasteWaitMs have passed: an owner that does not answer never
// holds the dialogue.
std::optional<std::string> GtkBackend::clipboard_text() {
    clipboard_unanswered_ = false;
    if (lost()) return std::nullopt;
    ClipboardRequest& request = g_clipboard_requests.emplace_back();
    const guint timer = g_timeout_add(kPasteWaitMs, on_clipboard_bound, &request);
    auto wait = [&] {
        gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_clipboard_text, &request);
        while (!request.answered && !request.bound && !lost()) gtk_main_iteration_do(TRUE);
    };
    pump_guarded(wait);
    // Lost: GTK's objects are touched no more, and the request stays.
    if (lost()) return std::nullopt;
    if (!request.bound) g_source_remove(timer);
    if (!request.answered) {
        request.waited_for = false;  // its answer, when it comes, takes it off
        clipboard_unanswered_ = true;
        return std::nullopt;
    }
    std::optional<std::string> text = std::move(request.text);
    g_clipboard_requests.remove_if([&](const ClipboardRequest& r) { return &r == &request; });
    return text;
}

void GtkBackend::beep() {
    if (!lost()) gdk_display_beep(gdk_display_get_default());
}

// The answer of a message box, written by its signals.
struct BoxAnswer {
    gint response = GTK_RESPONSE_NONE;
    bool done = false;
    bool destroyed = false;  // by another program or the window manager
};

void on_box_response(GtkDialog*, gint response, gpointer data) {
    auto* a = static_cast<BoxAnswer*>(data);
    a->response = response;
    a->done = true;
}

void on_box_destroy(GtkWidget*, gpointer data) {
    auto* a = static_cast<BoxAnswer*>(data);
    a->done = true;
    a->destroyed = true;
}

// The box runs its own loop until it is answered, closed or destroyed, or
// the display goes (then the loop is left at once and the safe answer
// given: No, OK). A Yes/No box starts on No: Enter alone never says Yes.
int GtkBackend::message_box(int kind, std::string_view caption, std::string_view text, BoxButtons buttons) {
    const bool yes_no = buttons == BoxButtons::kYesNo;
    const int safe = yes_no ? kBoxNo : kBoxOk;
    if (lost()) return safe;
    GtkMessageType type = GTK_MESSAGE_ERROR;
    switch (kind) {
    case 100: type = GTK_MESSAGE_INFO; break;
    case 101: type = GTK_MESSAGE_WARNING; break;
    case 110: type = GTK_MESSAGE_QUESTION; break;
    default: break;
    }
    if (yes_no) type = GTK_MESSAGE_QUESTION;
    const std::string body = utf8(text);
    // Over a window of the program when there is one (GTK wants a parent).
    GtkWindow* parent = nullptr;
    for (const auto& w : windows_) {
        if (w && parent == nullptr && gtk_widget_get_visible(w->top)) parent = GTK_WINDOW(w->top);
    }
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type,
                                               yes_no ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", body.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), utf8(caption).c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    const gint first = yes_no ? GTK_RESPONSE_NO : GTK_RESPONSE_OK;
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), first);
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), first))
        gtk_widget_grab_focus(button);
    BoxAnswer answer;
    g_signal_connect(dialog, "response", G_CALLBACK(on_box_response), &answer);
    const gulong destroy_id = g_signal_connect(dialog, "destroy", G_CALLBACK(on_box_destroy), &answer);
    gtk_widget_show(dialog);
    auto run = [&] {
        while (!answer.done && !lost()) gtk_main_iteration_do(TRUE);
    };
    pump_guarded(run);
    if (lost()) return safe;  // GTK's objects cannot be touched any more
    if (!answer.destroyed) {
        g_signal_handler_disconnect(dialog, destroy_id);
        gtk_widget_destroy(dialog);
    }
    if (!yes_no) return kBoxOk;
    return answer.response == GTK_RESPONSE_YES ? kBoxYes : kBoxNo;
}

// --- text windows ---

void GtkBackend::connect_text(TextView& v, const TextWindowSpec& spec, GtkWidget* box) {
    const std::size_t count = std::min<std::size_t>(spec.button_labels.size(), 10);
    if (count == 0) return;
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_container_set_border_width(GTK_CONTAINER(row), 4);
    for (std::size_t i = 0; i < count; ++i) {
        GtkWidget* button = gtk_button_new_with_label(utf8(spec.button_labels[i]).c_str());
        if (i < spec.button_tooltips.size() && !spec.button_tooltips[i].empty()) {
            gtk_widget_set_tooltip_text(button, utf8(spec.button_tooltips[i]).c_str());
        }
        v.tags.push_back(std::make_unique<ButtonTag>(ButtonTag{this, v.t, static_cast<int>(i)}));
        g_signal_connect(button, "clicked", G_CALLBACK(on_text_button), v.tags.back().get());
        gtk_box_pack_start(GTK_BOX(row), button, FALSE, FALSE, 0);
    }
    gtk_box_pack_end(GTK_BOX(box), row, FALSE, FALSE, 0);
    v.row = row;
}

bool GtkBackend::text_create(int t, const TextWindowSpec& spec) {
    if (t < 1 || t > kMaxTextWindows || lost()) return false;
    text_destroy(t);
    auto v = std::make_unique<TextView>();
    v->owner = this;
    v->t = t;
    v->top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(v->top), utf8(spec.title).c_str());
    // Shown (again, after the user closed it) it leaves the keyboard where
    // it is: with the prompt the user types at.
    gtk_window_set_focus_on_map(GTK_WINDOW(v->top), FALSE);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    // Plain scroll bars, without the fading ones' animation: a window
    // destroyed from outside takes its frame clock with it, and an
    // animation still running would then complain to GLib.
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
    gtk_scrolled_window_set_kinetic_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
    v->view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(v->view), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(v->view), FALSE);
    gtk_text_view_set_monospace(GTK_TEXT_VIEW(v->view), TRUE);
    v->buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(v->view));
    gtk_container_add(GTK_CONTAINER(scrolled), v->view);
    g_signal_connect(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(v->view)), "changed", G_CALLBACK(on_text_range),
                     nullptr);
    gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);
    connect_text(*v, spec, box);
    gtk_container_add(GTK_CONTAINER(v->top), box);
    int cell_w = 8, cell_h = 16;
    text_cell(cell_w, cell_h);
    v->line_height = cell_h;
    const bool placed = !(spec.left == 10 && spec.top == 10 && spec.right == 10 && spec.bottom == 10);
    if (placed && spec.right > spec.left && spec.bottom > spec.top) {
        gtk_window_set_default_size(GTK_WINDOW(v->top), spec.right - spec.left, spec.bottom - spec.top);
        gtk_window_move(GTK_WINDOW(v->top), spec.left, spec.top);
    } else {
        gtk_window_set_default_size(GTK_WINDOW(v->top), spec.columns * cell_w + 24, spec.rows * cell_h + 16);
    }
    g_signal_connect(v->top, "delete-event", G_CALLBACK(on_text_delete), v.get());
    g_signal_connect(v->top, "configure-event", G_CALLBACK(on_text_configure), v.get());
    g_signal_connect(v->top, "key-press-event", G_CALLBACK(on_text_key), v.get());
    g_signal_connect(v->top, "destroy", G_CALLBACK(on_text_destroy), v.get());
    gtk_widget_show_all(box);
    gtk_widget_realize(v->top);  // it exists (for the window system) before it is shown
#ifdef GDK_WINDOWING_X11
    GdkWindow* gdk = gtk_widget_get_window(v->top);
    if (gdk != nullptr && GDK_IS_X11_WINDOW(gdk)) v->xid = GDK_WINDOW_XID(gdk);
#endif
    v->frame = {spec.left, spec.top, spec.right, spec.bottom};
    texts_[static_cast<std::size_t>(t)] = std::move(v);
    return true;
}

void GtkBackend::text_destroy(int t) {
    TextView* v = text_record(t);
    if (v == nullptr) return;
    if (v->top != nullptr) {
        v->destroying = true;
        gtk_widget_destroy(v->top);
    }
    texts_[static_cast<std::size_t>(t)].reset();
}

void GtkBackend::text_set_title(int t, std::string_view title) {
    if (TextView* v = text(t)) gtk_window_set_title(GTK_WINDOW(v->top), utf8(title).c_str());
}

// The view shows the end: its range grows when the new lines are laid
// out, in idle time (on_text_range follows it there).
void scroll_to_end(TextView& v) {
    GtkAdjustment* range = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(v.view));
    if (range != nullptr) gtk_adjustment_set_value(range, gtk_adjustment_get_upper(range));
}

void GtkBackend::text_set_contents(int t, std::string_view text_in) {
    TextView* v = text(t);
    if (v == nullptr) return;
    v->given.assign(text_in);
    const std::string shown = utf8_lines(text_in);
    gtk_text_buffer_set_text(v->buffer, shown.data(), static_cast<gint>(shown.size()));
    scroll_to_end(*v);
}

void GtkBackend::text_append(int t, std::string_view text_in, int drop_lines) {
    TextView* v = text(t);
    if (v == nullptr) return;
    if (drop_lines > 0) {
        // The oldest lines go in one step: a delete at the start of the
        // buffer, which lays out nothing but what follows the cut.
        GtkTextIter from, to;
        gtk_text_buffer_get_start_iter(v->buffer, &from);
        gtk_text_buffer_get_iter_at_line(v->buffer, &to, drop_lines);
        if (gtk_text_iter_get_line(&to) < drop_lines) gtk_text_buffer_get_end_iter(v->buffer, &to);
        gtk_text_buffer_delete(v->buffer, &from, &to);
        v->given.erase(0, text_line_start(v->given, drop_lines));
    }
    v->given.append(text_in);
    const std::string shown = utf8_lines(text_in);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(v->buffer, &end);
    gtk_text_buffer_insert(v->buffer, &end, shown.data(), static_cast<gint>(shown.size()));
    scroll_to_end(*v);
}

void GtkBackend::text_show(int t) {
    if (TextView* v = text(t)) {
        v->closed = false;
        gtk_widget_show(v->top);
    }
}

void GtkBackend::text_frame(int t, int& left, int& top, int& right, int& bottom) {
    TextView* v = text_record(t);
    if (v == nullptr) return;
    left = v->frame[0];
    top = v->frame[1];
    right = v->frame[2];
    bottom = v->frame[3];
}

void GtkBackend::text_move(int t, int left, int top, int width, int height) {
    TextView* v = text(t);
    if (v == nullptr) return;
    gtk_window_move(GTK_WINDOW(v->top), left, top);
    if (width <= 0 || height <= 0) {
        width = v->frame[2] - v->frame[0];
        height = v->frame[3] - v->frame[1];
    } else {
        // The default size counts until the window is first shown.
        gtk_window_set_default_size(GTK_WINDOW(v->top), width, height);
        gtk_window_resize(GTK_WINDOW(v->top), width, height);
        v->moving = 2;
    }
    v->frame = {left, top, left + width, top + height};
}

// The position in GIVEN (the shell's bytes) of the character ITER stands
// on: its line, then its characters in that line, one byte each where the
// line came as Latin-1.
int given_position(const std::string& given, const GtkTextIter& iter) {
    const std::size_t at = text_line_start(given, gtk_text_iter_get_line(&iter));
    const std::size_t end = std::min(given.find('\n', at), given.size());
    const std::string_view text = std::string_view(given).substr(at, end - at);
    const auto chars = static_cast<std::size_t>(gtk_text_iter_get_line_offset(&iter));
    std::size_t bytes = std::min(chars, text.size());
    if (is_utf8(text)) {
        const glong length = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
        const char* p = g_utf8_offset_to_pointer(text.data(), std::min(static_cast<glong>(chars), length));
        bytes = static_cast<std::size_t>(p - text.data());
    }
    return static_cast<int>(at + bytes);
}

void GtkBackend::text_selection(int t, int& start, int& end) {
    start = end = 0;
    TextView* v = text(t);
    if (v == nullptr) return;
    GtkTextIter from, to;
    if (!gtk_text_buffer_get_selection_bounds(v->buffer, &from, &to)) return;
    start = given_position(v->given, from);
    end = given_position(v->given, to);
}

void GtkBackend::text_cell(int& width, int& height) {
    width = 8;
    height = 16;
    if (lost()) return;
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* font = pango_font_description_from_string("Monospace 9");
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "MMMMMMMMMM", -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    if (w > 0 && h > 0) {
        width = (w + 9) / 10;
        height = h;
    }
    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(context);
}

}  // namespace
}  // namespace brx::graphics

// The module's entry: a backend on the default display, or null with the
// reason.
extern "C" __attribute__((visibility("default"))) brx::graphics::WindowBackend* brx_gtk_backend_create(
    std::string* reason) {
    using brx::graphics::g_gtk_ready;
    using brx::graphics::g_x_lost;
    using brx::graphics::kDisplayOpenPause;
    using brx::graphics::kDisplayOpenRetries;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool have_x = x != nullptr && *x != '\0';
    const bool have_wayland = wayland != nullptr && *wayland != '\0';
    if (!have_x && !have_wayland) {
        if (reason != nullptr) *reason = "no DISPLAY or WAYLAND_DISPLAY";
        return nullptr;
    }
    if (g_x_lost) {
        if (reason != nullptr) *reason = "the display connection was lost";
        return nullptr;
    }
    if (!g_gtk_ready) {
        g_set_prgname("brendax");
        // Start-up costs the module has no use for, unless the user asks for
        // them: every pixel is drawn with cairo on image surfaces, so GDK
        // need not load and probe OpenGL; and with no session bus the
        // accessibility bridge would start a bus of its own (dbus-launch)
        // that no screen reader listens on.
        g_setenv("GDK_GL", "disable", FALSE);
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (bus == nullptr || *bus == '\0') g_setenv("NO_AT_BRIDGE", "1", FALSE);
        // A bare X server resets when its last client leaves and drops the
        // connections still in their set-up then: a start that meets such
        // a moment (a tool polling the screen, a loaded machine) tries again
        // a few times before it gives up on the display. Where no server
        // listens there is nothing to wait for: the line interface starts
        // at once.
        bool opened = gtk_init_check(nullptr, nullptr);
        const bool listening = !opened && have_x && brx::graphics::display_listening(x);
        for (int again = 0; !opened && listening && again < kDisplayOpenRetries; ++again) {
            g_usleep(kDisplayOpenPause);
            opened = gtk_init_check(nullptr, nullptr);
        }
        if (!opened) {
            if (reason != nullptr) *reason = std::string("cannot open display ") + (have_x ? x : wayland);
            return nullptr;
        }
        g_gtk_ready = true;
#ifdef GDK_WINDOWING_X11
        if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
            brx::graphics::let_gone_resources_pass(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()));
            XSetIOErrorHandler(brx::graphics::on_x_io_error);
            XSetIOErrorExitHandler(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), brx::graphics::on_x_io_exit,
                                   nullptr);
        }
#endif
    }
    if (gdk_display_get_default() == nullptr) {
        if (reason != nullptr) *reason = "no display";
        return nullptr;
    }
    if (reason != nullptr) reason->clear();
    return std::make_unique<brx::graphics::GtkBackend>().release();  // the window layer owns it
}
