// What a command writes on a data base, noted record by record as it is
// written, and a way to read the data base apart from the selection the
// command leaves: the two halves of the check that what a command wrote
// holds together before its changes stand (services/references.h).
//
// The written log: from begin_written_log(F) on, every record put on data
// file F by the record routines (PRES73 and PREM73 and their members, the
// runs of puts, PTXT73 through PRES73) is noted by its data group and its
// reference values (for a data group of no reference values: its number in
// the group). A record put into a data group of a saved superelement is
// noted under that superelement; one put into a table the command made is
// held under the table until the table is saved (PSEL73: under the
// superelement saved), and forgotten when the table is given up unsaved
// (its records are then no part of the file).
//
// What holds:
//  - the log costs what the command writes: a record is one step of an
//    append, and records written one after another (by reference values
//    that follow on, the last one counting up) are noted as one run, so
//    that a READ of a million elements notes a handful of runs;
//  - a record written twice (a record that grows piece after piece, a
//    record put and then extended) is noted once where its notes meet;
//  - nothing of the log reaches a file; take_written_log ends it, and so
//    does begin_written_log of another command (and reset_resultdata).
//
// apart_from_selection(BODY): BODY runs with no results file current and
// an empty directory of data groups; it may declare the data base as input
// (SRES73), select its superelements (CSEL73) and read their records
// (GRES73, GREC73, SFIR73, GNRC73), but writes nothing. Afterwards the
// files, the current input and output, the selected superelement, the
// directory with its walk positions and every look-up the routines keep are
// as they were before BODY; what BODY selected is forgotten without a write
// (its tables are all on the file: a saved superelement holds no table in a
// work array).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "datastore/word.h"

namespace brx {

// Records of one data group put one after another: reference values FIRST
// with the last of the group's NREF values counting up COUNT times (NREF 0:
// the records' numbers in the group).
struct WrittenRun {
    std::array<char, 8> name{};  // blank-padded
    int nref = 0;
    std::array<int, 3> first{};
    int count = 0;
    std::string_view data_type() const;  // the name without its blanks
    // The reference values of record K of the run (0 .. COUNT - 1).
    std::array<int, 3> refs(int k) const;
};

struct WrittenLog {
    Word file = 0;
    // By the superelement they were saved under.
    std::map<int, std::vector<WrittenRun>> saved;
    long long records = 0;  // records noted, a record written twice counted twice
    bool empty() const { return saved.empty(); }
};

// Note what is written on data file FILE from now on (a log begun before
// is dropped).
void begin_written_log(Word file);
// End the log: what it noted under saved superelements.
[[nodiscard]] WrittenLog take_written_log();

// Run BODY apart from the selection (see above).
void apart_from_selection(const std::function<void()>& body);

}  // namespace brx
