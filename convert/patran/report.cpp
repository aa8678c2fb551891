// The converter's error report (PATERR), its program identity store
// (VRPROG), its version texts and its state.
#include <array>
#include <cstdio>
#include <string>

#include "base/message.h"
#include "convert/patran/internal/reader.h"
#include "convert/patran/internal/state.h"
#include "convert/patran/internal/tables.h"
#include "convert/patran/patran.h"
#include "resultdata/dgroups.h"
#include "services/account.h"

namespace brx::patran {

// Holds the single converter state and words the converter's complaints. Each message is built the
// same way: MSGPUT gives a line, MSGFIN and MSGFTX fill its $ fields in order, MSGATX appends text
// as it is, and MSGUSE ends it with a severity. The checks return true in silence, or say what is
// wrong and return false, so a caller only has to act on the result. The state is made at the
// first call of patran_state and lives until the program ends, so VRPROG and the library file
// functions all work on the same object.
PatranState& patran_state() {
    static PatranState state;
    return state;
}

// Assigns a fresh state in place, so references taken earlier stay valid but see default values.
// The library file and the identity stored by VRPROG are part of that state and are reset with it.
void reset_patran() { patran_state() = PatranState{}; }

void say_left_out(int external, int it) {
    MSGPUT("Element number $$$$$$$$ was left out, packet $$ for it is not translated");
    MSGFIN(external);
    MSGFIN(it);
    MSGUSE(1);
}

// Compares the kinds of the two shapes, not the shape numbers, so different shapes of one kind
// still fit.
bool property_fits(int pid, int shape, const ElementList::Element& el) {
    if (shape_kind(shape) == shape_kind(el.shape)) return true;
    MSGPUT("Property $$$$$$$$ of shape $$$$$ is given to element $$$$$$$$,");
    MSGFIN(pid);
    MSGFTX(shape_name(shape));
    MSGFIN(el.external);
    // shape_name pads to five columns; the blanks are stripped so that the colon follows the word
    // directly, as in "QUAD:".
    std::string kind = el.bar ? std::string("BAR") : shape_name(el.shape);
    while (!kind.empty() && kind.back() == ' ') kind.pop_back();
    MSGPUT("which is a");
    MSGATX(1, kind + ": a property of another kind of element");
    MSGUSE(2);
    return false;
}

// Turns a read error into end of file when the card was cut by the file's end, and records the
// stop in the account. Any other status passes through unchanged, so this can wrap every read
// result.
int cut_short(const CutCard& cut, int st) {
    if (st != status::kReadError || !cut.cut) return st;
    MSGPUT("The neutral file ends inside a card: its last line, line $$$$$$$$$$,");
    MSGFIN(cut.line);
    MSGPUT("has no end of line and stops short of the card's fields.");
    MSGUSE(2);
    current_account().stopped("line " + std::to_string(cut.line) + " of the neutral file: the file ends inside a card");
    return status::kEndOfFile;
}

// Right-aligns a number: 12 in width 6 gets four leading blanks. A longer number is kept whole,
// never cut. The width must not be negative, since it is cast to an unsigned size.
std::string wide(long long v, int width) {
    std::string s = std::to_string(v);
    if (s.size() < static_cast<std::size_t>(width)) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

bool load_case_in_range(long long lc) {
    if (lc >= 1 && lc <= kMaxLoadCases) return true;
    MSGPUT(lc < 1 ? "Loadcase number " + wide(lc, 6) + " is negative"
                  : "Loadcase number " + wide(lc, 6) + " is greater than limit of " + wide(kMaxLoadCases, 6));
    MSGUSE(2);
    return false;
}

namespace {

// A message line with each field ("$$$", "$$$.$$", "$$E$$" ...) shown as
// "#": a text that holds no field.
std::string without_fields(std::string_view line) {
    // A field starts at a $, or at a point or one of E, F, G with a $ right after it. In "$$$.$$"
    // the three $ are passed singly, then ".$" as a pair, then the last $, which leaves one "#"
    // for the whole field.
    const auto field_at = [&](std::size_t k) {
        return k < line.size() &&
               (line[k] == '$' || (k + 1 < line.size() && line[k + 1] == '$' &&
                                   (line[k] == '.' || line[k] == 'E' || line[k] == 'F' || line[k] == 'G')));
    };
    std::string out;
    for (std::size_t k = 0; k < line.size();) {
        if (!field_at(k)) {
            out += line[k++];
            continue;
        }
        out += '#';
        while (field_at(k)) k += line[k] == '$' ? 1 : 2;
    }
    return out;
}

}  // namespace

// The kind is itself a message line with $ fields. Put again as it stands, it would ask for values
// nobody fills here, so its fields become "#" first. A kind seen kSaid times or fewer was shown in
// full and gets no line.
void FewOfAKind::say_counts() const {
    for (const auto& [kind, k] : kinds_) {
        if (k.count <= kSaid) continue;
        MSGPUT("$$$$$$$$$$ more messages not shown, of the kind:");
        MSGFIN(k.count - kSaid);
        MSGPUT("  " + without_fields(kind));
        MSGUSE(k.severity);
    }
}

// Names the first refused field among COUNT fields of the card, starting at FROM. The wording
// depends on the cause: out of range, cut by the file's end, or not a number; out of range takes
// precedence.
void say_refused_reals(std::string_view card, int from, int count) {
    bool beyond = false;
    std::string_view f = layout::first_refused_single(card, from, count, beyond);
    // A field the file's end cuts short holds the cut mark from there on.
    const bool cut = layout::cut_in(f);
    // Only what stands before the cut mark came from the file, so the mark and everything after it
    // are dropped before the text is shown.
    if (cut) f = f.substr(0, f.find(layout::kCutMark));
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
    // The field's text is appended, never taken for a message field.
    MSGPUT(beyond ? "The value" : "The field");
    MSGATX(1, beyond ? printable(f) : "'" + printable(f) + "'");
    MSGATX(1, beyond ? "is beyond the range of a 4-byte real"
              : cut  ? "is cut short by the end of the file"
                     : "is not a number");
    MSGUSE(2);
}

// Seven significant digits: 1234567890 shows as 1.234568E+09. The longest result of this format
// fits well within 32 characters.
std::string shown_value(double v) {
    std::array<char, 32> b{};
    std::snprintf(b.data(), b.size(), "%.7G", v);
    return b.data();
}

// The line number is shown only when above 0; the writer passes 0 because it has no input line to
// point at. ITEM and THEN go through MSGPUT and so must hold no $, while WHAT and MUST are
// appended and may hold anything.
void say_outside(std::string_view item, long long number, int it, long long line, std::string_view what,
                 std::string_view must, std::string_view then) {
    MSGPUT(std::string(item) + " " + wide(number, 8) + " (packet " + std::to_string(it) +
           (line > 0 ? ", line " + std::to_string(line) : std::string()) + "):");
    // Texts appended, never taken for message fields.
    MSGPUT(" ");
    MSGATX(0, what);
    MSGATX(1, must);
    if (!then.empty()) MSGPUT(then);
    MSGUSE(2);
}

bool value_meant(layout::Field field, double v, std::string_view item, long long number, int it, long long line,
                 std::string_view name, std::string_view then) {
    if (layout::holds(field, v)) return true;
    const layout::Meaning& m = layout::meaning(field);
    say_outside(item, number, it, line, std::string(name.empty() ? m.name : name) + " " + shown_value(v), m.must, then);
    return false;
}

// section_fault answers with one number: 0 for no fault, below 100 the 1-based dimension at fault,
// from 101 on a broken relation between dimensions. A record without a section meaning passes
// unchecked.
bool section_meant(std::string_view record, long long pid, int it, std::span<const double> dims, int first,
                   const std::function<long long(int)>& line_of, std::string_view then) {
    const layout::SectionMeaning* m = layout::section_meaning(record);
    const int fault = m == nullptr ? 0 : layout::section_fault(*m, dims);
    if (fault == 0) return true;
    // A dimension by its name and, on PATRAN, its value number.
    const auto named = [&](int k) {
        // A dimension missing from the span is shown as 0 instead of being read past its end.
        const double v = static_cast<std::size_t>(k - 1) < dims.size() ? dims[static_cast<std::size_t>(k - 1)] : 0.0;
        std::string t(m->names[static_cast<std::size_t>(k - 1)]);
        // FIRST is the value number of dimension 1, so with FIRST 3 dimension 2 is named "(value
        // 4)". With 0 no value number is shown.
        if (first > 0) t += " (value " + std::to_string(first + k - 1) + ")";
        return t + " " + shown_value(v);
    };
    if (fault < 100) {
        say_outside("Property", pid, it, line_of(fault), std::string(record) + " " + named(fault),
                    layout::meaning(m->dims[static_cast<std::size_t>(fault - 1)]).must, then);
        return false;
    }
    // Fault 101 is relation 0, fault 102 relation 1. The second and right-hand dimensions are
    // named only if the relation uses them.
    const layout::SectionRelation& r = m->relations[static_cast<std::size_t>(fault - 101)];
    std::string what = std::string(record) + " " + named(r.a);
    if (r.b > 0) what += ", " + named(r.b);
    if (r.right > 0) what += ", " + named(r.right);
    say_outside("Property", pid, it, line_of(std::max(r.a, r.right)), what + ":", r.says, then);
    return false;
}

void PATERR(int istat, const layout::Header& header, std::string_view routine, std::string_view dtype) {
    // Codes from 7301 up, in either sign, belong to the data store and get a second block with the
    // store's own text for the code.
    const bool store = istat >= 7301 || istat <= -7301;
    switch (istat) {
    case status::kEndOfFile: MSGPUT("End of file detected on PATRAN Neutral File"); break;
    case status::kReadError: MSGPUT("Read error on PATRAN Neutral File"); break;
    case status::kUnknownPacket:
        MSGPUT("Unknown datatype $$$$ on PATRAN Neutral File");
        MSGFIN(header.it());
        break;
    case status::kInconsistent: MSGPUT("Fatal inconsistency found on PATRAN Neutral File"); break;
    default:
        if (store) {
            MSGPUT("Write or read error on KIF - direct access");
        } else {
            MSGPUT("No error message with code $$$$$$ exists");
            MSGFIN(istat);
        }
    }
    MSGUSE(3);
    MSGPUT("Packet header of last record read was :");
    MSGPUT(" IT      ID        IV       KC       N1       N2       N3 ");
    MSGPUT(" $$ $$$$$$$$ $$$$$$$$ $$$$$$$$ $$$$$$$$ $$$$$$$$ $$$$$$$$ ");
    // Seven of the header's words are shown, in the order of the title line above; N4 and N5 are
    // not.
    for (int k = 0; k < 7; ++k) MSGFIN(header.w[static_cast<std::size_t>(k)]);
    MSGUSE(0);
    MSGPUT("Last routine called was $$$$$$$$$$$");
    MSGFTX(routine);
    MSGUSE(0);
    if (store) {
        MSGPUT("Status from KIFTOOL : $$$$$$$$$  Datatype: $$$$$$$$");
        MSGFIN(istat);
        MSGFTX(dtype);
        FixedText text(72);
        EMSG73(istat, text);
        MSGPUT(text.trimmed());
        MSGUSE(3);
    }
}

// PUT copies the three texts into the state and GET copies them back; another operation is
// reported through MSGSYS and changes nothing. Writer::summary reads the same state and falls back
// on the program identity when a text is blank.
void VRPROG(std::string_view op, FixedText& name, FixedText& version, FixedText& date) {
    PatranState& s = patran_state();
    if (op == "PUT") {
        s.program_name = name.view();
        s.program_version = version.view();
        s.program_date = date.view();
    } else if (op == "GET") {
        name = s.program_name.view();
        version = s.program_version.view();
        date = s.program_date.view();
    } else {
        MSGSYS("VRPROG");
    }
}

void VERSION_3(std::span<FixedText, 6> texts) {
    // All six texts are overwritten, the two unused ones with blanks, so nothing of the caller's
    // earlier contents remains.
    texts[0] = "PATKAR";
    texts[1] = "Create KARVO Interface File from PATRAN Neutral File";
    texts[2] = "D6.1-02";
    texts[3] = " ";
    texts[4] = " ";
    texts[5] = " 5-APR-2011 13:52";
}

}  // namespace brx::patran
