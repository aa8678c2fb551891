// Reading the command line: characters (GETCAI), parameters (GETPAR) and new
// lines from the command input unit.
//
// States of the line reader:
//   - line position 0..512: characters remain in the current line;
//   - line position 513: the line is used up; the next parameter reads a new
//     line (so does reading mode 2; reading mode 1 first skips to behind the
//     next ";" outside quotes).
// A new line is read for up to the try limit of failed attempts: comment
// lines, "!" lines and the end of a command input file do not count; a read
// error, a line longer than 512 characters and the end of input at the
// terminal do. When all attempts fail the line becomes ".." (the command is
// aborted) and the input-exhausted flag is set.
//
// What holds:
//  - the line is never longer than 512 characters: a longer input line is
//    refused with a message, never cut;
//  - a line that holds a character no line can hold (a control character)
//    is refused whole with a message, never changed: from a terminal the
//    prompt comes again, from a file or a script it counts as a failed
//    attempt (and stops the file), as a line too long does;
//  - behind the 512th character (or behind the last non-blank while a quote
//    is open) the line reads as a comma, and an open quote is closed there;
//  - the accepted text repeats every quote consumed, so a parameter typed in
//    quotes is journaled in quotes.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include "base/files.h"
#include "base/fixed_text.h"
#include "base/message.h"
#include "base/registry.h"
#include "cmdinput/cmdinput.h"
#include "cmdinput/graphic_prompt.h"
#include "cmdinput/internal/routines.h"
#include "cmdinput/internal/journal_io.h"
#include "cmdinput/internal/state.h"
#include "platform/recio.h"
#include "platform/shell.h"

namespace brx {
namespace {

CommandInputState& st() { return command_input_state(); }

char at(int pos1) { return st().line[static_cast<std::size_t>(pos1 - 1)]; }

void set_line(std::string_view text) { set_command_line(text); }

}  // namespace

void note_piped_refusal(std::string_view text) {
    auto& s = st();
    if (s.piped_refusals++ != 0) return;
    CommandOrigin& o = s.first_piped_refusal;
    o.file = recio::file_name(s.command_unit);
    o.line = command_line_number(s.command_unit);
    o.text = std::string(trim_right(text));
    o.text.erase(0, std::min(o.text.size(), o.text.find_first_not_of(' ')));
}

void set_command_line(std::string_view text) {
    auto& s = st();
    s.line.assign(static_cast<std::size_t>(kLineWidth), ' ');
    std::copy_n(text.data(), std::min<std::size_t>(text.size(), kLineWidth), s.line.data());
    s.line_length = static_cast<int>(trimmed_length(s.line));
    s.line_pos = 0;
    s.in_quote = false;
}

namespace {

void upper_in_place(std::string& text, std::size_t from = 0) {
    for (std::size_t k = from; k < text.size(); ++k)
        text[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[k])));
}

// Position (0-based) of the first non-blank, npos when blank.
std::size_t first_non_blank(std::string_view text) { return text.find_first_not_of(' '); }

// The line RAW, just read for a command word, as the current command's
// origin: the file and the line number on the command unit (the standard
// input counts its lines as a file does).
void note_origin(std::string_view raw) {
    auto& s = st();
    CommandOrigin& o = s.origin;
    o.file = recio::file_name(s.command_unit);
    o.line = command_line_number(s.command_unit);
    o.text = std::string(trim_right(raw));
    const std::size_t f = o.text.find_first_not_of(' ');
    o.text.erase(0, f == std::string::npos ? o.text.size() : f);
}

// The first character of LINE that no command line can hold, none when
// there is none: a control character of ASCII (the NUL byte among them;
// but the tab, a blank to the reader), DEL, a control character of the
// upper half (U+0080..U+009F) written in UTF-8, or a surrogate half written
// in UTF-8 (which a window gives for none of its keys). Bytes that are no
// UTF-8 are taken as they are (a letter of Latin-1 stays a letter).
std::optional<char32_t> untakeable_character(std::string_view line) {
    const auto byte = [&](std::size_t k) { return k < line.size() ? static_cast<unsigned char>(line[k]) : 0u; };
    const auto continuation = [&](std::size_t k) { return (byte(k) & 0xC0u) == 0x80u; };
    for (std::size_t k = 0; k < line.size(); ++k) {
        const unsigned b = byte(k);
        if ((b < 0x20u && b != '\t') || b == 0x7Fu) return b;
        // U+0080..U+009F: C2 80..C2 9F.
        if (b == 0xC2u && byte(k + 1) >= 0x80u && byte(k + 1) <= 0x9Fu) return byte(k + 1);
        // U+D800..U+DFFF: ED A0 80..ED BF BF.
        if (b == 0xEDu && byte(k + 1) >= 0xA0u && byte(k + 1) <= 0xBFu && continuation(k + 2))
            return 0xD000u | (byte(k + 1) & 0x3Fu) << 6 | (byte(k + 2) & 0x3Fu);
    }
    return std::nullopt;
}

// Says that a line holding the character C is not taken: it is refused
// whole, never changed, wherever it came from (typed, pasted, a file).
void refuse_untakeable_line(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    MSGPUT("THE LINE TYPED IS NOT TAKEN: IT HOLDS A CHARACTER THAT CANNOT BE TAKEN:");
    MSGATX(1, code);
    MSGUSE(1);
}

// The line RAW of a command input file (FROM_FILE), or of a script on
// standard input, cannot be run (WHAT it holds says why: longer than a
// line may be, a character no line can hold; TAG in short): it is not run,
// and the input is left there, as at an answer it gives that is refused.
// It is named, and it is where the run failed. Read for a command word,
// the file is left as at its end (the forced exit ends the run; true: the
// line is set); inside a command, the command is broken off (true). False:
// read on, from the terminal.
bool leave_input_at(const std::string& raw, bool from_file, const std::string& what, const std::string& tag) {
    auto& s = st();
    CommandOrigin& o = s.origin;
    o.file = from_file ? recio::file_name(s.command_unit) : std::string();
    o.line = command_line_number(s.command_unit);
    const std::string text(trim_right(std::string_view(raw).substr(0, 30)));
    o.text = text.substr(std::min(text.size(), text.find_first_not_of(' '))) + " ... (" + tag + ": NOT RUN)";
    MSGPUT("LINE " + std::to_string(o.line) + " OF");
    MSGATX(1, (from_file ? o.file : std::string("THE STANDARD INPUT")) + ":");
    MSGPUT("IT HOLDS " + what + ": IT IS NOT RUN,");
    MSGPUT(from_file ? "AND THE REST OF THE COMMAND INPUT FILE IS NOT READ."
                     : "AND THE REST OF THE STANDARD INPUT IS NOT READ.");
    MSGUSE(2);
    if (from_file) {
        stop_command_file();
    } else {
        s.stdin_left = true;
        s.stdin_left_said = true;
    }
    if (!s.reading_command) {
        s.aborted_in_file = true;
        s.aborted_on_stdin = !from_file;
        set_line("..");
        return true;
    }
    if (from_file && FRCEXT("")) {
        OUTLIN("PROGRAM EXIT REQUESTED FROM COMMAND LINE");
        s.line_upper = true;
        set_line("EXIT");
        return true;
    }
    return false;
}

// Read lines until one is a command line; see the states above.
void read_new_line(std::string_view prompt) {
    auto& s = st();
    int failures = 0;
    for (;;) {
        if (failures >= s.try_limit) {
            set_line("..");
            s.input_exhausted = true;
            return;
        }
        const bool from_file = !INPTRM();
        // A script's input left before its end is read no further: as at
        // its end.
        if (!from_file && s.stdin_left) {
            if (!s.stdin_left_said) OUTLIN("THE REST OF THE STANDARD INPUT IS NOT READ.");
            s.stdin_left_said = true;
            failures = s.try_limit;
            continue;
        }
        PRMOUT(prompt);
        const bool upper = s.case_option == 1;
        std::string raw;
        bool eof = false;
        int ios = 0;
        LININP(s.command_unit, raw, eof, ios, true);
        // A line a script or a file gave on standard input: such a run
        // follows the rules of a batch run.
        const bool piped = !from_file && s.line_from_unit && standard_input_is_pipe_or_file();
        s.line_piped = piped && !eof && ios == 0;
        if (s.line_piped) s.read_piped = true;
        // Ctrl-C while the line was typed aborts the command at once.
        int abort = 0;
        traw_win_abort(abort);
        if (abort > 0) {
            s.abort_pending = true;
            set_line("..");
            return;
        }
        if (eof) {
            if (from_file) {
                OUTLIN("END OF COMMAND INPUT FILE");
                if (!s.reading_command) {
                    // The file ended inside a command: the command is not
                    // done, and the files read stop here.
                    OUTLIN("THE FILE ENDED INSIDE A COMMAND: THE COMMAND IS NOT DONE.");
                    stop_command_file();
                    s.aborted_in_file = true;
                    set_line("..");
                    return;
                }
                // A counted file goes back to the file it interrupted.
                if (s.cif_counted && back_to_outer_source()) continue;
                CIFEND();
                if (FRCEXT("")) {
                    OUTLIN("PROGRAM EXIT REQUESTED FROM COMMAND LINE");
                    s.line_upper = true;
                    set_line("EXIT");
                    return;
                }
                continue;
            }
            // A front end that ended the input (its display lost, the
            // graphics package failed) has said why: no end-of-file line.
            if (frontend().input_end_reason().empty()) OUTLIN("* TERMINATED BY END-OF-FILE OR CONTROL-Z");
            if (piped && !s.reading_command) {
                // A script's input that ends inside a command, as a file.
                OUTLIN("THE INPUT ENDED INSIDE A COMMAND: THE COMMAND IS NOT DONE.");
                s.aborted_in_file = true;
                s.aborted_on_stdin = true;
            }
            failures = s.try_limit;
            continue;
        }
        if (ios != 0) {
            FixedText text(72);
            IOSTXT(ios, text);
            OUTLIN(text.trimmed());
            stop_command_file();
            ++failures;
            continue;
        }
        if (trimmed_length(raw) > static_cast<std::size_t>(kLineWidth)) {
            OUTLIN("INPUT LINE LONGER THAN 512 CHARACTERS IGNORED");
            const std::string length = std::to_string(trimmed_length(raw)) + " CHARACTERS";
            if ((from_file || piped) && leave_input_at(raw, from_file, length + ", MORE THAN 512", length)) return;
            if (!from_file) ++failures;
            continue;
        }
        if (const std::optional<char32_t> found = untakeable_character(raw)) {
            const char32_t c = *found;
            // Refused whole, typed or pasted into the window as at a
            // terminal; a file or a script that gave it stops as at a line
            // too long.
            refuse_untakeable_line(c);
            if (piped) note_piped_refusal(raw);
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            const std::string what = "A CHARACTER THAT CANNOT BE TAKEN (" + std::string(code) + ")";
            if ((from_file || piped) && leave_input_at(raw, from_file, what, code)) return;
            continue;
        }
        const std::size_t fnb = first_non_blank(raw);
        if (fnb != std::string::npos && raw[fnb] == '!') {
            if (from_file) OUTLIN(trim_right(raw));
            const std::string_view command = trim_right(std::string_view(raw).substr(fnb + 1));
            // OSCMND reports a command that failed to start or ended badly.
            if (first_non_blank(command) != std::string_view::npos) static_cast<void>(OSCMND(command));
            continue;
        }
        if (fnb != std::string::npos && raw[fnb] == '%') {
            if (fnb + 1 < raw.size() && raw[fnb + 1] == '%') continue;
            if (upper && !std::string_view(raw).substr(fnb).starts_with(kAbortedMark)) upper_in_place(raw);
            PUTLOG();
            const std::string_view text = trim_right(raw);
            // A failed write is reported and ends the journal (journal_write).
            // One blank goes in front unless the line has one, or would then
            // be longer than a line read back may be.
            const bool as_read = text.front() == ' ' || text.size() >= static_cast<std::size_t>(kLineWidth);
            if (s.journal_set)
                static_cast<void>(journal_record(as_read ? std::string(text) : " " + std::string(text), false));
            if (from_file) OUTLIN(text);
            continue;
        }
        if (from_file) OUTLIN(trim_right(raw));
        if (s.reading_command) note_origin(raw);
        s.line_upper = upper;
        const std::size_t quote = raw.find('\'');
        const std::size_t dollar = raw.find('$');
        if (dollar != std::string::npos && (quote == std::string::npos || dollar < quote))
            set_line("..");
        else
            set_line(raw);
        return;
    }
}

// Reading mode 1: skip to behind the next ";" outside quotes (or to the end).
void skip_to_semicolon() {
    auto& s = st();
    while (s.line_pos <= kLineWidth) {
        const LineChar c = GETCAI();
        if (s.line_pos > kLineWidth) break;
        if (!c.quoted && c.ch == ';') break;
    }
    s.in_quote = false;
    // The blanks behind the ";" separate it from the next parameter.
    while (s.line_pos < s.line_length && at(s.line_pos + 1) == ' ') ++s.line_pos;
}

// Reading mode 3: a ";" that stands next on the line (behind blanks) is
// passed over with the blanks behind it; anything else is left to be read.
void pass_over_semicolon() {
    auto& s = st();
    if (s.in_quote || s.line_pos >= s.line_length) return;
    int p = s.line_pos;
    while (p < s.line_length && at(p + 1) == ' ') ++p;
    if (p >= s.line_length || at(p + 1) != ';') return;
    s.line_pos = p + 1;
    while (s.line_pos < s.line_length && at(s.line_pos + 1) == ' ') ++s.line_pos;
}

// Append one character to the accepted text (flushing the completed part
// first when it is full).
void append_accepted(char ch) { accepted_append(std::string_view(&ch, 1)); }

}  // namespace

LineChar GETCAI() {
    auto& s = st();
    const char* line = s.line.data() - 1;  // line[p] is position p (1..512)
    auto at = [line](int pos1) { return line[pos1]; };
    LineChar r;
    for (;;) {
        ++s.line_pos;
        // Behind the last non-blank only blanks follow: as a run of blanks
        // up to the end, they read as the comma behind the 512th character.
        if (s.line_pos > s.line_length) {
            s.line_pos = kLineWidth + 1;
            if (s.in_quote) {
                s.in_quote = false;
                ++r.nquote;  // the accepted text gets the closing quote
            }
            r.ch = ',';
            return r;
        }
        const char c = at(s.line_pos);
        if (c == '\'') {
            if (!s.in_quote) {
                s.in_quote = true;
                ++r.nquote;
                continue;
            }
            if (s.line_pos < kLineWidth && at(s.line_pos + 1) == '\'') {
                ++s.line_pos;
                ++r.nquote;
                r.ch = '\'';
                r.quoted = true;
                return r;
            }
            s.in_quote = false;
            ++r.nquote;
            continue;
        }
        if (s.in_quote) {
            r.ch = c;
            r.quoted = true;
            return r;
        }
        if (c == ',') {
            while (s.line_pos < kLineWidth && at(s.line_pos + 1) == ' ') ++s.line_pos;
            r.ch = ',';
            return r;
        }
        if (c == ' ') {
            while (s.line_pos < kLineWidth && at(s.line_pos + 1) == ' ') ++s.line_pos;
            const char next = s.line_pos < kLineWidth ? at(s.line_pos + 1) : ',';
            if (next == ',') {
                ++s.line_pos;
                while (s.line_pos < kLineWidth && at(s.line_pos + 1) == ' ') ++s.line_pos;
                r.ch = ',';
                return r;
            }
            if (next == ';') {
                ++s.line_pos;
                r.ch = ';';
                return r;
            }
            r.ch = ' ';
            return r;
        }
        r.ch = c;
        return r;
    }
}

void GETPAR(std::string_view prompt, bool& help) {
    auto& s = st();
    if (!s.trmnat_called || !s.command_active) {
        MSGPUT(prompt);
        MSGPUT("NOT CALLED TRMNAT OR NXTCOM.");
        MSGSYS("GETPAR");
    }
    if (!s.journal_queue.empty()) PUTLOG();
    s.trmnat_called = false;
    s.retry_allowed = true;
    help = false;
    if (s.reading_mode == 1) {
        PUTLOG();
        skip_to_semicolon();
    } else if (s.reading_mode == 3) {
        PUTLOG();
        pass_over_semicolon();
    }
    bool new_line = false;
    if (s.reading_mode == 2 || s.line_pos > kLineWidth) {
        read_new_line(prompt);
        new_line = true;
    }
    s.reading_mode = 0;
    s.param.clear();
    s.param_cut = false;
    s.param_start = static_cast<int>(s.accepted.size());

    // The separator in front of the token goes into the accepted text.
    if (new_line) {
        const LineChar c = GETCAI();
        bool comma = false;
        if (!c.quoted && c.nquote == 0 && (c.ch == ' ' || c.ch == ',')) {
            comma = c.ch == ',';
        } else {
            s.line_pos = 0;
            s.in_quote = false;
            const std::size_t f = first_non_blank(s.line);
            comma = f != std::string::npos && s.line[f] == ';';
        }
        if (!s.accepted.empty()) append_accepted(comma || s.accepted.back() == ',' ? ',' : ' ');
    } else {
        append_accepted(s.last_separator);
    }
    s.param_start = std::min<int>(s.param_start, static_cast<int>(s.accepted.size()));

    bool at_start = true;
    for (;;) {
        const LineChar c = GETCAI();
        if (!c.quoted && (c.ch == ' ' || c.ch == ',' || c.ch == ';')) {
            for (int q = 0; q < c.nquote; ++q) append_accepted('\'');
            if (c.ch == ';') {
                --s.line_pos;  // every further parameter reads an empty token
                s.last_separator = ' ';
            } else {
                s.last_separator = c.ch;
            }
            break;
        }
        if (!c.quoted && c.ch == '?') {
            help = true;
            break;
        }
        if (!c.quoted && at_start && c.nquote == 0 && c.ch == '.' && s.line_pos < kLineWidth &&
            at(s.line_pos + 1) == '.') {
            ++s.line_pos;
            s.command_active = false;
            s.param = "..";
            // An abort that a command input file holds breaks its command
            // off, and the files stop: what follows counted on it. One that
            // a script gives on standard input breaks its command off too.
            if (!INPTRM()) {
                s.aborted_in_file = true;
                stop_command_file();
            } else if (s.line_piped) {
                leave_standard_input();
                s.aborted_in_file = true;
                s.aborted_on_stdin = true;
            }
            return;
        }
        PUTCAR(c.ch, c.nquote);
        at_start = false;
    }
    if (s.line_upper && !s.file_text) {
        upper_in_place(s.param);
        upper_in_place(s.accepted, static_cast<std::size_t>(s.param_start));
    }
}

std::string_view current_parameter_in_accepted() {
    auto& s = st();
    const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(s.param_start), s.accepted.size());
    return std::string_view(s.accepted).substr(from);
}

std::string_view parameter_text() {
    const std::string_view p = trim_right(st().param);
    return p.empty() ? std::string_view(" ") : p;
}

void PRMOUT(std::string_view prompt) {
    auto& s = st();
    if (!s.prompt_output) return;
    std::string text = " ";
    text += prompt;
    // A prompt that cannot be shown stays with the unit (its close returns it).
    static_cast<void>(recio::write_partial(s.out_unit, text));
}

void OUTLIN(std::string_view text) {
    MSGOUT(-1, -1, text);
    MSGOUT(0, -1, " ");
}

}  // namespace brx
