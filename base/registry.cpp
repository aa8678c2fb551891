/*
 * Keeps the program's named routines in one list in registry_state() and calls them with the
 * arguments their callable takes. RegAdd is the way into the list, also for REGRTN and REGVER, and
 * lookups and calls go through find_entry, so one matching rule holds for both. A call finds its
 * entry, picks the shape out of the variant and leaves its outcome in last_status, which EXESTA
 * reads or sets. GETVRS and GetVersionField build on EXENM6, so fetching a version text changes
 * that status too. Operating-system commands do not use the list.
 */
#include "base/registry.h"

#include <cctype>
#include <cstdio>
#include <deque>
#include <new>

#include "base/internal/state.h"
#include "base/message.h"
#include "base/runenv.h"
#include "platform/recio.h"

namespace brx {
namespace {

constexpr std::size_t kNoCaseCompare = 95;
constexpr std::string_view kShell = "/bin/sh";

// The cut comes before the length check, so two names longer than 95 characters are the same when
// their first 95 agree, while "AB" and "ABC" differ.
bool same_nocase(std::string_view a, std::string_view b) {
    a = a.substr(0, kNoCaseCompare);
    b = b.substr(0, kNoCaseCompare);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The text kind a callable demands: kRoutineTerminated for the terminated-text
// shapes, kRoutineFixedText for the blank-padded ones, 0 for the one without
// texts (fits either kind).
int text_kind_of(const Routine& r) {
    if (std::holds_alternative<CRoutineText>(r) || std::holds_alternative<CRoutineTextInt>(r) ||
        std::holds_alternative<CRoutineTextInt2>(r))
        return kRoutineTerminated;
    if (std::holds_alternative<RoutineNoArgs>(r)) return 0;
    // Whatever is left takes blank-padded texts, VersionRoutine among them. A new terminated shape
    // must be added to the test above, or RegAdd would accept it as kind 1.
    return kRoutineFixedText;
}

bool callable(const Routine& r) {
    return std::visit([](const auto& f) { return static_cast<bool>(f); }, r);
}

// The first entry that fits wins, in the order of the list. An exact name fits either kind;
// another letter case fits kind 1 only, so "abc" finds a kind 1 "ABC" but not a kind 2 "ABC". The
// pointer leads into the list itself, and RegAdd replaces a routine through it.
RoutineEntry* find_entry(std::string_view name) {
    name = trim_right(name);
    for (auto& e : registry_state().entries)
        if (e.name == name || (e.kind == kRoutineFixedText && same_nocase(e.name, name))) return &e;
    return nullptr;
}

void set_status(int s) { registry_state().last_status = s; }

// Calls a kind-2 routine with a terminated copy of TEXT and puts what the
// routine left back into TEXT.
template <typename F, typename... A>
void call_terminated(const F& f, FixedText& text, A&... args) {
    // The routine may lengthen or shorten the copy; the assignment back fits it to the caller's
    // field. The integers are passed by reference, so the routine changes them in the caller
    // directly.
    std::string copy(text.trimmed());
    f(copy, args...);
    text = copy;
}

// Looks NAME up for a call; sets status 1 and answers null when it is not
// registered.
const RoutineEntry* entry_for_call(std::string_view name) {
    const RoutineEntry* e = find_entry(name);
    // Only the failure is noted here. Callers set 0 after the routine has returned, so the status
    // of calls that the routine makes itself is overwritten by that of the outer call.
    if (!e) set_status(kRegNotMade);
    return e;
}

// Tells the user that an operating-system command failed: STATUS -1 when it
// could not be started, else its exit status. The command enters the message
// as a value, never as a format.
void report_command_failure(std::string_view cmd, int status) {
    if (!message_state().initialised) {
        // Before the message library is started: plain output.
        const std::string line = (status < 0 ? std::string("Cannot start operating system command:")
                                             : "Operating system command ended with exit status " +
                                                   std::to_string(status) + ":") +
                                 " " + std::string(cmd) + "\n";
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    // With status 3 and the command "ls x" the message reads "Operating system command ended with
    // exit status 3: ls x"; the colon is put with no blank before it.
    if (status < 0) {
        MSGPUT("Cannot start operating system command:");
    } else {
        MSGPUT("Operating system command ended with exit status");
        MSGAIN(1, status);
        MSGATX(0, ":");
    }
    MSGATX(1, cmd);
    MSGUSE(1);
}

std::string flush_and_copy(std::string_view command) {
    // What the program wrote so far comes before the command's own output.
    // A failed flush stays with the unit (its close returns it).
    if (recio::is_open(6)) static_cast<void>(recio::flush(6));
    // A null stream flushes all open C output streams, not just stdout; text still in a buffer
    // would otherwise appear after the output of the command.
    std::fflush(nullptr);
    return std::string(command);
}

}  // namespace

void fill_version_texts(FixedText& name, FixedText& title, FixedText& version, FixedText& update,
                        FixedText& notes, FixedText& date, const std::array<std::string_view, 6>& texts) {
    const std::array<FixedText*, 6> out = {&name, &title, &version, &update, &notes, &date};
    for (std::size_t i = 0; i < out.size(); ++i) *out[i] = texts[i];
}

void fill_version_texts(std::span<FixedText, 6> out, const std::array<std::string_view, 6>& texts) {
    fill_version_texts(out[0], out[1], out[2], out[3], out[4], out[5], texts);
}

int RegAdd(Routine routine, std::string_view name, int kind) {
    name = trim_right(name);
    if (name.empty() || (kind != kRoutineFixedText && kind != kRoutineTerminated) || !callable(routine))
        return kRegNotMade;
    const int tk = text_kind_of(routine);
    if (tk != 0 && tk != kind) return kRegNotMade;
    try {
        // A known name keeps its place in the list and the spelling it was first registered under;
        // only kind and routine change. Entries handed out earlier by RegFind or FNDRTN then show
        // the new routine.
        if (RoutineEntry* e = find_entry(name)) {
            e->kind = kind;
            e->routine = std::move(routine);
            return 0;
        }
        registry_state().entries.push_back(RoutineEntry{std::string(name), kind, std::move(routine)});
    } catch (const std::bad_alloc&) {
        return kRegNoMemory;
    }
    return 0;
}

const RoutineEntry* RegFind(std::string_view name) { return find_entry(name); }

int RegKind(std::string_view name) {
    const RoutineEntry* e = find_entry(name);
    return e ? e->kind : 0;
}

void REGRTN(Routine routine, std::string_view name, int& istat) {
    istat = RegAdd(std::move(routine), name, kRoutineFixedText);
}

void REGVER(VersionRoutine routine) {
    auto& s = registry_state();
    int istat = 0;
    // The first version routine becomes "VERSION_0", the next "VERSION_1"; a failed registration
    // does not use up its number, so the names run without a gap.
    REGRTN(std::move(routine), "VERSION_" + std::to_string(s.version_counter), istat);
    if (istat == 0) ++s.version_counter;
}

const RoutineEntry* FNDRTN(std::string_view name, int& istat) {
    const RoutineEntry* e = find_entry(name);
    istat = e ? 0 : kRegNotMade;
    return e;
}

void EXENM0(std::string_view name) {
    const RoutineEntry* e = entry_for_call(name);
    if (!e) return;
    if (const auto* f = std::get_if<RoutineNoArgs>(&e->routine)) {
        (*f)();
        set_status(0);
    } else {
        set_status(kRegNotMade);
    }
}

void EXENM1(std::string_view name, FixedText& text) {
    const RoutineEntry* e = entry_for_call(name);
    if (!e) return;
    if (const auto* f = std::get_if<RoutineText>(&e->routine)) {
        (*f)(text);
    } else if (const auto* c = std::get_if<CRoutineText>(&e->routine)) {
        call_terminated(*c, text);
    } else {
        set_status(kRegNotMade);
        return;
    }
    set_status(0);
}

void EXENM2(std::string_view name, FixedText& text, int& arg) {
    const RoutineEntry* e = entry_for_call(name);
    if (!e) return;
    if (const auto* f = std::get_if<RoutineTextInt>(&e->routine)) {
        (*f)(text, arg);
    } else if (const auto* c = std::get_if<CRoutineTextInt>(&e->routine)) {
        call_terminated(*c, text, arg);
    } else {
        set_status(kRegNotMade);
        return;
    }
    set_status(0);
}

void EXENM3(std::string_view name, FixedText& text, int& arg1, int& arg2) {
    const RoutineEntry* e = entry_for_call(name);
    if (!e) return;
    if (const auto* f = std::get_if<RoutineTextInt2>(&e->routine)) {
        (*f)(text, arg1, arg2);
    } else if (const auto* c = std::get_if<CRoutineTextInt2>(&e->routine)) {
        call_terminated(*c, text, arg1, arg2);
    } else {
        set_status(kRegNotMade);
        return;
    }
    set_status(0);
}

void EXENM6(std::string_view name, FixedText& t1, FixedText& t2, FixedText& t3, FixedText& t4, FixedText& t5,
            FixedText& t6) {
    std::array<FixedText*, 6> out = {&t1, &t2, &t3, &t4, &t5, &t6};
    const RoutineEntry* e = entry_for_call(name);
    const auto* f = e ? std::get_if<VersionRoutine>(&e->routine) : nullptr;
    if (!f) {
        for (FixedText* t : out) t->blank();
        set_status(kRegNotMade);
        return;
    }
    // The routine fills fields of the caller's widths.
    std::array<FixedText, 6> fields;
    // The span needs six fields side by side in memory, while the caller's six may lie anywhere,
    // so the routine fills local ones that are copied back after it returns.
    for (std::size_t i = 0; i < 6; ++i) fields[i] = FixedText(out[i]->width());
    (*f)(std::span<FixedText, 6>(fields));
    for (std::size_t i = 0; i < 6; ++i) *out[i] = fields[i].view();
    set_status(0);
}

void EXESTA(int iop, int& istat) {
    if (iop == 1)
        istat = registry_state().last_status;
    else if (iop == 2)
        registry_state().last_status = istat;
}

void GETVRS(std::string_view name, std::string_view letter, FixedText& text) {
    std::array<FixedText, 6> f = {FixedText(kVersionWidths[0]), FixedText(kVersionWidths[1]),
                                  FixedText(kVersionWidths[2]), FixedText(kVersionWidths[3]),
                                  FixedText(kVersionWidths[4]), FixedText(kVersionWidths[5])};
    EXENM6(name, f[0], f[1], f[2], f[3], f[4], f[5]);
    const char c = letter.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
    constexpr std::string_view kLetters = "PSVIRD";
    // The position in kLetters is the index of the field: "version" gives 'V', position 2, the
    // third text. With a valid letter, a name that cannot be called gives a blank TEXT, not the
    // error text.
    const auto i = kLetters.find(c);
    if (i == std::string_view::npos || c == ' ')
        text = "Error in GETVRS";
    else
        text = f[i].view();
}

std::optional<std::string> GetVersionField(std::string_view name, std::string_view field) {
    if (trim_right(name).empty() || field.empty()) return std::nullopt;
    const RoutineEntry* e = find_entry(name);
    // Tested before the call because GETVRS answers blank for an unknown name just as for a blank
    // field. An unknown letter still comes back as the error text of GETVRS, not as none.
    if (!e || !std::holds_alternative<VersionRoutine>(e->routine)) return std::nullopt;
    FixedText t(kVersionWidths[1]);
    GETVRS(name, field, t);
    return std::string(t.trimmed());
}

CommandResult RunSystemCommand(std::string_view command, bool nowait) {
    const std::string cmd = flush_and_copy(command);
    // The result is one number for three cases: kSpawnFailed, the process id with NOWAIT, or the
    // exit status. STARTED tells the first from the others, and STATUS means nothing without it.
    const int r = SpawnQuoted(kShell, {"-c", cmd}, nowait);
    return CommandResult{r != kSpawnFailed, r};
}

int OSCMND(std::string_view command) {
    const std::string_view cmd = trim_right(command);
    const CommandResult r = RunSystemCommand(cmd, false);
    if (!r.started) {
        report_command_failure(cmd, kCommandNotStarted);
        return kCommandNotStarted;
    }
    if (r.status != 0) report_command_failure(cmd, r.status);
    return r.status;
}

void hoplix_version(std::span<FixedText, 6> texts) {
    fill_version_texts(texts, {"HOPLIX", " ", "1.3-04", " ", " ", " 6-APR-2011"});
}

void utipak_version(std::span<FixedText, 6> texts) {
    fill_version_texts(texts, {"UTIPAK", "Utility module", "8.2-02", " ", " ", " 6-APR-2011"});
}

}  // namespace brx
