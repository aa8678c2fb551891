// The message library MELDOR: the one way the program tells the user
// anything.
//
// A message is built in a buffer of at most 24 lines of 80 characters: lines
// are put (MSGPUT), runs of "$" in them are fields that the values fill in
// order (MSGFIN, MSGFTX, MSGFRE), and the message is flushed with a severity
// (MSGUSE). A flushed line goes to the journal hook (as a "%% " comment), to
// the message window, to the message history and to the message output unit.
//
// Fields (FINDLC): a field starts at "$", or at ".", "E", "F", "G" directly
// followed by "$".
//   - "$$$$"      type I, width 4: an integer (right-justified) or a text
//                 (left-justified);
//   - "$$$$.$$"   type F, width 7, 2 decimals; "E" gives 1PEw.d, "G" Gw.d.
// A value that does not fit fills its field with "*"; a value with no field
// left is appended after one blank (after a non-stopping report).
//
// What holds:
//   - only the program's own texts are scanned for fields: the text of a
//     filled field and text appended by MSGATX, MSGAIN, MSGARE or MSGOPR is
//     never taken for a field, whatever "$" it holds, so file names and
//     titles from outside enter a message only as values;
//   - the illegal-use report goes to the standard output unit, leaves the
//     buffer as it is, and stops the program unless armed by "NO ABORT";
//   - MSGSYS never returns: the report, WINDUP, WALK and exit code 1.
//
// A broken rule of a routine's caller (an array shorter than its dimensions
// say, a handle that names no block, a call out of order that the routine
// cannot survive) stops the program through MSGSYS too, naming the routine,
// after one line that says what broke (broken_rule, need_words).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/fixed_text.h"

namespace brx {

inline constexpr int kMsgMaxLines = 24;
inline constexpr int kMsgWidth = 80;
inline constexpr int kMsgCapacity = kMsgMaxLines * kMsgWidth;
inline constexpr int kMsgMaxStars = 10;

// True once MELDOR has set the library up: before that, putting a message is
// an illegal use (the program stops), and a caller writes its own line.
bool message_library_initialised();

// The main program's journal message hook (JNLMSG): called with code 2 and
// the line for every message line that is to reach the journal.
void set_journal_message_hook(std::function<void(int code, std::string_view text)> hook);

// Initialise the library. MSTARU above 10 and NSTARS below MSTARU are
// corrected (with a non-stopping report) and written back.
void MELDOR(int iunit, int& nstars, int& mstaru);

void MSGPUT(std::string_view text);
void MSGOPR(int iostat);
void MSGATX(int nblank, std::string_view text);
void MSGAIN(int nblank, std::int64_t ival);
void MSGARE(int nblank, double value, std::string_view form, int ndig);
void MSGFIN(std::int64_t ival);
void MSGFTX(std::string_view text);
void MSGFRE(double value);
// The field defines the form; FORM and NDIG are accepted and not used.
void MSGFRE(double value, std::string_view form, int ndig);
void MSGUSE(int isev);
// The severity from which a message tells of a failure: a command that shows
// one has not done all it was asked.
inline constexpr int kSevereLevel = 2;
// The number of messages shown so far at kSevereLevel or above (the main
// loop compares it around each command).
[[nodiscard]] std::int64_t severe_messages();
void MSGTAK(FixedText& text, int& nchar);
void MSGCLR();
[[noreturn]] void MSGSYS(std::string_view name);
void MSGJNL(int iswtch, int ilevel);
void MSGLVL(std::string_view option, int level);
void MSGSEV(int ierr, int iwar);
// Output switch: code -1 one line, code >= 0 the end of a message (class,
// 10 plain text, +100 box), below -1 nothing.
void MSGOUT(int code, int jcode, std::string_view text);

// Write TEXT to the message output unit, one record per line-feed piece.
void MSGLOG(std::string_view text);
// Illegal-use report; ROUTINE "NO ABORT" arms the next report not to stop.
void MSGILL(std::string_view routine, std::string_view text, std::int64_t ivalue);

void VERSION_10(FixedText& name, FixedText& title, FixedText& version, FixedText& update,
                FixedText& notes, FixedText& date);

// --- broken rules -------------------------------------------------------------

// The report line, then MSGSYS(routine): never returns.
[[noreturn]] void broken_rule(std::string_view routine, std::string_view text);

// Stop through broken_rule when s holds fewer than words elements.
template <typename T>
void need_words(std::span<T> s, long long words, std::string_view routine) {
    if (words > 0 && static_cast<long long>(s.size()) < words) {
        broken_rule(routine, "ARRAY OF " + std::to_string(s.size()) + " WORDS WHERE " + std::to_string(words) +
                                 " ARE NEEDED");
    }
}

}  // namespace brx
