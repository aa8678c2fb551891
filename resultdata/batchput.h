// Runs of records of one data group put at once on the direct-access output
// file: the records a copier got from a walk of a data group of one
// reference value, put one after another as PRES73_R would put them, with
// one look-up of the data group and its table for the whole run.
//
// What holds:
//  - a record the run puts is put as PRES73_R(IDGR, NW, record, MAXNW)
//    puts it with status 0: the same area from the same allocation, the
//    same words, the same table slot, the same counts (held back as a run
//    of single puts holds them). The run puts its records in pieces: the
//    areas of a piece taken at once (the allocation account written once
//    for them), then their values, then their slots, so the file's words
//    after a piece are those its single puts leave; only the turns in which
//    the data store's buffers are used and written back differ;
//  - the run takes only records of the plain kind (a table of one
//    reference value on the output file, single precision, record type 1
//    to 4; no traces switched on; a record that fits MAXNW and, in a table
//    on the file, whose reference value lies within the table and above
//    every slot used so far and whose count change needs no write of the
//    header record, in a temporary table (a work array, as the tables of a
//    READ are until they are saved) whose reference value is the one after
//    the highest so far) and stops in front
//    of the first record of another kind, leaving it and the rest to the
//    caller's PRES73_R at its turn: every message and every status other
//    than 0 then comes from PRES73_R where it always came;
//  - a data store transfer that fails while a piece is put (the file full,
//    a write refused) fails as in PRES73_R, reported in its words, with
//    the status of the record whose transfer failed (the first of the
//    piece for its slots or its account); the run stops there. The areas
//    of the records after it are given back unused. Which record a failure
//    that comes with a buffer's write-back hits may differ from a run of
//    single puts (the buffers are used in other turns); a READ that fails
//    so leaves the working file as it was before it anyway.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace brx {

struct PutRunOutcome {
    int put = 0;     // records put with status 0, from the first on
    int status = 0;  // < 0: record PUT failed so (as PRES73_R failed); else
                     // the records from PUT on are left to the caller
};

// Records k = 0 .. AT.size() - 2 of data group IDGR, record k being the
// words WORDS[AT[k] .. AT[k + 1]) (word 1 its count), put in turn as
// PRES73_R with room MAXNW would put them.
[[nodiscard]] PutRunOutcome put_record_run(std::string_view idgr, std::span<const float> words,
                                           std::span<const std::uint32_t> at, int maxnw);

}  // namespace brx
