// The converter's numbered messages (SACMSG): each number one to three lines,
// at most one value field in the first line, and its level. The texts are
// the converter's own, kept as they have always read ("occured", "grups").
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/message.h"
#include "convert/sacs/internal/model.h"

namespace brx::sacs::detail {
namespace {

// Keeps the converter's fixed message texts in one table and sends them through the message
// service, so a caller passes only a number and a value. SACMSG looks up the row, puts its first
// line, fills the field there if the row has one, adds the remaining lines and any extra text, and
// finishes with the row's level. Listed::close and limit_line report counts whose wording depends
// on the caller, so they bypass the table. Each message is built by put and fill calls in order
// and ends with one MSGUSE.
enum class Field { kNone, kInt, kText };

// One row of the table. The views refer to string literals, which live as long as the program, so
// rows own nothing.
struct Message {
    int number;
    // Handed to MSGUSE unchanged. Progress lines carry 0, and 1 occurs only on message 49, where
    // the releases are neglected.
    int level;
    // Selects which argument of SACMSG is used. It must agree with the $ run in the first line: a
    // run in a kNone row would get no value.
    Field field;
    // Entries a row leaves out become empty views and are not printed. A deliberate blank line
    // therefore holds spaces, as in messages 19, 20 and 105.
    std::array<std::string_view, 3> lines;
};

// Numbers have gaps (72 is followed by 101, 106 by 201), so a row's position is not its number.
// Keep numbers unique, since the search stops at the first match.
constexpr Message kMessages[] = {
    {1, 2, Field::kNone, {"Error occured when opening files."}},
    {2, 2, Field::kNone, {"Mixing of English and SI units not supported"}},
    {3, 0, Field::kNone, {" - Sorting materials "}},
    {4, 0, Field::kNone, {" - Calculating beam local axes "}},
    {5, 0, Field::kNone, {" - Checking loads "}},
    {6, 0, Field::kNone, {" - Subdividing segmented members "}},
    {7,
     2,
     Field::kNone,
     {"Non-supported combination of length and force units has",
      "been selected, see documentation for available alternatives."}},
    {8, 0, Field::kNone, {" - Writing joints"}},
    {9, 0, Field::kNone, {" - Writing members"}},
    {10, 0, Field::kNone, {" - Writing beam local axes"}},
    {11, 0, Field::kNone, {" - Writing beam properties"}},
    {12, 0, Field::kNone, {" - Writing plate properties"}},
    {13, 0, Field::kNone, {" - Writing material properties"}},
    {14, 0, Field::kNone, {" - Writing beam eccentricities"}},
    {15, 0, Field::kNone, {" - Writing member end releases"}},
    {16, 0, Field::kNone, {" - Writing boundary conditions"}},
    {17, 0, Field::kNone, {" - Writing loads"}},
    {18, 0, Field::kNone, {" - Building load combinations"}},
    {19, 0, Field::kNone, {"  "}},
    {20, 0, Field::kNone, {" Remember to inspect your check file for unprocessed ", " data and/or warnings", "   "}},
    {21, 0, Field::kNone, {" Conversion Finished !"}},
    {22,
     2,
     Field::kNone,
     {" ERROR - Different units defined on LDOPT & OPTIONS cards.", " Program cannot handle this."}},
    {23, 2, Field::kNone, {" ERROR - Neither LDOPT nor OPTIONS defined"}},
    {24, 0, Field::kNone, {"      Reading joints"}},
    {25, 0, Field::kInt, {"      Finished reading $$$$$$ joints"}},
    {26, 0, Field::kNone, {"      Reading members"}},
    {27, 0, Field::kInt, {"      Finished reading $$$$$$ members"}},
    {28, 0, Field::kNone, {"      Reading sections"}},
    {29, 0, Field::kInt, {"      Finished reading $$$$$$ sections"}},
    {30, 0, Field::kNone, {"      Reading grups"}},
    {31, 0, Field::kInt, {"      Finished reading $$$$$$ grups"}},
    {32, 0, Field::kInt, {"      $$$$$$ new pipe sections defined"}},
    {33, 0, Field::kNone, {"      Reading plate grups"}},
    {34, 0, Field::kInt, {"      Finished reading $$$$$$ plate grups"}},
    {35, 0, Field::kNone, {"      Reading plates"}},
    {36, 0, Field::kInt, {"      Finished reading $$$$$$ plates"}},
    {37, 0, Field::kInt, {"      $$$$$$ new plate thicknesses defined"}},
    {38, 0, Field::kNone, {"      Reading loads"}},
    {39, 0, Field::kNone, {"      Finished reading loads"}},
    {40, 0, Field::kNone, {"      Reading load combinations"}},
    {41, 0, Field::kNone, {"      Finished reading load combinations"}},
    {42, 0, Field::kNone, {"      Reading grup over-rides"}},
    {43, 0, Field::kNone, {"      Finished reading grup over-rides"}},
    {44, 2, Field::kText, {" ERROR - GRUP NOT FOUND, $$$$$$$$ "}},
    {45, 2, Field::kNone, {" Max number of joints exceeded during segmentation.", " Segmentation process aborted !"}},
    {46, 2, Field::kNone, {" Max number of beams exceeded during segmentation.", " Segmentation process aborted !"}},
    {47, 2, Field::kNone, {"ERROR - Crest position not understood. "}},
    {48, 2, Field::kNone, {" ERROR - no member match found for this load"}},
    {49, 1, Field::kInt, {"Erroneous end releases for element $$$$$$$", "Releases neglected"}},
    {50, 2, Field::kText, {" ERROR - GRUP NOT FOUND WRITMEM, $$$$$$$$ "}},
    {51, 2, Field::kText, {" ERROR - GRUP NOT FOUND WRITSECT, $$$$$$$$ "}},
    {52, 2, Field::kText, {" ERROR - SECTYP $$$$$$$$ not understood"}},
    {53, 2, Field::kText, {" ERROR - node $$$$$$$$, coordinates not found"}},
    {54, 2, Field::kNone, {" ERROR - Reading COMB from scratch file"}},
    {55, 2, Field::kNone, {" ERROR - READING FEM LOADS FAILED"}},
    {56, 2, Field::kText, {"WARNING - GRPOV found for $$$$$$$$ but no such GRUP found"}},
    {57, 2, Field::kNone, {" ERROR - Reading GRPOV from scratch file"}},
    {58, 2, Field::kNone, {" ERROR - Reading GRUP from scratch file"}},
    {59, 2, Field::kNone, {" Error - Max number of joints exceeded.", " Conversion failed !"}},
    {60, 2, Field::kNone, {" ERROR - Reading JOINT from scratch file"}},
    {61, 2, Field::kInt, {"Maximum number of allowed loadcase ( $$$ ) exceeded"}},
    {62, 2, Field::kNone, {" ERROR - Reading LOAD from scratch file"}},
    {63, 2, Field::kNone, {" Error - Max number of beams exceeded.", " Conversion failed !"}},
    {64, 2, Field::kNone, {" ERROR - Reading MEMBER from scratch file"}},
    {65, 2, Field::kNone, {" ERROR - Reading PGRUP from scratch file"}},
    {66, 2, Field::kNone, {" Error - Max number of plates exceeded.", " Conversion failed !"}},
    {67, 2, Field::kNone, {" ERROR - Reading PLATE from scratch file"}},
    {68, 2, Field::kNone, {" ERROR - Reading SECT from scratch file"}},
    {69, 2, Field::kNone, {" ERROR - no member match found for this load (revload)"}},
    {70, 2, Field::kNone, {" Unit specification not supported by converter."}},
    {71, 2, Field::kNone, {" ERROR - Unit specification"}},
    {72, 0, Field::kNone, {" - Writing sets of members"}},
    {101, 2, Field::kNone, {"SACS input file does not exist."}},
    {102, 0, Field::kNone, {" Reading SACS input"}},
    {103, 0, Field::kNone, {" Finished reading SACS input, now:"}},
    {104, 2, Field::kNone, {" ERROR - SACS units not currently handled"}},
    {105, 0, Field::kNone, {" SACS model in Metric units to be converted", " "}},
    {106, 0, Field::kNone, {" SACS model in English units to be converted", " "}},
    {201, 2, Field::kNone, {"StruCAD*3D input file does not exist."}},
    {202, 0, Field::kNone, {" Reading StruCAD*3D input"}},
    {203, 0, Field::kNone, {" Finished reading StruCAD*3D input, now:"}},
    {204, 0, Field::kNone, {" StruCAD*3D model in Metric units to be converted", " "}},
    {205, 0, Field::kNone, {" StruCAD*3D model in U.S. units to be converted", " "}},
    {206, 0, Field::kNone, {" StruCAD*3D model in SI units to be converted", " "}},
};

}  // namespace

// A linear search by number. The value that the row's field does not select is ignored, so callers
// pass 0 or a blank for it. Lines in more follow the row's own lines and share its level.
void SACMSG(int number, std::int64_t ivalue, std::string_view text, std::string_view more) {
    for (const Message& m : kMessages) {
        if (m.number != number) continue;
        MSGPUT(m.lines[0]);
        // The fill calls name no line, so they come directly after the line with the $ run and
        // before another line is put.
        if (m.field == Field::kInt) MSGFIN(ivalue);
        if (m.field == Field::kText) MSGFTX(text);
        // Starts at 1 because the first line is already out with its field filled.
        for (std::size_t k = 1; k < m.lines.size(); ++k)
            if (!m.lines[k].empty()) MSGPUT(m.lines[k]);
        // Splits at newlines: "a\nb" gives "a", then "b". A trailing newline adds no extra line,
        // while two in a row pass on an empty one.
        while (!more.empty()) {
            // Without a newline find returns npos, and the minimum turns that into the whole
            // remainder.
            const std::size_t end = std::min(more.find('\n'), more.size());
            message_text(more.substr(0, end));
            // Drops the piece and its newline. The last piece may have no newline, and
            // remove_prefix beyond the size is undefined, hence the cap.
            more.remove_prefix(std::min(end + 1, more.size()));
        }
        MSGUSE(m.level);
        return;
    }
    // A number outside the table is a broken rule of the converter itself.
    MSGPUT(" ERROR - converter message $$$$$$ unknown");
    // The unknown number itself fills the field, so the faulty call can be traced.
    MSGFIN(number);
    MSGUSE(2);
}

// Reports how many entries went beyond the listing limit; if 23 were counted against a limit of
// 20, the field would get 3. The count is not reset, so a second call repeats the line.
void Listed::close(std::string_view text, int level) const {
    // At or below the limit nothing was left out, so no line appears and the difference below is
    // always positive.
    if (count_ <= kListed) return;
    MSGPUT(text);
    MSGFIN(count_ - kListed);
    MSGUSE(level);
}

// Only reports; the caller has to stop the conversion itself. Limit 500, count 612 and "joints"
// give " Limit: 500 joints, the model has 612."
void limit_line(std::size_t limit, std::size_t count, std::string_view what) {
    // Copied because std::string cannot be joined to a string_view with + before C++26.
    const std::string w(what);
    MSGPUT(" Limit: " + std::to_string(limit) + " " + w + ", the model has " + std::to_string(count) + ".");
    MSGUSE(2);
}

}  // namespace brx::sacs::detail
