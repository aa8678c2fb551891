// The SACS and StruCAD model converter SACKAR: the main-menu command CONVERT
// and the conversion of a SACS (.INP) or StruCAD*3D (.S3D) model into one
// formatted input interface file (.FEM) with its side files: the check
// listing (.CHK), the member list for the frame modeller (.JNL), the
// material records (.USF), the wave-load input (.ROS) and the load
// combinations (.CMB). layout.h states the card and file layouts.
//
// What holds:
//  - the output units are checked and the model file read before any output
//    file is opened, so a mistyped name or a refused unit pair leaves the
//    outputs of the last good conversion as they were; an output about to be
//    replaced is kept under its name with ".bak" added;
//  - every table is bounded by the work size; a full table, a card that does
//    not read and a model that does not hold together end the conversion
//    with the converter's message (severity 2) and status kConversionFailed,
//    never with " Conversion Finished !";
//  - a conversion keeps its account (services/account.h), printed as its
//    last lines: per kind what the cards gave, what the outputs took and
//    what was left out with the reason; anything left out that is not on
//    kHarmless (README shows it) and is not a value with nothing to carry
//    (blank, zero, the same as what is kept) fails the run; what the
//    account says was carried is checked against a count of the records
//    of the .FEM file and of the wave-load input;
//  - the outputs are written under hidden temporary names and put in place
//    only when the conversion is complete: a failed conversion drops them
//    and leaves the outputs of the last good one as they were; the program
//    goes on.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/fixed_text.h"
#include "services/account.h"

namespace brx::sacs {

// What CONVERT SACS-TO-FEM and STRUCAD-TO-FEM leave out harmlessly: the
// reasons their accounts give (services/account.h) and why; README prints
// this list. Anything else left out is lost.
// The first item is for the cards of kOptionCards, which its WHY names.
inline constexpr std::array<HarmlessItem, 4> kHarmless = {{
    {"an analysis or design option: copied to the check file",
     "the cards AMOD, LCSEL and UCPART (allowable stress factors, the load cases an analysis selects, the "
     "ranges of the code check) steer the analysis and the code check, not the model; the check file keeps "
     "them"},
    {"a header card", "a header card names the model and holds no data of it"},
    {"a MEMB card that is not a MEMBER card", "MEMB cards other than MEMBER hold no data of the model"},
    {"design data of a group: copied to the check file",
     "a GRUP card's values 4 and 5 (columns 46-47 and 65-69) are data of the code check of the group's "
     "members, as the option cards are, not of the model; the check file keeps each card that gives them"},
}};

// The cards (by their name, columns 1 to its first blank) that are
// analysis and design options: harmless by the first item of kHarmless.
// Any other card the converter does not know is lost.
inline constexpr std::array<std::string_view, 3> kOptionCards = {"AMOD", "LCSEL", "UCPART"};

inline constexpr int kConversionDone = 0;
inline constexpr int kConversionFailed = -1;

// The work size of a conversion from the CONVERT command.
inline constexpr int kWorkSize = 24999;

enum class Dialect { kSacs, kStrucad };

// What a conversion needs. Length choice 1 MILLIMETER, 2 METER, 3 FEET,
// 4 INCH; force choice 1 NEWTON, 2 KILONEWTON, 3 KIP (others count as the
// first). Program name, version and release date go into the first DATE
// record.
struct ConvertRequest {
    Dialect dialect = Dialect::kSacs;
    std::string model;       // the model file's name without its extension
    std::string fem_prefix;  // prefix of T<superelement>.FEM
    int superelement = 1;
    int length_choice = 1;
    int force_choice = 1;
    std::string program_name, program_version, program_date;
    int work_size = kWorkSize;
};

// One conversion; kConversionDone or kConversionFailed (reported). MODEL
// comes back blank when the model file could not be opened.
[[nodiscard]] int convert_model(ConvertRequest& request);

// The entries of CONVERT: FILE is blanked when the model file could not be
// opened. They return the conversion's status.
[[nodiscard]] int SACFEM(FixedText& file, std::string_view fem_prefix, int isuper, int ilen, int iforce,
                         std::string_view name, std::string_view version, std::string_view date);
[[nodiscard]] int S3DFEM(FixedText& file, std::string_view fem_prefix, int isuper, int ilen, int iforce,
                         std::string_view name, std::string_view version, std::string_view date);

// The converter's version texts ("VERSION_14").
void VERSION_14(FixedText& name, FixedText& title, FixedText& version, FixedText& update, FixedText& notes,
                FixedText& date);

// The steel section library (SACSEC): the row of NAME (compared on seven
// characters, blank-padded) from the first table that holds it. FOUND 1 and
// ROW the row's 71 characters, FACTOR 10.0 for the tables in centimetres
// and unchanged otherwise; FOUND 0 and ROW blank when no table has the name.
void SACSEC(std::string_view name, std::string& row, int& found, float& factor);
// The table (1..14) whose row SACSEC returns for NAME; 0 when none has it.
int library_table(std::string_view name);
// The number of rows of table T (1..14) in this build's library.
int library_rows(int table);

// Registers CONVERT in the command table (start-up).
void register_commands();

}  // namespace brx::sacs
