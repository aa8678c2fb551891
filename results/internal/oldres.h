// The translation of results files of the older layout (RES-FORMATTED,
// RES-UNFORMATTED) into the working file: what the driver and the data group
// translators share.
//
// The old file is a sequence of numbered data groups, integer or real, read
// through one group stream (base/files.h): data group 0 (stored as number
// 100, the hierarchy), then per superelement data group 1 (its head, which
// lists the groups that follow) and those groups in increasing number, and at
// the end a data group 1 with end code 99.
//
// What holds:
//  - nothing read from the old file is trusted: every count is checked
//    against the words left in its group before it is used, every element
//    type against the element type table, every divisor against zero;
//  - a group that cannot be read or does not agree with itself, a wrong
//    group, a failed write to the working file and a model that disagrees
//    with the input interface file end the READ with a severity-2 message
//    naming the data group and the routine (Group::bad throws Failed after
//    the report); the driver then closes the file and sets the working file
//    back to what it held before the command;
//  - every group is read to its last word, also where its values are not
//    used, so that the next group starts where the file has it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/services.h"

namespace brx::results::oldres {

// Thrown after the report of a failure; caught by the driver only.
struct Failed {};

// The largest record the translation writes or reads back, in words.
inline constexpr int kBufferWords = 10240;

// The end of the READ: " ", "ERROR: OLD RESULTS FILE CANNOT BE TRANSLATED.",
// the group and routine, WHAT (and the line MORE), severity 2; then throws
// Failed.
[[noreturn]] void fail(int group, std::string_view routine, std::string_view what, std::string_view more = {});

// One data group of the old file, begun and its head read on construction.
class Group {
public:
    enum class Kind { Integer, Real };
    Group(int stream, int number, Kind kind, std::string_view routine);

    int number() const { return number_; }
    int length() const { return length_; }
    // Words of the group not yet handed out.
    std::int64_t left() const { return static_cast<std::int64_t>(length_) - 2 - taken_; }

    // The next word: as it stands (integer groups) or as a real.
    std::int32_t integer();
    float real();
    // The next word as a whole number (a real is rounded; it must be finite
    // and within 32-bit integers).
    int whole();
    // A whole number that must lie in LO..HI (a count, a code).
    int whole_in(std::int64_t lo, std::int64_t hi, std::string_view what);
    // The next N words as reals (N checked against the words left).
    void reals(std::span<float> out);
    // Pass over N words (N checked).
    void skip(std::int64_t n);
    // N more words must stand in the group.
    void need(std::int64_t n, std::string_view what) const;
    // End the group: every word must have been handed out.
    void end();

    [[noreturn]] void bad(std::string_view what, std::string_view more = {}) const {
        fail(number_, routine_, what, more);
    }

private:
    void refill();

    int stream_;
    int number_ = 0;
    int length_ = 0;
    Kind kind_;
    std::string routine_;
    std::int64_t fetched_ = 0;  // words transferred from the stream
    std::int64_t taken_ = 0;    // words handed out
    std::vector<std::int32_t> ints_;
    std::vector<float> reals_;
    std::size_t pos_ = 0;
};

// What the superelements change in the hierarchy groups (HIERARCH, HSUPTRAN)
// as they are translated. The hierarchy groups are saved with the first
// superelement and can be written only while it is the selected one, so the
// changes are kept here and written when every superelement is done.
struct HierarchyEdits {
    std::map<int, std::pair<int, int>> type_index;    // reference -> type, index
    std::map<int, std::array<float, 16>> transforms;  // HSUPTRAN by reference
};

// The per-superelement state the translators hand on to each other.
struct Superelement {
    HierarchyEdits* edits = nullptr;
    int iref = 0;
    int type = 0;
    std::array<int, 37> present{};  // entry g: g when group g follows; entry 1 the pairs listed
    int entries = 0, stresses = 0, combinations = 0, loadcases = 0;
    int nnode = 0, nelem = 0;
    std::vector<int> external_elements;  // group 4, by internal number
    int section = 0;
    int fem_read = 0;             // 0 nothing, 1 input file, 2 input and load files
    std::array<bool, 5> flags{};  // result kind flags 1..4
};

// ---- Records of the working file -------------------------------------------------

using Record = std::vector<float>;
// A record from its words after word 1 (word 1, the count, is put in front).
Record record(std::initializer_list<double> words);
// Put REC into data group NAME: 0 / 7305 / 7307, or a failure of the READ
// naming GROUP and ROUTINE for any other status.
int put(std::string_view name, const Record& rec, int group, std::string_view routine);
// Put and require it stored (7307 is a failure too).
void store(std::string_view name, const Record& rec, int group, std::string_view routine);
// Replace words 1.. of the record with reference values REFS by REC (it
// must exist); a failure ends the READ.
void replace(std::string_view name, std::span<const int> refs, const Record& rec, int group, std::string_view routine);
// The record with reference values REFS: 0 and REC, or the status.
[[nodiscard]] int fetch(std::string_view name, std::span<const int> refs, Record& rec);
// Records of data group NAME in the working file, and its highest reference
// values.
int record_count(std::string_view name);
int reference_range(std::string_view name, int position = 1);
// Pointer table of NAME with the extents EXT; a negative status ends the READ.
void table(std::string_view name, std::span<const int> ext, int group, std::string_view routine);
int word(const Record& rec, int k);

// "DATA GROUP $$ <WHAT>" with the group number, severity 0.
void group_note(int group, std::string_view what);

// ---- The translators --------------------------------------------------------------

// Model data groups 2 to 8 and 10 to 16.
void RESF02(int stream, Superelement& se);
void RESF03(int stream, Superelement& se);
void RESF04(int stream, Superelement& se);
void RESF05(int stream, Superelement& se);
void RESF06(int stream, Superelement& se);
void RESF07(int stream, Superelement& se);
void RESF08(int stream, Superelement& se);
void RESF10(int stream, Superelement& se);
void RESF11(int stream, Superelement& se);
void RESF12(int stream, Superelement& se);
void RESF13(int stream, Superelement& se);
void RESF14(int stream, Superelement& se);
void RESF15(int stream, Superelement& se);
void RESF16(int stream, Superelement& se);
// Result data groups 9, 19, 20, 30, 35, 36.
void RESF09(int stream, Superelement& se);
void RESF19(int stream, Superelement& se);
void RESF20(int stream, Superelement& se);
void RESF30(int stream, Superelement& se);
void RESF35(int stream, Superelement& se);
void RESF36(int stream, Superelement& se);
// Skip a data group the table lists (integer or real).
void RESIDU(int stream, const Superelement& se, int group);
void RESRDU(int stream, const Superelement& se, int group);

// Length of the two-node beam IELEM, or -1 when it is not one.
float BEAMLN(int ielem);

// ---- The READ ---------------------------------------------------------------------

// The superelements to translate out of the first-level LIST (empty for a
// file of one superelement, whose key is 0); false on an abort or when none.
using Selector = std::function<bool(std::span<const int> list, std::vector<int>& selected)>;
// The translation of the file open on UNIT (its form taken from the unit)
// into the working file, with the input and load interface files of the
// settings kept; the unit is closed at the end. kCommandDone, or
// kCommandFailed after the report (the working file as it was before).
[[nodiscard]] int translate_file(int unit, int msg_unit, const Selector& select);

// READ of RES-FORMATTED / RES-UNFORMATTED once the file is open on the read
// unit: kCommandDone, or kCommandFailed after the report (the working file
// then holds what it held before).
[[nodiscard]] int TRANSL(CommandLoopState& s);

}  // namespace brx::results::oldres
