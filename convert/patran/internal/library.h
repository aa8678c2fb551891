// The beam-section library file of the Intergraph conversions: a text file
// of blocks of up to three sections side by side, one row per tabulated
// value, all in millimetres. The writer stores sections named in property
// packets; the reader hands out one section at a time, converted into a
// beam section record and the 15 values of a general beam record in model
// units; the lookup finds a section by name or by geometry.
//
// What holds:
//  - a section name never holds a blank in the file: a blank becomes "_"
//    (with a note), so that the blank-separated rows read back;
//  - a row of the file is read by its label, rows may come in any order,
//    unknown labels are skipped, a row with a wrong count of values or a
//    value that is not a number ends the reading with a report (status -1);
//  - no division by a zero taken from the file: a percentage or a shear
//    factor that would need one is skipped (the factor stays 1.0).
#pragma once

#include <array>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "convert/patran/patran.h"

namespace brx::patran::stl {

inline constexpr int kRows = 48;       // NAME, TYPE and 46 value rows
inline constexpr int kValueRows = 46;  // rows 3..48
inline constexpr int kSlots = 3;
inline constexpr int kNameWidth = 16;
inline constexpr int kSectionPlaces = 17;

// Row numbers (1-based, as in the file's row table) of the rows with meaning.
namespace row {
inline constexpr int kName = 1, kType = 2, kDepth = 3, kBreadth = 4, kWebThk = 5, kArea = 6, kFlgThk = 7, kFy3 = 15,
                     kIx = 20, kIy = 23, kXj = 26, kXShCentr = 29, kYShCentr = 30, kXShArea = 44, kYShArea = 45,
                     kTanA = 46;
}

// The label of row R (1..48), blank-padded to 16; kind 'T', 'I' or 'R'.
std::string_view row_label(int r);
char row_kind(int r);
// The row of a label as read: "Fy'''" is row 15; otherwise a case-blind
// exact match, else the one row the label abbreviates; 0 when none or
// several.
int find_row(std::string_view label);

struct Slot {
    std::string name;
    int type = 0;
    std::array<float, kValueRows> v{};  // rows 3..48
    float& at(int r) { return v[static_cast<std::size_t>(r - 3)]; }
    float at(int r) const { return v[static_cast<std::size_t>(r - 3)]; }
};
using Block = std::array<Slot, kSlots>;

// One library section in model units.
struct Section {
    std::string name;
    std::string record;  // GIORH, GCHAN, GLSEC, GBOX, GPIPE, GBARM or GBEAMG
    int count = 0;       // section record values
    std::array<float, kSectionPlaces> d{};
    std::array<float, kSectionPlaces> p{};  // P0..P14 of a general beam record
};

// PASCAL: VALUES of RECORD scaled by the length factor F (section records:
// their length values; GBEAMG: each property by F to its length power).
void PASCAL(std::string_view record, float f, std::span<float> values);
// PASTCK: the slot converted into a section in model units (INV is 1.0 /
// the length factor), with the checks against the tabulated values.
void PASTCK(const Slot& slot, float inv, Section& out);

// The library writer of one WRITE INTERGRAPH.
class Writer {
public:
    explicit Writer(std::ostream& os) : os_(os) {}
    // PAPIST: store one section (FLUSH false) or write out the partly filled
    // block (FLUSH true). DIMS and PROPS are scaled in place to millimetres.
    // 0 done, -1 not a library beam section, 2 write error.
    [[nodiscard]] int PAPIST(std::string_view name, std::string_view record, std::span<float> dims,
                             std::span<float> props, float length_factor, bool flush);

private:
    [[nodiscard]] int write_block();
    std::ostream& os_;
    Block block_{};
    int position_ = 1;
};

// The library reader: one section after the other.
class Reader {
public:
    explicit Reader(std::istream& is) : is_(is) {}
    // PASTRD: the next section. 0 a section, 1 end of file, -1 read error.
    [[nodiscard]] int PASTRD(float inv, Section& out);

private:
    [[nodiscard]] int read_block();
    std::istream& is_;
    Block block_{};
    int state_ = 1;
    std::string last_;
};

// PAPIVS: the lookup from the start of the file; names are compared
// without regard to letter case. VERIFY false: by name,
// IO filled from the library. VERIFY true: IO holds the wanted record,
// dimensions and properties; FOUND the library name (or "S" and the
// geometry number for the name "*") and IO's name the library's own name.
// 0 found, 1 not found, -1 read error.
[[nodiscard]] int PAPIVS(std::istream& is, std::string_view wanted, int geono, const StlLibrarySettings& settings,
                         bool verify, Section& io, std::string& found);

}  // namespace brx::patran::stl
