// The error report of the graphics package and the meaning of every error
// number: the seven labelled lines of the error record, followed by the
// error's text, all on the standard output unit through PKGMSG.
//
// What holds: the report changes nothing in the record (it never lowers a
// severity); an error number without a text gets no text lines.
#include <array>
#include <string_view>

#include "base/runenv.h"
#include "graphics/graphics.h"
#include "graphics/internal/state.h"
#include "platform/recio.h"

namespace brx::graphics {
namespace {

// Turns an error record into a printed report. ERRREP writes the record's fields as labelled
// lines, then asks error_text for the explanation and writes its lines below them. error_text
// searches a constant table whose entries hold a number, up to three lines and the count of lines
// in use. Nothing here keeps state between calls, and the record is only read, so reporting the
// same error twice gives the same output twice.
struct ErrorText {
    int number;
    // Room for three lines in every entry; the places an entry does not fill are empty views.
    std::array<std::string_view, 3> lines;
    // Must equal the number of lines written in the entry. Too small a count drops the last lines
    // from the report, and too large a one within the three places prints empty lines.
    int count;
};

// Numbers may be missing, as 28, 29 and 43 are, and such errors print only the labelled lines. The
// entries are in rising order for the reader; the search does not depend on it. A number must
// appear once, because the first match wins and a second entry would never be reached.
constexpr ErrorText kErrorTexts[] = {
    {1, {"End of medium - buffer limit exceeded."}, 1},
    {2, {"Buffer not initialized or buffer already initialized."}, 1},
    {3, {"No current buffer."}, 1},
    {4, {"No device.", "Graphical output generated but no device is \"current\"."}, 2},
    {5, {"Undefined device facility requested.", "Driver cannot fulfil request."}, 2},
    {6, {"Segment reference not allowed for this device."}, 1},
    {7, {"Picture segment open.", "The previous picture segment should be closed."}, 2},
    {8, {"No picture segment open.", "Graphical output generated but no picture segment is open."}, 2},
    {9, {"Picture segment does not exist.", "This is not a pseudo or retained segment."}, 2},
    {10, {"Picture segment already exist.", "Identifier is used before."}, 2},
    {11, {"Illegal value of argument.", "Argument outside allowable range."}, 2},
    {12, {"Illegal area - argument indicates illegal area."}, 1},
    {13, {"Illegal device number, unknown or not usable"}, 1},
    {14, {"No background device has been selected."}, 1},
    {15, {"Undefined arithmetic operation.", "Error in floating data."}, 2},
    {16, {"Stack error - too many nested levels or unmatched calls."}, 1},
    {17, {"String error - illegal character or control command."}, 1},
    {18, {"Too large array."}, 1},
    {19, {"System error. Contact system people."}, 1},
    {20, {"Illegal routine call. NITBUF and ALOBUF may not be mixed."}, 1},
    {21, {"System resources exceeded - some table has overflowed."}, 1},
    {22, {"Recursive picture segment reference in pseudo picture."}, 1},
    {23, {"Driver error. Contact system people."}, 1},
    {24, {"Unmatched calls - end before begin."}, 1},
    {25, {"Illegal command. Something is rotten in device independant"}, 1},
    {26, {"Inconsistend end of picture segment. Error when fetching"}, 1},
    {27, {"Buffer inconsistency."}, 1},
    {30, {"Library not initialized."}, 1},
    {31, {"Library already initialized."}, 1},
    {32, {"Too many libraries open"}, 1},
    {33, {"No current library."}, 1},
    {34, {"File access error."}, 1},
    {35, {"Unexpected I/O error - contact system people."}, 1},
    {36, {"Library not properly closed."}, 1},
    {37, {"Segment table full, cannot store more segments."}, 1},
    {38, {"Writing past end-of-file."}, 1},
    {39, {"Library file not compatible with current TRAW-F version."}, 1},
    {40, {"No tool active - infinite wait."}, 1},
    {41, {"Illegal class number - input tool does not exist."}, 1},
    {42, {"Too many tools enabled for event input."}, 1},
    {44, {"Tool enabled for event input.", "Tool used in request or sample mode, or tool to be enabled",
          "is already set to event mode."}, 3},
    {45, {"Tool not enabled for event input.", "Tool to be disabled from event mode was not enabled."}, 2},
    {46, {"Current event report is of illegal type."}, 1},
    {47, {"No current event."}, 1},
    {50, {"Singular transformation matrix.", "Cannot invert the matrix."}, 2},
    {51, {"Too many vertices in hatched or patterned polygon.", "Too 'large' polygon, polygon is closed."}, 2},
    {52, {"Degenerate polygon."}, 1},
    {53, {"Too complex polygon.", "Cannot hold all intersections between line through the",
          "polygon and vertices. Internal table overflow."}, 3},
    {54, {"Internal error when scanconverting the polygon."}, 1},
    {61, {"Missing definition of axis."}, 1},
    {62, {"Illegal area dimensioning."}, 1},
    {63, {"No current axis."}, 1},
    {64, {"No previous axis defined when drawing axis"}, 1},
    {65, {"Illegal angle for axis title. Axis title must be either"}, 1},
    {66, {"Pie chart not defined. PIEDEF must be called before using"}, 1},
    {67, {"Too many blanked areas."}, 1},
    {68, {"Illegal option name."}, 1},
    {69, {"One axis must be discrete."}, 1},
    {71, {"Too small working array."}, 1},
    {72, {"No viewing transformation present."}, 1},
    {73, {"Illegal subarea - area or subarea have min length 2."}, 1},
    {74, {"No 3-D surface present."}, 1},
    {75, {"Singular matrix for inversion."}, 1},
    {76, {"Undefined points mismatch."}, 1},
    {90, {"HLHS module has not been initiated."}, 1},
    {91, {"Too many polygons added to HLHS module."}, 1},
    {92, {"Too many vertices added to HLHS module."}, 1},
    {93, {"Too many vertices in polygon  added to HLHS module."}, 1},
    {94, {"Too complex polygon in HLHS module."}, 1},
    {95, {"Internal error when splitting HLHS polygon."}, 1},
    {96, {"Too many lines added to HLHS module."}, 1},
    {100, {"Device Window does not exist."}, 1},
    {101, {"Device Window already exists."}, 1},
    {102, {"Illegal Device Window. Attempt to close Device Window 1,", "or a window not created by TRAW-F."}, 2},
    {103, {"Parent Device Window does not exist."}, 1},
    {104, {"Illegal reparent command.", "A top-level window may not be reparented."}, 2},
    {105, {"Illegal Device Window identifier."}, 1},
    {106, {"Illegal operation for this type of Device Window."}, 1},
    {107, {"Referenced Device Window does not exist."}, 1},
};

}  // namespace

// Takes the bare error number, not the code that also carries the severity: error 19 with severity
// 3 has the code 193, and looking up 193 finds nothing. The span points into the constant table,
// so it stays valid for the whole run and the caller has nothing to free.
std::span<const std::string_view> error_text(int error_number) {
    for (const ErrorText& e : kErrorTexts) {
        if (e.number == error_number) {
            // Cutting the span at count hides the unused places: error 4 gives two lines, not
            // three.
            return std::span<const std::string_view>(e.lines.data(), static_cast<std::size_t>(e.count));
        }
    }
    // An empty span lets callers loop over the result without testing for an unknown number.
    return {};
}

// Writes the record in a fixed order, one PKGMSG call per field. For error 44, which has three
// text lines, the report is seven labelled lines and three lines of text.
void ERRREP(const ErrorRecord& r) {
    // Any nonzero report mode suppresses the whole report, the text included.
    if (r.report_mode != 0) return;
    // The labels are padded with blanks to fifteen characters each, so that a new or changed one
    // must keep that length to stay in line with the others.
    PKGMSG("**TRAW ERROR   ", r.error);
    PKGMSG("* SEVERITY     ", r.severity);
    PKGMSG("* CALL NO.     ", r.call);
    PKGMSG("* ROUTINE NO.  ", r.routine);
    PKGMSG("* ARGUMENT NO. ", r.argument);
    PKGMSG("* VALUE        ", r.value);
    PKGMSG("**TRAW VERSION ", r.version);
    // Runs zero times for a number without a text, so the report then ends with the version line.
    for (std::string_view line : error_text(r.error)) {
        // Each text line is set in by one blank. The result of the write is dropped on purpose: a
        // line that cannot be written does not stop the remaining ones or change the record.
        std::string out = " ";
        out += line;
        (void)recio::write_line(standard_output_unit(), out);
    }
}

}  // namespace brx::graphics
