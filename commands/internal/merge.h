// MERGE: the results of sequential interface files (KIF or KIU) added to the
// superelements of the working file that hold the same model, with the
// result cases, runs, load cases, series and their abscissa and ordinate
// sets numbered on past those already there.
//
// What holds:
//  - every file to merge is read to its end and checked before anything is
//    written: a file that cannot be read, a record that cannot be read or a
//    record whose counts point outside it ends the command with the status
//    text (severity 2), and the working file keeps what it held;
//  - a failure in the merge pass (a file changed or gone since the check, a
//    write that fails) sets the working file back to its state before the
//    command, byte for byte, the superelements merged before the failure
//    included: no records and no dead space stay behind; the program never
//    stops for a damaged file;
//  - the offsets are taken from the highest numbers present, so that the
//    merged cases never take the number of a case already there, also when
//    the working file's numbering has gaps;
//  - model data are not merged; elements of the merged file that differ
//    from the working file's are reported (severity 1) and the results are
//    merged all the same;
//  - the definitions the merged results name (components, point
//    alternatives) come with them, renumbered where the working file holds
//    other ones under their numbers (commands/internal/mergedefs.h);
//  - the records of a file hierarchy (HIERARCH, HSUPTRAN, HSUPSTAT) are
//    never merged: a working file without a hierarchy refuses a file that
//    holds one, before anything is written;
//  - a file that holds nothing to merge (no results, series or loads) is
//    named and its superelement skipped, and the command fails: a MERGE
//    that merged nothing never ends as done.
#pragma once

#include <string_view>
#include <vector>

#include "base/fixed_text.h"

namespace brx::commands {

// The shifts of one superelement: internal result case, run, local load
// case, series, abscissa set, ordinate set; and the working file's GELMNT1
// and GNODE counts.
struct MergeOffsets {
    int io = 0, ro = 0, lo = 0, so = 0, ao = 0, oo = 0;
    int elements = 0, nodes = 0;
};

// MERGSQ: ITYPE in the default file type (2 or 3), out the type chosen;
// PREFIX the default prefix, replaced by the one given. ISTAT kCommandDone,
// or kCommandFailed after the report.
void MERGSQ(int& itype, FixedText& prefix, int& istat);

// The offsets of the selected superelement of the working file (MRGCNT and
// the counts of MERGSQ). 0 or a negative status.
[[nodiscard]] int MRGCNT(MergeOffsets& off);

// A record of NW words put into the selected superelement of the working
// file (WIDE: in double precision). 0 or the failing status.
[[nodiscard]] int merge_put(std::string_view name, const std::vector<double>& rec, int nw, bool wide);

}  // namespace brx::commands
