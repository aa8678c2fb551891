// The front end in force and the line interface, the default one.
#include "platform/shell.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <utility>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/internal/state.h"

namespace brx {

namespace {

// The abort request that Ctrl-C sets. A signal handler may only store to a
// volatile sig_atomic_t object, so this flag cannot be a member of the
// library's state reached through a function; it is the one variable of the
// library outside PlatformState.
volatile std::sig_atomic_t abort_requested = 0;
// Set by every SIGINT and cleared only by the reset: a batch run that met
// Ctrl-C ends with the exit code of an interrupted run, whatever the abort
// tests made of the request.
volatile std::sig_atomic_t interrupt_seen = 0;
// Every stop request counted (SIGINT, or the window's abort key answered
// Yes; the same reset): two readings tell whether one came between them.
volatile std::sig_atomic_t interrupts = 0;

extern "C" void on_sigint(int) {
    abort_requested = 1;
    interrupt_seen = 1;
    interrupts = interrupts + 1;
}

std::string_view caption_of(int kind) {
    switch (kind) {
    case 100: return "Information";
    case 101: return "Warning";
    case 102: return "Error";
    case 110: return "Help";
    default: return {};
    }
}

// Trailing blanks, tabs, line ends and NULs are not part of a box text.
std::string_view trim_white(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n' ||
                     s[n - 1] == '\0'))
        --n;
    return s.substr(0, n);
}

}  // namespace

// The line interface: the defaults of every step.
void Frontend::start_shell(bool, bool) {}
void Frontend::start_graphics() {}
void Frontend::dialogue_on() {}

void Frontend::message_box(int kind, std::string_view text) {
    std::string out;
    const std::string_view caption = caption_of(kind);
    if (!caption.empty()) {
        out += caption;
        out += ": ";
    }
    out += trim_white(text);
    out += '\n';
    std::fflush(stdout);
    [[maybe_unused]] auto r = ::write(STDERR_FILENO, out.data(), out.size());
}

bool Frontend::has_message_window() { return false; }

// No message window on a terminal: the line reaches the user through the
// message output unit instead.
void Frontend::message_window_line(std::string_view) {}

bool Frontend::take_abort_request() {
    const bool asked = abort_requested != 0;
    abort_requested = 0;
    return asked;
}

int Frontend::read_graphic_line(int, std::string&) { return 0; }

void Frontend::poll_abort() {}

bool Frontend::graphics_window_in_use() { return false; }

void Frontend::end_input(std::string_view why) {
    if (input_end_reason_.empty())
        input_end_reason_ = why.empty() ? std::string("THE FRONT END ENDED") : std::string(why);
}

Frontend& frontend() {
    PlatformState& s = platform_state();
    Frontend* fe = s.installed_frontend.get();
    return fe != nullptr ? *fe : s.line_interface;
}

void install_frontend(std::unique_ptr<Frontend> fe) { platform_state().installed_frontend = std::move(fe); }

void discard_abort_request() {
    abort_requested = 0;
    interrupt_seen = 0;
    interrupts = 0;
}

bool interrupted() { return interrupt_seen != 0; }

int interrupt_count() { return static_cast<int>(interrupts); }

bool abort_request_pending() {
    // The front end is asked at the first test and then at every 64th: a
    // loop asks once a record, and a window's look at its events is only
    // worth it every few milliseconds (it looks at most every 50 ms itself).
    // Ctrl-C sets the request at once and is seen at every test.
    constexpr unsigned kPollEvery = 64;
    static unsigned tests = 0;
    if (abort_requested == 0 && tests++ % kPollEvery == 0) frontend().poll_abort();
    return abort_requested != 0;
}

void request_abort() {
    abort_requested = 1;
    interrupts = interrupts + 1;
}

void drop_abort_request() { abort_requested = 0; }

void shell_msgbox(int kind, std::string_view text) { frontend().message_box(kind, text); }

int shell_has_msgwin() { return frontend().has_message_window() ? 1 : 0; }

void PutTextLine(std::string_view text) { frontend().message_window_line(text); }

void install_abort_handler() {
    struct sigaction sa {};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    // A read from the terminal goes on after Ctrl-C; the request is seen at
    // the next abort test.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

std::jthread start_helper_thread(std::function<void(std::stop_token)> body) {
    // A new thread inherits the mask of the thread that makes it.
    sigset_t sigint;
    sigset_t before;
    sigemptyset(&sigint);
    sigaddset(&sigint, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sigint, &before);
    struct Restore {
        const sigset_t& mask;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{before};
    return std::jthread(std::move(body));
}

void traw_win_abort(int& answer) { answer = frontend().take_abort_request() ? 1 : 0; }

void PICINP(int unit, std::string& line, int& status) { status = frontend().read_graphic_line(unit, line); }

void PICACT(bool& flag) { flag = frontend().graphics_window_in_use(); }

bool standard_input_is_pipe_or_file() {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0) return false;
    return S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode);
}

}  // namespace brx
