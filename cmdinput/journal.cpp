// Command input files, the accepted text and the journal.
//
// The journal has three states: none (LOGCLS), unit set with writing off
// (LOGUNI, LOGOFF) and writing (LOGON). Records:
//   - an accepted command (or its completed part): one blank and the text;
//   - a comment line: one blank and the line (a line that begins with a
//     blank as it is);
//   - a queued line: as queued, without trailing blanks.
// Commands come from the terminal, or from a command input file (CIFUNI)
// until its end, an abort, a NEWTRY, a read error or the user's answer.
//
// The records of a command in progress are held (from NXTCOM) and written
// when it ends (journal_command_end): as they are when the command was done;
// when it was aborted, its command records become comment lines
// (" %  ABORTED: ..."), so that a
// replay goes on past it (up to the last step that took effect, which is
// kept and ended cleanly: journal_step_done).
//
// What holds:
//  - a journal read back as a command input file never aborts a command:
//    it holds no abort key, and every command in it was done;
//  - a journal record is never longer than a line a command input file
//    reads (512 characters), and read back it gives the tokens the session
//    read: the accepted text is flushed before it passes 509 characters (the
//    completed part first); a parameter that still does not fit (one whose
//    journal form, quotes doubled, is longer than 508 characters: a line
//    read back ends a token, so no record can go on with it) is refused by
//    the input routine, never journaled cut,
//    and a record that would read back as another line (one that goes on
//    with the rest of a long command and begins with "!" or "%", or holds a
//    "$" that a quote before it on the session's line made harmless) gets
//    an empty quoted part ('') in front of that token;
//  - the queue never holds more than 5 lines: it is flushed first;
//  - a failed journal write ends journaling for the run (two screen lines)
//    and command input goes on.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/fixed_text.h"
#include "cmdinput/cmdinput.h"
#include "cmdinput/internal/routines.h"
#include "cmdinput/internal/journal_io.h"
#include "cmdinput/internal/state.h"
#include "platform/recio.h"

namespace brx {
namespace {

CommandInputState& st() { return command_input_state(); }

}  // namespace

void CIFUNI(int unit, int n) {
    auto& s = st();
    s.command_unit = unit;
    s.cif_countdown = std::max(0, n);
    s.cif_counted = false;
}

void take_commands_from(int unit, int n) {
    auto& s = st();
    // The file being read goes on after the new one (the same unit goes on
    // as it is, with the new count).
    if (!INPTRM() && unit != s.command_unit)
        s.outer_sources.push_back({s.command_unit, s.cif_countdown, s.cif_counted});
    s.command_unit = unit;
    // The countdown is lowered before each command: N commands run while it
    // stays above 0.
    s.cif_countdown = std::max(0, n) + 1;
    s.cif_counted = true;
}

bool back_to_outer_source() {
    auto& s = st();
    if (s.outer_sources.empty()) {
        CIFEND();
        return false;
    }
    const CommandSource back = s.outer_sources.back();
    s.outer_sources.pop_back();
    s.command_unit = back.unit;
    s.cif_countdown = back.countdown;
    s.cif_counted = back.counted;
    return true;
}

void CIFEND() {
    auto& s = st();
    s.command_unit = s.in_unit;
    s.cif_countdown = -1;
    s.cif_counted = false;
    s.outer_sources.clear();
}

bool reading_commands_from(int unit) {
    const auto& s = st();
    if (!INPTRM() && s.command_unit == unit) return true;
    return std::any_of(s.outer_sources.begin(), s.outer_sources.end(),
                       [unit](const CommandSource& c) { return c.unit == unit; });
}

bool command_aborted_in_file() { return st().aborted_in_file; }
bool command_aborted_on_standard_input() { return st().aborted_in_file && st().aborted_on_stdin; }
bool commands_piped_in() { return st().read_piped; }
int piped_answers_refused() { return st().piped_refusals; }
const CommandOrigin& first_refused_piped_answer() { return st().first_piped_refusal; }

bool INPTRM() { return st().cif_countdown < 0; }

void stop_command_file() {
    if (!INPTRM()) st().cif_stopped_early = true;
    CIFEND();
}

bool command_file_stopped_early() { return st().cif_stopped_early; }

void leave_standard_input() { st().stdin_left = true; }

bool standard_input_left() { return st().stdin_left; }

const CommandOrigin& command_origin() { return st().origin; }

void LOGUNI(int unit) {
    auto& s = st();
    s.journal_unit = unit;
    s.journal_set = true;
    s.journal_on = false;
}

void LOGON() { st().journal_on = true; }
void LOGOFF() { st().journal_on = false; }

int mark_journal(int unit) {
    auto& s = st();
    s.mark_unit = -1;
    std::int64_t at = -1;
    if (const int ios = recio::write_offset(unit, at); ios != 0) return ios;
    // 64 bits of the system's randomness: no two sessions' journals hold
    // the same line.
    std::random_device rd;
    const std::uint64_t value = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    char line[40];
    std::snprintf(line, sizeof line, "%%%% SESSION MARK: %016llX", static_cast<unsigned long long>(value));
    if (const int ios = recio::write_line(unit, line); ios != 0) return ios;
    s.mark_unit = unit;
    s.mark_at = at;
    s.mark = std::string(line) + "\n";
    return 0;
}

void LOGCLS() {
    auto& s = st();
    s.journal_unit = -1;
    s.journal_set = false;
    s.journal_on = false;
}

namespace {

// A write or sync of the journal that failed with I/O status IOS: said on
// the screen, and the journal ends for the run; while a command is
// journaled ahead of its commit, once its lines are taken back
// (journal_command_taken_back). Always false.
bool journal_failed(int ios) {
    FixedText text(72);
    IOSTXT(ios, text);
    OUTLIN("     FAILED TO WRITE ON LOG FILE");
    OUTLIN("     " + std::string(text.trimmed()));
    auto& s = st();
    if (s.writing_ahead)
        s.ahead_failed = true;
    else
        LOGCLS();
    return false;
}

}  // namespace

bool journal_write(std::string_view record) {
    auto& s = st();
    if (!s.journal_set || s.ahead_failed) return false;
    int ios = recio::write_line(s.journal_unit, record.empty() ? std::string_view(" ") : record);
    // At the terminal every record reaches the file at once; while a command
    // input file is read the unit's buffer collects them (a write error is
    // kept by the unit and met by the next write or the close).
    if (ios == 0 && INPTRM()) ios = recio::flush(s.journal_unit);
    return ios == 0 || journal_failed(ios);
}

bool journal_record(std::string_view record, bool command) {
    auto& s = st();
    if (s.holding) {
        s.held.push_back({std::string(record.empty() ? std::string_view(" ") : record), command});
        return true;
    }
    return journal_write(record);
}

namespace {

// The accepted text TEXT as a record that a command input file reads back
// as the same tokens. Read as a new line, a record that begins with "!" is
// an operating-system command and one that begins with "%" a comment, and
// a "$" with no quote before it on the line aborts the line: that is what a
// record holding the rest of a long command would do when its first token
// begins so, or when the quote that stood before a "$" on the line the
// session read went into the record before. An empty quoted part ('') in
// front of that token leaves the token as it was (the quotes stand for no
// character) and puts a quote first.
std::string readable_record(std::string_view text) {
    std::string out(text);
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return out;
    if (out[first] == '!' || out[first] == '%') return out.insert(first, "''");
    const std::size_t dollar = out.find('$');
    if (dollar == std::string::npos || out.find('\'') < dollar) return out;
    // No quote before the "$": its token is unquoted, and begins behind the
    // blank or comma before it.
    const std::size_t before = out.find_last_of(" ,", dollar);
    return out.insert(before == std::string::npos ? 0 : before + 1, "''");
}

}  // namespace

void PUTLOG() {
    auto& s = st();
    if (!s.command_active) {
        // An aborted command of which nothing is held yet (no message came
        // between its words) leaves what was given of it among its held
        // records, which its end turns into comments: the journal shows
        // every command the user gave, an aborted one as a comment. Of one
        // already held in part, the rest is not journaled.
        const auto command_held = [&s] {
            return std::any_of(s.held.begin(), s.held.end(), [](const auto& r) { return r.command; });
        };
        if (s.holding && s.journal_set && s.journal_on && !command_held()) {
            std::string_view given = trim_right(s.accepted);
            if (given.ends_with("..")) given = trim_right(given.substr(0, given.size() - 2));
            if (!given.empty()) s.held.push_back({" " + std::string(given), true});
        }
        s.accepted.clear();
        s.completed_end = -1;
        s.param_start = 0;
    }
    if (s.completed_end > 0) {
        const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(s.completed_end), s.accepted.size());
        const std::string record = " " + readable_record(std::string_view(s.accepted).substr(0, end));
        if (INPTRM()) OUTLIN(std::string_view(record).substr(1));
        if (s.journal_set && s.journal_on) static_cast<void>(journal_record(record, true));
        s.accepted.erase(0, end);
        s.param_start = std::max(0, s.param_start - static_cast<int>(end));
        s.completed_end = -1;
    }
    if (s.journal_set && s.journal_on) {
        for (const std::string& line : s.journal_queue) {
            const std::string_view text = trim_right(line);
            if (!journal_record(text.empty() ? std::string_view(" ") : text, false)) break;
        }
    }
    s.journal_queue.clear();
}

namespace {

// A record of an aborted command as a comment line, written as a comment
// line read back is journaled again (one blank in front, the letters as
// they were typed: a file name keeps its case), so that the journal of a
// replay holds the same line. A read-back line holds at most 512
// characters; a comment cut there loses nothing.
std::string aborted_record(std::string_view record) {
    std::string line = " " + std::string(kAbortedMark) + std::string(record.empty() || record.front() != ' ' ? " " : "");
    line += record;
    if (line.size() > static_cast<std::size_t>(kLineWidth)) line.resize(kLineWidth);
    return line;
}

}  // namespace

namespace {

// The records journal_command_end(DONE) writes of the command held now.
// Of a command aborted after a step that took effect, the records up to
// that step and the answer that ends it; of one not done, none: its
// command records become comment lines.
std::vector<std::string> journal_lines(bool done) {
    const auto& s = st();
    const bool aborted = !done || !s.command_active;
    const std::size_t stepped = std::min(s.held_done, s.held.size());
    const std::size_t kept = !aborted ? s.held.size() : !done || s.step_ending.empty() ? 0 : stepped;
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < kept; ++k) lines.push_back(s.held[k].text);
    if (aborted && kept > 0) lines.push_back(" " + s.step_ending);
    for (std::size_t k = kept; k < s.held.size(); ++k)
        lines.push_back(s.held[k].command ? aborted_record(s.held[k].text) : s.held[k].text);
    return lines;
}

// The command held is ended: LINES are its records in the journal (a
// failed write is reported and ends the journal: journal_write).
void end_held(const std::vector<std::string>& lines) {
    auto& s = st();
    s.holding = false;
    s.held.clear();
    s.held_done = 0;
    s.step_ending.clear();
    s.planned.clear();
    if (!s.journal_set) return;
    for (const std::string& line : lines)
        if (!journal_write(line)) return;
}

// The bytes LINES take in the journal (each line and its LF).
std::size_t bytes_of(const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (const std::string& line : lines) n += line.size() + 1;
    return n;
}

// LINES made TOTAL bytes long by blanks at the ends of lines (a command read
// back ignores them), no line longer than a line read back may be and none
// inside a quoted text left open; false when they cannot be.
bool pad_lines(std::vector<std::string>& lines, std::size_t total) {
    std::size_t missing = total - std::min(total, bytes_of(lines));
    for (std::string& line : lines) {
        if (missing == 0) break;
        if (std::count(line.begin(), line.end(), '\'') % 2 != 0) continue;
        const std::size_t room = static_cast<std::size_t>(kLineWidth) - std::min<std::size_t>(kLineWidth, line.size());
        const std::size_t add = std::min(room, missing);
        line.append(add, ' ');
        missing -= add;
    }
    return missing == 0 && bytes_of(lines) == total;
}

}  // namespace

void journal_command_end(bool done) {
    auto& s = st();
    // A command that was not done keeps none of its steps: what they did was
    // put back with the rest. One done (or aborted after a step) keeps them,
    // and says so, until the next command starts.
    if (!done) s.step_done = false;
    if (!s.holding) return;
    end_held(journal_lines(done));
}

JournalAhead plan_journal_ahead() {
    auto& s = st();
    PUTLOG();
    s.planned.clear();
    JournalAhead plan;
    std::int64_t at = -1;
    if (!s.holding || !s.journal_set || recio::write_offset(s.journal_unit, at) != 0) return plan;
    std::vector<std::string> done = journal_lines(true);
    std::vector<std::string> not_done = journal_lines(false);
    const std::size_t total = std::max(bytes_of(done), bytes_of(not_done));
    if (!pad_lines(done, total) || !pad_lines(not_done, total)) return plan;
    plan.file = recio::file_name(s.journal_unit);
    plan.at = at;
    if (s.mark_unit == s.journal_unit && s.mark_at >= 0 && s.mark_at < at) {
        plan.mark_at = s.mark_at;
        plan.mark = s.mark;
    }
    for (const std::string& line : done) plan.done += line + "\n";
    for (const std::string& line : not_done) plan.not_done += line + "\n";
    s.planned = std::move(done);
    return plan;
}

bool journal_command_ahead() {
    auto& s = st();
    PUTLOG();
    s.ahead.clear();
    s.ahead_at = -1;
    if (!s.holding || !s.journal_set) return true;
    std::int64_t at = -1;
    if (recio::write_offset(s.journal_unit, at) == 0) {
        s.ahead = s.held;
        s.ahead_at = at;
    }
    // As planned (plan_journal_ahead), when it was: the bytes a play back
    // of the command's files expects there. A write or sync that fails is
    // reported; the journal stays with the unit until the lines are taken
    // back (the command does not stand), so that no line of it stays there
    // as done.
    s.writing_ahead = true;
    if (s.planned.empty()) journal_command_end();
    else end_held(std::vector<std::string>(std::move(s.planned)));
    if (!s.ahead_failed) {
        const int ios = recio::sync(s.journal_unit);
        if (ios != 0) static_cast<void>(journal_failed(ios));
    }
    s.writing_ahead = false;
    return !s.ahead_failed;
}

void journal_command_taken_back() {
    auto& s = st();
    s.step_done = false;
    const std::vector<CommandInputState::HeldRecord> records = std::move(s.ahead);
    const std::int64_t at = s.ahead_at;
    s.ahead.clear();
    s.ahead_at = -1;
    // A journal that failed as the lines went ahead ends once they are
    // comments: whatever of them reached the file is cut, and the comments
    // are written and put on the disk as well as the disk still takes them
    // (what it refuses now is said, and ends the journal as before).
    const bool failed = s.ahead_failed;
    s.ahead_failed = false;
    if (at < 0 || !s.journal_set) {
        if (failed) LOGCLS();
        return;
    }
    if (const int ios = recio::cut_back(s.journal_unit, at); ios != 0) {
        static_cast<void>(journal_failed(ios));
        return;
    }
    for (const CommandInputState::HeldRecord& r : records)
        if (!journal_write(r.command ? aborted_record(r.text) : r.text)) return;
    if (!failed) return;
    if (const int ios = recio::sync(s.journal_unit); ios != 0) static_cast<void>(journal_failed(ios));
    LOGCLS();
}

void journal_step_done(std::string_view ending) {
    auto& s = st();
    PUTLOG();
    s.held_done = s.held.size();
    s.step_ending = std::string(ending);
    s.step_done = true;
}

bool command_step_done() { return st().step_done; }

void start_held_command() {
    auto& s = st();
    s.holding = true;
    s.held.clear();
    s.held_done = 0;
    s.step_ending.clear();
    s.step_done = false;
    // What an earlier command journaled ahead stands or was taken back by
    // now: only this command's own records may be taken back. A journal
    // that failed then ends here at the latest.
    s.ahead.clear();
    s.ahead_at = -1;
    if (s.ahead_failed) {
        s.ahead_failed = false;
        LOGCLS();
    }
    s.planned.clear();
}

void accepted_append(std::string_view text) {
    auto& s = st();
    if (s.accepted.size() + text.size() > static_cast<std::size_t>(kAcceptedWidth)) PUTLOG();
    const std::size_t room =
        static_cast<std::size_t>(kAcceptedWidth) - std::min<std::size_t>(s.accepted.size(), kAcceptedWidth);
    // What does not fit once the completed part is out belongs to a
    // parameter no journal line can hold: the input routine refuses it.
    if (text.size() > room) s.param_cut = true;
    s.accepted.append(text.substr(0, std::min(room, text.size())));
}

void PUTCAR(char ch, int nquote) {
    auto& s = st();
    std::string text(static_cast<std::size_t>(std::max(0, nquote)), '\'');
    text += ch;
    accepted_append(text);
    if (s.param.size() < static_cast<std::size_t>(kLineWidth)) s.param += ch;
}

void FULLOG(std::string_view text) {
    auto& s = st();
    std::string_view t = trim_right(text);
    t.remove_prefix(std::min(t.size(), t.find_first_not_of(' ') == std::string_view::npos ? t.size()
                                                                                           : t.find_first_not_of(' ')));
    std::string full(t);
    const bool special = full.find('$') != std::string::npos || full.find("..") != std::string::npos ||
                         full.find(';') != std::string::npos || full.find(' ') != std::string::npos;
    if (special && !full.empty()) {
        if (full.front() != '\'') full.insert(full.begin(), '\'');
        if (full.size() < 2 || full.back() != '\'') full += '\'';
    }
    std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(s.param_start), s.accepted.size());
    s.accepted.erase(start);
    s.param_cut = false;  // the parameter stands in the accepted text as TEXT now
    if (start > 0 && s.accepted[start - 1] != ' ') full.insert(full.begin(), ' ');
    accepted_append(full);
    s.param_start = std::min<int>(s.param_start, static_cast<int>(s.accepted.size()));
}

void GETCAO(char& ch, bool& quoted) {
    auto& s = st();
    if (s.accepted.empty()) {
        ch = ' ';
        return;
    }
    ch = s.accepted.back();
    s.accepted.pop_back();
    if (ch == '\'') quoted = !quoted;
}

void journal_message(int icode, std::string_view text) {
    auto& s = st();
    if (!s.journal_set || !s.journal_on) return;
    if (static_cast<int>(s.journal_queue.size()) >= kJournalQueueLines) PUTLOG();
    auto queue = [&](std::string line) {
        if (line.size() > static_cast<std::size_t>(kJournalQueueWidth)) line.resize(kJournalQueueWidth);
        s.journal_queue.push_back(std::move(line));
    };
    switch (icode) {
        case 2: queue("%% " + std::string(text)); break;
        case 1: queue("%  " + std::string(text)); break;
        case 0:
            PUTLOG();
            queue(std::string(text));
            PUTLOG();
            break;
        default: break;
    }
}

void mark_parameter_start() { st().param_start = static_cast<int>(st().accepted.size()); }
void mark_parameter_end() { st().completed_end = static_cast<int>(st().accepted.size()); }

}  // namespace brx
