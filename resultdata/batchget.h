// Runs of records of one data group got at once from the direct-access
// input file: the records of reference values FIRST, FIRST + 1, ... of a
// data group of one reference value, as a writer that goes through a whole
// model asks for them. One look-up of the data group, the run's pointer
// table slots in one transfer, the records in one transfer where they lie
// close together (as records put one after another do), else each record
// with its word count in one transfer where it lies in one sector.
//
// What holds:
//  - a record the run hands out is word for word what GRES73 with the same
//    room would hand out with status 0; every record GRES73 would answer
//    with another status (outside the table, empty, destroyed, longer than
//    the room), and every record of a kind the run does not read (chains of
//    record type 5, double precision, a file of the other byte order, a
//    data group of more reference values, traces switched on), is left to
//    the caller to get with GRES73 itself, at its turn, so that its messages
//    come where they always came;
//  - the run is read when it is asked for and kept by the caller: it sees
//    every put and delete made before the call, none made after (a caller
//    that changes the data group asks again);
//  - nothing is printed and no status is left set, but for a data store
//    transfer that fails (reported by the data store as it fails): the
//    records from there on are left to GRES73, which fails and reports the
//    same way;
//  - the walk position of the data group is left where GRES73 of the run's
//    last record leaves it when that record was got.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace brx {

struct RecordRun {
    int first = 0;                   // reference value of the run's first record
    int count = 0;                   // records in the run
    std::vector<float> words;        // the records got, one after another
    std::vector<std::uint32_t> at;   // record k: words[at[k] .. at[k + 1])
    std::vector<unsigned char> got;  // record k was got (else: get it with GRES73)
    std::vector<float> area;         // room the reading uses, kept for the next run

    bool holds(int ref) const { return ref >= first && ref - first < count; }
    // Record REF was got; its words (word 1 its count).
    bool was_got(int ref) const { return got[static_cast<std::size_t>(ref - first)] != 0; }
    std::span<const float> record(int ref) const {
        const auto k = static_cast<std::size_t>(ref - first);
        return std::span<const float>(words).subspan(at[k], at[k + 1] - at[k]);
    }
};

// The records of reference values FIRST .. FIRST + COUNT - 1 (COUNT at most
// kRecordRunMost) of data group IDGR on the current input file, each read
// as GRES73 with room MAXNW would read it, into RUN.
void get_record_run(std::string_view idgr, int first, int count, int maxnw, RecordRun& run);
inline constexpr int kRecordRunMost = 512;

}  // namespace brx
