// The graphics kernel: the package state, the entry check every public
// routine passes, the argument check, the error handler with its fatal
// shutdown, the package initialisation and shutdown, and the small services
// (system inquiry, the package's output line, the hooks).
//
// States of the package:
//   uninitialised --(first public call: ENTCHK runs NITPKG)--> initialised
//   initialised --(TRAW, or ENDPKG at a fatal error)--> uninitialised
//   any --(fatal error: severity 3 or 4)--> failed (fatal_code set):
//       every public routine returns at once; TRAW leaves it.
// What holds:
//  - ENTCHK is the first thing every public routine does; it initialises
//    the package when needed and counts the call;
//  - a fatal error never ends the process: ERRHND reports, runs ENDPKG
//    (the open picture is ended, every device cleared and terminated, the
//    picture buffers freed), keeps the code, calls the fatal-error hook once
//    and leaves the routine by FatalStop, which the routine's guard takes;
//  - an error met while the package is being shut down is reported only:
//    the fatal error that began the shutdown is the code kept and the one
//    the hook hears of, once.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "base/runenv.h"
#include "graphics/graphics.h"
#include "graphics/internal/state.h"
#include "platform/recio.h"

namespace brx::graphics {
namespace {

// Numbers have gaps (47 is followed by 50), so a lookup has to search for the number and can't use
// it as an index. Each name is padded on the left to six characters.
struct RoutineEntry {
    int number;
    std::string_view name;
};
// The routine number table: numbers and their names, right-aligned.
constexpr RoutineEntry kRoutines[] = {
    {1, "NITDEV"}, {2, "RLSDEV"}, {3, "SELDEV"}, {4, "CLRDEV"}, {5, "INQDRV"}, {6, "NITBUF"},
    {7, "RLSBUF"}, {8, "SELBUF"}, {9, "ALOBUF"}, {10, "NITLIB"}, {11, "RLSLIB"}, {12, "SELLIB"},
    {13, "CLRLIB"}, {14, "NITOPT"}, {15, " UPDAT"}, {16, " DEFER"}, {17, "  TRAW"}, {18, "REDRAW"},
    {19, "DEVOPT"}, {20, " WINDW"}, {21, "WINDW3"}, {22, "CLICTL"}, {23, "MODTRN"}, {24, "  TRAN"},
    {25, "  COMP"}, {26, "  IDEN"}, {27, "  XLAT"}, {28, " XLAT3"}, {29, "  ROTA"}, {30, "  SCAL"},
    {31, "  SHEA"}, {32, "  VANS"}, {33, " ROTAD"}, {34, "SAVTRN"}, {35, "BGNTRN"}, {36, "ENDTRN"},
    {37, "  PERS"}, {38, "  AXON"}, {39, "SAVMOD"}, {40, " VPORT"}, {41, "VPORT3"}, {42, " VXLAT"},
    {43, "VXLAT3"}, {44, " VTRAN"}, {45, "VTRAN3"}, {46, " VTYPE"}, {47, " VIDEN"}, {50, "MSGLEV"},
    {51, "ERFILE"}, {52, "SETFNU"}, {53, "INQGPV"}, {54, "ERRMSG"}, {60, "BGNPIC"}, {61, "ENDPIC"},
    {62, "PRIPIC"}, {63, "BLIPIC"}, {64, "DELPIC"}, {65, "VISPIC"}, {66, "LPSPIC"}, {67, "SAVPIC"},
    {68, "RESPIC"}, {69, "HGHPIC"}, {80, "INWAIT"}, {81, "REATOL"}, {82, "WRITOL"}, {90, "SOFCHA"},
    {91, "CESCAP"}, {93, " AUTOX"}, {94, "AUTOX3"}, {96, "SOFCIR"}, {97, "CIRAPR"},
    {100, " LINI3"}, {101, "LINIR3"}, {102, "  LINI"}, {103, " LINIR"}, {104, " LINE3"},
    {105, "LINER3"}, {106, "  LINE"}, {107, " LINER"}, {108, " CIRC3"}, {109, "CIRCR3"},
    {110, "  CIRC"}, {111, " CIRCR"}, {112, " CIRD3"}, {113, "CIRDR3"}, {114, "  CIRD"},
    {115, " CIRDR"}, {120, " TABI3"}, {121, "TABIR3"}, {122, "  TABI"}, {123, " TABIR"},
    {124, " TABL3"}, {125, "TABLR3"}, {126, "  TABL"}, {127, " TABLR"}, {128, " CURV3"},
    {129, "CURVR3"}, {130, "  CURV"}, {131, " CURVR"}, {132, " POLY3"}, {133, "POLYR3"},
    {134, "  POLY"}, {135, " POLYR"}, {140, " CHARS"}, {141, " CHARA"}, {142, " CHARI"},
    {143, " CHARE"}, {144, " CHARF"}, {145, " CHARC"}, {146, "MARKER"}, {160, " REFER"},
    {161, "INSERT"}, {162, "INSLIB"}, {163, "INSCOL"}, {166, "RETAIN"}, {167, "BGNBTC"},
    {168, "ENDBTC"}, {170, "BACDEV"}, {171, "BACVPT"}, {172, "BACDRW"}, {180, "LPSCTL"},
    {181, "BLICTL"}, {182, "DEPCTL"}, {183, "INTENS"}, {184, "COLOUR"}, {185, "  NAME"},
    {186, "BGNNAM"}, {187, "ENDNAM"}, {188, "LINWID"}, {189, "LPSCAL"}, {190, "CSIZES"},
    {191, "CSIZEL"}, {192, " CSHEA"}, {193, " CROTA"}, {194, "CROTAD"}, {195, " CJUST"},
    {196, " CFONT"}, {197, " CLANG"}, {198, " MSIZE"}, {199, "CFPROP"}, {200, "COTIND"},
    {201, "COTRGB"}, {202, "COTHLS"}, {203, "COTHSV"}, {208, "SOFPOL"}, {209, "PATDEF"},
    {210, "HTCDEF"}, {211, " PITYP"}, {212, " PISIZ"}, {213, " PIREF"}, {214, "SOFPIX"},
    {215, "PIXARR"}, {216, "PRCIND"}, {218, "HITPOL"}, {219, "NXTHIT"}, {220, "REQTXC"},
    {221, "REQHIT"}, {222, "REQVAL"}, {223, "REQLOC"}, {224, "REQBUT"}, {225, "SMPTXC"},
    {226, "SMPHIT"}, {227, "SMPVAL"}, {228, "SMPLOC"}, {229, "SMPBUT"}, {230, "GETTXC"},
    {231, "GETHIT"}, {232, "GETVAL"}, {233, "GETLOC"}, {234, "GETBUT"}, {235, "HITPOS"},
    {236, "ENABLE"}, {237, "DSABLE"}, {238, " AWAIT"}, {239, "FLUSHE"}, {240, "INPDEV"},
    {241, "ECHCTL"}, {242, "ECHTOL"}, {243, "ECHTXC"}, {244, " ECHVP"}, {245, "READWI"},
    {247, "NDCWIN"}, {248, "WINNDC"}, {249, "WINUSR"}, {250, "USRWIN"}, {260, "NITHID"},
    {261, "HIDCTL"}, {262, "INSHID"}, {263, "BFACEV"}, {270, "LPPATT"}, {271, "LPTRAW"},
    {272, "LPPARA"}, {273, "LPOFFS"}, {274, "LPHOTD"}, {275, " LPSET"}, {280, "  ELIP"},
    {300, "DATDEV"}, {301, "DATDNO"}, {302, "DATPNO"}, {303, "DATBUF"}, {304, "DATLIB"},
    {305, " DATVP"}, {306, "DATWIN"}, {310, "DATATR"}, {311, "DATCIR"}, {312, "DATCLI"},
    {313, "DATCHR"}, {314, "DATCXA"}, {315, "DATCXS"}, {316, "DATCXC"}, {317, "DATCBX"},
    {318, "DATMAR"}, {319, "DATPOS"}, {320, "DATUSR"}, {321, "DATPIX"}, {322, "DATHID"},
    {323, "DATPAR"}, {324, "DATFNU"}, {400, "NITDWI"}, {401, "RLSDWI"}, {402, "CLRDWI"},
    {403, "SELDWI"}, {404, "VISDWI"}, {405, "RDRDWI"}, {406, "POPDWI"}, {407, "MOVDWI"},
    {408, "RSZDWI"}, {409, "RPADWI"}, {410, "INQDWI"}, {411, "DATDWI"}, {412, "INPDWI"},
    {600, "DEFPAG"}, {601, " DEFAX"}, {602, "DEFAXI"}, {603, " SELAX"}, {605, "AXANOT"},
    {606, "AXTPOS"}, {608, "AXREXP"}, {609, "PAGSIZ"}, {610, "  AXIS"}, {611, " AXLAB"},
    {612, "AXILAB"}, {613, "AXGLAB"}, {614, " AXTIT"}, {615, " AXTIC"}, {616, "AXGTIC"},
    {617, " AXGRD"}, {618, "AXGGRD"}, {619, "AXDLAB"}, {620, "AXMLAB"}, {621, "PLOTAB"},
    {622, "PLOSMO"}, {623, "PLOCUR"}, {624, "PLOMAR"}, {625, "PLOLIN"}, {626, "PLOBAR"},
    {627, "HACBAR"}, {628, "AUTIND"}, {629, "AUTINC"}, {630, "HEADNG"}, {631, "TABLEG"},
    {632, "BARLEG"}, {633, " FRAME"}, {634, "LEGBOX"}, {635, "FILLEG"}, {636, "PFRAME"},
    {637, "PLOCSP"}, {638, "LSQFIT"}, {639, " PLOFX"}, {640, "MIMATB"}, {641, "MIMACV"},
    {642, "NICLAB"}, {643, "NIGLAB"}, {644, "NICFMT"}, {645, "NIGFMT"}, {646, " UNDEF"},
    {647, "FILTAB"}, {648, "HACTAB"}, {649, "FATLIN"}, {650, "PLOPAG"}, {651, "PAGPLO"},
    {652, "PLOTRN"}, {653, "BLNKNG"}, {654, " BLGID"}, {655, "BLONOF"}, {656, "BLAREC"},
    {657, "BLAPOL"}, {658, "BLACIR"}, {659, "BLAARC"}, {660, "DEFPIE"}, {661, "PIESEG"},
    {662, "FILREC"}, {663, "BLAFRM"}, {664, " BLDEL"}, {665, "PIEDEF"}, {666, "PIESET"},
    {667, "HACSEG"}, {668, "FILSEG"}, {669, "DATSEG"}, {670, "DEFAXA"}, {671, "DEFAXX"},
    {672, "AXALAB"}, {673, "AXXLAB"}, {674, " PLBAR"}, {675, " PLHIS"}, {676, "PLOREC"},
    {677, "PLOSTP"}, {678, "BARGRP"}, {679, "HACDEN"}, {680, " FLBAR"}, {681, " FLHIS"},
    {682, "FILBAR"}, {683, " BAR3D"}, {684, "BARSET"}, {685, "HIGSET"}, {686, "CLPPLO"},
    {687, "HIGDAT"}, {688, "PLOBAK"}, {689, "HACREP"}, {690, "TABCHA"}, {691, "SMOCHA"},
    {692, "HISCHA"}, {693, "PIECHA"}, {694, "PLARRW"}, {695, "PLTEXT"}, {696, "DATBLA"},
    {699, "MMLENG"}, {700, "PLOMA3"}, {701, " M3BOX"}, {702, " M3CON"}, {703, " M3PTS"},
    {704, "PLOMAC"}, {705, "PLOMA4"}, {706, " M3TRN"}, {707, " M3DRW"}, {708, " M3LIN"},
    {709, "M3CON4"}, {710, " AXIS3"}, {711, " AXES3"}, {712, "AXGRD3"}, {713, "M3GRID"},
    {714, "M3WALL"}, {715, " M3MRK"}, {720, " VUFOC"}, {721, " VUAXO"}, {722, " VUPER"},
    {723, " VUANG"}, {724, " VUAND"}, {725, " VUSCA"}, {726, "P3DUSR"}, {727, "USRP3D"},
    {728, "PTSVIS"}, {730, "PTSMAT"}, {731, "IRRMAT"}, {740, "PLOCON"}, {741, "SMOCON"},
    {742, "PLOPOL"}, {743, "PLODCN"}, {744, "SMODCN"}, {745, "LEGTXT"}, {746, "LEGCOL"},
    {747, "POLCON"}, {748, "POLDCN"}, {750, "SETOPT"}, {751, "SRFSET"}, {752, "CONSET"},
    {759, "PLOSUP"}, {760, "PLOPOC"}, {761, "PLOPO4"}, {762, "PLOPOD"}, {770, "PLOMAD"},
    {771, "M3BOXD"}, {772, "M3COND"}, {773, "M3DRWD"}, {774, "M3GRDD"}, {775, "M3LIND"},
    {776, "M3SPLD"}, {777, "M3WALD"}, {778, "M3MRKD"}, {790, "P3TEXT"},
};

// The state is built on the first call, so code running during static initialisation can already
// use it. Resets assign into this same object, so a reference taken before NITPKG or
// graphics_reset still refers to the state afterwards.
GraphicsState& state_storage() {
    static GraphicsState s;
    return s;
}

}  // namespace

GraphicsState& graphics_state() { return state_storage(); }

// Both records are fields of the state that NITPKG copies across, so their contents survive an
// initialisation; graphics_reset clears them.
DriverInstruction& driver_instruction() { return graphics_state().instr; }
DriverControl& driver_control() { return graphics_state().ctl; }

// Live streams are closed first, because the assignment that follows drops the stream table and
// with it the only record of their descriptors. A handle is index + 1, so the third element is
// closed as handle 3.
void graphics_reset() {
    GraphicsState& s = graphics_state();
    for (Stream& st : s.streams) {
        if (st.live && st.fd >= 0) (void)traw_close(static_cast<int>(&st - s.streams.data()) + 1);
    }
    // This leaves `initialised` false and the matrices all zero. The next ENTCHK runs NITPKG,
    // which supplies the identity matrix and the unit window.
    s = GraphicsState{};
}

// The result is six characters wide in either case: 17 gives "  TRAW", and a number not in the
// table, such as 48, gives six blanks. The view points at literals, so it stays valid for the
// whole run.
std::string_view routine_name(int routine_number) {
    for (const RoutineEntry& r : kRoutines) {
        if (r.number == routine_number) return r.name;
    }
    return "      ";
}

// The caller gets a copy, which later calls don't change. The values are matched by position and
// are nearly all plain ints, so a change in field order would still compile but mix them up.
GraphicsErrorRecord error_record() {
    const ErrorRecord& e = graphics_state().err;
    return GraphicsErrorRecord{e.error,   e.routine, e.argument,     e.severity,    e.call,
                               e.value,   e.version, e.message_file, e.report_mode, e.unit};
}

// The value is the whole code with its severity digit, for example 43 for error 4 of severity 3,
// or 0 when nothing has failed. NITPKG carries it over; TRAW and graphics_reset clear it.
int graphics_failure() { return graphics_state().fatal_code; }

// An empty function switches the hook off, since ERRHND tests it before calling. The hook runs
// after ENDPKG with the fatal code already stored, so a routine it calls is turned away by ENTCHK.
void set_fatal_error_hook(std::function<void(int)> hook) { graphics_state().fatal_hook = std::move(hook); }

void set_file_name_hook(std::function<bool(std::string_view, std::string&)> hook) {
    graphics_state().file_name_hook = std::move(hook);
}

// False means there is no hook, the hook declined, or it agreed but left the name empty. A hook
// that declines may still have written to `name`, so callers must go by the result and not by the
// string.
bool ask_file_name(std::string_view prompt, std::string& name) {
    GraphicsState& s = graphics_state();
    name.clear();
    if (!s.file_name_hook) return false;
    if (!s.file_name_hook(prompt, name)) return false;
    return !name.empty();
}

// Each escape character is doubled so that it stands for itself in text output. With the default
// escape 42, which is '*', "a*b" becomes "a**b".
std::string escape_text(std::string_view text) {
    const char esc = static_cast<char>(graphics_state().escape);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == esc) out += c;
    }
    return out;
}

// Only trailing spaces are dropped, not tabs or other white space: "AB  " gives 2, and an empty or
// all-blank text gives 0.
int LENNBL(std::string_view text) {
    int n = static_cast<int>(text.size());
    while (n > 0 && text[static_cast<std::size_t>(n - 1)] == ' ') --n;
    return n;
}

void PKGMSG(std::string_view text, int value) {
    char num[16];
    // The number is right-aligned in ten columns, so 42 gets eight blanks before it. The longest
    // int takes eleven characters with its sign, which still fits the buffer with its terminator.
    std::snprintf(num, sizeof num, "%10d", value);
    std::string line = " ";
    line += text;
    line += ' ';
    line += num;
    (void)recio::write_line(standard_output_unit(), line);
}

// Code 1 gives the fixed system name, 3 to 5 go to traw_clock, and any other code, 2 included,
// gives "?".
std::string SYSINQ(int code) {
    if (code == 1) return "KARVO(TRAW-F)";
    if (code >= 3 && code <= 5) {
        std::string t = traw_clock(code);
        if (!t.empty()) return t;
    }
    return "?";
}

// ENTCHK sets the argument number back to 0, so a routine must call this after ENTCHK and before
// the ARGCHK it belongs to; otherwise the report carries the wrong argument number.
void set_argument(int n) { graphics_state().err.argument = n; }

// --- initialisation and shutdown ---

void NITPKG() {
    // A fresh state is filled with what must survive and then assigned over the old one. A field
    // not copied here falls back to its default, so a new field that should outlive an
    // initialisation needs a line of its own. The error record is not copied: the call count
    // restarts and the unit returns to 12.
    GraphicsState& s = graphics_state();
    // Keep what outlives an initialisation: registrations, hooks, the heap,
    // the streams, the records and the failure state.
    GraphicsState fresh;
    fresh.entries = s.entries;
    fresh.pick_service = s.pick_service;
    // From these moves until the assignment below, the old state's hooks, heap and streams are
    // moved-from and must not be used.
    fresh.fatal_hook = std::move(s.fatal_hook);
    fresh.file_name_hook = std::move(s.file_name_hook);
    fresh.heap = std::move(s.heap);
    fresh.streams = std::move(s.streams);
    fresh.instr = s.instr;
    fresh.ctl = s.ctl;
    fresh.fatal_code = s.fatal_code;
    // Without this, ENTCHK would run NITPKG on every call and wipe the settings made by the one
    // before.
    fresh.initialised = true;
    s = std::move(fresh);
    // Driver numbers start at 1 and this array at 0, so the code for driver k is at k - 1, which
    // is where ENDPKG reads it.
    for (int i = 0; i < kDriverIndices; ++i) s.type_codes[static_cast<std::size_t>(i)] = kDeviceTypeTable[static_cast<std::size_t>(i)].type_code;
    // The default is all zeros, which would send every point to the origin. The inverse starts as
    // the same identity, so the two agree.
    s.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    s.inverse = s.matrix;
    // Window and viewport both start as the unit range on all three axes. Extent and centre are
    // stored beside the limits and must agree with them: 1 - 0 = 1 and (0 + 1) / 2 = 0.5.
    for (int a = 0; a < 3; ++a) {
        s.win_low[static_cast<std::size_t>(a)] = 0.0f;
        s.win_high[static_cast<std::size_t>(a)] = 1.0f;
        s.win_extent[static_cast<std::size_t>(a)] = 1.0f;
        s.win_centre[static_cast<std::size_t>(a)] = 0.5f;
        s.vp_extent[static_cast<std::size_t>(a)] = 1.0f;
        s.vp_centre[static_cast<std::size_t>(a)] = 0.5f;
    }
    // This must follow the assignment above, which would overwrite anything written to the state
    // earlier.
    init_hatch_table(s);
}

void ENDPKG() {
    GraphicsState& s = graphics_state();
    // A second call does nothing, so shutting down twice is harmless.
    if (!s.initialised) return;
    // While the flag is set, ERRHND returns after a fatal error and does not throw, so one failing
    // device can't keep the others from being terminated. The old value is put back at the end, so
    // a nested call leaves an outer shutdown's flag set.
    const bool was = s.in_shutdown;
    s.in_shutdown = true;
    // The picture is ended while its device is still the current one; the loop below changes the
    // current slot.
    if (s.open_picture != 0) {
        EMITWD(kClsPicture, 0);
        s.open_picture = 0;
    }
    for (int slot = 1; slot <= kSlots; ++slot) {
        const int k = s.slot_driver[static_cast<std::size_t>(slot - 1)];
        if (k == 0) continue;
        // EMITOP and DRVDSP take no device argument, so slot, driver and device must all be made
        // current before the clear and the terminate. The clear has to come first, while the
        // driver is still running.
        s.current_slot = slot;
        s.current_driver = k;
        s.current_device = s.type_codes[static_cast<std::size_t>(k - 1)];
        EMITOP(kClsAttribute, kAttrClear, kFinalClear);
        DRVDSP(kOpTerminate);
        s.slot_driver[static_cast<std::size_t>(slot - 1)] = 0;
    }
    s.current_slot = 0;
    s.current_driver = 0;
    s.current_device = -1;
    // The heap outlives the package, so buffer blocks have to be freed here, before the list head
    // is zeroed and they can no longer be found.
    if (s.buffer_mode == 2) free_all_buffers();
    s.list_head = 0;
    s.current_block = 0;
    s.storage_kind = 0;
    s.initialised = false;
    s.in_shutdown = was;
}

// The fatal code must be cleared before ENTCHK, which would otherwise return at once. With
// `initialised` false, ENTCHK then runs NITPKG, and requirement -1 asks for neither a device nor a
// picture.
void TRAW() {
    GraphicsState& s = graphics_state();
    s.initialised = false;
    s.tools_initialised = false;
    s.fatal_code = 0;
    guarded([] { (void)ENTCHK(17, -1); });
}

// The first argument is ignored. A positive second argument becomes the error unit, -1 restores
// unit 12, and 0 or any other negative value changes nothing. The choice lasts until the next
// NITPKG.
void SETFNU(int /*first_unit*/, int second_unit) {
    guarded([&] {
        if (!ENTCHK(52, -1)) return;
        GraphicsState& s = graphics_state();
        if (second_unit > 0) {
            s.err.unit = second_unit;
        } else if (second_unit == -1) {
            s.err.unit = 12;
        }
    });
}

// --- entry check, argument check and errors ---

bool ENTCHK(int routine, int requirement) {
    GraphicsState& s = graphics_state();
    // This comes before the initialisation test because ENDPKG has cleared `initialised`: in the
    // other order, a failed package would be set up again by the next call.
    if (s.fatal_code != 0) return false;
    if (!s.initialised) NITPKG();
    // The record is filled in before the requirement is tested, so that errors 82, 72 and 43
    // raised below name this routine.
    s.err.routine = routine;
    s.err.call += 1;
    s.err.argument = 0;
    s.err.error = 0;
    // Requirements: negative, nothing; 0, an open picture; 1, a current device; 2, a device and no
    // open picture; 3, no open picture, with or without a device.
    if (requirement < 0) return true;
    if (requirement == 0) {
        if (s.open_picture != 0) return true;
        // Code 82 has severity 2, so ERRHND returns. The mark keeps a run of drawing calls outside
        // a picture from repeating the report: while it is 1, later calls just return false.
        if (s.no_picture_mark != 1) {
            s.no_picture_mark = 1;
            ERRHND(82, 0);
        }
        return false;
    }
    if (s.current_slot > 0 || requirement == 3) {
        if (requirement == 1) return true;
        if (s.open_picture != 0) {
            // Severity 2 again: the error is reported while the picture number is still known,
            // then the picture is ended and the routine goes ahead.
            ERRHND(72, s.open_picture);
            PICEND();
        }
        return true;
    }
    // Classes 1 and 2 without a current device.
    if (s.current_slot == 0) {
        // Severity 3 is fatal, so outside a shutdown ERRHND throws and the next line isn't
        // reached. During one it returns, and -1 then stops further reports, being neither a
        // device nor 0.
        ERRHND(43, 0);
        s.current_slot = -1;
    }
    return false;
}

// Both limits are allowed. Code 113 is error 11 with severity 3, so outside a shutdown an
// out-of-range value never gets back to the caller.
int ARGCHK(int value, int minimum, int maximum) {
    if (value < minimum || value > maximum) ERRHND(113, value);
    return value;
}

float ARGCHK(float value, float minimum, float maximum) {
    // Written as a negated "inside" test so that a NaN, for which both comparisons are false, is
    // rejected too. The record holds only an int, so -9999 is reported in place of the real value.
    if (!(value >= minimum && value <= maximum)) ERRHND(113, -9999);
    return value;
}

void ERRHND(int code, int value) {
    GraphicsState& s = graphics_state();
    // The last digit of the code is the severity and the rest is the error number: 113 splits into
    // 11 and 3.
    s.err.error = code / 10;
    s.err.severity = code % 10;
    s.err.value = value;
    if (s.open_picture != 0 && s.current_slot > 0 && !s.in_shutdown) {
        // What was drawn so far becomes visible.
        const ErrorRecord keep = s.err;
        // Sending the flush may itself raise an error and overwrite the record, so the record is
        // saved before and restored after.
        SNDCTL(0, kCtlFlush);
        s.err = keep;
    }
    ERRREP(s.err);
    // Below severity 3 control returns to the caller, which has to cope with the bad state itself.
    if (s.err.severity < 3) return;
    // Returning here lets ENDPKG carry on with the remaining devices.
    if (s.in_shutdown) {
        if (s.fatal_code == 0) s.fatal_code = code;
        return;
    }
    // A second fatal error met while this one shuts the package down is
    // reported and noted there; this error stays the one kept, and the
    // program is asked for its orderly stop all the same.
    const bool first = s.fatal_code == 0;
    // `first` has to be read before ENDPKG, since an error during the shutdown can set
    // `fatal_code`. If 43 starts the shutdown and 113 occurs in it, the code is briefly 113, then
    // 43 is stored and the hook gets 43.
    const ErrorRecord keep = s.err;
    ENDPKG();
    s.err = keep;
    if (first) {
        // Stored before the hook runs, so graphics_failure() already gives the code inside it.
        s.fatal_code = code;
        if (s.fatal_hook) s.fatal_hook(code);
    }
    throw FatalStop{};
}

// --- sleep and clock ---

void traw_sleep(int milliseconds) {
    // Zero means one second; a negative time or one above ten seconds becomes ten seconds.
    int ms = milliseconds;
    if (ms == 0) ms = 1000;
    if (ms > 10000 || ms < 0) ms = 10000;
    timespec ts{};
    // 2500 ms becomes 2 s and 500000000 ns, so the nanosecond part stays below one second as
    // nanosleep requires.
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // A signal can end the sleep early. nanosleep then writes the time left into `ts`, so the loop
    // sleeps only the remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

std::string traw_clock(int code) {
    if (code < 3 || code > 5) return {};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    // Every field has a fixed width, giving 24 characters: weekday at 0, month at 4, day at 8,
    // time at 11, year at 20. The substrings below rely on these offsets; the remainder by 10000
    // keeps the year to four digits.
    std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %04d", kDays[tm.tm_wday % 7], kMonths[tm.tm_mon % 12],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, (tm.tm_year + 1900) % 10000);
    const std::string stamp(buf, 24);
    if (code == 5) return stamp;
    // The first 11 characters end with the blank after the day, so the year can follow directly:
    // 15 characters in all. Code 4 falls through to the eight-character time.
    if (code == 3) return stamp.substr(0, 11) + stamp.substr(20, 4);
    return stamp.substr(11, 8);
}

}  // namespace brx::graphics
