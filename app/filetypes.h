// The file-type table: the main program's fixed file conventions (default
// extension and format word per kind of interface file, the units the
// commands use, the start values of the data store, the journal extension),
// the three comparison tolerances and the ten scratch work arrays.
//
// NI3781 fills the table once at start-up; afterwards the accessors read it.
// Only the tolerances and the scratch handles are written again.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "base/fixed_text.h"

namespace brx::app {

// InterfaceFileType: the code by which every command names a kind of file.
enum InterfaceFileType : int {
    kKinDirectAccess = 1,
    kKifFormatted = 2,
    kKiuUnformatted = 3,
    kResFormatted = 4,
    kResUnformatted = 5,
    kFemFormatted = 6,
    kFastrudl = 7,
    kPatran = 8,
    kIntergraph = 9,
    kStepFormatted = 10,
    kIeeeUnformatted = 11,
    kVaxUnformatted = 12,
    kTimeseriesTable = 13,
    kAnsys = 14,
};
inline constexpr int kFileTypes = 14;

// The names of the 14 types (the items of the READ type menu, in code order).
std::string_view file_type_name(int itype);

struct FileTypeTable {
    float average_angle = 5.0f;   // nodal AVERAGE filter of SET
    float abs_tolerance = 1.0e-30f;
    float rel_tolerance = 1.0e-5f;
    FixedText prefix = FixedText(260);
    std::array<FixedText, kFileTypes> ext{};
    std::array<FixedText, kFileTypes> form{};
    FixedText journal_ext = FixedText(80);
    int term_in = 5, term_out = 6;
    std::array<int, 2> cd_units{10, 20};
    std::array<int, 9> md_units{31, -32, 33, -34, -35, -36, -37, -38, -39};
    int read_unit = 24, write_unit = 25, journal_unit = 28;
    int ncda = 99, nmd = 9;
    int words_per_real = 1;
    int ansys_unit = 40;
    std::array<int, 2> spare_units{26, 27};
    int command_unit = 29;
    std::array<int, 10> scratch{};  // the ten scratch work arrays (KIFINI)
    std::array<int, 2> spare_words{99, 28};
    // The TESSOLANT selection words of SET: nodal displacements, fatigue
    // interpretation, a third word, element forces.
    std::array<int, 4> tessolant{};
    bool filled = false;
};

FileTypeTable& file_type_table();
// Back to the state at program load (tests).
void reset_file_type_table();

// Fill the table (start-up).
void NI3781();
// The four TESSOLANT selection start values; ISTAT 0.
void TSLDEF(int& istat);

void GETIOU(int& iunin, int& iunout);
void GETPFX(FixedText& prefix);
void GETJNU(int& iunit, FixedText& ext);
void GETCMU(int& iunit, FixedText& ext);
// IUMD: the first two MD-file unit words (used by no caller).
void GETUNT(int& iurd, int& iuwr, std::span<int, 2> iumd);
void GETUNT(int& iurd, int& iuwr);
void GETANU(int& iunit);
int GETWPR();
// Extension and format word of type ITYPE (1..14); another ITYPE is a
// broken caller rule and stops through the system-error report.
void GETEXT(int itype, FixedText& ext, FixedText& form);

}  // namespace brx::app
