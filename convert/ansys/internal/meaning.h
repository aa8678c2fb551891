// The one check of the values READ ANSYS takes against their meanings
// (layout.h: what the values mean). Every reader of a value that has a
// meaning calls it as the value enters (parse.cpp) or, for the real
// constants, whose meaning follows from the elements that take them, as
// the set is first taken by an element (records.cpp).
//
// What holds: a value outside its meaning is said once where it is met
// (severity 2: the line, the command, the item and the value), and the
// caller, told false, stores nothing of it and counts it lost under the
// reason given: the meaning, with the line and the value of the first
// value this READ refused by it (one reason a meaning, however many are
// refused).
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "convert/ansys/layout.h"

namespace brx::ansys {

// The account's reason of each meaning a value of one READ was refused by
// (AnsysState::refusals): the meaning with the first refusal's line and
// value.
using Refusals = std::map<std::string, std::string, std::less<>>;

// Where a value was met: the line of the file (0: none, a value met at
// its use), the command ("MP", "SECDATA"), the item ("MATERIAL 3",
// "SECTION 2"; may be empty), and the refusals of the READ it is of.
struct ValueAt {
    long long line = 0;
    std::string_view command;
    std::string item;
    Refusals& refusals;
};

// Whether V lies in MEANING's range; when not, the refusal is said and
// REASON set.
[[nodiscard]] bool value_holds(const ValueMeaning& meaning, double v, const ValueAt& at, std::string& reason);
// Whether RELATION holds over VALUES (positions from 1) named by NAMES;
// when not, the refusal is said and REASON set.
[[nodiscard]] bool relation_holds(const ValueRelation& relation, std::span<const double> values,
                                  std::span<const ValueMeaning> names, const ValueAt& at, std::string& reason);
// TEXT (no byte of it taken for a field) as the lines of a message,
// broken at blanks into lines of at most 70 columns.
void put_lines(const std::string& text);
// V as a refusal names it: 9 significant digits.
std::string value_text(double v);
// A rule of its own (a component's range, SFEBLOCK's header) that does not
// hold for WHAT (the values as the line gives them): said, REASON set.
void refused(std::string_view meaning, std::string_view what, const ValueAt& at, std::string& reason);

}  // namespace brx::ansys
