// The ANSYS file converter: READ ANSYS turns an ANSYS command and block file
// (.cdb) and, on request, its numbered loadstep files into the input
// interface data of one superelement in the working file; WRITE ANSYS turns
// one superelement of the working file into an ANSYS main file (.cdb) and
// its load cases into a loadcase file (.inp) or one loadstep file each.
//
// What holds:
//  - READ and WRITE return the status of the conversion (kCommandDone only
//    when it succeeded); the close of the main file counts only when nothing
//    failed before it;
//  - a READ whose file does not read (a truncated block, a row that does
//    not read, a jump it cannot follow, a value of a load or a material
//    that is no number, a format line that does not fit its rows, a missing
//    loadstep file, a parse error, NaN or an infinity, a node or element
//    number above 16777216, a line of bytes that are not text, no ANSYS
//    command at all, neither an element nor a point mass, or elements none
//    of which is translated) writes nothing into the working file, and no
//    byte that is not text reaches a message or the journal;
//  - a READ replaces the model of the working file (superelement 1),
//    whoever wrote it; one that fails while writing leaves the working
//    file as it was;
//  - lines end at LF, CR LF or a CR alone;
//  - a FINISH ends the model input up to the next /PREP7 line; the loads
//    (D, F, SFE, SFBEAM, ACEL, CGLOC, DOMEGA) and the selections they use
//    are read wherever they stand, in a /SOLU section too;
//  - no node or element number WRITE ANSYS writes is one READ ANSYS
//    refuses;
//  - READ and WRITE keep the account of the conversion (services/account.h):
//    what they read, carried and left out, by kind, printed as their last
//    lines; anything left out that README does not list as harmless, and a
//    reader that stopped early, mark the run failed. What is not
//    translated is reported where it is met and counted there;
//  - an abandoned WRITE dialogue writes no file and fails the command;
//  - the state of the converter is one struct, brought back to the state at
//    program load by reset_ansys().
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "base/fixed_text.h"
#include "services/account.h"

namespace brx::ansys {

// What READ and WRITE ANSYS leave out harmlessly: the reasons their
// accounts give (services/account.h) and why; README prints this list.
// Anything else left out is lost.
inline constexpr std::array<HarmlessItem, 8> kHarmless = {{
    {"used by no element, load or set", "a node nothing refers to is no part of the model ANSYS solves"},
    {"beam orientation node only (carried as the unit vector)",
     "a node that only orients a beam: the direction it gives is carried as the beam's unit vector"},
    {"given again: the later one is used",
     "a node, element or load given again: ANSYS keeps its later definition, which is carried"},
    {"outside /PREP7 and /SOLU, where ANSYS takes no load",
     "loads given at begin level or in a postprocessor: ANSYS takes none there"},
    {"solution, output and numbering controls",
     "they steer how ANSYS solves, numbers and reports, not the model: ALPHAD, ANTYPE, BETAD, CRPLIM, CSCIR, "
     "CSYS,0, DMPOPT, DMPOPTION, DMPRAT, DOF, EQSLV, ERESX, ESYS, ETCON, EXTOPT, FC, IRLF, KBC, KEYOP, KEYOPT, "
     "KUSE, LUMPM, MAT, MODOPT, MXPAND, NCNV, NEQIT, NLDIAG, NSUBST, NUMCMP, NUMOFF, NUMSTR, OUTRES, PSTRES, "
     "REAL, RESCONTROL, SECCONTROL, SECCONTROLS, SECNUM, SOLVE, TIME, TOFFST, TREF, TYPE"},
    {"not structural (heat, fluids, fields, contact, identifiers)",
     "material properties of no structural model and a material's identifiers: KXX, KYY, KZZ, C, ENTH, HF, "
     "EMIS, QRATE, VISC, SONC, MURX, MURY, MURZ, PERX, PERY, PERZ, RSVX, RSVY, RSVZ, MGXX, MGYY, MGZZ, LSST, "
     "REFT, MU, RH, HGLS, UVID, UMID"},
    {"not in the working file (counted with its own kind)",
     "a set member whose node or element is left out is counted where that node or element is"},
    {"none of its members is in the working file",
     "a set whose members are all left out: each member is counted where its node or element is"},
}};

// The control commands of the list above (CSYS only as CSYS,0) and the
// material labels of no structural model.
inline constexpr std::array<std::string_view, 43> kControlWords = {
    "ALPHAD", "ANTYPE",     "BETAD",  "CRPLIM", "CSCIR",      "DMPOPT",      "DMPRAT", "EQSLV",     "ERESX",
    "EXTOPT", "IRLF",       "KBC",    "KUSE",   "NCNV",       "NEQIT",       "NLDIAG", "NSUBST",    "NUMOFF",
    "OUTRES", "RESCONTROL", "TIME",   "TOFFST", "TREF",       "SOLVE",       "MODOPT", "MXPAND",    "LUMPM",
    "PSTRES", "DOF",        "KEYOP",  "KEYOPT", "SECCONTROL", "SECCONTROLS", "ETCON",  "DMPOPTION", "MAT",
    "TYPE",   "REAL",       "SECNUM", "ESYS",   "NUMSTR",     "NUMCMP",      "FC"};
inline constexpr std::array<std::string_view, 29> kNonStructuralLabels = {
    "KXX",  "KYY",  "KZZ",  "C",    "ENTH", "HF",   "EMIS", "QRATE", "VISC", "SONC",
    "MURX", "MURY", "MURZ", "PERX", "PERY", "PERZ", "RSVX", "RSVY",  "RSVZ", "MGXX",
    "MGYY", "MGZZ", "LSST", "REFT", "MU",   "RH",   "HGLS", "UVID",  "UMID"};

// Registers the READ and WRITE entries of the file type ANSYS (start-up).
void register_file_types();

// The unit of the converter's side files (loadstep and loadcase files).
void ANSETU(int unit);
void ANGETU(int& unit);

// READ ANSYS from the main file open on UNIT; the file is closed on return.
[[nodiscard]] int ANSKMN(int unit);
// WRITE ANSYS to the main file open on UNIT (the loadcase file open on the
// ANSYS unit); both are closed on return. IOUT: the listing unit.
[[nodiscard]] int BXWRAN(int unit, int iout);

// The converter's version texts (name "ANSKAR").
void VERSION_15(std::span<FixedText, 6> texts);

// Back to the state at program load.
void reset_ansys();

}  // namespace brx::ansys
