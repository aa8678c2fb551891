// The converter's working tables: one SACS or StruCAD model in newton,
// millimetre and second (densities in tonnes per cubic millimetre), built by
// the card parsers and read by the build and write steps.
//
// What holds:
//  - every table grows only up to the capacity of the conversion (the work
//    size); a step that would go past it reports and fails, nothing is
//    written past a table's end;
//  - joint names follow the joint name convention of layout.h: five
//    characters, the card's four right-justified, so "0101" and "101" are
//    different joints; a name is kept in place (JointName), never on the
//    heap, and compared as written;
//  - the rows of the large tables (joints, members, their geometry, load
//    lines) are fixed-size values without heap parts, the first three kept
//    in blocks (Rows): a model of a few hundred thousand members costs a
//    few hundred allocations, not one per row, and no row is ever copied to
//    make room;
//  - the integer and real attribute arrays are indexed from 1 as the columns
//    of the card layouts are numbered (element 0 is not used);
//  - a joint's internal node number is its position in `joints` (from 1), a
//    member's element number its position in `members`, a plate's element
//    number the member count plus its position.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "convert/sacs/sacs.h"

namespace brx::sacs::detail {

// The labels of the conversion's account (services/account.h), by kind,
// in the units of its census of the outputs (census.cpp): a node and an
// element a record each, a property a GBEAMG or GELTH record, a material a
// MISOSEL record, a set a TDSETNAM record; loads a record each (TDLOAD,
// BNLOAD, BELOAD1, BGRAV, BNBCD) or, in the wave-load input, a current
// point and a wave. Cards are not counted in the outputs.
namespace label {
inline constexpr std::string_view kJoints = "joints", kSegmentJoints = "joints that divided members add";
inline constexpr std::string_view kMembers = "members", kSegments = "segments that divided members add",
                                  kPlates = "plates", kReleases = "member end releases";
inline constexpr std::string_view kSections = "sections", kPipeSections = "pipe sections of groups",
                                  kLibrarySections = "sections from the library", kPlateGroups = "plate groups",
                                  kPlateProperties = "plate properties", kMemberSections = "member sections",
                                  kDensities = "member density overrides";
inline constexpr std::string_view kMaterials = "materials";
inline constexpr std::string_view kGroups = "groups";
inline constexpr std::string_view kLoadCases = "load cases", kJointLoads = "joint loads", kMemberLoads = "member loads",
                                  kLoadPieces = "member load parts on segments",
                                  kMovedParts = "member load parts moved off rigid offsets", kDeadLoads = "dead loads",
                                  kCurrents = "current points", kWaves = "waves", kSupports = "supports";
inline constexpr std::string_view kModelCards = "model cards", kOtherCards = "other cards",
                                  kOverrides = "group overrides", kTerms = "combination terms";
}  // namespace label

// Statuses of the steps.
inline constexpr int kStepDone = 0;
inline constexpr int kStepFailed = -1;

// Most load cases, current points per case, combinations and terms per
// combination; the segment-length buffer of a member.
inline constexpr int kMaxLoadCases = 200;
inline constexpr int kMaxCurrentPoints = 200;
inline constexpr int kMaxCombinations = 200;
inline constexpr int kMaxTerms = 200;
inline constexpr int kMaxSegments = 10;
inline constexpr int kMaxPipeSegments = 9;  // pipe section names "_1_" to "_9_"

// A real cut toward zero to a whole number, clamped to the range of long
// long: a value from a card may have any size. NaN gives 0.
inline long long whole(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.0e18) return std::numeric_limits<long long>::max();
    if (v <= -9.0e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(v);
}

// The deep-water length (mm) of a wave of period T (s): g T^2 / (2 pi).
// Crest positions given as lengths become phase angles over it.
inline double wave_length(double period) { return 9810.0 * period * period / (2.0 * 3.14159265358979); }

// The largest magnitude a value of the output files may have: their
// readers take single-precision reals. A value of the tables beyond it,
// or not finite, comes from a card that cannot be converted.
inline constexpr double kLargestValue = 3.4028234663852886e38;
inline bool within_range(double v) { return std::fabs(v) <= kLargestValue; }

// A joint name kept in place: up to 15 characters (a card's joint five, a
// joint added by a divided member its number), the rest of the bytes zero,
// so that two names are equal exactly when their 16 bytes are.
class JointName {
public:
    static constexpr std::size_t kMax = 15;
    JointName() = default;
    JointName(std::string_view s) {  // NOLINT: a name is written as its text
        n_ = static_cast<std::uint8_t>(std::min(s.size(), kMax));
        if (n_ > 0) std::memcpy(c_.data(), s.data(), n_);
    }
    std::string_view view() const { return {c_.data(), n_}; }
    operator std::string_view() const { return view(); }  // NOLINT
    std::string str() const { return std::string(view()); }
    std::size_t size() const { return n_; }
    friend bool operator==(const JointName& a, const JointName& b) {
        return std::memcmp(a.c_.data(), b.c_.data(), kMax) == 0 && a.n_ == b.n_;
    }
    friend bool operator!=(const JointName& a, const JointName& b) { return !(a == b); }
    std::uint64_t hash() const {
        std::uint64_t lo = 0, hi = 0;
        std::memcpy(&lo, c_.data(), 8);
        std::memcpy(&hi, c_.data() + 8, 7);
        std::uint64_t h = (lo ^ (hi * 0x9E3779B97F4A7C15ULL) ^ n_) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 31;
        h *= 0x94D049BB133111EBULL;
        return h ^ (h >> 29);
    }

private:
    std::array<char, kMax> c_{};
    std::uint8_t n_ = 0;
};

inline std::string operator+(std::string s, const JointName& n) { return s.append(n.view()); }

// The ends of a member or a member load, as one key.
struct EndPair {
    JointName a, b;
    friend bool operator==(const EndPair&, const EndPair&) = default;
};
struct EndPairHash {
    std::size_t operator()(const EndPair& p) const {
        return static_cast<std::size_t>(p.a.hash() ^ (p.b.hash() * 0x9E3779B97F4A7C15ULL));
    }
};

// A table of fixed-size rows in blocks of 4096: a row stays where it was put
// (a reference to it stays valid), growth never moves or copies the rows
// already there, and each block is allocated once.
template <typename T>
class Rows {
public:
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T& operator[](std::size_t k) { return blocks_[k >> kShift][k & kMask]; }
    const T& operator[](std::size_t k) const { return blocks_[k >> kShift][k & kMask]; }
    T& back() { return (*this)[n_ - 1]; }
    const T& back() const { return (*this)[n_ - 1]; }
    void push_back(const T& row) {
        if ((n_ >> kShift) == blocks_.size()) blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
        (*this)[n_++] = row;
    }
    void clear() {
        blocks_.clear();
        n_ = 0;
    }
    void reserve(std::size_t n) { blocks_.reserve((n + kBlock - 1) >> kShift); }

    template <typename R, typename Table>
    class Iterator {
    public:
        Iterator(Table* t, std::size_t k) : t_(t), k_(k) {}
        R& operator*() const { return (*t_)[k_]; }
        Iterator& operator++() {
            ++k_;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return k_ != o.k_; }

    private:
        Table* t_;
        std::size_t k_;
    };
    auto begin() { return Iterator<T, Rows>(this, 0); }
    auto end() { return Iterator<T, Rows>(this, n_); }
    auto begin() const { return Iterator<const T, const Rows>(this, 0); }
    auto end() const { return Iterator<const T, const Rows>(this, n_); }

private:
    static constexpr std::size_t kShift = 12, kBlock = std::size_t{1} << kShift, kMask = kBlock - 1;
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t n_ = 0;
};

struct Joint {
    JointName name;  // 5 characters
    double x = 0, y = 0, z = 0;
};

struct Support {
    JointName joint;
    std::array<double, 8> fix{};  // 2..7 the six fixity values
};

// A member group's name: the card's three characters.
using GroupKey = std::array<char, 3>;
inline std::string_view view(const GroupKey& g) { return {g.data(), g.size()}; }

struct Member {
    JointName a, b, ref;                // 5 characters each (ref blank when none)
    std::int32_t ja = 0, jb = 0;        // the nodes of A and B once found (0: look up by name)
    std::array<double, 12> rat{};       // 2..7 offsets, 8 density, 9 flooded, 10 chord angle, 11 override diameter
    std::array<std::int8_t, 18> iat{};  // 3 segment, 4 offset kind, 5 orientation, 6..17 releases
    GroupKey group{' ', ' ', ' '};
    std::int32_t line = 0;  // of its MEMBER card in the model file
};

// MemberGeometry: 1-3 x, 4-6 y, 7-9 z, 10 length, 11/12 axial offsets, 13 offset length.
using Geometry = std::array<double, 14>;

// An end offset of at most kNoOffset mm is none: no eccentricity is written
// for it, and a load keeps its place on the element.
inline constexpr double kNoOffset = 0.1;
// Whether end A (END 0) or B (1) of MB has an offset that is written.
inline bool offset_at(const Member& mb, int end) {
    const std::size_t k = end == 0 ? 2 : 5;
    return std::hypot(mb.rat[k], mb.rat[k + 1], mb.rat[k + 2]) > kNoOffset;
}
inline bool eccentric(const Member& mb) { return mb.iat[4] != 0 && (offset_at(mb, 0) || offset_at(mb, 1)); }

struct Section {
    std::string name;  // 7 characters, left-justified
    std::string type;  // 7 characters
    std::array<double, 10> r{};
};

struct Group {
    std::string name, section, letter;  // 7 characters each
    std::array<double, 11> r{};         // 1 E, 2 G, 3 Fy, 4, 5, 6 density, 7 segment length, 8 OD, 9 WT, 10 override
    double nu = 0.3;                    // the Poisson's ratio of E and G (layout.h, grup::poisson_of)
};

struct PlateGroup {
    std::string name, letter;   // 3 characters
    std::array<double, 6> r{};  // 1 thickness, 2 E, 3 nu, 4 Fy, 5 density
};

struct Plate {
    std::array<JointName, 4> corner;  // 5 characters; corner 4 blank for a triangle
    std::string group;                // 3 characters
    int thick_index = 0;
};

struct LoadLine {
    JointName a, b;              // 5 characters
    std::array<double, 12> r{};  // 3..8 values, 9 global, 10 kind, 11 direction
    bool piece = false;          // a part of a member load that a divided member added
    bool moved = false;          // the part of a member load on a rigid offset, at the element's end
    bool undivided = false;      // a member load its divided member could not take (kind 0)
};

struct LoadCase {
    std::string name;  // 5 characters
    int dead = 0;      // the case number when a DEAD card belongs to it
    std::string dead_dir = "  ";
    int wave = 0;  // the case number when the case has an accepted wave
    std::vector<LoadLine> lines;
    std::vector<std::array<double, 3>> current;  // elevation, velocity, direction
    std::array<double, 14> wave_row{};           // 1..13
};

struct Term {
    double factor = 0;
    int load_case = 0;  // position in the load case table (from 1)
};

struct Combination {
    std::string name;
    std::vector<Term> terms;
};

// A material as MISOSEL writes it: elastic modulus, Poisson's ratio, yield
// stress, density. Two are the same within the card values' resolution
// (same_material).
struct Material {
    double e = 0, nu = 0.3, fy = 0, density = 0;
};
inline Material material_of(const Group& g) { return {g.r[1], g.nu, g.r[3], g.r[6]}; }
inline Material material_of(const PlateGroup& p) { return {p.r[2], p.r[3], p.r[4], p.r[5]}; }
bool same_material(const Material& a, const Material& b);

// ModelUnits and ConversionFactors of the scan.
struct ModelUnits {
    std::string code;  // "MN", "EN" (SACS); "ME", "SI", "US" (StruCAD)
    double force = 1, length = 1, density = 1;
    bool metric() const { return code == "MN" || code == "ME" || code == "SI"; }
    // The large length unit (m or ft) to mm.
    double large() const { return (metric() ? 100.0 : 12.0) * length; }
    double stress() const { return force / (length * length); }
};

struct LoadOptions {
    double water_density = 0, member_density = 0, length1 = 0, length2 = 0;
    std::string units = "  ";
};

// Messages of one kind that a model may give for many of its cards (a
// model of shifted columns gives one a member): the first kListed are
// shown, the rest counted and said in one line at the end, so that neither
// the screen nor the journal is flooded.
class Listed {
public:
    static constexpr int kListed = 10;
    // Whether the next message of the kind is shown.
    bool show() { return ++count_ <= kListed; }
    int count() const { return count_; }
    // The line for those not shown, when there were any: TEXT with a
    // "$$$$$$" field for their count, at LEVEL.
    void close(std::string_view text, int level) const;

private:
    int count_ = 0;
};

// The first joint of each name: open addressing over a power-of-two table,
// kept at most half full; 0 is an empty slot.
class JointIndex {
public:
    void reserve(std::size_t n) {
        if (2 * n > slots_.size()) rehash(n);
    }
    // Keeps the first number given for NAME.
    void insert(const JointName& name, int number) {
        if (2 * (count_ + 1) > slots_.size()) rehash(count_ + 1);
        Slot& s = probe(name);
        if (s.number != 0) return;
        s.name = name;
        s.number = number;
        ++count_;
    }
    // The number of NAME; 0 when there is none.
    int find(const JointName& name) const {
        if (slots_.empty()) return 0;
        return const_cast<JointIndex*>(this)->probe(name).number;
    }

private:
    struct Slot {
        JointName name;
        int number = 0;
    };
    Slot& probe(const JointName& name) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(name.hash()) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.number == 0 || s.name == name) return s;
        }
    }
    void rehash(std::size_t n) {
        std::size_t size = 16;
        while (size < 2 * n) size *= 2;
        std::vector<Slot> old(size);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.number != 0) probe(s.name) = s;
    }
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

struct Model {
    Dialect dialect = Dialect::kSacs;
    std::size_t capacity = 0;
    ModelUnits units;
    LoadOptions options;
    bool numeric_names = false;  // JointNameMode
    bool has_combinations = false;

    // Joints, members and their geometry grow while the model is built
    // (segments): their rows stay in place.
    Rows<Joint> joints;
    std::vector<Support> supports;
    Rows<Member> members;
    Rows<Geometry> geometry;
    std::vector<Section> sections;
    std::vector<Group> groups;
    std::vector<PlateGroup> plate_groups;
    std::vector<Plate> plates;
    std::vector<LoadCase> cases;
    std::vector<Combination> combinations;
    std::vector<Material> materials;

    std::string line_buffer;  // a line in the making, kept to save allocations

    // First joint of each name (the lookup of FNDJNT), kept with `joints`.
    JointIndex joint_index;
    void add_joint(const Joint& j) {
        joint_index.insert(j.name, static_cast<int>(joints.size()) + 1);
        joints.push_back(j);
    }
};

// The rows of each member group in the group table: the first row of its
// name and the number of rows from there under that name (its segments);
// no rows for a name the table does not hold.
class GroupRows {
public:
    explicit GroupRows(const Model& m);
    std::pair<std::size_t, std::size_t> of(const GroupKey& g) const {
        const auto it = rows_.find(key(g));
        return it == rows_.end() ? std::pair<std::size_t, std::size_t>{0, 0} : it->second;
    }

private:
    static std::uint32_t key(const GroupKey& g) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(g[0])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(g[1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(g[2])) << 16;
    }
    std::unordered_map<std::uint32_t, std::pair<std::size_t, std::size_t>> rows_;
};

// The side files and the .FEM file of a conversion, each an open unit.
struct Units {
    int model = 40, fem = 50, chk = 51, usf = 52, jnl = 53, ros = 54, cmb = 56;
};

// The message of NUMBER with its value (SACMSG); MORE, when given, adds
// lines of its own under the message's (one per part between newlines,
// taken as they stand, never as fields) before it is shown.
void SACMSG(int number, std::int64_t ivalue, std::string_view text, std::string_view more = {});

// TEXT without its leading and trailing blanks.
inline std::string_view trimmed_view(std::string_view s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The wall (mm) of the tube section S (type TUB): a named tube that gives
// its area (10 mm2 and above) has the wall of that area, any other the wall
// of its card; 0 when the area is more than the tube's disc holds.
inline double tube_wall(const Section& s) {
    const double d = s.r[1];
    if (trimmed_view(s.name).empty() || s.r[6] < 10) return s.r[2];
    const double c = 4 * s.r[6] / 3.14159265358979;
    return d * d <= c ? 0.0 : (d - std::sqrt(d * d - c)) / 2;
}

// The line under a table-limit message: " Limit: LIMIT WHAT, the model
// has COUNT." (severity 2).
void limit_line(std::size_t limit, std::size_t count, std::string_view what);

// A line of the check file; a failed write is kept by the unit and found at
// the checks of the driver.
void chk(const Units& u, std::string_view line);
void put_line(int unit, std::string_view line);
// TEXT (a card image, a file name) as a line of its own in the message
// buffer, as it stands: its characters are not fields, and a text longer
// than the message line runs on at a blank.
void message_text(std::string_view text);

// The joint name convention: the card's four characters right-justified in
// five.
JointName joint_name(std::string_view four);
// The first member (from 0) of each joint pair A + B that member loads name
// (kind 2 or 3, in either order): one pass over the members.
std::unordered_map<EndPair, std::size_t, EndPairHash> members_of_loads(const Model& m);

// FNDJNT: the first joint of NAME (from 1); 0 when there is none, after
// message 53 with the lines NAMED_BY() gives under it: what named the
// joint (a member's end or reference joint, a plate's corner, a support, a
// joint load). NAMED_BY is called only then.
template <typename NamedBy>
int FNDJNT(const Model& m, const JointName& name, NamedBy&& named_by, Listed* listed = nullptr) {
    if (const int number = m.joint_index.find(name); number != 0) return number;
    if (listed == nullptr || listed->show()) SACMSG(53, 0, name.view(), named_by());
    return 0;
}
// V to six significant digits, as messages and the check file give it
// ("21", "7.854", "-5000").
std::string six_digits(double v);
// The words that name member I (from 0) in a message: "member 3, from
// joint 101 to joint 102".
std::string member_words(const Model& m, std::size_t i);
// The line under a "GRUP NOT FOUND" message (44, 50, 51) that names
// member I (from 0) and its card: "the grup of member 3, from joint 101 to
// joint 102, in its MEMBER card at line 12".
std::string grup_of(const Model& m, std::size_t i);
// The words that name load line I of case C (both from 0): "load case 2
// (LC2), line 4: UNIF on joints 103 104".
std::string load_words(const Model& m, std::size_t c, std::size_t i);
// ROTMEM: a member's local y and z axes turned about its x axis by ANGLE
// degrees (y' = c y + s z, z' = -s y + c z).
void ROTMEM(double angle, std::span<double, 3> y, std::span<double, 3> z);
// The first material that is the same as T (from 1), 1 when none is.
int FNDMAT(const Model& m, const Material& t);

// A card image and its line: in the model file, or (below 0) in USERSEC.
struct CardRef {
    std::string_view image;
    std::int64_t line = 0;
    operator std::string_view() const { return image; }  // NOLINT: a card is its image
};

// The card images of one family in card order, in blocks of text that are
// never moved: card k is cards_[k] (at most kCardWidth columns, the blank
// columns behind the last written one left off), with its line.
class CardList {
public:
    void push_back(std::string_view image, std::int64_t line) {
        if (blocks_.empty() || kBlock - used_ < image.size()) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(kBlock, image.size())));
            used_ = 0;
        }
        char* at = blocks_.back().get() + used_;
        if (!image.empty()) std::memcpy(at, image.data(), image.size());
        used_ += image.size();
        cards_.push_back({std::string_view(at, image.size()), line});
    }
    std::size_t size() const { return cards_.size(); }
    bool empty() const { return cards_.empty(); }
    const CardRef& operator[](std::size_t k) const { return cards_[k]; }
    auto begin() const { return cards_.begin(); }
    auto end() const { return cards_.end(); }
    void clear() {
        cards_ = std::vector<CardRef>();
        blocks_ = std::vector<std::unique_ptr<char[]>>();
        used_ = 0;
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::vector<CardRef> cards_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;
};

// What the card scan sorted: the card images of the nine families (index 1
// SECT .. 9 GRPOV, as the scratch files .TM1 to .TM9), the lines for the
// check file met before it is open, and the unit cards.
struct Scan {
    std::array<CardList, 10> family;
    std::vector<std::string> chk;
    std::size_t known = 0;  // cards of the model file whose name the converter knows
    bool ldopt = false, options = false, unit = false;
    std::string ldopt_card, options_card, options_code = "  ", unit_card;
    std::int64_t ldopt_line = 0, options_line = 0, unit_line = 0;
};

// Reads the model file open on UNIT card by card into SCAN (StruCAD without
// SECT cards also the file USERSEC); a read error is reported (severity 2).
[[nodiscard]] int read_cards(Model& m, int unit, Scan& scan);
// Settles the model's units and the load options from the unit cards.
[[nodiscard]] int settle_units(Model& m, const Scan& scan);
// Runs the card parsers in their order on the sorted cards.
[[nodiscard]] int parse_model(Model& m, const Units& u, const Scan& scan);

// The build steps.
[[nodiscard]] int MATSRT(Model& m);
[[nodiscard]] int MEMAXS(Model& m, const Units& u);
// Member loads turned to their members' direction and taken to their
// elements (positions from the element's end A); a member load outside its
// member is refused (reported, counted lost, written as no load), the part
// of one on a rigid offset moved to the element's end (reported).
[[nodiscard]] int revload(Model& m, const Units& u);
[[nodiscard]] int SEGMEM(Model& m, const Units& u);

// The output factors of the driver.
struct OutputFactors {
    double force = 1, length = 1, density = 1, gravity = 9810;
    std::string length_code = "MM", force_code = "NE";
};

// The write steps.
struct Writer;
[[nodiscard]] int WRITJNT(const Model& m, Writer& w);
[[nodiscard]] int WRITMEM(Model& m, const Units& u, Writer& w, int superelement, std::string_view fem_prefix,
                          double water_density);
[[nodiscard]] int WRITUNV(const Model& m, Writer& w);
[[nodiscard]] int WRITSECT(Model& m, const Units& u, Writer& w, int superelement);
[[nodiscard]] int WRITTHK(const Model& m, Writer& w);
[[nodiscard]] int WRITMAT(const Model& m, const Units& u, Writer& w);
[[nodiscard]] int WRITECC(const Model& m, Writer& w);
[[nodiscard]] int WRITREL(const Model& m, Writer& w);
[[nodiscard]] int WRITBND(const Model& m, Writer& w);
[[nodiscard]] int WRITSET(const Model& m, Writer& w);
[[nodiscard]] int WRITLOD(Model& m, const Units& u, Writer& w);
// REDLOD and WRITCMB: the load records of the .FEM file (open for reading
// on the .FEM unit) read back and written per combination to the .CMB file
// through CMB (a value it refuses is kept there for the driver).
[[nodiscard]] int REDLOD_WRITCMB(const Model& m, const Units& u, const Writer& cmb);

// The census of the outputs (.FEM and .ROS, both complete and flushed; read
// on their units, rewound) handed to the account: 0, or the I/O status of
// a read that failed.
[[nodiscard]] int census_of_outputs(const Units& u);
// The census of a .FEM file open on UNIT, from where the unit stands: its
// records by the converter's rules and its references checked. STATUS: 0,
// or the I/O status of a read that failed.
[[nodiscard]] OutputCensus fem_census(int unit, int& status);

// The section properties of a shape row (the records of WRITSECT): 16
// values of GBEAMG after n and 0, in the units of the shape.
[[nodiscard]] bool channel_properties(double h, double tw, double b, double tf, std::array<double, 14>& p);
[[nodiscard]] bool angle_properties(double h, double t, double b, std::array<double, 14>& p);

}  // namespace brx::sacs::detail
