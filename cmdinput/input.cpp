// The five input routines (NXTALT, NXTCOM, NXTINT, NXTREA, NXTTXT) and their
// shared loop.
//
// One input call runs attempts t = 1, 2, ... up to the try limit:
//   - a help request ("?") lists what may be given and asks again without
//     using an attempt;
//   - an empty token takes the default (when defaults are on);
//   - an accepted token is written into the accepted text in full;
//   - a rejected token below the try limit: NEWTRY (1), the explanation, the
//     next attempt; at the try limit the command ends ("END COMMAND").
// On leaving: reading mode 0, defaults on, NXTALT's integer options off.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "cmdinput/graphic_prompt.h"
#include "cmdinput/internal/journal_io.h"
#include "cmdinput/internal/routines.h"
#include "cmdinput/internal/state.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "platform/shell.h"

namespace brx {
namespace {

CommandInputState& st() { return command_input_state(); }

struct Verdict {
    bool accepted = false;
    bool end_quietly = false;            // NXTCOM's empty answer: ends like an abort
    std::vector<std::string> lines;      // explanation lines
    std::string warning;                 // flushed with severity 1 after the lines
};

struct InputSpec {
    std::string_view routine;            // for the system error
    std::string prompt;                  // as written (PRMTXT or the command prompt)
    std::string_view end_line;           // "END COMMAND" line; empty: none
};

void show(const Verdict& v) {
    for (const std::string& line : v.lines) OUTLIN(line);
    if (!v.warning.empty()) {
        MSGPUT(v.warning);
        MSGUSE(1);
    }
}

// A parameter whose journal form (quotes doubled) does not fit a journal
// line: a line read back ends a token, so a replay could not read it back
// as it was given. Refused, as an answer that is not taken.
Verdict too_long_for_the_journal() {
    Verdict v;
    v.lines.push_back("   THE ANSWER IS TOO LONG FOR A JOURNAL LINE: WITH ITS QUOTES IT TAKES");
    v.lines.push_back("   MORE THAN " + std::to_string(kAcceptedWidth - 1) + " CHARACTERS THERE, AND IS NOT TAKEN.");
    return v;
}

// The shared loop. HELP_LINES gives the lines for a help request with the
// token typed before "?"; JUDGE decides on the token read.
template <class HelpLines, class Judge>
void input_loop(const InputSpec& spec, HelpLines&& help_lines, Judge&& judge) {
    auto& s = st();
    for (int t = 1;;) {
        bool help = false;
        GETPAR(spec.prompt, help);
        if (s.param.size() > static_cast<std::size_t>(kLineWidth)) MSGSYS(spec.routine);
        if (!s.command_active) {
            if (!spec.end_line.empty()) OUTLIN(spec.end_line);
            break;
        }
        if (help) {
            const std::string token(trim_right(s.param));
            s.accepted.erase(std::min<std::size_t>(static_cast<std::size_t>(s.param_start), s.accepted.size()));
            s.reading_mode = 2;
            for (const std::string& line : help_lines(token)) OUTLIN(line);
            s.trmnat_called = true;
            continue;
        }
        Verdict v = judge();
        if (s.param_cut) v = too_long_for_the_journal();
        if (v.end_quietly) {
            s.command_active = false;
            break;
        }
        if (v.accepted) {
            s.completed_end = static_cast<int>(s.accepted.size());
            break;
        }
        // A script's answer refused fails its run, as in a command input file.
        if (s.line_piped) note_piped_refusal(std::string_view(s.line).substr(0, static_cast<std::size_t>(s.line_length)));
        if (t < s.try_limit) {
            NEWTRY(1);
            show(v);
            ++t;
            s.trmnat_called = true;
            continue;
        }
        show(v);
        s.command_active = false;
        if (!spec.end_line.empty()) OUTLIN(spec.end_line);
        break;
    }
    s.reading_mode = 0;
    s.defaults_on = true;
    s.file_text = false;
    ALTNOI();
}

// The token as typed, for the rejection lines.
std::string rejected(std::string_view what) {
    return "   ?" + std::string(parameter_text()) + "?  " + std::string(what);
}

// The parameter is empty: nothing but its separator in the accepted text.
bool empty_parameter() {
    const std::string_view p = current_parameter_in_accepted();
    return p.empty() || p == " " || p == ",";
}

std::vector<std::string_view> views(std::span<const FixedText> items) {
    std::vector<std::string_view> v;
    v.reserve(items.size());
    for (const FixedText& f : items) v.push_back(f.view());
    return v;
}

std::vector<std::string> abbreviated_items(std::string_view token, std::span<const std::string_view> items,
                                           std::string_view indent) {
    std::vector<std::string> out;
    const bool all = trim_right(token).empty();
    for (std::string_view item : items)
        if (all || ABRMAT(token, item)) out.push_back(std::string(indent) + std::string(trim_right(item)));
    return out;
}

// Before a command: the command-file choice when the countdown is out.
void command_file_choice(std::string_view command_prompt) {
    auto& s = st();
    if (s.cif_countdown < 0) return;
    s.cif_countdown = std::max(0, s.cif_countdown - 1);
    if (s.cif_countdown > 0) return;
    // A counted file has run its commands: back to where they came from.
    if (s.cif_counted) {
        static_cast<void>(back_to_outer_source());  // none: the terminal
        return;
    }
    static constexpr std::string_view kItems[] = {"INTERACTIVE-INPUT", "DO-NEXT-FROM-FILE"};
    PRMGRA(">", " ", s.accepted);
    ALTGRA(s.in_unit, kItems, " ", 2, false, true);
    std::string answer;
    int status = 0;
    PICINP(s.in_unit, answer, status);
    if (status < 0) {
        CIFEND();
        return;
    }
    if (status == 0) {
        // A prompt that cannot be shown stays with the unit (its close returns it).
        static_cast<void>(recio::write_partial(s.out_unit, " >"));
        bool eof = false;
        int ios = 0;
        LININP(s.in_unit, answer, eof, ios);
        if (eof || ios != 0) {
            CIFEND();
            return;
        }
    }
    const std::string a = trimmed_text(answer);
    const char first = command_prompt.empty() ? '#' : trimmed_text(command_prompt).front();
    if (a.find('$') != std::string::npos || (!a.empty() && a.front() == first) || (!a.empty() && ALTMAT(a, kItems) == 1))
        CIFEND();
}

// The input is used up: the command loop is to end the program. A front
// end that ended the input (its display lost, the graphics package failed)
// has said why, and the session does not end by a forced exit.
void say_forced_exit() {
    if (frontend().input_end_reason().empty()) OUTLIN("     * FORCED EXIT FROM PROGRAM");
}

void check_menu(std::string_view routine, std::size_t n) {
    if (n > static_cast<std::size_t>(kMaxMenuItems)) {
        MSGPUT("TOO MANY ITEMS IN MENU:");
        MSGAIN(1, static_cast<std::int64_t>(n));
        MSGSYS(routine);
    }
}

}  // namespace

std::string PRMTXT(std::string_view prompt) {
    auto& s = st();
    std::string out(trim_right(prompt));
    if (s.defaults_on) {
        out += "? /";
        out += trimmed_text(s.default_text);
        out += "/ ";
    } else {
        out += "? ";
    }
    if (out.size() > static_cast<std::size_t>(kLineWidth)) {
        out.resize(kLineWidth);
        std::fill(out.begin() + 4, out.end(), '*');
    }
    return out;
}

void ALTINT() { st().integer_allowed = true; }

void ALTDEF(int ival) {
    st().alt_integer = ival;
    st().alt_default = true;
}

int ALTVAL() { return st().alt_integer; }

void ALTNOI() {
    st().integer_allowed = false;
    st().alt_default = false;
}

void NXTALT(int& chosen, int idef, std::string_view prompt, std::span<const std::string_view> items) {
    auto& s = st();
    const int n = static_cast<int>(items.size());
    check_menu("NXTALT", items.size());
    idef = std::min(idef, n);
    const bool int_allowed = s.integer_allowed;
    const bool int_default = int_allowed && s.alt_default;
    const int alt_default = s.alt_integer;
    if (s.defaults_on && idef < 1 && !int_default) {
        MSGPUT(prompt);
        MSGPUT("NUMERIC DEFAULT ILLEGAL");
        MSGSYS("NXTALT");
    }
    s.default_text = !s.defaults_on ? "?" : idef >= 1 ? std::string(trim_right(items[idef - 1]))
                                                      : std::to_string(alt_default);
    PRMGRA(prompt, "?", s.accepted);
    ALTGRA(s.command_unit, items, idef < 1 && int_default ? std::string_view(s.default_text) : " ", idef >= 1 ? idef : -1,
           idef < 1 && int_default, true);
    const InputSpec spec{"NXTALT", PRMTXT(prompt), "     END COMMAND"};
    auto give = [&](std::string_view token) {
        std::vector<std::string> lines{"   GIVE"};
        if (int_allowed) lines.emplace_back("       <INTEGER>");
        auto more = abbreviated_items(token, items, "       ");
        if (more.empty() && !int_allowed) more.emplace_back("       <ALTERNATIVE>");
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    input_loop(spec, give, [&] {
        Verdict v;
        if (empty_parameter()) {
            if (s.defaults_on && idef >= 1) {
                chosen = idef;
                FULLOG(upper_text(items[idef - 1]));
                v.accepted = true;
            } else if (s.defaults_on && int_default) {
                chosen = 0;
                s.alt_integer = alt_default;
                FULLOG(std::to_string(alt_default));
                v.accepted = true;
            } else {
                v.lines = give("");
            }
            return v;
        }
        const std::string token(parameter_text());
        const int m = ALTMAT(token, items);
        if (m > 0) {
            chosen = m;
            FULLOG(upper_text(items[m - 1]));
            v.accepted = true;
            return v;
        }
        int value = 0;
        const int ist = int_allowed ? TXTINT(token, value) : 1;
        if (int_allowed && ist == 0) {
            chosen = 0;
            s.alt_integer = value;
            v.accepted = true;
            return v;
        }
        v.lines.push_back(rejected(m < 0 ? "NOT UNIQUE ALTERNATIVE" : "ILLEGAL ALTERNATIVE"));
        if (int_allowed) {
            const std::string pad(4 + token.size() + 3, ' ');
            v.lines.push_back(pad + (ist == kTokenBeyondLargest ? "OR TOO LARGE <INTEGER>"
                                     : ist == kTokenNotWhole    ? "OR <REAL>, NOT <INTEGER>"
                                                                : "OR ILLEGAL <INTEGER>"));
        }
        return v;
    });
}

void NXTALT(int& chosen, int idef, std::string_view prompt, std::span<const FixedText> items) {
    const auto v = views(items);
    NXTALT(chosen, idef, prompt, std::span<const std::string_view>(v));
}

void NXTCOM(int& chosen, std::string_view prompt, std::span<const std::string_view> commands) {
    auto& s = st();
    check_menu("NXTCOM", commands.size());
    // The commands in upper case in slots of their own; HELP added when help
    // topics are installed and the menu has none.
    std::vector<std::string> slots;
    slots.reserve(commands.size() + 1);
    for (std::string_view c : commands) {
        if (trim_right(c).size() > static_cast<std::size_t>(kCommandSlotWidth)) {
            MSGPUT("COMMAND LONGER THAN 60 CHARACTERS:");
            MSGATX(1, trim_right(c));
            MSGSYS("NXTCOM");
        }
        slots.push_back(upper_text(c));
    }
    const int n = static_cast<int>(slots.size());
    int help_index = 0;
    if (std::find(slots.begin(), slots.end(), "HELP") == slots.end() && n < 50 && !s.help_topics.empty()) {
        slots.emplace_back("HELP");
        help_index = n + 1;
    }
    std::vector<std::string_view> items(slots.begin(), slots.end());

    // The command before is journaled, done or aborted; this one's records
    // are held until it ends.
    PUTLOG();
    journal_command_end();
    s.command_active = true;
    s.trmnat_called = true;
    s.aborted_in_file = false;
    s.aborted_on_stdin = false;
    start_held_command();
    command_file_choice(prompt);

    if (INPTRM() && FRCEXT("")) {
        const auto exit = std::find(slots.begin(), slots.end(), "EXIT");
        if (exit != slots.end()) {
            OUTLIN("     PROGRAM EXIT REQUESTED FROM COMMAND LINE");
            s.accepted = "EXIT";
            s.param_start = 0;
            s.completed_end = 4;
            chosen = static_cast<int>(exit - slots.begin()) + 1;
            return;
        }
    }
    const std::string command_prompt = std::string(trim_right(prompt)) + " ";
    for (;;) {
        if (s.input_exhausted) {
            say_forced_exit();
            chosen = -1;
            return;
        }
        s.reading_mode = 2;
        PRMGRA(prompt, " ", s.accepted);
        ALTGRA(s.command_unit, items, " ", -1, false, true);
        int picked = 0;
        const InputSpec spec{"NXTCOM", command_prompt, {}};
        auto give = [&](std::string_view token) { return abbreviated_items(token, items, "     "); };
        // While the command word is read, the end of a command input file
        // falls between commands.
        struct ReadingCommand {
            ReadingCommand() { st().reading_command = true; }
            ~ReadingCommand() { st().reading_command = false; }
            ReadingCommand(const ReadingCommand&) = delete;
            ReadingCommand& operator=(const ReadingCommand&) = delete;
        };
        std::optional<ReadingCommand> reading;
        reading.emplace();
        input_loop(spec, give, [&] {
            Verdict v;
            if (empty_parameter()) {
                v.end_quietly = true;
                return v;
            }
            const std::string token(parameter_text());
            const int m = ALTMAT(token, items);
            if (m > 0 && slots[static_cast<std::size_t>(m - 1)] == "EXIT" && upper_text(token) != "EXIT") {
                v.warning = "EXIT command may not be abbreviated";
                return v;
            }
            if (m > 0) {
                picked = m;
                FULLOG(slots[static_cast<std::size_t>(m - 1)]);
                v.accepted = true;
                return v;
            }
            v.lines.push_back(rejected(m < 0 ? "NOT UNIQUE COMMAND" : "ILLEGAL COMMAND"));
            return v;
        });
        reading.reset();
        if (!s.command_active) {
            if (s.input_exhausted) {
                say_forced_exit();
                chosen = -1;
            }
            return;
        }
        if (picked == help_index && help_index > 0) {
            const bool was_on = s.journal_on;
            s.journal_on = false;
            s.trmnat_called = true;
            HLPEXE();
            PUTLOG();
            s.accepted.clear();
            s.completed_end = -1;
            s.param_start = 0;
            s.journal_on = was_on;
            s.command_active = true;
            s.trmnat_called = true;
            continue;
        }
        chosen = picked;
        return;
    }
}

void NXTCOM(int& chosen, std::string_view prompt, std::span<const FixedText> commands) {
    const auto v = views(commands);
    NXTCOM(chosen, prompt, std::span<const std::string_view>(v));
}

namespace {

// What tells one value routine (NXTINT, NXTREA, NXTTXT) from another.
struct ValueKind {
    std::string_view routine;    // for the system error
    std::string_view kind;       // "Integer", "Real", "Text" for the graphic dialogue
    std::string_view give;       // the second "GIVE" line
    std::string_view end_line;   // its "END COMMAND" line
};

// The loop of a value routine: SHOWN is the default as shown and journaled;
// TAKE_DEFAULT stores the default; CONVERT judges a given token.
template <class TakeDefault, class Convert>
void value_input(const ValueKind& k, std::string_view prompt, const std::string& shown, TakeDefault&& take_default,
                 Convert&& convert) {
    auto& s = st();
    s.default_text = s.defaults_on ? shown : "?";
    PRMGRA(prompt, "?", s.accepted);
    DEFGRA(s.command_unit, s.default_text, !s.defaults_on, k.kind);
    const InputSpec spec{k.routine, PRMTXT(prompt), k.end_line};
    auto give = [&k](std::string_view) { return std::vector<std::string>{"   GIVE", std::string(k.give)}; };
    input_loop(spec, give, [&] {
        Verdict v;
        if (!empty_parameter()) return convert();
        if (s.defaults_on) {
            take_default();
            FULLOG(shown);
            v.accepted = true;
        } else {
            v.lines = give("");
        }
        return v;
    });
}

}  // namespace

void NXTINT(int& ival, int idef, std::string_view prompt) {
    static constexpr ValueKind kInteger{"NXTINT", "Integer", "       <INTEGER>", "   END COMMAND"};
    value_input(kInteger, prompt, std::to_string(idef), [&] { ival = idef; }, [&] {
        Verdict v;
        int value = 0;
        const int ist = TXTINT(parameter_text(), value);
        if (ist == 0) {
            ival = value;
            v.accepted = true;
            return v;
        }
        v.lines.push_back(rejected(ist == kTokenBeyondLargest ? "TOO LARGE <INTEGER>"
                                   : ist == kTokenNotWhole    ? "IS <REAL>, NOT <INTEGER>"
                                                              : "ILLEGAL <INTEGER>"));
        return v;
    });
}

void NXTREA(float& rval, float rdef, std::string_view prompt) {
    static constexpr ValueKind kReal{"NXTREA", "Real", "       <REAL>", "     END COMMAND"};
    value_input(kReal, prompt, REATXT(rdef), [&] { rval = rdef; }, [&] {
        Verdict v;
        const std::string token(parameter_text());
        float value = 0;
        if (TXTREA(token, value) == 0) {
            rval = value;
            if (token.find('.') == std::string::npos) FULLOG(REATXT(value));
            v.accepted = true;
            return v;
        }
        v.lines.push_back(rejected("ILLEGAL <REAL>"));
        return v;
    });
}

void NXTTXT(FixedText& text, int& nchar, std::string_view tdef, std::string_view prompt) {
    static constexpr ValueKind kText{"NXTTXT", "Text", "       TEXT", "     END COMMAND"};
    const std::string def(trim_right(tdef));  // a copy: TDEF may be TEXT itself
    auto take_default = [&] {
        // The default without its quotes; NCHAR up to its last character
        // that is not a blank, NUL or quote.
        std::string value = trimmed_text(def).empty() ? std::string() : def;
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        std::size_t len = value.size();
        while (len > 0 && (value[len - 1] == ' ' || value[len - 1] == '\0' || value[len - 1] == '\'')) --len;
        text.assign(value);
        nchar = static_cast<int>(std::min(len, text.width()));
    };
    value_input(kText, prompt, quote_text(def), take_default, [&] {
        Verdict v;
        const std::string_view given = trim_right(st().param);
        if (given.size() > text.width()) {
            v.lines.push_back("   TEXT LONGER THAN " + std::to_string(text.width()) + " CHARACTERS");
            return v;
        }
        // The system would end a file name at a NUL byte: another file.
        if (st().file_text && given.find('\0') != std::string_view::npos) {
            v.lines.push_back("   A FILE NAME CANNOT HOLD A NUL BYTE");
            return v;
        }
        text.assign(given);
        nchar = static_cast<int>(std::max<std::size_t>(1, given.size()));
        v.accepted = true;
        return v;
    });
}

void NXTFIL(FixedText& text, int& nchar, std::string_view tdef, std::string_view prompt) {
    st().file_text = true;
    NXTTXT(text, nchar, tdef, prompt);
}

}  // namespace brx
