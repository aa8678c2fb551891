// The card scanners of both dialects and the card parsers: the model file
// read card by card, the cards sorted into their families, the model's units
// settled, and the families parsed into the working tables (model.h) in the
// order joints, members, sections, groups, plate groups, plates, loads,
// combinations, group overrides.
//
// What holds:
//  - a numeric field is read by the Fortran input rules: blanks ignored, a
//    value without a decimal point has the field's implied decimals, an E
//    field may give its exponent with a sign alone; anything else makes the
//    card unreadable: it is written to the check file and the family's read
//    message ends the conversion;
//  - every table is checked against the work size before a row is added;
//  - a SACS family drops its header card only when it is a bare header (the
//    card name and blanks), so a family without one loses no data card;
//  - a model file ends with its END card: one without it was cut short;
//  - a GRUP, PGRUP or PLATE card that leaves its moduli, yield stress or
//    density blank takes steel's, and the check file says so: no material
//    of modulus 0 is written.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/message.h"
#include "base/text.h"
#include "convert/sacs/internal/model.h"
#include "convert/sacs/layout.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "services/account.h"

namespace brx::sacs::detail {

JointName joint_name(std::string_view four) {
    std::size_t n = std::min<std::size_t>(4, four.size());
    while (n > 0 && four[n - 1] == ' ') --n;
    char b[5] = {' ', ' ', ' ', ' ', ' '};
    std::copy_n(four.data(), n, b + 5 - n);
    return JointName(std::string_view(b, 5));
}

namespace {

std::string trim(std::string_view s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    const std::size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string pad(std::string_view s, std::size_t w) {
    std::string r(s.substr(0, std::min(s.size(), w)));
    r.resize(w, ' ');
    return r;
}

std::string left(std::string_view s, std::size_t w) { return pad(trim(s), w); }

// What a value of MEANING must be.
std::string_view must_be(Meaning meaning) {
    switch (meaning) {
    case Meaning::kNotNegative: return "0 or above";
    case Meaning::kAboveZero: return "above 0";
    case Meaning::kPoisson: return "a Poisson's ratio (above -1, at most 0.5)";
    default: return "a number";
    }
}

// One card image of kCardWidth columns with the readers of its fields:
// Fortran-rule numbers, and the values of layout.h's Fields held to their
// meanings (the one place that does so as a card is read). The first value
// that does not read, and the first outside its meaning, are kept.
class Card {
public:
    // The image is copied into the card's own buffer of kCardWidth columns,
    // blank-padded: no allocation per card.
    explicit Card(std::string_view s, std::int64_t line = 0) : line_(line) {
        const std::size_t n = std::min(s.size(), buf_.size());
        std::copy_n(s.data(), n, buf_.data());
        std::fill(buf_.begin() + static_cast<std::ptrdiff_t>(n), buf_.end(), ' ');
        s_ = std::string_view(buf_.data(), buf_.size());
    }
    explicit Card(const CardRef& card) : Card(card.image, card.line) {}
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;
    std::string_view image() const { return s_; }
    // The card's name, as its first word gives it ("GRUP", "LOAD").
    std::string_view name() const { return s_.substr(0, std::min<std::size_t>(s_.find(' '), 8)); }
    // Where the card stands: "line 12", "line 3 of USERSEC" (none when not known).
    std::string where() const {
        if (line_ == 0) return {};
        return " at line " + std::to_string(line_ > 0 ? line_ : -line_) + (line_ < 0 ? " of USERSEC" : "");
    }
    // The value of F (SHIFT columns further: the repeated fields of a card),
    // held to its meaning; a blank field that takes a default passes.
    double value(const Field& f, int shift = 0) {
        const int column = f.column + shift;
        const double v = real(column, f.width, f.decimals);
        if (bad_ || !fault_.empty() || takes_default(f, v, shift)) return v;
        if (within_meaning(f.meaning, v)) return v;
        fault_ = std::string(f.name) + (blank(column, f.width) ? " is blank" : " is " + six_digits(v)) +
                 ": it must be " + std::string(must_be(f.meaning));
        return v;
    }
    // Whether the blank field F (of value V) takes a default value.
    bool takes_default(const Field& f, double v, int shift = 0) const {
        if (f.blank == Blank::kSteelBelowATenth) return whole(v * 10) == 0;
        if (f.blank == Blank::kSteelWhenBlank) return blank(f.column + shift, f.width);
        return false;
    }
    // Values THIN of field F and THICK of field G related by RULE.
    void relate(Rule rule, const Field& f, double thin, const Field& g, double thick) {
        if (!fault_.empty() || holds(rule, thin, thick)) return;
        const auto named = [](const Field& x, double v) { return std::string(x.name) + " " + six_digits(v); };
        if (rule == Rule::kWallOfTube && !(thick > 0.0))
            fault_ = std::string(g.name) + " is " + six_digits(thick) + ": it must be above 0";
        else if (rule == Rule::kWallOfTube && !(thin > 0.0))
            fault_ = std::string(f.name) + " is " + six_digits(thin) + ": it must be above 0";
        else if (rule == Rule::kWallOfTube)
            fault_ = named(f, thin) + " is more than half the " + named(g, thick);
        else if (rule == Rule::kBelowHalf)
            fault_ = named(f, thin) + " is not less than half the " + named(g, thick);
        else
            fault_ = named(f, thin) + " is more than the " + named(g, thick);
    }
    // What the first value outside its meaning is ("elastic modulus is -20:
    // it must be above 0"); empty when none is.
    const std::string& fault() const { return fault_; }
    std::string_view col(int c, int w) const {
        return s_.substr(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(w));
    }
    std::string text(int c, int w) const { return std::string(col(c, w)); }
    bool blank(int c, int w) const { return col(c, w).find_first_not_of(' ') == std::string_view::npos; }
    // Fw.d (or Ew.d) with D implied decimals.
    double real(int c, int w, int d) {
        const std::string_view f = packed(c, w);
        if (f.empty()) return 0.0;
        double v = 0;
        if (numedit::read_real(f, v) != 0) {
            bad_ = true;
            return 0.0;
        }
        if (f.find('.') == std::string_view::npos && d > 0) v /= std::pow(10.0, d);
        return v;
    }
    int integer(int c, int w) {
        if (w == 1) {
            // One column: blank or a digit, else the general rule.
            const char ch = s_[static_cast<std::size_t>(c - 1)];
            if (ch == ' ') return 0;
            if (ch >= '0' && ch <= '9') return ch - '0';
        }
        const std::string_view f = packed(c, w);
        if (f.empty()) return 0;
        std::int64_t v = 0;
        if (numedit::read_int(f, v) != 0 || v > 2147483647 || v < -2147483647) {
            bad_ = true;
            return 0;
        }
        return static_cast<int>(v);
    }
    bool bad() const { return bad_; }
    // Every value read, and within its meaning.
    bool good() const { return !bad_ && fault_.empty(); }

private:
    // The field's characters without its blanks (blanks are ignored in a
    // number field): the field itself when they stand only around it.
    std::string_view packed(int c, int w) {
        const std::string_view f = col(c, w);
        const std::size_t a = f.find_first_not_of(' ');
        if (a == std::string_view::npos) return {};
        const std::string_view t = f.substr(a, f.find_last_not_of(' ') - a + 1);
        if (t.find(' ') == std::string_view::npos) return t;
        std::size_t n = 0;
        for (char ch : t)
            if (ch != ' ') packed_[n++] = ch;
        return std::string_view(packed_.data(), n);
    }
    std::array<char, kCardWidth> buf_{};
    std::array<char, kCardWidth> packed_{};
    std::string_view s_;
    std::int64_t line_ = 0;
    bool bad_ = false;
    std::string fault_;
};

// A card the parser cannot read: the card on the check file, the family's
// message, status failed.
int unreadable(const Units& u, const Card& c, int message) {
    chk(u, "ERROR - Number field not readable in the card:");
    chk(u, c.image().substr(0, 80));
    // On the screen too: the check file of a failed conversion is dropped.
    MSGPUT(" ERROR - Number field not readable in the card:");
    message_text(trim(c.image().substr(0, 80)));
    MSGUSE(2);
    SACMSG(message, 0, " ");
    return kStepFailed;
}

// A card whose value lies outside its meaning (layout.h), refused at its
// line: the card, its line, the field and the value, on the check file and
// the screen; status failed.
int outside_meaning(const Units& u, const Card& c) {
    const std::string line = "ERROR - " + std::string(c.name()) + " card" + c.where() + ": " + c.fault() + ":";
    chk(u, line);
    chk(u, c.image().substr(0, 80));
    MSGPUT(" " + line);
    message_text(trim(c.image().substr(0, 80)));
    MSGUSE(2);
    return kStepFailed;
}

// A card not read whole: one of its fields does not read (the family's
// MESSAGE), or a value lies outside its meaning.
int refused(const Units& u, const Card& c, int message) {
    return c.bad() ? unreadable(u, c, message) : outside_meaning(u, c);
}

// A card with a value that no output file can hold once the model's units
// are applied (beyond single precision, an infinity, or no number at all, as
// a crest position over a wave length of 0): the card on the check file and
// on the screen with WHY, failed. Nothing is written that a reader of the
// outputs would refuse.
int out_of_range(const Units& u, const Card& c,
                 std::string_view why = "Number beyond the range of the output files in the card:") {
    chk(u, "ERROR - " + std::string(why));
    chk(u, c.image().substr(0, 80));
    MSGPUT(" ERROR - " + std::string(why));
    message_text(trim(c.image().substr(0, 80)));
    MSGUSE(2);
    return kStepFailed;
}

template <typename... V>
bool within(V... v) {
    return (within_range(v) && ...);
}
bool within(std::span<const double> v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return within_range(x); });
}

// A table at the work size: the check-file line, the message, failed.
int table_full(const Units& u, const Model& m, std::string_view what) {
    const std::string line = " ERROR - Max number of " + std::string(what) + " exceeded (" +
                             std::to_string(m.capacity) + "). Conversion failed !";
    chk(u, line);
    MSGPUT(line);
    MSGUSE(2);
    return kStepFailed;
}

// Whether the card holds only its card name (at most six columns): a bare
// family header. Data begin in column 7 at the latest (LOADCN names). A
// LOADCN card is never a header: without a name it still opens a load case
// of its own, and the loads after it must not fall into the case before.
bool bare_header(std::string_view card) {
    if (card.substr(0, 6) == "LOADCN") return false;
    return card.size() <= 6 || card.find_first_not_of(' ', 6) == std::string_view::npos;
}

bool is_strucad(const Model& m) { return m.dialect == Dialect::kStrucad; }

// The account of the conversion: what the cards gave, what the tables took
// and what was left out, per kind.
ConversionAccount& account() { return current_account(); }

// ---- Joints -----------------------------------------------------------------------------------

bool second_joint_card(const Model& m, std::string_view code) {
    return code == "ELASTI" || code == "PERSET" || (is_strucad(m) && code == "ELASTC");
}

// Message 59 with the limit and the number of joints the cards give (each
// name once).
int too_many_joints(const Model& m, const CardList& cards) {
    JointIndex names;
    std::size_t count = 0;
    for (std::string_view image : cards) {
        const Card c(image);
        if (second_joint_card(m, c.col(55, 6))) continue;
        const JointName name = joint_name(c.col(7, 4));
        if (names.find(name) != 0) continue;
        names.insert(name, 1);
        ++count;
    }
    SACMSG(59, 0, " ");
    limit_line(m.capacity, count, "joints");
    return kStepFailed;
}

// The second card of a joint (ELASTI, PERSET, StruCAD ELASTC): its six
// values are not converted. All six blank or 0, it has nothing to carry.
void second_card(const Units& u, const Card& c, const std::string& code, std::span<const double, 6> v) {
    std::string line = "JOINT " + c.text(7, 4) + " ";
    for (double x : v) line += numedit::edit_f(x, 7, 2);
    chk(u, line + " " + code);
    struct Kind {
        std::string_view code, label, reason;
    };
    static constexpr Kind kKinds[] = {
        {"ELASTI", "elastic supports (ELASTI)", "spring stiffnesses are not converted (see the check file)"},
        {"ELASTC", "elastic supports (ELASTC)",
         "StruCAD's ELASTC springs (coupled) are not converted (see the check file)"},
        {"PERSET", "prescribed displacements (PERSET)",
         "prescribed displacements are not converted (see the check file)"},
    };
    const Kind& k = *std::find_if(std::begin(kKinds), std::end(kKinds), [&](const Kind& x) { return x.code == code; });
    account().read(AccountKind::kLoads, k.label);
    if (std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; }))
        account().nothing_to_carry(AccountKind::kLoads, k.label, "all six values blank or 0");
    else
        account().left_out(AccountKind::kLoads, k.label, k.reason);
}

// The support row of joint NAME by its code (neither blank nor "000000").
Support support_of(const Model& m, const Units& u, const JointName& name, const std::string& code) {
    Support s;
    s.joint = name;
    const double held = is_strucad(m) ? 4.0 : 1.0;
    if (code == "PILEHD") {
        for (int k = 2; k <= 7; ++k) s.fix[static_cast<std::size_t>(k)] = held;
        return s;
    }
    bool odd = false;
    for (int k = 1; k <= 6; ++k) {
        const char ch = code[static_cast<std::size_t>(k - 1)];
        double f = ch == '1' ? 1.0 : 0.0;
        if (is_strucad(m) && k == 6 && ch == '2')
            f = 4.0;
        else if (ch != '0' && ch != '1' && ch != ' ')
            odd = true;
        s.fix[static_cast<std::size_t>(k + 1)] = f;
    }
    if (odd) {
        // A digit of another kind of support (a spring) would be written
        // as a free direction.
        chk(u,
            "Warning: support code digit other than 0 and 1 taken as free, joint " + trim(name.view()) + ": " + code);
        account().read_left_out(AccountKind::kLoads, "support codes",
                                "a digit other than 0 and 1, taken as free (see the check file)");
    }
    return s;
}

bool no_support(std::string_view code) { return blank(code) || code == "000000"; }

bool same_place(const Joint& a, const Joint& b) {
    const auto same = [](double x, double y) {
        return std::abs(x - y) <= 1.0e-9 * std::max({std::abs(x), std::abs(y), 1.0});
    };
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}

int parse_joints(Model& m, const Units& u, const CardList& cards) {
    const double big = m.units.large();
    m.joints.reserve(std::min(m.capacity, cards.size()));
    // The support code of each joint that has one, for a joint given again.
    std::unordered_map<int, std::string> code_of;
    for (const CardRef& card : cards) {
        Card c(card);
        const std::string name = c.text(7, 4);
        std::array<double, 6> v{};
        for (int k = 0; k < 3; ++k) {
            v[static_cast<std::size_t>(k)] = c.value(joint::kCoordinate, 7 * k);
            v[static_cast<std::size_t>(k + 3)] = c.value(joint::kOffset, 7 * k);
        }
        const std::string code = c.text(55, 6);
        if (!c.good()) return refused(u, c, 60);
        if (second_joint_card(m, code)) {
            second_card(u, c, code, v);
            continue;
        }
        account().read(AccountKind::kNodes, label::kJoints);
        Joint j;
        j.name = joint_name(name);
        j.x = (v[0] * (big / m.units.length) + v[3]) * m.units.length;
        j.y = (v[1] * (big / m.units.length) + v[4]) * m.units.length;
        j.z = (v[2] * (big / m.units.length) + v[5]) * m.units.length;
        if (!within(j.x, j.y, j.z)) return out_of_range(u, c);
        // A joint given twice keeps its first card: members, plates and
        // loads find the first joint of a name, and a second node of the
        // same name would be a node of no element. The same joint again has
        // nothing to carry; one of another place or support is lost.
        if (const int first = m.joint_index.find(j.name); first != 0) {
            const auto had = code_of.find(first);
            const bool same_support = had == code_of.end() ? no_support(code) : had->second == code;
            if (same_place(m.joints[static_cast<std::size_t>(first - 1)], j) && same_support) {
                account().nothing_to_carry(AccountKind::kNodes, label::kJoints, "the same joint given again");
                continue;
            }
            chk(u, "Warning: joint " + trim(name) + " given twice, the later JOINT card ignored:");
            chk(u, c.image().substr(0, 80));
            account().left_out(AccountKind::kNodes, label::kJoints,
                               "given again at another place or with another support: its first card kept");
            continue;
        }
        if (m.joints.size() >= m.capacity) return too_many_joints(m, cards);
        m.add_joint(j);
        account().carried(AccountKind::kNodes, label::kJoints);
        if (no_support(code)) continue;
        if (m.supports.size() >= m.capacity) return table_full(u, m, "supports");
        code_of.emplace(static_cast<int>(m.joints.size()), code);
        m.supports.push_back(support_of(m, u, j.name, code));
        account().read(AccountKind::kLoads, label::kSupports);
        account().carried(AccountKind::kLoads, label::kSupports);
    }
    return kStepDone;
}

// ---- Members ----------------------------------------------------------------------------------

void jnl(const Units& u, std::string_view line) { put_line(u.jnl, line); }

// Whether a MEMBER card is the offset card of the member before it: "OFFSET"
// where a member names its ends, or no end names at all (no member is
// without them).
bool offset_card(std::string_view image) {
    const Card c(image);
    return c.col(8, 6) == "OFFSET" || c.blank(8, 8);
}

// The head of the member list (.JNL) of the dialect.
void jnl_header(const Model& m, const Units& u) {
    if (is_strucad(m)) {
        for (std::string_view l : {"%   ", "%       StruCAD --> FEM: MEMBER AND ELEMENT LIST ",
                                   "% ====================================================",
                                   "% This file may be used to create members in Culmaret.",
                                   "% READ in the FEM file and then execute these commands.",
                                   "% ===================================================="})
            jnl(u, " " + std::string(l));
    } else {
        for (std::string_view l : {"%   ", "%       SACS --> FEM: MEMBER AND ELEMENT LIST ",
                                   "% ====================================================",
                                   "% This file may be used to create members in Culmaret.",
                                   "% READ in the FEM file and then execute these commands.",
                                   "% ====================================================", "%   "})
            jnl(u, " " + std::string(l));
    }
}

// The two member-list lines of member MB (card C, label LABEL): its element
// line, and its CREATE line by names (numeric mode) or by node numbers,
// which are kept with the member. False when an end is not a joint
// (reported; no CREATE line).
bool jnl_member(Model& m, const Units& u, const Card& c, const char (&label)[8], Member& mb, Listed& missing) {
    std::string& line = m.line_buffer;
    char digits[5];
    auto number5 = [&](long long v) {
        numedit::edit_i_to(digits, v, 5);
        return std::string_view(digits, 5);
    };
    const int number = static_cast<int>(m.members.size()) + 1;
    line.assign("% element= ").append(number5(number)).append(" node1= ").append(mb.a.view());
    line.append(" node2= ").append(mb.b.view()).append("  ").append(c.col(81, 9));
    jnl(u, line);
    line.assign("CREATE MEMBER ").append(label, 8);
    if (m.numeric_names) {
        jnl(u, line.append(mb.a.view()).append(mb.b.view()).append(" END "));
        return true;
    }
    const auto end_of = [&](std::string_view end) {
        return [&c, number, end] {
            return "         end " + std::string(end) + " of member " + std::to_string(number) + ", in its card:\n" +
                   trim(c.image().substr(0, 80));
        };
    };
    const int ja = FNDJNT(m, mb.a, end_of("A"), &missing);
    const int jb = FNDJNT(m, mb.b, end_of("B"), &missing);
    if (ja == 0 || jb == 0) return false;
    mb.ja = ja;
    mb.jb = jb;
    line.append(number5(ja));
    jnl(u, line.append(number5(jb)).append(" END "));
    return true;
}

// The number of members the MEMBER cards give: every card but the offset
// card that follows a member of offset option 1 or 2.
std::size_t member_count(const CardList& cards) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        ++n;
        const char option = Card(cards[i]).col(7, 1)[0];
        if ((option == '1' || option == '2') && i + 1 < cards.size() && offset_card(cards[i + 1])) ++i;
    }
    return n;
}

int parse_members(Model& m, const Units& u, const CardList& cards) {
    jnl_header(m, u);
    int status = kStepDone;
    // A model of shifted columns misses an end in every member card.
    Listed missing, nameless;
    m.members.reserve(std::min(m.capacity, cards.size()));
    for (std::size_t i = 0; i < cards.size(); ++i) {
        Card c(cards[i]);
        if (m.members.size() >= m.capacity) {
            SACMSG(63, 0, " ");
            limit_line(m.capacity, member_count(cards), "members");
            return kStepFailed;
        }
        Member mb;
        account().read(AccountKind::kElements, label::kMembers);
        mb.iat[4] = static_cast<std::int8_t>(c.integer(7, 1));  // one column: 0 to 9
        mb.a = joint_name(c.col(8, 4));
        mb.b = joint_name(c.col(12, 4));
        std::copy_n(c.col(17, 3).data(), 3, mb.group.begin());
        bool odd_release = false;
        for (int k = 0; k < 12; ++k) {
            int d = c.integer(23 + k, 1);
            if (d != 0 && d != 1) {
                odd_release = true;
                d = 1;
            }
            mb.iat[static_cast<std::size_t>(6 + k)] = static_cast<std::int8_t>(d);
        }
        const double chord = c.value(member::kChordAngle);
        const std::string_view ref = c.col(42, 4);
        mb.ref = joint_name(ref);  // a blank reference is five blanks
        const double density = c.value(member::kDensity);
        if (!c.good()) return refused(u, c, 64);
        mb.iat[3] = 1;
        mb.line = static_cast<std::int32_t>(std::clamp<std::int64_t>(cards[i].line, INT32_MIN, INT32_MAX));
        char label[8];
        std::replace_copy(c.col(8, 8).begin(), c.col(8, 8).end(), label, ' ', '_');
        // Any angle turns the axes, a fraction of a degree too.
        const bool has_chord = chord != 0.0;
        const bool has_ref = ref.find_first_not_of(' ') != std::string_view::npos;
        mb.iat[5] = has_chord && has_ref ? 3 : has_ref ? 2 : has_chord ? 1 : 0;
        if (odd_release)
            chk(u, "Warning: release code other than 0 or 1 taken as released, member " + trim(c.text(8, 8)));
        if (mb.iat[4] == 1 || mb.iat[4] == 2) {
            if (i + 1 < cards.size() && offset_card(cards[i + 1])) {
                Card o(cards[++i]);
                for (int k = 0; k < 6; ++k)
                    mb.rat[static_cast<std::size_t>(2 + k)] = o.value(member::kOffset, 6 * k) * m.units.length;
                if (!o.good()) return refused(u, o, 64);
            } else {
                // The next card, if any, is a member of its own: it stays one.
                chk(u, "Warning: offset card missing, offsets set to 0 for member " + trim(c.text(8, 8)));
            }
        }
        mb.rat[8] = density;
        mb.rat[9] = c.col(46, 1) == "F" ? 1.0 : 0.0;
        mb.rat[10] = chord;
        if (!within(std::span<const double>(mb.rat.data() + 2, 9))) return out_of_range(u, c);
        // A member's own density has no place in the interface file (its
        // group's is written): counted once the groups are read
        // (member_densities).
        if (is_strucad(m) && whole(density * 1000.0) != 0) {
            chk(u, "Member density over-ride not handled:" + numedit::edit_f(density, 5, 2) + " see below");
            chk(u, c.image().substr(0, 80));
        }
        // A member card without the name of an end joint names no joint:
        // reported with the card, the member left out; the scan fails once
        // all cards are seen.
        if (blank(mb.a.view()) || blank(mb.b.view())) {
            chk(u, "ERROR - joint name missing at an end of the member card:");
            chk(u, c.image().substr(0, 80));
            if (nameless.show()) {
                MSGPUT(" ERROR - Joint name missing at end $ of the member card:");
                MSGFTX(blank(mb.a.view()) ? "A" : "B");
                message_text(trim(c.image().substr(0, 80)));
                MSGUSE(2);
            }
            account().left_out(AccountKind::kElements, label::kMembers,
                               "a member card without the name of an end joint");
            status = kStepFailed;
            continue;
        }
        // Every miss reported; the scan fails once all are seen.
        if (!jnl_member(m, u, c, label, mb, missing)) status = kStepFailed;
        m.members.push_back(mb);
        account().carried(AccountKind::kElements, label::kMembers);
    }
    jnl(u, " % ====================THE END=========================");
    nameless.close(" ERROR - $$$$$$ further member cards without the name of an end joint", 2);
    missing.close(" ERROR - $$$$$$ further member ends name no joint (coordinates not found)", 2);
    return status;
}

// A member's own density (columns 65-70) is not written: the material of
// its group is. The same as its group's density it has nothing to carry;
// any other is lost.
void member_densities(const Model& m) {
    const GroupRows rows(m);
    for (const Member& mb : m.members) {
        if (whole(mb.rat[8] * 1000.0) == 0) continue;
        account().read(AccountKind::kProperties, label::kDensities);
        const double own = mb.rat[8] * m.units.density;
        const auto [first, n] = rows.of(mb.group);
        bool same = n > 0;
        for (std::size_t k = first; k < first + n; ++k) {
            const double g = m.groups[k].r[6];
            same = same && std::abs(own - g) <= 1.0e-6 * std::max(std::abs(own), std::abs(g));
        }
        if (same)
            account().nothing_to_carry(AccountKind::kProperties, label::kDensities, "the same as its group's density");
        else
            account().left_out(AccountKind::kProperties, label::kDensities,
                               "a member's own density is not converted: its group's is used");
    }
}

// ---- Sections, groups and group overrides -----------------------------------------------------

bool convert_strucad_lengths(const Model& m) { return !is_strucad(m) || m.units.code != "SI"; }

// The shape of a section type (layout.h); nullptr for a type not supported.
const Shape* shape_of(std::string_view type) {
    for (const Shape& shape : kShapes)
        if (shape.type == type) return &shape;
    return nullptr;
}

// What a section's records cannot hold of its card: a cone's taper (the
// records are those of a tube of its mean diameter), a tube's area beyond
// its disc (WRITSECT takes a wall of a hundredth of the diameter).
void section_losses(const Units& u, const Card& c, const Section& s) {
    const std::string_view type = trimmed_view(s.type);
    if (type == "CON" && s.r[1] != s.r[3]) {
        chk(u, "Warning: cone section " + trim(s.name) + " written as a tube of its mean diameter:");
        chk(u, c.image().substr(0, 80));
        account().read_left_out(AccountKind::kProperties, "cone tapers",
                                "a cone is written as a tube of its mean diameter");
    }
    if (type == "TUB" && tube_wall(s) == 0.0)
        account().read_left_out(AccountKind::kProperties, "tube areas",
                                "more than the tube's disc: a wall of a hundredth of its diameter written");
}

int parse_sections(Model& m, const Units& u, const CardList& cards, std::vector<std::string>& unsupported) {
    for (const CardRef& card : cards) {
        Card c(card);
        const std::string type = trim(c.col(16, 3));
        account().read(AccountKind::kProperties, label::kSections);
        const Shape* shape = shape_of(type);
        if (shape == nullptr) {
            chk(u, "Warning: section type not supported, card ignored:");
            chk(u, c.image().substr(0, 80));
            unsupported.push_back(left(c.col(6, 7), 7));  // counted once the groups are read
            continue;
        }
        if (m.sections.size() >= m.capacity) return table_full(u, m, "sections");
        Section s;
        s.name = left(c.col(6, 7), 7);
        s.type = pad(type, 7);
        for (std::size_t k = 1; k <= 5; ++k)
            if (const Field& f = shape->dimension[k - 1]; f.meaning != Meaning::kNotUsed) s.r[k] = c.value(f);
        if ((type == "TUB" && !c.blank(19, 30)) || type == "PRI") {
            s.r[6] = c.value(type == "PRI" ? sect::kPrismArea : sect::kArea);
            for (std::size_t k = 7; k <= 9; ++k) s.r[k] = c.value(sect::kMoment, 8 * static_cast<int>(k - 7));
        } else if (!c.blank(19, 30)) {
            chk(u, "Warning: section properties of a " + type + " section not read, those of its dimensions used:");
            chk(u, c.image().substr(0, 80));
            account().read_left_out(AccountKind::kProperties, "section properties of SECT cards",
                                    "only a TUB's and a PRI's are read: the others' come from their dimensions");
        }
        // A named tube of a given area takes its wall from the area (WRITSECT);
        // every other wall is its card's.
        const double to_mm = convert_strucad_lengths(m) ? m.units.length : 1.0;
        const bool wall_given = type != "TUB" || trim(s.name).empty() || s.r[6] * to_mm * to_mm < 10;
        for (const Relation& r : shape->relation)
            if (r.rule != Rule::kNone && wall_given)
                c.relate(r.rule, shape->dimension[static_cast<std::size_t>(r.thin - 1)],
                         s.r[static_cast<std::size_t>(r.thin)], shape->dimension[static_cast<std::size_t>(r.thick - 1)],
                         s.r[static_cast<std::size_t>(r.thick)]);
        if (!c.good()) return refused(u, c, 68);
        if (type == "PRI") {
            for (std::size_t k : {4u, 5u}) {
                if (s.r[k] < 1.0e-12) s.r[k] = s.r[6];
                if (s.r[k] < 1.0e-12) s.r[k] = s.r[1] * s.r[3];
            }
        }
        if (convert_strucad_lengths(m)) {
            const double l = m.units.length;
            for (std::size_t k = 1; k <= 5; ++k) s.r[k] *= l;
            s.r[6] *= l * l;
            for (std::size_t k = 7; k <= 9; ++k) s.r[k] *= l * l * l * l;
        }
        if (!within(std::span<const double>(s.r.data() + 1, 9))) return out_of_range(u, c);
        section_losses(u, c, s);
        m.sections.push_back(s);
        account().carried(AccountKind::kProperties, label::kSections);
    }
    return kStepDone;
}

// SECT cards of a type not supported: lost where a group names them (its
// members are then reported without their section), nothing to carry
// where none does.
void unsupported_sections(const Model& m, const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::unordered_set<std::string> named;
    for (const Group& g : m.groups) named.insert(g.section);
    for (const std::string& name : names) {
        if (named.contains(name))
            account().left_out(AccountKind::kProperties, label::kSections, "a section type not supported");
        else
            account().nothing_to_carry(AccountKind::kProperties, label::kSections,
                                       "a section type not supported that no group names");
    }
}

// ---- Material defaults --------------------------------------------------------------------------

// What a GRUP, PGRUP or PLATE card that leaves its material blank is given,
// in the model's own units as the card gives them: steel's elastic and
// shear modulus and yield stress in the dialect's units, and the member
// density of the LDOPT card, else steel's (StruCAD keeps that density in
// the model's units, SACS has converted it).
struct SteelDefaults {
    double e, g, fy, density;
    double nu = 0.3;
};

SteelDefaults steel_defaults(const Model& m) {
    const std::string& code = m.units.code;
    double density = m.options.member_density;
    if (!is_strucad(m)) density = density != 0.0 ? density / m.units.density : code == "MN" ? 7.854 : 490.0;
    if (code == "ME") return {2.1, 0.8, 2300.0, density};
    if (code == "SI") return {210.0, 80.0, 230.0, density};
    if (code == "MN") return {21.0, 8.0, 23.0, density};
    return {29.0, 11.6, 36.0, density};  // "EN", "US"
}

// The values a card took for its blank fields, to be said on the check
// file: "elastic modulus 21, ..." in the model's units.
class DefaultsTaken {
public:
    double take(std::string_view field, double value) {
        if (!text_.empty()) text_ += ", ";
        text_.append(field).append(" ").append(six_digits(value));
        return value;
    }
    // V of field F of card C, steel's value STEEL where its blank field
    // takes it.
    void fill(const Card& c, const Field& f, double& v, double steel) {
        if (c.takes_default(f, v)) v = take(f.name, steel);
    }
    // The check-file lines for the card C (WHAT names it: "GRUP card of
    // grup BRC"); counted in CARDS. Nothing when no field was blank.
    void say(const Units& u, const Card& c, const std::string& what, int& cards) const {
        if (text_.empty()) return;
        chk(u, "Warning: " + what + ": blank fields take their defaults (in the model's units):");
        chk(u, "         " + text_);
        chk(u, c.image().substr(0, 80));
        ++cards;
    }

private:
    std::string text_;
};

// The screen's word on the cards that took defaults (severity 1).
void defaults_message(int cards) {
    if (cards == 0) return;
    MSGPUT(" Warning - $$$$$$ cards leave a modulus, a Poisson's ratio, a yield stress or a density blank:");
    MSGFIN(cards);
    MSGPUT("           steel's defaults used (see the check file)");
    MSGUSE(1);
}

// A group line without a section name is a tube of its diameter and wall:
// the pipe section "G_<segment>_<group>" is added unless a tube of that size
// is in the table already.
int pipe_section(Model& m, const Units& u, const Group& g, const std::string& gname, int segment, int& added) {
    for (const Section& s : m.sections)
        if (s.type.substr(0, 3) == "TUB" && s.r[6] == 0.0 && std::abs(s.r[1] - g.r[8]) < 0.05 &&
            std::abs(s.r[2] - g.r[9]) < 0.05)
            return kStepDone;
    if (segment > kMaxPipeSegments) {
        chk(u, "ERROR - tubular grup " + gname + " has more than 9 segments");
        MSGPUT(" ERROR - tubular grup $$$$$$$$ has more than 9 segments");
        MSGFTX(gname);
        MSGUSE(2);
        return kStepFailed;
    }
    if (m.sections.size() >= m.capacity) return table_full(u, m, "sections");
    Section s;
    s.name = "G_" + std::to_string(segment) + "_" + gname;
    s.type = pad("TUB", 7);
    s.r[1] = g.r[8];
    s.r[2] = g.r[9];
    m.sections.push_back(s);
    ++added;
    account().carried(AccountKind::kProperties, label::kPipeSections);
    return kStepDone;
}

// The values of a group line in internal units, as the dialect's units
// give them: the two moduli, the yield stress, the density and the segment
// length.
void group_units(const Model& m, Group& g) {
    const std::string& code = m.units.code;
    const double stress = m.units.stress();
    if (is_strucad(m) && code == "SI") {
        g.r[1] *= 1000.0;
        g.r[2] *= 1000.0;
    } else if (is_strucad(m) && code == "ME") {
        g.r[1] *= 1.0e6 * stress;
        g.r[2] *= 1.0e6 * stress;
        g.r[3] *= stress;
    } else {
        g.r[1] *= 1000.0 * stress;
        g.r[2] *= 1000.0 * stress;
        g.r[3] *= stress;
    }
    g.r[6] *= m.units.density;
    g.r[7] *= m.units.large();
}

// The Poisson's ratio of a group line's material: that of its elastic and
// shear modulus (layout.h). A shear modulus below a third of the elastic
// modulus has none: the ratio 0.5 is written (the shear modulus nearest to
// it) and the shear modulus counted lost.
void group_poisson(const Units& u, const Card& c, const std::string& gname, Group& g) {
    g.nu = grup::poisson_of(g.r[1], g.r[2]);
    if (std::abs(g.nu - 0.5) < 1.0e-12) g.nu = 0.5;  // a shear modulus of a third, to round-off
    if (within_meaning(Meaning::kPoisson, g.nu)) return;
    g.nu = 0.5;
    chk(u, "Warning: GRUP card of grup " + gname + ": shear modulus below a third of its elastic modulus,");
    chk(u, "         written as Poisson's ratio 0.5:");
    chk(u, c.image().substr(0, 80));
    account().read_left_out(AccountKind::kMaterials, "shear moduli",
                            "below a third of its elastic modulus: no Poisson's ratio gives it, 0.5 written");
}

int parse_groups(Model& m, const Units& u, const CardList& cards, int& added, int& defaulted) {
    added = 0;
    std::unordered_set<std::string> names;  // of the groups met
    std::string open;                       // the group of the card before, if taken
    std::string remembered = "   ";
    int segment = 0;
    const bool strucad = is_strucad(m);
    const Field& modulus = strucad ? grup::kStrucadModulus : grup::kModulus;
    const Field& yield = strucad ? grup::kStrucadYield : grup::kYield;
    for (const CardRef& card : cards) {
        Card c(card);
        if (m.groups.size() >= m.capacity) return table_full(u, m, "grups");
        account().read(AccountKind::kSets, label::kGroups);
        Group g;
        g.name = pad(c.col(6, 3), 7);
        g.section = left(c.col(10, 7), 7);
        g.letter = pad(c.col(70, 1), 7);
        const double od = c.value(grup::kDiameter);
        const double wt = c.value(grup::kWall);
        double e = c.value(modulus);
        double gm = c.value(grup::kShearModulus);
        double fy = c.value(yield);
        const double v4 = c.value(strucad ? grup::kStrucadValue4 : grup::kValue4);
        double v5 = c.value(grup::kValue5);
        double density = c.value(grup::kDensity);
        const double seglen = c.value(grup::kSegmentLength);
        // A tube by its size: a wall within its diameter.
        if (trim(g.section).empty()) c.relate(grup::kTube, grup::kWall, wt, grup::kDiameter, od);
        if (!c.good()) return refused(u, c, 58);
        const std::string gname = c.text(6, 3);
        // The segments of a group are its consecutive lines: members find a
        // group by its first line and take the lines next to it. A line of
        // a group whose lines ended earlier would be used by no member.
        if (names.contains(g.name) && open != g.name) {
            chk(u, "Warning: GRUP card of grup " + gname + " not next to its earlier GRUP cards, card ignored:");
            chk(u, c.image().substr(0, 80));
            account().left_out(AccountKind::kSets, label::kGroups,
                               "a GRUP card of a group given earlier, not next to its other GRUP cards");
            open.clear();
            continue;
        }
        open = g.name;
        if (gname == remembered) {
            ++segment;
        } else {
            remembered = gname;
            segment = 1;
        }
        // Blank moduli, yield stress and density take steel's: a material
        // of modulus 0 is no material.
        const SteelDefaults steel = steel_defaults(m);
        DefaultsTaken took;
        took.fill(c, modulus, e, steel.e);
        took.fill(c, grup::kShearModulus, gm, steel.g);
        took.fill(c, yield, fy, steel.fy);
        took.fill(c, grup::kDensity, density, steel.density);
        took.say(u, c, "GRUP card of grup " + gname, defaulted);
        // Values 4 and 5 are design data of the code check: the check file
        // keeps the card.
        if (const long long given = (v4 != 0.0 ? 1 : 0) + (v5 != 0.0 ? 1 : 0); given > 0) {
            chk(u, "Note: GRUP card of grup " + gname + ": values 4 and 5 (design data) not converted:");
            chk(u, c.image().substr(0, 80));
            account().read_left_out(AccountKind::kCards, "GRUP values 4 and 5", kHarmless[3].what, given,
                                    Harm::kHarmless);
        }
        if (whole(v5 * 10) == 0) v5 = 1.0;
        g.r[1] = e;
        g.r[2] = gm;
        g.r[3] = fy;
        g.r[4] = v4;
        g.r[5] = v5;
        g.r[6] = density;
        g.r[7] = seglen;
        if (trim(g.section).empty()) {
            const double f = convert_strucad_lengths(m) ? m.units.length : 1.0;
            g.r[8] = od * f;
            g.r[9] = wt * f;
            if (pipe_section(m, u, g, gname, segment, added) != kStepDone) return kStepFailed;
        }
        group_units(m, g);
        if (!within(std::span<const double>(g.r.data() + 1, 10))) return out_of_range(u, c);
        group_poisson(u, c, gname, g);
        m.groups.push_back(g);
        // One set a group: the further lines of a group (its segments) are
        // in its set.
        if (names.insert(g.name).second)
            account().carried(AccountKind::kSets, label::kGroups);
        else
            account().nothing_to_carry(AccountKind::kSets, label::kGroups,
                                       "a further line of its group: one set a group");
    }
    return kStepDone;
}

int parse_overrides(Model& m, const Units& u, const CardList& cards) {
    std::string remembered = "   ";
    int counter = 0;
    for (const CardRef& card : cards) {
        Card c(card);
        const std::string name = c.text(16, 3);
        const double area = c.value(grpov::kArea);
        const double d1 = c.value(grpov::kDiameter1);
        const double d2 = c.value(grpov::kDiameter2);
        if (!c.good()) return refused(u, c, 57);
        account().read(AccountKind::kCards, label::kOverrides);
        if (!c.blank(19, 15) || !c.blank(53, 25)) {
            chk(u, " Warning: Unprocessed data on the GRPOV cards");
            chk(u, c.image().substr(0, 80));
            account().read_left_out(AccountKind::kCards, "group override fields",
                                    "data in columns of a GRPOV card the converter does not read");
        }
        if (name != remembered) {
            remembered = name;
            counter = 0;
        } else {
            ++counter;
        }
        double value = std::max({std::sqrt(std::max(0.0, 4.0 * area / 3.1415927)), d1, d2});
        if (convert_strucad_lengths(m)) value *= m.units.length;
        if (!within(value)) return out_of_range(u, c);
        const std::string gname = pad(name, 7);
        std::size_t first = m.groups.size();
        for (std::size_t k = 0; k < m.groups.size(); ++k)
            if (m.groups[k].name == gname) {
                first = k;
                break;
            }
        if (first == m.groups.size()) {
            SACMSG(56, 0, name);
            account().left_out(AccountKind::kCards, label::kOverrides, "for a group no GRUP card gives");
            continue;
        }
        const std::size_t row = first + static_cast<std::size_t>(counter);
        if (row >= m.groups.size() || m.groups[row].name != gname) {
            chk(u, "Warning: more GRPOV cards than segments for grup " + name + ", card ignored:");
            chk(u, c.image().substr(0, 80));
            account().left_out(AccountKind::kCards, label::kOverrides, "more GRPOV cards than the group's segments");
            continue;
        }
        m.groups[row].r[10] = value;
        account().carried(AccountKind::kCards, label::kOverrides);
    }
    return kStepDone;
}

// ---- Plate groups and plates ------------------------------------------------------------------

struct PlateProps {
    double t, e, nu, fy, density;
};

// A plate's properties by the fields F: a PGRUP card's, or a PLATE card's own.
PlateProps plate_props(Card& c, const PlateFields& f) {
    return {c.value(f.thickness), c.value(f.modulus), c.value(f.poisson), c.value(f.yield), c.value(f.density)};
}

// The defaults of a plate's blank material fields F, said on the check
// file as WHAT (the card), and its values in internal units.
void plate_defaults_and_units(const Model& m, const Units& u, const Card& c, const std::string& what,
                              const PlateFields& f, PlateProps& p, int& defaulted) {
    const std::string& code = m.units.code;
    const double stress = m.units.stress();
    const SteelDefaults steel = steel_defaults(m);
    DefaultsTaken took;
    took.fill(c, f.modulus, p.e, steel.e);
    took.fill(c, f.poisson, p.nu, steel.nu);
    took.fill(c, f.yield, p.fy, steel.fy);
    took.fill(c, f.density, p.density, steel.density);
    took.say(u, c, what, defaulted);
    if (is_strucad(m)) {
        const bool me = code == "ME";
        if (code == "SI") {
            p.e *= 1000.0;
        } else {
            p.t *= m.units.length;
            p.e *= (me ? 1.0e6 : 1000.0) * stress;
            p.fy *= stress;
        }
    } else {
        p.t *= m.units.length;
        p.e *= 1000.0 * stress;
        p.fy *= stress;
    }
    p.density *= m.units.density;
}

int parse_plate_groups(Model& m, const Units& u, const CardList& cards, int& defaulted) {
    for (const CardRef& card : cards) {
        Card c(card);
        if (m.plate_groups.size() >= m.capacity) return table_full(u, m, "plate grups");
        account().read(AccountKind::kProperties, label::kPlateGroups);
        PlateProps p = plate_props(c, kPgrup);
        if (!c.good()) return refused(u, c, 65);
        if (!is_strucad(m) && p.density < 1.0 && !c.takes_default(kPgrup.density, p.density)) {
            // SACS takes a plate group's density below 1 as none.
            if (p.density > 0.0) {
                chk(u, "Warning: PGRUP card of plate grup " + c.text(7, 3) + ": density below 1 taken as 0:");
                chk(u, c.image().substr(0, 80));
                account().read_left_out(AccountKind::kMaterials, "plate group densities",
                                        "a SACS PGRUP density below 1 is taken as 0");
            }
            p.density = 0.0;
        }
        plate_defaults_and_units(m, u, c, "PGRUP card of plate grup " + c.text(7, 3), kPgrup, p, defaulted);
        if (!within(p.t, p.e, p.nu, p.fy, p.density)) return out_of_range(u, c);
        PlateGroup g;
        g.name = c.text(7, 3);
        g.letter = pad(c.col(17, 1), 3);
        g.r = {0, p.t, p.e, p.nu, p.fy, p.density};
        m.plate_groups.push_back(g);
        account().carried(AccountKind::kProperties, label::kPlateGroups);
    }
    return kStepDone;
}

int parse_plates(Model& m, const Units& u, const CardList& cards, int& added, int& defaulted) {
    added = 0;
    for (const CardRef& card : cards) {
        Card c(card);
        if (c.col(8, 7) == "OFFSETS") {
            chk(u, "Plate offsets cannot be converted !");
            chk(u, c.image().substr(0, 80));
            account().read_left_out(AccountKind::kElements, "plate offsets", "plate offsets are not converted");
            continue;
        }
        account().read(AccountKind::kElements, label::kPlates);
        if (m.plates.size() >= m.capacity) {
            SACMSG(66, 0, " ");
            const auto plates = std::count_if(
                cards.begin(), cards.end(), [](std::string_view image) { return Card(image).col(8, 7) != "OFFSETS"; });
            limit_line(m.capacity, static_cast<std::size_t>(plates), "plates");
            return kStepFailed;
        }
        Plate pl;
        std::string corner[4];
        for (int k = 0; k < 4; ++k) corner[k] = c.text(12 + 4 * k, 4);
        if (corner[3] == corner[2]) corner[3] = "    ";
        for (int k = 0; k < 4; ++k) pl.corner[static_cast<std::size_t>(k)] = joint_name(corner[k]);
        pl.group = c.text(28, 3);
        // The own properties of a plate that names its plate group are not
        // read: the plate group's are its.
        if (trim(pl.group).empty()) {
            PlateProps p = plate_props(c, kPlate);
            if (!c.good()) return refused(u, c, 67);
            account().read(AccountKind::kProperties, label::kPlateProperties);
            plate_defaults_and_units(m, u, c, "PLATE card of plate " + trim(c.col(7, 4)), kPlate, p, defaulted);
            if (!within(p.t, p.e, p.nu, p.fy, p.density)) return out_of_range(u, c);
            const double dtol = (is_strucad(m) ? 0.1 : 0.001) * m.units.density;
            std::size_t found = 0;
            for (std::size_t k = 0; k < m.plate_groups.size(); ++k) {
                const auto& r = m.plate_groups[k].r;
                if (std::abs(r[1] - p.t) < 0.05 && std::abs(r[2] - p.e) < 1.0 && std::abs(r[3] - p.nu) < 0.01 &&
                    std::abs(r[4] - p.fy) < 0.1 && std::abs(r[5] - p.density) < dtol) {
                    found = k + 1;
                    break;
                }
            }
            if (found == 0) {
                if (m.plate_groups.size() >= m.capacity) return table_full(u, m, "plate grups");
                PlateGroup g;
                g.name = "   ";
                g.letter = "   ";
                g.r = {0, p.t, p.e, p.nu, p.fy, p.density};
                m.plate_groups.push_back(g);
                found = m.plate_groups.size();
                ++added;
                account().carried(AccountKind::kProperties, label::kPlateProperties);
            } else {
                account().nothing_to_carry(AccountKind::kProperties, label::kPlateProperties,
                                           "the same as a plate group's");
            }
            pl.thick_index = static_cast<int>(found);
        }
        m.plates.push_back(pl);
        account().carried(AccountKind::kElements, label::kPlates);
    }
    return kStepDone;
}

// ---- Loads ------------------------------------------------------------------------------------

std::string i_field(long long v, int w) { return numedit::edit_i(v, w); }

// The account's reason for a wave that is not transferred.
constexpr std::string_view kWaveNotConverted =
    "a crest position, criterion or wave type not converted (see the check file)";
// The account's labels of the values of member load lines that no record
// holds.
constexpr std::string_view kMemberLoadValues = "member load values 5 and 6";
constexpr std::string_view kConcLoadValues = "concentrated load values 3 and 4";

// The factors of the load cards: the large length unit, the small one of
// joint moments, the force unit.
struct LoadScale {
    double large = 1, moment_length = 1, force = 1;
};

// A CURR card: one point of the current profile of the case.
int current_card(const Model& m, const Units& u, Card& c, LoadCase& lc, int ncase, const LoadScale& k) {
    if (static_cast<int>(lc.current.size()) >= kMaxCurrentPoints) {
        chk(u, "ERROR - more than 200 current points in load case " + std::to_string(ncase));
        MSGPUT(" ERROR - more than 200 current points in load case $$$");
        MSGFIN(ncase);
        MSGUSE(2);
        return kStepFailed;
    }
    std::array<double, 3> p{c.value(curr::kElevation), c.value(curr::kVelocity), 0.0};
    if (lc.current.empty()) p[2] = c.value(curr::kDirection);
    if (!c.good()) return refused(u, c, 62);
    p[0] *= k.large;
    p[1] *= m.units.metric() ? k.large : 514.44446;
    if (!within(std::span<const double>(p))) return out_of_range(u, c);
    lc.current.push_back(p);
    return kStepDone;
}

// A WAVE card: the wave of the case, kept when its crest position, its
// criterion and its type can be converted, else reported and dropped.
int wave_card(const Model& m, const Units& u, Card& c, LoadCase& lc, int ncase, const LoadScale& k) {
    const bool strucad = is_strucad(m);
    auto& w = lc.wave_row;
    lc.wave = ncase;
    w[1] = c.value(wave::kValue1);
    const std::string type = c.text(9, 4);
    w[3] = c.value(wave::kHeight);
    w[4] = c.value(wave::kValue4);
    w[5] = c.value(wave::kPeriod);
    w[6] = c.value(wave::kValue6);
    w[7] = c.value(wave::kValue7);
    const std::string crest = c.text(51, 1);
    w[9] = c.value(wave::kCrest1);
    w[10] = c.value(wave::kCrest2);
    w[11] = c.value(wave::kValue11);
    const std::string crit = c.text(69, 2);
    const double order = c.value(wave::kOrder);
    if (!c.good()) return refused(u, c, 62);
    const std::string head = "Loadcase: " + i_field(ncase, 2) + " Wavetype: " + type;
    if (crest == "L" || crest == "D" || crest == "T") {
        w[8] = crest == "L" ? 1 : crest == "D" ? 2 : 3;
    } else {
        lc.wave = 0;
        chk(u, "Warning: Wave load not transferred, crest differ from L/D/T:");
        chk(u, head + (strucad ? " Step size: " : " Crest pos: ") + crest);
        return kStepDone;
    }
    w[3] *= k.large;
    w[4] *= k.large;
    w[7] *= k.large;
    if (crest == "L") {
        w[9] *= k.large;
        w[10] *= k.large;
    }
    if (crit == "MM" || crit == "MS") {
        w[13] = crit == "MM" ? 3.0 : 2.0;
    } else {
        lc.wave = 0;
        chk(u, strucad ? "Warning: Wave load not transferred, designation not MM or MS:"
                       : "Warning: Wave load not transferred, criterion not MM or MS:");
        chk(u, head + " Criterion: " + crit);
        return kStepDone;
    }
    if (type == "STRE") {
        w[2] = 6.0 + order / 100.0;
    } else if (type == "STOK") {
        w[2] = 5.0;
    } else {
        lc.wave = 0;
        chk(u, "Warning: Wave load not transferred, unsupported type: ");
        chk(u, head);
        return kStepDone;
    }
    // A wave that is transferred: crest positions given as lengths become
    // phase angles over the wave length of the period, which a period of 0
    // does not give.
    if (crest == "L") {
        const double lw = wave_length(w[5]);
        if (!(lw > 0))
            return out_of_range(u, c, "Wave period 0 with the crest position given as a length in the card:");
        if (!within(w[9] / lw * 360.0, w[10] / lw * 360.0)) return out_of_range(u, c);
    }
    if (!within(std::span<const double>(w.data() + 1, 13))) return out_of_range(u, c);
    // Values 4 and 7 have no place on the wave-load input's SEA card.
    if (const long long given = (w[4] != 0.0 ? 1 : 0) + (w[7] != 0.0 ? 1 : 0); given > 0) {
        chk(u, "Warning: Wave values 4 and 7 not transferred:");
        chk(u, head);
        account().read_left_out(AccountKind::kLoads, "wave values 4 and 7", "the wave-load input has no place for them",
                                given);
    }
    return kStepDone;
}

// A load line (LOAD card with a direction): a joint load, a concentrated or
// a uniform member load in the global system, in internal units. Any other
// line is reported and kept as kind 0, so that the line numbers of the
// check file stay those of the cards.
int load_line(const Model& m, const Units& u, Card& c, LoadCase& lc, int ncase, int line_no, const LoadScale& k) {
    const bool strucad = is_strucad(m);
    if (lc.lines.size() >= m.capacity) return table_full(u, m, "load lines in a load case");
    LoadLine ll;
    ll.a = joint_name(c.col(8, 4));
    ll.b = joint_name(c.col(12, 4));  // blank: five blanks
    const std::string sys = c.text(61, 4);
    const std::string kind = c.text(66, 4);
    const std::array<Field, 6>& fields = kind == "CONC" ? load::kConc : kind == "UNIF" ? load::kUnif : load::kJoin;
    double v[7] = {0};
    for (std::size_t j = 1; j <= 6; ++j) v[j] = c.value(fields[j - 1]);
    if (!c.good()) return refused(u, c, 62);
    const std::string_view what = kind == "JOIN"                     ? label::kJointLoads
                                  : kind == "CONC" || kind == "UNIF" ? label::kMemberLoads
                                                                     : "load lines of other kinds";
    account().read(AccountKind::kLoads, what);
    if (sys != "GLOB" || (kind != "JOIN" && kind != "CONC" && kind != "UNIF")) {
        chk(u, std::string("Warning: Load on member not transferred: ") + (strucad ? ", i.e." : ""));
        chk(u, "Member: " + c.text(8, 4) + c.text(12, 4) + " Loadcase: " + i_field(ncase, 2) +
                   " Line:" + i_field(line_no, 3));
        if (strucad && sys == "GLOB") chk(u, c.image().substr(0, 80));
        ll.r[10] = 0;
        lc.lines.push_back(ll);
        account().left_out(
            AccountKind::kLoads, what,
            sys != "GLOB" ? "not in the global system (GLOB)" : "a load kind other than JOIN, CONC and UNIF");
        return kStepDone;
    }
    const double f = k.force, l1 = k.large;
    ll.r[9] = 1.0;
    for (int j = 1; j <= 6; ++j) ll.r[static_cast<std::size_t>(j + 2)] = v[j];
    if (kind == "JOIN") {
        ll.r[10] = 1;
        for (int j = 3; j <= 5; ++j) ll.r[static_cast<std::size_t>(j)] *= f;
        for (int j = 6; j <= 8; ++j) ll.r[static_cast<std::size_t>(j)] *= f * k.moment_length;
    } else if (kind == "CONC") {
        ll.r[10] = 2;
        ll.r[3] *= l1;
        ll.r[4] *= f;
        ll.r[5] *= l1;
        ll.r[6] *= f * k.moment_length;
    } else {
        ll.r[10] = 3;
        ll.r[3] *= l1;
        ll.r[4] *= f / l1;
        ll.r[5] *= l1;
        ll.r[6] *= f / l1;
        // A blank end intensity means a uniform load: the start intensity.
        if (c.blank(38, 7)) ll.r[6] = ll.r[4];
    }
    if (!within(std::span<const double>(ll.r.data() + 3, 6))) return out_of_range(u, c);
    // A member load has no place for its values that are not used
    // (layout.h: values 5 and 6, and 3 and 4 of a concentrated one): one
    // that is given (not blank, not 0) is left out and counted, and the
    // check file names the line.
    for (const auto& [from, values, reason] :
         {std::tuple{5, kMemberLoadValues, "values 5 and 6 have no place in a member load"},
          std::tuple{3, kConcLoadValues, "values 3 and 4 have no place in a concentrated member load"}}) {
        if (kind == "JOIN" || fields[static_cast<std::size_t>(from - 1)].meaning != Meaning::kNotUsed) continue;
        const long long given = (v[from] != 0.0 ? 1 : 0) + (v[from + 1] != 0.0 ? 1 : 0);
        if (given == 0) continue;
        chk(u, "Warning: Load values " + std::to_string(from) + " and " + std::to_string(from + 1) +
                   " of a member load not transferred:");
        chk(u, "Member: " + c.text(8, 4) + c.text(12, 4) + " Loadcase: " + i_field(ncase, 2) +
                   " Line:" + i_field(line_no, 3));
        account().read_left_out(AccountKind::kLoads, values, reason, given);
    }
    const char dir = c.col(6, 1)[0];
    ll.r[11] = dir == 'X' ? 1 : dir == 'Y' ? 2 : 3;
    lc.lines.push_back(ll);
    // A member load is carried once divided members have taken theirs
    // (loads_carried).
    if (kind == "JOIN") account().carried(AccountKind::kLoads, label::kJointLoads);
    return kStepDone;
}

// Columns 5-6 of a load line: blank, or a blank and the direction.
bool load_line_card(std::string_view sub) {
    return sub == "  " || (sub[0] == ' ' && (sub[1] == 'X' || sub[1] == 'Y' || sub[1] == 'Z'));
}

// A dead load's direction code (columns 11-12 of DEAD): an axis, with a
// sign or a blank before it.
bool gravity_direction(std::string_view d) {
    return d.size() == 2 && (d[0] == ' ' || d[0] == '+' || d[0] == '-') && (d[1] == 'X' || d[1] == 'Y' || d[1] == 'Z');
}

// The load cards in order: LOADCN opens a case (at most 200; the cards
// after the 200th case are ignored, reported), LOADLB is copied to the check
// file, CURR, WAVE, DEAD and the load lines belong to the open case.
int parse_loads(Model& m, const Units& u, const CardList& cards) {
    const bool strucad = is_strucad(m);
    const std::string& code = m.units.code;
    const LoadScale k{m.units.large(),
                      code == "MN"                ? 100.0 * m.units.length
                      : (strucad && code == "SI") ? 1.0
                                                  : m.units.length,
                      m.units.force};
    int line_no = 0;
    // The last WAVE card of each case (whether there was one, and whether
    // it was converted) and the direction of its last DEAD card: a later
    // card of either replaces the one before.
    struct Seen {
        bool card = false, kept = false;
        std::string dead;
    };
    std::vector<Seen> seen_of(kMaxLoadCases);
    for (std::size_t at = 0; at < cards.size(); ++at) {
        Card c(cards[at]);
        const std::string key = c.text(1, 4);
        const std::string sub = c.text(5, 2);
        if (key == "LOAD" && sub == "CN") {
            if (static_cast<int>(m.cases.size()) >= kMaxLoadCases) {
                SACMSG(61, kMaxLoadCases, " ");
                chk(u, "Maximum number of allowed loadcase ( 200 ) exceeded, remaining loads ignored");
                account().read_left_out(AccountKind::kLoads, "load cards", "after the 200th load case",
                                        static_cast<long long>(cards.size() - at));
                break;
            }
            LoadCase lc;
            lc.name = c.text(7, 5);
            m.cases.push_back(lc);
            account().read(AccountKind::kLoads, label::kLoadCases);
            if (blank(lc.name))
                account().nothing_to_carry(AccountKind::kLoads, label::kLoadCases,
                                           "a blank name: the case keeps its number");
            else
                account().carried(AccountKind::kLoads, label::kLoadCases);
            line_no = 0;
            const int n = static_cast<int>(m.cases.size());
            if (strucad)
                chk(u, "StruCAD LoadCN: " + c.text(1, 11) + " ==> KARVO LoadCase: " + i_field(n, 3));
            else
                chk(u, "SACS loadcn: " + c.text(1, 11) + " = KARVO Loadcase: " + i_field(n, 3));
            continue;
        }
        if (key == "LOAD" && sub == "LB") {
            chk(u, " " + c.text(1, 78));
            continue;
        }
        if (m.cases.empty()) {
            chk(u, "Warning: load card before the first LOADCN card ignored:");
            chk(u, c.image().substr(0, 80));
            account().read_left_out(AccountKind::kLoads, "load cards", "before the first LOADCN card");
            continue;
        }
        LoadCase& lc = m.cases.back();
        const int ncase = static_cast<int>(m.cases.size());
        Seen& seen = seen_of[static_cast<std::size_t>(ncase - 1)];
        int status = kStepDone;
        if (key == "CURR") {
            account().read(AccountKind::kLoads, label::kCurrents);
            status = current_card(m, u, c, lc, ncase, k);
            if (status == kStepDone) account().carried(AccountKind::kLoads, label::kCurrents);
        } else if (key == "WAVE") {
            // A case has one wave: a later WAVE card replaces the one before.
            account().read(AccountKind::kLoads, label::kWaves);
            if (seen.card && seen.kept) {
                chk(u, "Warning: Wave load not transferred, replaced by a later WAVE card: Loadcase: " +
                           i_field(ncase, 2));
                account().left_out(AccountKind::kLoads, label::kWaves,
                                   "replaced by a later WAVE card of its load case");
            } else if (seen.card) {
                account().left_out(AccountKind::kLoads, label::kWaves, kWaveNotConverted);
            }
            status = wave_card(m, u, c, lc, ncase, k);
            seen.card = true;
            seen.kept = lc.wave != 0;
        } else if (key == "DEAD") {
            const std::string dir = c.text(11, 2);
            if (gravity_direction(dir)) {
                // A case has one gravity: a later DEAD card replaces the one
                // before, which loses nothing when it points the same way.
                account().read(AccountKind::kLoads, label::kDeadLoads);
                const bool again = !seen.dead.empty();
                // " Z" and "+Z" point the same way.
                const bool same = again && dir[1] == seen.dead[1] && (dir[0] == '-') == (seen.dead[0] == '-');
                if (same) {
                    account().nothing_to_carry(AccountKind::kLoads, label::kDeadLoads,
                                               "the same as the DEAD card before in its load case");
                } else if (again) {
                    chk(u, "Warning: Dead load not transferred, replaced by a later DEAD card: Loadcase: " +
                               i_field(ncase, 2));
                    account().left_out(AccountKind::kLoads, label::kDeadLoads,
                                       "replaced by a later DEAD card of its load case");
                }
                seen.dead = dir;
                lc.dead = ncase;
                lc.dead_dir = dir;
            } else {
                // No axis, no gravity: a BGRAV of zeros would carry nothing.
                chk(u, "Warning: Dead load not transferred, direction in columns 11-12 not X, Y or Z: Loadcase: " +
                           i_field(ncase, 2));
                chk(u, c.image().substr(0, 80));
                account().read_left_out(AccountKind::kLoads, label::kDeadLoads,
                                        "no direction X, Y or Z in columns 11-12 (see the check file)");
            }
        } else if (key == "LOAD" && load_line_card(sub)) {
            status = load_line(m, u, c, lc, ncase, ++line_no, k);
        }
        if (status != kStepDone) return status;
    }
    for (const Seen& seen : seen_of) {
        if (seen.card && seen.kept) account().carried(AccountKind::kLoads, label::kWaves);
        if (seen.card && !seen.kept) account().left_out(AccountKind::kLoads, label::kWaves, kWaveNotConverted);
        if (!seen.dead.empty()) account().carried(AccountKind::kLoads, label::kDeadLoads);
    }
    // Lines rejected after the last accepted one of a case are not counted.
    for (LoadCase& lc : m.cases)
        while (!lc.lines.empty() && lc.lines.back().r[10] == 0 && lc.lines.back().r[9] == 0) lc.lines.pop_back();
    return kStepDone;
}

// ---- Combinations -----------------------------------------------------------------------------

// The load case (from 1) a combination names: the case of that name; else,
// for a whole number, the first case whose name is the same number ("1" is
// the case LOADCN "01", which TDLOAD calls LC_1 too); 0 when none.
int case_by_name(const Model& m, std::string_view field) {
    const std::string want = trim(field);
    for (std::size_t k = 0; k < m.cases.size(); ++k)
        if (trim(m.cases[k].name) == want) return static_cast<int>(k) + 1;
    int istat = 0;
    const int number = STRRDI(want, istat);
    if (want.empty() || istat != 0) return 0;
    for (std::size_t k = 0; k < m.cases.size(); ++k) {
        const std::string name = trim(m.cases[k].name);
        int st = 0;
        if (!name.empty() && STRRDI(name, st) == number && st == 0) return static_cast<int>(k) + 1;
    }
    return 0;
}

int parse_combinations(Model& m, const Units& u, const CardList& cards) {
    std::string previous;
    int left_out = 0;  // terms that name no load case
    for (const CardRef& card : cards) {
        Card c(card);
        const bool lcomb = c.col(1, 5) == "LCOMB";
        const std::string name = lcomb ? trim(c.col(7, 4)) : trim(c.col(8, 3));
        struct Pair {
            std::string lc;
            double factor;
        } pairs[6];
        int npairs = 0;
        if (lcomb) {
            for (int k = 0; k < 6; ++k) {
                const int col = 12 + 10 * k;
                pairs[npairs++] = {c.text(col, 4), c.value(comb::kLcombFactor, 10 * k)};
            }
        } else {
            for (int k = 0; k < 6; ++k) {
                const int col = 11 + 10 * k;
                pairs[npairs++] = {c.text(col + 8, 2), c.value(comb::kLdcombFactor, 10 * k) / 100.0};
            }
        }
        if (!c.good()) return refused(u, c, 54);
        if (name.empty() || name == "0") {
            chk(u, "Warning: load combination card without a name ignored:");
            chk(u, c.image().substr(0, 80));
            account().read_left_out(AccountKind::kCards, "combination cards", "a combination card without a name");
            continue;
        }
        if (name != previous || m.combinations.empty()) {
            if (static_cast<int>(m.combinations.size()) >= kMaxCombinations) {
                chk(u, "ERROR - more than 200 load combinations");
                MSGPUT(" ERROR - more than 200 load combinations");
                MSGUSE(2);
                return kStepFailed;
            }
            m.combinations.push_back({name, {}});
            previous = name;
        }
        Combination& cb = m.combinations.back();
        for (int k = 0; k < npairs; ++k) {
            const Pair& p = pairs[k];
            if (p.factor == 0.0) continue;  // a term of nothing
            if (trim(p.lc).empty()) {
                chk(u, "Warning: a factor without its load case in combination " + pad(name, 4) + ", term " +
                           std::to_string(k + 1) + " not included:");
                chk(u, c.image().substr(0, 80));
                ++left_out;
                account().read_left_out(AccountKind::kCards, label::kTerms, "a factor without its load case");
                continue;
            }
            account().read(AccountKind::kCards, label::kTerms);
            const int lc = case_by_name(m, p.lc);
            if (lc == 0) {
                chk(u, "LoadCase " + pad(trim(p.lc), 4) + " in combination " + pad(name, 4) + " not included,");
                chk(u, "no load case of that name.");
                ++left_out;
                account().left_out(AccountKind::kCards, label::kTerms, "a term that names no load case");
                continue;
            }
            if (static_cast<int>(cb.terms.size()) >= kMaxTerms) {
                chk(u, "ERROR - more than 200 terms in load combination " + name);
                MSGPUT(" ERROR - more than 200 terms in load combination $$$$");
                MSGFTX(name);
                MSGUSE(2);
                return kStepFailed;
            }
            cb.terms.push_back({p.factor, lc});
            account().carried(AccountKind::kCards, label::kTerms);
        }
    }
    if (left_out > 0) {
        // On the screen too: a combination that lost a term is not the one
        // the model gives.
        MSGPUT(" WARNING - $$$$$$ load combination terms name no load case, see the check file");
        MSGFIN(left_out);
        MSGUSE(1);
    }
    return kStepDone;
}

// ---- The card name table ----------------------------------------------------------------------

struct CardName {
    std::string_view key;
    int family;  // 1..9 the scratch family; 0 read at once
};
constexpr CardName kCardNames[] = {
    {"SECT", 1}, {"GRUP", 2}, {"MEMB", 3}, {"JOIN", 4}, {"PGRU", 5}, {"PLAT", 6}, {"LOAD", 7}, {"LDCO", 8},
    {"LCOM", 8}, {"GRPO", 9}, {"LDOP", 0}, {"OPTI", 0}, {"DEAD", 7}, {"CURR", 7}, {"WAVE", 7}, {"UNIT", 0},
};

// The StruCAD header rule: the field that must hold something for a card to
// be data. It is the whole rule of the dialect: a StruCAD model has no
// first-card rule for DEAD, CURR and WAVE, so the first DEAD card of the
// model and the first CURR and WAVE card of a load case are data too.
bool strucad_data(std::string_view key, const Card& c) {
    if (key == "SECT" || key == "GRUP" || key == "LOAD" || key == "DEAD") return !c.blank(6, 7);
    if (key == "MEMB" || key == "LDCO" || key == "LCOM" || key == "CURR" || key == "WAVE") return !c.blank(8, 7);
    if (key == "JOIN" || key == "PGRU") return !c.blank(7, 7);
    if (key == "PLAT") return !c.blank(7, 9);
    if (key == "GRPO") return !c.blank(13, 7);
    return true;
}

// Columns 5-6 of a LOAD card the load parser reads: LOADCN, LOADLB and a
// load line.
bool load_card_kind(std::string_view sub) { return sub == "CN" || sub == "LB" || load_line_card(sub); }

void sort_card(Model& m, Scan& scan, std::string_view image, std::int64_t line, bool& dead_mark, bool& curr_mark,
               bool& wave_mark) {
    const Card c(image);
    const std::string_view key = c.col(1, 4);
    const CardName* cn = nullptr;
    for (const CardName& k : kCardNames)
        if (k.key == key && (k.key != "UNIT" || is_strucad(m))) cn = &k;
    if (cn == nullptr) {
        // Copied to the check file. Harmless only when it is one of the
        // analysis and design options of the converter's list; any other
        // card the converter does not know may hold data of the model (a
        // WIND load, a lower-case "load" line) and is lost.
        scan.chk.push_back(std::string(c.image()));
        const std::string_view word = image.substr(0, std::min(image.find(' '), image.size()));
        if (std::find(kOptionCards.begin(), kOptionCards.end(), word) != kOptionCards.end())
            account().read_left_out(AccountKind::kCards, label::kOtherCards, kHarmless[0].what, 1, Harm::kHarmless);
        else
            account().read_left_out(AccountKind::kCards, label::kOtherCards,
                                    "a card the converter does not know: copied to the check file");
        return;
    }
    ++scan.known;
    account().read(AccountKind::kCards, label::kModelCards);
    if (key == "LDOP" || key == "OPTI" || key == "UNIT") account().carried(AccountKind::kCards, label::kModelCards);
    if (key == "LDOP") {
        scan.ldopt = true;
        scan.ldopt_card = std::string(c.image());
        scan.ldopt_line = line;
        return;
    }
    if (key == "OPTI") {
        scan.options = true;
        scan.options_code = c.text(14, 2);
        scan.options_card = std::string(c.image());
        scan.options_line = line;
        return;
    }
    if (key == "UNIT") {
        scan.unit = true;
        scan.unit_card = std::string(c.image());
        scan.unit_line = line;
        return;
    }
    const auto header = [&]() {
        account().left_out(AccountKind::kCards, label::kModelCards, kHarmless[1].what, 1, Harm::kHarmless);
    };
    if (key == "MEMB" && c.col(5, 1) != "E") {
        account().left_out(AccountKind::kCards, label::kModelCards, kHarmless[2].what, 1, Harm::kHarmless);
        return;
    }
    if (key == "LOAD") {
        curr_mark = false;
        wave_mark = false;
    }
    if (key == "LOAD" && !load_card_kind(c.col(5, 2))) {
        scan.chk.push_back("Warning: LOAD card of no kind the converter knows (columns 5-6), not converted:");
        scan.chk.push_back(std::string(c.image().substr(0, 80)));
        account().left_out(AccountKind::kCards, label::kModelCards, "a LOAD card of no kind the converter knows", 1);
        return;
    }
    if (is_strucad(m)) {
        if (!strucad_data(key, c)) return header();
    } else if (key == "DEAD" || key == "CURR" || key == "WAVE") {
        bool& mark = key == "DEAD" ? dead_mark : key == "CURR" ? curr_mark : wave_mark;
        const bool copy = mark;
        mark = true;
        if (!copy) {
            // The first of its kind (of the model, or after a LOAD card) is
            // taken as its header; one that holds more than its name is
            // data lost so.
            if (bare_header(c.image())) return header();
            account().left_out(AccountKind::kCards, label::kModelCards,
                               "the first DEAD, CURR or WAVE card, taken as its kind's header", 1);
            return;
        }
    } else if (bare_header(c.image())) {
        return header();
    }
    account().carried(AccountKind::kCards, label::kModelCards);
    if (cn->family == 8) m.has_combinations = true;
    // Kept without the blank columns behind the last written one: a card
    // reads back blank-padded to kCardWidth.
    const std::string_view kept = c.image();
    const std::size_t last = kept.find_last_not_of(' ');
    scan.family[static_cast<std::size_t>(cn->family)].push_back(
        kept.substr(0, last == std::string_view::npos ? 0 : last + 1), line);
}

// The next line of the model file. UNENDED tells whether it was the file's
// last and stopped without its end of line, as a file cut short does (a
// stream that cannot say counts as ended).
int model_line(int unit, std::string& line, bool& unended) {
    unended = false;
    if (std::string_view in_place; recio::read_line_in_place(unit, in_place)) {
        line.assign(in_place);
        return 0;
    }
    recio::ReadPoint before{}, after{};
    const bool placed = recio::read_point(unit, before) == 0;
    const int ios = recio::read_line(unit, line);
    if (ios == 0 && placed && recio::read_point(unit, after) == 0)
        unended = after.offset - before.offset == static_cast<std::int64_t>(line.size());
    return ios;
}

// A model file whose last line is a card without its end of line, and
// without an END card before it, was cut inside that card: its fields are
// not all there (a joint's Z cut to a hundredth, a group without its
// moduli). Refused before any output is touched.
int cut_short(int unit) {
    const std::int64_t line = recio::line_number(unit);
    MSGPUT(" ERROR - The model file ends inside a card: its last line, line $$$$$$$$$$,");
    MSGFIN(line);
    MSGPUT("         has no end of line, and no END card came before it:");
    MSGPUT("         the file is cut short.");
    MSGUSE(2);
    account().stopped("line " + std::to_string(line) + " of the model file: the file ends inside a card");
    return kStepFailed;
}

// A model file that ends without its END card was cut at a line end: the
// cards after the cut (loads, combinations) are gone. Refused before any
// output is touched, as a file cut inside a card is.
int no_end_card(int unit) {
    const std::int64_t line = recio::line_number(unit);
    MSGPUT(" ERROR - The model file has no END card: it ends at line " + std::to_string(line) + " without one,");
    MSGPUT("         so the file is cut short (the cards after the cut are missing).");
    MSGUSE(2);
    account().stopped("line " + std::to_string(line) + " of the model file: the file ends without its END card");
    return kStepFailed;
}

// A read of the model file that failed with IOS, reported.
int read_failed(int ios) {
    MSGPUT(" ERROR - Reading the model file failed: $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$");
    MSGFTX(recio::io_status_text(ios));
    MSGUSE(2);
    return kStepFailed;
}

// A model file of nothing (no character but blanks): not a model cut short,
// no model at all. Refused before any output is touched.
int empty_file() {
    MSGPUT(" ERROR - The model file is empty: it holds no card, not even its END card.");
    MSGUSE(2);
    account().stopped("the model file is empty");
    return kStepFailed;
}

// Whether the line is a card: not blank, not a comment.
bool is_card(std::string_view line) { return !line.empty() && line[0] != ' ' && line[0] != '*'; }

// The model ends at its END card (line END_LINE), and the converter reads
// nothing after it: cards after it (a load section behind an END card put
// too early) are counted lost, and the screen and the check file say how
// many and where the first stands. Further END cards, comments and blank
// lines have nothing to carry.
int after_end(int unit, std::int64_t end_line, Scan& scan) {
    std::string line, first;
    std::int64_t at = end_line, first_at = 0;
    long long cards = 0;
    for (;;) {
        const int ios = recio::read_line(unit, line);
        if (ios == recio::kEndOfFile) break;
        if (ios != 0) {
            return read_failed(ios);
        }
        ++at;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!is_card(line) || line.compare(0, 3, "END") == 0) continue;
        if (cards++ == 0) {
            first = trim(std::string_view(line).substr(0, std::min<std::size_t>(line.size(), 80)));
            first_at = at;
        }
    }
    if (cards == 0) return kStepDone;
    const std::string head = "WARNING - " + std::to_string(cards) + (cards == 1 ? " card" : " cards") +
                             " after the END card at line " + std::to_string(end_line) +
                             " not read: the model ends at its END card.";
    const std::string where = "          The first of them, at line " + std::to_string(first_at) + ":";
    MSGPUT(" " + head);
    MSGPUT(where);
    message_text(first);
    MSGUSE(1);
    for (const std::string& l : {head, where, first}) scan.chk.push_back(l);
    account().read_left_out(AccountKind::kCards, "cards after the END card",
                            "after the END card, where the model ends: not read (see the check file)", cards);
    return kStepDone;
}

}  // namespace

int read_cards(Model& m, int unit, Scan& scan) {
    bool dead_mark = false, curr_mark = false, wave_mark = false;
    std::string line;
    bool unended = false, card = false;  // of the line read last
    std::int64_t at = 0, end_line = 0;   // the line read last; the END card's
    bool anything = false;               // a character other than a blank met
    for (;;) {
        bool cut = false;
        const int ios = model_line(unit, line, cut);
        if (ios == recio::kEndOfFile) break;
        unended = cut;
        if (ios != 0) {
            return read_failed(ios);
        }
        ++at;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        anything = anything || !blank(line);
        if (line.compare(0, 3, "END") == 0) {
            card = false;
            end_line = at;
            break;
        }
        card = is_card(line);
        if (card) sort_card(m, scan, line, at, dead_mark, curr_mark, wave_mark);
    }
    if (!anything) return empty_file();
    if (is_strucad(m) && scan.known == 0 && !scan.chk.empty()) {
        // Cards, and none a StruCAD model holds (a file of other text or of
        // bytes): refused as the SACS scan refuses a file without its unit
        // cards, before any output is touched. A model of comments alone and
        // its END card converts, in U.S. units with empty tables; without
        // its END card it is cut short, as any model is.
        MSGPUT(" ERROR - No StruCAD*3D card in the model file");
        MSGUSE(2);
        return kStepFailed;
    }
    if (card && unended) return cut_short(unit);
    if (end_line == 0) return no_end_card(unit);
    if (after_end(unit, end_line, scan) != kStepDone) return kStepFailed;
    if (is_strucad(m) && scan.family[1].empty()) {
        // The section cards of a StruCAD model may stand in USERSEC beside it.
        if (CLOSEF(unit) != 0) return kStepFailed;
        int ios = 0;
        OPNFIL(unit, "", "USERSEC", "", "READ", "FORMATTED", ios);
        if (ios == 0) {
            for (std::int64_t in_usersec = 1;; ++in_usersec) {
                const int rs = recio::read_line(unit, line);
                if (rs == recio::kEndOfFile) break;
                if (rs != 0) {
                    MSGPUT(" ERROR - Reading the file USERSEC failed: $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$");
                    MSGFTX(recio::io_status_text(rs));
                    MSGUSE(2);
                    return kStepFailed;
                }
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.compare(0, 4, "SECT") == 0)
                    scan.family[1].push_back(
                        std::string_view(line).substr(0, std::min<std::size_t>(line.size(), kCardWidth)), -in_usersec);
            }
        }
    }
    // JointNameMode: numeric only when every name is a whole number of at
    // least 1 and no two names give the same number ("0101" and "101"). A
    // name given on two JOINT cards is one joint (the joint parser reports
    // the second card), not two names of one number.
    m.numeric_names = true;
    std::vector<std::pair<int, std::string>> seen;
    for (std::string_view image : scan.family[4]) {
        const Card c(image);
        const std::string_view code = c.col(55, 6);
        if (code == "ELASTI" || code == "PERSET" || code == "ELASTC") continue;
        const std::string name = trim(c.col(7, 4));
        if (name.empty()) continue;
        int istat = 0;
        const int v = STRRDI(name, istat);
        if (istat != 0 || v < 1) {
            m.numeric_names = false;
            break;
        }
        seen.emplace_back(v, std::string(joint_name(c.col(7, 4)).view()));
    }
    if (m.numeric_names) {
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        m.numeric_names = std::adjacent_find(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
                              return a.first == b.first;
                          }) == seen.end();
    }
    return kStepDone;
}

namespace {

// The lines under a unit message that name the unit code CODE and its
// card: "units XX of the OPTIONS card at line 3:" and the card.
std::string unit_card_words(std::string_view code, const Card& c) {
    const std::string units = blank(code) ? "blank units" : "units " + trim(code);
    return "         " + units + " of the " + std::string(c.name()) + " card" + c.where() + ":\n" +
           trim(c.image().substr(0, 80));
}

}  // namespace

int settle_units(Model& m, const Scan& scan) {
    Card ld(scan.ldopt_card, scan.ldopt_line);
    const Card op(scan.options_card, scan.options_line);
    std::string ldcode = ld.text(53, 2);
    if (is_strucad(m)) {
        std::string code = "US";
        if (scan.unit) {
            const Card uc(scan.unit_card);
            if (uc.col(5, 1) == "I") {
                const std::string letter = uc.text(7, 1);
                if (!uc.blank(8, 70))
                    code = "??";
                else if (letter == " " || letter == "U")
                    code = "US";
                else if (letter == "M")
                    code = "ME";
                else if (letter == "S")
                    code = "SI";
                else
                    code = "??";
            }
        }
        if (code == "??") {
            const Card uc(scan.unit_card, scan.unit_line);
            SACMSG(70, 0, " ",
                   "         the " + std::string(uc.name()) + " card" + uc.where() + ":\n" +
                       trim(uc.image().substr(0, 80)));
            return kStepFailed;
        }
        m.units.code = code;
    } else {
        std::string code;
        if (scan.options && scan.ldopt) {
            std::string a = scan.options_code, b = ldcode;
            if (trim(a).empty()) a = "EN";
            if (trim(b).empty()) b = "EN";
            if (a != b) {
                SACMSG(22, 0, " ", unit_card_words(scan.options_code, op) + "\n" + unit_card_words(ldcode, ld));
                return kStepFailed;
            }
            code = a;
        } else if (scan.options) {
            code = scan.options_code;
        } else if (scan.ldopt) {
            code = ldcode;
        } else {
            SACMSG(23, 0, " ");
            return kStepFailed;
        }
        if (code != "MN" && code != "EN") {
            SACMSG(104, 0, " ", unit_card_words(code, scan.options ? op : ld));
            return kStepFailed;
        }
        m.units.code = code;
    }
    const std::string& code = m.units.code;
    if (code == "MN")
        m.units = {code, 1000.0, 10.0, 1.0e-9};
    else if (code == "EN" || code == "US")
        m.units = {code, 4448.22, 25.4, 1.60185e-11};
    else if (code == "ME")
        m.units = {code, 10.0, 10.0, 1.0e-12};
    else
        m.units = {code, 1000.0, 10.0, 1.01936799e-10};
    LoadOptions& o = m.options;
    if (scan.ldopt) {
        o.water_density = ld.value(ldopt::kWaterDensity);
        o.member_density = ld.value(ldopt::kMemberDensity);
        o.length1 = ld.value(ldopt::kMudline);
        o.length2 = ld.value(ldopt::kWaterDepth);
        o.units = ldcode;
        if (!ld.good()) {
            // Before any output is open: on the screen alone.
            MSGPUT(ld.bad() ? std::string(" ERROR - Number field not readable in the LDOPT card")
                            : " ERROR - LDOPT card" + ld.where() + ": " + ld.fault() + ":");
            message_text(trim(ld.image().substr(0, 80)));
            MSGUSE(2);
            return kStepFailed;
        }
    }
    if (is_strucad(m)) {
        if (!scan.ldopt || ld.blank(17, 8)) o.water_density = code == "ME" ? 1028.0 : code == "SI" ? 10.08 : 64.2;
        if (!scan.ldopt || ld.blank(25, 8)) o.member_density = code == "ME" ? 7854.0 : code == "SI" ? 77.0 : 490.0;
        SACMSG(code == "ME" ? 204 : code == "US" ? 205 : 206, 0, " ");
        o.water_density *= m.units.density;
    } else {
        SACMSG(code == "MN" ? 105 : 106, 0, " ");
        o.water_density *= m.units.density;
        o.member_density *= m.units.density;
    }
    o.length1 *= m.units.large();
    o.length2 *= m.units.large();
    if (!within(o.water_density, o.member_density, o.length1, o.length2)) {
        MSGPUT(" ERROR - Number beyond the range of the output files in the LDOPT card");
        MSGUSE(2);
        return kStepFailed;
    }
    return kStepDone;
}

int parse_model(Model& m, const Units& u, const Scan& scan) {
    const auto& f = scan.family;
    const bool loads = !f[7].empty();
    m.joint_index.reserve(std::min(m.capacity, f[4].size()));
    if (!f[4].empty()) {
        SACMSG(24, 0, " ");
        if (parse_joints(m, u, f[4]) != kStepDone) return kStepFailed;
        SACMSG(25, static_cast<std::int64_t>(m.joints.size()), " ");
    }
    if (!f[3].empty()) {
        SACMSG(26, 0, " ");
        if (parse_members(m, u, f[3]) != kStepDone) return kStepFailed;
        SACMSG(27, static_cast<std::int64_t>(m.members.size()), " ");
    }
    std::vector<std::string> unsupported;  // the names of SECT cards of types not supported
    int defaulted = 0;                     // cards whose blank material fields took defaults
    if (!f[1].empty()) {
        SACMSG(28, 0, " ");
        if (parse_sections(m, u, f[1], unsupported) != kStepDone) return kStepFailed;
        SACMSG(29, static_cast<std::int64_t>(m.sections.size()), " ");
    }
    if (!f[2].empty()) {
        SACMSG(30, 0, " ");
        int added = 0;
        if (parse_groups(m, u, f[2], added, defaulted) != kStepDone) return kStepFailed;
        SACMSG(31, static_cast<std::int64_t>(m.groups.size()), " ");
        if (added > 0) SACMSG(32, added, " ");
    }
    unsupported_sections(m, unsupported);
    member_densities(m);
    if (!f[5].empty()) {
        SACMSG(33, 0, " ");
        if (parse_plate_groups(m, u, f[5], defaulted) != kStepDone) return kStepFailed;
        SACMSG(34, static_cast<std::int64_t>(m.plate_groups.size()), " ");
    }
    if (!f[6].empty()) {
        SACMSG(35, 0, " ");
        int added = 0;
        if (parse_plates(m, u, f[6], added, defaulted) != kStepDone) return kStepFailed;
        SACMSG(36, static_cast<std::int64_t>(m.plates.size()), " ");
        if (added > 0) SACMSG(37, added, " ");
    }
    defaults_message(defaulted);
    if (loads) {
        SACMSG(38, 0, " ");
        if (parse_loads(m, u, f[7]) != kStepDone) return kStepFailed;
        SACMSG(39, 0, " ");
    }
    if (!f[8].empty()) {
        SACMSG(40, 0, " ");
        if (parse_combinations(m, u, f[8]) != kStepDone) return kStepFailed;
        SACMSG(41, 0, " ");
    }
    if (!f[9].empty()) {
        SACMSG(42, 0, " ");
        if (parse_overrides(m, u, f[9]) != kStepDone) return kStepFailed;
        SACMSG(43, 0, " ");
    }
    return kStepDone;
}

}  // namespace brx::sacs::detail
