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
//    different joints;
//  - the integer and real attribute arrays are indexed from 1 as the columns
//    of the card layouts are numbered (element 0 is not used);
//  - a joint's internal node number is its position in `joints` (from 1), a
//    member's element number its position in `members`, a plate's element
//    number the member count plus its position.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/sacs/sacs.h"

namespace brx::sacs::detail {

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

struct Joint {
    std::string name;  // 5 characters
    double x = 0, y = 0, z = 0;
};

struct Support {
    std::string joint;
    std::array<double, 8> fix{};  // 2..7 the six fixity values
};

struct Member {
    std::string a, b, ref;         // 5 characters each (ref blank when none)
    std::string group;             // 3 characters
    std::array<int, 18> iat{};     // 3 segment, 4 offset kind, 5 orientation, 6..17 releases
    std::array<double, 12> rat{};  // 2..7 offsets, 8 density, 9 flooded, 10 chord angle, 11 override diameter
};

// MemberGeometry: 1-3 x, 4-6 y, 7-9 z, 10 length, 11/12 axial offsets, 13 offset length.
using Geometry = std::array<double, 14>;

struct Section {
    std::string name;  // 7 characters, left-justified
    std::string type;  // 7 characters
    std::array<double, 10> r{};
};

struct Group {
    std::string name, section, letter;  // 7 characters each
    std::array<double, 11> r{};         // 1 E, 2 G, 3 Fy, 4, 5, 6 density, 7 segment length, 8 OD, 9 WT, 10 override
};

struct PlateGroup {
    std::string name, letter;   // 3 characters
    std::array<double, 6> r{};  // 1 thickness, 2 E, 3 nu, 4 Fy, 5 density
};

struct Plate {
    std::array<std::string, 4> corner;  // 5 characters; corner 4 blank for a triangle
    std::string group;                  // 3 characters
    int thick_index = 0;
};

struct LoadLine {
    std::string a, b;            // 5 characters
    std::array<double, 12> r{};  // 3..8 values, 9 global, 10 kind, 11 direction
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

struct Material {
    double e = 0, fy = 0, density = 0;
};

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

struct Model {
    Dialect dialect = Dialect::kSacs;
    std::size_t capacity = 0;
    ModelUnits units;
    LoadOptions options;
    bool numeric_names = false;  // JointNameMode
    bool has_combinations = false;

    // Joints, members and their geometry grow while the model is built
    // (segments): deques keep their rows in place, so a reference to a row
    // stays valid and no growth moves the whole table.
    std::deque<Joint> joints;
    std::vector<Support> supports;
    std::deque<Member> members;
    std::deque<std::string> member_text;  // columns 81-89 of each MEMBER card
    std::deque<Geometry> geometry;
    std::vector<Section> sections;
    std::vector<Group> groups;
    std::vector<PlateGroup> plate_groups;
    std::vector<Plate> plates;
    std::vector<LoadCase> cases;
    std::vector<Combination> combinations;
    std::vector<Material> materials;

    std::string line_buffer;  // a line in the making, kept to save allocations

    // First joint of each name (the lookup of FNDJNT), kept with `joints`.
    std::unordered_map<std::string, int> joint_index;
    void add_joint(Joint j) {
        joint_index.emplace(j.name, static_cast<int>(joints.size()) + 1);
        joints.push_back(std::move(j));
    }
};

// The side files and the .FEM file of a conversion, each an open unit.
struct Units {
    int model = 40, fem = 50, chk = 51, usf = 52, jnl = 53, ros = 54, cmb = 56;
};

// The message of NUMBER with its value (SACMSG).
void SACMSG(int number, std::int64_t ivalue, std::string_view text);

// A line of the check file; a failed write is kept by the unit and found at
// the checks of the driver.
void chk(const Units& u, std::string_view line);
void put_line(int unit, std::string_view line);

// The joint name convention: the card's four characters right-justified in
// five.
std::string joint_name(std::string_view four);
// The first member (from 0) of each joint pair A + B that member loads name
// (kind 2 or 3, in either order): one pass over the members.
std::unordered_map<std::string, std::size_t> members_of_loads(const Model& m);

// The first joint of NAME (from 1); message 53 and 0 when there is none.
int FNDJNT(const Model& m, std::string_view name);
// The first material that matches (from 1), 1 when none does.
int FNDMAT(const Model& m, double e, double fy, double density);

// What the card scan sorted: the card images of the nine families (index 1
// SECT .. 9 GRPOV, as the scratch files .TM1 to .TM9), the lines for the
// check file met before it is open, and the unit cards.
struct Scan {
    std::array<std::vector<std::string>, 10> family;
    std::vector<std::string> chk;
    bool ldopt = false, options = false, unit = false;
    std::string ldopt_card, options_code = "  ", unit_card;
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
[[nodiscard]] int revload(Model& m);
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
// on the .FEM unit) read back and written per combination to the .CMB file.
[[nodiscard]] int REDLOD_WRITCMB(const Model& m, const Units& u, const OutputFactors& f);

// The section properties of a shape row (the records of WRITSECT): 16
// values of GBEAMG after n and 0, in the units of the shape.
[[nodiscard]] bool channel_properties(double h, double tw, double b, double tf, std::array<double, 14>& p);
[[nodiscard]] bool angle_properties(double h, double t, double b, std::array<double, 14>& p);

}  // namespace brx::sacs::detail
