// The line writer of the .FEM and .CMB files: one record as lines of a name
// (or 8 blanks) and four values in the form 1PE16.8. The values come in the
// internal units; the caller multiplies by the output factors.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "convert/sacs/internal/model.h"

namespace brx::sacs::detail {

struct Writer {
    Writer(int u, OutputFactors factors) : unit(u), f(std::move(factors)) {}
    int unit = 0;
    OutputFactors f;

    // A record of the values, the last line filled up with zeros.
    void record(std::string_view name, std::span<const double> v) const { lines(name, v, true); }
    void record(std::string_view name, std::initializer_list<double> v) const {
        lines(name, std::span<const double>(v.begin(), v.size()), true);
    }
    // A record whose last line holds only the values that remain.
    void record_unpadded(std::string_view name, std::span<const double> v) const { lines(name, v, false); }
    // The name line of a text record: 8 blanks, TEXT in WIDTH columns, one blank.
    void name_line(std::string_view text, std::size_t width) const;

private:
    void lines(std::string_view name, std::span<const double> v, bool pad) const;
    mutable std::string line_;  // the line in the making
};

}  // namespace brx::sacs::detail
