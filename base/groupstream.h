// Group-reading streams: buffered reading of the numbered groups of integers
// or reals that results files of the older layout hold, through the record
// I/O layer (platform/recio.h).
//
// A group is a run of lines: integer groups 8 values a line (formatted:
// 8 fields of 10 columns; unformatted: a record of 8 four-byte integers),
// real groups 5 values a line (formatted: 5 fields of 16 columns;
// unformatted: a record of 5 four-byte reals). Word 1 is the group number,
// word 2 its length L in words counting these two (reals: rounded to the
// nearest integer); the last line is filled up, so the group takes R words,
// L rounded up to a whole number of lines.
//
// States of a stream, kept apart for integer and real reading:
//   declared (INIGET) -> begun (BEGIG) -> head read (GETIGL)
//   -> values transferred (GETIG, repeatable) -> declared (ENDIG complete).
//
// What holds:
//  - every misuse returns a negative status with its report and leaves the
//    stream as it was; an illegal stream number touches no stream;
//  - a head that is not a group (a group number or length that is not a
//    finite whole number in range, or L outside 2 to 2147483647) gives -3
//    with a report, and the stream must be begun anew;
//  - end of file (-5) and a failed read (-6, with the I/O status text) are
//    reported and returned, never a stop; the group is abandoned and the
//    stream must be begun anew.
// Reports go through the message library's output switch (message window,
// log and message output unit), as plain text.
//
// Status codes: -1 wrong order, -2 illegal stream number or incomplete group
// at its end, -3 wrong group number, bad head or illegal count, -4 beyond
// the group's end, -5 end of file, -6 read error.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace brx {

inline constexpr int kMaxGroupStreams = 5;
inline constexpr int kGroupEndOfFile = -5;
inline constexpr int kGroupReadError = -6;

// Reading state of one kind (integers or reals) on one stream.
template <typename T>
struct GroupReading {
    bool begun = false;
    bool head_read = false;
    bool transferred = false;
    std::int64_t a = 0;      // words read from the file in this group
    std::int64_t b = 0;      // buffer position of the last word transferred
    std::int64_t r = 0;      // words the group occupies (whole lines)
    std::int64_t l = 0;      // group length L
    std::int64_t done = 0;   // words of the group transferred, head included
    std::vector<T> buffer;   // 800 integers or 500 reals
};

struct GroupStream {
    int unit = 0;
    int form = 0;  // bit 0 set: formatted
    bool initialised = false;
    GroupReading<std::int32_t> ints;
    GroupReading<float> reals;
};

struct GroupStreamState {
    int msg_unit = 6;
    int count = 0;  // streams declared
    std::array<GroupStream, kMaxGroupStreams> streams;
};

GroupStreamState& groupstream_state();
void reset_groupstream_state();

// Declare NSTR streams (1 to 5) on the units IUNITS(1..NSTR) with the
// formatted flags IFORMS(1..NSTR); IMSG becomes the message unit.
int INIGET(int nstr, std::span<const int> iunits, std::span<const int> iforms, int imsg);

// Begin integer / real reading on stream N.
int BEGIG(int n);
int BEGRG(int n);
// Read the head of the next group. igrp on entry: the expected group number
// or -1 for any; on return the group number found. len returns L.
void GETIGL(int n, int& igrp, int& len, int& istat);
void GETRGL(int n, int& igrp, int& len, int& istat);
// Transfer the next NVAL values of the group.
void GETIG(int n, std::span<std::int32_t> ivals, int nval, int& istat);
void GETRG(int n, std::span<float> rvals, int nval, int& istat);
// End the group: 0 when every word of it was transferred.
int ENDIG(int n);
int ENDRG(int n);

}  // namespace brx
