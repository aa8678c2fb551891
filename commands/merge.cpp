// MERGE of sequential interface files into the working file (MERGSQ, MRGCNT,
// MRGOFF). What holds is stated in commands/internal/merge.h.
//
// The command runs in two passes over the files: the check pass reads each
// selected superelement's file to its end through the result data routines
// and checks every record it would merge; only when all of them are sound
// does the merge pass open them again and write, with the working file's
// superelements marked first so that a failure sets them back.
#include "commands/internal/merge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/message.h"
#include "base/text.h"
#include "cmdinput/cmdinput.h"
#include "commands/internal/mergedefs.h"
#include "commands/internal/state.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/elemtypes.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/resultcases.h"
#include "services/services.h"

namespace brx::commands {
namespace {

constexpr int kMaxWords = 10240;
constexpr std::array<std::string_view, 2> kMergeTypes = {"KIF-FORMATTED", "KIU-UNFORMATTED"};
constexpr std::array<std::string_view, 12> kLoadTypes = {"BNDISPL", "BNTEMP", "BNLOAD", "BNLOAX", "BEUSLO", "BEUVLO",
                                                         "BELOAD1", "BELLO2", "BELLAX", "BGRAV",  "BEISTE", "BNACCLO"};

bool starts(std::string_view name, std::string_view head) { return name.substr(0, head.size()) == head; }

// How a record of the merged file is handled.
enum class Handling {
    Shifted,     // merged with its numbers shifted
    Unchanged,   // merged as it stands
    IfAbsent,    // merged when the working file has no record of its reference yet
    Compared,    // an element: compared with the working file's
    Definition,  // brought across before the records (MergedDefinitions)
    Ignored,
};

struct Kind {
    Handling how;
    int record_type = -1;  // from the data group table, for the others
};

// The records of a file hierarchy: they describe the superelements of the
// file they are in, never those of the working file.
bool hierarchy_record(std::string_view name) { return name == "HIERARCH" || name == "HSUPTRAN" || name == "HSUPSTAT"; }

Kind classify(std::string_view name) {
    if (hierarchy_record(name)) return {Handling::Ignored};
    if (name == "RDRESREF" || name == "TDRESREF") return {Handling::Shifted};
    if (starts(name, "RV")) return {Handling::Shifted};
    if (name == "RDSERIES" || name == "RDMLFACT" || name == "RBLODCMB" || name == "RDRESCMB")
        return {Handling::Shifted};
    if (MergedDefinitions::holds(name)) return {Handling::Definition};
    if (starts(name, "RD") || starts(name, "RS") || starts(name, "SCON")) return {Handling::Ignored};
    if (name == "GELMNT1") return {Handling::Compared};
    if (name == "GSETMEMB") return {Handling::Ignored};
    if (name == "DATE") return {Handling::IfAbsent};
    if (name == "TDLOAD") return {Handling::Shifted};
    int idx = 0, nref = 0, itype = 0, ierr = 0;
    IDGR73(name, idx, nref, itype, ierr);
    if (itype == 5) return {Handling::Shifted, 5};
    if (itype == 2 || itype == 3 || itype == 4) return {Handling::Ignored, itype};
    return {Handling::Unchanged, itype};
}

using Record = std::vector<double>;

// The definition of a data group's pointer table (handed out with a
// negative word count, or a negative first word):
// the merged records' numbers are shifted, so the working file's tables grow
// as the records are put and the merged file's extents are not taken.
bool table_definition(const Record& rec, int nw) { return nw < 1 || rec[0] < 0.0; }

int word(const Record& rec, int k) { return static_cast<int>(std::lround(rec[static_cast<std::size_t>(k - 1)])); }
void add(Record& rec, int k, int offset) { rec[static_cast<std::size_t>(k - 1)] += offset; }

// The numbers of a record shifted by OFF; false when the record is too short
// for the words its name and counts name (a damaged record).
[[nodiscard]] bool shift(std::string_view name, Record& rec, int nw, const MergeOffsets& off) {
    const auto has = [&](int k) { return k >= 1 && k <= nw; };
    if (!has(2)) return false;
    if (name == "RDRESREF") {
        if (!has(3)) return false;
        add(rec, 2, off.io);
        add(rec, 3, off.ro);
    } else if (name == "TDRESREF" || name == "RDMLFACT") {
        add(rec, 2, off.io);
    } else if (name == "RDSERIES") {
        if (!has(14)) return false;
        add(rec, 2, off.so);
        if (word(rec, 3) > 0) add(rec, 3, off.io);
        add(rec, 13, off.ao);
        add(rec, 14, off.oo);
    } else if (name == "RVABSCIS") {
        add(rec, 2, off.ao);
    } else if (name == "RVORDINA") {
        add(rec, 2, off.oo);
    } else if (name == "RBLODCMB" || name == "RDRESCMB") {
        if (!has(4)) return false;
        const int n = word(rec, 4);
        if (n < 0 || n > (nw - 2) / 3) return false;
        add(rec, 2, off.io);
        const int by = name == "RBLODCMB" ? off.lo : off.io;
        for (int k = 1; k <= n; ++k) add(rec, 3 * k + 2, by);
    } else if (starts(name, "RV")) {
        add(rec, 2, off.io);
    } else {
        add(rec, 2, off.lo);  // TDLOAD and the load data
    }
    return true;
}

void status_text(int st) {
    FixedText text(72);
    EMSG73(st, text);
    MSGPUT(text.trimmed());
}

void sres(int in, std::string_view kin, int out, std::string_view kout) {
    int ierr = 0;
    SRES73(in, kin, out, kout, 0, ierr);
    if (ierr < 0) MSGSYS("MERGSQ");
}
void working_file_both() { sres(1, "KULMEX", 1, "KULMEX"); }

// The sequential file on RD, read afresh from its start by the result data
// routines, as the input; the working file the output.
void interface_input(int rd, std::string_view form) {
    int ierr = 0, gone = -rd, one = 1;
    SRES73(gone, form, one, "KULMEX", 0, ierr);
    sres(rd, form, 1, "KULMEX");
}

// Reads the next record of the input file into REC (as 64-bit values, in
// whichever member the file's number width asks for). Status of GREC73.
class Reader {
    // The statuses with which a record is handed out: the remarks of a group
    // without a table or not in the data group table, and of records with
    // the same identification.
    static bool delivered(int st) {
        return st == 0 || st == rc::kNoPointerTable || st == rc::kUnknownDataGroup || st == rc::kMoreSameIdent ||
               st == rc::kLastSameIdent;
    }

public:
    int next(FixedText& name, Record& rec, int& nw) {
        for (;;) {
            int maxw = kMaxWords, ierr = 0;
            if (wide_) {
                GREC73_D(name, nw, rec, maxw, ierr);
            } else {
                GREC73_R(name, nw, buf_, maxw, ierr);
                if (delivered(ierr))
                    for (int k = 0; k < nw && k < kMaxWords; ++k)
                        rec[static_cast<std::size_t>(k)] = buf_[static_cast<std::size_t>(k)];
            }
            if (ierr == rc::kPrecisionChanged) {
                wide_ = !wide_;
                continue;
            }
            return delivered(ierr) ? 0 : ierr;
        }
    }
    bool wide() const { return wide_; }

private:
    bool wide_ = false;
    std::vector<float> buf_ = std::vector<float>(kMaxWords);
};

// The largest first reference value and the record count of NAME on the
// selected superelement of the input file (0 when it has none).
int largest(std::string_view name, int& nrec, int& st) {
    std::array<int, 3> range{};
    int nref = 0;
    nrec = 0;
    GNRC73(name, nrec, range, nref, st);
    if (st < 0) return 0;
    st = 0;
    if (nrec == 0) return 0;
    return range[0];
}

// A file that cannot be merged: the report (severity 2).
void damaged(const std::string& file, std::string_view why, int st) {
    if (st != 0) status_text(st);
    if (!why.empty()) MSGPUT(why);
    MSGPUT("FILE NAME =");
    MSGATX(1, file);
    MSGPUT("MERGE COMMAND TERMINATED.");
    MSGUSE(2);
}

// The check pass over one file open on RD: read to its end, every record it
// would merge checked; into a working file without a hierarchy (SINGLE) a
// file that holds one is not merged. RESULTS counts the records it would add
// (results, series, loads; not the model, which is compared, nor its date).
// 0, or the status that ends the command (reported).
int check_file(int rd, std::string_view form, const std::string& file, bool single, int& results,
               MergedDefinitions& defs) {
    results = 0;
    interface_input(rd, form);
    Reader reader;
    FixedText name(8);
    Record rec(kMaxWords);
    int nw = 0, st = 0;
    bool ident = false;
    const MergeOffsets none;
    CombinationKinds kinds;
    for (;;) {
        st = reader.next(name, rec, nw);
        if (st == rc::kEndOfFile || st == rc::kEndOfSuperelement) break;
        if (st == rc::kLongerThanBuffer) {
            damaged(file, "A RECORD IS LONGER THAN 10240 WORDS.", 0);
            return kCommandFailed;
        }
        if (st != 0) {
            damaged(file, "", st < 0 ? st : -st);
            return st < 0 ? st : kCommandFailed;
        }
        if (table_definition(rec, nw)) continue;
        const std::string nm(name.trimmed());
        if (single && hierarchy_record(nm)) {
            MSGPUT("THE FILE HOLDS A HIERARCHY OF SUPERELEMENTS (" + nm + "), THE WORKING FILE NONE:");
            damaged(file, "MERGE ITS FIRST-LEVEL FILES INTO A WORKING FILE READ FROM THAT HIERARCHY.", 0);
            return kCommandFailed;
        }
        if (!ident) {
            ident = nm == "IDENT";
            continue;
        }
        const Kind kind = classify(nm);
        if (kind.how == Handling::Shifted || nm == "RDNODREA" || nm == "RDNODBOC") ++results;
        const std::span<const double> words(rec.data(), static_cast<std::size_t>(std::clamp(nw, 0, kMaxWords)));
        defs.note_references(nm, words);
        kinds.note(nm, words);
        if (kind.how == Handling::Definition && !defs.take(nm, words, reader.wide())) {
            damaged(file, "DATA " + nm + " HOLDS A RECORD TOO SHORT FOR ITS REFERENCES.", 0);
            return kCommandFailed;
        }
        if (kind.how == Handling::Shifted) {
            Record copy(rec.begin(), rec.begin() + std::max(nw, 0));
            if (!shift(nm, copy, nw, none)) {
                damaged(file, "DATA " + nm + " HOLDS A RECORD TOO SHORT FOR ITS COUNTS.", 0);
                return kCommandFailed;
            }
        } else if ((kind.how == Handling::IfAbsent && nw < 2) || (kind.how == Handling::Compared && nw < 5)) {
            damaged(file, "DATA " + nm + " HOLDS A RECORD TOO SHORT FOR ITS COUNTS.", 0);
            return kCommandFailed;
        }
    }
    if (!ident) {
        damaged(file, "THE FILE HOLDS NO IDENT RECORD: NOTHING TO MERGE.", 0);
        return kCommandFailed;
    }
    if (!kinds.agree()) {
        damaged(file, "A COMBINATION'S RDRESCMB AND RDRESREF DISAGREE ON ITS KIND.", 0);
        return kCommandFailed;
    }
    return 0;
}

// Whether the working file holds a record of NAME with the single reference
// REF; the interface file on RD is the input again afterwards.
bool in_working_file(std::string_view name, int ref, int rd, std::string_view form) {
    working_file_both();
    std::vector<float> buf(kMaxWords);
    int nw = 0, ierr = 0;
    const std::array<int, 1> iref = {ref};
    GRES73(name, nw, iref, 1, buf, kMaxWords, ierr);
    sres(rd, form, 1, "KULMEX");
    return ref >= 1 && (ierr == 0 || ierr == rc::kLongerThanBuffer);
}

// One element of the merged file compared with the working file's, read
// into MINE (kMaxWords words, kept from one element to the next: only the
// words the read hands out are looked at).
void compare_element(const Record& rec, int nw, int rd, std::string_view form, std::vector<float>& mine) {
    working_file_both();
    int nwm = 0, ierr = 0;
    const std::array<int, 1> iref = {word(rec, 3)};
    if (iref[0] >= 1) GRES73("GELMNT1", nwm, iref, 1, mine, kMaxWords, ierr);
    sres(rd, form, 1, "KULMEX");
    if (iref[0] < 1 || (ierr != 0 && ierr != rc::kLongerThanBuffer)) {
        MSGPUT("DIFFERENT NUMBER OF ELEMENTS");
        MSGPUT("ELEMENT $$$$$$$$ NOT FOUND");
        MSGFIN(word(rec, 2));
        MSGUSE(1);
        return;
    }
    int nodes = -1, st = 0;
    if (nw >= 4) ELTNOD(word(rec, 4), nodes, st);
    if (nodes < 0 && nw >= 5) nodes = word(rec, 5);
    nodes = std::min({nodes, nw - 5, nwm - 5});
    for (int k = 6; k <= 5 + nodes; ++k) {
        const int theirs = word(rec, k);
        const int ours = static_cast<int>(std::lround(mine[static_cast<std::size_t>(k - 1)]));
        if (theirs == ours) continue;
        MSGPUT("ELEMENTS IN MODEL CONNECTED DIFFERENTLY");
        MSGPUT("$$$$$$$$ NOT EQUAL FOR ELEMENT $$$$$$$$");
        MSGFTX("GELMNT1");
        MSGFIN(word(rec, 2));
        MSGPUT("NODE $$$$$$$$ NOT EQUAL TO $$$$$$$$");
        MSGFIN(theirs);
        MSGFIN(ours);
        MSGUSE(1);
    }
}

// MRGOFF: the records of the file open on RD merged into the selected
// superelement of the working file. 0, or the failing status.
int merge_file(int rd, std::string_view form, const MergeOffsets& off, const MergedDefinitions& defs) {
    const auto offset_line = [](std::string_view text, int v) {
        if (v <= 0) return;
        MSGPUT(text);
        MSGFIN(v);
        MSGUSE(0);
    };
    offset_line("INTERNAL RESULTCASE OFFSET : $$$$$$ ", off.io);
    offset_line("RUN NUMBER OFFSET          : $$$$$$ ", off.ro);
    offset_line("LOCAL LOADCASE OFFSET      : $$$$$$ ", off.lo);
    offset_line("SERIES NUMBER OFFSET       : $$$$$$ ", off.so);

    // The definitions the merged records name, before them (the working
    // file is the input and the output).
    DefinitionNumbers numbers;
    if (const int st = defs.bring_across(numbers); st != 0) return st;

    interface_input(rd, form);
    Reader reader;
    FixedText name(8);
    Record rec(kMaxWords);
    int nw = 0, st = 0;
    do {
        st = reader.next(name, rec, nw);
        if (st != 0) return st < 0 ? st : kCommandFailed;  // the check pass saw an IDENT record
    } while (name.trimmed() != "IDENT");

    std::string previous;
    int elements = 0;
    std::vector<float> element(kMaxWords);  // the working file's element compared last
    const auto announce = [&](const std::string& nm, std::string_view text) {
        if (nm == previous) return;
        MSGPUT(text);
        MSGFTX(nm);
        MSGUSE(0);
        previous = nm;
    };
    for (;;) {
        st = reader.next(name, rec, nw);
        if (st == rc::kEndOfFile || st == rc::kEndOfSuperelement) break;
        if (st != 0) return st < 0 ? st : kCommandFailed;
        if (table_definition(rec, nw)) continue;
        const std::string nm(name.trimmed());
        const Kind kind = classify(nm);
        switch (kind.how) {
        case Handling::Ignored: announce(nm, "DATA $$$$$$$$ WILL BE IGNORED."); continue;
        case Handling::Definition:
            // Brought across before the records when merged records name it.
            if (!numbers.merged(nm, std::span<const double>(rec.data(), static_cast<std::size_t>(std::max(nw, 0)))))
                announce(nm, "DATA $$$$$$$$ WILL BE IGNORED.");
            continue;
        case Handling::Compared:
            if (elements++ == 0) previous = nm;
            compare_element(rec, nw, rd, form, element);
            continue;
        case Handling::IfAbsent:
            if (in_working_file(nm, word(rec, 2), rd, form)) continue;
            break;
        case Handling::Shifted:
            if (!shift(nm, rec, nw, off)) return kCommandFailed;
            numbers.renumber(nm, rec, nw);
            break;
        case Handling::Unchanged: break;
        }
        announce(nm, "DATA $$$$$$$$ IS BEING MERGED.");
        if ((st = merge_put(nm, rec, nw, reader.wide())) != 0) return st;
    }
    PUTDAT();
    if (elements > 0 && elements != off.elements) {
        MSGPUT("DIFFERENT NUMBER OF ELEMENTS IN MODELS");
        MSGPUT("$$$$$$$$   $$$$$$$$ ");
        MSGFIN(elements);
        MSGFIN(off.elements);
        MSGUSE(1);
    }
    return 0;
}

// A selected superelement and the file merged into it.
struct Target {
    int ref = 0;
    std::string name;  // the file's name stem
    std::string file;  // the full name
    MergedDefinitions defs{};  // what the check pass found the file to define and name
};

}  // namespace

int merge_put(std::string_view name, const std::vector<double>& rec, int nw, bool wide) {
    int maxw = nw, ierr = 0;
    if (wide) {
        PRES73_D(name, nw, std::span<const double>(rec.data(), static_cast<std::size_t>(nw)), maxw, ierr);
    } else {
        std::vector<float> f(rec.begin(), rec.begin() + nw);
        PRES73(name, nw, f, maxw, ierr);
    }
    return ierr == 0 || ierr == rc::kOutsideTable || ierr == rc::kAlreadyEstablished ? 0 : ierr;
}

int MRGCNT(MergeOffsets& off) {
    int st = 0, nrec = 0;
    off = MergeOffsets{};
    const int maxref = largest("RDRESREF", nrec, st);
    if (st < 0) return st;
    off.io = std::max(maxref, nrec);
    std::vector<float> buf(kMaxWords);
    for (int i = 1; i <= maxref; ++i) {
        int nw = 0, ierr = 0;
        const std::array<int, 1> iref = {i};
        GRES73("RDRESREF", nw, iref, 1, buf, kMaxWords, ierr);
        if (ierr < 0) return ierr;
        if (ierr == 0 && nw >= 3) off.ro = std::max(off.ro, static_cast<int>(std::lround(buf[2])));
    }
    for (std::string_view t : kLoadTypes) {
        off.lo = std::max(off.lo, largest(t, nrec, st));
        if (st < 0) return st;
    }
    const auto count = [&](std::string_view t, int& into) {
        const int top = largest(t, nrec, st);
        into = std::max(top, nrec);
        return st;
    };
    if (count("RDSERIES", off.so) < 0 || count("RVABSCIS", off.ao) < 0 || count("RVORDINA", off.oo) < 0) return st;
    (void)largest("GELMNT1", off.elements, st);
    if (st < 0) return st;
    (void)largest("GNODE", off.nodes, st);
    return st < 0 ? st : 0;
}

namespace {

// What the dialogue of a MERGE chose.
struct MergeRequest {
    int chosen = 0;  // the item of the type menu
    int type = 0;    // the interface file type
    FixedText ext{80}, form{80};
    std::string prefix, name;
    std::string kind;               // the identification of the files for FILIDN
    std::vector<int> list;          // the superelements below the top
    std::vector<int> selected;      // those chosen
    bool single = false;            // a file without hierarchy: one file
};

// The dialogue: the type, the prefix and the name of the files, and the
// superelements. False when it was ended (ISTAT set when it failed).
bool ask_merge(int itype, FixedText& prefix, MergeRequest& q, int& istat) {
    q.chosen = itype == 1 || itype == 2 ? itype : 2;
    NXTALT(q.chosen, q.chosen, "TYPE OF INTERFACE FILE", kMergeTypes);
    if (TRMNAT()) return false;
    q.type = q.chosen + 1;
    GETEXT(q.type, q.ext, q.form);
    q.list.assign(kMaxDataGroups * 50, 0);
    int ns = 0, st = 0;
    GESLST(1, q.list, ns, st);
    if (st != 0) {
        istat = kCommandFailed;
        return false;
    }
    q.list.resize(static_cast<std::size_t>(ns));
    FixedText pfx(260), name(260);
    int nchar = 0;
    NXTFIL(pfx, nchar, prefix.view(), ns == 0 ? "PREFIX OF FILE TO MERGE" : "PREFIX OF FILES TO MERGE");
    if (TRMNAT()) return false;
    prefix = pfx.view();
    FixedText& last = commands_state().merge_names[static_cast<std::size_t>(q.chosen - 1)];
    NXTFIL(name, nchar, last.view(), ns == 0 ? "NAME OF FILE TO MERGE" : "NAME OF HIGHEST LEVEL FILE");
    if (TRMNAT()) return false;
    last = name.view();
    KIFLST(-1, q.list, ns);
    q.selected.assign(std::max<std::size_t>(1, q.list.size()), 0);
    int nsel = 0;
    SELSUP(q.list, q.selected, nsel);
    if (TRMNAT() || nsel == 0) return false;
    q.selected.resize(static_cast<std::size_t>(nsel));
    q.prefix = prefix.trimmed();
    q.name = name.trimmed();
    q.single = q.list.size() <= 1 && (q.list.empty() || q.list[0] == 1);
    const std::string_view ext = q.ext.trimmed();
    q.kind = "RESULT-FILE+" + std::string(ext.substr(std::min<std::size_t>(1, ext.size())));
    return true;
}

// The first-level file of each selected superelement, named by its
// hierarchy record; one that cannot be named is skipped (reported).
void first_level_targets(const MergeRequest& q, std::vector<Target>& targets) {
    std::vector<float> rec(100);
    for (int ref : q.selected) {
        working_file_both();
        int nw = 0, ierr = 0;
        const std::array<int, 1> iref = {ref};
        GRES73("HIERARCH", nw, iref, 1, rec, 100, ierr);
        FixedText stem(20);
        int kst = -1;
        if ((ierr == 0 || ierr == rc::kLongerThanBuffer) && nw >= 3)
            KIFRNM(ref, static_cast<int>(std::lround(rec[2])), stem, kst);
        if (kst != 0) {
            MSGPUT("UNABLE TO OPEN 1ST LEVEL FILE WITH FILE REF. = $$$$$$$$$$.");
            MSGFIN(ref);
            MSGPUT("... MERGE OF SUPERELEMENT IS SKIPPED.");
            MSGUSE(2);
            mark_run_failed();
            continue;
        }
        targets.push_back(
            {ref, std::string(stem.trimmed()), existing_file_name(q.prefix, stem.trimmed(), q.ext.trimmed())});
    }
}

// The files to merge: the one file named, or the first-level files of the
// selected superelements beside the highest level file. False (ISTAT set)
// when the one file cannot be opened.
bool merge_targets(const MergeRequest& q, int rd, std::vector<Target>& targets, int& istat) {
    std::string top_file;
    if (!input_file_name(q.prefix, q.name, q.ext.trimmed(), top_file)) {
        istat = kCommandFailed;
        return false;
    }
    FILIDN("PUT-IDENT", q.kind, q.prefix, q.name);
    int iostat = 0, ios = 0;
    OPNRD(rd, "", top_file, "", "OLD", q.form.trimmed(), iostat);
    if (q.single) {
        if (iostat != 0) {
            MSGOPR(iostat);
            MSGPUT("FILE NAME =");
            MSGATX(1, top_file);
            MSGPUT("MERGE COMMAND TERMINATED.");
            MSGUSE(2);
            istat = kCommandFailed;
            return false;
        }
        CLSFIL(rd, ios);
        targets.push_back({q.selected[0] == 0 ? 1 : q.selected[0], q.name, top_file});
        return true;
    }
    if (iostat != 0) {
        MSGOPR(iostat);
        MSGPUT("FILE NAME =");
        MSGATX(1, top_file);
        MSGPUT("HIGHEST LEVEL CHECK IS IGNORED.");
        MSGPUT("MERGE CONTINUES.");
    } else {
        MSGPUT("NOTE: HIGHEST LEVEL FILE SPECIFIED IS FOUND,");
        MSGPUT("      BUT CHECK OF CONTENTS IS NOT IMPLEMENTED.");
        MSGPUT("MERGE CONTINUES.");
        CLSFIL(rd, ios);
    }
    MSGUSE(1);
    first_level_targets(q, targets);
    return true;
}

// The end of the report of a superelement whose FILE is not merged, after
// the lines that say why (severity 2: the merge asked for is not done).
void superelement_skipped(const std::string& file) {
    MSGPUT("FILE NAME =");
    MSGATX(1, file);
    MSGPUT("... MERGE OF SUPERELEMENT IS SKIPPED.");
    MSGUSE(2);
    mark_run_failed();
}

// The check pass: every file read to its end before anything is written;
// FOUND those that could be opened. False (ISTAT set) when one is unsound.
bool check_pass(const MergeRequest& q, int rd, const std::vector<Target>& targets, std::vector<Target>& found,
                int& istat) {
    int iostat = 0, ios = 0;
    for (const Target& t : targets) {
        FILIDN("PUT-IDENT", q.kind, q.prefix, t.name);
        OPNRD(rd, "", t.file, "", "OLD", q.form.trimmed(), iostat);
        if (iostat != 0) {
            MSGPUT(" ");
            MSGUSE(0);
            MSGOPR(iostat);
            superelement_skipped(t.file);
            continue;
        }
        int results = 0;
        Target checked = t;
        const int st = check_file(rd, q.form.trimmed(), t.file, q.single, results, checked.defs);
        CLSFIL(rd, ios);
        working_file_both();
        if (st != 0) {
            istat = kCommandFailed;
            int top = 0, cst = 0;
            CSEL73(top, cst);
            return false;
        }
        if (results == 0) {
            // Nothing of it would reach the working file but a date.
            MSGPUT("THE FILE HOLDS NO RESULTS TO MERGE.");
            superelement_skipped(t.file);
            continue;
        }
        found.push_back(std::move(checked));
    }
    return true;
}

// A failure of the merge pass: reported, the working file set back and the
// command's writes refused.
void merge_failed(int rd, int status, std::string_view routine, int& istat) {
    int ios = 0;
    CLSFIL(rd, ios);
    MSGPUT("Error status $$$$$$$ returned from $$$$$$$");
    MSGFIN(status);
    MSGFTX(routine);
    if (status < 0) status_text(status);
    MSGPUT("MERGE COMMAND TERMINATED, THE WORKING FILE IS SET BACK.");
    MSGUSE(2);
    if (restore_superelements() < 0) {
        MSGPUT("THE WORKING FILE COULD NOT BE SET BACK TO ITS STATE BEFORE THE MERGE.");
        MSGUSE(2);
    }
    working_file_both();
    int t0 = 0, s0 = 0;
    CSEL73(t0, s0);
    // What the MERGE wrote, into every superelement, goes back at the
    // end of the command byte for byte: no records or dead space stay.
    refuse_file_changes();
    istat = kCommandFailed;
}

// The merge pass, the working file's superelements marked first so that a
// failure sets them back. False (ISTAT set) after a failure.
bool merge_pass(const MergeRequest& q, int rd, const std::vector<Target>& found, int& istat) {
    if (mark_superelements() < 0) {
        status_text(-rc::kAddressableRead);
        MSGPUT("MERGE COMMAND TERMINATED.");
        MSGUSE(2);
        istat = kCommandFailed;
        return false;
    }
    const auto fail = [&](int status, std::string_view routine) {
        merge_failed(rd, status, routine, istat);
        return false;
    };
    int iostat = 0, ios = 0, st = 0;
    for (const Target& t : found) {
        working_file_both();
        OPNRD(rd, "", t.file, "", "OLD", q.form.trimmed(), iostat);
        if (iostat != 0) return fail(iostat, "OPNRD");
        if (!q.single) {
            MSGPUT(" ");
            MSGUSE(0);
            MSGPUT("MERGING 1ST LEVEL FILE:");
            MSGATX(1, t.file);
            MSGUSE(0);
        }
        int ref = t.ref;
        CSEL73(ref, st);
        if (st < 0) return fail(st, "CSEL73");
        MergeOffsets off;
        if ((st = MRGCNT(off)) < 0) return fail(st, "MRGCNT");
        if ((st = merge_file(rd, q.form.trimmed(), off, t.defs)) != 0) return fail(st, "MRGOFF");
        working_file_both();
        st = PSEL73(t.ref);
        if (st < 0) return fail(st, "PSEL73");
        (void)RSEL73();
        CLSFIL(rd, ios);
    }
    keep_superelements();
    return true;
}

}  // namespace

void MERGSQ(int& itype, FixedText& prefix, int& istat) {
    istat = kCommandDone;
    working_file_both();
    int top = 0, st = 0;
    CSEL73(top, st);
    MergeRequest q;
    if (!ask_merge(itype, prefix, q, istat)) return;
    int rd = 0, wr = 0;
    GETUNT(rd, wr);
    std::vector<Target> targets, found;
    if (!merge_targets(q, rd, targets, istat)) return;
    if (!check_pass(q, rd, targets, found, istat)) return;
    if (!merge_pass(q, rd, found, istat)) return;
    working_file_both();
    top = 0;
    CSEL73(top, st);
    itype = q.type;
}

}  // namespace brx::commands
