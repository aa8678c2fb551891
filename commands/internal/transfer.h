// The interface-file commands' routines: OPEN (KINOPN), READ (KIFOPR, then
// KIFREA and RDLOAD) and WRITE (KIFOPW, then KIFWRI or FEMWRI).
//
// What holds: a command returns at once on an abort, leaving what it wrote;
// a failure is reported (severity 2) before the routine returns its status,
// and the program does not stop for a damaged input file or an output file
// that cannot be written.
#pragma once

#include <string_view>

#include "base/fixed_text.h"

namespace brx::commands {

// OPEN: ISTAT kCommandDone, or kCommandFailed.
void KINOPN(int& itype, FixedText& prefix, int& idatrd, int& mode, int& istat);

// READ: the type menu and the open. ITYPE in: the default; out: the type
// chosen. ISTAT kCommandDone, or kCommandFailed.
void KIFOPR(int& itype, FixedText& prefix, int& mode, int& istat);
// READ of types 2, 3, 6, 11, 12 into the working file: kCommandDone, or the
// failing status (kCommandFailed for an illegal type). A READ that fails
// part way (a file cut short or damaged, a first-level file among them)
// leaves the working file as it was before the command, byte for byte: its
// writes are refused and rolled back at the command's end.
[[nodiscard]] int KIFREA(int itype, std::string_view prefix);

// The load interface file of the current superelement: its statuses.
inline constexpr int kLoadRead = 0;
inline constexpr int kLoadUnreadable = -1;
inline constexpr int kLoadNotOpened = -2;
inline constexpr int kLoadTypeUnknown = -3;
[[nodiscard]] int RDLOAD(int iunit, std::string_view prefix, std::string_view ext, std::string_view form);

// WRITE: the type menu and the create. ISTAT kCommandDone, or kCommandFailed.
void KIFOPW(int& itype, FixedText& prefix, int& istat);
// WRITE of types 1, 2, 3, 11, 12 from the working file: kCommandDone, or
// kCommandFailed.
[[nodiscard]] int KIFWRI(int itype, std::string_view prefix);
// WRITE of one superelement as a FEM input interface file on IUNIT:
// kCommandDone, or the failing routine's status.
[[nodiscard]] int FEMWRI(int iunit);

}  // namespace brx::commands
