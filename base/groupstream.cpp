/*
 * Reads numbered groups of integers or reals from a file through a fixed buffer that is refilled
 * in whole lines. One set of templates serves both kinds: Kind supplies the sizes and routine
 * names, and the public functions at the end pick the type. INIGET declares the streams in shared
 * state; a group then passes through begin_reading, read_head, transfer and end_group, which hand
 * it on through the flags and counters of GroupReading. A completed or abandoned group clears
 * these, so the next one needs a new begin call.
 */
#include "base/files.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/internal/state.h"
#include "base/message.h"
#include "platform/numedit.h"
#include "platform/recio.h"

namespace brx {

namespace {

// What differs between integer and real reading.
template <typename T>
struct Kind;

template <>
struct Kind<std::int32_t> {
    // The capacity must be a whole number of lines (800 is 100 lines of 8), because the buffer is
    // filled line by line and a straddling line would run past its end.
    static constexpr int per_line = 8;
    static constexpr int capacity = 800;
    static constexpr int field = 10;
    static constexpr std::string_view begin = "BEGIG", head = "GETIGL", get = "GETIG", end = "ENDIG";
    static GroupReading<std::int32_t>& of(GroupStream& s) { return s.ints; }
};

template <>
struct Kind<float> {
    static constexpr int per_line = 5;
    static constexpr int capacity = 500;
    static constexpr int field = 16;
    static constexpr std::string_view begin = "BEGRG", head = "GETRGL", get = "GETRG", end = "ENDRG";
    static GroupReading<float>& of(GroupStream& s) { return s.reals; }
};

std::string num(std::int64_t v, int w) { return numedit::edit_i(v, w); }

// One report: its lines, then the end of a plain-text message.
void report(std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) MSGOUT(-1, -1, line);
    MSGOUT(10, -1, " ");
}

std::string error_from(std::string_view routine) { return " +++ ERROR RETURN FROM " + std::string(routine) + ":"; }

// The count stays 0 until INIGET sets it, so before that no stream number passes.
bool in_range(int n) { return n >= 1 && n <= groupstream_state().count; }

// n must have passed in_range first, since the array index is not checked here.
GroupStream& stream(int n) { return groupstream_state().streams[static_cast<std::size_t>(n - 1)]; }

// One field of a formatted line: values are whole 4-byte integers or
// single-precision reals; anything else is an input conversion error.
int convert(std::string_view text, std::int32_t& v) {
    std::int64_t x = 0;
    const int st = numedit::read_int(text, x);
    if (st != 0) return st;
    if (x < INT32_MIN || x > INT32_MAX) return numedit::kInputConversionError;
    v = static_cast<std::int32_t>(x);
    return 0;
}

int convert(std::string_view text, float& v) {
    double x = 0;
    const int st = numedit::read_real(text, x);
    if (st != 0) return st;
    // Tested in double before narrowing, so 1E39 becomes a conversion error. A NaN compares false
    // and is not caught here; head_values tests the head words for it.
    if (std::fabs(x) > static_cast<double>(std::numeric_limits<float>::max())) return numedit::kInputConversionError;
    v = static_cast<float>(x);
    return 0;
}

// Read one line of the group into out (per_line words): an I/O status.
template <typename T>
int read_line_words(const GroupStream& s, T* out) {
    constexpr int per = Kind<T>::per_line;
    if (s.form & 1) {
        std::string line;
        const int st = recio::read_line(s.unit, line);
        if (st != 0) return st;
        constexpr auto w = static_cast<std::size_t>(Kind<T>::field);
        // Field i starts at offset i * w. In an integer line of 25 characters, field 2 gets
        // offsets 20 to 24 and fields 3 to 7 are empty.
        for (std::size_t i = 0; i < per; ++i) {
            // A short line reads as blank fields, and a blank field as zero.
            const std::string_view f = i * w < line.size() ? std::string_view(line).substr(i * w, w) : std::string_view();
            const int c = convert(f, out[i]);
            if (c != 0) return c;
        }
        return 0;
    }
    std::vector<std::byte> rec;
    const int st = recio::read_record(s.unit, rec);
    if (st != 0) return st;
    // The copy below takes a full line (32 bytes of integers, 20 of reals), so a shorter record
    // must be refused first. Extra bytes in a longer record are ignored.
    if (rec.size() < per * sizeof(T)) return recio::kInputRecordTooLong;
    std::memcpy(out, rec.data(), per * sizeof(T));
    return 0;
}

// Read nwords (whole lines) of the group into the buffer from word from (0-based).
template <typename T>
int read_words(const GroupStream& s, GroupReading<T>& g, std::int64_t from, std::int64_t nwords) {
    // The pointer is not checked: from and nwords must be multiples of the line length, and their
    // sum at most the capacity.
    for (std::int64_t k = 0; k < nwords; k += Kind<T>::per_line) {
        const int st = read_line_words(s, g.buffer.data() + from + k);
        if (st != 0) return st;
    }
    return 0;
}

// Clears flags and counters but keeps the buffer, so its storage serves the next group and a bad
// head can still be printed afterwards. With begun off, read_head refuses until the next begin
// call.
template <typename T>
void abandon(GroupReading<T>& g) {
    g.begun = g.head_read = g.transferred = false;
    g.a = g.b = g.r = g.l = g.done = 0;
}

// A failed read: the report, the group abandoned, kGroupEndOfFile or kGroupReadError.
template <typename T>
int read_failure(std::string_view routine, int n, GroupStream& s, int iostat) {
    abandon(Kind<T>::of(s));
    const bool eof = iostat == recio::kEndOfFile;
    const std::string where1 = "           FOR FILE NUMBER (INTERNAL) :" + num(n, 6);
    const std::string where2 = "           FORTRAN UNIT               :" + num(s.unit, 6);
    if (eof) {
        report({error_from(routine) + " END OF FILE", where1, where2});
        return kGroupEndOfFile;
    }
    report({error_from(routine) + " READ ERROR", where1, where2, recio::io_status_text(iostat)});
    return kGroupReadError;
}

// Group number and length of a head as whole numbers, or false when they are
// not finite whole numbers in range (2 <= L <= 2147483647).
bool head_values(std::int32_t w1, std::int32_t w2, std::int64_t& grp, std::int64_t& len) {
    grp = w1;
    len = w2;
    return len >= 2;
}

bool head_values(float w1, float w2, std::int64_t& grp, std::int64_t& len) {
    grp = len = 0;
    if (!std::isfinite(w1) || !std::isfinite(w2)) return false;
    const double g = std::round(static_cast<double>(w1));
    const double l = std::round(static_cast<double>(w2));
    // Double holds both 32-bit limits exactly. A head of 7 and 1.4 rounds to length 1 and fails,
    // but the caller still gets 7 and 1 back.
    if (g < INT32_MIN || g > INT32_MAX || l < 2 || l > INT32_MAX) {
        if (g >= INT32_MIN && g <= INT32_MAX) grp = static_cast<std::int64_t>(g);
        if (l >= INT32_MIN && l <= INT32_MAX) len = static_cast<std::int64_t>(l);
        return false;
    }
    grp = static_cast<std::int64_t>(g);
    len = static_cast<std::int64_t>(l);
    return true;
}

template <typename T>
std::string head_text(T v) {
    if constexpr (std::is_same_v<T, float>) {
        return numedit::edit_e(v, 16, 8, 1);
    } else {
        return num(v, 12);
    }
}

template <typename T>
int begin_reading(int n) {
    using K = Kind<T>;
    if (!in_range(n)) {
        report({error_from(K::begin) + " ILLEGAL FILE NUMBER:" + num(n, 8)});
        return kGroupIllegalStream;
    }
    GroupStream& s = stream(n);
    if (!s.initialised) {
        groupstream_state().msg_unit = 6;
        report({error_from(K::begin) + "  NOT CALLED INIGET", "           FILE NUMBER (INTERNAL) :" + num(n, 6),
                "           FORTRAN UNIT NUMBER    :" + num(s.unit, 6)});
        return kGroupWrongOrder;
    }
    GroupReading<T>& g = K::of(s);
    abandon(g);
    g.begun = true;
    // INIGET leaves the buffers empty, so the first begin call allocates and later ones reuse.
    // read_head and transfer index the buffer relying on this.
    if (g.buffer.size() != static_cast<std::size_t>(K::capacity)) g.buffer.assign(K::capacity, T{});
    return 0;
}

// Reads the first line, checks the two head words, then fills the buffer as far as the group or
// the capacity goes. If the group found is not the expected one, the status is an error, yet the
// group stays open and can still be transferred and ended.
template <typename T>
void read_head(int n, int& igrp, int& len, int& istat) {
    using K = Kind<T>;
    if (!in_range(n)) {
        report({error_from(K::head) + " ILLEGAL FILE NO.:" + num(n, 8),
                "           MAX ALLOWED : " + num(groupstream_state().count, 8)});
        istat = kGroupIllegalStream;
        return;
    }
    GroupStream& s = stream(n);
    GroupReading<T>& g = K::of(s);
    if (!g.begun) {
        report({error_from(K::head) + " NOT CALLED " + std::string(K::begin),
                "           FOR FILE NUMBER (INTERNAL) :" + num(n, 6),
                "           FORTRAN UNIT               :" + num(s.unit, 6)});
        istat = kGroupWrongOrder;
        return;
    }
    g.head_read = true;
    g.transferred = false;
    int st = read_line_words(s, g.buffer.data());
    if (st != 0) {
        istat = read_failure<T>(K::head, n, s, st);
        return;
    }
    std::int64_t grp = 0, l = 0;
    if (!head_values(g.buffer[0], g.buffer[1], grp, l)) {
        igrp = static_cast<int>(grp);
        len = static_cast<int>(l);
        abandon(g);
        report({"", "", error_from(K::head) + " ", "              ILLEGAL GROUP HEAD :",
                "              GROUP NUMBER    :" + head_text(g.buffer[0]),
                "              GROUP LENGTH    :" + head_text(g.buffer[1]),
                "              FOR FILE NUMBER (INTERNAL) :" + num(n, 6),
                "              FORTRAN UNIT               :" + num(s.unit, 6)});
        istat = kGroupBadHead;
        return;
    }
    const int expected = igrp;
    igrp = static_cast<int>(grp);
    len = static_cast<int>(l);
    g.l = l;
    // The two head words count as transferred, so the first value handed out is word 3.
    g.b = 2;
    g.done = 2;
    // Rounded up in 64 bits, as a length near 2147483647 would overflow 32. For integers, L = 10
    // gives (10 + 7) / 8 * 8 = 16.
    g.r = (l + K::per_line - 1) / K::per_line * K::per_line;
    // The first line is already in the buffer. For integers, L = 10 reads 8 more words and L =
    // 1605 (R = 1608) reads 792, leaving a at 16 and 800.
    const std::int64_t more = g.r >= K::capacity ? K::capacity - K::per_line : g.r - K::per_line;
    st = read_words(s, g, K::per_line, more);
    if (st != 0) {
        istat = read_failure<T>(K::head, n, s, st);
        return;
    }
    g.a = K::per_line + more;
    istat = 0;
    if (expected != kAnyGroup && expected != igrp) {
        report({"", "", error_from(K::head) + " ", "              GROUP NOT FOUND :" + num(expected, 5),
                "              GROUP FOUND WAS :" + num(igrp, 5),
                "              FOR FILE NUMBER (INTERNAL) :" + num(n, 6),
                "              FORTRAN UNIT               :" + num(s.unit, 6)});
        istat = kGroupBadHead;
    }
}

// Copies the next nval words out of the buffer, refilling it on the way. The status checks come
// before any counter moves, so a refused call can be repeated with corrected arguments. After a
// failed read, the values copied so far remain in vals.
template <typename T>
void transfer(int n, std::span<T> vals, int nval, int& istat) {
    using K = Kind<T>;
    if (!in_range(n)) {
        report({error_from(K::get) + " ILLEGAL FILE NUMBER:" + num(n, 8),
                "           MAX ALLOWED :" + num(groupstream_state().count, 8)});
        istat = kGroupIllegalStream;
        return;
    }
    GroupStream& s = stream(n);
    GroupReading<T>& g = K::of(s);
    const std::string file_line = "           FOR FILE NUMBER (INTERNAL) :" + num(n, 8);
    const std::string unit_line = "           FORTRAN UNIT NUMBER        :" + num(s.unit, 8);
    if (!g.head_read) {
        report({error_from(K::get) + " NOT CALLED " + std::string(K::head), file_line, unit_line});
        istat = kGroupWrongOrder;
        return;
    }
    if (nval < 1) {
        report({error_from(K::get) + " ", "           ILLEGAL NUMBER OF VALUES TO TRANSFER:" + num(nval, 8), file_line,
                unit_line});
        istat = kGroupBadHead;
        return;
    }
    // The limit is R, not L, so the fill words of the last line count as available: an integer
    // group with L = 10 has 16 - 2 = 14 left after its head.
    const std::int64_t left = g.r - g.done;
    if (nval > left) {
        report({error_from(K::get) + " ", "           ATTEMPT TO READ BEYOND GROUP LIMIT.", file_line, unit_line,
                "           NO. OF WORDS TO READ       :" + num(nval, 8),
                "           NO OF WORDS LEFT IN GROUP  :" + num(left, 8)});
        istat = kGroupBeyondEnd;
        return;
    }
    if (vals.size() < static_cast<std::size_t>(nval)) {
        broken_rule(K::get, "VALUE ARRAY SHORTER THAN THE COUNT TO TRANSFER");
    }
    g.transferred = true;
    istat = 0;
    for (int i = 0; i < nval; ++i) {
        // Refilling waits until another word is wanted, so a group ending exactly at the capacity
        // keeps b there, as end_group expects. For integers with L = 1605, the chunks after the
        // head are min(808, 800) = 800 and then 8, taking a to 1600 and 1608. The limit test above
        // keeps the chunk from being 0.
        if (g.b == K::capacity) {
            const std::int64_t chunk = std::min<std::int64_t>(g.r - g.a, K::capacity);
            const int st = read_words(s, g, 0, chunk);
            if (st != 0) {
                istat = read_failure<T>(K::get, n, s, st);
                return;
            }
            g.a += chunk;
            g.b = 0;
        }
        ++g.b;
        ++g.done;
        vals[static_cast<std::size_t>(i)] = g.buffer[static_cast<std::size_t>(g.b - 1)];
    }
}

// Closes the group once word L was the last one handed out. If words are missing the group stays
// open, so the caller can transfer the rest and end it again.
template <typename T>
int end_group(int n) {
    using K = Kind<T>;
    if (!in_range(n)) {
        report({error_from(K::end) + " ILLEGAL FILE NUMBER:" + num(n, 8)});
        return kGroupIllegalStream;
    }
    GroupStream& s = stream(n);
    GroupReading<T>& g = K::of(s);
    const std::string file_line = "           FILE NUMBER (INTERNAL)  :" + num(n, 6);
    const std::string unit_line = "           FORTRAN UNIT NUMBER     :" + num(s.unit, 6);
    if (!g.head_read) {
        report({error_from(K::end) + " NOT CALLED " + std::string(K::head) + ".", file_line, unit_line});
        return kGroupWrongOrder;
    }
    int istat = 0;
    // A group of L = 2 is all head and may end without a transfer. For a longer one the incomplete
    // report below follows too, and its status is the one returned.
    if (!g.transferred && g.l >= 3) {
        report({error_from(K::end) + " NOT CALLED " + std::string(K::get) + ".", file_line, unit_line});
        istat = kGroupWrongOrder;
    }
    // Position of word L in the last buffer load. For integers, L = 1605 gives 5, while L = 1600
    // gives 0, which means position 800.
    std::int64_t last = g.l % K::capacity;
    if (last == 0) last = K::capacity;
    // b alone does not prove the end: with L = 1605 it is also 5 after word 5 of the first load. a
    // == r shows that the last load is in.
    if (g.b == last && g.a == g.r) {
        abandon(g);
        return istat;
    }
    report({error_from(K::end), "           INCOMPLETE READING FROM FILE.", file_line, unit_line,
            "           NUMBER OF WORDS MISSING :" + num(last - g.b, 6), ""});
    return kGroupIncomplete;
}

}  // namespace


int INIGET(int nstr, std::span<const int> iunits, std::span<const int> iforms, int imsg) {
    // Takes effect even when the count is refused below; the streams declared earlier then stay as
    // they were.
    groupstream_state().msg_unit = imsg;
    if (nstr < 1 || nstr > kMaxGroupStreams) {
        report({" +++ ERROR RETURN FROM INIGET : ILLEGAL NUMBER OF            UNITS TO INITIALIZE :" + num(nstr, 6) +
                "           MAX ALLOWED IS      :" + num(kMaxGroupStreams, 6)});
        return kGroupIllegalCount;
    }
    if (iunits.size() < static_cast<std::size_t>(nstr) || iforms.size() < static_cast<std::size_t>(nstr)) {
        broken_rule("INIGET", "FEWER UNITS OR FORMS THAN STREAMS");
    }
    groupstream_state().count = nstr;
    // Covers the streams beyond nstr too, so they lose their former unit. Any group in progress is
    // dropped together with its buffer.
    for (int i = 0; i < kMaxGroupStreams; ++i) {
        GroupStream& s = groupstream_state().streams[static_cast<std::size_t>(i)];
        s = GroupStream{};
        if (i < nstr) {
            s.unit = iunits[static_cast<std::size_t>(i)];
            s.form = iforms[static_cast<std::size_t>(i)];
            s.initialised = true;
        }
    }
    return 0;
}

int BEGIG(int n) { return begin_reading<std::int32_t>(n); }
int BEGRG(int n) { return begin_reading<float>(n); }

void GETIGL(int n, int& igrp, int& len, int& istat) { read_head<std::int32_t>(n, igrp, len, istat); }
void GETRGL(int n, int& igrp, int& len, int& istat) { read_head<float>(n, igrp, len, istat); }

void GETIG(int n, std::span<std::int32_t> ivals, int nval, int& istat) { transfer(n, ivals, nval, istat); }
void GETRG(int n, std::span<float> rvals, int nval, int& istat) { transfer(n, rvals, nval, istat); }

int ENDIG(int n) { return end_group<std::int32_t>(n); }
int ENDRG(int n) { return end_group<float>(n); }

}  // namespace brx
