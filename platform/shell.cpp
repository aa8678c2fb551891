#include "platform/shell.h"

#include <csignal>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace brx {

namespace {

volatile std::sig_atomic_t abort_requested = 0;

extern "C" void on_sigint(int) { abort_requested = 1; }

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

void shell_msgbox(int kind, std::string_view text) {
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

int shell_has_msgwin() { return 0; }

void PutTextLine(std::string_view) {
    // No message window on a terminal: the line reaches the user through the
    // message output unit instead.
}

void install_abort_handler() {
    struct sigaction sa {};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    // A read from the terminal goes on after Ctrl-C; the request is seen at
    // the next abort test.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

void traw_win_abort(int& answer) {
    answer = abort_requested ? 1 : 0;
    abort_requested = 0;
}

void PICINP(int, std::string&, int& status) { status = 0; }

void PICACT(bool& flag) { flag = false; }

}  // namespace brx
