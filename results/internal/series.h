// What CREATE SERIES and the RUVI and hydrodynamic interfaces share: the
// result cases of a domain sorted by attribute value, attribute lookups in
// RDRESREF records, the external and internal numbers of elements and nodes,
// and the creation of a new interface file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "results/internal/oldres.h"
#include "services/services.h"

namespace brx::results {

// The number and value of the first attribute of KIND in an RDRESREF record
// (number 0 and value 0 when there is none).
int attribute_of(const oldres::Record& rec, int kind, float& value);

// The result cases of the selected superelement that carry an attribute of
// KIND, sorted by its value ascending; cases whose values differ by less
// than a millionth of the range keep the order of their internal numbers.
std::vector<int> SRTRES(int kind);

// The external numbers of the records of a data group (GELMNT1, GNODE) with
// their internal numbers, sorted by external number, in two work arrays of
// the data store that live as long as the list; searched with BFINDN.
class NumberList {
public:
    NumberList() = default;
    NumberList(const NumberList&) = delete;
    NumberList& operator=(const NumberList&) = delete;
    NumberList(NumberList&& other) noexcept { *this = std::move(other); }
    NumberList& operator=(NumberList&& other) noexcept;
    ~NumberList() { release(); }
    [[nodiscard]] bool empty() const { return n_ == 0; }
    // The lowest external number (0 for an empty list).
    [[nodiscard]] int lowest() const { return lowest_; }
    // The internal number of EXTERNAL when it stands exactly once, else 0.
    [[nodiscard]] int internal(int external) const;

private:
    friend NumberList EXTNUM(std::string_view name);
    void release();
    int keys_ = 0, vals_ = 0, n_ = 0, lowest_ = 0;
};
// The list of the records of NAME; empty when NAME has none, or after the
// report of a work array that could not be had or written.
NumberList EXTNUM(std::string_view name);

// A new interface file as the output of the result data routines.
struct NewInterfaceFile {
    bool direct = false;    // a direct-access file (file 2 of the data store)
    int unit = 0;           // the write unit, or 2
    std::string file;       // its full name
    bool replaced = false;  // a file of the name was there (kept as .bak)
};
// The type menu, prefix and name of a new KIN, KIF or KIU file, opened as
// the output of the result data routines (the working file the input); false
// on an abort or a failed open (reported).
[[nodiscard]] bool open_new_interface_file(CommandLoopState& s, NewInterfaceFile& out);
// A direct-access output that was not completed closed and removed, the file
// it was to replace put back; a sequential one is left to its caller.
void drop_new_interface_file(const NewInterfaceFile& f);

// The lines of one RUVI record: NAME and NUMBERS in (A8, 1P, 4E16.8,
// n(/, 8X, 4E16.8)).
std::vector<std::string> ruvi_lines(std::string_view name, std::span<const double> numbers);

// The sort key of a wave direction (radians) in the order of the RUVI and
// hydrodynamic interfaces: tenths of a degree plus 18000, a direction below
// -180 degrees first brought into the turn above -180 (so no key is below
// 0); keys beyond the range of an int are held at its largest.
long long direction_key(double radians);

// CREATE SERIES.
// The superelement a CREATE works on, asked by its key in the listing of
// the working file's superelements: its reference, or -1 on an abort.
// EMPTY_MESSAGE is asked again with when the chosen one holds no results.
[[nodiscard]] int ask_superelement(std::string_view empty_message);

[[nodiscard]] int CRSERI(CommandLoopState& s);
// CREATE RUVI-INTERFACE (MODE 1) and HYDRODYNAMIC-INTERFACE (MODE 2).
[[nodiscard]] int CRGRIF(int mode, CommandLoopState& s);

}  // namespace brx::results
