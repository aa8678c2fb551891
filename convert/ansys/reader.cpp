// READ ANSYS: the dialogue (ANSKMN) and the conversion driver (ANRFEM).
//
// Order of a conversion: the main file and every loadstep file asked for are
// parsed into the model store first; only when all of them read cleanly are
// the IDENT and DATE records and the records of the model and its loads
// written, so that bad input leaves the working file as it was. The records
// go into tables of their own (mark_superelements) and are saved as
// superelement 1 when all of them are written, replacing the model the
// working file held; a failure while writing puts the working file back.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "convert/ansys/ansys.h"
#include "convert/ansys/internal/census.h"
#include "convert/ansys/internal/meaning.h"
#include "convert/ansys/internal/parse.h"
#include "convert/ansys/internal/records.h"
#include "datastore/datastore.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/census.h"
#include "services/services.h"

namespace brx::ansys {
namespace {

constexpr int kConversionFailed = -1;

void put(std::string_view line, int sev) {
    MSGPUT(line);
    MSGUSE(sev);
}

// The extension of loadstep file K: ".s" and K with at least two digits.
std::string loadstep_extension(int k) { return k < 10 ? ".s0" + std::to_string(k) : ".s" + std::to_string(k); }

// Asks a 0/1 answer until it is one; false on an abort.
bool ask_flag(std::string_view prompt, int def, int& answer) {
    for (;;) {
        NXTINT(answer, def, prompt);
        if (TRMNAT()) return false;
        if (answer == 0 || answer == 1) return true;
    }
}

// Parses the main file and the loadstep files into STORE. 0 when every
// file read cleanly.
int parse_files(int unit, ModelStore& store, AnsysState& st) {
    UnitLines main(unit);
    int ps = parse_file(main, store, st);
    if (ps != kParsed || st.read_errors > 0) return ps != kParsed ? ps : kConversionFailed;
    // Lines and no command of ANSYS among them: another kind of file.
    if (st.known_commands == 0 && st.commands[kUnknownCommand].total > 0) {
        MSGPUT("No ANSYS command was found in the file: it is not an ANSYS command file.");
        MSGUSE(2);
        return kConversionFailed;
    }
    if (!st.loadsteps) {
        store.load_state.finish();
        return 0;
    }
    int read = 0;
    for (int k = 1; k <= st.ls_count; ++k) {
        if (k > 1 && !st.load_case_set) ++st.load_case;
        const std::string ext = loadstep_extension(k);
        int ios = 0;
        OPNRD(st.unit, st.ls_prefix, st.ls_name, ext, "OLD", "FORMATTED", ios);
        if (ios != 0) {
            MSGOPR(ios);
            MSGPUT("Loadstep file $$$$ cannot be read:");
            MSGFIN(k);
            MSGATX(1, file_name_of(st.ls_prefix, st.ls_name, ext));
            MSGUSE(2);
            return kConversionFailed;
        }
        ++read;
        UnitLines lines(st.unit);
        // A loadstep file gives its load case whole.
        store.load_state.restart();
        ps = parse_file(lines, store, st);
        const int cs = CLSFIL(st.unit);
        if (ps != kParsed || st.read_errors > 0) return ps != kParsed ? ps : kConversionFailed;
        if (cs != 0) {
            MSGPUT("Error status $$$$$$$ returned from $$$$$$$");
            MSGFIN(cs);
            MSGFTX("CLOSRF");
            MSGPUT("when closing loadstep file.");
            MSGUSE(2);
            return cs;
        }
    }
    MSGPUT("Number of loadstep files read: $$$$$$$.");
    MSGFIN(read);
    MSGUSE(0);
    store.load_state.finish();
    return 0;
}

// ANWHEA: IDENT and DATE.
int write_head(int setype) {
    std::vector<float> w = {5, 1, static_cast<float>(setype), 0, 0};
    if (const int st = put_record("IDENT", w); st != 0) return st;
    PUTDAT();
    return 0;
}

// A READ saves its model as superelement reference 1, the top level of a
// working file it made itself. A working file taken up again whose model
// is its top level under another reference (0: a direct-access file written
// from a model without hierarchy) would go on showing that model after the
// READ: false, reported. A scratch working file is the session's own.
bool model_replaceable() {
    if (command_loop_state().mode == 0) return true;
    int top = 0, cst = 0;
    CSEL73(top, cst);
    int in = 1, out = 1, ierr = 0;
    SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
    if (ierr < 0) {
        ANSERR(ierr, "SRES73", " ");
        return false;
    }
    if (cst != 0 || top == 1) return true;
    MSGPUT("ERROR: THE WORKING FILE HOLDS ITS MODEL AS SUPERELEMENT REFERENCE $$$$$$,");
    MSGFIN(top);
    MSGPUT("       A READ INTO IT WOULD NOT REPLACE THAT MODEL.");
    MSGPUT("       READ INTO A NEW WORKING FILE, OPENED BY");
    put_command_line(open_new_working_file_line());
    MSGUSE(2);
    return false;
}

// The memory ran out in step ROUTINE: ANAMSG with the records the model
// store held, the account told, the conversion failed.
int out_of_memory(std::string_view routine, const ModelStore& store) {
    ANAMSG(routine, "MODEL STORE", static_cast<long long>(store.nodes.size() + store.elements.size()), -1);
    current_account().stopped("the memory ran out in " + std::string(routine));
    return kConversionFailed;
}

// A READ that writes nothing: every item it read and did not account for
// is left out for that, so that each line of its account adds up.
void account_nothing_written() {
    ConversionAccount& a = current_account();
    const std::vector<AccountEntry> entries = a.entries();
    for (const AccountEntry& e : entries)
        if (e.unaccounted() > 0)
            a.left_out(e.kind, e.label, "the READ is refused: nothing of the file is written", e.unaccounted());
}

// The loadcase file WRITE ANSYS writes beside its main file NAME.cdb
// (NAME.inp): the loads its lines give are not read with the main file
// unless an /INPUT line of it reads them. Such lines are said, with how to
// read them, and counted lost.
void loads_beside(const std::string& main, const AnsysState& st) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path m(main);
    std::string ext = m.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".cdb") return;
    for (const char* side : {".inp", ".INP"}) {
        const fs::path inp = fs::path(m).replace_extension(side);
        if (!fs::is_regular_file(inp, ec)) continue;
        const std::string canonical = fs::weakly_canonical(inp, ec).string();
        if (std::find(st.inputs_read.begin(), st.inputs_read.end(), canonical) != st.inputs_read.end()) return;
        const long long n = load_lines_in(inp.string());
        if (n <= 0) return;
        const std::string stem = printable(m.stem().string()), name = printable(inp.filename().string());
        const std::string input = "/INPUT," + stem + ",cdb AND /INPUT," + stem + "," + std::string(side).substr(1);
        for (const std::string& l : {"WARNING: " + name + " BESIDE " + printable(m.filename().string()) + " HOLDS " +
                                         std::to_string(n) + " LOAD LINES, WHICH ARE NOT READ WITH IT:",
                                     "TO READ THEM, READ A FILE OF THE TWO LINES " + input + "."})
            put_lines(l);
        MSGUSE(1);
        current_account().read_left_out(AccountKind::kLoads, kLoadsBeside,
                                        "not read: " + name + " beside the main file holds them (a file of the lines " +
                                            input.substr(0, input.find(" AND ")) + " and " +
                                            input.substr(input.find(" AND ") + 5) + " reads both)",
                                        n);
        return;
    }
}

// The count of the unknown command words that were not listed one by one.
void report_unlisted(const AnsysState& st) {
    if (st.unknown_unlisted <= 0) return;
    MSGPUT("$$$$$$$$ further unknown commands were found (not listed).");
    MSGFIN(st.unknown_unlisted);
    MSGUSE(0);
}

}  // namespace

int ANRFEM(int unit, int setype) {
    AnsysState& st = ansys_state();
    if (!model_replaceable()) return kConversionFailed;
    ModelStore store;
    int rs = 0;
    try {
        rs = parse_files(unit, store, st);
    } catch (const std::bad_alloc&) {
        rs = out_of_memory("ANPARS", store);
    }
    // What was read, whether or not the reading went to its end.
    account_read(store, st);
    report_unlisted(st);
    if (rs == 0) rs = check_translated(store, st);
    if (rs != 0) {
        put("Nothing of the file is written to the working file.", 2);
        account_nothing_written();
        return rs < 0 ? rs : kConversionFailed;
    }
    loads_beside(recio::file_name(unit), st);
    // What the READ writes goes into tables of its own: saved as
    // superelement 1 it replaces the model the working file held, whoever
    // wrote that; a READ that fails leaves the working file as it was.
    if (mark_superelements() < 0) {
        put("THE WORKING FILE CANNOT BE READ.", 2);
        return -rc::kAddressableRead;
    }
    // What the READ puts is counted as it is put, for the census below.
    count_working_file_by(read_census_rules());
    rs = write_head(setype);
    try {
        if (rs == 0) rs = write_model_records(store, st);
    } catch (const std::bad_alloc&) {
        rs = out_of_memory("ANWIFD", store);
    }
    if (rs == 0) {
        if (const int ps = PSEL73(1); ps != 0 && ps != rc::kReferenceExists) {
            MSGPUT("Error status $$$$$$$ returned from $$$$$$$.");
            MSGFIN(ps);
            MSGFTX("PSEL73");
            MSGUSE(2);
            rs = ps;
        }
    }
    if (rs == 0) {
        // What the READ put, counted as it was put, against the account's
        // carried figures.
        int cs = 0;
        const OutputCensus census = working_file_census(read_census_rules(), cs, kReadAnsysReferences);
        if (cs != 0) current_account().stopped("the records written could not be counted (status " +
                                               std::to_string(cs) + ")");
        current_account().written(census);
    }
    if (rs != 0) {
        if (restore_superelements() < 0) put("THE WORKING FILE COULD NOT BE SET BACK TO ITS STATE BEFORE THE READ.", 2);
        // The records written before the failure go too: the command's
        // changes of the working file are undone at its end.
        fail_file_changes();
        put("Nothing of the file is kept in the working file.", 2);
        account_nothing_written();
        return rs;
    }
    keep_superelements();
    if (const int r2 = RSEL73(); r2 != 0) {
        MSGPUT("Error status $$$$$$$ returned from $$$$$$$.");
        MSGFIN(r2);
        MSGFTX("RSEL73");
        MSGUSE(2);
    }
    return 0;
}

AnsysState& ansys_state() {
    static AnsysState state;
    return state;
}

std::string shown(std::string_view text) { return printable(text); }

std::string widened(std::string_view text, const std::vector<std::size_t>& widths) {
    std::string line;
    auto w = widths.begin();
    for (std::size_t k = 0; k < text.size();) {
        if (text[k] != '$') {
            line += text[k++];
            continue;
        }
        std::size_t e = k;
        while (e < text.size() && text[e] == '$') ++e;
        std::size_t width = e - k;
        if (w != widths.end()) width = std::max(width, *w++);
        line.append(width, '$');
        k = e;
    }
    return line;
}

std::size_t width_of(long long v) { return std::to_string(v).size(); }

void put_numbers(std::string_view text, std::initializer_list<long long> values) {
    std::vector<std::size_t> widths;
    for (const long long x : values) widths.push_back(width_of(x));
    MSGPUT(widened(text, widths));
    for (const long long x : values) MSGFIN(x);
}

std::string element_label(int t, int itype) {
    if (t < 0) return "type number " + std::to_string(itype) + " without ET";
    return "ANSYS type " + std::to_string(t);
}

void read_left_out(AccountKind kind, std::string_view label, std::string_view reason, long long n, Harm harm) {
    current_account().read_left_out(kind, label, reason, n, harm);
}

bool nonstructural_label(std::string_view label) {
    return std::find(kNonStructuralLabels.begin(), kNonStructuralLabels.end(), label) != kNonStructuralLabels.end();
}

bool harmless_command(std::string_view word) {
    // ANSYS takes a command by its first four letters: a word of four or
    // more that begins a control's name is that control.
    return std::any_of(kControlWords.begin(), kControlWords.end(), [&](std::string_view c) {
        return c == word || (word.size() >= 4 && c.starts_with(word));
    });
}

int element_type_of(const AnsysState& st, int itype) {
    if (itype < 1 || itype > kMaxTypeNumber) return -1;
    const int t = st.types[static_cast<std::size_t>(itype)];
    return t > 0 ? t : -1;
}

void reset_ansys() { ansys_state() = AnsysState{}; }

void ANSETU(int unit) { ansys_state().unit = unit; }
void ANGETU(int& unit) { unit = ansys_state().unit; }

void VERSION_15(std::span<FixedText, 6> texts) {
    texts[0] = "ANSKAR";
    texts[1] = "KARVO-ANSYS converter";
    texts[2] = "1.0-07";
    texts[3] = " ";
    texts[4] = " ";
    texts[5] = " 6-APR-2011";
}

int ANSKMN(int unit) {
    AnsysState& st = ansys_state();
    st.load_case = 1;
    clear_commands(st);
    int status = 0;
    bool aborted = true;
    [&] {
        int flag = 0;
        if (!ask_flag("Read loadstep files (0=No/1=Yes)", 0, flag)) return;
        st.loadsteps = flag == 1;
        if (st.loadsteps) {
            int n = 1;
            for (;;) {
                NXTINT(n, 1, "Give number of loadstep files (range 1-99)");
                if (TRMNAT()) return;
                if (n >= 1 && n <= 99) break;
            }
            st.ls_count = n;
            FixedText text(80);
            int nchar = 0;
            NXTFIL(text, nchar, " ", "Common loadstep file prefix");
            if (TRMNAT()) return;
            st.ls_prefix = std::string(text.trimmed());
            NXTFIL(text, nchar, "file", "Common loadstep file name");
            if (TRMNAT()) return;
            st.ls_name = std::string(text.trimmed());
        }
        MSGJNL(1, -1);
        SETDEF();
        int setype = 1;
        if (!ask_record_number(setype, 1, "Superelement type number")) return;
        aborted = false;
        int in = 1, out = 1, ierr = 0;
        SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
        if (ierr < 0) {
            ANSERR(ierr, "SRES73", " ");
            status = ierr;
            return;
        }
        MSGPUT(" ");
        MSGPUT("Start converting from ANSYS ............");
        MSGPUT(" ");
        MSGUSE(0);
        // The settings, the element type table and the counters of this READ.
        st.tolerance = 1.0e-5;
        st.small = 1.0e-30;
        st.angle_tolerance = 0.5;
        st.release = 5.5;
        st.types.fill(0);
        st.keyoptions.clear();
        st.max_type = 0;
        st.property_number = 0;
        st.read_errors = 0;
        st.unknown_unlisted = 0;
        st.unknown_listed = 0;
        st.known_commands = 0;
        st.repeated_nodes = 0;
        st.repeated_elements = 0;
        st.inputs_read.clear();
        st.refusals.clear();
        open_account("READ ANSYS", kHarmless);
        account_lines();
        status = ANRFEM(unit, setype);
    }();
    MSGJNL(1, 2);
    const int cs = CLSUNT(unit);
    if (status == 0 && cs != 0) {
        MSGOPR(cs);
        MSGUSE(2);
        status = cs;
    }
    if (aborted) return status;
    const int summary = print_commands(st);
    // The account of what was read, carried and left out is the READ's
    // last word: it decides whether the run counts as failed.
    const AccountVerdict verdict = close_account(status == 0);
    MSGPUT(" ");
    if (status != 0 || summary < 0 || verdict == AccountVerdict::kLost)
        MSGPUT(" ............ conversion completed with error status");
    else if (summary > 0)
        MSGPUT(" ............ conversion completed with warning status");
    else
        MSGPUT(" ............ conversion successfully completed");
    MSGPUT(" ");
    MSGUSE(0);
    return status == 0 ? kCommandDone : kCommandFailed;
}

void register_file_types() {
    register_file_type(kAnsys, {.read =
                                    [](CommandLoopState& s) {
                                        ANSETU(s.ansys_unit);
                                        return ANSKMN(s.read_unit);
                                    },
                                .write =
                                    [](CommandLoopState& s) {
                                        ANSETU(s.ansys_unit);
                                        return BXWRAN(s.write_unit, s.term_out);
                                    }});
}

}  // namespace brx::ansys
