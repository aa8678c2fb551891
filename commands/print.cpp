// PRINT: what the working file holds, superelement by superelement, through
// the message library - the hierarchy, load cases, result cases with their
// attributes and combinations, the history, the set names and the records of
// a load data type - and the VIMBRAL selection, which needs no data.
//
// What holds:
//  - PRINT reads only: nothing of the working file changes;
//  - a record or a text that is not there is passed over without a message;
//    a record that cannot be read (a damaged file) ends the command with the
//    status text (severity 2) and the run marked failed, never a stop;
//  - after the superelements the top level of the working file is selected
//    again.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "commands/internal/settings.h"
#include "commands/internal/state.h"
#include "resultdata/dgroups.h"
#include "resultdata/lookups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/resultcases.h"
#include "services/services.h"

namespace brx::commands {
namespace {

// The position in this menu, counted from 1, is the choice number: NXTALT's answer is compared
// directly with PrintChoice in MPRINT, so an entry added or moved here needs the same change in
// the enum.
constexpr std::array<std::string_view, 7> kPrintMenu = {
    "SUPERELEMENTS", "VIMBRAL-SELECTION", "LOADCASES", "RESULTCASES", "HISTORY", "SET-NAMES", "RECORD"};
enum PrintChoice { kSuperelements = 1, kSelection, kLoadcases, kResultcases, kHistory, kSetNames, kRecord };

// Indexed by the analysis code itself, from 0: code 0 gives "Static linear" and code 10 "Gust Wind
// response". The order is therefore part of the file format and entries can only be added at the
// end.
constexpr std::array<std::string_view, 11> kAnalysisTypes = {"Static linear",
                                                             "Free Harmonic (Eigenvalues)",
                                                             "Forced linear harmonic (F-dom)",
                                                             "Forced linear arbitrary(F-dom)",
                                                             "Static non-linear",
                                                             "Forced non-lin. arbitr.(T-dom)",
                                                             "Quasi-static linear",
                                                             "Forced lin. periodic non-harm.",
                                                             "Axissymmetric",
                                                             "Linear Buckling",
                                                             "Gust Wind response"};

// Picked by the 1-based answer to the PRINT RECORD question, so the order also decides the
// default: answer 2, the default before any such question is answered, is BNLOAD.
constexpr std::array<std::string_view, 10> kRecordTypes = {"BELOAD1", "BNLOAD", "BGRAV",  "BNBCD",  "BNDISPL",
                                                           "BNDOF",   "BNINCO", "BNMASS", "BNTEMP", "BNTRCOS"};

// Size in words of the buffers for whole records. A longer record is not an error: its status is
// accepted and the word count is cut to this size, so only its beginning is listed.
constexpr int kRecordWords = 10240;
constexpr int kTextLines = 10;

// The test is written as a negation so that a NaN, for which each comparison is false, also gives
// 0. The bound of 2.0e9 stays below the largest int, so the cast cannot overflow. Halves go away
// from zero: 2.5 gives 3.
int nearest(float v) {
    if (!(std::fabs(v) < 2.0e9f)) return 0;
    return static_cast<int>(std::lround(v));
}

// Expects the code after PRTRES has taken off the 100 that marks a combination: 107 arrives as 7
// and gives the eighth text. A code outside the table, such as 11 or -1, is shown by its number
// instead of being used as an index.
std::string analysis_text(int code) {
    if (code >= 0 && code < static_cast<int>(kAnalysisTypes.size()))
        return std::string(kAnalysisTypes[static_cast<std::size_t>(code)]);
    return "Unknown type " + std::to_string(code);
}

// A record that cannot be read: the command ends here.
void damaged(std::string_view name, int status) {
    // Callers return false right after this, written as "return damaged(...), false". MPRINT then
    // leaves its loop over the superelements but still selects the top level again.
    FixedText text(60);
    EMSG73(status, text);
    MSGPUT("ERROR READING $$$$$$$$, PRINT COMMAND ENDED:");
    MSGFTX(name);
    MSGPUT(text.trimmed());
    MSGUSE(2);
    mark_run_failed();
}

// A text record: the name line (when there is one) and the text lines.
struct TextRecord {
    // Three outcomes: found with status 0; not found with a positive status, which the listings
    // skip; not found with a negative status, a failed read that ends the command. Callers must
    // test for the negative status before found, or a damaged record would pass as a missing one.
    bool found = false;
    int status = 0;
    std::vector<std::string> names, lines;
};
// WIDTH is the length of the name and of each text line in characters; the listings pass 80, or 64
// for result cases. The strings kept are trimmed copies, so they outlive the buffers here.
TextRecord text_record(std::string_view name, int ref, int width) {
    TextRecord t;
    FixedText tname(static_cast<std::size_t>(width));
    std::vector<FixedText> lines(kTextLines, FixedText(static_cast<std::size_t>(width)));
    int nname = 0, nlin = 0, ierr = 0;
    const std::array<int, 1> r{ref};
    GTXT73(name, r, 1, tname, nname, kTextLines, lines, nlin, ierr);
    t.status = ierr;
    if (ierr != 0) return t;
    t.found = true;
    for (int k = 0; k < nname; ++k) t.names.emplace_back(tname.trimmed());
    // The count of lines is limited to the buffers handed over, so a larger nlin cannot index past
    // them.
    for (int k = 0; k < std::min(nlin, kTextLines); ++k)
        t.lines.emplace_back(lines[static_cast<std::size_t>(k)].trimmed());
    return t;
}

// The highest first reference value in use of NAME on the selected
// superelement (0 when it has none).
int highest(std::string_view name) {
    // A failed count also gives 0, so the caller then lists nothing and reports no error. Where
    // the records carry no reference values, the number of records serves as the highest one.
    int nrec = 0, nref = 0, ierr = 0;
    std::array<int, 3> range{};
    GNRC73(name, nrec, range, nref, ierr);
    if (ierr != 0 || nrec < 1) return 0;
    return nref >= 1 ? range[0] : nrec;
}

// Word 3 of the IDENT record, or 0 when it is missing or shorter than three words. The small
// buffer is enough, since the status for a longer record is accepted too.
int superelement_type() {
    std::array<float, 16> rec{};
    int nw = 0, ierr = 0;
    const std::array<int, 1> ref{1};
    GRES73("IDENT", nw, ref, 1, rec, static_cast<int>(rec.size()), ierr);
    return (ierr == 0 || ierr == rc::kLongerThanBuffer) && nw >= 3 ? nearest(rec[2]) : 0;
}

// A line of text from the file as a message line of its own (taken as a
// value, never scanned for fields).
void text_line(std::string_view text) {
    MSGPUT(" ");
    MSGATX(0, text);
}

// Leaves the message open: the caller must end it with MSGUSE. This lets list_loadcases add its
// column line to the same message. The type is read from the superelement selected at the time, so
// CSEL73 has to come first.
void heading(int ref, bool with_reference) {
    MSGPUT(" ");
    MSGPUT(with_reference ? "SUPERELEMENT TYPE $$$$$$$$ REFERENCE $$$$$$$$" : "SUPERELEMENT TYPE $$$$$$$$ ");
    MSGFIN(superelement_type());
    if (with_reference) MSGFIN(ref);
}

// ---- What is listed per superelement ------------------------------------------------------

[[nodiscard]] bool list_loadcases() {
    heading(0, false);
    MSGPUT("     LLC  Name & text ");
    MSGUSE(0);
    // The numbers may have gaps, so each one up to the highest is tried and those without a record
    // are skipped.
    const int last = highest("TDLOAD");
    for (int lc = 1; lc <= last; ++lc) {
        const TextRecord t = text_record("TDLOAD", lc, 80);
        if (t.status < 0) return damaged("TDLOAD", t.status), false;
        if (!t.found) continue;
        for (const std::string& n : t.names) {
            MSGPUT("LLC:$$$$$$$$ Name:");
            MSGFIN(lc);
            MSGATX(2, n);
        }
        for (const std::string& l : t.lines) {
            MSGPUT("Text:   ");
            MSGATX(2, l);
        }
        MSGPUT(" ");
        MSGUSE(0);
    }
    return true;
}

// Lists one result case from its RDRESREF record REC. FIRST = 1 puts the table head above it,
// INCATT = 1 adds text, attributes and, for a combination, its contributions. COMB comes back as
// -1 for a combination and 0 for a basic case. False is returned only after damaged has reported a
// failed read.
[[nodiscard]] bool PRTRES(int first, int incatt, std::span<const float> rec, int& comb, int& istat) {
    const int nw = static_cast<int>(rec.size());
    // Words are counted from 1 as in the record layout, and one beyond the record's end reads as
    // 0, so a short record is listed with zeros and not read out of bounds.
    auto word = [&](int w) { return w >= 1 && w <= nw ? nearest(rec[static_cast<std::size_t>(w - 1)]) : 0; };
    const int ires = word(2), run = word(3), ext = word(4), flag = word(6);
    int atype = word(5);
    comb = 0;
    istat = 0;
    // A combination carries its analysis type plus 100: 104 sets comb to -1 and leaves 4, "Static
    // non-linear".
    if (atype >= 100) {
        comb = -1;
        atype -= 100;
    }
    if (first == 1) {
        MSGPUT(" ");
        MSGPUT("       RESULT ! RUN ! TYPE    ! ANALYSIS TYPE ");
        MSGPUT("        CASE  ! NO. !         !               ");
        MSGPUT(std::string(62, '-'));
    }
    // The text is looked up by the internal number in word 2, while the table line shows the
    // external one from word 4.
    const TextRecord t = text_record("TDRESREF", ires, 64);
    if (t.status < 0) return damaged("TDRESREF", t.status), false;
    // Without exactly one name the text lines are left out as well.
    if (t.found && t.names.size() == 1) {
        if (incatt == 1) MSGPUT(" ");
        MSGPUT("Name : $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$");
        MSGFTX(t.names[0]);
        if (incatt == 1)
            for (const std::string& l : t.lines) {
                MSGPUT("Text :");
                MSGATX(1, l);
            }
        MSGUSE(0);
    }
    MSGPUT("$$$$$: $$$$$$ ! $$$ ! $$$$$$$ ! $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$");
    MSGFTX(comb == -1 ? "Comb." : "Basic");
    MSGFIN(ext);
    MSGFIN(run);
    MSGFTX(flag == 0 ? "Real" : flag == 1 ? "Complex" : "ERROR");
    MSGFTX(analysis_text(atype));
    MSGUSE(0);
    if (incatt != 1) return true;
    // Only the triples the record holds.
    const int nattr = std::clamp(word(7), 0, std::max(0, (nw - 7) / 3));
    // Triple i takes words 5+3i to 7+3i: its attribute number, an integer and a real value. For i
    // = 1 these are words 8, 9 and 10; the value is rec[9], as rec counts from 0. A record of 13
    // words holds at most (13-7)/3 = 2 triples, and the last value is then rec[12].
    for (int i = 1; i <= nattr; ++i) {
        MSGPUT("            $$$$$$$$$$$$$$$$$$$$$$$$$= $$$$$$G$$$  (NO: $$$$$)");
        MSGFTX(attribute_listing_text(word(5 + 3 * i)));
        MSGFRE(rec[static_cast<std::size_t>(6 + 3 * i)]);
        MSGFIN(word(6 + 3 * i));
        MSGUSE(0);
    }
    if (comb != -1) return true;
    std::vector<float> cmb(kRecordWords);
    int cnw = 0;
    const std::array<int, 1> ref{ires};
    GRES73("RDRESCMB", cnw, ref, 1, cmb, kRecordWords, istat);
    if (istat < 0) return damaged("RDRESCMB", istat), false;
    // These statuses mean that there is no combination record to show. That is told in the listing
    // and the next result case follows, unlike a negative status, which ends the command.
    if (istat == rc::kRecordEmpty || istat == rc::kOutsideTable || istat == rc::kNoPointerTable ||
        istat == rc::kUnknownDataGroup) {
        MSGPUT("            Contribution not defined.");
        MSGUSE(3);
        return true;
    }
    // What remains is a record that was read, perhaps longer than the buffer, so the status is
    // cleared for the caller.
    istat = 0;
    const int have = std::min(cnw, kRecordWords);
    // Word 4 holds the number of contributions and triples follow from word 5. The count is
    // limited to those really read: 10 words allow (10-4)/3 = 2, the last ending at cmb[9]. The
    // buffer starts as zeros, so a record shorter than four words gives none.
    const int ncontr = std::clamp(nearest(cmb[3]), 0, std::max(0, (have - 4) / 3));
    for (int k = 1; k <= ncontr; ++k) {
        MSGPUT("            Contribution $$$$$$$$ Factor $$$$$$G$$$ $$$$$$G$$$");
        MSGFIN(nearest(cmb[static_cast<std::size_t>(3 * k + 1)]));
        MSGFRE(cmb[static_cast<std::size_t>(3 * k + 2)]);
        // The third word of a triple is turned from radians into degrees: 1.5707964 is shown as
        // 90.
        MSGFRE(static_cast<double>(cmb[static_cast<std::size_t>(3 * k + 3)]) * 180.0 / 3.1415927);
        MSGUSE(0);
    }
    return true;
}

// FIRST stays 1 until a record has been listed, so the table head stands above the first case that
// exists, even when number 1 is missing, and does not appear when there are none.
[[nodiscard]] bool list_resultcases(int incatt) {
    const int last = highest("RDRESREF");
    int first = 1;
    std::vector<float> rec(kRecordWords);
    for (int k = 1; k <= last; ++k) {
        int nw = 0, st = 0;
        const std::array<int, 1> ref{k};
        KIFGRS("RDRESREF", nw, ref, 1, rec, kRecordWords, st);
        if (st < 0) return damaged("RDRESREF", st), false;
        if (st != 0 && st != rc::kLongerThanBuffer) continue;
        int comb = 0, istat = 0;
        if (!PRTRES(first, incatt,
                    std::span<const float>(rec).first(static_cast<std::size_t>(std::clamp(nw, 0, kRecordWords))), comb,
                    istat))
            return false;
        first = 0;
    }
    return true;
}

[[nodiscard]] bool list_history(int ref) {
    heading(ref, true);
    MSGUSE(0);
    int nrec = 0, nref = 0, ierr = 0;
    std::array<int, 3> range{};
    GNRC73("DATE", nrec, range, nref, ierr);
    // The larger of the record count and the highest reference value is the limit, and numbers
    // without a record are skipped below. A failed count leaves only the heading.
    const int n = ierr == 0 ? std::max(nrec, nref >= 1 ? range[0] : 0) : 0;
    for (int k = 1; k <= n; ++k) {
        const TextRecord t = text_record("DATE", k, 80);
        if (t.status < 0) return damaged("DATE", t.status), false;
        if (!t.found) continue;
        for (const std::string& l : t.lines) text_line(l);
        MSGPUT(" ");
        MSGUSE(0);
    }
    return true;
}

[[nodiscard]] bool list_set_names(int ref) {
    heading(ref, true);
    MSGUSE(0);
    const int last = highest("TDSETNAM");
    for (int s = 1; s <= last; ++s) {
        const TextRecord t = text_record("TDSETNAM", s, 80);
        if (t.status < 0) return damaged("TDSETNAM", t.status), false;
        if (!t.found) continue;
        // A line that only repeats the name (READ PATRAN keeps a
        // component's whole name in a description line, of which the name
        // holds 16 characters) is the name again: listed once.
        std::vector<std::string_view> listed;
        // Names go before text lines, and the comparison is exact, so any repeated line of the set
        // is dropped, not just the name. The views in listed point into t, which must live until
        // both groups are done.
        for (const std::vector<std::string>* group : {&t.names, &t.lines})
            for (const std::string& l : *group) {
                if (std::find(listed.begin(), listed.end(), l) != listed.end()) continue;
                listed.push_back(l);
                text_line(l);
            }
        MSGPUT(" ");
        MSGUSE(0);
    }
    return true;
}

// The records of NAME as the lines of a formatted interface file: the name
// and the first four words, then four words a line behind eight blanks.
[[nodiscard]] bool list_records(int ref, std::string_view name) {
    heading(ref, true);
    MSGUSE(0);
    // Sets the start for the GREC73 calls below, so it has to come before them. A positive status
    // is taken as no records of this type.
    int st = SFIR73(name, 0);
    if (st < 0) return damaged(name, st), false;
    if (st != 0) {
        MSGPUT("NO $$$$$$$$ RECORDS");
        MSGFTX(name);
        MSGUSE(0);
        return true;
    }
    std::vector<float> rec(kRecordWords);
    FixedText idgr(8, name);
    int count = 0;
    for (;;) {
        int nw = 0, maxnw = kRecordWords;
        GREC73(idgr, nw, rec, maxnw, st);
        if (st < 0) return damaged(name, st), false;
        // A longer record and records sharing an identification are still listed; any other
        // positive status ends the loop normally, and the count follows.
        if (st != 0 && st != rc::kLongerThanBuffer && st != rc::kMoreSameIdent && st != rc::kLastSameIdent) break;
        const int have = std::clamp(nw, 0, kRecordWords);
        // The name with two blanks takes ten columns, as do the ten blanks that start the
        // following lines, so the numbers stand under each other.
        std::string line = std::string(idgr.view()) + "  ";
        for (int w = 1; w <= have; ++w) {
            char field[20];
            // A float needs at most 15 characters in this format, such as -1.00000000E+00, so
            // neighbouring numbers keep a blank between them and the field array has room for the
            // end mark.
            std::snprintf(field, sizeof field, "%16.8E", static_cast<double>(rec[static_cast<std::size_t>(w - 1)]));
            line += field;
            if (w % 4 == 0 || w == have) {
                MSGPUT(line);
                line = std::string(10, ' ');
                // At w = 80, for instance, 20 lines are waiting and 20 % 20 is 0, so they are put
                // out. The MSGUSE after the loop ends what is left.
                if ((w / 4) % 20 == 0) MSGUSE(0);  // long records in pieces the buffer holds
            }
        }
        MSGUSE(0);
        ++count;
    }
    MSGPUT("$$$$$$$$ RECORDS OF $$$$$$$$");
    MSGFIN(count);
    MSGFTX(name);
    MSGPUT(" ");
    MSGUSE(0);
    return true;
}

// ---- The VIMBRAL selection -----------------------------------------------------------------

void PRTSEL(const CommandLoopState& s) {
    // Indexed by p - 1, which relies on kGaussian to kNodal being the numbers 1 to 3.
    static constexpr std::array<std::string_view, 3> kHeads = {"GAUSSIAN: ", "ELEMENT : ", "NODAL   : "};
    for (int p = kGaussian; p <= kNodal; ++p) {
        const auto names = result_types(p);
        if (names.empty()) continue;
        const std::string fields = "$$$$$$$$ $$$$$$$$ $$$$$$$$ $$$$$$$$ $$$$$$$$";
        MSGPUT(std::string(kHeads[static_cast<std::size_t>(p - 1)]) + fields);
        if (names.size() > 5) MSGPUT(std::string(10, ' ') + fields);
        // Each field put must get a value, so unused ones are filled with a blank: seven names
        // make two lines with ten fields, the last three blank. Ten names are the most shown for
        // one kind.
        const std::size_t nfields = names.size() > 5 ? 10 : 5;
        for (std::size_t k = 0; k < nfields; ++k) MSGFTX(k < names.size() ? std::string_view(names[k]) : " ");
        MSGUSE(0);
    }
    // The result cases selected for the VIMBRAL database, when a selection
    // is stored.
    for (const SelectedResultCase& e : selected_result_cases(s.selected_cases)) {
        MSGPUT("RESULTCASE $$$$$$ Occurrence $$$$$$$$ Run $$$$ IRES $$$$$$");
        MSGFIN(e.result_case);
        MSGFIN(e.occurrence);
        MSGFIN(e.run);
        MSGFIN(e.ires);
        MSGUSE(0);
    }
}

}  // namespace

// The order matters: the VIMBRAL selection is answered before the check for data, the working file
// and its top level are selected before GESLST collects the superelements, and the further
// question comes before SELSUP asks which ones to list. Each listing then works on the
// superelement CSEL73 has just selected.
void MPRINT(CommandLoopState& s) {
    CommandsState& st = commands_state();
    int chosen = st.print_choice;
    NXTALT(chosen, st.print_choice, "PRINT", kPrintMenu);
    if (TRMNAT()) return;
    if (chosen < 1 || chosen > static_cast<int>(kPrintMenu.size())) MSGSYS("MPRINT");
    // Kept only once the question was not broken off, and then offered as the default of the next
    // PRINT.
    st.print_choice = chosen;
    if (chosen == kSelection) return PRTSEL(s);
    if (s.data_read == 0) return refuse_command("ERROR: NO INPUT DATA READ.");

    int in = 1, none = 0, ierr = 0;
    SRES73(in, "KULMEX", none, "DEFAULT", 0, ierr);
    int top = 0;
    CSEL73(top, ierr);
    if (ierr != 0) return refuse_command("ERROR: NO DATA AVAILABLE, USE READ-COMMAND.");
    std::vector<int> list(static_cast<std::size_t>(kMaxDataGroups) * 50, 0);
    int nlist = 0, lst = 0;
    GESLST(1, list, nlist, lst);
    if (lst != 0) {
        FixedText text(60);
        EMSG73(lst, text);
        MSGPUT(text.trimmed());
        MSGUSE(2);
        mark_run_failed();
        return;
    }
    list.resize(static_cast<std::size_t>(nlist));
    KIFLST(-1, list, nlist);
    // The superelement list has just been handled by KIFLST, and this choice needs nothing more.
    if (chosen == kSuperelements) return;

    int incatt = 0;
    int record = 0;
    if (chosen == kResultcases) {
        static constexpr std::array<std::string_view, 2> kAtt = {"INCLUDING-ATTRIBUTES", "EXCLUDING-ATTRIBUTES"};
        // One flag serves both this question and that of PRINT RECORD. Until either is answered
        // the default is 2, here excluding attributes; afterwards it is 1 for both, so an answer
        // to PRINT RECORD makes INCLUDING-ATTRIBUTES the default here.
        const int idef = st.print_answered ? 1 : 2;
        int a = idef;
        NXTALT(a, idef, "PRINT RESULTCASES", kAtt);
        if (TRMNAT()) return;
        st.print_answered = true;
        incatt = a == 1 ? 1 : 0;
    } else if (chosen == kRecord) {
        const int idef = st.print_answered ? 1 : 2;
        record = idef;
        NXTALT(record, idef, "PRINT RECORD", kRecordTypes);
        if (TRMNAT()) return;
        st.print_answered = true;
    }
    // At least one element, even when the list is empty.
    std::vector<int> selected(std::max<std::size_t>(1, list.size()), 0);
    int nsel = 0;
    SELSUP(list, selected, nsel);
    if (TRMNAT()) return;
    for (int k = 1; k <= nsel; ++k) {
        int ref = selected[static_cast<std::size_t>(k - 1)];
        CSEL73(ref, ierr);
        // One superelement that cannot be selected does not end the command. The number told is
        // the place in the selection, not the reference.
        if (ierr != 0) {
            MSGPUT("SELECTION NUMBER: $$$, NO DATA FOUND");
            MSGFIN(k);
            MSGUSE(0);
            continue;
        }
        bool go_on = true;
        switch (chosen) {
        case kLoadcases: go_on = list_loadcases(); break;
        case kResultcases: go_on = list_resultcases(incatt); break;
        case kHistory: go_on = list_history(ref); break;
        case kSetNames: go_on = list_set_names(ref); break;
        default: go_on = list_records(ref, kRecordTypes[static_cast<std::size_t>(record - 1)]); break;
        }
        // Leaves the loop and not the function, so that the top level is selected again after a
        // failed read too.
        if (!go_on) break;
    }
    top = 0;
    CSEL73(top, ierr);
}

}  // namespace brx::commands
