// The commands of the converter: the READ dialogue (PATKMN) with its
// load-case mapping, the WRITE dialogue (BXWRPI), and their registration as
// the file-type entries of PATRAN and INTERGRAPH.
//
// What holds: the neutral file is closed on every way out; a READ that
// failed returns its failure and never the close's success; a refused
// dialogue answer (a load case out of range, too many repeated uses, an
// increment of 0) changes nothing in the working file; a WRITE that was
// abandoned in its dialogue or failed drops its output, so the file of that
// name stays as it was.
#include <optional>
#include <string>

#include "base/files.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "convert/patran/internal/census.h"
#include "convert/patran/internal/intergraph.h"
#include "convert/patran/internal/state.h"
#include "convert/patran/patran.h"
#include "platform/recio.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/account.h"
#include "services/services.h"

namespace brx::patran {
namespace {

constexpr std::array<std::string_view, 2> kAnalysis = {"DIRECT", "SUPERELEMENT"};
constexpr std::array<std::string_view, 3> kDof = {"3-DOF", "6-DOF", "SPECIFIED"};
constexpr std::array<std::string_view, 4> kSelect = {"GROUP", "ALL", "END", "DUMP-END"};
constexpr std::array<std::string_view, 7> kInterpretation = {"OMITTED", "NORMAL",  "VECTOR",     "COMPONENT",
                                                             "HYDRO",   "GRAVITY", "TEMPERATURE"};
constexpr std::array<std::string_view, 3> kSurface = {"INSIDE", "MID-SURFACE", "OUTSIDE"};
constexpr std::array<std::string_view, 3> kCoordinates = {"HYPERPATCH", "GLOBAL", "TRANSFORMED"};

enum class Dialogue { Convert, Ended, Aborted };

// Which PATRAN/INTERGRAPH load cases give KARVO case N: one, a range with its
// increment, or ALL; a value when the dialogue ends here (END, DUMP-END, abort).
std::optional<Dialogue> select_range(int kind, int n, int& first, int& last, int& inc, int& print_unit) {
    const std::string_view who = kind == kPatranKind ? "PATRAN" : "INTERGRAPH";
    MSGPUT("Select $$$$$$$$$$ loadcase giving KARVO loadcase $$$$$");
    MSGFTX(who);
    MSGFIN(n);
    FixedText prompt(60);
    int nchar = 0;
    MSGTAK(prompt, nchar);
    SKPSTP();
    CLRDEF();
    ALTINT();
    int chosen = 0;
    NXTALT(chosen, 0, prompt.trimmed(), kSelect);
    if (TRMNAT()) return Dialogue::Aborted;
    if (chosen == 0) {
        first = last = ALTVAL();
    } else if (chosen == 1) {
        CLRDEF();
        NXTINT(first, 0, "First loadcase number");
        if (TRMNAT()) return Dialogue::Aborted;
        CLRDEF();
        NXTINT(last, 0, "Last loadcase number");
        if (TRMNAT()) return Dialogue::Aborted;
        for (;;) {
            NXTINT(inc, 1, "Increment");
            if (TRMNAT()) return Dialogue::Aborted;
            if (inc != 0) break;
            MSGPUT("Increment must not be 0");
            MSGUSE(1);
            NEWTRY(1);
        }
    } else if (chosen == 2) {
        first = 1;
        last = kMaxLoadCases;
    } else {
        print_unit = chosen == 4 ? 6 : 0;
        return Dialogue::Convert;
    }
    return std::nullopt;
}

// How the selected cases are read: the interpretation and the surface, frame,
// scales or gravity it asks for; a value when the dialogue ends here.
std::optional<Dialogue> load_interpretation(int kind, LoadCaseEntry& e) {
    CLRDEF();
    int ic = 0;
    NXTALT(ic, 0, "Load interpretation", kInterpretation);
    if (TRMNAT()) return Dialogue::Aborted;
    const int code = ic - 1;
    if (kind == kIntergraphKind && (code == interp::kOmitted || code == interp::kVector || code == interp::kComponent ||
                                    code == interp::kGravity)) {
        MSGPUT("Option $$$$$$$$$$$$$$ not available");
        MSGFTX(kInterpretation[static_cast<std::size_t>(ic - 1)]);
        MSGPUT("when translating to INTERGRAPH");
        MSGPUT("Use option NORMAL, HYDRO or TEMPERATURE");
        MSGUSE(2);
        return Dialogue::Ended;
    }
    e.interpretation = code;
    const auto surface = [&]() {
        int is = 2;
        NXTALT(is, 2, "Surface where load is acting (only thick shell elements)", kSurface);
        e.surface = is;
        return !TRMNAT();
    };
    if (code == interp::kNormal || code == interp::kHydro) {
        e.reals = {1, 1, 1};
        if (!surface()) return Dialogue::Aborted;
    } else if (code == interp::kVector || code == interp::kComponent) {
        CLRDEF();
        int it = 0;
        NXTALT(it, 0, "Surface/line load coordinates", kCoordinates);
        if (TRMNAT()) return Dialogue::Aborted;
        if (it == 1) e.transformation = -2;
        if (it == 2) e.transformation = -1;
        if (it == 3) {
            CLRDEF();
            NXTINT(e.transformation, 0, "Transformation number");
            if (TRMNAT()) return Dialogue::Aborted;
        }
        const float d = code == interp::kVector ? 0.0f : 1.0f;
        for (int k = 0; k < 3; ++k) {
            NXTREA(e.reals[static_cast<std::size_t>(k)], d, "Scale for local X" + std::to_string(k + 1) + "-component");
            if (TRMNAT()) return Dialogue::Aborted;
        }
        if (!surface()) return Dialogue::Aborted;
    } else if (code == interp::kGravity) {
        e.transformation = -1;
        static constexpr std::array<float, 3> kDefault = {0.0f, 0.0f, -9.81f};
        for (int k = 0; k < 3; ++k) {
            NXTREA(e.reals[static_cast<std::size_t>(k)], kDefault[static_cast<std::size_t>(k)],
                   "Gravity X" + std::to_string(k + 1) + "-component");
            if (TRMNAT()) return Dialogue::Aborted;
        }
    }
    return std::nullopt;
}

// The selected cases FIRST..LAST by INC entered into the mapping as KARVO cases
// N, N+1, ...; a case already used gets an extra slot chained to it.
std::optional<Dialogue> map_range(LoadCaseMapping& map, const LoadCaseEntry& e, int first, int last, int inc, int& n,
                                  int& extra) {
    const int code = e.interpretation;
    const long count = (static_cast<long>(last) + inc - first) / inc;
    for (long j = 0; j < count; ++j) {
        const long p = first + j * inc;
        if (p < 1 || p > kMaxLoadCases) {
            MSGPUT("Loadcase number " + wide(p, 6) + " out of range");
            MSGPUT("Must be between 1 and $$$$$$$$$");
            MSGFIN(kMaxLoadCases);
            MSGUSE(2);
            return Dialogue::Ended;
        }
        const auto ip = static_cast<std::size_t>(p);
        std::size_t slot = ip;
        if (map.entry[ip].interpretation != interp::kOmitted) {
            int c = 0;
            std::size_t lastslot = ip;
            for (std::size_t s = ip; s != 0; s = static_cast<std::size_t>(map.entry[s].next)) {
                ++c;
                lastslot = s;
            }
            MSGPUT("PATRAN loadcase number $$$$$$ already referred $$$$$ times");
            MSGFIN(p);
            MSGFIN(c);
            MSGUSE(0);
            if (code == interp::kOmitted) {
                if (c > 1) {
                    MSGPUT("Option OMITTED neglected for since this PATRAN loadcase");
                    MSGPUT("already referred more than one time");
                    MSGUSE(0);
                    continue;
                }
            } else {
                if (extra + 1 > kMappingEntries) {
                    MSGPUT("Maximum number of repeated use of PATRAN loadcases $$$$$$$ exceeed");
                    MSGFIN(kMaxLoadCases);
                    MSGUSE(2);
                    return Dialogue::Ended;
                }
                slot = static_cast<std::size_t>(++extra);
                map.entry[lastslot].next = static_cast<int>(slot);
            }
        }
        LoadCaseEntry stored = e;
        stored.next = 0;
        stored.karvo_case = n++;
        map.entry[slot] = stored;
    }
    return std::nullopt;
}

// The load-case selections into the mapping; Convert with PRINT_UNIT set
// when END or DUMP-END was chosen.
Dialogue load_cases(int kind, LoadCaseMapping& map, int& print_unit) {
    int n = 1, extra = kMaxLoadCases;
    for (;;) {
        int first = 0, last = 0, inc = 1;
        if (const auto d = select_range(kind, n, first, last, inc, print_unit)) return *d;
        map.highest = std::max(map.highest, last);
        if (kind == kIntergraphKind && first != n) {
            MSGPUT("Loadcase numbers may not be renumbered, but must be");
            MSGPUT("the same in KARVO and INTERGRAPH");
            MSGUSE(2);
            return Dialogue::Ended;
        }
        LoadCaseEntry e{};
        if (const auto d = load_interpretation(kind, e)) return *d;
        if (const auto d = map_range(map, e, first, last, inc, n, extra)) return *d;
    }
}

// The neutral file on IUNIT, complete, and the beam-section library the
// WRITE made beside it, put in place as one set: a stop, a kill or a
// failure leaves both old or both new. 0 or the failure's status
// (reported; every output keeps what it held).
int put_in_place(int iunit) {
    recio::OutputSet outputs;
    static_cast<void>(outputs.add(iunit));  // a failure is kept by the set and answered by its commit
    if (const int ls = library_into(outputs); ls != 0) {
        outputs.drop();
        return ls;
    }
    const int cs = outputs.commit();
    if (cs != 0) {
        MSGOPR(cs);
        MSGPUT("THE FILES OF THE WRITE ARE NOT PUT IN PLACE; EACH KEEPS WHAT IT HELD.");
        MSGUSE(cs == recio::kStoppedBeforePlaced ? 1 : 2);
    }
    return cs;
}

}  // namespace

void open_conversion(int kind, bool read) {
    const bool patran = kind == kPatranKind;
    ConversionAccount& a = open_account(read ? (patran ? "READ PATRAN" : "READ INTERGRAPH")
                                             : (patran ? "WRITE PATRAN" : "WRITE INTERGRAPH"),
                                        kHarmless);
    census_lines(a, kind, read);
    patran_state().accounting = true;
}

void close_conversion(bool completed) {
    PatranState& s = patran_state();
    if (!s.accounting) return;
    s.accounting = false;
    static_cast<void>(close_account(completed));  // the verdict has marked the run already
}

void PATKMN(int kind, int iunit, int lunit, const StlLibrarySettings& stl, int& istat) {
    istat = status::kDone;
    MSGJNL(1, -1);
    ReadSettings s;
    s.kind = kind;
    s.library_unit = lunit;
    s.library = stl;
    Dialogue d = Dialogue::Aborted;
    if (ask_record_number(s.superelement_type, 1, "Superelement type number")) {
        NXTALT(s.analysis, 2, "Direct or superelement analysis", kAnalysis);
        if (!TRMNAT()) {
            NXTALT(s.dof_choice, 3, "Number of degrees of freedom per node", kDof);
            if (!TRMNAT()) d = load_cases(kind, s.mapping, s.print_unit);
        }
    }
    if (d == Dialogue::Convert) {
        patran_state().mapping = s.mapping;
        open_conversion(kind, true);
        int one = 1, ierr = 0;
        SRES73(one, "KULMEX", one, "KULMEX", 0, ierr);
        if (ierr < 0) {
            layout::Header none{};
            PATERR(ierr, none, "SRES73", "");
            istat = ierr;
        } else {
            istat = read_neutral_file(iunit, s);
        }
    } else {
        istat = d == Dialogue::Ended ? status::kInconsistent : status::kAborted;
    }
    MSGJNL(1, 2);
    int ios = 0;
    CLSFIL(iunit, ios);
    if (istat == 0 && ios != 0) {
        MSGOPR(ios);
        MSGUSE(2);
        istat = ios;
    }
}

void BXWRPI(int kind, int iunit, int iout, int /*lunit*/, const StlLibrarySettings& /*stl*/, int& istat) {
    istat = status::kDone;
    std::string_view failed;
    int ref = 0;
    CSEL73(ref, istat);
    std::vector<int> list(static_cast<std::size_t>(kMaxDataGroups) * 50, 0);
    int n = 0;
    if (istat != 0) {
        failed = "CSEL73";
    } else {
        GESLST(1, list, n, istat);
        if (istat != 0) failed = "GESLST";
    }
    WriteSettings ws;
    ws.kind = kind;
    bool aborted = false;
    if (failed.empty()) {
        list.resize(static_cast<std::size_t>(n));
        KIFLST(iout, list, n);
        if (n == 0) list = {ref};
        int key = 1;
        for (;;) {
            NXTINT(key, 1, "Select one Superelement (Give Key)");
            if ((aborted = TRMNAT())) break;
            if (key >= 1 && key <= static_cast<int>(list.size())) break;
            MSGPUT("Key values must be in range 1 - $$$$");
            MSGFIN(static_cast<int>(list.size()));
            MSGUSE(-1);
            NEWTRY(1);
        }
        if (!aborted && kind == kPatranKind) {
            NXTINT(ws.point_mass_start, 10000, "Initial external element number for point masses");
            aborted = TRMNAT();
        }
        if (!aborted && kind == kIntergraphKind) {
            ws.point_mass_start = 0;
            MSGPUT("If 0 is given, eccentricities are written");
            MSGUSE(0);
            NXTINT(ws.extra_node_start, 0, "Initial external node number for additional nodes");
            aborted = TRMNAT();
        }
        if (!aborted) {
            int sel = list[static_cast<std::size_t>(key - 1)];
            CSEL73(sel, istat);
            if (istat != 0) {
                failed = "CSEL73";
            } else {
                open_conversion(kind, false);
                if ((istat = PAPFEM(iunit, ws)) != 0) failed = "PAPFEM";
            }
        }
    }
    // A WRITE left in its dialogue or failed half way puts out nothing:
    // the file it was to replace stays as it was.
    if (aborted || istat != 0) {
        static_cast<void>(CLSDEL(iunit));  // dropped either way; the failure is reported below
        if (aborted) {
            istat = status::kDone;
            return;
        }
    } else if (const int ios = put_in_place(iunit); ios != 0) {
        istat = ios;
        // A stop is the user's, said: no error of the WRITE.
        if (ios == recio::kStoppedBeforePlaced) return;
        failed = "BXWRPI";
    }
    if (istat != 0) {
        MSGPUT("Error status $$$$$$$ returned from $$$$$$$");
        MSGFIN(istat);
        MSGFTX(failed);
        MSGUSE(2);
    }
}

void register_file_types() {
    // INTERGRAPH first names and opens the beam-section library; the
    // conversion runs only when that dialogue was completed and the file
    // opened, and the library is closed after it whatever happened.
    const auto library = [](CommandLoopState& s, int kind, StlLibrarySettings& rec) {
        if (kind != kIntergraphKind) return true;
        int istat = 0;
        FixedText status(8);
        PASTLF(kLibraryUnit, s.fem_prefix, s.file_name, status, rec, istat);
        return istat == 0 && !TRMNAT();
    };
    for (int kind : {kPatranKind, kIntergraphKind}) {
        const int type = kind == kPatranKind ? kPatran : kIntergraph;
        register_file_type(type, {.read =
                                      [kind, library](CommandLoopState& s) {
                                          int istat = 0;
                                          StlLibrarySettings rec{};
                                          if (!library(s, kind, rec)) {
                                              (void)CLSFIL(s.read_unit);
                                              (void)close_library(false);
                                              return TRMNAT() ? kCommandDone : kCommandFailed;
                                          }
                                          PATKMN(kind, s.read_unit, kLibraryUnit, rec, istat);
                                          // A READ stores nothing in the library: one made by
                                          // its dialogue is dropped.
                                          const int cst = close_library(false);
                                          close_conversion(istat == 0 && cst == 0);
                                          return istat == 0 && cst == 0 ? kCommandDone : kCommandFailed;
                                      },
                                  .write =
                                      [kind, library](CommandLoopState& s) {
                                          int istat = 0;
                                          StlLibrarySettings rec{};
                                          if (!library(s, kind, rec)) {
                                              (void)CLSDEL(s.write_unit);  // nothing written
                                              (void)close_library(false);
                                              return TRMNAT() ? kCommandDone : kCommandFailed;
                                          }
                                          BXWRPI(kind, s.write_unit, s.term_out, kLibraryUnit, rec, istat);
                                          // A complete WRITE has put the library in place with
                                          // its neutral file; what is left of it goes.
                                          const int cst = close_library(false);
                                          close_conversion(istat == 0 && cst == 0);
                                          return istat == 0 && cst == 0 ? kCommandDone : kCommandFailed;
                                      }});
    }
}

}  // namespace brx::patran
