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

#include "datastore/word.h"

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

// The next records of a data group's walk got at once: what GREC73 would
// hand out call after call from the walk position on, for a copy of every
// record of a data group (the record copier). One look-up of the data
// group, the slots from the walk's run of table slots (read when and as
// GREC73 reads them), the records close together in one transfer.
//
// What holds:
//  - PLAIN: the data group is of the kind a walk run reads (the input file
//    a data base of this byte order, one reference value, single precision,
//    record type 1 to 4, no trace switched on, no data store failure
//    standing); else the run is empty and the caller walks with GREC73;
//  - record k of the run (slot SLOT[k], words WORDS[AT[k] .. AT[k + 1]))
//    is word for word what GREC73 with room MAXNW hands out for it with
//    status 0 (a record's own reference value is not compared, as the walk
//    does not compare it); every slot from the walk position up to END is
//    a record of the run or empty (skipped by the walk);
//  - STOP: the slot after END holds a record GREC73 answers otherwise
//    (destroyed, longer than the room), or one whose transfer could fail;
//    GREC73 takes it next, with the walk at END, and so prints and answers
//    as it always did. A transfer of the table that fails is left failed
//    (the data store's flag set) for that GREC73 to answer, nothing having
//    been handed out before it;
//  - the walk itself is not moved: the caller sets it (set_walk_position)
//    to each record it hands on and to END before it calls GREC73;
//  - nothing is printed but by the data store for a transfer that fails
//    against its word count (a read error of the disk).
struct WalkRun {
    bool plain = false;
    bool stop = false;
    Word group = 0;                 // header index of the data group
    Word end = 0;                   // the last slot the run answers for
    std::vector<Word> slot;         // slot of record k
    std::vector<float> words;       // the records, one after another
    std::vector<std::uint32_t> at;  // record k: words[at[k] .. at[k + 1])
    std::vector<float> area;        // room the reading uses, kept for the next run

    std::size_t records() const { return slot.size(); }
    std::span<const float> record(std::size_t k) const {
        return std::span<const float>(words).subspan(at[k], at[k + 1] - at[k]);
    }
};

// The records after the walk position of data group IDGR (at most
// kRecordRunMost slots), each as GREC73 with room MAXNW would get it.
void get_walk_run(std::string_view idgr, int maxnw, WalkRun& run);
// The walk of RUN's data group at slot S (as GREC73 leaves it after the
// record of slot S).
void set_walk_position(const WalkRun& run, Word s);

// The records that follow on a formatted sequential input file, got at
// once: what GREC73_R with room MAXNW would hand out call after call after
// the record it handed out last (of data group IDGR, with status 0), for a
// copy of a whole file (the record copier).
//
// What holds:
//  - each record appended (its words to WORDS, word 1 its count, its end to
//    AT; AT.back() == WORDS.size() before and after) is word for word what
//    that GREC73_R call would hand out with status 0 and nothing printed;
//  - only counted records of the same data group are taken (the group
//    known, with its table), read from lines already read ahead; the run
//    stops in front of any other record, or one read with another status,
//    a message or a table set up, which is left unread for GREC73_R at its
//    turn, so that every message and status comes where it always came;
//  - the input stands after the last record taken, as after the GREC73_R
//    calls that would have read them; nothing else is changed.
// Returns the records taken (MOST at most; 0 on any other input).
[[nodiscard]] std::size_t get_sequential_run(std::string_view idgr, int maxnw, std::vector<float>& words,
                                             std::vector<std::uint32_t>& at, std::size_t most);

}  // namespace brx
