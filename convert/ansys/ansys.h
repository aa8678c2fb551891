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

#include <span>

#include "base/fixed_text.h"

namespace brx::ansys {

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
