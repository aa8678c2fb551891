// The offscreen backend of the window layer: windows with no display.
// Windows and text windows are records; the layer's surfaces are written
// as PNG on request; events come from a test's queue (offscreen_push) and
// from a script file given to use_offscreen_backend. Message boxes are
// written to standard error and answered as offscreen_answer_boxes (or the
// script's "answer" lines) say: by default OK, and No to a Yes/No box.
//
// The screen: 1280 x 1024 pixels, 339 mm wide (96 dots per inch, as an X
// server started with -dpi 96 has it), 24 bits.
//
// Script: one command a line; blank lines and lines starting with "#" are
// skipped; W is a graphics window number (default 1), X Y client pixels
// from the top left.
//   type TEXT                 the characters of TEXT (the rest of the line,
//                             UTF-8; what Latin-1 lacks becomes "?")
//   key NAME [W]              enter, backspace, tab, escape, ctrl-c
//                             (characters 13, 8, 9, 27, 3); ctrl-v (paste);
//                             shift-esc (the abort hot key); f1 .. f16;
//                             pageup, pagedown, end, home, left, up, right,
//                             down, insert, delete, help (key codes 33..47);
//                             or a key code 33..47 as a number
//   click X Y [W] [B]         press and release of button B (1 left, 2 right)
//   press X Y [W] [B]         release X Y [W] [B]      move X Y [W]
//   resize WIDTH HEIGHT [W]   the client area takes this size (1 .. 4096
//                             each)
//   expose [W]                the window must be painted
//   close [W]                 the close box was pressed
//   destroy [W]               the window system destroyed the window
//   lose-display              the display connection ended
//   clipboard TEXT            the clipboard holds TEXT ("\n" a line end)
//   answer yes|no|ok          the answer of the message boxes from now on
//   png NAME [W]              write window W as PNG file NAME in the PNG
//                             folder (BRENDAX_PNG_DIR): a file name only,
//                             no folder, never "." or ".."; without a PNG
//                             folder the line is refused; it is
//                             written when the program next waits for
//                             input, so it shows all it drew for the
//                             lines before (a look that does not wait,
//                             taking keys typed ahead, stops at it)
//   wait MS                   what follows comes MS milliseconds after the
//                             first look that reaches this line (a key
//                             pressed while the program is busy): a look
//                             that does not wait finds nothing until then
// A line that is none of these refuses the script (the open fails and says
// which line), and so does a line longer than 1 MiB (a device or a binary
// file is never taken into memory whole) and a folder named as the script.
// When the script and the queue are used up, a wait reports a close request
// for the first window, then the loss of the display, so a scripted run
// always ends.
//
// What holds for every PNG written here: it is written beside its place
// under a temporary name and put in place only when complete; it never
// replaces a file that is not a PNG (a text file, a link, a folder), which
// is left as it was and the write refused.
#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "graphics/window/internal/window_layer.h"

namespace brx::graphics {
namespace {

enum class Action { kEvent, kClipboard, kAnswer, kPng, kWait };

struct ScriptItem {
    Action action = Action::kEvent;
    WindowEventRecord event;
    std::string text;  // clipboard text or PNG path
    int window = 1;
    int answer = 0;
};

struct WindowEntry {
    bool exists = false;
    WindowSpec spec;
    cairo_surface_t* surface = nullptr;
    int width = 0, height = 0;
    bool visible = false;
    int cursor = 0;
};

std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c);
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

struct KeyName {
    const char* name;
    EventKind kind;
    int value;
    int modifiers;
};
constexpr KeyName kKeys[] = {
    {"enter", EventKind::kCharacter, 13, 0},   {"backspace", EventKind::kCharacter, 8, 0},
    {"tab", EventKind::kCharacter, 9, 0},      {"escape", EventKind::kCharacter, 27, 0},
    {"ctrl-c", EventKind::kCharacter, 3, 4},   {"ctrl-v", EventKind::kPaste, 0, 4},
    {"shift-esc", EventKind::kHotKey, 27, 1},  {"pageup", EventKind::kOtherKey, 33, 0},
    {"pagedown", EventKind::kOtherKey, 34, 0}, {"end", EventKind::kOtherKey, 35, 0},
    {"home", EventKind::kOtherKey, 36, 0},     {"left", EventKind::kOtherKey, 37, 0},
    {"up", EventKind::kOtherKey, 38, 0},       {"right", EventKind::kOtherKey, 39, 0},
    {"down", EventKind::kOtherKey, 40, 0},     {"insert", EventKind::kOtherKey, 45, 0},
    {"delete", EventKind::kOtherKey, 46, 0},   {"help", EventKind::kOtherKey, 47, 0},
};

// WORD as a number when it is one whole (digits only, in range), else -1:
// "f4294967297" or "33x" name no key.
int whole_number(std::string_view word) {
    int v = -1;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    return ec == std::errc{} && end == word.data() + word.size() && !word.empty() && word[0] != '-' ? v : -1;
}

// The largest client side a script may ask for: a line of the script never
// costs more than a 64 MB surface.
constexpr int kLargestScriptSide = 4096;

// The integers left on a line: between AT_LEAST and AT_MOST of them, and
// nothing else.
bool read_ints(std::istringstream& in, std::vector<int>& v, std::size_t at_least, std::size_t at_most) {
    int k = 0;
    while (in >> k) v.push_back(k);
    return in.eof() && v.size() >= at_least && v.size() <= at_most;
}

// The rest of a line after the blank that follows its command word.
std::string rest_of(std::istringstream& in) {
    std::string r;
    std::getline(in, r);
    if (!r.empty() && r.front() == ' ') r.erase(0, 1);
    return r;
}

WindowEventRecord& add_event(std::vector<ScriptItem>& items, EventKind kind, int window, int value) {
    ScriptItem it;
    it.event.kind = kind;
    it.event.window = window;
    it.event.value = value;
    items.push_back(it);
    return items.back().event;
}

bool parse_key(std::istringstream& in, std::vector<ScriptItem>& items) {
    std::string name;
    std::vector<int> v;
    in >> name;
    if (!read_ints(in, v, 0, 1)) return false;
    const int w = v.empty() ? 1 : v[0];
    for (const KeyName& k : kKeys) {
        if (name == k.name) {
            add_event(items, k.kind, w, k.value).modifiers = k.modifiers;
            return true;
        }
    }
    if (name.size() >= 2 && name[0] == 'f') {
        const int f = whole_number(std::string_view(name).substr(1));
        if (f >= 1 && f <= 16) {
            add_event(items, EventKind::kFunctionKey, w, f);
            return true;
        }
    }
    const int code = whole_number(name);
    if (code < 33 || code > 47) return false;
    add_event(items, EventKind::kOtherKey, w, code);
    return true;
}

bool parse_pointer(const std::string& word, std::istringstream& in, std::vector<ScriptItem>& items) {
    std::vector<int> v;
    if (!read_ints(in, v, 2, word == "move" ? 3 : 4)) return false;
    const int w = v.size() > 2 ? v[2] : 1;
    const int button = v.size() > 3 ? v[3] : 1;
    auto pointer = [&](EventKind kind, int value) {
        WindowEventRecord& e = add_event(items, kind, w, value);
        e.x = v[0];
        e.y = v[1];
    };
    if (word == "move") pointer(EventKind::kMotion, 0);
    if (word == "click" || word == "press") pointer(EventKind::kPress, button);
    if (word == "click" || word == "release") pointer(EventKind::kRelease, button);
    return true;
}

bool parse_window_event(const std::string& word, std::istringstream& in, std::vector<ScriptItem>& items) {
    std::vector<int> v;
    if (word == "resize") {
        if (!read_ints(in, v, 2, 3) || v[0] <= 0 || v[1] <= 0 || v[0] > kLargestScriptSide ||
            v[1] > kLargestScriptSide)
            return false;
        WindowEventRecord& e = add_event(items, EventKind::kResize, v.size() > 2 ? v[2] : 1, 0);
        e.width = v[0];
        e.height = v[1];
        return true;
    }
    if (!read_ints(in, v, 0, 1)) return false;
    const EventKind kind = word == "expose"  ? EventKind::kExpose
                           : word == "close" ? EventKind::kCloseRequest
                                             : EventKind::kDestroyed;
    add_event(items, kind, v.empty() ? 1 : v[0], 0);
    return true;
}

// NAME names a file in the PNG folder itself: not empty, no folder part,
// not "." or "..".
bool file_name_only(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool parse_action(const std::string& word, std::istringstream& in, std::vector<ScriptItem>& items, bool png_folder) {
    ScriptItem it;
    if (word == "clipboard") {
        it.action = Action::kClipboard;
        it.text = unescape(rest_of(in));
    } else if (word == "answer") {
        std::string a;
        in >> a;
        it.action = Action::kAnswer;
        it.answer = a == "yes" ? kBoxYes : a == "no" ? kBoxNo : a == "ok" ? kBoxOk : 0;
        if (it.answer == 0) return false;
    } else {
        std::vector<int> v;
        it.action = Action::kPng;
        in >> it.text;
        if (!png_folder || !file_name_only(it.text) || !read_ints(in, v, 0, 1)) return false;
        it.window = v.empty() ? 1 : v[0];
    }
    items.push_back(it);
    return true;
}

// Parse one script line into ITEMS; false when the line is not understood
// (a png line without a PNG folder among them).
bool parse_line(const std::string& line, std::vector<ScriptItem>& items, bool png_folder) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "type") {
        for (int c : utf8_code_points(rest_of(in))) add_event(items, EventKind::kCharacter, 1, c);
        return true;
    }
    if (word == "key") return parse_key(in, items);
    if (word == "click" || word == "press" || word == "release" || word == "move") {
        return parse_pointer(word, in, items);
    }
    if (word == "resize" || word == "expose" || word == "close" || word == "destroy") {
        return parse_window_event(word, in, items);
    }
    if (word == "lose-display") {
        add_event(items, EventKind::kDisplayLost, 0, 0);
        return true;
    }
    if (word == "clipboard" || word == "answer" || word == "png") return parse_action(word, in, items, png_folder);
    if (word == "wait") {
        std::vector<int> v;
        if (!read_ints(in, v, 1, 1) || v[0] < 0 || v[0] > 60000) return false;
        ScriptItem it;
        it.action = Action::kWait;
        it.answer = v[0];
        items.push_back(it);
        return true;
    }
    return false;
}

class OffscreenBackend final : public WindowBackend {
public:
    OffscreenBackend(std::vector<ScriptItem> script, std::string png_dir)
        : script_(std::move(script)), png_dir_(std::move(png_dir)) {}

    std::string_view name() const override { return "offscreen"; }
    ScreenInfo screen() override { return window_layer().offscreen_screen; }

    bool create_window(int n, const WindowSpec& spec) override {
        if (!valid_window(n)) return false;
        WindowEntry& w = windows_[n];
        w = WindowEntry{};
        w.exists = true;
        w.spec = spec;
        w.width = spec.width;
        w.height = spec.height;
        w.visible = !spec.hidden;
        return true;
    }
    void destroy_window(int n) override { windows_.erase(n); }
    void set_surface(int n, cairo_surface_t* surface) override {
        if (WindowEntry* w = find(n)) w->surface = surface;
    }
    void present(int, int, int, int, int) override {}
    void show(int n, bool visible, bool) override {
        if (WindowEntry* w = find(n)) w->visible = visible;
    }
    void raise(int) override {}
    void move(int n, int x, int y) override {
        if (WindowEntry* w = find(n)) {
            w->spec.x = x;
            w->spec.y = y;
        }
    }
    void resize(int n, int width, int height) override {
        if (WindowEntry* w = find(n)) {
            w->width = width;
            w->height = height;
        }
    }
    void set_title(int n, std::string_view title) override {
        if (WindowEntry* w = find(n)) w->spec.title = std::string(title);
    }
    void client_size(int n, int& width, int& height) override {
        const WindowEntry* w = find(n);
        width = w != nullptr ? w->width : 0;
        height = w != nullptr ? w->height : 0;
    }
    void set_cursor(int n, int shape) override {
        if (WindowEntry* w = find(n)) w->cursor = shape;
    }
    void capture_pointer(int, bool) override {}
    std::int64_t native_handle(int n) override { return find(n) != nullptr ? 0x10000 + n : 0; }
    void scroll(int, int) override {}

    bool next_event(bool wait, WindowEventRecord& event) override {
        if (!queue_.empty()) {
            event = queue_.front();
            queue_.pop_front();
            take(event);
            return true;
        }
        while (next_ < script_.size()) {
            if (script_[next_].action == Action::kWait && !waited(wait, script_[next_].answer)) return false;
            // A picture shows what was drawn for everything before it.
            if (script_[next_].action == Action::kPng && !wait) return false;
            const ScriptItem& it = script_[next_++];
            if (it.action == Action::kEvent) {
                event = it.event;
                take(event);
                return true;
            }
            run(it);
        }
        if (!wait) return false;
        // Used up: the windows are closed, then the display goes.
        if (!ended_) {
            ended_ = true;
            event = WindowEventRecord{};
            event.kind = EventKind::kCloseRequest;
            event.window = windows_.empty() ? 1 : windows_.begin()->first;
            return true;
        }
        event = WindowEventRecord{};
        event.kind = EventKind::kDisplayLost;
        return true;
    }
    std::optional<std::string> clipboard_text() override { return clipboard_; }
    void beep() override { ++beeps_; }
    int message_box(int kind, std::string_view caption, std::string_view text, BoxButtons buttons) override {
        int answer = kBoxOk;
        if (buttons == BoxButtons::kYesNo) answer = answer_ == kBoxYes ? kBoxYes : kBoxNo;
        const char* said = answer == kBoxYes ? "Yes" : answer == kBoxNo ? "No" : "OK";
        std::cerr << caption << ": " << text << " [" << said << "]\n";
        boxes_.push_back(OffscreenBox{kind, std::string(caption), std::string(text), answer});
        return answer;
    }

    bool text_create(int t, const TextWindowSpec& spec) override {
        if (t < 1 || t > kMaxTextWindows) return false;
        OffscreenTextWindow& w = texts_[t];
        w = OffscreenTextWindow{};
        w.exists = true;
        w.title = spec.title;
        w.buttons = spec.button_labels;
        w.tooltips = spec.button_tooltips;
        w.left = spec.left;
        w.top = spec.top;
        w.right = spec.right;
        w.bottom = spec.bottom;
        return true;
    }
    void text_destroy(int t) override { texts_.erase(t); }
    void text_set_title(int t, std::string_view title) override {
        if (OffscreenTextWindow* w = text(t)) w->title = std::string(title);
    }
    void text_set_contents(int t, std::string_view contents) override {
        if (OffscreenTextWindow* w = text(t)) {
            w->contents = std::string(contents);
            w->given += contents.size();
        }
    }
    void text_append(int t, std::string_view add, int drop_lines) override {
        OffscreenTextWindow* w = text(t);
        if (w == nullptr) return;
        w->contents.erase(0, text_line_start(w->contents, drop_lines));
        w->contents.append(add);
        w->given += add.size();
    }
    void text_show(int t) override {
        if (OffscreenTextWindow* w = text(t)) w->shown = true;
    }
    void text_frame(int t, int& left, int& top, int& right, int& bottom) override {
        const OffscreenTextWindow* w = text(t);
        left = w != nullptr ? w->left : 0;
        top = w != nullptr ? w->top : 0;
        right = w != nullptr ? w->right : 0;
        bottom = w != nullptr ? w->bottom : 0;
    }
    void text_move(int t, int left, int top, int width, int height) override {
        if (OffscreenTextWindow* w = text(t)) {
            w->left = left;
            w->top = top;
            w->right = left + width;
            w->bottom = top + height;
        }
    }
    void text_selection(int t, int& start, int& end) override {
        const OffscreenTextWindow* w = text(t);
        start = w != nullptr ? w->selection_start : 0;
        end = w != nullptr ? w->selection_end : 0;
    }
    // The cell GTK measures for its text windows' font on the X test
    // server (DejaVu Sans Mono 9 at 96 dots per inch), so that the windows
    // stand as they stand there.
    void text_cell(int& width, int& height) override {
        width = 7;
        height = 15;
    }

    void push(const WindowEventRecord& e) { queue_.push_back(e); }
    void set_clipboard(std::string text) { clipboard_ = std::move(text); }
    void set_answer(int answer) { answer_ = answer; }
    const std::vector<OffscreenBox>& boxes() const { return boxes_; }
    OffscreenTextWindow* text(int t) {
        auto it = texts_.find(t);
        return it != texts_.end() ? &it->second : nullptr;
    }

private:
    WindowEntry* find(int n) {
        auto it = windows_.find(n);
        return it != windows_.end() ? &it->second : nullptr;
    }
    // A wait line: true once its time has come (a waiting look sleeps until
    // then); the clock starts at the first look that reaches it.
    bool waited(bool wait, int ms) {
        const auto now = std::chrono::steady_clock::now();
        if (!wait_started_) {
            wait_started_ = true;
            wait_until_ = now + std::chrono::milliseconds(ms);
        }
        if (now < wait_until_) {
            if (!wait) return false;
            std::this_thread::sleep_until(wait_until_);
        }
        wait_started_ = false;
        return true;
    }
    // What the window system itself does on an event.
    void take(const WindowEventRecord& e) {
        ended_ = false;
        if (e.kind == EventKind::kResize) resize(e.window, e.width, e.height);
        if (e.kind == EventKind::kDestroyed) windows_.erase(e.window);
    }
    void run(const ScriptItem& it) {
        if (it.action == Action::kClipboard) clipboard_ = it.text;
        if (it.action == Action::kAnswer) answer_ = it.answer;
        if (it.action == Action::kPng) {
            // The name was checked to be a file name only: the PNG stays
            // in the PNG folder.
            const std::string path = png_dir_ + "/" + it.text;
            if (!write_window_png(it.window, path))
                std::cerr << "cannot write window " << it.window << " as " << path << "\n";
        }
    }

private:
    std::vector<ScriptItem> script_;
    std::size_t next_ = 0;
    std::string png_dir_;
    std::deque<WindowEventRecord> queue_;
    std::map<int, WindowEntry> windows_;
    std::map<int, OffscreenTextWindow> texts_;
    std::optional<std::string> clipboard_;
    int answer_ = 0;
    std::vector<OffscreenBox> boxes_;
    int beeps_ = 0;
    bool ended_ = false;
    bool wait_started_ = false;
    std::chrono::steady_clock::time_point wait_until_{};
};

OffscreenBackend* offscreen() { return dynamic_cast<OffscreenBackend*>(window_layer().backend.get()); }

// PATH may be replaced by a PNG: nothing is there, or a regular file (not a
// link) that is a PNG already.
bool replaceable_by_png(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return false;
    static constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::array<unsigned char, 8> head{};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = ::read(fd, head.data(), head.size());
    ::close(fd);
    return n == static_cast<ssize_t>(head.size()) && head == kSignature;
}

cairo_status_t write_to_fd(void* closure, const unsigned char* data, unsigned int length) {
    const int fd = *static_cast<int*>(closure);
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// SURFACE as the PNG file PATH: written beside it under a temporary name
// and put in place only when complete, and only where it replaces nothing
// but a PNG. False (PATH as it was, no temporary left) otherwise.
bool save_png(cairo_surface_t* surface, const std::string& path) {
    if (path.empty() || !replaceable_by_png(path)) return false;
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = folder + (slash == std::string::npos ? "/." : ".") + name + ".brx-XXXXXX";
    int fd = make_fresh_file(temp, 0);
    if (fd < 0) return false;
    const bool written = cairo_surface_write_to_png_stream(surface, write_to_fd, &fd) == CAIRO_STATUS_SUCCESS;
    const bool closed = ::close(fd) == 0;
    // Nothing there: link fails rather than replace what came meanwhile.
    struct stat st {};
    const bool fresh = ::lstat(path.c_str(), &st) != 0;
    bool placed = false;
    if (written && closed && fresh) {
        placed = ::link(temp.c_str(), path.c_str()) == 0;
        // A file system without hard links: the rename, with nothing there.
        if (!placed && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS))
            placed = ::lstat(path.c_str(), &st) != 0 && std::rename(temp.c_str(), path.c_str()) == 0;
    } else if (written && closed) {
        placed = replaceable_by_png(path) && std::rename(temp.c_str(), path.c_str()) == 0;
    }
    ::unlink(temp.c_str());  // after a rename it names nothing any more
    return placed;
}

// The longest line of a script, its end not counted: as the readers of
// formatted interface files bound theirs.
constexpr std::size_t kLongestScriptLine = std::size_t{1} << 20;

// The next line of IN into LINE, without its end; false at the end of the
// file. A line that goes on past kLongestScriptLine is not read further:
// TOO_LONG.
bool script_line(std::istream& in, std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    std::streambuf* buf = in.rdbuf();
    int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) return false;
    for (; c != std::char_traits<char>::eof() && c != '\n'; c = buf->sbumpc()) {
        if (line.size() == kLongestScriptLine) {
            too_long = true;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    return true;
}

std::unique_ptr<WindowBackend> make_offscreen_backend(const std::string& script, const std::string& png_dir,
                                                      std::string& reason) {
    std::vector<ScriptItem> items;
    if (!script.empty()) {
        if (struct stat st {}; ::stat(script.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            reason = "the offscreen script " + script + " is a folder";
            return nullptr;
        }
        std::ifstream in(script, std::ios::binary);
        if (!in) {
            reason = "cannot read the offscreen script " + script;
            return nullptr;
        }
        std::string line;
        bool too_long = false;
        for (int number = 1; script_line(in, line, too_long); ++number) {
            if (too_long) {
                reason = "offscreen script " + script + " line " + std::to_string(number) + ": longer than " +
                         std::to_string(kLongestScriptLine) + " bytes";
                return nullptr;
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '#') continue;
            if (!parse_line(line.substr(first), items, !png_dir.empty())) {
                reason = "offscreen script " + script + " line " + std::to_string(number) + ": not understood: " + line;
                if (line.compare(first, 4, "png ") == 0)
                    reason += png_dir.empty() ? " (no PNG folder: BRENDAX_PNG_DIR is not set)"
                                              : " (png takes a file name in the PNG folder, no folder part)";
                return nullptr;
            }
        }
    }
    auto backend = std::make_unique<OffscreenBackend>(std::move(items), png_dir);
    WindowLayerState& s = window_layer();
    if (s.offscreen_clipboard) backend->set_clipboard(*s.offscreen_clipboard);
    backend->set_answer(s.offscreen_answer);
    return backend;
}

void offscreen_push(const WindowEventRecord& event) {
    if (OffscreenBackend* b = offscreen()) b->push(event);
}

void offscreen_set_clipboard(std::string_view text) {
    window_layer().offscreen_clipboard = std::string(text);
    if (OffscreenBackend* b = offscreen()) b->set_clipboard(std::string(text));
}

void offscreen_set_screen(const ScreenInfo& screen) { window_layer().offscreen_screen = screen; }

void offscreen_answer_boxes(int answer) {
    window_layer().offscreen_answer = answer;
    if (OffscreenBackend* b = offscreen()) b->set_answer(answer);
}

const std::vector<OffscreenBox>& offscreen_boxes() {
    static const std::vector<OffscreenBox> none;
    const OffscreenBackend* b = offscreen();
    return b != nullptr ? b->boxes() : none;
}

const OffscreenTextWindow* offscreen_text_window(int t) {
    OffscreenBackend* b = offscreen();
    return b != nullptr ? b->text(t) : nullptr;
}

}  // namespace brx::graphics
