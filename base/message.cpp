/*
 * Builds a message in a buffer of 80-character lines, fills its "$" fields with values and shows
 * it with a star column that marks its severity. Text comes in through put_text and append_text;
 * the fill routines ask FINDLC for the next field and overwrite it. MSGUSE picks the level, sends
 * each line through MSGOUT to the journal hook, message window, error-box history and log unit,
 * then empties the buffer. MELDOR must run first, or the routines that check for it report illegal
 * use. Everything works on the one shared MessageState, so a second message cannot be built
 * alongside the first.
 */
#include "base/message.h"

#include <algorithm>
#include <string>

#include "base/files.h"
#include "base/internal/routines.h"
#include "base/internal/state.h"
#include "base/registry.h"
#include "base/runenv.h"
#include "base/text.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "platform/shell.h"

namespace brx {

namespace {

MessageState& st() { return message_state(); }

constexpr int kOutWidth = 100;  // work text of an output line

// The decimal point counts as a letter here: in "$$.$$" it separates the parts of a real field
// just as E, F or G would.
bool is_real_letter(char c) { return c == '.' || c == 'E' || c == 'F' || c == 'G'; }

// Position p (1..1920) of the buffer.
char& at(int p) { return st().lines[static_cast<std::size_t>(p - 1)]; }

// The line n (1..24) of the buffer, padded to 80.
std::string_view line_view(int n) {
    // The view points into the buffer itself, so it shows later changes; copy it before clearing
    // or shifting lines if the old text is still needed.
    return std::string_view(st().lines).substr(static_cast<std::size_t>((n - 1) * kMsgWidth), kMsgWidth);
}

// Put text at line n, column col (1-based), cut at the line end; literal
// marks the characters as values that are never scanned for fields.
void place(int n, int col, std::string_view text, bool literal) {
    // A column outside the line places nothing, and text past column 80 is dropped rather than
    // wrapped; append_text therefore does its own breaking before it calls this.
    if (col < 1 || col > kMsgWidth) return;
    const int room = kMsgWidth - col + 1;
    const int len = std::min(static_cast<int>(text.size()), room);
    const int base = (n - 1) * kMsgWidth + (col - 1);
    for (int i = 0; i < len; ++i) {
        st().lines[static_cast<std::size_t>(base + i)] = text[static_cast<std::size_t>(i)];
        st().literal[static_cast<std::size_t>(base + i)] = literal;
    }
}

// The scan position goes back to 1 together with the text and the literal marks, so the next
// message's fields are searched from its start. The error-box history and the severity counts are
// not touched.
void clear_buffer() {
    auto& s = st();
    std::fill(s.lines.begin(), s.lines.end(), ' ');
    s.literal.fill(false);
    s.line_count = 0;
    s.scan = 1;
}

// The first call only lowers the stop flag and the second prints the report and raises it again,
// so the two must stay together and in this order for the program to go on.
void report_no_abort(std::string_view routine, std::string_view text, std::int64_t value) {
    MSGILL("NO ABORT", "", 0);
    MSGILL(routine, text, value);
}

// MSGICK: every routine that adds to the buffer needs the library set up.
void check_initialised() {
    if (!st().initialised) MSGILL("MSGICK", "MELDOR HAS NOT BEEN INITIALISED", 0);
}

// One new line of at most 80 characters (the caller has split it).
void add_line(std::string_view text, bool literal) {
    // The caller must make sure that a line is still free, since the count is raised without a
    // check. The whole line is written, blanks included, so nothing of an earlier text remains,
    // and all 80 positions get the same literal mark.
    auto& s = st();
    ++s.line_count;
    const int base = (s.line_count - 1) * kMsgWidth;
    for (int i = 0; i < kMsgWidth; ++i) {
        const auto k = static_cast<std::size_t>(base + i);
        s.lines[k] = i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : ' ';
        s.literal[k] = literal;
    }
}

// MSGPUT's work: a full buffer is cleared with a report, a long text is split
// over lines marked " &" / "& ".
void put_text(std::string_view routine, std::string_view text, bool literal) {
    auto& s = st();
    if (s.line_count >= kMsgMaxLines) {
        // The report comes before the clearing because MSGILL prints the buffer's contents, which
        // would otherwise be lost unseen.
        report_no_abort(routine, "CLEARING BUFFER: TOO MANY LINES IN BUFFER:", s.line_count);
        clear_buffer();
    }
    const std::string_view t = trim_right(text);
    if (t.size() <= static_cast<std::size_t>(kMsgWidth)) {
        add_line(t, literal);
        return;
    }
    // The first line takes 78 characters and " &", a middle line "& ", 76 characters and " &", and
    // the last "& " and up to 78, so none exceeds 80. A text of 200 characters gives 78, 76 and
    // 46.
    add_line(std::string(t.substr(0, 78)) + " &", literal);
    std::size_t pos = 78;
    while (t.size() - pos > 78) {
        // When the buffer fills up in the middle of a long text, the rest of the text is dropped;
        // the lines already placed stay.
        if (s.line_count >= kMsgMaxLines) return;
        add_line("& " + std::string(t.substr(pos, 76)) + " &", literal);
        pos += 76;
    }
    if (s.line_count >= kMsgMaxLines) return;
    add_line("& " + std::string(t.substr(pos)), literal);
}

// MSGATX's work; literal = the text is a value (never scanned for fields).
void append_text(int nblank, std::string_view text, bool literal) {
    check_initialised();
    auto& s = st();
    // The line is opened before the text is looked at, so appending an empty text to an empty
    // buffer still leaves one blank line in use.
    if (s.line_count == 0) add_line("", false);
    const std::string_view t = trim_right(text);
    if (t.empty()) return;
    const int last = static_cast<int>(trimmed_length(line_view(s.line_count)));
    const int start = last + std::max(nblank, 0) + 1;
    // The margin leaves room for the star column that MSGUSE puts in front: with 3 stars a line is
    // filled up to column 75.
    const int margin = std::min(78 - s.nstars, kMsgWidth);
    const int len = static_cast<int>(t.size());
    if (start + len - 1 <= margin) {
        place(s.line_count, start, t, literal);
        return;
    }
    // Break at the last blank that still fits before the margin.
    for (int i = std::min(len - 1, margin - start); i >= 0; --i) {
        // The search starts at the last character that can stand at or before the margin. With
        // start 72 and margin 75 that is index 3; the blank found stays on this line and what
        // follows it opens a new one. If start is already past the margin the loop does not run
        // and the whole text goes to a new line.
        if (t[static_cast<std::size_t>(i)] == ' ') {
            place(s.line_count, start, t.substr(0, static_cast<std::size_t>(i) + 1), literal);
            put_text("MSGATX", t.substr(static_cast<std::size_t>(i) + 1), literal);
            return;
        }
    }
    put_text("MSGATX", t, literal);
}

// Fill a found field with text of exactly its width.
void fill_field(const DollarField& f, std::string_view text) {
    // The literal mark keeps a "$" inside a value from being taken for a field later. A text
    // shorter than the field would leave old "$" characters behind, so callers pad to the width.
    place(f.line, f.column, text.substr(0, static_cast<std::size_t>(f.width)), true);
}

void fill_stars(const DollarField& f) { fill_field(f, std::string(static_cast<std::size_t>(f.width), '*')); }

// Level of a severity; illegal severities are reported and take the default.
int level_of(int isev) {
    auto& s = st();
    // The special values are tested before the ranges, because 99 would otherwise fall between
    // them. From 100 on, the level is the excess over 100, cut to the highest star level: with
    // mstaru 2, severity 104 gives level 2.
    if (isev == -100) return 0;
    if (isev == -1 || isev == 99) return s.default_level;
    if (isev >= 0 && isev <= 98) return std::min(isev, s.mstaru);
    if (isev >= 100) return std::min(isev - 100, s.mstaru);
    report_no_abort("MSGUSE", "ILLEGAL VALUE OF ISEV=", isev);
    return s.default_level;
}

int off_counter_index(int level) { return std::clamp(level, 0, 9); }

// Declared as not returning, so EXITRC must end the program; MSGSYS and MSGILL rely on that.
[[noreturn]] void stop_program() {
    WINDUP();
    WALK();
    EXITRC(1);
}

}  // namespace

bool message_library_initialised() { return message_state().initialised; }

void set_journal_message_hook(std::function<void(int, std::string_view)> hook) {
    st().journal_hook = std::move(hook);
}

void MELDOR(int iunit, int& nstars, int& mstaru) {
    // The star level is limited first and the column width is then raised to it, so that nstars is
    // never below mstaru; MSGUSE subtracts a level from nstars to size its padding. Both
    // corrections go back to the caller through the references.
    if (mstaru > kMsgMaxStars) {
        report_no_abort("MELDOR", "MSTARU TOO LARGE. MAX VALUE USED:", kMsgMaxStars);
        mstaru = kMsgMaxStars;
    }
    if (mstaru < 0) mstaru = 0;
    if (nstars < mstaru) {
        report_no_abort("MELDOR", "NSTARS AND MSTARU INCOMPATIBLE. USING NSTARS:", mstaru);
        nstars = mstaru;
    }
    auto& s = st();
    s.nstars = nstars;
    s.mstaru = mstaru;
    s.unit = iunit;
    // Makes MSGLOG ask again whether the unit is open, since its earlier answer may belong to
    // another unit.
    s.log_state = 0;
    s.journal_switch = 0;
    s.journal_threshold = 0;
    s.default_level = 0;
    clear_buffer();
    s.initialised = true;
    MSGLVL("RESET", 0);
    s.ierr = 4;
    s.iwar = 2;
}

void MSGPUT(std::string_view text) {
    // The text goes in unmarked, so its "$" fields can be filled afterwards; the routines that add
    // values mark theirs literal.
    check_initialised();
    put_text("MSGPUT", text, false);
}

void MSGOPR(int iostat) {
    FixedText text(kMsgWidth);
    IOSTXT(iostat, text);
    put_text("MSGOPR", text.view(), true);
}

void MSGATX(int nblank, std::string_view text) { append_text(nblank, text, true); }

void MSGAIN(int nblank, std::int64_t ival) {
    check_initialised();
    // Twenty columns hold every 64-bit integer, sign included; the leading blanks are then cut so
    // that only nblank decides the spacing.
    const std::string digits = numedit::edit_i(ival, 20);
    append_text(nblank, digits.substr(digits.find_first_not_of(' ')), true);
}

void MSGARE(int nblank, double value, std::string_view form, int ndig) {
    check_initialised();
    FixedText text(30);
    int nchar = 0;
    STRFMR(value, "L", form, ndig, text, 30, nchar);
    append_text(nblank, text.trimmed(), true);
}

DollarField FINDLC() {
    auto& s = st();
    DollarField f;
    // The search resumes behind the last field filled, so fields must be filled in the order in
    // which they stand in the text.
    const int start = std::max(s.scan, 1);
    const int end = s.line_count * kMsgWidth;
    int p = start;
    for (; p <= end; ++p) {
        if (s.literal[static_cast<std::size_t>(p - 1)]) continue;
        const char c = at(p);
        // In the test below, the check on the line's last column also keeps at(p + 1) inside the
        // buffer when p is 1920.
        if (c == '$') break;
        // A letter starts a field only when a "$" follows on the same line.
        if (is_real_letter(c) && p % kMsgWidth != 0 && at(p + 1) == '$' &&
            !s.literal[static_cast<std::size_t>(p)])
            break;
    }
    // The blank type tells the fill routines to append their value after one blank instead. The
    // scan position stays where it was.
    if (p > end) {
        report_no_abort("FINDLC", "$$ FIELD NOT FOUND, J=", start);
        return f;
    }
    f.line = (p - 1) / kMsgWidth + 1;
    f.column = (p - 1) % kMsgWidth + 1;
    // A field does not run past its line, nor into a value already placed.
    const int line_end = f.line * kMsgWidth;
    auto field_char = [&](int q, char want) {
        return q <= line_end && !s.literal[static_cast<std::size_t>(q - 1)] && at(q) == want;
    };
    auto letter_at = [&](int q) {
        return q <= line_end && !s.literal[static_cast<std::size_t>(q - 1)] && is_real_letter(at(q));
    };
    int q = p;
    while (field_char(q, '$')) ++q;
    // In "X = $$.$$" the field starts at column 5 and is 5 wide with 2 decimals, type F. A full
    // stop right behind an integer field is taken in too: "$$." becomes a real field of width 3
    // with 0 decimals.
    if (letter_at(q)) {
        const char letter = at(q);
        ++q;
        const int after = q;
        while (field_char(q, '$')) ++q;
        f.decimals = q - after;
        f.type = letter == 'E' ? 'E' : letter == 'G' ? 'G' : 'F';
        f.width = q - p;
        s.scan = q;
        // A second letter right after the decimals, as in "$$.$$.", is reported without "NO ABORT"
        // before it and so normally stops the program.
        if (letter_at(q)) MSGILL("FINDLC", "$$ FIELD MAY NOT END WITH . E F G", q);
    } else {
        f.type = 'I';
        f.width = q - p;
        s.scan = q;
    }
    return f;
}

void MSGFIN(std::int64_t ival) {
    const DollarField f = FINDLC();
    if (f.type == ' ') {
        MSGAIN(1, ival);
        return;
    }
    // The field's type is not looked at: an integer put into a real field takes its whole width,
    // the point included.
    fill_field(f, numedit::edit_i(ival, f.width));
}

void MSGFTX(std::string_view text) {
    const DollarField f = FINDLC();
    if (f.type == ' ') {
        MSGATX(1, text);
        return;
    }
    const std::string_view t = trim_right(text);
    // A text that does not fit is shown as stars, not cut, so that a shortened value cannot pass
    // for the real one.
    if (t.size() > static_cast<std::size_t>(f.width)) {
        fill_stars(f);
        return;
    }
    std::string v(t);
    v.resize(static_cast<std::size_t>(f.width), ' ');
    fill_field(f, v);
}

void MSGFRE(double value) {
    const DollarField f = FINDLC();
    switch (f.type) {
        case ' ': MSGARE(1, value, "Pretty", 0); return;
        case 'E': fill_field(f, numedit::edit_e(value, f.width, f.decimals, 1)); return;
        case 'F': fill_field(f, numedit::edit_f(value, f.width, f.decimals)); return;
        case 'G': fill_field(f, numedit::edit_g(value, f.width, f.decimals)); return;
        default: fill_stars(f); return;  // an integer field cannot take a real
    }
}

// The form and the digits are ignored, because the field in the buffer already fixes both.
void MSGFRE(double value, std::string_view, int) { MSGFRE(value); }

void MSGUSE(int isev) {
    auto& s = st();
    const bool plain = isev == -100;
    const int level = level_of(isev);
    // A level that is switched off drops the message completely: nothing is shown or logged, and
    // the severe count does not rise.
    if (s.off[static_cast<std::size_t>(off_counter_index(level))] > 0) {
        clear_buffer();
        return;
    }
    int jcode = 2;
    // Code -1 keeps a line out of the journal. With threshold 2, level 1 stays out and level 2
    // goes in; threshold -1 lets every level in.
    if (plain || s.journal_switch == 0 || (s.journal_threshold != -1 && level < s.journal_threshold))
        jcode = -1;
    if (s.line_count == 0) {
        clear_buffer();
        return;
    }
    for (int n = 1; n <= s.line_count; ++n) {
        std::string out;
        std::string_view text = trim_right(line_view(n));
        if (n == 1) {
            // The stars stand right-aligned in their column: with nstars 3 and level 2 the first
            // line begins " ** ". Later lines are indented by the same 4 characters.
            out.assign(static_cast<std::size_t>(s.nstars - level), ' ');
            out.append(static_cast<std::size_t>(level), '*');
            out += ' ';
            if (text.empty()) text = " ";
        } else {
            out.assign(static_cast<std::size_t>(s.nstars + 1), ' ');
        }
        out += text;
        out.resize(std::min<std::size_t>(out.size(), kOutWidth));
        MSGOUT(-1, jcode, out);
    }
    if (!plain && level >= kSevereLevel) ++s.severe_count;
    // The class is 2 from ierr up, 1 from iwar up, else 0, and severities from 99 on add 100. With
    // ierr 4 and iwar 2, severity 104 ends with 102 and brings up the error box if mstaru is at
    // least 4; with mstaru 2 it ends with 101 and does not. Plain text ends with 10, which MSGOUT
    // ignores, so its lines stay in the history.
    int end_code = plain ? 10 : (level >= s.ierr ? 2 : level >= s.iwar ? 1 : 0);
    if (isev >= 99) end_code += 100;
    MSGOUT(end_code, jcode, " ");
    clear_buffer();
}

std::int64_t severe_messages() { return st().severe_count; }

void MSGTAK(FixedText& text, int& nchar) {
    auto& s = st();
    if (s.line_count == 0) {
        text.blank();
        // -1 tells an empty buffer from a blank line, which gives 0.
        nchar = -1;
        return;
    }
    text.assign(line_view(1));
    nchar = static_cast<int>(trimmed_length(text.view()));
    // The literal marks move up with their text and the scan position moves back by one line, so a
    // search at position 95 goes on at 15 in the same text.
    std::copy(s.lines.begin() + kMsgWidth, s.lines.end(), s.lines.begin());
    std::fill(s.lines.end() - kMsgWidth, s.lines.end(), ' ');
    std::copy(s.literal.begin() + kMsgWidth, s.literal.end(), s.literal.begin());
    std::fill(s.literal.end() - kMsgWidth, s.literal.end(), false);
    --s.line_count;
    s.scan = std::max(s.scan - kMsgWidth, 1);
}

void MSGCLR() { clear_buffer(); }

void MSGSYS(std::string_view name) {
    auto& s = st();
    // A system error bypasses the off-counters, and the journal threshold is compared with the
    // full star width instead of a level.
    const int jcode =
        (s.journal_switch != 0 && (s.journal_threshold == -1 || s.journal_threshold <= s.nstars)) ? 2 : -1;
    const std::string stars(static_cast<std::size_t>(s.nstars), '*');
    MSGOUT(-1, jcode, stars + " SYSTEM ERROR IN ROUTINE: " + std::string(name) + " " + stars);
    const std::string indent(static_cast<std::size_t>(s.nstars + 1), ' ');
    for (int n = 1; n <= s.line_count; ++n) MSGOUT(-1, jcode, indent + std::string(trim_right(line_view(n))));
    MSGOUT(-1, jcode, " ");
    // Code 102 shows the error box with the oldest history line and must come after the lines are
    // sent, since they fill that history.
    MSGOUT(102, jcode, " ");
    clear_buffer();
    stop_program();
}

void MSGJNL(int iswtch, int ilevel) {
    // MELDOR sets both words to 0, so the journal has to be switched on after it.
    st().journal_switch = iswtch;
    st().journal_threshold = ilevel;
}

void MSGLVL(std::string_view option, int level) {
    auto& s = st();
    const std::string_view word = trim_right(option);
    const int top = std::min(level, 9);
    if (word == "OFF") {
        // The counters nest: a level switched off twice needs two "ON" calls before it shows
        // again. Levels above 9 share the last counter, and a negative level changes nothing.
        for (int l = 0; l <= top; ++l) ++s.off[static_cast<std::size_t>(l)];
    } else if (word == "ON") {
        for (int l = 0; l <= top; ++l) {
            if (s.off[static_cast<std::size_t>(l)] == 0) {
                report_no_abort("MSGLVL", "ILLEGAL \"ON: CALL. LEVEL=", level);
                return;
            }
            --s.off[static_cast<std::size_t>(l)];
        }
    } else if (word == "RESET") {
        // Every level back on, whatever was switched off.
        s.off.fill(0);
    } else {
        std::string text = "ILLEGAL VALUE OF OPTION = " + std::string(word);
        text.resize(79, ' ');
        // No "NO ABORT" goes before this report, so an unknown option normally stops the program,
        // while an "ON" too many is only reported.
        MSGILL("MSGLVL", text, 0);
    }
}

void MSGSEV(int ierr, int iwar) {
    // Both limits change or neither does. With ierr 4 and iwar 2, levels 2 and 3 are warnings and
    // 4 and above are errors.
    if (iwar < ierr) {
        st().ierr = ierr;
        st().iwar = iwar;
        return;
    }
    report_no_abort("MSGSEV", "CALL IGNORED: IWAR MUST BE < IERR. IERR:", ierr);
}

void MSGOUT(int code, int jcode, std::string_view text) {
    auto& s = st();
    // Code -1 sends one line, codes from 0 on end a message, and anything lower does nothing.
    if (code < -1) return;
    if (code == -1) {
        const std::string_view t = trim_right(text);
        if (jcode >= 0 && s.journal_hook) s.journal_hook(jcode, t);
        // A blank line is shown as its first character, so that it still takes up a line in the
        // window.
        const std::string_view shown = t.empty() ? text.substr(0, 1) : t.substr(0, std::min<std::size_t>(t.size(), 127));
        if (shell_has_msgwin() != 0) PutTextLine(shown);
        // The history is kept with or without a message window: it is what
        // the error box shows.
        if (s.history_count < kMsgMaxLines)
            s.history[static_cast<std::size_t>(s.history_count++)] = std::string(t.substr(0, kMsgWidth));
        MSGLOG(text);
        return;
    }
    const int kind = code % 100;
    if (kind >= 0 && kind <= 2) {
        // Only class 2 with 100 added gets here with a box. The history is emptied after the box,
        // which reads its first line, and for every class from 0 to 2, so that the next message
        // starts a new one.
        if (code >= 102) shell_msgbox(102, s.history_count > 0 ? std::string_view(s.history[0]) : std::string_view());
        s.history_count = 0;
    }
}

void MSGLOG(std::string_view text) {
    auto& s = st();
    if (s.unit <= 0) return;
    // The answer is kept, so a unit opened after the first logged line stays unused until MELDOR
    // resets the state.
    if (s.log_state == 0) s.log_state = recio::is_open(s.unit) ? 1 : -1;
    if (s.log_state < 0) return;
    const std::string_view t = trim_right(text);
    std::size_t pos = 0;
    while (true) {
        // Each line feed starts a new record with its own leading blank: "A", line feed, "B" gives
        // " A" and " B". A line feed at the very end adds no empty record, while an empty text
        // still writes one blank line.
        const std::size_t lf = t.find('\n', pos);
        const std::string_view piece = t.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        put_report_line(s.unit, " " + std::string(piece));
        if (lf == std::string_view::npos) break;
        pos = lf + 1;
        if (pos >= t.size()) break;
    }
}

void MSGILL(std::string_view routine, std::string_view text, std::int64_t ivalue) {
    auto& s = st();
    if (trim_right(routine) == "NO ABORT") {
        // Holds for the next report only, which raises the flag again.
        s.ill_stops = false;
        return;
    }
    // The report goes straight to standard output and not through MSGOUT, so it also works before
    // MELDOR has set a unit, and it leaves the buffer as it was.
    const int out = standard_output_unit();
    put_report_line(out, "***** ILLEGAL USE OF \"MELDOR\" MODULE *****");
    put_report_line(out, "      SUBROUTINE: " + std::string(routine));
    put_report_line(out, "      " + std::string(text) + " " + numedit::edit_i(ivalue, 8));
    if (s.line_count == 0) {
        put_report_line(out, "      MESSAGE BUFFER IS EMPTY.");
    } else {
        put_report_line(out, "      CONTENTS OF MESSAGE BUFFER:");
        for (int n = 1; n <= s.line_count; ++n) {
            const std::string_view t = trim_right(line_view(n));
            put_report_line(out, t.empty() ? std::string(" ") : "      " + std::string(t));
        }
    }
    put_report_line(out, " ");
    if (s.ill_stops) stop_program();
    // Reached only when this report was allowed to return; from here on the next illegal use stops
    // the program again.
    s.ill_stops = true;
}

void VERSION_10(FixedText& name, FixedText& title, FixedText& version, FixedText& update,
                FixedText& notes, FixedText& date) {
    fill_version_texts(name, title, version, update, notes, date,
                       {"MELDOR", "Message and simple error handling", "6.1-07", " ", " ", " 6-APR-2011"});
}

}  // namespace brx
