// The line writer of the .FEM and .CMB files and of the side files (.ROS,
// .USF): one record as lines of a name (or 8 blanks) and four values in the
// form 1PE16.8, or one side-file line of fixed fields. The values come in
// the internal units; the caller multiplies by the output factors.
//
// What holds: nothing is written that the file's reader refuses. A record
// holding a NaN, an infinity or a value beyond single precision (the
// readers of the interface files take 4-byte reals), and a side-file line
// with a field its value does not fit (stars) or a NaN or infinity, is not
// written; the first such refusal is kept, nothing more is written after
// it, and the driver reports it and fails the conversion after the step.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/sacs/internal/model.h"
#include "services/census.h"

namespace brx::sacs::detail {

// What a writer refused: the unit, and the value and where it stood.
struct Refusal {
    int unit = 0;
    std::string value;  // as the field would have held it ("Infinity", "**********")
    std::string where;  // "value 2 of record GCOORD", "line CRNT"
};

struct Writer {
    Writer(int u, OutputFactors factors) : unit(u), f(std::move(factors)) {}
    int unit = 0;
    OutputFactors f;
    // The ledger each record written is handed to (its values as its lines
    // hold them), for the census of the file; none when null.
    FileLedger* ledger = nullptr;

    // A record of the values, the last line filled up with zeros.
    void record(std::string_view name, std::span<const double> v) const { lines(name, v, true); }
    void record(std::string_view name, std::initializer_list<double> v) const {
        lines(name, std::span<const double>(v.begin(), v.size()), true);
    }
    // A record whose last line holds only the values that remain.
    void record_unpadded(std::string_view name, std::span<const double> v) const { lines(name, v, false); }
    // The name line of a text record: 8 blanks, TEXT in WIDTH columns, one blank.
    void name_line(std::string_view text, std::size_t width) const;

    // The fields of a side-file line: Fw.d, 1PEw.d and Iw. An Fw.d value too
    // wide for its decimals is written with fewer (a whole number of an
    // Fw.0 field without its point), as such a field reads it. A value no
    // form fits is noted, and the next side() line is refused for it.
    std::string fixed(double v, int width, int decimals) const;
    std::string expo(double v, int width, int decimals) const;
    std::string integer(long long v, int width) const;
    // A line of the side file on UNIT.
    void side(int unit_of_file, std::string_view line) const;

    bool refused() const { return refusal_.unit != 0; }
    const Refusal& refusal() const { return refusal_; }

private:
    void lines(std::string_view name, std::span<const double> v, bool pad) const;
    std::string checked(std::string field, double v) const;
    mutable std::string line_;       // the line in the making
    mutable std::vector<double> padded_;  // a record's numbers and the zeros of its last line, for the ledger
    mutable std::string bad_field_;  // a side field refused, waiting for its line
    mutable Refusal refusal_;
};

}  // namespace brx::sacs::detail
