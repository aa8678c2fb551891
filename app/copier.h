// The record copier: every record of the current superelement from the
// current input file of the result data routines to the current output file,
// whatever the two are (the working file or a sequential interface file).
#pragma once

namespace brx::app {

// OPTION mod 10 with the working file as input: 1 every data group but
// HIERARCH and HSUPTRAN, 2 only those two, other digits every group. OPTION
// 10 or above keeps the output's data group selection. IERR 0 after a
// complete copy to a sequential file or between two direct-access files,
// 7301 / 7302 after a complete copy of a sequential file into the working
// file, 7308 for a copy of a file onto itself, otherwise the failing
// routine's status (reported on the print unit).
void MRES73(int option, int& ierr);

}  // namespace brx::app
