// The exact bytes of every output of a conversion: generated jacket models of
// a few hundred members that use every card family (sections of each shape,
// library sections, segmented groups with overrides, offsets of both kinds,
// releases, chord angles and reference joints, supports, plates, every load
// kind with reversed ends and loads on divided members, currents, waves,
// gravity and combinations), converted, and each output file's bytes
// compared with the digest the converter gave when the layouts were checked
// record by record. The DATE records of the .FEM file carry the day and are
// left out of its digest. A change of the converter's inner tables or of
// its line writing must leave these digests as they are.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "convert/sacs/sacs.h"
#include "tests/cmdinput/session.h"
#include "tests/convert/sacs/model_fixture.h"

namespace brx::sacs {
namespace {

using test::card;
using Fields = std::vector<std::pair<int, std::string>>;

// Lays each text into a blank 90-column card at its 1-based column, a later field overwriting an
// earlier one, then cuts trailing blanks. The width leaves room for the member text at column 81.
// Fields that are all blank give an empty string, since npos + 1 is 0.
std::string cardv(const Fields& fields) {
    std::string s(90, ' ');
    for (const auto& [col, text] : fields) s.replace(static_cast<std::size_t>(col - 1), text.size(), text);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Right-aligns v in w characters with d decimals, so f(-1.5, 7, 2) is "  -1.50". The width is only
// a minimum: a longer number is not cut and would run into the next field of the card.
std::string f(double v, int w, int d) {
    char b[32];
    std::snprintf(b, sizeof b, "%*.*f", w, d, v);
    return b;
}

// One way of writing and converting the same jacket. The code goes onto the cards, while length
// and force go into the request as the choice of output units; what labels a failure.
struct Variant {
    const char* what;
    Dialect dialect;
    bool numeric;      // joint names 1..n instead of letters and digits
    const char* code;  // OPTIONS / LDOPT units (SACS), UNIT letter (StruCAD)
    int length, force;
};

// Joint k (from 0): numeric " 123" or a letter and base-36 digits; the
// joints "0101" and " 101" both exist in the lettered models.
std::string joint(const Variant& v, int k) {
    // Width 4 gives the blank-padded form, so k = 122 is " 123".
    if (v.numeric) return f(k + 1, 4, 0);
    if (k == 7) return "0101";
    if (k == 8) return " 101";
    // The last three characters spell k in mixed steps of 36, 6 and 1. The third stays in 0 to 5
    // and the fourth in 6 to B, so k = 0 is "A006" and the last joint, k = 179, is "A45B". The
    // leading letter keeps these names apart from the two fixed ones above.
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s = "A000";
    s[0] = static_cast<char>('A' + k / 1296);
    s[1] = digits[(k / 36) % 36];
    s[2] = digits[(k / 6) % 6];
    s[3] = digits[k % 6 + 6];
    return s;
}

// Joints along x, along y and in levels: 6 * 5 * 6 = 180 in all.
constexpr int kNx = 6, kNy = 5, kNz = 6;
// Numbers the grid with x running fastest, then y, then z: id(1, 0, 0) is 1, id(0, 1, 0) is 6,
// id(0, 0, 1) is 30. There is no range check, so callers must keep each index inside the grid.
int id(int x, int y, int z) { return (z * kNy + y) * kNx + x; }

// Builds the whole card deck from v alone, with nothing random, so the same variant gives the same
// text on each run. That is what lets the digests be fixed numbers: a changed value, or a card
// added or moved, changes the input and may call for new ones. Most families open with a bare card
// in the SACS deck only; DEAD, CURR and WAVE have theirs in both dialects.
std::vector<std::string> jacket(const Variant& v) {
    const bool s3d = v.dialect == Dialect::kStrucad;
    std::vector<std::string> m;
    if (s3d) {
        m.push_back(card({{1, "UNIT"}, {5, "I"}, {7, v.code}}));
    } else {
        m.push_back(card({{1, "OPTIONS"}, {14, v.code}}));
        m.push_back(
            card({{1, "LDOPT"}, {17, "  1.0250"}, {25, "  7.8490"}, {33, "  100.00"}, {41, "   80.00"}, {53, v.code}}));
        m.push_back(card({{1, "SECT"}}));
    }
    m.push_back(
        card({{1, "SECT"}, {6, "W1"}, {16, "WF"}, {50, "  30.0"}, {56, " 2.00"}, {61, "  60.0"}, {67, " 1.20"}}));
    m.push_back(
        card({{1, "SECT"}, {6, "BX1"}, {16, "BOX"}, {50, "  40.0"}, {56, " 2.00"}, {61, "  20.0"}, {67, " 1.00"}}));
    m.push_back(
        card({{1, "SECT"}, {6, "CH1"}, {16, "CHL"}, {50, "  30.0"}, {56, " 10.0"}, {61, "  1.20"}, {67, " 1.50"}}));
    m.push_back(card({{1, "SECT"},
                      {6, "TP1"},
                      {16, "TUB"},
                      {19, "  90.0"},
                      {25, " 12000.0"},
                      {33, "  6000.0"},
                      {41, "  6000.0"},
                      {50, "  45.0"},
                      {56, " 0.80"}}));
    m.push_back(card({{1, "SECT"}, {6, "XX1"}, {16, "ZZZ"}, {50, "  45.0"}}));  // type not supported
    if (!s3d) m.push_back(card({{1, "GRUP"}}));
    // Writes one GRUP card; the material values are the same for all groups. Calls that repeat a
    // name, as for BRC and SG3, make a group of several segments, and len is filled on one segment
    // of each while the others leave it blank.
    auto grup = [&](const std::string& name, const std::string& sect, const std::string& od, const std::string& wt,
                    const std::string& len) {
        m.push_back(card({{1, "GRUP"},
                          {6, name},
                          {10, sect},
                          {18, od},
                          {24, wt},
                          {31, "21.00"},
                          {36, " 8.00"},
                          {41, "35.50"},
                          {70, "A"},
                          {71, "  7.85"},
                          {77, len}}));
    };
    grup("LEG", "", " 80.00", " 3.000", "");
    grup("BRC", "", " 40.00", " 1.500", "");
    grup("BRC", "", " 35.00", " 1.200", "1.00");
    grup("SG3", "", " 30.00", " 1.000", "");
    grup("SG3", "", " 32.00", " 1.100", "2.00");
    grup("SG3", "", " 34.00", " 1.200", "");
    grup("BM1", "W1", "", "", "");
    grup("BM2", "W8X40", "", "", "");
    grup("BX1", "BX1", "", "", "");
    grup("CH1", "CH1", "", "", "");
    grup("TP1", "TP1", "", "", "");
    if (!s3d) m.push_back(card({{1, "GRPOV"}}));
    m.push_back(card({{1, "GRPOV"}, {16, "LEG"}, {34, "  100.0"}, {41, " 90.00"}}));
    // SG3 has its overrides spread over two cards, each filling a different column.
    m.push_back(card({{1, "GRPOV"}, {16, "SG3"}, {41, " 40.00"}}));
    m.push_back(card({{1, "GRPOV"}, {16, "SG3"}, {47, " 45.00"}}));
    if (!s3d) m.push_back(card({{1, "MEMBER"}}));
    // Picked by (x + 2y + 3z) % 8 for the members along x, so neighbours differ in section. BM1
    // stands twice to fill the eight places.
    static const char* kBeams[] = {"BM1", "BM2", "BX1", "CH1", "TP1", "BRC", "SG3", "BM1"};
    // Counts the members from 1 and decides through the remainders below which optional fields
    // each one gets. The order of the calls to member is therefore part of the model: one extra
    // call shifts the options of all members after it.
    int k = 0;
    auto member = [&](int a, int b, const std::string& group, int ref) {
        ++k;
        // SACS decks only. Member 3 gets option 1 and member 5 option 2; where both remainders
        // match, as for 135, option 1 wins because it is tested first.
        const int opt = s3d ? 0 : k % 11 == 3 ? 1 : k % 13 == 5 ? 2 : 0;
        Fields fields = {
            {1, "MEMBER"}, {7, opt == 0 ? " " : std::to_string(opt)}, {8, joint(v, a)}, {12, joint(v, b)}, {17, group}};
        // The two release patterns alternate: member 1 is odd and takes the first, member 6 is
        // even and takes the second.
        if (k % 5 == 1) fields.push_back({23, k % 2 ? "000000000111" : "110000001000"});
        if (k % 7 == 2) fields.push_back({36, " 30.00"});
        // A negative ref means that the caller has no reference joint to offer, so the field stays
        // blank even when the count selects it.
        if (k % 9 == 4 && ref >= 0) fields.push_back({42, joint(v, ref)});
        if (k % 4 == 0) fields.push_back({46, "F"});
        if (k % 6 == 1) fields.push_back({81, "TXT" + std::to_string(k)});
        m.push_back(cardv(fields));
        // The offsets card names no joints, so its place straight after its member is what ties
        // the two together.
        if (opt != 0)
            m.push_back(
                card({{1, "MEMBER"}, {36, "   5.0"}, {42, "   2.0"}, {48, "  -3.0"}, {54, "   4.0"}, {66, "  -1.0"}}));
    };
    // Each joint starts up to three members: one up, one along x, one along y. That gives 150 +
    // 150 + 144 = 444. Joint 0 makes member 1 (LEG, to joint 30), member 2 (BM1, to joint 1) and
    // member 3 (SG3, from joint 6).
    for (int z = 0; z < kNz; ++z)
        for (int y = 0; y < kNy; ++y)
            for (int x = 0; x < kNx; ++x) {
                const int j = id(x, y, z);
                // The reference joint is the next one along x, or the previous one at the last x,
                // so that it stays inside the grid and off the line of the leg.
                if (z + 1 < kNz) member(j, id(x, y, z + 1), "LEG", x + 1 < kNx ? id(x + 1, y, z) : id(x - 1, y, z));
                if (x + 1 < kNx)
                    member(j, id(x + 1, y, z), kBeams[(x + 2 * y + 3 * z) % 8],
                           y + 1 < kNy ? id(x, y + 1, z) : id(x, y - 1, z));
                // Written from the far joint back to j, against the numbering of the joints. The
                // loads on these members below name the ends in this same order.
                if (y + 1 < kNy) member(id(x, y + 1, z), j, (x + z) % 3 == 0 ? "SG3" : "BM1", -1);
            }
    if (!s3d) m.push_back(card({{1, "JOINT"}}));
    static const char* kFix[] = {"111111", "PILEHD", "111000", "000000"};
    for (int z = 0; z < kNz; ++z)
        for (int y = 0; y < kNy; ++y)
            for (int x = 0; x < kNx; ++x) {
                const int j = id(x, y, z);
                // The spacing is 10 each way, and each level is moved 0.25 further in y, so the
                // legs lean slightly. The last joint (5, 4, 5) lies at 50.00, 41.25, -10.00, which
                // leaves the whole jacket below z = 0.
                Fields fields = {{1, "JOINT"},
                                 {7, joint(v, j)},
                                 {12, f(x * 10.0, 7, 2)},
                                 {19, f(y * 10.0 + 0.25 * z, 7, 2)},
                                 {26, f(z * 10.0 - 60.0, 7, 2)}};
                // Joints 3, 20, 37 and so on fill column 33, and joints 5, 24, 43 and so on fill
                // column 47; none of the 180 gets both.
                if (j % 17 == 3) fields.push_back({33, f(2.5, 7, 2)});
                if (j % 19 == 5) fields.push_back({47, f(-1.5, 7, 2)});
                // Only the bottom level has a fixity field, and the four texts take turns along x
                // and y.
                if (z == 0) fields.push_back({55, kFix[(x + y) % 4]});
                m.push_back(cardv(fields));
            }
    // A second card for joint 0, whose first card already gave its coordinates and the fixity
    // 111111.
    m.push_back(card({{1, "JOINT"}, {7, joint(v, 0)}, {12, "   1.00"}, {55, "ELASTI"}}));
    // Plates on the top level: quadrilaterals, a triangle, own properties.
    if (!s3d) m.push_back(card({{1, "PGRUP"}}));
    m.push_back(card(
        {{1, "PGRUP"}, {7, "P01"}, {11, "  2.00"}, {18, "  21.0"}, {24, "   0.3"}, {30, "  35.5"}, {73, " 7.85000"}}));
    if (!s3d) m.push_back(card({{1, "PLATE"}}));
    const int top = kNz - 1;
    // Plates fill every other bay along x, so x is 0, 2 or 4, with y from 0 to 3: twelve plates.
    // The row decides the form.
    for (int y = 0; y + 1 < kNy; ++y)
        for (int x = 0; x + 1 < kNx; x += 2) {
            const std::string name = "P" + std::to_string(y) + std::to_string(x);
            const std::string c1 = joint(v, id(x, y, top)), c2 = joint(v, id(x + 1, y, top));
            const std::string c3 = joint(v, id(x + 1, y + 1, top)), c4 = joint(v, id(x, y + 1, top));
            // Row 1 repeats the third corner as the fourth, which makes a triangle. Row 2 carries
            // its own thickness and material in place of a group name. Row 3 swaps the last two
            // corners, so they are listed crosswise and not round the edge; row 0 lists them round
            // the edge.
            if (y == 1)
                m.push_back(card({{1, "PLATE"}, {7, name}, {12, c1}, {16, c2}, {20, c3}, {24, c3}, {28, "P01"}}));
            else if (y == 2)
                m.push_back(card({{1, "PLATE"},
                                  {7, name},
                                  {12, c1},
                                  {16, c2},
                                  {20, c3},
                                  {24, c4},
                                  {33, "  1.50"},
                                  {48, "  21.00"},
                                  {55, " 0.30"},
                                  {60, "35.50"},
                                  {70, " 7.85"}}));
            else
                m.push_back(card({{1, "PLATE"},
                                  {7, name},
                                  {12, c1},
                                  {16, c2},
                                  {20, y == 3 ? c4 : c3},
                                  {24, y == 3 ? c3 : c4},
                                  {28, "P01"}}));
        }
    // Loads: three cases.
    if (!s3d) m.push_back(card({{1, "LOAD"}}));
    // Writes one LOAD card. A negative b leaves out the second joint, as a joint load needs. The
    // kind LOCA is not written as a kind: it becomes a UNIF load with LOCA in place of GLOB.
    auto load = [&](const std::string& dir, int a, int b, Fields values, const std::string& kind) {
        Fields fields = {{1, "LOAD"}, {6, dir}, {8, joint(v, a)}};
        if (b >= 0) fields.push_back({12, joint(v, b)});
        for (const auto& x : values) fields.push_back(x);
        fields.push_back({61, kind == "LOCA" ? "LOCA" : "GLOB"});
        fields.push_back({66, kind == "LOCA" ? "UNIF" : kind});
        m.push_back(cardv(fields));
    };
    // Many load values are scaled by c, so a load booked to the wrong case shows in the digests.
    // The third case is named E3, which is not a number.
    for (int c = 1; c <= 3; ++c) {
        m.push_back(card({{1, "LOADCN"}, {7, c == 3 ? "E3" : std::to_string(c)}}));
        m.push_back(card({{1, "LOADLB"}, {7, "Case " + std::to_string(c) + " of the generated jacket"}}));
        for (int y = 0; y < kNy; ++y)
            for (int x = 0; x < kNx; ++x) {
                const int j = id(x, y, top);
                load(x % 3 == 0 ? "X" : "Z", j, -1, {{17, f(-10.0 * c, 7, 2)}, {38, f(1.5 * c, 7, 2)}}, "JOIN");
                if (x + 1 < kNx) {
                    const int b = id(x + 1, y, top);
                    // The shape depends on the case too, so a member is loaded differently in
                    // each: the first one (x = 0, y = 0) gets shapes 1, 2 and 3 in turn.
                    const int shape = (x + y + c) % 5;
                    if (shape == 0)
                        load("Y", j, b, {{24, f(2.0 * c, 7, 2)}, {38, f(2.0 * c, 7, 2)}}, "UNIF");
                    else if (shape == 1)  // from end B, a patch
                        load("Z", b, j,
                             {{17, f(1.0, 7, 2)}, {24, f(3.0, 7, 2)}, {31, f(4.0, 7, 2)}, {38, f(5.0, 7, 2)}}, "UNIF");
                    else if (shape == 2)
                        load("X", j, b, {{17, f(2.5 + c, 7, 2)}, {24, f(7.0, 7, 2)}}, "CONC");
                    else if (shape == 3)  // from end B, blank end intensity
                        load("Z", b, j, {{17, f(2.0, 7, 2)}, {24, f(6.0, 7, 2)}}, "UNIF");
                    else
                        load("Y", j, b, {{17, f(8.0, 7, 2)}, {24, f(5.0, 7, 2)}}, "CONC");
                }
                // The far joint comes first, as on the member's own card, so these loads run from
                // its end A.
                if (y + 1 < kNy && x % 2 == 0) load("Z", id(x, y + 1, top), j, {{24, f(1.0 * c, 7, 2)}}, "UNIF");
            }
        // Loads on divided members below the top: whole, patches and points.
        for (int y = 0; y + 1 < kNy; ++y)
            for (int x = 0; x < kNx; x += 3) {
                // The remainder by 5 keeps z below the top level: x = 3, y = 1 gives z = 4 and the
                // member from joint 135 to joint 129. Each member chosen here takes three loads in
                // every case.
                const int z = (x + y) % (kNz - 1);
                const int j = id(x, y, z), b = id(x, y + 1, z);
                load("X", b, j, {{24, f(1.5, 7, 2)}, {38, f(1.5, 7, 2)}}, "UNIF");
                load("Y", b, j, {{17, f(3.0 + y, 7, 2)}, {24, f(2.0, 7, 2)}, {31, f(2.5, 7, 2)}, {38, f(2.0, 7, 2)}},
                     "UNIF");
                load("Z", b, j, {{17, f(1.0 + 2.0 * x / 3, 7, 2)}, {24, f(9.0, 7, 2)}}, "CONC");
            }
        load("Z", id(0, 0, 0), id(1, 0, 0), {{24, f(1.0, 7, 2)}}, "LOCA");  // not transferred
        // Gravity is in case 2 only, current and the STOK wave in case 1, the STRE wave in case 3.
        // The bare card that opens each group is its header, not a load.
        if (c == 2) {
            m.push_back(card({{1, "DEAD"}}));
            m.push_back(card({{1, "DEAD"}, {11, "-Z"}}));
        }
        if (c == 1) {
            m.push_back(card({{1, "CURR"}}));
            m.push_back(card({{1, "CURR"}, {9, " -50.000"}, {17, "   1.000"}, {25, "   30.00"}}));
            m.push_back(card({{1, "CURR"}, {9, " -20.000"}, {17, "   1.200"}}));
            m.push_back(card({{1, "CURR"}, {9, "   0.000"}, {17, "   1.500"}}));
            m.push_back(card({{1, "WAVE"}}));
            m.push_back(card({{1, "WAVE"},
                              {5, "1.00"},
                              {9, "STOK"},
                              {13, " 10.00"},
                              {25, " 12.00"},
                              {51, "L"},
                              {52, "  30.00"},
                              {65, "  36"},
                              {69, "MM"}}));
        }
        if (c == 3) {
            m.push_back(card({{1, "WAVE"}}));
            m.push_back(card({{1, "WAVE"},
                              {5, "1.00"},
                              {9, "STRE"},
                              {13, " 12.00"},
                              {25, " 14.00"},
                              {51, "D"},
                              {52, "  45.00"},
                              {65, "  18"},
                              {69, "MS"},
                              {77, " 5"}}));
        }
    }
    // The two dialects write a factor differently: 1.500 on LCOMB is 150.00 on LDCOMB. The second
    // combination also names a case 9, which the deck does not have. In the SACS deck it goes on
    // over a second card of the same number, adding case 1.
    if (s3d) {
        m.push_back(card({{1, "LCOMB"}, {7, "C1"}, {12, "1"}, {16, " 1.500"}, {22, "E3"}, {26, " 0.900"}}));
        m.push_back(card({{1, "LCOMB"}, {7, "C2"}, {12, "2"}, {16, " 1.000"}, {22, "9"}, {26, " 1.000"}}));
    } else {
        m.push_back(card({{1, "LDCOMB"}}));
        m.push_back(card({{1, "LDCOMB"}, {8, "  1"}, {11, " 150.00"}, {19, " 1"}, {21, "  90.00"}, {29, "E3"}}));
        m.push_back(card({{1, "LDCOMB"}, {8, "  2"}, {11, " 100.00"}, {19, " 2"}, {21, "  70.00"}, {29, " 9"}}));
        m.push_back(card({{1, "LDCOMB"}, {8, "  2"}, {11, "  50.00"}, {19, " 1"}}));
    }
    m.push_back("END");
    return m;
}

// FNV-1a of the file's bytes; in the .FEM file the DATE records are left out.
std::uint64_t digest(const std::string& path, bool skip_dates, std::size_t& bytes) {
    const std::string all = brx::test::read_file(path);
    // The size counts the whole file, DATE records included, although their bytes may be left out
    // of the hash.
    bytes = all.size();
    // The recorded digests depend on this start value and on the multiplier below; changing either
    // changes them all.
    std::uint64_t h = 1469598103934665603ULL;
    bool in_date = false;
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find('\n', at);
        // The newline belongs to its line and is hashed with it. A last line without one ends at
        // the end of the file.
        end = end == std::string::npos ? all.size() : end + 1;
        const std::string_view line(all.data() + at, end - at);
        if (skip_dates) {
            // A line with something in its first 8 columns starts a record. A line blank there
            // continues the record before it and leaves in_date as it was, so a DATE record is
            // skipped with all its continuation lines.
            const bool named_line = line.size() >= 8 && line.substr(0, 8).find_first_not_of(' ') != std::string::npos;
            if (named_line) in_date = line.rfind("DATE", 0) == 0;
        }
        if (!in_date)
            for (char c : line) {
                // Without the cast, a byte above 127 would be sign-extended where char is signed,
                // and the digest would depend on the platform.
                h ^= static_cast<unsigned char>(c);
                h *= 1099511628211ULL;
            }
        at = end;
    }
    return h;
}

// What one output file must be. The size is kept beside the digest as a first hint of whether a
// difference added or removed text or only altered it.
struct Expected {
    const char* file;
    std::size_t bytes;
    std::uint64_t digest;
};

// A variant with the output files it must give.
struct Case {
    Variant variant;
    std::vector<Expected> files;
};

// Results recorded from the converter, not worked out by hand. Size alone would not do: the two
// StruCAD variants agree in the size of all six files and differ in each digest.
const Case kCases[] = {
    {{"SACS metric, lettered joints", Dialect::kSacs, false, "MN", 1, 1},
     {{"T1.FEM", 500690, 6125618159060705865ULL},
      {"m.CHK", 5022, 10761552973291911765ULL},
      {"m.USF", 140, 10794244455630340178ULL},
      {"m.JNL", 41189, 10987259160173399427ULL},
      {"m.ROS", 15773, 1813539236835220895ULL},
      {"m.CMB", 125998, 2622429812078294856ULL}}},
    {{"SACS imperial, numbered joints, feet and kip", Dialect::kSacs, true, "EN", 3, 3},
     {{"T1.FEM", 501566, 13054606865616411302ULL},
      {"m.CHK", 5911, 2894767939356768644ULL},
      {"m.USF", 140, 16583993742266014834ULL},
      {"m.JNL", 41189, 4606148999186197271ULL},
      {"m.ROS", 15773, 8673687669280011155ULL},
      {"m.CMB", 127166, 9931502825935898975ULL}}},
    {{"StruCAD metric, lettered joints, metres and kilonewtons", Dialect::kStrucad, false, "M", 2, 2},
     {{"T1.FEM", 478644, 1455553495424548461ULL},
      {"m.CHK", 1606, 9803971183434047473ULL},
      {"m.USF", 140, 6678045431345458926ULL},
      {"m.JNL", 41186, 4932881776651199716ULL},
      {"m.ROS", 15773, 14228695295163431095ULL},
      {"m.CMB", 90228, 17864960228778092189ULL}}},
    {{"StruCAD SI, numbered joints", Dialect::kStrucad, true, "S", 1, 2},
     {{"T1.FEM", 478644, 13132226450803451518ULL},
      {"m.CHK", 1606, 6376002974765966885ULL},
      {"m.USF", 140, 14239403889051674502ULL},
      {"m.JNL", 41186, 15439196976178299252ULL},
      {"m.ROS", 15773, 18247655044511827930ULL},
      {"m.CMB", 90228, 6728073166980512226ULL}}},
};

TEST(Bytes, GeneratedJacketsGiveTheSameBytesInEveryOutput) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.variant.what);
        // A new directory for each variant, because the output names are the same in all four and
        // files left by one could pass for those of the next.
        brx::test::TempDir dir(true);
        const bool s3d = c.variant.dialect == Dialect::kStrucad;
        brx::test::write_file(dir.file(s3d ? "m.S3D" : "m.INP"), test::lines(jacket(c.variant)));
        brx::test::CommandSession session("");
        ConvertRequest rq;
        rq.dialect = c.variant.dialect;
        rq.model = "m";
        rq.length_choice = c.variant.length;
        rq.force_choice = c.variant.force;
        rq.program_name = "BRENDAX";
        // A failed conversion ends the test here, with the screen shown, since there would be no
        // outputs worth comparing.
        ASSERT_EQ(convert_model(rq), kConversionDone) << session.screen();
        for (const Expected& e : c.files) {
            std::size_t bytes = 0;
            // This call also fills bytes, so it has to come before both checks. Only T1.FEM has
            // its DATE records left out.
            const std::uint64_t h = digest(dir.file(e.file), std::string(e.file) == "T1.FEM", bytes);
            EXPECT_EQ(bytes, e.bytes) << e.file;
            // On a mismatch the message gives the new values in the form of a kCases row, ready to
            // be copied there once the change of output is known to be intended. The loop goes on,
            // so one run reports all the files that differ.
            EXPECT_EQ(h, e.digest) << e.file << ": {\"" << e.file << "\", " << bytes << ", " << h << "ULL}";
        }
    }
}

}  // namespace
}  // namespace brx::sacs
