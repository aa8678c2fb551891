// The write steps of a conversion: nodes, elements, local axes, sections,
// plate thicknesses, materials, eccentricities, releases, boundary
// conditions, member sets and loads on the .FEM file, with the blocks of the
// wave-load input (.ROS) that belong to them, and the material lines of the
// .USF file.
//
// What holds:
//  - values leave the internal units (N, mm, t/mm3) only here, multiplied by
//    the output factors of the record they go into;
//  - a record is written whole or not at all: every lookup of a record is
//    done before its first line;
//  - a section whose values make a divisor zero, a plate whose plate group
//    does not exist and a member whose group does not exist are reported and
//    end the step with kStepFailed.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/message.h"
#include "base/text.h"
#include "base/vecmat.h"
#include "convert/sacs/internal/model.h"
#include "convert/sacs/internal/writer.h"
#include "convert/sacs/layout.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "services/account.h"

namespace brx::sacs::detail {

namespace {

// The 1PE16.8 fields of the whole numbers 0 to 1023 (the counts, codes and
// zeros most records hold), made once by the same editor as any other.
class WholeFields {
public:
    static constexpr int kCount = 1024;
    WholeFields() {
        for (int k = 0; k < kCount; ++k) numedit::edit_e_to(f_[static_cast<std::size_t>(k)].data(), k, 16, 8, 1);
    }
    // The field of X into OUT; false when X is not one of the table's.
    bool put(char* out, double x) const {
        if (!(x >= 0.0 && x < kCount) || std::signbit(x)) return false;
        const int k = static_cast<int>(x);
        if (static_cast<double>(k) != x) return false;
        std::memcpy(out, f_[static_cast<std::size_t>(k)].data(), 16);
        return true;
    }

private:
    std::array<std::array<char, 16>, kCount> f_{};
};

void edit_value(char* out, double x) {
    static const WholeFields table;
    if (!table.put(out, x)) numedit::edit_e_to(out, x, 16, 8, 1);
}

// What the readers of the interface files take: a finite value within
// single precision (a record's reals are 4-byte); beyond the largest float
// by more than half its last step a value would become an infinity. False
// for a NaN and the infinities too.
bool readable(double x) {
    constexpr double kLimit = 3.4028235677973366e38;
    return std::fabs(x) < kLimit;
}

std::string trimmed(std::string_view s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

}  // namespace

// The record's lines are made in one block and handed over in one write:
// a line ends with LF, the last one's LF added by the write.
void Writer::lines(std::string_view name, std::span<const double> v, bool pad) const {
    if (refused()) return;
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (readable(v[k])) continue;
        refusal_ = {unit, trimmed(numedit::edit_e(v[k], 16, 8, 1)),
                    "value " + std::to_string(k + 1) + " of record " + trimmed(name)};
        return;
    }
    const std::size_t nlines = v.empty() ? 1 : (v.size() + 3) / 4;
    std::string& block = line_;
    block.resize(nlines * (kFemLineWidth + 1));
    char* out = block.data();
    std::size_t k = 0;
    for (std::size_t l = 0; l < nlines; ++l) {
        char* line = out;
        std::memset(line, ' ', 8);
        if (l == 0) std::memcpy(line, name.data(), std::min<std::size_t>(8, name.size()));
        out += 8;
        for (int c = 0; c < 4; ++c) {
            if (k >= v.size() && !pad) break;
            edit_value(out, k < v.size() ? v[k] : 0.0);
            out += 16;
            ++k;
        }
        *out++ = '\n';
    }
    put_line(unit, std::string_view(block.data(), static_cast<std::size_t>(out - block.data()) - 1));
    if (ledger == nullptr) return;
    // The ledger takes the numbers the lines hold, the zeros that fill the
    // last line too.
    if (!pad || v.size() % 4 == 0) {
        ledger->written(name, v);
        return;
    }
    padded_.assign(v.begin(), v.end());
    padded_.resize(v.size() + 4 - v.size() % 4, 0.0);
    ledger->written(name, padded_);
}

std::string Writer::checked(std::string field, double v) const {
    if ((!std::isfinite(v) || field.find('*') != std::string::npos) && bad_field_.empty())
        bad_field_ = trimmed(field).empty() ? std::string("*") : trimmed(field);
    return field;
}

namespace {

// An Fw.d field is read with the decimal point where it is written, so a
// value too wide for its d decimals is written with fewer, down to none; a
// field of no decimals takes a whole number without its point ("100000" in
// F6.0), which reads as the same number. Only what no form fits is stars.
std::string fixed_field(double v, int width, int decimals) {
    std::string field = numedit::edit_f(v, width, decimals);
    for (int d = decimals - 1; d >= 0 && field.find('*') != std::string::npos; --d)
        field = numedit::edit_f(v, width, d);
    if (decimals == 0 && field.find('*') != std::string::npos && std::isfinite(v) && v == std::nearbyint(v) &&
        std::fabs(v) < 1.0e15) {
        std::string digits = numedit::edit_i(static_cast<long long>(v), width);
        if (digits.find('*') == std::string::npos) field = std::move(digits);
    }
    return field;
}

}  // namespace

std::string Writer::fixed(double v, int width, int decimals) const {
    return checked(fixed_field(v, width, decimals), v);
}

std::string Writer::expo(double v, int width, int decimals) const {
    return checked(numedit::edit_e(v, width, decimals, 1), v);
}

std::string Writer::integer(long long v, int width) const { return checked(numedit::edit_i(v, width), 0.0); }

void Writer::side(int unit_of_file, std::string_view line) const {
    if (refused()) return;
    if (!bad_field_.empty()) {
        refusal_ = {unit_of_file, bad_field_, "line \"" + trimmed(line) + "\""};
        bad_field_.clear();
        return;
    }
    put_line(unit_of_file, line);
}

void Writer::name_line(std::string_view text, std::size_t width) const {
    if (refused()) return;
    std::string& line = line_;
    line.assign(8, ' ');
    line.append(text.substr(0, std::min(text.size(), width)));
    line.resize(8 + width, ' ');
    line.push_back(' ');
    put_line(unit, line);
}

namespace {

std::string trim(std::string_view s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    const std::size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

// The first superelement number that the four columns (F4.0) of the
// wave-load input's SPEC card and of the FLOO card of one member do not
// hold ("9999" is read as 9999 without its point).
constexpr int kWideSuperelement = 10000;

std::string i_(long long v, int w) { return numedit::edit_i(v, w); }
std::string x_(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

int releases(const Member& mb) {
    int s = 0;
    for (std::size_t k = 6; k <= 17; ++k) s += mb.iat[k] != 0 ? 1 : 0;
    return s;
}
bool released(const Member& mb, std::size_t from) {
    for (std::size_t k = from; k < from + 6; ++k)
        if (mb.iat[k] != 0) return true;
    return false;
}

// The first group line of a member's group, then its segment's line; -1 when
// the group does not exist.
long group_line(const Model& m, const GroupRows& rows, const Member& mb) {
    const auto [k, n] = rows.of(mb.group);
    if (n == 0) return -1;
    const std::size_t row = k + static_cast<std::size_t>(std::max<int>(mb.iat[3], 1) - 1);
    return row < m.groups.size() ? static_cast<long>(row) : static_cast<long>(k);
}

// Runs of consecutive members that qualify; CARD writes one run.
template <typename Qualifies, typename Card>
void runs(std::size_t count, Qualifies qualifies, Card card) {
    std::size_t start = 0;
    bool open = false;
    for (std::size_t i = 1; i <= count; ++i) {
        if (qualifies(i)) {
            if (!open) {
                open = true;
                start = i;
            }
        } else if (open) {
            card(start, i - 1);
            open = false;
        }
    }
    if (open) card(start, count);
}

// PICSEC: the section NAME from the library appended to the section table;
// true when the library had it.
bool PICSEC(Model& m, const Units& u, const std::string& name, bool& full) {
    full = false;
    std::string row;
    int found = 0;
    float factor = 25.4f;
    SACSEC(name, row, found, factor);
    if (found == 0) return false;
    if (m.sections.size() >= m.capacity) {
        full = true;
        return false;
    }
    row.resize(71, ' ');
    auto field = [&](int c, int w) {
        std::string f;
        for (char ch : row.substr(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(w)))
            if (ch != ' ') f.push_back(ch);
        double v = 0;
        if (!f.empty() && numedit::read_real(f, v) != 0) v = 0;
        return v;
    };
    Section s;
    s.name = trim(row.substr(0, 7));
    s.name.resize(7, ' ');
    s.type = row.substr(10, 3);
    s.type.resize(7, ' ');
    s.r[1] = field(45, 6);
    s.r[2] = field(51, 5);
    s.r[3] = field(56, 6);
    s.r[4] = field(62, 5);
    s.r[5] = field(67, 5);
    const std::string type = trim(s.type);
    if (type == "ANG" && s.r[4] == 0.0) s.r[4] = s.r[3];
    if ((type == "TUB" && trim(row.substr(13, 30)).size() > 0) || type == "PRI") {
        s.r[6] = field(14, 6);
        s.r[7] = field(20, 8);
        s.r[8] = field(28, 8);
        s.r[9] = field(36, 8);
        if (type == "PRI") {
            if (s.r[4] < 1.0e-12) s.r[4] = s.r[6];
            if (s.r[5] < 1.0e-12) s.r[5] = s.r[6];
        }
    }
    const double fl = factor;
    for (std::size_t k = 1; k <= 5; ++k) s.r[k] *= fl;
    s.r[6] *= fl * fl;
    for (std::size_t k = 7; k <= 9; ++k) s.r[k] *= fl * fl * fl * fl;
    m.sections.push_back(s);
    chk(u, "Section " + s.name + " picked from internal section library");
    current_account().carried(AccountKind::kProperties, label::kLibrarySections);
    return true;
}

}  // namespace

int WRITJNT(const Model& m, Writer& w) {
    for (std::size_t i = 0; i < m.joints.size(); ++i) {
        const Joint& j = m.joints[i];
        const double n = static_cast<double>(i + 1);
        double external = n;
        const std::string_view name = trimmed_view(j.name);
        // Numeric names: the number itself, for the joints that divided
        // members add too (10001, 10002, ...: past every card's four
        // digits, so never a number of the model's own joints).
        if (m.numeric_names) {
            int istat = 0;
            external = STRRDI(name, istat);
        }
        w.record("GNODE", {external, n, 6, 123456});
        if (name.size() <= 4) {
            char text[6] = {'J', 't'};
            std::copy(name.begin(), name.end(), text + 2);
            const std::string_view t(text, 2 + name.size());
            w.record("TDNODE", {4, n, 100.0 + static_cast<double>(t.size()), 0});
            w.name_line(t, 7);
        }
    }
    const double lf = w.f.length;
    for (std::size_t i = 0; i < m.joints.size(); ++i) {
        const Joint& j = m.joints[i];
        w.record("GCOORD", {static_cast<double>(i + 1), j.x * lf, j.y * lf, j.z * lf});
    }
    return kStepDone;
}

namespace {

// The head of the wave-load input: file names, mode, constants.
void ros_header(const Units& u, const Writer& w, int superelement, std::string_view fem_prefix, double water_density) {
    const double g = w.f.gravity;
    const std::string prefix = trim(fem_prefix).empty() ? " " : trim(fem_prefix);
    w.side(u.ros, "ROSPE");
    w.side(u.ros, "TITL     - ");
    w.side(u.ros, "FMOD      " + prefix);
    w.side(u.ros, "FWAVE     " + prefix);
    w.side(u.ros, "C        ");
    w.side(u.ros, "MODE" + x_(20) + w.fixed(1.0, 6, 0) + x_(4) + w.fixed(superelement, 6, 0));
    w.side(u.ros, "C        ");
    w.side(u.ros, "CONS              1." + w.fixed(g, 10, 2) + w.expo(water_density, 10, 3) +
                      w.expo(1.9743e-8 * g * g, 10, 3));
    w.side(u.ros, "C    ---------------------------------");
    w.side(u.ros, "HYDR   ");
    w.side(u.ros, "C        ");
}

// Pass 1: a two-node beam element per member, then the wave-load cards of
// the runs of members with an override diameter.
int member_elements(const Model& m, const Units& u, Writer& w, int superelement) {
    Listed neglected;
    for (std::size_t i = 0; i < m.members.size(); ++i) {
        const Member& mb = m.members[i];
        const double n = static_cast<double>(i + 1);
        if (releases(mb) == 12) {
            // A member free at both ends in every direction is a mechanism:
            // its releases are neglected, which the account counts as lost.
            if (neglected.show()) SACMSG(49, static_cast<std::int64_t>(i + 1), " ");
            current_account().read_left_out(AccountKind::kElements, label::kReleases,
                                            "all twelve released: the releases are neglected (message 49)");
        }
        const auto end_of = [&] { return "         an end of " + member_words(m, i); };
        const int ja = mb.ja != 0 ? mb.ja : FNDJNT(m, mb.a, end_of), jb = mb.jb != 0 ? mb.jb : FNDJNT(m, mb.b, end_of);
        if (ja == 0 || jb == 0) return kStepFailed;
        w.record("GELMNT1", {n, n, 15, 0, static_cast<double>(ja), static_cast<double>(jb), 0, 0});
    }
    neglected.close("Erroneous end releases for $$$$$$ further elements: releases neglected", 1);
    const double lf = w.f.length;
    const auto spec = [&](std::size_t i) { return whole(m.members[i - 1].rat[11] * 1000) > 0; };
    // The SPEC card has four columns (F4.0) for the superelement and no
    // other field the wave-load program would read it from.
    if (superelement >= kWideSuperelement) {
        for (std::size_t i = 1; i <= m.members.size(); ++i) {
            if (!spec(i)) continue;
            MSGPUT(" ERROR - Superelement $$$$$$ does not fit the SPEC cards");
            MSGFIN(superelement);
            MSGPUT("         of the wave-load input (.ROS), which hold it in four columns:");
            MSGPUT("         member $$$$$$ has an override diameter (GRPOV). Give the model");
            MSGFIN(static_cast<std::int64_t>(i));
            MSGPUT("         a superelement number of at most 9999.");
            MSGUSE(2);
            return kStepFailed;
        }
    }
    runs(m.members.size(), spec, [&](std::size_t a, std::size_t b) {
        const double value = lf * m.members[b - 1].rat[11];
        const std::string ends = a == b ? w.integer(static_cast<long long>(a), 5) + x_(10)
                                        : w.integer(static_cast<long long>(a), 5) +
                                              w.integer(static_cast<long long>(b), 5) + w.integer(1, 5);
        w.side(u.ros, "SPEC " + ends + x_(1) + w.fixed(superelement, 4, 0) + x_(5) + w.fixed(value, 10, 3));
    });
    return kStepDone;
}

// Pass 2: a shell element per plate, a quadrilateral given in bow-tie order
// written with its last two corners swapped.
int plate_elements(const Model& m, Writer& w) {
    const std::size_t nmem = m.members.size();
    for (std::size_t p = 0; p < m.plates.size(); ++p) {
        const Plate& pl = m.plates[p];
        const bool tri = trimmed_view(pl.corner[3]).empty() || pl.corner[3].view() == "    0";
        const int nc = tri ? 3 : 4;
        std::array<int, 4> node{};
        for (int k = 0; k < nc; ++k) {
            node[static_cast<std::size_t>(k)] = FNDJNT(m, pl.corner[static_cast<std::size_t>(k)], [&] {
                std::string corners;
                for (int j = 0; j < nc; ++j)
                    corners += " " + std::string(trimmed_view(pl.corner[static_cast<std::size_t>(j)]));
                return "         corner " + std::to_string(k + 1) + " of plate " + std::to_string(p + 1) +
                       " (element " + std::to_string(nmem + p + 1) + "), corners" + corners;
            });
            if (node[static_cast<std::size_t>(k)] == 0) return kStepFailed;
        }
        if (!tri) {
            auto pt = [&](int k) {
                const Joint& j = m.joints[static_cast<std::size_t>(node[static_cast<std::size_t>(k)] - 1)];
                return std::array<float, 3>{static_cast<float>(j.x), static_cast<float>(j.y), static_cast<float>(j.z)};
            };
            const auto c1 = pt(0), c2 = pt(1), c3 = pt(2), c4 = pt(3);
            std::array<float, 3> f1{}, f2{};
            float dist = 0;
            bool inside = false;
            int istat = 0;
            SEGCLS(c1, c4, c2, c3, 3, 1.0e-4f, f1, f2, dist, inside, istat);
            if (istat == 0 && inside && dist <= 5.0f) std::swap(node[2], node[3]);
        }
        const double e = static_cast<double>(nmem + p + 1);
        w.record("GELMNT1", {e, e, tri ? 25.0 : 24.0, 0, static_cast<double>(node[0]), static_cast<double>(node[1]),
                             static_cast<double>(node[2]), tri ? 0.0 : static_cast<double>(node[3])});
    }
    return kStepDone;
}

// The section of a group line for member NUMBER: a tube of the line's
// diameter and wall when it names no section, else the section of its name,
// else the library's (picked into the table); 0 with the warning when none
// has it, -1 when the table is full (reported). KEPT is what the table
// search found for the line before: the table only grows, so a line finds
// the same section again; a line that found none looks again.
int member_section(Model& m, const Units& u, const Group& gl, int number, int& kept) {
    const bool by_size = trimmed_view(gl.section).empty();
    auto matches = [&](const Section& t) {
        return by_size ? t.type.compare(0, 3, "TUB") == 0 && std::abs(t.r[1] - gl.r[8]) < 0.05 &&
                             std::abs(t.r[2] - gl.r[9]) < 0.05
                       : t.name == gl.section;
    };
    int section = kept;
    if (section == 0) {
        for (std::size_t k = 0; k < m.sections.size(); ++k)
            if (matches(m.sections[k])) {
                section = static_cast<int>(k) + 1;
                break;
            }
    }
    if (section == 0) {
        bool full = false;
        if (PICSEC(m, u, gl.section, full)) {
            section = static_cast<int>(m.sections.size());
        } else if (full) {
            chk(u, " ERROR - Max number of sections exceeded.");
            MSGPUT(" ERROR - Max number of sections exceeded.");
            MSGUSE(2);
            return -1;
        } else {
            chk(u, "Warning: Section not found or not supported, beam " + i_(number, 4) + " ,section " +
                       gl.section.substr(0, 7));
            // The member is written with section 0: its section is lost.
            current_account().read_left_out(AccountKind::kProperties, label::kMemberSections,
                                            "neither a SECT card nor the section library gives it (section 0)");
        }
    }
    // Kept only when the search would find it next time too.
    if (section != 0 && matches(m.sections[static_cast<std::size_t>(section - 1)])) kept = section;
    return section;
}

// The element reference of a member: material, section, and the numbers of
// its fixation and eccentricity records when it has them.
void member_reference(const Member& mb, int number, int material, int section, Writer& w) {
    const int nrel = releases(mb);
    const bool fix = nrel >= 1 && nrel <= 11;
    const bool ecc = eccentric(mb);
    const double n = number;
    std::array<double, 16> v{n,
                             static_cast<double>(material),
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             static_cast<double>(section),
                             fix ? -1.0 : 0.0,
                             ecc ? -1.0 : 0.0,
                             n};
    const double fa = released(mb, 6) ? n : 0.0;
    const double fb = released(mb, 12) ? n + 10000 : 0.0;
    std::size_t count = 12;
    if (fix && ecc)
        v[12] = fa, v[13] = fb, v[14] = n, v[15] = n + 10000, count = 16;
    else if (fix)
        v[12] = fa, v[13] = fb, count = 16;
    else if (ecc)
        v[12] = n, v[13] = n + 10000, count = 16;
    w.record("GELREF1", std::span<const double>(v.data(), count));
}

// Pass 3: the element references of the members, each by its group line.
int member_references(Model& m, const Units& u, Writer& w) {
    const GroupRows rows(m);
    std::vector<int> section_of(m.groups.size(), 0), material_at(m.groups.size(), 0);
    for (std::size_t i = 0; i < m.members.size(); ++i) {
        const Member& mb = m.members[i];
        const int number = static_cast<int>(i) + 1;
        const long row = group_line(m, rows, mb);
        if (row < 0) {
            SACMSG(50, 0, view(mb.group), grup_of(m, i));
            return kStepFailed;
        }
        const Group& gl = m.groups[static_cast<std::size_t>(row)];
        const int section = member_section(m, u, gl, number, section_of[static_cast<std::size_t>(row)]);
        if (section < 0) return kStepFailed;
        int& material = material_at[static_cast<std::size_t>(row)];
        if (material == 0) material = FNDMAT(m, material_of(gl));
        member_reference(mb, number, material, section, w);
    }
    return kStepDone;
}

// Pass 4: the element references of the plates: the thickness record of
// the plate group (after the sections) and its material.
int plate_references(const Model& m, const Units& u, Writer& w) {
    const std::size_t nmem = m.members.size();
    const double nsec = static_cast<double>(m.sections.size());
    for (std::size_t p = 0; p < m.plates.size(); ++p) {
        const Plate& pl = m.plates[p];
        std::size_t row = 0;
        if (trim(pl.group).empty()) {
            row = static_cast<std::size_t>(pl.thick_index);
        } else {
            for (std::size_t k = 0; k < m.plate_groups.size(); ++k)
                if (m.plate_groups[k].name == pl.group) {
                    row = k + 1;
                    break;
                }
        }
        if (row == 0 || row > m.plate_groups.size()) {
            const std::string line =
                " ERROR - plate " + std::to_string(p + 1) + ": plate grup " + pl.group + " not found";
            chk(u, line);
            MSGPUT(line);
            MSGUSE(2);
            return kStepFailed;
        }
        const PlateGroup& pg = m.plate_groups[row - 1];
        const int material = FNDMAT(m, material_of(pg));
        const double e = static_cast<double>(nmem + p + 1);
        w.record("GELREF1",
                 {e, static_cast<double>(material), 0, 0, 0, 0, 0, 0, nsec + static_cast<double>(row), 0, 0, 0});
    }
    return kStepDone;
}

}  // namespace

int WRITMEM(Model& m, const Units& u, Writer& w, int superelement, std::string_view fem_prefix, double water_density) {
    ros_header(u, w, superelement, fem_prefix, water_density);
    if (member_elements(m, u, w, superelement) != kStepDone) return kStepFailed;
    if (plate_elements(m, w) != kStepDone) return kStepFailed;
    if (member_references(m, u, w) != kStepDone) return kStepFailed;
    return plate_references(m, u, w);
}

int WRITUNV(const Model& m, Writer& w) {
    for (std::size_t i = 0; i < m.members.size(); ++i) {
        const Geometry& g = m.geometry[i];
        w.record("GUNIVEC", {static_cast<double>(i + 1), g[7], g[8], g[9]});
    }
    return kStepDone;
}

namespace {

// The 14 properties of a section from its shape, in internal units; false
// when a divisor is zero.
bool tube(double d, double t, std::array<double, 14>& p) {
    const double di = d - 2 * t;
    const double area = 3.14159265358979 * t * (d - t);
    const double j = (d * d * d * d - di * di * di * di) * 0.09817477;
    const double i = j / 2;
    const double s = (d * d * d - di * di * di) / 12;
    p = {area, j, i, i, 0, j / (d / 2), i / (d / 2), i / (d / 2), 2 * t * i / s, 2 * t * i / s, 0, 0, s, s};
    return true;
}

bool i_section(double h, double tw, double b, double tf, std::array<double, 14>& p) {
    const double hw = h - 2 * tf, aw = tw * hw, ifl = b * tf * tf * tf / 12;
    const double a = 2 * b * tf + aw;
    const double zc = (h * tf * b + (hw / 2 + tf) * aw) / a;
    double j, wt;
    if (tf != tw) {
        j = 1.3 * (2 * b * tf * tf * tf + hw * tw * tw * tw) / 3;
        wt = j / std::max(tw, tf);
    } else {
        j = tf * tf * tf * (hw - 1.2 * tf + 2 * b) / 3;
        wt = j / tf;
    }
    const double iy = (h - tf / 2 - zc) * (h - tf / 2 - zc) * tf * b + ifl + hw * hw * hw * tw / 12 +
                      aw * (hw / 2 + tf - zc) * (hw / 2 + tf - zc) + ifl + tf * b * (tf / 2 - zc) * (tf / 2 - zc);
    const double iz = (tw * tw * tw * hw + 2 * b * b * b * tf) / 12;
    const double wy = std::min(iy / (h - zc), iy / zc);
    const double wz = 2 * iz / b;
    const double sy = ((h - tf / 2 - zc) - (tf / 2 - zc)) * tf * b / 2 +
                      ((zc - tf) * (zc - tf) + (tf + hw - zc) * (tf + hw - zc)) * tw / 4;
    const double sz = (2 * b * b * tf + hw * tw * tw) / 8;
    p = {a, j, iy, iz, 0, wt, wy, wz, 2 * tf * iz / sz, tw * iy / sy, 0, h / 2 - zc, sy, sz};
    return true;
}

bool box(double h, double tw, double b, double tf, std::array<double, 14>& p) {
    const double hw = h - 2 * tf, aw = tw * hw, af = tf * b;
    const double a = 2 * af + 2 * aw;
    const double zc = (h * af + h * aw) / a;
    const double am = (h - tf) * (b - tw);
    const double j = 4 * am * am / (2 * (h - tf) / tw + 2 * (b - tw) / tf);
    const double wt = ((h - tf) + (b - tw)) * j / am;
    const double iy = ((zc - tf / 2) * (zc - tf / 2) + (h - tf / 2 - zc) * (h - tf / 2 - zc)) * af +
                      2 * aw * (h / 2 - zc) * (h / 2 - zc) + (2 * tf * tf * tf * b + 2 * tw * hw * hw * hw) / 12;
    const double iz = (b - tw) * (b - tw) * aw / 2 + (2 * hw * tw * tw * tw + 2 * tf * b * b * b) / 12;
    const double wy = std::min(iy / (h - zc), iy / zc);
    const double wz = 2 * iz / b;
    const double sy = (zc - tf) * (zc - tf) * tw + af * (zc - tf / 2);
    const double sz = (b - tw) * aw / 2 + tf * b * b / 4;
    p = {a, j, iy, iz, 0, wt, wy, wz, 2 * tf * iz / sz, 2 * tw * iy / sy, 0, h / 2 - zc, sy, sz};
    return true;
}

// The second moments a tube's SECT card gives (torsional constant, Iy, Iz;
// 0: not given) in place of those of its diameter D and wall, with the
// moduli over its outer radius.
void given_moments(const Section& s, double d, std::array<double, 14>& p) {
    for (std::size_t k = 1; k <= 3; ++k) {
        if (!(s.r[6 + k] > 0)) continue;
        p[k] = s.r[6 + k];
        p[4 + k] = p[k] / (d / 2);
    }
}

bool finite(const std::array<double, 14>& p) {
    return std::all_of(p.begin(), p.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

namespace {

// The shape record of section N (GPIPE, GIORH, GBOX, GCHAN, GLSEC; none
// for a section of given properties) and its 14 properties in P, in
// internal units. Failed, reported, for a type of no known shape and for
// dimensions that give no properties.
int shape_record(const Section& s, double n, const Units& u, Writer& w, std::array<double, 14>& p) {
    const double lf = w.f.length;
    const std::string type = trim(s.type.substr(0, 3));
    bool ok = true;
    if (type == "TUB" || type == "CON") {
        const double d = type == "TUB" ? s.r[1] : (s.r[1] + s.r[3]) / 2;
        double t = type == "TUB" ? tube_wall(s) : s.r[2];
        if (type == "TUB" && t == 0.0 && d > 0) {
            // The area is more than the disc: counted lost by the card reader.
            t = d / 100;
            chk(u, "Unable to define correct thk for section " + s.name.substr(0, 7));
            chk(u, " 1/100 of diameter will be used");
        }
        ok = d > 0 && t > 0 && tube(d, t, p);
        if (ok && type == "TUB") given_moments(s, d, p);
        if (ok) w.record("GPIPE", {n, 0, d * lf, t * lf, 1, 1, 0, 0});
    } else if (type == "WF" || type == "WFC" || type == "PLG") {
        const double b = s.r[1], tf = s.r[2], h = s.r[3], tw = s.r[4];
        ok = i_section(h, tw, b, tf, p);
        if (ok && finite(p)) w.record("GIORH", {n, h * lf, tw * lf, b * lf, tf * lf, b * lf, tf * lf, 1, 1, 0, 0, 0});
    } else if (type == "BOX") {
        const double h = s.r[1], tw = s.r[2], b = s.r[3], tf = s.r[4];
        ok = box(h, tw, b, tf, p);
        if (ok && finite(p)) w.record("GBOX", {n, h * lf, tw * lf, tf * lf, tf * lf, b * lf, 1, 1, 0, 0, 0, 0});
    } else if (type == "CHL") {
        const double h = s.r[1], b = s.r[2], tw = s.r[3], tf = s.r[4];
        ok = channel_properties(h, tw, b, tf, p);
        if (ok && finite(p)) w.record("GCHAN", {n, h * lf, tw * lf, b * lf, tf * lf, 1, 1, 0, 0, 0, 0, 0});
    } else if (type == "ANG") {
        const double h = s.r[1], b = s.r[2], t = s.r[3];
        ok = angle_properties(h, t, b, p);
        if (ok && finite(p)) w.record("GLSEC", {n, h * lf, t * lf, b * lf, t * lf, 1, 1, 0, 0, 0, 0, 0});
    } else if (type == "PRI") {
        const double h = s.r[1], b = s.r[3];
        const double j = s.r[7], iy = s.r[8], iz = s.r[9];
        p = {s.r[6],
             j,
             iy,
             iz,
             0,
             2 * j / std::sqrt(h * h + b * b),
             2 * iy / h,
             2 * iz / b,
             s.r[4],
             s.r[5],
             0,
             0,
             iy * b / s.r[5],
             iz * h / s.r[4]};
    } else {
        SACMSG(52, 0, s.type);
        return kStepFailed;
    }
    if (!ok || !finite(p)) {
        const std::string line =
            " ERROR - section " + trim(s.name) + " (" + type + "): its dimensions give no section properties";
        chk(u, line);
        MSGPUT(line);
        MSGUSE(2);
        return kStepFailed;
    }
    return kStepDone;
}

// The FLOO cards of the wave-load input: the runs of flooded members (group
// letter F or the member's own flag). Message 51 and failed for a member of
// no group.
int ros_flooded(const Model& m, const Units& u, const Writer& w, int superelement) {
    const double lf = w.f.length;
    w.side(u.ros, "C    ---------------------------------");
    w.side(u.ros, "GEOM   ");
    w.side(u.ros, "C      ");
    w.side(u.ros, "MUDP" + x_(6) + w.fixed(m.options.length1 * lf, 10, 2));
    w.side(u.ros, "C      ");
    const GroupRows rows(m);
    for (std::size_t i = 0; i < m.members.size(); ++i)
        if (group_line(m, rows, m.members[i]) < 0) {
            SACMSG(51, 0, view(m.members[i].group), grup_of(m, i));
            return kStepFailed;
        }
    runs(
        m.members.size(),
        [&](std::size_t i) {
            const Member& mb = m.members[i - 1];
            const Group& gl = m.groups[static_cast<std::size_t>(group_line(m, rows, mb))];
            return gl.letter[0] == 'F' || whole(mb.rat[9]) == 1;
        },
        [&](std::size_t a, std::size_t b) {
            // A member alone has four columns (F4.0) for the superelement,
            // the card of a run ten (F10.0): a superelement too wide for
            // four is written on the card of a run of that one member.
            if (a == b && superelement < kWideSuperelement)
                w.side(u.ros, "FLOO" + x_(10) + w.integer(static_cast<long long>(a), 5) + "." + x_(26) +
                                  w.fixed(superelement, 4, 0));
            else
                w.side(u.ros, "FLOO" + x_(6) + w.fixed(static_cast<double>(a), 10, 0) +
                                  w.fixed(static_cast<double>(b), 10, 0) + w.fixed(1.0, 10, 0) +
                                  w.fixed(superelement, 10, 0));
        });
    return kStepDone;
}

}  // namespace

int WRITSECT(Model& m, const Units& u, Writer& w, int superelement) {
    if (ros_flooded(m, u, w, superelement) != kStepDone) return kStepFailed;
    const double lf = w.f.length;
    const double l2 = lf * lf, l3 = l2 * lf, l4 = l3 * lf;
    for (std::size_t k = 0; k < m.sections.size(); ++k) {
        const Section& s = m.sections[k];
        const double n = static_cast<double>(k + 1);
        std::array<double, 14> p{};
        if (shape_record(s, n, u, w, p) != kStepDone) return kStepFailed;
        const double sc[14] = {l2, l4, l4, l4, l4, l3, l3, l3, l2, l2, lf, lf, l3, l3};
        for (std::size_t c = 0; c < 14; ++c) p[c] *= sc[c];
        std::vector<double> v{n, 0};
        v.insert(v.end(), p.begin(), p.end());
        w.record("GBEAMG", v);
        const std::string name = trim(s.name);
        w.record("TDSECT", {4, n, 100.0 + static_cast<double>(name.size()), 0});
        w.name_line(name, 7);
    }
    return kStepDone;
}

int WRITTHK(const Model& m, Writer& w) {
    const double nsec = static_cast<double>(m.sections.size());
    for (std::size_t i = 0; i < m.plate_groups.size(); ++i)
        w.record("GELTH", {nsec + static_cast<double>(i + 1), m.plate_groups[i].r[1] * w.f.length, 0, 0});
    return kStepDone;
}

int WRITMAT(const Model& m, const Units& u, Writer& w) {
    const double sf = w.f.force / (w.f.length * w.f.length);
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        const Material& t = m.materials[i];
        const double n = static_cast<double>(i + 1);
        w.record("MISOSEL", {n, t.e * sf, t.nu, t.density * w.f.density, 0, 1.2e-6, 1.0, t.fy * sf});
        w.side(u.usf, "MISOIEP " + w.integer(static_cast<long long>(i + 1), 5) + "  " + w.expo(t.e * sf, 10, 3) + "  " +
                          w.fixed(t.nu, 6, 4) + "  " + w.expo(t.fy * sf, 10, 3) + "  " +
                          w.expo(t.density * w.f.density, 10, 3) + "  " + w.expo(1.2e-6, 10, 3));
    }
    return kStepDone;
}

int WRITECC(const Model& m, Writer& w) {
    const double lf = w.f.length;
    for (std::size_t i = 0; i < m.members.size(); ++i) {
        const Member& mb = m.members[i];
        if (!eccentric(mb)) continue;
        const double n = static_cast<double>(i + 1);
        const bool a = offset_at(mb, 0);
        const bool b = offset_at(mb, 1);
        w.record("GECCEN", {n, a ? mb.rat[2] * lf : 0, a ? mb.rat[3] * lf : 0, a ? mb.rat[4] * lf : 0});
        w.record("GECCEN", {n + 10000, b ? mb.rat[5] * lf : 0, b ? mb.rat[6] * lf : 0, b ? mb.rat[7] * lf : 0});
    }
    return kStepDone;
}

int WRITREL(const Model& m, Writer& w) {
    for (std::size_t i = 0; i < m.members.size(); ++i) {
        const Member& mb = m.members[i];
        if (releases(mb) == 12 || releases(mb) == 0) continue;
        const double n = static_cast<double>(i + 1);
        for (std::size_t from : {std::size_t{6}, std::size_t{12}}) {
            if (!released(mb, from)) continue;
            std::array<double, 12> v{from == 6 ? n : n + 10000, 1, 0, 0};
            for (std::size_t k = from; k < from + 6; ++k) v[4 + k - from] = mb.iat[k] != 0 ? 0.0 : 1.0;
            w.record("BELFIX", v);
        }
    }
    return kStepDone;
}

int WRITBND(const Model& m, Writer& w) {
    for (const Support& s : m.supports) {
        const int node =
            FNDJNT(m, s.joint, [&] { return std::string("         a support (BNBCD) of the JOINT cards"); });
        if (node == 0) return kStepFailed;
        w.record("BNBCD", {static_cast<double>(node), 6, s.fix[2], s.fix[3], s.fix[4], s.fix[5], s.fix[6], s.fix[7]});
    }
    return kStepDone;
}

// One set per distinct group name, in the order the names first occur, and
// its members in member order: one pass over the groups and one over the
// members (a counting sort by set), so that a model of many groups costs no
// more than one of a few.
int WRITSET(const Model& m, Writer& w) {
    // A member's group of three characters matches a name of seven whose
    // last four are blank.
    auto key = [](std::string_view g) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(g[0])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(g[1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(g[2])) << 16;
    };
    std::vector<std::string_view> names;  // the set names, set s at s - 1
    std::unordered_map<std::string_view, std::size_t> set_of_name;
    std::unordered_map<std::uint32_t, std::size_t> set_of_key;
    set_of_name.reserve(m.groups.size());
    for (const Group& g : m.groups) {
        if (!set_of_name.emplace(g.name, names.size() + 1).second) continue;
        names.push_back(g.name);
        if (g.name.size() == 7 && g.name.compare(3, 4, "    ") == 0) set_of_key.emplace(key(g.name), names.size());
    }
    // first[s] .. first[s + 1]: where the members of set s stand in `listed`.
    const std::size_t nmem = m.members.size();
    std::vector<std::uint32_t> set_of_member(nmem, 0);
    std::vector<std::size_t> first(names.size() + 2, 0);
    for (std::size_t i = 0; i < nmem; ++i) {
        const auto it = set_of_key.find(key(view(m.members[i].group)));
        if (it == set_of_key.end()) continue;
        set_of_member[i] = static_cast<std::uint32_t>(it->second);
        ++first[it->second + 1];
    }
    for (std::size_t s = 1; s < first.size(); ++s) first[s] += first[s - 1];
    std::vector<std::uint32_t> listed(first.back());
    std::vector<std::size_t> next(first.begin(), first.end() - 1);
    for (std::size_t i = 0; i < nmem; ++i)
        if (set_of_member[i] != 0) listed[next[set_of_member[i]]++] = static_cast<std::uint32_t>(i + 1);

    std::vector<double> v;
    for (std::size_t s = 1; s <= names.size(); ++s) {
        const std::string name = trim(names[s - 1]);
        const double set = static_cast<double>(s);
        w.record("TDSETNAM", {4, set, 100.0 + static_cast<double>(name.size()), 0});
        w.name_line(name, 7);
        if (nmem == 0) continue;
        // A record of at most 1000 members; one more, empty or not, after
        // the last member of the model was looked at, unless the last full
        // record ended with that member.
        int r = 0;
        auto flush = [&]() {
            ++r;
            v[0] = 5.0 + static_cast<double>(v.size() - 5);
            v[2] = static_cast<double>(r);
            w.record_unpadded("GSETMEMB", v);
            v.resize(5);
        };
        v.assign({5, set, 0, 2, 0});
        for (std::size_t k = first[s]; k < first[s + 1]; ++k) {
            v.push_back(static_cast<double>(listed[k]));
            if (v.size() - 5 == 1000 && listed[k] < nmem) flush();
        }
        flush();
    }
    return kStepDone;
}

namespace {

// The load block of the wave-load input: mud line and depth, the current
// profile of each case, the wave of each case (crest positions given as
// lengths turned into phase angles). Message 47 and failed for a crest
// position of no known kind.
int ros_loads(Model& m, const Units& u, const Writer& w) {
    const double lf = w.f.length;
    const double mudp = m.options.length1 * lf;
    w.side(u.ros, "C    ---------------------------------");
    w.side(u.ros, "LOAD   ");
    w.side(u.ros, "C      ");
    w.side(u.ros, "MOMT" + x_(6) + w.fixed(0, 10, 2) + w.fixed(0, 10, 2) + w.fixed(mudp, 10, 2));
    w.side(u.ros, "DPTH" + x_(6) + w.fixed(m.options.length2 * lf, 10, 2));
    w.side(u.ros, "C      ");
    for (std::size_t c = 0; c < m.cases.size(); ++c) {
        const auto& cur = m.cases[c].current;
        if (cur.empty()) continue;
        w.side(u.ros, "CRNT " + w.fixed(static_cast<double>(c + 1), 5, 1) + x_(30) + w.fixed(cur[0][0] * lf, 10, 3) +
                          w.fixed(cur[0][1] * lf, 10, 3) + w.fixed(cur[0][2], 10, 3) + x_(7) + "1.0");
        for (std::size_t k = 1; k < cur.size(); ++k)
            w.side(u.ros, x_(40) + w.fixed(cur[k][0] * lf, 10, 3) + w.fixed(cur[k][1] * lf, 10, 3));
        w.side(u.ros, x_(40) + w.fixed(2 * cur.back()[0] * lf, 10, 3) + w.fixed(cur.back()[1] * lf, 10, 3));
    }
    for (std::size_t c = 0; c < m.cases.size(); ++c) {
        LoadCase& lc = m.cases[c];
        if (lc.wave == 0) continue;
        auto& wv = lc.wave_row;
        const double cn = static_cast<double>(c + 1);
        const int crest = static_cast<int>(whole(wv[8]));
        if (crest == 1) {
            // Crest positions given as lengths become phase angles over the
            // deep-water wave length g T^2 / (2 pi).
            const double lw = wave_length(wv[5]);
            wv[9] = wv[9] / lw * 360.0;
            wv[10] = wv[10] / lw * 360.0;
            wv[8] = 2;
        }
        if (static_cast<int>(whole(wv[8])) == 2) {
            w.side(u.ros, "SEA" + x_(7) + w.fixed(cn, 5, 0) + w.fixed(wv[2], 5, 2) + w.fixed(wv[3] * lf, 10, 3) +
                              w.fixed(wv[5], 10, 3) + w.fixed(wv[9], 10, 3) + x_(10) + w.fixed(wv[10], 10, 3) +
                              w.fixed(-wv[11], 10, 0));
        } else if (static_cast<int>(whole(wv[8])) == 3) {
            w.side(u.ros, "SEA" + x_(7) + w.fixed(cn, 5, 0) + w.fixed(wv[2], 5, 2) + w.fixed(wv[3] * lf, 10, 3) +
                              w.fixed(wv[5], 10, 3) + w.fixed(wv[9], 10, 3) + w.fixed(wv[10], 10, 3) + x_(10) +
                              w.fixed(wv[11], 10, 0));
        } else {
            SACMSG(47, 0, " ");
            return kStepFailed;
        }
        w.side(u.ros, "SEAOPT" + x_(4) + w.fixed(cn, 5, 0) + w.fixed(wv[6], 5, 0) + w.fixed(wv[1], 5, 2) +
                          w.fixed(cn, 5, 0) + x_(10) + "  0.0" + w.fixed(wv[13], 5, 2));
    }
    w.side(u.ros, "END");
    return kStepDone;
}

// TDLOAD: the name of each named case ("LC_" and the number for a number).
void load_case_names(const Model& m, Writer& w) {
    for (std::size_t c = 0; c < m.cases.size(); ++c) {
        std::string name = trim(m.cases[c].name);
        if (name.empty()) continue;
        int istat = 0;
        const int number = STRRDI(name, istat);
        if (name[0] != 'E' && name[0] != 'e' && istat == 0) name = "LC_" + std::to_string(number);
        w.record("TDLOAD", {4, static_cast<double>(c + 1), 100.0 + static_cast<double>(name.size()), 0});
        w.name_line(name, 8);
    }
}

// BGRAV: the gravity of each case with a DEAD card, with the warning that
// its buoyancy details are not converted.
void gravity_loads(const Model& m, const Units& u, Writer& w) {
    const double lf = w.f.length;
    for (std::size_t c = 0; c < m.cases.size(); ++c) {
        const LoadCase& lc = m.cases[c];
        if (lc.dead == 0) continue;
        std::array<double, 3> acc{};
        const std::string& d = lc.dead_dir;
        const int axis = d[1] == 'X' ? 0 : d[1] == 'Y' ? 1 : d[1] == 'Z' ? 2 : -1;
        if (axis >= 0 && (d[0] == ' ' || d[0] == '+' || d[0] == '-'))
            acc[static_cast<std::size_t>(axis)] = (d[0] == '-' ? -9810.0 : 9810.0) * lf;
        w.record("BGRAV", {static_cast<double>(c + 1), 0, 0, 0, acc[0], acc[1], acc[2], 0});
        chk(u, "Warning: LoadCase " + i_(static_cast<long long>(c + 1), 4) +
                   " includes gravity. Check that all parameters have been passed");
        chk(u, "since the gravity card includes details of buoyancy which cannot be converted.");
    }
}

// BNLOAD: the joint loads (kind 1).
int node_loads(const Model& m, Writer& w) {
    const double lf = w.f.length, ff = w.f.force;
    for (std::size_t c = 0; c < m.cases.size(); ++c) {
        const auto& lines = m.cases[c].lines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const LoadLine& l = lines[i];
            if (static_cast<int>(whole(l.r[10])) != 1) continue;
            const int node = FNDJNT(m, l.a, [&] { return "         the joint load of " + load_words(m, c, i); });
            if (node == 0) return kStepFailed;
            w.record("BNLOAD", {static_cast<double>(c + 1), 0, 0, 0, static_cast<double>(node), 6, l.r[3] * ff,
                                l.r[4] * ff, l.r[5] * ff, l.r[6] * ff * lf, l.r[7] * ff * lf, l.r[8] * ff * lf});
        }
    }
    return kStepDone;
}

// The BELOAD1 values of load L of case C on member K (from 0): a
// concentrated load as a patch of 1/100 of the member length kept on the
// member, a distributed one between its two distances from the (offset)
// ends.
std::array<double, 16> beam_load(const Model& m, const Writer& w, std::size_t c, std::size_t k, const LoadLine& l) {
    const double lf = w.f.length, ff = w.f.force;
    // Positions count from the element's end A (revload took them there),
    // within its length; a length of 0 runs to its end B.
    const double len = m.geometry[k][13];
    double l1, l2, q1, q2, type;
    if (static_cast<int>(whole(l.r[10])) == 2) {
        const double delta = len / 100;
        const double a = l.r[3];
        l1 = a - delta / 2;
        l2 = len - a - delta / 2;
        if (l1 < 0) {
            l2 = l2 + 1.05 * l1;
            l1 = l1 - 1.05 * l1;
        }
        if (l2 < 0) {
            l1 = l1 + 1.05 * l2;
            l2 = l2 - 1.05 * l2;
        }
        q1 = q2 = l.r[4] / delta * ff / lf;
        type = 2;
    } else {
        l1 = l.r[3];
        l2 = l.r[5] > 0 ? std::max(0.0, len - l.r[5] - l1) : 0.0;
        q1 = l.r[4] * ff / lf;
        q2 = l.r[6] * ff / lf;
        type = 1;
    }
    std::array<double, 16> v{static_cast<double>(c + 1), type, 0, 0, static_cast<double>(k + 1), l1 * lf, l2 * lf, 6};
    const int dir = static_cast<int>(whole(l.r[11]));
    const std::size_t at = dir == 1 ? 9 : dir == 2 ? 10 : 11;
    v[at] = q1;
    v[at + 3] = q2;
    return v;
}

// BELOAD1: the member loads (kinds 2 and 3) on the first member of their
// two joints; message 48 and failed for a load on no member.
int member_loads(const Model& m, Writer& w) {
    const auto by_ends = members_of_loads(m);
    for (std::size_t c = 0; c < m.cases.size(); ++c) {
        const auto& lines = m.cases[c].lines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const LoadLine& l = lines[i];
            const int kind = static_cast<int>(whole(l.r[10]));
            if (kind != 2 && kind != 3) continue;
            const auto it = by_ends.find(EndPair{l.a, l.b});
            if (it == by_ends.end()) {
                SACMSG(48, 0, " ",
                       "         the load of " + load_words(m, c, i) + ",\n         no member has these two ends");
                return kStepFailed;
            }
            if (l.r[9] != 1.0) continue;
            w.record("BELOAD1", beam_load(m, w, c, it->second, l));
        }
    }
    return kStepDone;
}

}  // namespace

int WRITLOD(Model& m, const Units& u, Writer& w) {
    if (ros_loads(m, u, w) != kStepDone) return kStepFailed;
    load_case_names(m, w);
    gravity_loads(m, u, w);
    if (node_loads(m, w) != kStepDone) return kStepFailed;
    return member_loads(m, w);
}

}  // namespace brx::sacs::detail
