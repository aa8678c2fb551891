// The beam-section library file: rows, writer, reader, derived properties
// and lookup (internal/library.h says what holds).
#include "convert/patran/internal/library.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdio>
#include <vector>

#include "base/message.h"
#include "resultdata/elemtypes.h"
#include "services/account.h"
#include "services/services.h"

namespace brx::patran::stl {
namespace {

// KIND is 'T' for the section name, 'I' for a value write_block rounds to a whole number, 'R' for
// one it writes in exponent form. The reader does not consult it: each row past TYPE is read as a
// real there.
struct RowDef {
    std::string_view label;
    char kind;
};
// Row R (1-based) is entry R-1, so the order must agree with the row constants used with Slot::at.
// It is also the order in which write_block puts out the rows; rows 1 and 2 (name and type) are
// written and read apart from the value rows, which start at 3.
constexpr std::array<RowDef, kRows> kRowTable{{
    {"NAME", 'T'},
    {"TYPE", 'I'},
    {"DEPTH", 'R'},
    {"BREADTH", 'R'},
    {"WEB THK", 'R'},
    {"AREA XSEC", 'R'},
    {"FLG THK", 'R'},
    {"K", 'R'},
    {"FILLET R", 'R'},
    {"Min Holes", 'I'},
    {"Max Holes", 'I'},
    {"BTF", 'R'},
    {"Fy'", 'R'},
    {"DTW", 'R'},
    {"Fy'''", 'R'},
    {"R(F+.3W)", 'R'},
    {"D/Af", 'R'},
    {"RI", 'R'},
    {"NT", 'I'},
    {"IX", 'R'},
    {"SX", 'R'},
    {"RX", 'R'},
    {"IY", 'R'},
    {"SY", 'R'},
    {"RY", 'R'},
    {"XJ", 'R'},
    {"ZX", 'R'},
    {"ZY", 'R'},
    {"X SH CENTR", 'R'},
    {"Y SH CENTR", 'R'},
    {"X CENTROID", 'R'},
    {"Y CENTROID", 'R'},
    {"QXX", 'R'},
    {"QYY", 'R'},
    {"RZ", 'R'},
    {"MAX PRINCIPAL I", 'R'},
    {"MIN PRINCIPAL I", 'R'},
    {"I POLAR", 'R'},
    {"PROJ WIDTH", 'R'},
    {"PROJ DEPTH", 'R'},
    {"PERIMETER", 'R'},
    {"AVAILABLE", 'I'},
    {"BUILT UP", 'I'},
    {"X SH AREA", 'R'},
    {"Y SH AREA", 'R'},
    {"TAN A", 'R'},
    {"BACK SPACING", 'R'},
    {"WARP. CONST.", 'R'},
}};

// A library section record: its type code, count of values and its section
// property routine. Which of its values are lengths is the record's value
// kinds (SCTPCL).
using SpRoutine = int (*)(std::span<const float>, std::span<float, kSectionValues>);
// COUNT includes the two shear factors: GPIPE has 5 values, of which places 3 and 4 are the
// factors. standard_section fills those two places after the dimensions, so SHEAR must never point
// at a dimension.
struct RecordDef {
    std::string_view name;
    int type;
    int count;
    SpRoutine routine;
    std::array<int, 2> shear;  // 0-based places of SF1, SF2 in d
};
constexpr std::array<RecordDef, 6> kRecords{{
    {"GIORH", 1, 8, &SPIORH, {6, 7}},
    {"GCHAN", 2, 8, &SPCHAN, {4, 5}},
    {"GLSEC", 4, 7, &SPLSEC, {4, 5}},
    {"GBOX", 7, 7, &SPBOX, {5, 6}},
    {"GPIPE", 8, 5, &SPPIPE, {3, 4}},
    {"GBARM", 9, 5, &SPBARM, {3, 4}},
}};

// Whether value K (from 0) of section record RECORD is a dimension of the
// library's sections, scaled with the length unit and compared in a lookup:
// a value of the length kind (SCTPCL). A pipe of the library has its outer
// diameter and its wall (PASTCK leaves the inner diameter 0, PAPIST writes
// none): for GPIPE these two are the dimensions.
bool scaled_with_length(std::string_view record, std::size_t k) {
    // The kinds are asked for at every call. A status other than 0, or a K past the record's
    // values, counts as no length, so such a value is neither scaled by PASCAL nor compared by
    // PAPIVS.
    std::array<int, kMaxSectionValues> kinds{}, codes2{};
    int n = 0, istat = 0;
    SCTPCL(record, kMaxSectionValues, kinds, codes2, n, istat);
    if (istat != 0 || k >= static_cast<std::size_t>(n)) return false;
    if (record == "GPIPE") return k == 1 || k == 2;
    return kinds[k] == 1;
}
// Length power of P0..P14 of a general beam record.
constexpr std::array<int, 15> kPower{0, 2, 4, 4, 4, 4, 3, 3, 3, 2, 2, 1, 1, 3, 3};

// The result is nullptr for a record without a standard shape, GBEAMG among them; callers must
// test it.
const RecordDef* record_by_name(std::string_view name) {
    for (const auto& r : kRecords)
        if (r.name == name) return &r;
    return nullptr;
}
// A type code without an entry gives nullptr, which PASTCK takes as the sign to build a general
// beam from the tabulated values.
const RecordDef* record_by_type(int type) {
    for (const auto& r : kRecords)
        if (r.type == type) return &r;
    return nullptr;
}

// Cuts S when it is longer than W and fills it with blanks when shorter, so that the columns of a
// written line keep their places.
std::string pad(std::string_view s, std::size_t w) {
    std::string out(s.substr(0, std::min(s.size(), w)));
    out.resize(w, ' ');
    return out;
}

bool iequal(std::string_view a, std::string_view b) {
    // The characters go through unsigned char because toupper is undefined for a negative value,
    // which a byte above 127 can be in a plain char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// The result is a view into S and lives no longer than the text behind it. A CR is taken off at
// the end only, so that a short line ending in CR LF still gives a clean label.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// LAST is the name of the section PASTRD handed out last, not one of the block that failed: an
// error in the second block names the last section of the first.
void read_error_lines(std::string_view last) {
    MSGPUT("Error reading Intergraph STL section file");
    MSGPUT("Last section name translated $$$$$$$$$$$$$$$");
    MSGFTX(last);
    MSGUSE(2);
}

// TAB is the divisor and must not be 0; compare_derived calls this only after testing that. A
// derived 13 against a tabulated 10 gives 30.
int percent(float derived, float tab) { return static_cast<int>(std::lround(100.0 * std::fabs(derived - tab) / tab)); }

}  // namespace

// R runs from 1 to kRows and is not checked, here or in row_kind.
std::string_view row_label(int r) { return kRowTable[static_cast<std::size_t>(r - 1)].label; }
char row_kind(int r) { return kRowTable[static_cast<std::size_t>(r - 1)].kind; }

// Gives the row number of a label, in any case of letters and possibly cut short, or 0 when it
// fits no row or more than one. read_block passes over a line whose label gives 0.
int find_row(std::string_view label) {
    label = trim(label);
    if (label.empty()) return 0;
    if (label == "Fy'''") return row::kFy3;
    // Full labels are tried before shortened ones. "Fy'" is a label itself and also the start of
    // "Fy'''"; with the prefix search alone it would be taken for the latter.
    for (int r = 1; r <= kRows; ++r)
        if (iequal(label, row_label(r))) return r;
    // A shortened label counts only when a single row starts with it: "PERIM" gives PERIMETER,
    // while "X SH" starts both X SH CENTR and X SH AREA and gives 0.
    int found = 0;
    for (int r = 1; r <= kRows; ++r) {
        const auto l = row_label(r);
        if (label.size() < l.size() && iequal(label, l.substr(0, label.size()))) {
            if (found != 0) return 0;
            found = r;
        }
    }
    return found;
}

// Scales VALUES in place by the length factor F. For "GBEAMG" they are P0 to P14, each with its
// own power of length; for a standard record they are its dimensions, and the shear factors stay
// as they are. A record of no known name is left unscaled.
void PASCAL(std::string_view record, float f, std::span<float> values) {
    if (record == "GBEAMG") {
        // With F = 10 an area of 2.5 (power 2) becomes 250, a moment of inertia of 2.5 (power 4)
        // becomes 25000, and a shear centre offset of 2.5 (power 1) becomes 25.
        for (std::size_t k = 0; k < kPower.size() && k < values.size(); ++k)
            values[k] *= static_cast<float>(std::pow(static_cast<double>(f), kPower[k]));
        return;
    }
    if (record_by_name(record) == nullptr) return;
    for (std::size_t k = 0; k < values.size(); ++k)
        if (scaled_with_length(record, k)) values[k] *= f;
}

namespace {

// A section of no known standard shape: a general beam of the tabulated values.
void general_section(const Slot& slot, Section& out) {
    const float depth = slot.at(row::kDepth), breadth = slot.at(row::kBreadth);
    out.record = "GBEAMG";
    const float tana = slot.at(row::kTanA);
    // The tangent is only reported: p[5] is not set from it, and the section is built all the
    // same.
    if (tana != 0.0f) {
        MSGPUT("TAN_A = $$$$$G$$$, for section named: $$$$$$$$ in STL file.");
        MSGFRE(tana);
        MSGFTX(slot.name);
        MSGPUT("This Indicates unsymmetric section, but IYZ is set to zero.");
        MSGUSE(0);
    }
    // The moduli are the tabulated constants divided by the distance to the outermost fibre, half
    // the depth or breadth. With IX = 2000 and a depth of 20, h is 10 and p[7] is 200.
    const float h = depth / 2.0f, b = breadth / 2.0f;
    auto& p = out.p;
    p[1] = slot.at(row::kArea);
    p[2] = slot.at(row::kXj);
    p[3] = slot.at(row::kIx);
    p[4] = slot.at(row::kIy);
    // The torsion constant is divided by the distance from the centre to a corner. A missing depth
    // or breadth gives 0 instead of a division by zero or a modulus from one side alone.
    p[6] = (depth != 0.0f && breadth != 0.0f) ? p[2] / std::sqrt(b * b + h * h) : 0.0f;
    p[7] = depth != 0.0f ? p[3] / h : 0.0f;
    p[8] = breadth != 0.0f ? p[4] / b : 0.0f;
    p[9] = slot.at(row::kXShArea);
    p[10] = slot.at(row::kYShArea);
    p[11] = slot.at(row::kXShCentr);
    p[12] = slot.at(row::kYShCentr);
}

// The derived properties against the tabulated ones: a note when area or a
// moment of inertia differs by more than 20 %.
void compare_derived(const Slot& slot, const Section& out) {
    const float area = slot.at(row::kArea);
    const float ix = slot.at(row::kIx), iy = slot.at(row::kIy);
    // The test against 0 keeps an untabulated value out of the comparison and also guards the
    // division in percent. For a tabulated area of 10 a derived 11.5 passes in silence, and 13 is
    // reported as 30 %.
    const bool da = std::fabs(out.p[1] - area) > 0.2f * area && area != 0.0f;
    const bool dx = std::fabs(out.p[3] - ix) > 0.2f * ix && ix != 0.0f;
    const bool dy = std::fabs(out.p[4] - iy) > 0.2f * iy && iy != 0.0f;
    if (!(da || dx || dy)) return;
    MSGPUT("Derived properties for section type $$$$$$$$$$$$$$$$ ");
    MSGFTX(pad(slot.name, kNameWidth));
    MSGPUT("is different from STL file.");
    if (da) {
        MSGPUT("      AREA  : $$$$ % different.");
        MSGFIN(percent(out.p[1], area));
    }
    if (dx) {
        MSGPUT("      IXX   : $$$$ % different.");
        MSGFIN(percent(out.p[3], ix));
    }
    if (dy) {
        MSGPUT("      IYY   : $$$$ % different.");
        MSGFIN(percent(out.p[4], iy));
    }
    MSGUSE(1);
}

// A section of a standard shape: its dimensions into the record, the shear
// factors fitted to the tabulated shear areas, the properties derived.
void standard_section(const Slot& slot, const RecordDef* def, Section& out) {
    const float area = slot.at(row::kArea), xsha = slot.at(row::kXShArea), ysha = slot.at(row::kYShArea);
    const float depth = slot.at(row::kDepth), breadth = slot.at(row::kBreadth), web = slot.at(row::kWebThk),
                flg = slot.at(row::kFlgThk);
    out.record = std::string(def->name);
    out.count = def->count;
    auto& d = out.d;
    // Each list follows the value order of its record; places not named become 0. The library
    // holds one breadth and one flange thickness, so both flanges get the same. The default is
    // type 9, GBARM, since DEF comes from kRecords and its other types have their own case.
    switch (def->type) {
    case 1: d = {depth, web, breadth, flg, breadth, flg}; break;
    case 2:
    case 4: d = {depth, web, breadth, flg}; break;
    case 7: d = {depth, web, flg, flg, breadth}; break;
    case 8: d = {0.0f, depth, web}; break;
    default: d = {depth, breadth, breadth}; break;
    }
    const auto [s1, s2] = def->shear;
    // Both factors start at 1.0 so that the first run gives the unreduced shear areas, from which
    // the fitted factors are then worked out. This must come after the switch, which overwrites
    // the whole of d.
    d[static_cast<std::size_t>(s1)] = 1.0f;
    d[static_cast<std::size_t>(s2)] = 1.0f;
    SectionProperties props{};
    auto compute = [&]() {
        // The places after the record's values are 0 (an L section
        // without an inside radius).
        const std::span<const float> dims(d.data(), std::max<std::size_t>(def->count, 8));
        return def->routine(dims, props) == kSectionDone;
    };
    bool ok = compute();
    // Without a positive area, or with a negative shear area, the factors stay at 1.0 and the
    // routine runs once.
    if (ok && area > 0.0f && xsha >= 0.0f && ysha >= 0.0f) {
        // The shear factors are fitted so that the computed shear areas
        // are the tabulated ones; a zero computed shear area keeps 1.0.
        if (props[8] != 0.0f) d[static_cast<std::size_t>(s1)] = xsha / props[8];
        // props[8] and props[9] are the computed shear areas that end up in p[9] and p[10]. A
        // computed 8 against a tabulated 6 gives a factor of 6 / 8 = 0.75. The second run is
        // needed because props still holds the values for factor 1.0.
        if (props[9] != 0.0f) d[static_cast<std::size_t>(s2)] = ysha / props[9];
        ok = compute();
    }
    // A failure is reported but does not stop the section: p takes whatever props holds, and the
    // comparison below still runs on it.
    if (!ok) {
        MSGPUT("Section properties cannot be derived for section name $$$$$$$$$$$$$$$$ ");
        MSGFTX(pad(slot.name, kNameWidth));
        MSGUSE(1);
    }
    // props counts from 0 and p from 1 here, so props[0], the area, goes to p[1]; p[0] is not
    // touched.
    for (std::size_t k = 1; k <= 14; ++k) out.p[k] = props[k - 1];
    compare_derived(slot, out);
}

}  // namespace

// Turns one slot of the library into a section record with its properties. INV is the factor that
// brings lengths of the file to the model's unit. A negative area or shear area is reported, and
// the section is still built.
void PASTCK(const Slot& slot, float inv, Section& out) {
    // The reset matters because PAPIVS passes the same Section for one slot after another; values
    // of the section before would otherwise stay in places this one does not set.
    out = Section{};
    out.name = slot.name;
    const float area = slot.at(row::kArea), xsha = slot.at(row::kXShArea), ysha = slot.at(row::kYShArea);
    auto negative = [&](float v, std::string_view text) {
        if (v >= 0.0f) return;
        MSGPUT(text);
        MSGFTX(pad(slot.name, kNameWidth));
        MSGUSE(1);
    };
    negative(area, "Area is negative for section name $$$$$$$$$$$$$$$$ ");
    negative(xsha, "Shear area X, negative for section name $$$$$$$$$$$$$$$$ ");
    negative(ysha, "Shear area Y, negative for section name $$$$$$$$$$$$$$$$ ");
    if (const RecordDef* def = record_by_type(slot.type); def == nullptr)
        general_section(slot, out);
    else
        standard_section(slot, def, out);
    // Scaling comes last: the routine, the shear fit and the comparison with the tabulated values
    // all work in the file's own unit, and scaled values on one side would make them disagree.
    PASCAL(out.record, inv, std::span<float>(out.d.data(), static_cast<std::size_t>(out.count)));
    PASCAL("GBEAMG", inv, std::span<float>(out.p.data(), 15));
}

// Writes the whole of block_ as one table, a line per row and a column per slot, ended by a form
// feed. Slots not filled are written too, so that each value row has its full number of columns,
// as read_block demands. Gives 0, or 2 when the stream fails.
int Writer::write_block() {
    std::string text = " \n ";
    text += pad("NAME", kNameWidth) + ' ';
    for (const auto& s : block_) text += pad(s.name, kNameWidth) + ' ';
    // The blank lines between the parts have an empty label, which read_block skips.
    text += "\n \n ";
    text += pad("TYPE", kNameWidth) + ' ';
    char buf[64];
    for (const auto& s : block_) {
        std::snprintf(buf, sizeof buf, "%16d ", s.type);
        text += buf;
    }
    text += "\n \n";
    for (int r = 3; r <= kRows; ++r) {
        text += ' ' + pad(row_label(r), kNameWidth) + ' ';
        for (const auto& s : block_) {
            if (row_kind(r) == 'I')
                std::snprintf(buf, sizeof buf, "%16ld ", std::lround(static_cast<double>(s.at(r))));
            else
                std::snprintf(buf, sizeof buf, "%16.6E ", static_cast<double>(s.at(r)));
            text += buf;
        }
        text += '\n';
    }
    text += "\f\n";
    os_ << text;
    if (!os_) {
        MSGPUT("Error writing section data to STL file");
        MSGUSE(2);
        return 2;
    }
    return 0;
}

// Puts one section into the next free slot and writes the block once it is full. With FLUSH set
// the other arguments are ignored and a block only partly filled is written; this call belongs
// after the last section. Gives 0, -1 for a record not in kRecords, or 2 for a failed write.
int Writer::PAPIST(std::string_view name, std::string_view record, std::span<float> dims, std::span<float> props,
                   float length_factor, bool flush) {
    if (flush) {
        // Position 1 means that nothing waits: either no section has come yet or the last block
        // was full and has been written.
        if (position_ == 1) return 0;
        const int st = write_block();
        if (st != 0) return st;
        position_ = 1;
        return 0;
    }
    // This test precedes the scaling, so a refused record leaves the caller's arrays and the block
    // unchanged.
    const RecordDef* def = record_by_name(record);
    if (def == nullptr) {
        MSGPUT("Cardtype $$$$$$$$ not recognised as beam section");
        MSGFTX(record);
        MSGPUT("Error writing section data to STL file");
        MSGUSE(2);
        return -1;
    }
    // Emptying the block at its first slot keeps sections of the block before out of the unused
    // slots of a last, partly filled one.
    if (position_ == 1) block_ = Block{};
    // DIMS and PROPS are the caller's own arrays and are scaled in place; passing the same arrays
    // again would scale them twice.
    PASCAL(record, length_factor, dims);
    PASCAL("GBEAMG", length_factor, props);
    // K counts from 1, as in the record's description, and a dimension not given reads as 0. The
    // lambda g below counts from 0, in step with P0 to P14.
    auto d = [&](int k) {
        return static_cast<std::size_t>(k - 1) < dims.size() ? dims[static_cast<std::size_t>(k - 1)] : 0.0f;
    };
    auto g = [&](int k) {
        return static_cast<std::size_t>(k) < props.size() ? props[static_cast<std::size_t>(k)] : 0.0f;
    };
    auto average = [&](float a, float b, std::string_view head, std::string_view line) {
        // A difference of up to 1 % of A is averaged in silence: 100 and 100.5 give 100.25. For
        // 100 and 102 the difference of 2 is above 1, so the result 101 comes with a message and
        // an entry in the account.
        if (std::fabs(a - b) > 0.01f * std::fabs(a)) {
            MSGPUT(head);
            MSGPUT(line);
            MSGFRE(a);
            MSGFRE(b);
            MSGUSE(1);
            // The section's shape is no longer the one of the file.
            current_account().left_out(AccountKind::kProperties, "section dimensions",
                                       "two flanges or sides of unequal size taken as their average");
        }
        return (a + b) / 2.0f;
    };
    Slot& s = block_[static_cast<std::size_t>(position_ - 1)];
    s = Slot{};
    // The name is cut first and its trailing blanks dropped next, so that only blanks inside it
    // become underscores: "HE 200  " is stored as "HE_200". A blank left inside would make
    // read_block see two names.
    std::string stored(name.substr(0, std::min<std::size_t>(name.size(), kNameWidth)));
    while (!stored.empty() && stored.back() == ' ') stored.pop_back();
    if (stored.find(' ') != std::string::npos) {
        std::replace(stored.begin(), stored.end(), ' ', '_');
        MSGPUT("Blanks in section name replaced by _ in STL file: $$$$$$$$$$$$$$$$");
        MSGFTX(stored);
        MSGUSE(1);
    }
    s.name = stored;
    s.type = def->type;
    float depth = 0, breadth = 0, web = 0, flg = 0;
    constexpr std::string_view kIHead = "Average value is assumed for double symmetric I-section with :";
    switch (def->type) {
    case 1:
        depth = d(1);
        web = d(2);
        breadth = average(d(3), d(5), kIHead, "Width : Top flange = $$$$$G$$$, Bottom flange = $$$$$G$$$ ");
        flg = average(d(4), d(6), kIHead, "Thickness : Top flange = $$$$$G$$$, Bottom flange = $$$$$G$$$");
        break;
    case 2:
    case 4:
        depth = d(1);
        web = d(2);
        breadth = d(3);
        flg = d(4);
        break;
    case 7:
        depth = d(1);
        web = d(2);
        breadth = d(5);
        // The record gives the bottom flange before the top one; the arguments are swapped to
        // match the order in the message.
        flg = average(d(4), d(3), "Average value is assumed for Box section with :",
                      "Thickness : Top flange = $$$$$G$$$, Bottom flange = $$$$$G$$$ ");
        break;
    case 8:
        // A pipe keeps its outer diameter as the depth and its wall as the web; its breadth and
        // flange stay 0.
        depth = d(2);
        web = d(3);
        break;
    default:
        depth = d(1);
        breadth = average(d(2), d(3), "Average value is assumed for massiv Rectangular section.",
                          "Width : Top  = $$$$$G$$$, Bottom = $$$$$G$$$ ");
        break;
    }
    s.at(row::kDepth) = depth;
    s.at(row::kBreadth) = breadth;
    s.at(row::kWebThk) = web;
    s.at(row::kFlgThk) = flg;
    // The properties come from the caller's PROPS and are not derived from the averaged
    // dimensions. Rows not set here keep what the fresh Slot holds.
    s.at(row::kArea) = g(1);
    s.at(row::kXj) = g(2);
    s.at(row::kIx) = g(3);
    s.at(row::kIy) = g(4);
    s.at(row::kXShArea) = g(9);
    s.at(row::kYShArea) = g(10);
    s.at(row::kXShCentr) = g(11);
    s.at(row::kYShCentr) = g(12);
    if (position_ == kSlots) {
        const int st = write_block();
        if (st != 0) return st;
    }
    // Moves to the next slot and from kSlots back to 1, the state in which the next call starts a
    // new block.
    position_ = position_ % kSlots + 1;
    return 0;
}

// Fills block_ with the next block of the file. Gives 0 when all its value rows have been read, 1
// at the end of the file, and -1 after a reported error. Each line is placed by its label, so the
// order of the rows is free within the block.
int Reader::read_block() {
    block_ = Block{};
    int rows = 0;
    std::string line;
    while (rows < kValueRows) {
        if (!std::getline(is_, line)) {
            // The end of the file gives 1 even in the middle of a block; PASTRD then hands out
            // nothing of what was read.
            if (is_.eof()) return 1;
            MSGPUT("Error reading Intergraph STL section file");
            MSGPUT("Not able to read next line");
            MSGUSE(2);
            return -1;
        }
        if (line.size() > 132) line.resize(132);
        const std::string_view text(line);
        // The label is taken from columns 2 to 17; column 1, which the writer leaves blank, is
        // passed over.
        const std::string_view label =
            text.size() > 1 ? text.substr(1, std::min<std::size_t>(16, text.size() - 1)) : "";
        if (trim(label).empty() || trim(label) == "\f") continue;
        const int r = find_row(label);
        // A line of an unknown or ambiguous label is skipped and not counted, so titles between
        // the rows do no harm.
        if (r == 0) continue;
        std::vector<std::string_view> runs;
        std::string_view rest = text.size() > 16 ? text.substr(16) : std::string_view{};
        // The label's own last column is shared with the values: a label
        // run reaching column 17 belongs to the label.
        if (text.size() > 16 && text[15] != ' ' && text[16] != ' ') {
            // The values then start at the next blank. When the run reaches the end of the line no
            // values are left, and the count below refuses the line.
            const auto end = rest.find(' ');
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        }
        while (true) {
            // A CR or form feed separates like a blank, so a line ending in CR LF does not give an
            // extra run.
            const auto b = rest.find_first_not_of(" \t\r\f");
            if (b == std::string_view::npos) break;
            rest.remove_prefix(b);
            const auto e = std::min(rest.find_first_of(" \t\r\f"), rest.size());
            runs.push_back(rest.substr(0, e));
            rest.remove_prefix(e);
        }
        // The names may be fewer than three, because the writer leaves the names of unused slots
        // blank while their other rows still hold numbers.
        const bool count_ok = r == row::kName ? (!runs.empty() && runs.size() <= 3) : runs.size() == 3;
        if (!count_ok) {
            read_error_lines(last_);
            return -1;
        }
        for (std::size_t k = 0; k < runs.size(); ++k) {
            Slot& s = block_[k];
            const auto run = runs[k];
            if (r == row::kName) {
                s.name = std::string(run.substr(0, std::min<std::size_t>(run.size(), kNameWidth)));
            } else if (r == row::kType) {
                int v = 0;
                const auto [p, ec] = std::from_chars(run.data(), run.data() + run.size(), v);
                // The whole run must be a number: "12A" stops at the letter and is refused, not
                // read as 12.
                if (ec != std::errc{} || p != run.data() + run.size()) {
                    MSGPUT("Not integer number on expected place in STL file");
                    read_error_lines(last_);
                    return -1;
                }
                s.type = v;
            } else {
                double v = 0;
                std::string t(run);
                // from_chars knows neither the exponent letter D nor a leading plus sign, so the D
                // is replaced and the plus skipped: "+1.5D+02" is read as 150.
                std::replace(t.begin(), t.end(), 'D', 'E');
                const char* b = t.c_str();
                const auto [p, ec] = std::from_chars(b + (t[0] == '+' ? 1 : 0), b + t.size(), v);
                // A value beyond the 4-byte range would be kept as an infinity.
                if (ec != std::errc{} || p != b + t.size() || !std::isfinite(v) ||
                    std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
                    MSGPUT("Not REAL number on expected place in STL file.");
                    read_error_lines(last_);
                    return -1;
                }
                s.at(r) = static_cast<float>(v);
            }
        }
        // NAME and TYPE do not count, so they must stand before the last value row of their block;
        // after it they would be taken as part of the next one.
        if (r >= 3) ++rows;
    }
    return 0;
}

// Hands out the next section of the file, reading a new block when the last one is used up. Gives
// 0, or the 1 or -1 of read_block; OUT and the place in the file's sequence are then unchanged.
int Reader::PASTRD(float inv, Section& out) {
    if (state_ == 1) {
        const int st = read_block();
        if (st != 0) return st;
    }
    const Slot& s = block_[static_cast<std::size_t>(state_ - 1)];
    PASTCK(s, inv, out);
    // Kept for read_error_lines, which names it when a later block cannot be read.
    last_ = s.name;
    state_ = state_ % kSlots + 1;
    return 0;
}

// Searches the library from its start for the first section that fits. Without VERIFY the name
// alone decides, and IO becomes the library's section. With it, the record, dimensions and
// properties of IO must agree as well, and IO takes over only the name. Gives 0, 1 when nothing
// fits, -1 on a read error; FOUND is then empty.
int PAPIVS(std::istream& is, std::string_view wanted, int geono, const StlLibrarySettings& settings, bool verify,
           Section& io, std::string& found) {
    // An earlier search that reached the end leaves the stream in a failed state, in which seekg
    // would do nothing; the flags must be cleared first.
    is.clear();
    is.seekg(0);
    Reader reader(is);
    // The inverse of the scaling PAPIST applies when writing: a factor of 1000 gives 0.001. A
    // factor of 0 is taken as no scaling.
    const float inv = settings.length_factor != 0.0f ? 1.0f / settings.length_factor : 1.0f;
    found.clear();
    Section lib;
    while (true) {
        const int st = reader.PASTRD(inv, lib);
        if (st == -1) return -1;
        if (st == 1) {
            MSGPUT("No matching section found on STL file, for section with");
            MSGPUT(" IGEONO = $$$$$$$, and Section name $$$$$$$$$$$$");
            MSGFIN(geono);
            MSGFTX(wanted);
            MSGUSE(1);
            return 1;
        }
        if (!verify) {
            if (iequal(wanted, lib.name)) {
                io = lib;
                found = lib.name;
                return 0;
            }
            continue;
        }
        // The name "*" lets a section of any name through to the comparison.
        if (wanted != "*" && !iequal(wanted, lib.name)) continue;
        if (lib.record != io.record) continue;
        // A general beam has no entry in kRecords, so DEF is nullptr and only the properties are
        // compared.
        const RecordDef* def = record_by_name(lib.record);
        bool ok = true;
        if (def != nullptr)
            for (std::size_t k = 0; k < static_cast<std::size_t>(def->count); ++k)
                if (scaled_with_length(lib.record, k) &&
                    std::fabs(io.d[k] - lib.d[k]) > std::fabs(lib.d[k]) * settings.tolerance1)
                    ok = false;
        // The tolerances are relative to the library's value: with 0.01 a tabulated 200 accepts a
        // difference of up to 2, while a tabulated 0 accepts only 0.
        for (std::size_t k = 0; k < 3; ++k)
            if (std::fabs(io.p[k] - lib.p[k]) > std::fabs(lib.p[k]) * settings.tolerance2) ok = false;
        if (!ok) continue;
        // For "*" the name is made from the geometry number, 12 giving "S12"; the library's own
        // name still reaches the caller in io.name.
        found = wanted == "*" ? "S" + std::to_string(geono) : lib.name;
        io.name = lib.name;
        return 0;
    }
}

}  // namespace brx::patran::stl
