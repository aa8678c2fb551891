// What a command writes on a data base, handed as it is put to a ledger
// the libraries above keep (services/references.h: the check that what a
// command wrote holds together before its changes stand), and a way to
// read the data base apart from the selection the command leaves.
//
// The written log: from begin_written_log(F, LEDGER) on, every record put on
// data file F by the record routines (PRES73 and PREM73 and their members,
// the runs of puts, PTXT73 through PRES73) is handed to LEDGER with its
// words as they are put: a new record whole (or its first piece), words
// put into a record that is there (a further piece, words written over)
// with the record's own words before the put as far as the ledger asks
// for them, a record removed (DREC73) likewise. Each is handed under the
// superelement it belongs to: a record put into a data group of a saved
// superelement under that superelement; one put into a table the command
// made under the table (its directory entry) until the table is saved
// (PSEL73: the ledger is told under which superelement), and the ledger is
// told when such a table is given up unsaved (its records are then no part
// of the file).
//
// What holds:
//  - the log costs what the command writes: a put hands the words it
//    writes, from the caller's own array; the only words the put path reads
//    for the ledger are those of a record about to be written over or
//    removed, as many as the ledger asks for (none for a record it does not
//    keep an account of, or for the next piece of the record it was handed
//    last);
//  - a put that fails hands nothing; nothing of the log reaches a file;
//    end_written_log ends it, and so does begin_written_log of another
//    command (and reset_resultdata).
//
// apart_from_selection(BODY): BODY runs with no results file current and
// an empty directory of data groups; it may declare the data base as input
// (SRES73), select its superelements (CSEL73) and read their records
// (GRES73, GREC73, SFIR73, GNRC73), but writes nothing. Afterwards the
// files, the current input and output, the selected superelement, the
// directory with its walk positions and every look-up the routines keep are
// as they were before BODY; what BODY selected is forgotten without a write
// (its tables are all on the file: a saved superelement holds no table in a
// work array). Nothing is handed to the ledger while BODY runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "datastore/word.h"

namespace brx {

// Where a record belongs: a superelement (above 0), or the table of
// directory entry J not yet saved under one (-J).
using WrittenOwner = int;

// A record put, or words put into one, as the put path hands it on.
struct PutWords {
    std::string_view name;            // the data type, without blanks
    int nref = 0;                     // the reference values of its data group (0: numbered in it)
    std::array<int, 3> refs{};        // the record's reference values (NREF 0: its number)
    int record_type = 0;              // of the data group table (5: one of a chain of one identification)
    int position = 1;                 // the word of the record the first value is
    std::span<const float> singles;   // the values put, in single precision ...
    std::span<const double> doubles;  // ... or in double (the other span empty)
    long long length = 0;             // the record's words after the put
    bool fresh = true;                // a new record; else values put into a record that is there
    std::span<const float> before;    // not fresh: the record's first words before the put, as many as asked for
};

// The ledger the put path hands records to (filled by the services).
class WrittenLedger {
public:
    virtual ~WrittenLedger() = default;
    // How many of the first words of the record of data type NAME with
    // reference values REFS (of OWNER) the put path is to read and hand
    // over before values are put into it at POSITION (a POSITION of 0: the
    // record is about to be removed). 0: none.
    virtual int words_before(WrittenOwner owner, std::string_view name, int nref, const std::array<int, 3>& refs,
                             int position) = 0;
    virtual void put(WrittenOwner owner, const PutWords& words) = 0;
    // Records of data type NAME put whole one after another (a run of puts
    // into a data group of one reference value): record K is WORDS[AT[K]
    // .. AT[K + 1]) from its word 1, its reference value in word REF_WORD.
    virtual void put_run(WrittenOwner owner, std::string_view name, int record_type, std::span<const float> words,
                         std::span<const std::uint32_t> at, int ref_word) = 0;
    // The record is removed (DREC73); BEFORE its first words as asked for.
    virtual void removed(WrittenOwner owner, std::string_view name, int nref, const std::array<int, 3>& refs,
                         std::span<const float> before) = 0;
    // The table of directory entry J is saved under SUPERELEMENT.
    virtual void saved(Word j, int superelement) = 0;
    // The table of entry J is given up unsaved (or the entry taken for another).
    virtual void gone(Word j) = 0;
};

// Hand what is written on data file FILE to LEDGER from now on (a log begun
// before is ended).
void begin_written_log(Word file, WrittenLedger* ledger);
// End the log: nothing more is handed on.
void end_written_log();

// Run BODY apart from the selection (see above).
void apart_from_selection(const std::function<void()>& body);

}  // namespace brx
