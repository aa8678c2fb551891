// The driver protocol of the graphics package: everything a device driver
// needs to be written against the kernel, and nothing else.
//
// The kernel draws nothing itself. It keeps up to four open devices in slots
// and hands every output to the driver of the current device as one
// instruction (DriverInstruction) or one control command (DriverControl).
// Both records are single process-wide buffers that the kernel fills just
// before it calls the driver's entry with an operation code; the driver
// answers in the same record.
//
// A driver is one routine, its DriverEntry, taking the operation code:
//   1 open       set up the driver's own state (no file yet: the options
//                arrive with control '@', which follows at once)
//   2 execute    the instruction in driver_instruction()
//   3 terminate  the device is released: write what is pending, close files
//   4 control    the control command in driver_control()
//   5..9         taken only by the pick service
// A driver library puts its entries into the kernel's device type table at
// start-up with register_driver(), one call per device type code it serves;
// the kernel never includes a driver. A window driver fills the same
// interface as a file driver.
//
// What holds (and what a driver may rely on):
//  - the kernel sets the instruction status to 0 before every call of
//    operation 2 and reads it afterwards: 0 done, 1 medium full (a storing
//    driver's region is used up: the rest of the instruction is pending and
//    the kernel sends it again after a new region), any other value a driver
//    error (the kernel reports code 233 with it);
//  - a control command's answer comes back in the answer word and argument
//    words of driver_control(); the kernel pre-sets the answer word to 0
//    before 'B', 'C' and 'E' where it tests it; unknown codes are ignored;
//  - nothing here is an address: heap blocks, streams and the picture buffer
//    list are small positive integer handles (0 none), checked on every use;
//  - a driver writes only to streams and units it opened itself on a named
//    file (traw_open_file, or OPNFIL "NEW" of base/files.h), never to
//    standard output or a descriptor it was given; the old file of that name
//    is kept as NAME.bak;
//  - a driver never ends the program and never reads standard input: an open
//    that fails answers its error code to the next 'C' (133 for a file that
//    cannot be created), a failed write answers instruction status -1;
//  - a driver keeps its state in its own library's one state struct and
//    writes a state-changing command (line type, width, colour, font, text
//    size) only when the value differs from the one last written.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brx::graphics {

// ---------------------------------------------------------------------------
// Driver entries and operation codes
// ---------------------------------------------------------------------------

// One driver: called with an operation code; answers in the records.
using DriverEntry = void (*)(int operation);

inline constexpr int kOpOpen = 1;
inline constexpr int kOpExecute = 2;
inline constexpr int kOpTerminate = 3;
inline constexpr int kOpControl = 4;
// Operations of the pick service only (hit test, redraw of the slot's kept
// pictures, next hit, highlight, polygon part).
inline constexpr int kOpPickSample = 5;
inline constexpr int kOpPickRedraw = 6;
inline constexpr int kOpPickNext = 7;
inline constexpr int kOpPickHighlight = 8;
inline constexpr int kOpPickPolygon = 9;

// ---------------------------------------------------------------------------
// Command words: class + 16 x sub-code + 256 x parameter count (or operand)
// ---------------------------------------------------------------------------
//
// Bits 0-3 the class (0..15). Classes 2, 4, 7, 8, 11, 12, 13: bits 4-7 the
// sub-code, bits 8-31 the parameter count or an operand. Classes 3, 9, 10,
// 14, 15: bits 4-31 one operand (a name or a picture number up to
// 268435455). Class 5 (a point): bits 4-7 the sub-code, no count (a point
// always has three reals x, y, z); bits 8, 9, 10 are flag bits that the
// memory store and the neutral file use (below).

constexpr std::int32_t command_word(int cls, int sub_code, int count_or_operand) noexcept {
    return static_cast<std::int32_t>(cls + 16 * sub_code + 256 * count_or_operand);
}
// class + 16 x operand (classes 3, 9, 10, 14, 15). The operand fills bits
// 4-31: a picture number above 134217727 sets the word's top bit.
constexpr std::int32_t command_word_operand(int cls, int operand) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(cls) + 16u * static_cast<std::uint32_t>(operand));
}
constexpr int command_class(std::int32_t w) noexcept { return static_cast<int>(w & 15); }
constexpr int command_sub_code(std::int32_t w) noexcept { return static_cast<int>((w >> 4) & 15); }
// Bits 8-31: the parameter count or operand of classes with a sub-code
// (the word divided by 256, rounded toward zero).
constexpr int command_count(std::int32_t w) noexcept { return static_cast<int>(w / 256); }
// Bits 4-31: the operand of classes 3, 9, 10, 14, 15 (0..268435455).
constexpr int command_operand(std::int32_t w) noexcept {
    return static_cast<int>(static_cast<std::uint32_t>(w) >> 4);
}

// Instruction classes as the kernel sends them.
inline constexpr int kClsDeviceWindow = 2;   // sub-code = device-window routine - 400, operand = window
inline constexpr int kClsName = 3;           // operand = name; 0 closes the innermost name
inline constexpr int kClsGeometry = 4;       // sub-codes below, parameters reals
inline constexpr int kClsPoint = 5;          // sub-codes below, parameters x, y, z (reals)
inline constexpr int kClsMoveKept = 6;       // pick service: move a kept picture
inline constexpr int kClsText = 7;           // sub-codes below
inline constexpr int kClsAttribute = 8;      // sub-codes below, operand in bits 8-31
inline constexpr int kClsDeletePicture = 9;  // operand = picture number
inline constexpr int kClsPicture = 10;       // operand = picture number; 0 ends the picture
inline constexpr int kClsColour = 11;        // sub-codes below
inline constexpr int kClsFill = 12;          // sub-codes below
inline constexpr int kClsPick = 13;          // pick service redraw steps
inline constexpr int kClsHighlight = 14;     // operand = picture; parameter a + 256 x v x a
inline constexpr int kClsPriority = 15;      // operand = picture; parameter = priority

// Class 4 sub-codes.
inline constexpr int kGeoTextOrientation = 4;  // 2 reals: alignment fraction (0) and the text direction in radians
inline constexpr int kGeoMarkerSize = 6;       // 1 real: marker size in normalised device units
inline constexpr int kGeoCharSize = 7;         // 2 reals: character width and height ratios (size L)
inline constexpr int kGeoViewport = 9;         // 6 reals: extent and centre of x, y, z
inline constexpr int kGeoWindow = 11;          // 6 reals: extent and centre of x, y, z
inline constexpr int kGeoTextMatrix = 12;      // 16 reals: 4 x 4 matrix row by row
inline constexpr int kGeoTextEnd = 14;         // operand 0: end of the hardware text

// What the kernel sends for a device text (SOFCHA 0): when changed, 8/12
// character set, 8/13 font, 4/7 character size L, 4/4 orientation; then a
// move 5/1 to the text's origin, 5/5 the end of its baseline, 5/9 the end
// of its up vector (the character height), and 7/1 the characters. For the
// simple set's font 0 on a device with kCapDeviceText: 4/7, a move, 8/1,
// 4/12 the text matrix, 7/2 the codes, 4/14. A marker (8/0) follows a move
// to its point. A page: 8/4 (CLRDEV) clears the device, 255 at release.
// Points are in window coordinates; 4/9 and 4/11 give the viewport and the
// window (extent and centre of x, y, z) at every picture begin.

// Class 5 sub-codes. A stored or written point may carry flag bits:
// 256, 512, 1024 = parameter 1, 2, 3 left out (unchanged in the memory
// store; the third dropped by the neutral file's two-dimensional form).
inline constexpr int kPtMove = 1;
inline constexpr int kPtDraw = 3;
inline constexpr int kPtSecond = 5;  // end of a text baseline or of an arc
inline constexpr int kPtThird = 9;   // text up point or arc centre
inline constexpr std::int32_t kPtFlagX = 256;
inline constexpr std::int32_t kPtFlagY = 512;
inline constexpr std::int32_t kPtFlagZ = 1024;

// Class 7 sub-codes.
inline constexpr int kTxtCharacters = 1;  // operand n; n characters two per word, first in bits 8-15
inline constexpr int kTxtCodes = 2;       // count = words; codes two per word (first x 256 + second)

// Class 8 sub-codes (operand in bits 8-31).
inline constexpr int kAttrMarker = 0;         // operand = marker type, at the last point
inline constexpr int kAttrLineType = 1;       // operand = line type 1..255
inline constexpr int kAttrLineWidth = 2;      // operand o: width o/128 (o <= 128), else 1 + (o-127)/16
inline constexpr int kAttrIntensity = 3;      // operand = intensity in percent
inline constexpr int kAttrClear = 4;          // operand = colour 0..254; 255 is the final clear
inline constexpr int kAttrPickSensitive = 7;  // operand 0 or 1
inline constexpr int kAttrArc = 8;            // operand d: arc from the last to the second point about the third
inline constexpr int kAttrArcAlt = 9;
inline constexpr int kAttrRedraw = 10;        // operand 2, then 0
inline constexpr int kAttrPolygon = 11;       // operand 1 solid, 2 hollow, hatch/pattern index; 0 ends
inline constexpr int kAttrCharSet = 12;       // operand = character set
inline constexpr int kAttrFont = 13;          // operand = font
inline constexpr int kFinalClear = 255;

// Class 11 sub-codes.
inline constexpr int kColIndex = 0;       // 1 parameter: colour index
inline constexpr int kColTable = 1;       // first index, then r, g, b 0..255 per entry (at most 39)
inline constexpr int kColPattern = 2;     // index (+256 when continued), width, height, at most 116 pixels
inline constexpr int kColHatch = 3;       // hatch index, angle in hundredths of a radian
inline constexpr int kColPixelRow = 6;    // x of the first pixel, row y, at most 117 pixels
inline constexpr int kColPatternSpan = 8; // x from, x to, row y
inline constexpr int kMaxColourEntries = 39;
inline constexpr int kMaxPatternPixels = 116;
inline constexpr int kMaxRowPixels = 117;

// Class 12 sub-codes.
inline constexpr int kFillRows = 0;       // operand 1 before pattern rows the kernel draws, 0 after
inline constexpr int kFillInterior = 1;   // operand 1 hatching, 2 pattern: the polygon that follows
inline constexpr int kFillLineWidth = 2;  // operand = line width x 10 (drivers that take it)

// ---------------------------------------------------------------------------
// The instruction record
// ---------------------------------------------------------------------------

inline constexpr int kInstructionWords = 126;
// Integer data of the transfer controls travel in words 1..80, reals in
// words 81..120 (the transfer reals 1..40).
inline constexpr int kTransferIntegers = 80;
inline constexpr int kTransferReals = 40;
inline constexpr int kTransferRealBase = 80;

inline constexpr int kInstrDone = 0;
inline constexpr int kInstrMediumFull = 1;
inline constexpr int kInstrWriteFailed = -1;

struct DriverInstruction {
    int status = 0;      // answered by the driver (above)
    int word_count = 0;  // the command word plus its parameters
    std::array<std::int32_t, kInstructionWords> words{};

    // Word i, 1-based (word 1 is the command word).
    std::int32_t& word(int i) { return words.at(static_cast<std::size_t>(i - 1)); }
    std::int32_t word(int i) const { return words.at(static_cast<std::size_t>(i - 1)); }
    std::int32_t command() const { return words[0]; }
    // Word i read and written as an IEEE single-precision real.
    float real(int i) const { return std::bit_cast<float>(word(i)); }
    void set_real(int i, float v) { word(i) = std::bit_cast<std::int32_t>(v); }
    // Transfer real k (1..40) = word 80 + k.
    float transfer_real(int k) const { return real(kTransferRealBase + k); }
    void set_transfer_real(int k, float v) { set_real(kTransferRealBase + k, v); }
    // The words of the instruction: 1..word_count.
    std::span<const std::int32_t> instruction() const {
        return std::span<const std::int32_t>(words).first(static_cast<std::size_t>(word_count));
    }
};

// ---------------------------------------------------------------------------
// The control record
// ---------------------------------------------------------------------------
//
// Command word = 64 + code + 256 x operand, the operand being the number of
// words after the command word that the command uses (answer word plus
// arguments). A driver takes the code as control_code().

inline constexpr int kControlArgs = 15;

inline constexpr int kCtlOpen = 0;         // '@' operand 16
inline constexpr int kCtlDescribe = 1;     // 'A' operand 4
inline constexpr int kCtlRegion = 2;       // 'B' operand 6
inline constexpr int kCtlStatus = 3;       // 'C' operand 1
inline constexpr int kCtlRecordMoved = 4;  // 'D' operand 4
inline constexpr int kCtlWordsUsed = 5;    // 'E' operand 1
inline constexpr int kCtlEventWait = 6;    // 'F' operand 5
inline constexpr int kCtlFlush = 7;        // 'G' operand 0
inline constexpr int kCtlFetch = 8;        // 'H' operand 5
inline constexpr int kCtlSend = 9;         // 'I' operand 5
inline constexpr int kCtlTextExtent = 10;  // 'J' operand 5

constexpr std::int32_t control_word(int code, int operand) noexcept {
    return static_cast<std::int32_t>(64 + code + 256 * operand);
}
// The letter of a code: '@' + code.
constexpr char control_letter(int code) noexcept { return static_cast<char>('@' + code); }

struct DriverControl {
    std::int32_t command = 0;
    std::int32_t answer = 0;
    std::array<std::int32_t, kControlArgs> args{};

    int code() const { return static_cast<int>(command & 63); }
    int operand() const { return static_cast<int>(command / 256); }
    // Argument k, 1-based.
    std::int32_t& arg(int k) { return args.at(static_cast<std::size_t>(k - 1)); }
    std::int32_t arg(int k) const { return args.at(static_cast<std::size_t>(k - 1)); }
    float real_arg(int k) const { return std::bit_cast<float>(arg(k)); }
    void set_real_arg(int k, float v) { arg(k) = std::bit_cast<std::int32_t>(v); }
};

// The codes, what the kernel passes and what the driver answers:
//
// '@' open (after operation 1)
//   in:  answer = (slot - 1) x 4096 + device number n (identifier / 100)
//        arg 1  = handle of the kernel's picture buffer list (0 none)
//        arg 2  = device type code x 256 + 2
//        args 3-5 = 0; args 6-15 = integer device options 1..10
//   out: arg 3 storage mode, arg 4 capability word A, arg 5 capability word B
// 'A' describe
//   in:  answer = number of integers wanted (0..80), pre-set to 0 in
//        instruction words 1..; arg 1 = 1; arg 2 = number of reals wanted
//        (0..40), pre-set to 1.0 in the transfer reals; arg 3 = 81
//   out: integer k of the description in instruction word k, real k in
//        transfer real k (DeviceDescription below)
// 'B' storing region (storing drivers and the pick service)
//   in:  answer = the block handle (as arg 4); arg 1 = room (end offset);
//        arg 2 = start offset; arg 3 = store mode (0 stops storing);
//        arg 4 = block handle; arg 5 = base position (1-based word of the
//        block). The driver stores from word base + start and answers
//        medium full when the next word would be word base + room.
// 'C' status
//   in:  answer = 0
//   out: answer = the driver's error code since the last 'C' (error number
//        x 10 + severity), 0 none
// 'D' a kept record changes (mode 0), is about to move (1), has moved (2)
//   in:  answer = block handle; arg 1 = mode; arg 2 = block handle;
//        arg 3 = position of the record
// 'E' words used
//   out: answer = words stored for the picture from the region's base
// 'F' event wait
//   in:  answer = 1; arg 1 = number of tools, their selectors in
//        instruction words 1..; args 2-3 = 0; arg 4 = time-out in seconds
//        (a real, real_arg(4); negative waits for ever)
//   out: arg 2 = index of the tool that reported, -1 time-out, 0 nothing
// 'G' flush: make all output visible
// 'H' fetch / 'I' send tool data
//   in:  answer = tool selector (group x 256 + item); arg 1 = number of
//        integers (instruction words 1..); arg 2 = 1; arg 3 = number of
//        reals (transfer reals 1..); arg 4 = 81. Instruction word n + 1
//        comes back with the device window of the input.
// 'J' text extent of device text
//   in:  answer = -n with the n characters in instruction words 1..n;
//        args 1-4 = width and height vectors of one character (reals)
//   out: args 1-2 = the extent vector of the whole text (reals); a driver
//        measures only when the answer word is 0 or negative

// Storage modes (arg 3 of the '@' answer).
inline constexpr int kStoreNothing = 0;
inline constexpr int kStoreAlways = 1;
inline constexpr int kStoreByDevice = 2;
inline constexpr int kStoreRetained = 3;
inline constexpr int kStorePickService = 4;

// Capability word A (arg 4).
inline constexpr int kCapDeviceText = 2;             // the device draws device text
inline constexpr int kCapOwnsRecordPositions = 32;   // skip the re-lookup on delete
inline constexpr int kCapHighlight = 128;            // the device can highlight pictures
inline constexpr int kCapMeasuresText = 256;         // the device measures text ('J')

// Capability word B (arg 5).
inline constexpr int kCapColour = 1;           // clear: grey-level device
inline constexpr int kCapPatternAny = 2;       // bits 1-3: patterns in some form
inline constexpr int kCapPatternRows = 4;      // draws pattern rows itself
inline constexpr int kCapPatternFill = 8;      // fills with patterns
inline constexpr int kCapHatch = 16;           // hatches
inline constexpr int kCapStylesArePatterns = 32;  // polygon styles from 3 are patterns
// Bits 7-10: highest pattern index the device fills itself (- 2); bits
// 11-14: highest hatch index it hatches (- 2); 0 and 15 mean every index.
constexpr int capability_pattern_limit(int b) noexcept {
    const int v = ((b >> 7) & 15) + 2;
    return (v == 2 || v == 17) ? 127 : v;
}
constexpr int capability_hatch_limit(int b) noexcept {
    const int v = ((b >> 11) & 15) + 2;
    return (v == 2 || v == 17) ? 127 : v;
}

// Words of the device description (the answer to 'A') that the system
// reads; the others are the driver's own and are passed through.
inline constexpr int kDescColourTable = 2;    // > 0: the colour table can be set
inline constexpr int kDescDeviceClass = 16;   // 5 memory, 2 window, 3 printer/PostScript, 4 CGM, 1 HP-GL
inline constexpr int kDescHighestColour = 18; // highest colour index (pens of a plotter)
// Reals: 1, 2 x and y extent of the drawing area (shorter side 1.0);
// 3 10000.0; 4 metres per normalised device unit; 5, 7 width and height of
// one device pixel in normalised device units; 6 the driver's own.

// Error codes a driver answers (error number x 10 + severity).
constexpr int error_code(int number, int severity) noexcept { return number * 10 + severity; }
inline constexpr int kErrDeviceUnusable = 133;  // error 13: a file that cannot be opened

// ---------------------------------------------------------------------------
// The records and the device type table
// ---------------------------------------------------------------------------

// The process-wide records the kernel fills before each driver call.
DriverInstruction& driver_instruction();
DriverControl& driver_control();

// Device identifiers: n x 100 + t, 0..9999; t the device type code, n the
// device number the driver gets at open.
constexpr int device_type_of(int identifier) noexcept { return identifier % 100; }
constexpr int device_number_of(int identifier) noexcept { return identifier / 100; }

inline constexpr int kDriverIndices = 62;

// One row of the device type table: the driver index (1..62) is the row's
// position + 1; its default type code; the four-letter code the kernel
// reports while no driver is registered for it.
struct DeviceTypeRow {
    int type_code;
    std::string_view code;
};
inline constexpr std::array<DeviceTypeRow, kDriverIndices> kDeviceTypeTable{{
    {0, "MEMO"}, {1, "DUMY"}, {2, "SNAP"}, {3, "META"}, {4, "HP04"},  // 1-5
    {5, "HP20"}, {6, "PRNT"}, {94, "TRPM"}, {8, "NEUT"}, {9, "HP09"},  // 6-10
    {10, "TX63"}, {11, "HP21"}, {12, "TX62"}, {13, "CALC"}, {14, "KING"},  // 11-15
    {15, "VERS"}, {16, "PRIN"}, {18, "HP18"}, {19, "CC81"}, {20, "TX14"},  // 16-20
    {21, "TX14"}, {22, "TX44"}, {95, "SVGD"}, {33, "APOL"}, {40, "C600"},  // 21-25
    {41, "ALTK"}, {51, "HP48"}, {52, "RAMT"}, {53, "TX27"}, {54, "TX25"},  // 26-30
    {55, "TD22"}, {57, "REGI"}, {58, "TX42"}, {59, "TX43"}, {61, "IRGW"},  // 31-35
    {62, "TX05"}, {63, "TDGO"}, {64, "REGI"}, {65, "WW32"}, {66, "WW32"},  // 36-40
    {67, "TX29"}, {68, "TPAZ"}, {69, "WWGM"}, {80, "HP80"}, {81, "CPCI"},  // 41-45
    {82, "CNA2"}, {83, "HP83"}, {84, "TA10"}, {85, "VCOL"}, {86, "CC81"},  // 46-50
    {87, "LASR"}, {70, "TPAZ"}, {88, "CCOL"}, {71, "RUBY"}, {89, "TX45"},  // 51-55
    {35, "CGM "}, {72, "WIND"}, {90, "PSCR"}, {74, "REGI"}, {92, "GTEC"},  // 56-60
    {91, "NDLA"}, {93, "HPG2"},                                          // 61-62
}};

// Device type codes of the drivers of this system.
inline constexpr int kTypeMemoryStore = 0;
inline constexpr int kTypeDummy = 1;
inline constexpr int kTypeHpgl04 = 4;
inline constexpr int kTypePrinter = 6;
inline constexpr int kTypeNeutralFile = 8;
inline constexpr int kTypeHpgl09 = 9;
inline constexpr int kTypeHpgl18 = 18;
inline constexpr int kTypeCgm = 35;
inline constexpr int kTypeWindow = 72;
inline constexpr int kTypeHpgl80 = 80;
inline constexpr int kTypeHpgl83 = 83;
inline constexpr int kTypePostScript = 90;
inline constexpr int kTypeHpgl2 = 93;

// Registration statuses.
inline constexpr int kRegistered = 0;
inline constexpr int kNoSuchDeviceType = 1;  // no driver index has that type code
inline constexpr int kDummyType = 2;         // type code 1 is the kernel's dummy device

// Put ENTRY behind the driver index whose default type code is TYPE_CODE
// (replacing an entry registered before). The memory store (type 0) also
// serves every driver index outside 1..62. Registrations outlive TRAW and
// the package shutdown; graphics_reset() forgets them.
[[nodiscard]] int register_driver(int type_code, DriverEntry entry);
// The pick service (operations 1..9), which keeps pictures of devices of
// storage mode 4. Without one, what would go to it is dropped.
void register_pick_service(DriverEntry entry);
// True when a driver is registered for TYPE_CODE (a caller that can do
// without the device asks before it opens one).
[[nodiscard]] bool driver_registered(int type_code);

// ---------------------------------------------------------------------------
// Kernel services for drivers
// ---------------------------------------------------------------------------

// The device options collected by NITOPT and DEVOPT for the device being
// opened (cleared after every NITDEV and NITDWI). Integer options 1-10 also
// arrive in args 6-15 of '@'. A file driver takes its file name from text
// option 1.
struct DeviceOptions {
    std::array<int, 20> integers{};
    std::array<float, 20> reals{};
    std::array<std::string, 10> texts;  // without trailing blanks, at most 40 characters
};
// The options as they stand (GETDOP).
const DeviceOptions& GETDOP();

// System inquiry for file headers: 1 the creator text "KARVO(TRAW-F)";
// 3 weekday, month, day and year (15 characters); 4 the time hh:mm:ss;
// 5 the 24-character time stamp "Www Mmm dd hh:mm:ss yyyy"; any other code
// "?".
std::string SYSINQ(int code);

// One line to the standard output unit: a blank, TEXT, a blank and VALUE
// right-aligned in 10 positions.
void PKGMSG(std::string_view text, int value);

// The name of a driver's file when the device got none in text option 1:
// asked through the hook the main program installs (its command input);
// false when no hook is installed or no name was given. Standard input is
// never read here.
[[nodiscard]] bool ask_file_name(std::string_view prompt, std::string& name);

// ---------------------------------------------------------------------------
// Heap blocks of 32-bit words (the picture buffer and the storing drivers)
// ---------------------------------------------------------------------------

// A block is known by a positive handle (0 none); words are 1-based.
using BlockHandle = std::int32_t;

inline constexpr int kCopyFromBlock = 0;  // direction of traw_copywords
inline constexpr int kCopyToBlock = 1;

inline constexpr int kBlockDone = 0;
inline constexpr int kBlockBadHandle = 1;  // the handle names no live block
inline constexpr int kBlockOutOfRange = 2; // offset + count runs outside the block

// A block of WORDS words, all 0; 0 when no memory is left (or words < 1).
BlockHandle traw_alloc(int words);
void traw_free(BlockHandle handle);
// Copy WORDS.size() words between the block and WORDS from 1-based word
// OFFSET: direction 0 from the block into WORDS, any other into the block.
// Nothing is copied unless the handle is live and the run lies in the block.
[[nodiscard]] int traw_copywords(BlockHandle handle, int offset, std::span<std::int32_t> words, int direction);
// Size in words of a live block, 0 for any other handle.
int traw_block_size(BlockHandle handle);

// ---------------------------------------------------------------------------
// What the pick service reads of the kernel
// ---------------------------------------------------------------------------

// The kernel's state as the pick service needs it at the moment of a call.
struct PickView {
    int slot = 0;             // current slot 1..4, 0 none
    int storage_mode = 0;     // of the current slot
    int capability_a = 0;     // of the current slot
    int selected_window = 0;  // the slot's selected device window
    bool also_to_device = false;  // instructions reach the device as well
    bool picture_open = false;
    bool window_set = false;
    bool viewport_set = false;
    std::array<float, 6> window{};    // extent and centre of x, y, z
    std::array<float, 6> viewport{};  // the same, in normalised device units
};
PickView pick_view();

// A kept record: its block, its position (the length word) and picture.
struct KeptRecord {
    BlockHandle block = 0;
    int position = 0;
    int picture = 0;
};
// Every kept record of SLOT in directory order, over all blocks of all
// buffers. A block without its trailer marker is code 194 (the run ends).
std::vector<KeptRecord> kept_records(int slot);

// Call the current device's driver with OPERATION on the records as they
// stand (the pick service draws kept pictures this way).
void call_device_driver(int operation);

// ---------------------------------------------------------------------------
// Byte streams on files the driver opened itself
// ---------------------------------------------------------------------------

// A stream is known by a positive handle (0 none).
using StreamHandle = int;

// Create PREFIX + NAME + EXT (each without trailing blanks) for writing as
// OPNFIL "NEW" does: an existing file is first kept as NAME.bak (one atomic
// rename), then the file is created. Returns the I/O status (0 done, 43 a
// name that is blank or too long, else the status of the failed create) and
// the stream's handle.
[[nodiscard]] int traw_open_file(std::string_view prefix, std::string_view name, std::string_view ext,
                                 StreamHandle& stream);
// Open an existing device or file (a plotter's port) for reading and
// writing; nothing is renamed or created.
[[nodiscard]] int traw_open_device(std::string_view path, StreamHandle& stream);
// Write BYTES to the stream; returns the count written. A failed write is
// kept by the stream (traw_stream_status) and later writes do nothing.
int traw_putbytes(StreamHandle stream, std::span<const std::uint8_t> bytes);
int traw_putbytes(StreamHandle stream, std::string_view text);
// Read one line (up to a line feed, not stored) into LINE, at most MAX
// characters (the rest of the line is read and dropped); bytes after the
// line feed are kept for the next call. Waits at most TIMEOUT_SECONDS for
// each piece. Returns the number of characters stored, -1 on a time-out or
// a failed read with nothing stored.
int traw_getline(StreamHandle stream, std::string& line, int max, double timeout_seconds);
// The first write or read failure of the stream (an I/O status), 0 none.
int traw_stream_status(StreamHandle stream);
// Close the stream; the I/O status of the first failure (a write failure
// met earlier included), 0 when all went well. Closing 0 does nothing.
[[nodiscard]] int traw_close(StreamHandle stream);

// ---------------------------------------------------------------------------
// Sleep and clock
// ---------------------------------------------------------------------------

// Sleep MILLISECONDS: 0 sleeps 1000, more than 10000 or negative 10000.
void traw_sleep(int milliseconds);
// The local date and time: code 5 the 24-character stamp
// "Www Mmm dd hh:mm:ss yyyy"; 3 characters 1-11 and 21-24 (15); 4
// characters 12-19 (8); any other code an empty text.
std::string traw_clock(int code);

}  // namespace brx::graphics
