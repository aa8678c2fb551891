/*
 * Parses command-line elements, argument lines and sections of an argument file into one store of
 * named values, and answers queries on it. ParseCmdLine drives the work: it stores the executable
 * name, sends the remaining elements through ParseArgv and then lets ReadArgFile feed lines to
 * ParseArgLine. Both parsers hand named values to set_arg_by_name, which checks known names
 * against kTable before store_arg_value writes the entry. The store, echo level, printer and kept
 * messages live in the shared cmdline_state(), so the order of calls matters: the argument file
 * can be found only after its name has been stored.
 */
#include "base/cmdline.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>

#include "base/internal/routines.h"
#include "base/internal/state.h"
#include "base/text.h"

namespace brx {
namespace {

using namespace std::string_view_literals;

// In the keyword lists the order carries meaning: a matched word is stored with its position from
// 0 as the integer value, and the NO-form of a negatable keyword row stores the first word. HEADER
// and ARGINFO therefore need NONE in front.
constexpr std::array kwHeader = {"NONE"sv, "SHORT"sv};
constexpr std::array kwStatus = {"OLD"sv, "NEW"sv, "UNKNOWN"sv};
constexpr std::array kwInterface = {"LINE"sv, "WINDOWS"sv, "PICK"sv, "COMMAND"sv};
constexpr std::array kwDisplay = {"3279"sv,        "APOLLO"sv,        "CDC-721"sv,         "DUMMY"sv,
                                  "EGA"sv,         "SVGA-600x800"sv,  "SVGA-1024x768"sv,   "TDV-2200"sv,
                                  "TPAZ-MONO"sv,   "TPAZ-COLOUR"sv,   "TX4014-15-16-54"sv, "TX4105"sv,
                                  "TX4107-09-13-15"sv, "VT125"sv,     "VT240"sv,           "VT340"sv,
                                  "VGA"sv,         "WESTWARD-3219"sv, "WESTWARD-3220"sv,   "X-WINDOW"sv};
constexpr std::array kwOnOff = {"ON"sv, "OFF"sv};
constexpr std::array kwPlotColour = {"ON"sv, "OFF"sv, "GREYSCALE"sv};
constexpr std::array kwPlotFormat = {"CGM-BINARY"sv, "HPGL-2"sv,     "HPGL-7470"sv,     "HPGL-7550"sv,
                                     "LN03-PLUS"sv,  "POSTSCRIPT"sv, "KARVO-NEUTRAL"sv, "WINDOWS-PRINTER"sv};
constexpr std::array kwPageSize = {"A0"sv, "A1"sv, "A2"sv, "A3"sv, "A4"sv, "A5"sv};
constexpr std::array kwOrientation = {"PORTRAIT"sv, "LANDSCAPE"sv};
// The positions here become the echo level: NONE 0 prints no messages, ERROR 1 prints them, ALL 2
// also prints each value as it is stored. Reordering the words would change what the echo tests
// mean.
constexpr std::array kwArginfo = {"NONE"sv, "ERROR"sv, "ALL"sv};
constexpr std::array kwFormfeed = {"ASCII"sv, "FORTRAN"sv};

// The row order is fixed by kArginfoRow and kInterfaceRow, which address rows by number. The four
// fields are the name, the value type, whether a NO-form exists, and the allowed words of a
// keyword row.
const std::array<KnownArg, 34> kTable = {{
    {"EXECUTABLE", kArgFile, false, {}},
    {"HEADER", kArgKeyword, true, kwHeader},
    {"PREFIX", kArgFile, false, {}},
    {"NAME", kArgFile, false, {}},
    {"STATUS", kArgKeyword, false, kwStatus},
    {"ARGFILE", kArgFile, true, {}},
    {"INTERFACE", kArgKeyword, false, kwInterface},
    {"COMPANY-NAME", kArgText, true, {}},
    {"DISPLAY-DEVICE", kArgKeyword, false, kwDisplay},
    {"DISPLAY-COLOUR", kArgKeyword, false, kwOnOff},
    {"PLOT-COLOUR", kArgKeyword, false, kwPlotColour},
    {"PLOT-FORMAT", kArgKeyword, false, kwPlotFormat},
    {"PLOT-PAGE-SIZE", kArgKeyword, false, kwPageSize},
    {"PLOT-ORIENTATION", kArgKeyword, false, kwOrientation},
    {"READ-SUPERELEMENT", kArgInteger, true, {}},
    {"WRITE-SUPERELEMENT", kArgInteger, true, {}},
    {"COMMAND-FILE", kArgFile, true, {}},
    {"FORCED-EXIT", kArgOnOff, true, {}},
    {"MENUFILE", kArgFile, true, {}},
    {"HELPFILE", kArgFile, true, {}},
    {"ARGINFO", kArgKeyword, true, kwArginfo},
    {"STRUCTURE-TYPE", kArgText, false, {}},
    {"EYEDIR-X", kArgReal, false, {}},
    {"EYEDIR-Y", kArgReal, false, {}},
    {"EYEDIR-Z", kArgReal, false, {}},
    {"PROGRAM", kArgText, true, {}},
    {"VERSION", kArgText, true, {}},
    {"MODE", kArgText, true, {}},
    {"PARENT-NETADDR", kArgInteger, false, {}},
    {"PARENT-NODE", kArgText, false, {}},
    {"NETDEBUG", kArgOnOff, true, {}},
    {"WINDOW-SIZE", kArgInteger, false, {}},
    {"PRINT-FORMFEED", kArgKeyword, false, kwFormfeed},
    {"INPUT-FILE", kArgFile, true, {}},
}};

// Counted from 0 in kTable; inserting or removing a row above ARGINFO or INTERFACE means changing
// these two numbers as well.
constexpr int kArginfoRow = 20;
constexpr int kInterfaceRow = 6;
// Measured on the raw line with its leading blanks but without the line end; 255 characters still
// pass, 256 do not.
constexpr std::size_t kArgFileLineMax = 255;
// Names the program reads beyond the table; on the command line an element
// /NAME=value with one of them is a named argument too.
constexpr std::array kFurtherNames = {"RUN-MODE"sv, "COMMAND"sv, "HWND"sv, "HINST"sv};

// With no printer set the text is dropped; messages are still kept, because message() stores them
// separately.
void out(std::string_view text) {
    auto& s = cmdline_state();
    if (s.print) s.print(text);
}

// One parse message: printed as "Cmd.Line: " + text when the echo level is
// above NONE, and kept for cmdline_refusals. Every message counts one error
// for the caller.
void message(const std::string& text) {
    auto& s = cmdline_state();
    if (s.echo > 0) out("Cmd.Line: " + text);
    // Trailing blanks and line ends are cut from the kept copy only, so "Missing value after
    // /NAME= \n" is printed whole but kept as "Missing value after /NAME=".
    std::string_view said = text;
    while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.remove_suffix(1);
    s.refusals.emplace_back(said);
}



bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The matching list: the 34 names, then "NO" + name of each negatable row.
struct NameList {
    // The four vectors run in parallel: one index gives the name, its view, its row in kTable and
    // whether it is the NO-form.
    std::vector<std::string> names;
    std::vector<std::string_view> views;  // of names, for the lookup
    std::vector<int> row;
    std::vector<bool> negated;
};

// Built once, on first use. Indexes 0 to 33 equal the table rows; the NO-forms follow in row
// order, so index 34 is NOHEADER, which leads back to row 1 with negated true.
const NameList& name_list() {
    static const NameList list = [] {
        NameList l;
        for (std::size_t i = 0; i < kTable.size(); ++i) {
            l.names.emplace_back(kTable[i].name);
            l.row.push_back(static_cast<int>(i));
            l.negated.push_back(false);
        }
        for (std::size_t i = 0; i < kTable.size(); ++i) {
            if (!kTable[i].negatable) continue;
            l.names.push_back("NO" + std::string(kTable[i].name));
            l.row.push_back(static_cast<int>(i));
            l.negated.push_back(true);
        }
        // The views are taken only when names has reached its final size, since growing the vector
        // moves the strings and would leave views dangling. Returning the list by move keeps them
        // valid, as the vector's elements stay where they are; a copied NameList would still view
        // the strings of the original.
        l.views.assign(l.names.begin(), l.names.end());
        return l;
    }();
    return list;
}

// -1 ambiguous, -2 none, else the index into name_list().
int find_known(std::string_view name) {
    return KeyLookup(name_list().views, name);
}

// Entry matching NAME among the stored ones: its index, -1 ambiguous, -2 none.
int find_entry(std::string_view name) {
    const auto& e = cmdline_state().entries;
    // The list is rebuilt for each query because entries can be added between calls; its order is
    // that of the store, so the result indexes entries directly.
    std::vector<std::string_view> names;
    names.reserve(e.size());
    for (const auto& a : e) names.emplace_back(a.name);
    return KeyLookup(names, name);
}

// Stores one value; the entry's position from 1, 0 when an existing value
// is kept (argument file), kArgStoreFull when the store is full.
int store_arg_value(int type, int ival, double rval, std::string_view name, std::optional<std::string> value,
                    int& errors) {
    auto& s = cmdline_state();
    // Only the full name, without regard to case, finds an existing entry here, whereas the query
    // routines go through KeyLookup. A shortened spelling of an unlisted name thus makes an entry
    // of its own.
    auto it = std::find_if(s.entries.begin(), s.entries.end(),
                           [&](const ArgEntry& a) { return StrEqualNoCase(a.name, name); });
    if (it == s.entries.end()) {
        if (s.entries.size() >= static_cast<std::size_t>(kMaxArguments)) {
            message("Too many command line arguments. Max " + std::to_string(kMaxArguments) + " allowed.\n");
            ++errors;
            return kArgStoreFull;
        }
        s.entries.push_back(ArgEntry{std::string(name), std::nullopt, type, 0, 0.0});
        // push_back may have moved the entries, so the iterator is taken anew before the fields
        // are filled in.
        it = s.entries.end() - 1;
    } else if (!s.replace) {
        return 0;
    }
    it->value = std::move(value);
    it->type = type;
    it->ival = ival;
    it->rval = rval;
    // The number of the command-line element being parsed, from 1; it is 0 for values stored after
    // ParseArgv has finished, such as those of the argument file.
    it->element = s.element;
    if (s.echo == 2) out("     /" + it->name + " = " + (it->value ? *it->value : "(Not specified)") + "\n");
    return static_cast<int>(it - s.entries.begin()) + 1;
}

// Stores a value of the table's row INDEX (NEGATED for its NO-form).
void set_known_arg(int index, bool negated, std::optional<std::string> value, int& errors) {
    if (index < 0 || index >= static_cast<int>(kTable.size())) {
        message("SetKnownArg called with illegal index: " + std::to_string(index) + "\n");
        ++errors;
        return;
    }
    // From here a refused value returns before anything is stored, so an earlier value of the same
    // argument survives a bad later one.
    const KnownArg& row = kTable[static_cast<std::size_t>(index)];
    const std::string name(row.name);
    auto refuse = [&](const std::string& text) {
        message(text);
        ++errors;
    };
    if (row.type == kArgOnOff && !negated && value) {
        // A value NO or OFF switches the argument off; ON and YES say what
        // the bare name says; anything else is ignored with a note.
        const std::string_view v = *value;
        if (StrEqualNoCase(v, "NO") || StrEqualNoCase(v, "OFF")) {
            negated = true;
        } else if (!StrEqualNoCase(v, "ON") && !StrEqualNoCase(v, "YES")) {
            // This is a note without an error: /NETDEBUG=MAYBE goes on and is stored as ON, just
            // like the bare /NETDEBUG.
            message("Value of /" + name + " ignored: " + *value + "\n");
        }
    }
    if (negated && !row.negatable) return refuse("Negation (/NO" + name + ") of /" + name + " is not allowed.\n");

    int ival = 0;
    double rval = 0.0;
    std::optional<std::string> text;
    switch (row.type) {
        case kArgOnOff:
            text = negated ? "OFF" : "ON";
            ival = negated ? 0 : 1;
            break;
        case kArgKeyword:
            if (negated) {
                // Any value written after a NO-form is disregarded; /NOARGINFO=ALL stores NONE
                // with position 0.
                text = std::string(row.keywords[0]);
                ival = 0;
                break;
            }
            if (!value) return refuse("/" + name + " must have a value.\n");
            {
                const int k = KeyLookup(row.keywords, std::string_view(*value));
                if (k == kKeyAmbiguous) return;  // ambiguous keyword: dropped without a message
                if (k >= 0) {
                    // The list's own spelling is stored instead of the caller's, so later readers
                    // can compare against one form.
                    text = std::string(row.keywords[static_cast<std::size_t>(k)]);
                    ival = k;
                } else {
                    // A word outside the list is not refused: the text is kept as given and
                    // position -1 marks it as unlisted.
                    text = std::move(value);
                    ival = -1;
                }
            }
            break;
        case kArgFile:
        case kArgText:
            // Without a value, or in the NO-form, the entry exists but holds no text: IsArgGiven
            // then answers 1 while GetArgValue reports kArgNotGiven.
            if (!negated) text = std::move(value);
            break;
        case kArgInteger:
            // The NO-form stores 0 without a text, so GetArgInt reports it as given with value 0
            // while GetArgValue reports kArgNotGiven.
            if (negated) break;
            if (!value) return refuse("/" + name + " must have an integer value.\n");
            if (!arg_text_to_int(*value, ival))
                return refuse("/" + name + "(=" + *value + ") must have an integer value.\n");
            text = std::move(value);
            break;
        case kArgReal:
            if (negated) break;
            if (!value) return refuse("/" + name + " must have a numerical value.\n");
            if (!arg_text_to_double(*value, rval))
                return refuse("/" + name + "(=" + *value + ") must have a numerical value.\n");
            text = std::move(value);
            break;
        default:
            return refuse("Illegal argument type for: /" + name + "\n");
    }
    // The echo level follows ARGINFO only once the value has really been stored. When the argument
    // file meets an ARGINFO that is already stored, the result is 0 and the level stays as it was.
    if (store_arg_value(row.type, ival, rval, name, std::move(text), errors) > 0 && index == kArginfoRow)
        cmdline_state().echo = ival;
}

// Stores VALUE under NAME: a known name (or its NO-form) through its row,
// an ambiguous one refused, any other name as a text argument.
void set_arg_by_name(std::optional<std::string> value, std::string_view name, int& errors) {
    if (name.empty()) return;
    const int k = find_known(name);
    if (k == kKeyAmbiguous) {
        message("Ambiguous match: /" + std::string(name) + " has been ignored.\n");
        ++errors;
        return;
    }
    if (k >= 0) {
        const auto& l = name_list();
        set_known_arg(l.row[static_cast<std::size_t>(k)], l.negated[static_cast<std::size_t>(k)], std::move(value),
                      errors);
        return;
    }
    // Unlisted names are stored as written and without any check of the value; a bare name gets an
    // entry with no text.
    store_arg_value(kArgText, 0, 0.0, name, std::move(value), errors);
}

// Names the first three unnamed values ARG1 to ARG3. The count is kept in the shared state, so it
// runs on across elements and lines; from the fourth value on nothing is stored and no error is
// counted.
void positional(std::string value, int& errors) {
    auto& s = cmdline_state();
    if (s.positional < 3) {
        ++s.positional;
        store_arg_value(kArgText, 0, 0.0, "ARG" + std::to_string(s.positional), std::move(value), errors);
    }
}

// -L or -LINE at the start of TOKEN: true when it was one (handled).
bool line_switch(std::string_view token, int& errors) {
    if (!StrPrefixNoCase(token, "-L", 2)) return false;
    // The longer form is tried first so that the message quotes what was recognised: -LINEAR gives
    // "-LINE must stand by itself.", while -LOG gives "-L must stand by itself." Both count as
    // handled and do not become positional values.
    const std::size_t n = StrPrefixNoCase(token, "-LINE", 5) ? 5 : 2;
    if (token.size() == n) {
        set_known_arg(kInterfaceRow, false, std::string("LINE"), errors);
    } else {
        message(std::string(token.substr(0, n)) + " must stand by itself.\n");
        ++errors;
    }
    return true;
}

// True when NAME (the name part of a command-line element) is one the
// element may carry as a named argument.
bool names_an_argument(std::string_view name) {
    if (name.empty()) return false;
    // An ambiguous name also counts as a name, so that set_arg_by_name can refuse it with a
    // message instead of the element passing as a positional value.
    if (find_known(name) != kKeyNotFound) return true;
    return std::any_of(kFurtherNames.begin(), kFurtherNames.end(), [&](std::string_view f) { return StrEqualNoCase(f, name); });
}

// Takes one element exactly as the shell delivered it: everything after the first = is the value,
// including blanks, quotes and further = signs. An element with a slash whose name part matches
// nothing, as a path may be, is kept whole as a positional value.
int parse_element(std::string_view el) {
    int errors = 0;
    if (line_switch(el, errors)) return errors;
    if (!el.empty() && el[0] == '/') {
        const std::size_t eq = el.find('=');
        const std::string_view name = el.substr(1, eq == std::string_view::npos ? el.npos : eq - 1);
        if (names_an_argument(name)) {
            std::optional<std::string> value;
            if (eq != std::string_view::npos) {
                const std::string_view v = el.substr(eq + 1);
                if (v.find_first_not_of(" \t") == std::string_view::npos) {
                    message("Missing value after /" + std::string(name) + "= \n");
                    return errors + 1;
                }
                value = std::string(v);
            }
            set_arg_by_name(std::move(value), name, errors);
            return errors;
        }
    }
    positional(std::string(el), errors);
    return errors;
}

// The summary goes through message(), so it also joins the kept refusals, after the single
// messages it counts. With no errors nothing is written.
void report_error_count(int errors) {
    if (errors == 1)
        message("1 error in parsing of command line arguments.\n");
    else if (errors > 1)
        message(std::to_string(errors) + " errors in parsing of command line arguments.\n");
}

// Exact reading of a decimal number text: sign, digits with an optional
// point, optional exponent (E, e, D or d). Leading and trailing white space
// is not allowed in front; trailing white space is.
struct Decimal {
    bool negative = false;
    std::string digits;  // all mantissa digits
    long point = 0;      // digits before the point, exponent applied
};

// Splits the text into mantissa digits and the position of the decimal point, without rounding.
// For "1.5E2" the digits are "15", one digit stands before the point and the exponent adds 2, so
// point is 3 and the number reads 150. Anything left over after the number makes the reading fail.
std::optional<Decimal> read_decimal(std::string_view s) {
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    if (s.empty() || std::string_view("0123456789.+-").find(s[0]) == std::string_view::npos) return std::nullopt;
    Decimal d;
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') d.negative = s[i++] == '-';
    long before = 0;
    bool point = false, any = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            d.digits += c;
            any = true;
            if (!point) ++before;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any) return std::nullopt;
    long exp = 0;
    if (i < s.size()) {
        if (std::string_view("EeDd").find(s[i]) == std::string_view::npos) return std::nullopt;
        ++i;
        bool eneg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
        if (i >= s.size()) return std::nullopt;
        for (; i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            // Growth stops once the exponent reaches 100000, which keeps it below 1000000 and free
            // of overflow however many digits follow; the rest are still checked to be digits.
            if (exp < 100000) exp = exp * 10 + (s[i] - '0');
        }
        if (eneg) exp = -exp;
    }
    d.point = before + exp;
    return d;
}

}  // namespace

// Accepts any spelling of a whole number: "12.00" and "1.5E2" pass, "12.5" fails. On failure value
// is left untouched.
bool arg_text_to_int(std::string_view s, int& value) {
    const auto d = read_decimal(s);
    if (!d) return false;
    // Whole: every digit behind the point is 0.
    const long n = static_cast<long>(d->digits.size());
    // The start is held at 0 because a negative exponent can move the point in front of all
    // digits: "5E-3" has point -2, and its 5 then counts as a fraction.
    for (long k = std::max(0L, d->point); k < n; ++k)
        if (d->digits[static_cast<std::size_t>(k)] != '0') return false;
    long long v = 0;
    for (long k = 0; k < d->point; ++k) {
        // Places beyond the written digits count as 0: "15E2" has two digits and point 4, so v
        // runs 1, 15, 150, 1500.
        const int digit = k < n ? d->digits[static_cast<std::size_t>(k)] - '0' : 0;
        v = v * 10 + digit;
        // Tested after each digit, so v cannot overflow and a huge exponent on a nonzero number
        // ends the loop early. The largest magnitude accepted is 2147483646, with either sign.
        if (v >= 2147483647LL) return false;
    }
    value = static_cast<int>(d->negative ? -v : v);
    return true;
}

bool arg_text_to_double(std::string_view s, double& value) { return StrToDouble(s, value) == 1; }

std::span<const KnownArg> known_arguments() { return kTable; }

// The span looks straight into the store; storing another argument may move the entries and
// invalidate it.
std::span<const ArgEntry> stored_arguments() { return cmdline_state().entries; }

int ParseArgv(std::span<const std::string> args) {
    int errors = 0;
    auto& s = cmdline_state();
    for (const auto& a : args) {
        ++s.element;
        errors += parse_element(a);
    }
    s.element = 0;
    return errors;
}

// Splits a line itself, unlike ParseArgv: blanks separate arguments, may surround the =, and
// quotes hold a value with blanks together. Each name after a slash is accepted, listed or not.
// Returns the number of errors, or kArgEmptyLine for a blank line.
int ParseArgLine(std::string_view line) {
    int errors = 0;
    std::size_t i = 0;
    auto skip_space = [&] {
        while (i < line.size() && is_space(line[i])) ++i;
    };
    skip_space();
    if (i >= line.size()) return kArgEmptyLine;
    while (i < line.size()) {
        const std::size_t start = i;
        if (line[i] != '/') {
            while (i < line.size() && !is_space(line[i])) ++i;
            const std::string_view token = line.substr(start, i - start);
            if (!line_switch(token, errors)) positional(std::string(token), errors);
            skip_space();
            continue;
        }
        ++i;
        // A slash ends the name too, so /NETDEBUG/FORCED-EXIT is read as two arguments.
        const std::size_t nb = i;
        while (i < line.size() && !is_space(line[i]) && line[i] != '=' && line[i] != '/') ++i;
        const std::string name(line.substr(nb, i - nb));
        if (name.empty()) {
            message("Missing command line argument after / \n");
            ++errors;
            skip_space();
            continue;
        }
        // Looks past the blanks with a separate index, since only a following = makes the next
        // word a value: in "/NETDEBUG data" the word data stays a positional value.
        std::size_t k = i;
        while (k < line.size() && is_space(line[k])) ++k;
        std::optional<std::string> value;
        if (k < line.size() && line[k] == '=') {
            i = k + 1;
            skip_space();
            if (i >= line.size()) {
                message("Missing value after /" + name + "= \n");
                return errors + 1;
            }
            const char q = line[i];
            if (q == '\'' || q == '"') {
                const std::size_t e = line.find(q, i + 1);
                // A missing closing quote lets the value run to the end of the line. Quotes also
                // allow an empty value, which is stored as an empty text and not as no value.
                value = std::string(line.substr(i + 1, e == std::string_view::npos ? line.npos : e - i - 1));
                i = e == std::string_view::npos ? line.size() : e + 1;
            } else {
                const std::size_t vb = i;
                while (i < line.size() && !is_space(line[i])) ++i;
                value = std::string(line.substr(vb, i - vb));
            }
        }
        set_arg_by_name(std::move(value), name, errors);
        skip_space();
    }
    return errors;
}

// Reads only the sections headed by the program's name or the one common to all programs; lines
// before the first heading are skipped. Returns the error count, or kArgNoFile when no file is
// named or it cannot be opened.
int ReadArgFile(std::string_view program) {
    int status = 0;
    const auto path = GetArgValue("ARGFILE", status);
    if (!path) return kArgNoFile;
    auto& s = cmdline_state();
    std::ifstream in(*path);
    if (!in) {
        if (s.echo == 2) out("Arg. file : " + *path + " not found\n");
        return kArgNoFile;
    }
    if (s.echo == 2) out("Reading arg. file: " + *path + "\n");
    // While this is off, store_arg_value keeps what is already stored. The command line therefore
    // wins over the file, and the first of two settings in the file wins over the second.
    s.replace = false;
    int errors = 0;
    bool reading = false;
    for (std::string raw; std::getline(in, raw);) {
        // getline leaves the carriage return of a file with CR LF line ends, which would otherwise
        // count towards the length.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::size_t fb = raw.find_first_not_of(" \t");
        if (fb == std::string::npos) continue;
        const std::string_view line = std::string_view(raw).substr(fb);
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            const std::string_view sect = line.substr(1, close == std::string_view::npos ? line.npos : close - 1);
            // Each heading decides anew, so an unknown section switches reading off again. A
            // heading without the closing bracket is taken to the end of the line, and a name
            // containing blanks never matches.
            reading = sect.find_first_of(" \t") == std::string_view::npos &&
                      ((!program.empty() && StrEqualNoCase(sect, program)) || StrEqualNoCase(sect, "KARVO"));
            continue;
        }
        if (!reading) continue;
        if (raw.size() > kArgFileLineMax) {
            if (s.echo > 0) out("Cannot interpret: " + std::string(line) + "\n");
            ++errors;
            continue;
        }
        // The slash is optional in the file: NETDEBUG=ON and /NETDEBUG=ON are read alike.
        const std::string text = line[0] == '/' ? std::string(line) : "/" + std::string(line);
        const int e = ParseArgLine(text);
        if (e > 0) {
            if (s.echo > 0) out("Cannot interpret: " + std::string(line) + "\n");
            errors += e;
        }
    }
    // Must be restored, or later calls could no longer change a stored value.
    s.replace = true;
    return errors;
}

int ParseCmdLine(std::string_view program, std::span<const std::string> argv) {
    auto& s = cmdline_state();
    // The kept line starts with a blank and gets another before each element, so prog /X is kept
    // with two leading blanks.
    s.whole_line = " ";
    for (const auto& a : argv) s.whole_line += " " + a;
    int errors = 0;
    if (!argv.empty()) set_arg_by_name(argv[0], "EXECUTABLE", errors);
    errors += ParseArgv(argv.size() > 1 ? argv.subspan(1) : std::span<const std::string>{});
    // Called before the file is read, so the printed summary covers the command line alone, while
    // the returned count includes the file's errors.
    report_error_count(errors);
    if (!program.empty()) {
        const int fe = ReadArgFile(program);
        if (fe > 0) errors += fe;
    }
    return errors;
}

int ParseCmdLine(std::string_view program, int argc, const char* const* argv) {
    std::vector<std::string> args;
    // A null pointer in argv becomes an empty element, which keeps the numbering of the elements
    // after it.
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return ParseCmdLine(program, args);
}

// Asks only whether an entry matches, with or without a value; an ambiguous name answers 0.
int IsArgGiven(std::string_view name) { return find_entry(name) >= 0 ? 1 : 0; }

std::optional<std::string> GetArgValue(std::string_view name, int& status) {
    const int k = find_entry(name);
    if (k == kKeyAmbiguous) {
        status = kArgAmbiguous;
        return std::nullopt;
    }
    if (k < 0) {
        status = kArgNotGiven;
        return std::nullopt;
    }
    const ArgEntry& e = cmdline_state().entries[static_cast<std::size_t>(k)];
    status = e.value ? kArgGiven : kArgNotGiven;
    return e.value;
}

// An integer entry gives its stored number even without a text; for other types the text is
// converted. A keyword's position is not used, so asking for ARGINFO stored as ALL yields
// kArgNotInteger.
int GetArgInt(std::string_view name, int& status) {
    const int k = find_entry(name);
    if (k == kKeyAmbiguous) {
        status = kArgAmbiguous;
        return 0;
    }
    if (k < 0) {
        status = kArgNotGiven;
        return 0;
    }
    const ArgEntry& e = cmdline_state().entries[static_cast<std::size_t>(k)];
    if (e.type == kArgInteger) {
        status = kArgGiven;
        return e.ival;
    }
    if (!e.value) {
        status = kArgNotGiven;
        return 0;
    }
    int v = 0;
    if (!arg_text_to_int(*e.value, v)) {
        status = kArgNotInteger;
        return 0;
    }
    status = kArgGiven;
    return v;
}

// Stores the number without a text and without consulting kTable. GetArgInt finds it, but
// GetArgValue reports kArgNotGiven.
int SetArgInt(std::string_view name, int ival) {
    int errors = 0;
    return store_arg_value(kArgInteger, ival, 0.0, name, std::nullopt, errors);
}

std::string GetCmdLine() { return cmdline_state().whole_line; }

void ARGVAL(std::string_view name, FixedText& value, int& istat) {
    // Blanked first so that the caller gets no stale text when the argument is missing or
    // ambiguous.
    value.blank();
    const auto v = GetArgValue(trim_right(name), istat);
    if (!v) return;
    value = *v;
    // A text that does not fit is reported as kArgTruncated in place of kArgGiven.
    if (!value.fits(*v)) istat = kArgTruncated;
}

void ARGINT(std::string_view name, int& ival, int& istat) { ival = GetArgInt(trim_right(name), istat); }

void ARGLIN(FixedText& line) { line = cmdline_state().whole_line; }

std::span<const std::string> cmdline_refusals() { return cmdline_state().refusals; }

void print_to_stdout(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushed at once, so messages appear in step with other output and are not lost in the buffer
    // if the program stops abruptly.
    std::fflush(stdout);
}

void set_cmdline_printer(std::function<void(std::string_view)> printer) {
    cmdline_state().print = std::move(printer);
}

}  // namespace brx
