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
//    are read wherever they stand, in a /SOLU section too, and the
//    components anywhere; a material changed in a /SOLU section before its
//    first SOLVE is read, every other command there counted; every SOLVE
//    (LSWRITE) makes a load case of the loads as they stand, as ANSYS
//    keeps them (internal/loadstate.h);
//  - /INPUT reads the file it names at its place, named from the folder
//    of the main file; one it cannot follow (not there, a loop, nested
//    deeper than 8) is counted as lost;
//  - the selection is every node and element until a selection is made,
//    as in ANSYS; one this reader does not follow (by location, by
//    attribute) makes what uses it lost;
//  - no node or element number WRITE ANSYS writes is one READ ANSYS
//    refuses;
//  - READ and WRITE keep the account of the conversion (services/account.h):
//    what they read, carried and left out, by kind, printed as their last
//    lines; anything left out that kHarmless (README prints it) does not
//    name, and a reader that stopped early, mark the run failed. What is
//    not translated is reported where it is met and counted there. The
//    carried figures are checked against the output: the working file's
//    records after a READ; after a WRITE, its lines as its put routines
//    write them (census.cpp), nothing read back;
//  - READ takes each value by its meaning (layout.h): one outside it is
//    refused at its line, said and counted lost, nothing of it stored;
//  - an abandoned WRITE dialogue writes no file and fails the command, as
//    does a WRITE stopped (Ctrl-C) before its files were put in place; the
//    figures its summary prints are those of the census of its files;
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
inline constexpr std::array<HarmlessItem, 15> kHarmless = {{
    {"used by no element, load or set", "a node nothing refers to is no part of the model ANSYS solves"},
    {"beam orientation node only (carried as the unit vector)",
     "a node that only orients a beam: the direction it gives is carried as the beam's unit vector"},
    {"given again: the later one is used",
     "a node, element or load given again before a load step used it: ANSYS keeps its later definition, which "
     "is carried"},
    {"outside /PREP7 and /SOLU, where ANSYS takes none",
     "loads and model commands given at begin level or in a postprocessor: ANSYS applies none there"},
    {"solution, output and numbering controls",
     "they steer how ANSYS solves, numbers and reports, not the model, wherever they stand: ALPHAD, ANTYPE, "
     "AUTOTS, BETAD, CEWRITE, CNCHECK, CNTR, CNVTOL, CRPLIM, CSCIR, CSYS,0, DMPOPT, DMPOPTION, DMPRAT, DMPSTR, "
     "DOF, EMUNIT, EQSLV, ERESX, ETCON, EXTOPT, IRLF, KBC, KUSE, LUMPM, MODCONTROL, MODOPT, MXPAND, NCNV, NEQIT, "
     "NLDIAG, NSUBST, NUMCMP, NUMOFF, NUMSTR, OUTPR, OUTRES, PSTRES, QRDOPT, RESCONTROL, SECCONTROL, "
     "SECCONTROLS, SHPP, STEF, THOPT, TIME, TIMINT, TINTP, TOFFST, TREF, TRNOPT (and their abbreviations of "
     "four letters or more)"},
    {"not structural (heat, fluids, fields, contact, identifiers)",
     "material properties of no structural model and a material's identifiers: KXX, KYY, KZZ, C, ENTH, HF, "
     "EMIS, QRATE, VISC, SONC, MURX, MURY, MURZ, PERX, PERY, PERZ, RSVX, RSVY, RSVZ, MGXX, MGYY, MGZZ, LSST, "
     "REFT, MU, RH, HGLS, UVID, UMID"},
    {"not in the working file (counted with its own kind)",
     "a set member whose node or element is left out is counted where that node or element is"},
    {"none of its members is in the working file",
     "a set whose members are all left out: each member is counted where its node or element is"},
    {"deleted before a load step used it",
     "a load or constraint deleted (DDELE, FDELE, LSCLEAR) before the next SOLVE or LSWRITE: ANSYS never "
     "applies it"},
    {"summed into its load step's value",
     "an F command under FCUM,ADD and an ACEL or DOMEGA command after another of its load step: the step's "
     "load is the sum, which is carried"},
    {"used by no element",
     "a real-constant set, section, material or element type no element refers to is no part of the model"},
    {"a key option of the solution or output only",
     "it chooses how ANSYS integrates, formulates or reports the element, not what the element is: KEYOPT "
     "SHELL181 (3, 5, 8), SHELL281 (8), SHELL63 (2, 3, 6, 7, 8, 11), SHELL93 (5, 6, 8), BEAM188 (2, 3, 4, 6, 7, "
     "8, 9, 11, 15), BEAM189 (2, 3, 4, 6, 7, 8, 9, 11, 15), BEAM4 (2, 6, 7, 9), BEAM44 (2, 6, 9)"},
    {"failure criteria (FC, TB,FCLI)", "they judge the results of a solution; the model is the same without them"},
    {"its element is not written (counted with it)",
     "a set member whose element WRITE ANSYS leaves out is counted where that element is"},
    {"none of its elements is written",
     "a set whose elements WRITE ANSYS all leaves out: each is counted where its element is"},
}};

// The control commands of the list above (CSYS only as CSYS,0) and the
// material labels of no structural model.
inline constexpr std::array<std::string_view, 50> kControlWords = {
    "ALPHAD", "ANTYPE", "AUTOTS",     "BETAD",      "CEWRITE",     "CNCHECK", "CNTR",       "CNVTOL", "CRPLIM",
    "CSCIR",  "DMPOPT", "DMPOPTION",  "DMPRAT",     "DMPSTR",      "DOF",     "EMUNIT",     "EQSLV",  "ERESX",
    "ETCON",  "EXTOPT", "IRLF",       "KBC",        "KUSE",        "LUMPM",   "MODCONTROL", "MODOPT", "MXPAND",
    "NCNV",   "NEQIT",  "NLDIAG",     "NSUBST",     "NUMCMP",      "NUMOFF",  "NUMSTR",     "OUTPR",  "OUTRES",
    "PSTRES", "QRDOPT", "RESCONTROL", "SECCONTROL", "SECCONTROLS", "SHPP",    "STEF",       "THOPT",  "TIME",
    "TIMINT", "TINTP",  "TOFFST",     "TREF",       "TRNOPT"};
inline constexpr std::array<std::string_view, 29> kNonStructuralLabels = {
    "KXX",  "KYY",  "KZZ",  "C",    "ENTH", "HF",   "EMIS", "QRATE", "VISC", "SONC", "MURX", "MURY", "MURZ", "PERX",
    "PERY", "PERZ", "RSVX", "RSVY", "RSVZ", "MGXX", "MGYY", "MGZZ",  "LSST", "REFT", "MU",   "RH",   "HGLS", "UVID",
    "UMID"};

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
