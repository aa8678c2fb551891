// SET: the command input file of "#", a new permanent working file, an
// extension file of the working file, and the VIMBRAL and TESSOLANT
// selections kept for the run. SET COPY is the COPY command's own and is
// reached through the command table under the word "SET COPY".
//
// What holds:
//  - a new working file is checked to be creatable before the working file
//    in use is closed; a name that cannot be created leaves the working file
//    and the data-read flag as they were; the name of the working file in
//    use is refused (it would be emptied), an existing file replaced is
//    said (it is kept as .bak);
//  - a working file protected against writing gets no extension file: SET
//    EXTENSION-WORKING-FILE is refused before anything is asked or made;
//  - a failure is reported (severity 2), marks the run failed and returns to
//    the SET menu; nothing here stops the program;
//  - the extension file size is asked in bytes (a word of 8 at least; a
//    smaller one is asked again) and handed to the data store in its 8-byte
//    words;
//  - the command input file is opened for reading only, on a unit no other
//    command input is read from; the sub-command never reaches the journal;
//    a command input file that sets another one is not closed by it: after
//    "# ALL" of the new one, input goes back to its next line.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "commands/internal/settings.h"
#include "commands/internal/state.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/elemtypes.h"
#include "resultdata/lookups.h"
#include "resultdata/resfile.h"
#include "services/resultcases.h"
#include "services/services.h"

namespace brx::commands {
namespace {

CommandsState& state() { return commands_state(); }

constexpr int kWordBytes = 8;  // a data store word

constexpr std::array<std::string_view, 7> kSetMenu = {
    "COMMAND-INPUT-FILE",  "COPY", "PERMANENT-WORKING-FILE", "EXTENSION-WORKING-FILE", "VIMBRAL-SELECTION",
    "TESSOLANT-SELECTION", "END"};
enum SetChoice { kCommandInput = 1, kCopy, kPermanent, kExtension, kVimbral, kTessolant, kSetEnd };

constexpr std::array<std::string_view, 7> kSelectMenu = {"RESULTCASE", "SANDWICH-LAYERS", "GAUSSIAN", "ELEMENT",
                                                         "NODAL",      "AVERAGE",         "END"};
enum SelectChoice { kResultCase = 1, kLayers, kSelGaussian, kSelElement, kSelNodal, kAverage, kSelectEnd };

const std::array<std::vector<std::string>, 3> kDefaultTypes = {
    std::vector<std::string>{"G-STRESS", "P-STRESS", "B-STRESS", "G-FORCE", "G-STRAIN", "S-FORCE"},
    std::vector<std::string>{"G-STRESS", "G-FORCE", "G-STRAIN", "S-FORCE"},
    std::vector<std::string>{"DISPLACE", "G-STRESS"}};

void creating_failed(const FixedText& answer) {
    MSGPUT("ERROR CREATING FILE, STATUS= $$$$$$$$$$$ ");
    MSGFTX(answer.trimmed());
    MSGUSE(2);
    mark_run_failed();
}

// ---- COMMAND-INPUT-FILE --------------------------------------------------------------

// A unit for the command input file: the file-type table's, unless another
// command input is read from it (the one of the command line, or a file
// that sets this one and goes on after it); 0 when every one is taken.
int command_file_unit() {
    int unit = 0;
    FixedText ext(80);
    GETCMU(unit, ext);
    std::vector<int> candidates = {unit};
    for (int spare : file_type_table().spare_units) candidates.push_back(spare);
    for (const int c : candidates) {
        if (reading_commands_from(c)) continue;
        if (c == state().command_file_unit || !recio::is_open(c)) return c;
    }
    return 0;
}

// The units of earlier command input files that input no longer comes from
// or goes back to are closed (read only: nothing to lose on their close).
void close_retired_command_units() {
    std::vector<int>& retired = state().retired_command_units;
    std::erase_if(retired, [](int u) {
        if (reading_commands_from(u)) return false;
        if (recio::is_open(u)) (void)CLSFIL(u);
        return true;
    });
}

void command_input_file(CommandLoopState& s) {
    FixedText prefix(260);
    GETPFX(prefix);
    LOGOFF();
    // Journal writing comes on again however the sub-command ends.
    struct JournalBack {
        ~JournalBack() {
            PUTLOG();
            LOGON();
        }
    } back;
    FixedText pfx(260), name(260);
    int nchar = 0;
    NXTFIL(pfx, nchar, prefix.view(), "COMMAND-INPUT-FILE PREFIX");
    if (TRMNAT()) return;
    CLRDEF();
    NXTFIL(name, nchar, "", "COMMAND-INPUT-FILE NAME");
    if (TRMNAT()) return;
    int unit = 0;
    FixedText ext(80);
    GETCMU(unit, ext);
    close_retired_command_units();
    unit = command_file_unit();
    // A file SET opened before is closed first ("#" reads one file), unless
    // commands are read from it: a command input file that sets another
    // one goes on with its own lines after it.
    const int before = state().command_file_unit;
    if (before != 0 && recio::is_open(before)) {
        if (reading_commands_from(before))
            state().retired_command_units.push_back(before);
        else
            (void)CLSFIL(before);  // read only: nothing to lose on its close
    }
    state().command_file_unit = 0;
    s.command_file &= ~1;
    if (unit == 0) {
        MSGPUT("NO UNIT IS FREE FOR ANOTHER COMMAND INPUT FILE:");
        MSGPUT("TOO MANY COMMAND INPUT FILES ARE BEING READ.");
        MSGUSE(2);
        mark_run_failed();
        return;
    }
    FILIDN("PUT-IDENT", "BRENDAX-COM-INPUT", pfx.trimmed(), name.trimmed());
    int iostat = 0;
    OPNRD(unit, pfx.trimmed(), name.trimmed(), ext.trimmed(), "OLD", "FORMATTED", iostat);
    if (iostat == 0) {
        s.command_file |= 1;
        s.command_unit = unit;
        state().command_file_unit = unit;
        return;
    }
    FILIDN("PUT-IDENT", "BRENDAX-COM-INPUT", pfx.trimmed(), name.trimmed());
    FixedText full(500);
    (void)FILNAM(pfx.trimmed(), name.trimmed(), ext.trimmed(), full);  // a name too long stays blank
    MSGOPR(iostat);
    MSGPUT("FILE NAME =");
    MSGATX(1, full.trimmed());
    MSGUSE(2);
    mark_run_failed();
}

// ---- PERMANENT-WORKING-FILE and EXTENSION-WORKING-FILE ---------------------------------

// The size the working file may reach before its extension file takes
// over, in bytes: a data store word (8 bytes) at least. False when the
// command was aborted or ended.
[[nodiscard]] bool ask_file_size(int& bytes) {
    for (;;) {
        NXTINT(bytes, state().extension_bytes, "MAXIMUM FILE SIZE, CURRENT FILE (BYTES)");
        if (TRMNAT()) return false;
        if (bytes >= kWordBytes) return true;
        MSGPUT(bytes <= 0 ? "NEGATIVE OR ZERO VALUE UNSUITABLE, PLEASE RESPECIFY."
                          : "A FILE SIZE BELOW 8 BYTES (ONE WORD) IS UNSUITABLE, PLEASE RESPECIFY.");
        MSGUSE(1);
        mark_run_failed();
        NEWTRY(1);
    }
}

// ISTAT 0 done, -1 failed (reported), or the command ended by the user.
void NEWWRK(CommandLoopState& s, FixedText& prefix, int& istat) {
    istat = 0;
    FixedText ext(80), form(80);
    GETEXT(kKinDirectAccess, ext, form);
    FixedText pfx(260), name(260);
    int nchar = 0;
    NXTFIL(pfx, nchar, prefix.view(), "FILE PREFIX");
    if (TRMNAT()) return;
    prefix = pfx.view();
    NXTFIL(name, nchar, state().work_name.view(), "INTERFACE FILE NAME");
    if (TRMNAT()) return;
    state().work_name = name.view();

    // The working file in use stays until the new one is known to be
    // creatable; made anew under its own name it would lose what it holds
    // (kept as .bak only until the next time).
    const std::string file = file_name_of(pfx.trimmed(), name.trimmed(), ext.trimmed());
    if (refused_as_working_file(file, kNotAnewWhileOpen)) {
        istat = -1;
        return;
    }
    FixedText answer(11);
    if (!working_file_can_open(pfx.trimmed(), name.trimmed(), ext.trimmed(), "NEW", answer)) {
        creating_failed(answer);
        istat = -1;
        return;
    }
    (void)say_if_replacing_file(file);  // only says so
    FILIDN("PUT-IDENT", "MD-FILE-01", " ", " ");
    replace_working_file(pfx.trimmed(), name.trimmed(), ext.trimmed(), "NEW", answer);
    // From here the old working file is closed: whatever follows, it holds no
    // data read.
    s.data_read = 0;
    if (!(answer == "EMPTY")) {
        creating_failed(answer);
        istat = -1;
        return;
    }
    int f1 = 1, f2 = 1, ierr = 0;
    SRES73(f1, "KULMEX", f2, "KULMEX", 0, ierr);
    if (ierr < 0) {
        FixedText text(60);
        EMSG73(ierr, text);
        MSGPUT(text.trimmed());
        MSGUSE(2);
        mark_run_failed();
        istat = -1;
    }
}

void EXTWRK(FixedText& prefix, int& istat) {
    istat = 0;
    FixedText ext(80), form(80);
    GETEXT(kKinDirectAccess, ext, form);
    FixedText pfx(260), name(80);
    int nchar = 0;
    NXTFIL(pfx, nchar, prefix.view(), "EXTENSION FILE PREFIX");
    if (TRMNAT()) return;
    prefix = pfx.view();
    NXTFIL(name, nchar, state().extension_name.view(), "EXTENSION FILE NAME");
    if (TRMNAT()) return;
    state().extension_name = name.view();
    int bytes = state().extension_bytes;
    if (!ask_file_size(bytes)) return;
    state().extension_bytes = bytes;

    FILIDN("PUT-IDENT", "MD-FILE-04", " ", " ");
    FILIDN("PUT-MD-FILE-04", "RESULT-FILE+KIN", pfx.trimmed(), name.trimmed());
    FixedText full(500);
    (void)FILNAM(pfx.trimmed(), name.trimmed(), ext.trimmed(), full);  // too long: blank, refused below
    FixedText status(11, "NEW");
    if (full.trimmed().empty()) {
        status = "ERROR";
    } else {
        static constexpr std::array<int, 4> kChain = {1, 4, 5, 6};
        // A chain that cannot be made shows in the data store's flag, which
        // EXTF73 answers with ERROR.
        (void)EXTC73(kChain);
        int ifile = 1, iextf = 0;
        // The data store counts its capacity in words of 8 bytes.
        EXTF73(ifile, iextf, Word{bytes} / kWordBytes, full, status);
    }
    if (status == "EXCEEDED") {
        MSGPUT("MAXIMUM NUMBER OF EXTENSION FILES HAS BEEN EXCEEDED.");
        MSGUSE(2);
        mark_run_failed();
        istat = -1;
    } else if (!(status == "EMPTY")) {
        creating_failed(status);
        istat = -1;
    }
}

// ---- SANDWICH-LAYERS ---------------------------------------------------------------------

void layer_list_full() {
    MSGPUT("NOTE: LAYER SPECIFICATION LIST IS FULL.");
    MSGPUT("      (LAST SPECIFICATION ACCEPTED).");
    MSGPUT("      MAX NO. OF SELECTED LAYERS = $$$$ ");
    MSGFIN(kMaxLayers);
    MSGUSE(0);
}

// A positive layer number; false after an abort.
[[nodiscard]] bool ask_layer(int& value, std::string_view prompt) {
    for (;;) {
        CLRDEF();
        NXTINT(value, 0, prompt);
        if (TRMNAT()) return false;
        if (value >= 1) return true;
        MSGPUT("NEGATIVE OR ZERO VALUE UNSUITABLE, PLEASE RESPECIFY.");
        MSGUSE(2);
        mark_run_failed();
        NEWTRY(1);
    }
}

void SELLAY(int& istat) {
    static constexpr std::array<std::string_view, 3> kItems = {"GROUP", "ALL", "END"};
    constexpr int kGroup = 1, kAll = 2, kEnd = 3;
    std::vector<int> layers;
    int count = -1;
    KIFLAY(-1, layers, istat);
    bool first = true;
    auto store = [&] {
        KIFLAY(count, layers, istat);
        if (istat != 0) {
            // Two lines: a message line longer than the line width would be
            // cut mid-word.
            MSGPUT("LAYER LIST REFUSED, ALL LAYERS SELECTED:");
            MSGPUT("THE LAYER NUMBERS MUST BE POSITIVE AND INCREASING.");
            MSGUSE(2);
            mark_run_failed();
        }
    };
    for (;;) {
        SETDEF();
        ALTINT();
        int chosen = 0;
        NXTALT(chosen, first ? kAll : kEnd, first ? "SELECT LAYERS TO STORE" : "SELECT MORE LAYERS TO STORE", kItems);
        if (TRMNAT()) return;
        int lo = 0, hi = 0, inc = 1;
        if (chosen == 0) {
            lo = hi = ALTVAL();
            if (lo < 1) {
                MSGPUT("NEGATIVE OR ZERO VALUE UNSUITABLE, PLEASE RESPECIFY.");
                MSGUSE(2);
                mark_run_failed();
                NEWTRY(1);
                continue;
            }
        } else if (chosen == kGroup) {
            if (!ask_layer(lo, "FIRST LAYER ") || !ask_layer(hi, "LAST  LAYER ")) return;
            for (;;) {
                CLRDEF();
                NXTINT(inc, 0, "LAYER INCREMENT ");
                if (TRMNAT()) return;
                if (inc != 0) break;
                MSGPUT("ZERO VALUE UNSUITABLE, PLEASE RESPECIFY.");
                MSGUSE(2);
                mark_run_failed();
                NEWTRY(1);
            }
            if (inc < 0) {
                std::swap(lo, hi);
                inc = -inc;
            }
        } else if (chosen == kAll) {
            count = -1;
            layers.clear();
            KIFLAY(-1, layers, istat);
            return;
        } else if (chosen == kEnd) {
            return store();
        } else {
            MSGSYS("SELLAY");
        }
        first = false;
        if (count < 0) count = 0;
        if (count >= kMaxLayers) {
            layer_list_full();
            continue;
        }
        bool cut = false;
        for (std::int64_t v = lo; v <= hi; v += inc) {
            const int layer = static_cast<int>(v);
            if (std::find(layers.begin(), layers.end(), layer) != layers.end()) continue;
            if (count >= kMaxLayers) {
                cut = true;
                break;
            }
            layers.push_back(layer);
            ++count;
        }
        if (cut) layer_list_full();
    }
}

// ---- GAUSSIAN, ELEMENT, NODAL ------------------------------------------------------------

void SETRTY(int position) {
    static constexpr std::array<std::string_view, 10> kGaussianMenu = {
        "DEFAULT-SELECTION", "G-STRAIN", "G-STRESS", "P-STRESS", "D-STRESS",
        "R-STRESS",          "B-STRESS", "G-FORCE",  "S-FORCE",  "END"};
    static constexpr std::array<std::string_view, 10> kElementMenu = {
        "DEFAULT-SELECTION", "G-STRAIN", "G-STRESS", "D-STRESS", "R-STRESS",
        "G-FORCE",           "S-FORCE",  "B-LOAD",   "S-LOAD",   "END"};
    static constexpr std::array<std::string_view, 6> kNodalMenu = {"DEFAULT-SELECTION", "DISPLACE", "VELOCITY", "ACCEL",
                                                                   "G-STRESS",          "END"};
    static constexpr std::array<std::string_view, 2> kOnOff = {"ON", "OFF"};
    static constexpr std::array<std::string_view, 3> kNames = {"GAUSSIAN", "ELEMENT", "NODAL"};
    const std::span<const std::string_view> menu =
        position == kGaussian  ? std::span<const std::string_view>(kGaussianMenu)
        : position == kElement ? std::span<const std::string_view>(kElementMenu)
                               : std::span<const std::string_view>(kNodalMenu);
    const int end = static_cast<int>(menu.size());
    std::vector<std::string>& list = state().result_types[static_cast<std::size_t>(position - 1)];
    bool first = true;
    for (;;) {
        int chosen = 0;
        NXTALT(chosen, first ? 1 : end, kNames[static_cast<std::size_t>(position - 1)], menu);
        if (TRMNAT()) return;
        first = false;
        if (chosen == end) {
            PUTLOG();
            return;
        }
        if (chosen == 1) {
            list = kDefaultTypes[static_cast<std::size_t>(position - 1)];
            continue;
        }
        const std::string name(menu[static_cast<std::size_t>(chosen - 1)].substr(0, 8));
        int onoff = 1;
        NXTALT(onoff, 1, "ON OR OFF", kOnOff);
        if (TRMNAT()) return;
        const auto it = std::find(list.begin(), list.end(), name);
        if (onoff == 1) {
            if (it == list.end() && static_cast<int>(list.size()) < kMaxResultTypes) list.push_back(name);
        } else if (it != list.end()) {
            // The last name takes the place of the one switched off.
            *it = list.back();
            list.pop_back();
        }
    }
}

// ---- AVERAGE -----------------------------------------------------------------------------

void SETAVG(int& istat) {
    istat = 0;
    static constexpr std::array<std::string_view, 2> kFilter = {"ELEMENT-TYPE", "TOLERANCE"};
    static constexpr std::array<std::string_view, 2> kInclude = {"INCLUDE", "EXCLUDE"};
    int chosen = 2;
    NXTALT(chosen, 2, "Specify type of filter for nodal average ", kFilter);
    if (TRMNAT()) return;
    if (chosen == 2) {
        float& tolerance = file_type_table().average_angle;
        float value = tolerance;
        NXTREA(value, tolerance, "Enter angle tolerance (degrees) for nodal average ");
        if (TRMNAT()) return;
        if (value < 0.0f || value > 180.0f) {
            MSGPUT("Tolerance value ignored, should be [0.,180.]");
            MSGUSE(1);
        } else {
            tolerance = value;
        }
        PUTLOG();
        return;
    }
    // The element types of the families that average: membrane, shell,
    // sandwich, transition solid, solid, axisymmetric, truss and beam.
    std::vector<FixedText> names;
    std::vector<int> codes;
    for (int code = 1; code <= 100; ++code) {
        int fam = 0, st = 0;
        ELTFAM(code, fam, st);
        if (st != 0 || !((fam >= 1 && fam <= 5) || (fam >= 7 && fam <= 9))) continue;
        FixedText name(30);
        int c = code;
        ELTNAM(1, c, name, st);
        if (st != 0 || name.trimmed() == "*UNDEFINED") continue;
        names.push_back(name);
        codes.push_back(code);
    }
    names.emplace_back(30, "ALL");
    const int all = static_cast<int>(names.size());
    int type_choice = all;
    NXTALT(type_choice, all, "Specify element type, or ALL element types", names);
    if (TRMNAT()) return;
    int code = 0, next = 1;
    if (type_choice != all && type_choice >= 1) {
        code = codes[static_cast<std::size_t>(type_choice - 1)];
        int flag = 1;
        AVGFLT(2, code, flag);
        next = flag == 1 ? 2 : 1;
    }
    int include = next;
    NXTALT(include, next, "INCLUDE or EXCLUDE element type(s)", kInclude);
    if (TRMNAT()) return;
    int flag = include == 1 ? 1 : 0;
    AVGFLT(1, code, flag);
}

// ---- TESSOLANT-SELECTION -----------------------------------------------------------------

void SETTES(int& istat) {
    istat = 0;
    static constexpr std::array<std::string_view, 5> kMenu = {
        "ELEMENT-FORCES", "NODAL-DISPLACEMENT", "FATIGUE-INTERPRETATION", "IGNORE-INITIAL-RESULTS", "END"};
    static constexpr std::array<std::string_view, 2> kOnOff = {"ON", "OFF"};
    static constexpr std::array<std::string_view, 4> kFatigue = {"NONE", "DETERMINISTIC", "FREQUENCY-DOMAIN", "END"};
    std::array<int, 4>& words = file_type_table().tessolant;
    for (;;) {
        int chosen = 5;
        NXTALT(chosen, 5, "Set TESSOLANT", kMenu);
        if (TRMNAT()) return;
        switch (chosen) {
        case 1:
        case 2: {
            int& word = chosen == 1 ? words[3] : words[0];
            const int idef = word == 1 ? 1 : 2;
            int onoff = idef;
            NXTALT(onoff, idef, chosen == 1 ? "Set TESSOLANT element forces" : "Set TESSOLANT nodal displacement",
                   kOnOff);
            if (TRMNAT()) return;
            word = onoff == 1 ? 1 : 2;
            PUTLOG();
            break;
        }
        case 3: {
            int f = 4;
            NXTALT(f, 4, "Set TESSOLANT fatigue-interpretation", kFatigue);
            if (TRMNAT()) return;
            if (f >= 1 && f <= 3) words[1] = f;
            PUTLOG();
            break;
        }
        case 4: {
            int current = 0;
            TSROFF(1, current);
            int n = current;
            NXTINT(n, current, "Number of initial resultcases to ignore");
            if (TRMNAT()) return;
            PUTLOG();
            if (n < 0) {
                MSGPUT("Number of resultcases must be greater than zero.");
                MSGPUT("Given value is ignored:");
                MSGAIN(1, n);
                MSGUSE(2);
                mark_run_failed();
            } else {
                TSROFF(2, n);
            }
            break;
        }
        default: return;
        }
    }
}

// ---- VIMBRAL-SELECTION -------------------------------------------------------------------

// False when the command was ended by the user.
[[nodiscard]] bool vimbral_selection(CommandLoopState& s, bool& first) {
    for (;;) {
        PUTLOG();
        int chosen = 0;
        NXTALT(chosen, first ? kSelGaussian : kSelectEnd, "SELECT", kSelectMenu);
        if (TRMNAT()) return false;
        first = false;
        int istat = 0;
        switch (chosen) {
        case kResultCase: SELRES(s.selected_cases, istat); break;
        case kLayers: SELLAY(istat); break;
        case kSelGaussian: SETRTY(kGaussian); break;
        case kSelElement: SETRTY(kElement); break;
        case kSelNodal: SETRTY(kNodal); break;
        case kAverage: SETAVG(istat); break;
        default: return true;
        }
        if (TRMNAT()) return false;
    }
}

}  // namespace

void RTYDEF() { state().result_types = kDefaultTypes; }

std::function<void()> keep_selections() {
    const CommandsState& c = state();
    const std::span<const int> numbers = layer_numbers();
    return [types = c.result_types, all = c.average_all_types, averaged = c.average_types, ignored = c.ignored_cases,
            layers = layer_count(), numbers = std::vector<int>(numbers.begin(), numbers.end())] {
        CommandsState& now = state();
        now.result_types = types;
        now.average_all_types = all;
        now.average_types = averaged;
        now.ignored_cases = ignored;
        int istat = 0;
        KIFLAY(layers, numbers, istat);  // a list KIFLAY took once is taken again
    };
}

std::span<const std::string> result_types(int position) {
    if (position < 1 || position > 3) return {};
    return state().result_types[static_cast<std::size_t>(position - 1)];
}

bool result_type_selected(int position, std::string_view name) {
    const auto list = result_types(position);
    FixedText n(8, name);
    return std::find(list.begin(), list.end(), std::string(n.trimmed())) != list.end();
}

void RTYCHK(std::string_view position, std::string_view type, int& flag) {
    int& last = state().checked_position;
    const std::string_view pos = trim_right(position);
    if (pos == "GAUSSIAN") last = kGaussian;
    if (pos == "ELEMENT") last = kElement;
    if (pos == "NODAL") last = kNodal;
    flag = trim_right(type) == "AVERAGED-SURFACE" || result_type_selected(last, type) ? 1 : 0;
}

void AVGFLT(int iopt, int ityp, int& iflag) {
    CommandsState& st = state();
    if (ityp == 0) {
        if (iopt == 1) {
            st.average_types.clear();
            st.average_all_types = iflag;
        } else {
            iflag = st.average_all_types;
        }
        return;
    }
    int code = ityp;
    ELTNRM(ityp, code);
    auto it = std::find_if(st.average_types.begin(), st.average_types.end(),
                           [&](const std::pair<int, int>& e) { return e.first == code; });
    if (iopt == 1) {
        if (it != st.average_types.end()) {
            it->second = iflag;
        } else if (static_cast<int>(st.average_types.size()) < kMaxAverageTypes) {
            st.average_types.emplace_back(code, iflag);
        }
        return;
    }
    iflag = it != st.average_types.end() ? it->second : st.average_all_types;
}

void TSROFF(int iopt, int& lcoff) {
    if (iopt == 1) {
        lcoff = state().ignored_cases;
    } else if (iopt == 2) {
        state().ignored_cases = lcoff;
    } else {
        MSGPUT("TSROFF: Illegal option IOPT=$$$$$, LCOFF=$$$$$");
        MSGFIN(iopt);
        MSGFIN(lcoff);
        MSGUSE(2);
    }
}

void SPRSET(CommandLoopState& s) {
    bool first = true, first_select = true;
    for (;;) {
        PUTLOG();
        int chosen = 0;
        NXTALT(chosen, first ? kPermanent : kSetEnd, "SET", kSetMenu);
        if (TRMNAT()) return;
        first = false;
        int istat = 0;
        switch (chosen) {
        case kCommandInput: command_input_file(s); break;
        case kCopy: run_command("SET COPY", s); break;
        case kPermanent:
            NEWWRK(s, s.prefix, istat);
            if (TRMNAT()) return;
            if (istat == 0) {
                s.mode = 1;
                MSGPUT("NEW (EMPTY) WORKING FILE OPENED.");
                MSGPUT("NEXT STEP: USE 'READ' COMMAND.");
                MSGUSE(0);
            }
            break;
        case kExtension:
            // A file protected against writing gets no extension: refused
            // before anything is asked or made.
            if (s.mode == 2) return refuse_protected("       SET EXTENSION-WORKING-FILE cannot be used.");
            EXTWRK(s.prefix, istat);
            if (TRMNAT()) return;
            if (istat == 0) {
                MSGPUT("EXTENSION WORKING FILE OPENED.");
                MSGUSE(0);
            }
            break;
        case kVimbral:
            if (!vimbral_selection(s, first_select)) return;
            break;
        case kTessolant: SETTES(istat); break;
        default: return;
        }
        if (TRMNAT()) return;
        // Done: what it set stands (a new working file, an extension file in
        // the working file's head, a setting), so an abort at a later
        // question of SET keeps it in the journal, as the session has it.
        journal_step_done("END");
    }
}

}  // namespace brx::commands
