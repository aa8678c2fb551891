// The sequential reader: one record of a formatted or unformatted interface
// file a call, with the special records consumed on the way.
//
// States of a file slot between calls:
//  - nothing read ahead (CPEND blank): the next header is read from the file;
//  - a header read ahead (CPEND its name, SAVE4 / SAVE4D its four values):
//    an open-ended record ended at the next record's header, which the next
//    call takes instead of reading;
//  - CPEND "ENDFILE ": the file ended after an open-ended record; the next
//    call reports the end of the file.
// The width (NWIDTH) and the record length (IRECSZ) change only through
// FORMAT and IRECSIZE records.
//
// The lines of a large formatted file come from its reading ahead (a thread
// that reads and splits the lines a few blocks ahead, lineahead.h), which
// holds the unit's position: for any other use (a message naming the line,
// a rewind, a close) the unit stands after the last line taken, as if it
// had read the lines itself.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "base/files.h"
#include "datastore/datastore.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/lineahead.h"
#include "resultdata/internal/seqrecords.h"

namespace brx::seqif {

namespace {

constexpr int kTextWords = 19;  // a packed line of 72 characters

// A record name against a literal of its first N characters (the whole
// name when N is the name length): a fixed-length compare, as every record
// passes through several of these.
template <std::size_t N>
bool named(std::string_view name, const char (&lit)[N]) {
    static_assert(N - 1 <= kNameChars);
    return name.size() >= N - 1 && std::memcmp(name.data(), lit, N - 1) == 0;
}

bool is_special_16(const Name& nm) {
    const std::string_view n = name_view(nm);
    return named(n, "IEND    ") || named(n, "FORMAT");
}

// Whether the fields of line L beyond its first K hold nothing but zeros
// (the last line of a counted record may be filled up with them).
bool zeros_beyond(const NumberLine& l, int k) {
    for (int j = std::max(k, 0); j < l.nfields && j < kFieldsPerLine; ++j)
        if (l.v[static_cast<std::size_t>(j)] != 0) return false;
    return true;
}

// One reading call on a sequential file, in the values of T (float or
// double) and with the differences of the member M.
template <class T>
class Reader {
public:
    Reader(const Member& m, int slot, ResultFileSlot& f, int iprsw, const ReaderHooks& hooks, std::span<T> values,
           int& maxnw)
        : m_(m),
          f_(f),
          iprsw_(iprsw),
          hooks_(hooks),
          rr_(seq_io_state().readers[static_cast<std::size_t>(slot - 1)]),
          ahead_slot_(seq_io_state().ahead[static_cast<std::size_t>(slot - 1)]),
          line_(seq_io_state().line),
          unit_(static_cast<int>(f.IFNUM)),
          fmt_(f.is_formatted()),
          values_(values),
          maxnw_(maxnw),
          cap_(static_cast<int>(std::clamp<long long>(maxnw, 0, static_cast<long long>(values.size())))) {}

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    [[nodiscard]] int run(FixedText& idgr, int& nw);
    [[nodiscard]] int more(const GroupType& g, std::string_view idgr, int ip, int& nw);

private:
    const Member& m_;
    ResultFileSlot& f_;
    int iprsw_;
    const ReaderHooks& hooks_;
    RecordReader& rr_;
    AheadSlot& ahead_slot_;
    std::string& line_;
    LineAhead* ahead_ = nullptr;  // the reading ahead this call takes lines from
    bool ahead_asked_ = false;
    bool from_ahead_ = false;
    int ahead_width_ = 0;
    LineAhead::Line got_{};
    NumberLine split_;  // a line split here (not by the reading ahead)
    int unit_;
    bool fmt_;
    std::span<T> values_;
    int& maxnw_;
    int cap_;
    int status_ = 0;  // the status of an ordinary record (identification)
    Name cur_{};      // the name of the record being read (traces)
    Name named_line_{};  // the name of a line met where a continuation line was due
    // The first words of the record as read (before a conversion to single
    // precision), for the words that hold numbers: SEEN_ has bit k when
    // word k came through put (else it stands in VALUES as read). Only a
    // word of SEEN_ is looked at: READ_ is left unset (a reading call is
    // made a record, and the words are many).
    static constexpr int kWordsSeen = 32;
    std::array<double, kWordsSeen> read_;
    std::uint32_t seen_ = 0;
    std::int64_t head_line_ = 0;  // the line of the record's header (formatted)
    double bad_value_ = 0;        // the value refused, and its word
    int bad_word_ = 0;
    int bad_line_word_ = 1;  // the word the refused value's header line starts with

    std::string_view cur() const { return name_view(cur_); }

    int width() const { return static_cast<int>(f_.NWIDTH); }

    // The report of a failed read; the call's negative status.
    [[nodiscard]] int bad_width(int w) {
        dhs_print(with_int("     Number field width is not 16 or 24:", w, 6));
        return error_return(fmt_ ? -rc::kFormattedRead : -rc::kUnformattedRead);
    }
    [[nodiscard]] int fail(int st) {
        const int code = fmt_ ? -rc::kFormattedRead : -rc::kUnformattedRead;
        if (st == kBadWidth) return bad_width(width());
        if (st == kOutOfRange || st == kInexactNumber) return refused_value(st, code);
        if (const auto why = length_fault(st); !why.empty()) {
            // A length word that does not fit the record's lines: where,
            // and what is wrong, in words of its own.
            dhs_print(fmt_ ? "     Error reading formatted results file." : "     Error reading unformatted results file.");
            dhs_print(where());
            for (const std::string& l : why) dhs_print("     " + l);
            return m_.io == IoReport::Full ? error_return(code) : code;
        }
        if (fmt_) {
            dhs_print("     Error reading formatted results file.");
            dhs_print(with_int("     Status", st, 6) + (m_.io == IoReport::Full ? with_int(" Unit", unit_, 6) : ""));
            dhs_print(where());
        } else {
            dhs_print("     Error reading unformatted results file.");
            dhs_print(with_int("     Status", st, 8) + with_int(" Unit", unit_, 4) +
                      with_int(" Record length", static_cast<long long>(f_.IRECSZ), 8));
        }
        if (m_.io != IoReport::Bare) {
            FixedText t(72);
            IOSTXT(st, t);
            dhs_print("     " + std::string(t.trimmed()));
        }
        return m_.io == IoReport::Full ? error_return(code) : code;
    }
    // Where a read stands: the file, the line (formatted: LINE, or the
    // line read last) and the record it belongs to.
    std::string where(std::int64_t line = 0) const {
        std::string w = "     File " + recio::file_name(unit_);
        if (fmt_) w += ", line " + std::to_string(line > 0 ? line : recio::line_number(unit_));
        if (!name_blank(cur_)) w += ", record " + std::string(trim_right(cur()));
        return w;
    }
    // A value the record cannot hold (kOutOfRange) or a number a 4-byte real
    // does not hold exactly (kInexactNumber): the value, its word and its
    // line, and the read's error CODE.
    [[nodiscard]] int refused_value(int st, int code) {
        const char* const form = fmt_ ? " formatted results file." : " unformatted results file.";
        char field[16];
        put_number(field, bad_value_, 16);  // as a file of width 16 holds it
        std::string_view value(field, 16);
        value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
        if (st == kOutOfRange) {
            dhs_print(std::string("     Overflow or Underflow occurred when reading") + form);
            dhs_print(with_int("     Status", kBadField, 6) + (fmt_ ? with_int(" Unit", unit_, 6) : ""));
            dhs_print("     The value " + std::string(value) + " (word" + dhs_i(bad_word_, 6) +
                      ") lies outside the range of a 4-byte real.");
        } else {
            dhs_print("     A number a 4-byte real does not hold exactly: " + std::string(value) + " in word" +
                      dhs_i(bad_word_, 6) + ",");
            dhs_print("     which holds a whole number (from -16777216 to 16777216 exactly).");
        }
        // The word's line from the record's header; else the line read last.
        std::int64_t line = 0;
        if (fmt_ && head_line_ > 0 && bad_line_word_ > 0 && bad_word_ >= bad_line_word_)
            line = head_line_ + (bad_word_ - bad_line_word_) / 4;
        else if (fmt_)
            line = line_read_last();
        dhs_print(where(line));
        return m_.io == IoReport::Full ? error_return(code) : code;
    }
    // The lines that say what is wrong with a record's length word, for
    // the statuses of such a fault (none for any other).
    std::vector<std::string> length_fault(int st) const {
        switch (st) {
        case kNamedContinuation:
            return {"A record (" + std::string(trim_right(name_view(named_line_))) +
                        ") begins where a continuation line is due:",
                    "the record's length word is larger than its lines."};
        case kBeyondLength:
            return {"The line holds more numbers than the record's length word takes:",
                    "the length word is smaller than the record."};
        case kShortOfLength:
            return {"The line holds fewer numbers than the record's length word asks for:",
                    "the length word is larger than the record."};
        case kLineAfterLength:
            return {"A continuation line follows the record's last word:",
                    "the record's length word is smaller than the record."};
        case kZeroLength: return {"The record's length word is 0: a record holds at least its length word."};
        case recio::kInputRecordTooLong:
            return {"The line is longer than " + std::to_string(kLongestLine) + " characters:",
                    "no line of an interface file is; the file is not read on."};
        default: return {};
        }
    }
    [[nodiscard]] int error_return(int code) {
        dhs_print(with_int(" *** ERROR RETURN FROM " + std::string(m_.name) + ", ERROR FLAG =", code, 6));
        return code;
    }
    [[nodiscard]] int too_small() {
        dhs_print("     Data group longer than buffer.");
        return error_return(-rc::kLongerThanBuffer);
    }
    // The rest of a record cannot go on in the caller's array: REST words
    // unread, the array holds CAP.
    [[nodiscard]] int too_long(std::string_view idgr, int rest) {
        if (iprsw_ > 0) {
            dhs_print("     Record is too long to fit in record array.");
            std::string l = "     IDGR: " + std::string(idgr) + " NWR: " + dhs_i(rest, 6) + " NREC:" + dhs_i(cap_, 6) +
                            " LENREC:";
            for (const ResultFileSlot& s : result_files().slots)
                if (s.is_sequential()) l += dhs_i(s.IRECSZ, 6);
            dhs_print(l);
        }
        return error_return(-rc::kLongerThanBuffer);
    }
    // The trace of one piece read: words I to LAST, K of them.
    void trace_piece(std::string_view idgr, int i, int last, int k) const {
        if (iprsw_ >= 3)
            dhs_print("     " + std::string(m_.trace) + ", IDGR: " + std::string(idgr) + dhs_i(i, 8) + dhs_i(last, 8) +
                      dhs_i(k, 8));
    }
    // The values of a piece read, four a line behind 8 blanks.
    void trace_values(int i, int k) const {
        if (iprsw_ < 3) return;
        char field[16];
        for (int q = i; q < i + k; q += 4) {
            std::string l(kNameChars, ' ');
            for (int j = q; j < std::min(q + 4, i + k); ++j) {
                numedit::edit_e_to(field, static_cast<double>(values_[static_cast<std::size_t>(j - 1)]), 16, 8);
                l.append(field, 16);
            }
            dhs_print(l);
        }
    }
    // The name line a typed member prints before the lines of a text record.
    void trace_text_name(std::string_view idgr, int level) const {
        if (m_.typed && iprsw_ >= level) dhs_print(std::string(m_.trace.size() + 13, ' ') + std::string(idgr));
    }

    // Word k (1-based) of VALUES from a double; kOutOfRange for a value that
    // overflows or underflows in a 32-bit real array.
    [[nodiscard]] int put(int k, double v) {
        if (k < kWordsSeen) {
            read_[static_cast<std::size_t>(k)] = v;
            seen_ |= std::uint32_t{1} << k;
        }
        if constexpr (std::is_same_v<T, float>) {
            float x = 0;
            if (int st = read_single(v, x)) {
                bad_value_ = v;
                bad_word_ = k;
                bad_line_word_ = 0;  // no line to tell: the one read last is named
                return st;
            }
            values_[static_cast<std::size_t>(k - 1)] = x;
        } else {
            values_[static_cast<std::size_t>(k - 1)] = v;
        }
        return 0;
    }
    // Word k as read from the file.
    double as_read(int k) const {
        return k < kWordsSeen && (seen_ >> k & 1) ? read_[static_cast<std::size_t>(k)]
                                                  : static_cast<double>(values_[static_cast<std::size_t>(k - 1)]);
    }
    // The words of WORDS (bit k for word k) among the first NW of the record
    // just read: each within what a 4-byte real holds exactly. FIRST is the
    // word its header line begins with (the line of a word in a message).
    // 0, or the failed read's status.
    [[nodiscard]] int numbers_held(std::uint32_t words, int nw, int first) {
        const int last = std::min({nw, cap_, kWordsSeen - 1});
        if (last < 1) return 0;
        // The words of WORDS from 1 to LAST, lowest first.
        const std::uint32_t upto_last = (~std::uint32_t{0} >> (kWordsSeen - 1 - last)) & ~std::uint32_t{1};
        for (std::uint32_t left = words & upto_last; left != 0; left &= left - 1) {
            const int k = std::countr_zero(left);
            const double v = as_read(k);
            if (std::fabs(v) <= kLargestExactWhole) continue;
            bad_value_ = v;
            bad_word_ = k;
            bad_line_word_ = first;
            return fail(kInexactNumber);
        }
        return 0;
    }
    void put_int_words(int k, std::span<const std::int32_t> w) {
        for (std::size_t j = 0; j < w.size(); ++j) values_[static_cast<std::size_t>(k - 1) + j] = packed_word<T>(w[j]);
    }
    void set(int k, double v) { values_[static_cast<std::size_t>(k - 1)] = static_cast<T>(v); }

    // The width the header line of a record of this name is written in.
    int header_width(const Name& nm) const {
        if (width() == 16 || is_special_16(nm)) return 16;
        if (hooks_.identify) {
            const GroupType g = hooks_.identify(name_view(nm));
            if (g.irec == 4) return 16;  // text records keep width 16
        }
        return width();
    }

    // The number of the line read last (the unit's own count, or the
    // reading ahead's, which holds the unit). A unit the reading ahead of
    // its slot holds stands at that one's point: asking the unit would let
    // go of the hold, and the next read would take it again (a record whose
    // header was read ahead by the one before it).
    std::int64_t line_read_last() const {
        if (from_ahead_ && ahead_ != nullptr) return ahead_->point().line_no;
        if (const LineAhead* held = ahead_slot_.lines.get(); held != nullptr && held->unit() == unit_ && held->held())
            return held->point().line_no;
        return recio::line_number(unit_);
    }
    // The record being read is a counted one, read whole.
    void counted_whole() {
        f_.counted_last.assign(cur());
        f_.counted_line = fmt_ ? line_read_last() : 0;
    }

    // The formatted line read last: in a block of the reading ahead, or in
    // line_ when the unit read it.
    std::string_view text() const { return from_ahead_ ? got_.text : std::string_view(line_); }

    // The next line of a formatted file (text()): 0, recio::kEndOfFile or
    // a status. From the reading ahead while it has lines, then from the
    // unit, which reads on after the last line the reading ahead handed out.
    [[nodiscard]] int next_line() {
        if (!ahead_asked_) {
            ahead_asked_ = true;
            ahead_ = lines_ahead(ahead_slot_, unit_, width(), seq_io_state().ahead_from);
            if (ahead_ != nullptr) ahead_width_ = ahead_->width();
        }
        if (ahead_ != nullptr) {
            // (The unit used in between, for a message: read on ahead only
            // from where it stands.)
            if ((ahead_->held() || ahead_->hold_again()) && ahead_->next(got_)) {
                from_ahead_ = true;
                return got_.text.size() > kLongestLine ? recio::kInputRecordTooLong : 0;
            }
            ahead_ = nullptr;
            end_lines_ahead(ahead_slot_);
        }
        from_ahead_ = false;
        return recio::read_line(unit_, line_, kLongestLine);
    }
    // The line read last split at width W (as parse_number_line does it;
    // the reading ahead has done so at its own width already): NL points
    // to the split, the reading ahead's own or split_ filled here (no
    // copy of a split for every line).
    [[nodiscard]] int split_line(int w, const NumberLine*& nl) {
        if (from_ahead_ && w == ahead_width_) {
            nl = got_.fields;
            return got_.status;
        }
        nl = &split_;
        return parse_number_line(text(), w, split_);
    }

    // The next header (or line record): 0, recio::kEndOfFile, or a status.
    // nf: the number fields the line holds (4 for a record).
    [[nodiscard]] int read_head(Name& nm, std::array<double, 4>& v, int& nf) {
        if (fmt_) {
            if (int st = next_line()) return st;
            const NumberLine* nl = nullptr;
            // At width 16 every line is read at 16; else a header may be
            // written at 16 (header_width).
            int w = width();
            if (w != 16) {
                const Name probe = make_name(text());
                if (!name_blank(probe)) w = header_width(probe);
            }
            if (int st = split_line(w, nl)) {
                // A field that is no number in a record's head line is that
                // record's fault, not the one read before it (whose end the
                // line may have been read to find).
                if (const Name named = make_name(text()); !name_blank(named)) cur_ = named;
                return st;
            }
            nm = nl->name;
            v = nl->v;
            nf = nl->nfields;
            return 0;
        }
        if (int st = rr_.next(unit_)) return st;
        nf = 4;
        return rr_.header(nm, v);
    }

    // The data records of a counted record from word p on: LEFT words in
    // records of at most RS. Stops with 7304 before a record that would end
    // beyond the room (NW the words read, SAVE4 word 1 the words left).
    [[nodiscard]] int data_records(int p, int left, int rs, int& nw) {
        while (left > 0) {
            const int k = std::min(rs, left);
            if (p + k - 1 > cap_) {
                nw = p - 1;
                f_.SAVE4[0] = static_cast<float>(left);
                return rc::kLongerThanBuffer;
            }
            trace_piece(cur(), p, p + k - 1, k);
            if (int st = read_words(p, k, width())) return fail(st);
            trace_values(p, k);
            p += k;
            left -= k;
        }
        f_.SAVE4[0] = 0;
        nw = p - 1;
        return status_;
    }

    // Words p.. p+n-1 from continuation lines of the width (formatted) or one
    // data record of n reals (unformatted; with any_width the reals may be of
    // either precision, told by the record's length). Every word must be there.
    // A continuation line is blank in its name field: a name there begins
    // the next record (kNamedContinuation). The words of a counted record
    // (LENGTH not Other) say so of a line too short for them
    // (kShortOfLength); read to the record's end, its last line holds
    // nothing but zeros beyond them (kBeyondLength).
    enum class Length { Other, Counted, CountedToEnd };
    [[nodiscard]] int read_words(int p, int n, int w, bool any_width = false, Length length = Length::Other) {
        if (n <= 0) return 0;
        if (fmt_) {
            for (int q = p; q < p + n; q += 4) {
                const int k = std::min(4, p + n - q);
                const int st = next_line();
                if (st == recio::kEndOfFile) return kTruncated;
                if (st) return st;
                const NumberLine* nl = nullptr;
                if (int s2 = split_line(w, nl)) return s2;
                if (!name_blank(nl->name)) {
                    named_line_ = nl->name;
                    return kNamedContinuation;
                }
                if (nl->nfields < k) return length == Length::Other ? kBadRecord : kShortOfLength;
                if (length == Length::CountedToEnd && !zeros_beyond(*nl, k)) return kBeyondLength;
                for (int j = 0; j < k; ++j)
                    if (int s3 = put(q + j, nl->v[static_cast<std::size_t>(j)])) return s3;
            }
            return 0;
        }
        const int st = rr_.next(unit_);
        if (st == recio::kEndOfFile) return kTruncated;
        if (st) return st;
        if (any_width) w = rr_.bytes().size() == 8 * static_cast<std::size_t>(n) ? 24 : 16;
        if constexpr (std::is_same_v<T, float>) {
            if (w == 24) {
                // 8-byte reals into 4-byte words: each through put, which
                // keeps what was read and refuses what does not fit.
                std::vector<double> d(static_cast<std::size_t>(n));
                if (int s2 = rr_.reals(24, d)) return s2;
                for (int j = 0; j < n; ++j)
                    if (int s3 = put(p + j, d[static_cast<std::size_t>(j)])) return s3;
                return 0;
            }
        }
        return rr_.reals(w, values_.subspan(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(n)));
    }
    // Words p.. p+n-1 of a counted record on a file without record length:
    // formatted continuation lines, or unformatted line records of a blank
    // name and four reals.
    [[nodiscard]] int read_line_words(int p, int n, bool to_end = false) {
        if (fmt_) return read_words(p, n, width(), false, to_end ? Length::CountedToEnd : Length::Counted);
        for (int q = p; q < p + n; q += 4) {
            Name nm{};
            std::array<double, 4> v{};
            int nf = 0;
            const int st = read_head(nm, v, nf);
            if (st == recio::kEndOfFile) return kTruncated;
            if (st) return st;
            if (!name_blank(nm)) return kTruncated;  // the next record began inside this one
            for (int j = 0; j < std::min(4, p + n - q); ++j)
                if (int s2 = put(q + j, v[static_cast<std::size_t>(j)])) return s2;
        }
        return 0;
    }

    // One text line of exactly n characters into text (blank-padded).
    // Formatted lines skip 8 columns when indent is set.
    [[nodiscard]] int read_text(std::size_t n, bool indent, char* text) {
        std::memset(text, ' ', n);
        if (fmt_) {
            const int st = next_line();
            if (st == recio::kEndOfFile) return kTruncated;
            if (st) return st;
            const std::string_view l = this->text();
            const std::size_t off = indent ? kNameChars : 0;
            if (trimmed_length(l) > off + n) return kBadRecord;  // the text would be cut
            if (l.size() > off) std::memcpy(text, l.data() + off, std::min(n, l.size() - off));
            return 0;
        }
        const int st = rr_.next(unit_);
        if (st == recio::kEndOfFile) return kTruncated;
        if (st) return st;
        const auto b = rr_.bytes();
        // TEXT / DATE lines are records of up to 72 characters; text
        // description lines exactly as long as the header says.
        if (indent ? b.size() != n : b.size() > n) return kBadRecord;
        std::memcpy(text, b.data(), b.size());
        return 0;
    }

    // The word of the record that its header line begins with: word 2 for
    // the records whose word 1 is not written (open-ended and text records),
    // else word 1.
    int header_first_word(const Name& nm) const {
        const std::string_view n = name_view(nm);
        if (named(n, "TEXT    ") || named(n, "DATE    ") || named(n, "BNWALO  ") || named(n, "BEWALO1 ")) return 2;
        if (name_blank(nm) || is_special_16(nm) || named(n, "IRECSIZE") || !hooks_.identify) return 1;
        const GroupType g = hooks_.identify(n);
        if (g.status == rc::kUnknownDataGroup) return 1;
        return g.irec == 2 || g.irec == 3 || g.irec == 5 || (g.irec == 4 && g.nref == 0) ? 2 : 1;
    }

    // A record with a negative first number that is no table definition: on
    // a formatted file, for the member that checks, a data group that has its
    // table already or whose records are of type 2, 3 or 4.
    bool ordinary_despite_sign(const Name& nm) const {
        if (!m_.header_check || !fmt_ || !hooks_.identify) return false;
        const GroupType g = hooks_.identify(name_view(nm));
        return g.status == 0 || g.irec == 2 || g.irec == 3 || g.irec == 4;
    }

    // The next line of an open-ended record into words at..: 1 read (NF its
    // fields), 0 the record ended (the next record's header, or the end of
    // the file, kept read ahead), negative a failure (reported).
    [[nodiscard]] int continuation(int at, int& nf) {
        Name nm{};
        std::array<double, 4> v{};
        nf = 0;
        const int st = read_head(nm, v, nf);
        if (st == recio::kEndOfFile) {
            f_.CPEND.assign("ENDFILE ");
            f_.SAVE4[0] = 0;
            f_.SAVE4D[0] = 0;
            return 0;
        }
        if (st) return fail(st);
        if (!name_blank(nm)) {
            keep_pending(nm, v);
            return 0;
        }
        if (nf == 0) nf = 4;  // a line without fields: four zeros
        for (int j = 0; j < nf; ++j)
            if (int s2 = put(at + j, v[static_cast<std::size_t>(j)])) return fail(s2);
        return 1;
    }

    void keep_pending(const Name& nm, const std::array<double, 4>& v) {
        f_.CPEND.assign(name_view(nm));
        for (std::size_t j = 0; j < 4; ++j) {
            f_.SAVE4D[j] = v[j];
            f_.SAVE4[j] = static_cast<float>(std::clamp(v[j], -3.4e38, 3.4e38));
        }
    }

    [[nodiscard]] int definition(const Name& nm, const std::array<double, 4>& hv, int w1);
    [[nodiscard]] int counted(int w1, const std::array<double, 4>& hv, int& nw);
    [[nodiscard]] int open_ended(const std::array<double, 4>& hv, int& nw);
    [[nodiscard]] int text_record(const std::array<double, 4>& hv, int& nw);
    [[nodiscard]] int text_description(const std::array<double, 4>& hv, int& nw);
    [[nodiscard]] int computed(const Name& nm, const std::array<double, 4>& hv, int& nw);
};

template <class T>
int Reader<T>::run(FixedText& idgr, int& nw) {
    for (;;) {
        Name nm{};
        std::array<double, 4> hv{};
        int nf = kFieldsPerLine;  // the fields of the header line
        if (!f_.CPEND.is_blank()) {
            nm = make_name(f_.CPEND.view());
            f_.CPEND.blank();
            hv = f_.SAVE4D;
        } else {
            const int st = read_head(nm, hv, nf);
            if (st == recio::kEndOfFile) nm = make_name("ENDFILE ");
            else if (st) return fail(st);
        }
        const std::string_view name = name_view(nm);
        seen_ = 0;
        head_line_ = fmt_ ? line_read_last() : 0;
        // A continuation line right after a counted record read whole is
        // one its length word left out (an empty line is passed over as
        // ever); any other header ends that record.
        const bool after_counted = !f_.counted_last.is_blank();
        if (after_counted && !name_blank(nm)) f_.counted_last.blank();
        cur_ = nm;
        idgr.assign(name);
        if (named(name, "ENDFILE ")) {
            // A file of this system's ends with its end mark: one without
            // is cut short, or was never written whole.
            dhs_print("     End of result file data.");
            dhs_print("     The file ends before its end mark (IEND): it is cut short or was not written whole.");
            dhs_print("     File " + recio::file_name(unit_));
            nw = 0;
            return -rc::kEndOfFile;
        }
        if (iprsw_ >= 2) dhs_print("     " + std::string(m_.trace) + ", IDGR: " + std::string(name));
        if (iprsw_ >= 3) {
            std::string l(m_.trace.size() + 13, ' ');
            l += name;
            char field[16];
            for (double x : hv) {
                numedit::edit_e_to(field, x, 16, 8);  // E16.8 without scale
                l.append(field, 16);
            }
            dhs_print(l);
        }
        if (cap_ < 4) return too_small();
        for (int j = 0; j < 4; ++j)
            if (int st = put(j + 1, hv[static_cast<std::size_t>(j)])) {
                bad_word_ += header_first_word(nm) - 1;  // the word the value is in the record
                return fail(st);
            }
        int w1 = 0;
        if (!word_to_int(hv[0], w1)) {
            // Beyond the integers: where the record has a number there (its
            // length, or an open-ended record's first word), said so.
            bad_value_ = hv[0];
            bad_word_ = bad_line_word_ = header_first_word(nm);
            const bool number = bad_word_ == 1 || (number_words(name) >> bad_word_ & 1);
            return fail(number && std::isfinite(hv[0]) ? kInexactNumber : kBadField);
        }
        nw = w1;

        if (w1 < 0 && !ordinary_despite_sign(nm)) {
            if (int st = definition(nm, hv, w1)) return st;
            if (m_.header_check) idgr.blank();
            continue;
        }
        if (named(name, "IEND    ")) {
            if (w1 == 0 || w1 == 2 || w1 == 4) {
                if (iprsw_ > 0) dhs_print("     End of result file data.");
                return rc::kEndOfFile;
            }
            if (w1 == 1) {
                if (iprsw_ > 0) dhs_print("     End of superelement results.");
                return rc::kEndOfSuperelement;
            }
            nw = std::min(w1, 4);
            return 0;
        }
        if (named(name, "IRECSIZE")) {
            int r = 0;
            if (!word_to_int(hv[1], r) || r < 1 || r > (1 << 24)) return fail(kBadRecord);
            f_.IRECSZ = r;
            continue;
        }
        if (named(name, "TEXT    ") || named(name, "DATE    ")) return text_record(hv, nw);
        if (named(name, "BNWALO  ") || named(name, "BEWALO1 ")) {
            const int st = computed(nm, hv, nw);
            if (st < 0) return st;
            const int bad = numbers_held(number_words(name), nw, 2);
            return bad != 0 ? bad : st;
        }
        if (named(name, "FORMAT")) {
            // A FORMAT record of this member's own width is read on; one of
            // the other width hands the file to the other member (7354).
            // Every record named FORMAT... sets a width wherever it goes (a
            // writer takes it as such), so one of a width the files do not
            // have (20, 32, 8) is refused here, naming it, rather than kept
            // to break every later write. The width is the integer part of
            // word 2, or of word 1 in the one-word form.
            int w = 0;
            if (named(name, "FORMAT16")) w = 16;
            else if (named(name, "FORMAT24")) w = 24;
            else {
                for (const double v : {hv[1], hv[0]})
                    if (const double t = std::trunc(v); t == 16 || t == 24) {
                        w = static_cast<int>(t);
                        break;
                    }
                if (w == 0) {
                    const double t = std::trunc(hv[1]);
                    dhs_print(with_int("     Number field width is not 16 or 24:",
                                       std::isfinite(t) && std::fabs(t) < 1.0e9 ? static_cast<long long>(t) : 0, 6));
                    dhs_print(where());
                    return error_return(fmt_ ? -rc::kFormattedRead : -rc::kUnformattedRead);
                }
            }
            f_.NWIDTH = w;
            if (w == m_.native_width) continue;
            nw = 0;
            return rc::kPrecisionChanged;
        }
        if (name_blank(nm)) {
            if (after_counted && nf > 0 && (!fmt_ || line_read_last() == f_.counted_line + 1)) {
                cur_ = make_name(f_.counted_last.view());
                f_.counted_last.blank();
                return fail(kLineAfterLength);
            }
            dhs_print("     Unsupported data type ignored." + std::string(name));
            continue;
        }
        const GroupType g = hooks_.identify ? hooks_.identify(name) : GroupType{rc::kUnknownDataGroup, 0, 0};
        status_ = g.status;
        // The words that hold numbers are taken as read: beyond what a
        // 4-byte real holds exactly the record is refused, at its line.
        const std::uint32_t numbers = number_words(name);
        constexpr std::uint32_t kLengthWord = 1u << 1;
        int st = 0;
        if (g.status == rc::kUnknownDataGroup || (g.irec != 2 && g.irec != 3 && g.irec != 4 && g.irec != 5)) {
            st = counted(w1, hv, nw);
            if (st < 0 || w1 <= 0) return st;
            const int bad = numbers_held(numbers | kLengthWord, nw, 1);
            return bad != 0 ? bad : st;
        }
        if (g.irec == 4) {
            if (g.nref == 0) return text_record(hv, nw);
            st = text_description(hv, nw);
            if (st < 0) return st;
            const int bad = numbers_held(numbers, 4, 1);
            return bad != 0 ? bad : st;
        }
        st = open_ended(hv, nw);
        if (st < 0) return st;
        const int bad = numbers_held(numbers, nw, 2);
        return bad != 0 ? bad : st;
    }
}

template <class T>
int Reader<T>::definition(const Name& nm, const std::array<double, 4>& hv, int w1) {
    std::array<int, 3> itab{};
    int ntab = 0;
    if (w1 >= -3) {
        ntab = -w1 - 1;
        if (!word_to_int(hv[1], itab[0]) || !word_to_int(hv[2], itab[1])) return fail(kBadField);
    } else {
        if (!word_to_int(hv[1], ntab) || !word_to_int(hv[2], itab[0]) || !word_to_int(hv[3], itab[1]))
            return fail(kBadField);
        const int extra = -w1 - 4;
        if (extra > 4) return fail(kBadRecord);  // at most one line of extents and width
        if (extra > 0) {
            if (cap_ < 4 + extra) return too_small();
            // The definition's lines are always of width 16; as one record
            // they may be of either precision.
            if (int st = read_words(5, extra, 16, true)) return fail(st);
            if (!word_to_int(values_[4], itab[2])) return fail(kBadField);
        }
    }
    // A definition that goes on beyond its extents carries the output
    // file's width in the word after them (16.x or 24.x; 24 makes the table
    // one of 64-bit reals). Only a word 2 of 2 or 3 counts extents here: the
    // definitions this system writes hold a data group code there, and end
    // with their extents. Otherwise the output takes the input file's width.
    int out_width = width();
    const int extra = std::max(-w1 - 4, 0);
    if (w1 < -2 - ntab && (ntab == 2 || ntab == 3) && 3 + ntab <= 4 + extra) {
        const double wv = std::trunc(static_cast<double>(values_[static_cast<std::size_t>(2 + ntab)]));
        if (wv == 16 || wv == 24) {
            out_width = static_cast<int>(wv);
            if (ntab == 2) itab[2] = 0;
            if (out_width == 24) ntab += 200;
        }
    }
    if (!hooks_.define_table) return 0;
    const int st = hooks_.define_table(name_view(nm), itab, ntab, out_width);
    if (st < 0) return error_return(st);
    return 0;
}

template <class T>
int Reader<T>::counted(int w1, const std::array<double, 4>& hv, int& nw) {
    nw = w1;
    // Word 1 counts the record's words, itself among them.
    if (w1 == 0) return fail(kZeroLength);
    const bool records = !fmt_ && f_.IRECSZ > 0;
    if (!records && cap_ < nw) {
        maxnw_ = cap_;
        nw = 4 * (cap_ / 4);
        f_.SAVE4[0] = static_cast<float>(w1 - nw);
        status_ = rc::kLongerThanBuffer;
    } else {
        f_.SAVE4[0] = 0;
    }
    if (fmt_) {
        // The header line holds words 1 to 4: those beyond a shorter
        // record's length are zeros.
        for (int j = w1; j >= 1 && j < 4; ++j)
            if (hv[static_cast<std::size_t>(j)] != 0) return fail(kBeyondLength);
        if (nw > 4)
            if (int st = read_words(5, nw - 4, width(), false,
                                    status_ != rc::kLongerThanBuffer ? Length::CountedToEnd : Length::Counted))
                return fail(st);
        // A long table definition handed out as an ordinary record (its data
        // group has its table already): its further words, on lines of width
        // 16, go with it and are never read as records of their own.
        if (nw < -4) {
            if (cap_ < -nw) return too_small();
            if (int st = read_words(5, -nw - 4, 16, true)) return fail(st);
        }
        if (status_ != rc::kLongerThanBuffer) counted_whole();
        return status_;
    }
    if (records) {
        const int rs = static_cast<int>(f_.IRECSZ);
        const int st = data_records(5, w1 - 4, rs, nw);
        if (st == rc::kLongerThanBuffer) maxnw_ = nw;
        else if (st >= 0) nw = w1;  // a record of fewer than 4 words keeps its count
        if (st >= 0 && st != rc::kLongerThanBuffer) counted_whole();
        return st;
    }
    // No record length: the words follow in line records of four reals; the
    // first line record that is not blank-named is the next header.
    int p = 5;
    do {
        if (p + 3 > cap_) {
            maxnw_ = p - 1;
            nw = p - 1;
            return rc::kLongerThanBuffer;
        }
        trace_piece(cur(), p, p + 3, 4);
        Name nm{};
        std::array<double, 4> v{};
        int nf = 0;
        const int st = read_head(nm, v, nf);
        if (st == recio::kEndOfFile) {
            if (p <= nw) return fail(kTruncated);
            f_.CPEND.assign("ENDFILE ");
            f_.SAVE4[0] = 0;
            f_.SAVE4D[0] = 0;
            return status_;
        }
        if (st) return fail(st);
        if (!name_blank(nm)) {
            keep_pending(nm, v);
            if (p <= nw) return fail(kTruncated);
            return status_;
        }
        for (int j = 0; j < 4; ++j)
            if (int s2 = put(p + j, v[static_cast<std::size_t>(j)])) return fail(s2);
        p += 4;
    } while (p <= nw);
    counted_whole();
    return status_;
}

template <class T>
int Reader<T>::open_ended(const std::array<double, 4>& hv, int& nw) {
    if (cap_ < 5) return too_small();
    // Words 2 to 5 are the header values (put as words 1 to 4 before the
    // record's kind was known).
    seen_ = 0;
    for (int j = 0; j < 4; ++j)
        if (int st = put(j + 2, hv[static_cast<std::size_t>(j)])) return fail(st);
    nw = 5;
    values_[0] = 5;
    for (;;) {
        if (nw + 4 > cap_) {
            maxnw_ = nw;
            return rc::kLongerThanBuffer;
        }
        trace_piece(cur(), nw + 1, nw + 4, 4);
        int nf = 0;
        const int r = continuation(nw + 1, nf);
        if (r <= 0) return r < 0 ? r : status_;
        nw += nf;
        values_[0] = static_cast<T>(nw);
    }
}

template <class T>
int Reader<T>::text_record(const std::array<double, 4>& hv, int& nw) {
    if (cap_ < 5) return too_small();
    trace_text_name(cur(), 1);
    for (int j = 0; j < 4; ++j) set(j + 2, hv[static_cast<std::size_t>(j)]);
    nw = 5;
    values_[0] = 5;
    int n = 0;
    if (!word_to_int(hv[2], n) || n < 0) return fail(kBadRecord);
    char text[kTextLineChars];
    std::array<std::int32_t, kTextWords> words{};
    for (int t = 1; t <= n; ++t) {
        if (nw + kTextWords > cap_) {
            maxnw_ = nw;
            f_.SAVE4[1] = 0;  // lines of 72 characters
            f_.SAVE4[2] = static_cast<float>(t);
            f_.SAVE4[3] = static_cast<float>(n);
            // Word 1 the whole record's length, as a counted record's: a
            // data base takes the record's room at once, and the rest goes
            // into it piece after piece.
            values_[0] = static_cast<T>(nw + static_cast<long long>(n - t + 1) * kTextWords);
            return rc::kLongerThanBuffer;
        }
        if (int st = read_text(kTextLineChars, false, text)) return fail(st);
        const Word k = pack_text(std::string_view(text, kTextLineChars), words);
        put_int_words(nw + 1, std::span<const std::int32_t>(words.data(), static_cast<std::size_t>(k)));
        nw += static_cast<int>(k);
        if (iprsw_ > 0) dhs_print("     " + std::string(text, kTextLineChars));
    }
    values_[0] = static_cast<T>(nw);
    return 0;
}

template <class T>
int Reader<T>::text_description(const std::array<double, 4>& hv, int& nw) {
    int c3 = 0, c4 = 0, nhead = 0;
    if (!word_to_int(hv[2], c3) || !word_to_int(hv[3], c4) || !word_to_int(hv[0], nhead) || c3 < 0 || c4 < 0)
        return fail(kBadRecord);
    const int nname = c3 / 100, lname = c3 % 100, ntext = c4 / 100, ltext = c4 % 100;
    if (lname > kDescLineChars || ltext > kDescLineChars) return fail(kBadRecord);
    trace_text_name(cur(), 3);
    char text[kDescLineChars];
    std::array<std::int32_t, kDescLineChars / 4 + 2> words{};
    int pos = 5;
    auto line_words = [](int chars) { return (chars - 1) / 4 + 2; };
    for (int j = 0; j < nname; ++j) {
        if (pos + line_words(lname) - 1 > cap_) return too_small();
        if (int st = read_text(static_cast<std::size_t>(lname), true, text)) return fail(st);
        const Word k = pack_text(std::string_view(text, static_cast<std::size_t>(lname)), words);
        put_int_words(pos, std::span<const std::int32_t>(words.data(), static_cast<std::size_t>(k)));
        pos += static_cast<int>(k);
        if (iprsw_ >= 3) dhs_print("        " + std::string(text, static_cast<std::size_t>(lname)));
    }
    for (int j = 0; j < ntext; ++j) {
        if (pos + line_words(ltext) - 1 > cap_) {
            maxnw_ = pos - 1;
            f_.SAVE4[1] = static_cast<float>(ltext);  // indented lines of this length
            f_.SAVE4[2] = static_cast<float>(j + 1);
            f_.SAVE4[3] = static_cast<float>(ntext);
            // The words handed out, as every cut record tells them; word 1
            // the whole record's length, as a whole record's (a data base
            // takes the record's room at once, and the rest goes into it).
            nw = pos - 1;
            values_[0] = static_cast<T>(pos - 1 + static_cast<long long>(ntext - j) * line_words(ltext));
            return rc::kLongerThanBuffer;
        }
        if (int st = read_text(static_cast<std::size_t>(ltext), true, text)) return fail(st);
        const Word k = pack_text(std::string_view(text, static_cast<std::size_t>(ltext)), words);
        put_int_words(pos, std::span<const std::int32_t>(words.data(), static_cast<std::size_t>(k)));
        pos += static_cast<int>(k);
        if (iprsw_ >= 3) dhs_print("        " + std::string(text, static_cast<std::size_t>(ltext)));
    }
    nw = pos - 1;
    values_[0] = static_cast<T>(nw);
    return status_;
}

template <class T>
int Reader<T>::computed(const Name& nm, const std::array<double, 4>& hv, int& nw) {
    if (cap_ < 5) return too_small();
    seen_ = 0;
    for (int j = 0; j < 4; ++j)
        if (int st = put(j + 2, hv[static_cast<std::size_t>(j)])) return fail(st);
    int a = 0, b = 0;
    if (!word_to_int(hv[2], a) || !word_to_int(hv[3], b) || a < 0 || b < 0) return fail(kBadRecord);
    // The words per block first: a crafted count of two billion must not
    // overflow the product.
    const long long per = name_view(nm) == "BNWALO  " ? static_cast<long long>(a) + 1 : 3LL * a + 4;
    if (b > 0 && per > cap_) return too_small();
    const long long n = name_view(nm) == "BNWALO  " ? b * per : b * per + 1;
    if (n + 5 > cap_) return too_small();
    nw = static_cast<int>(n + 5);
    values_[0] = static_cast<T>(nw);
    if (int st = read_words(6, static_cast<int>(n), width(), true)) return fail(st);
    return 0;
}


// The rest of a record that a reading call handed out in part (7304), from
// the state it left: SAVE4 word 1 the words of a counted record still unread,
// word 2 the line length of a cut text description (0: TEXT / DATE lines),
// words 3 and 4 the next text line and the line count. Open-ended records
// go on until the next record's header, which is kept read ahead.
template <class T>
int Reader<T>::more(const GroupType& g, std::string_view idgr, int /*ip*/, int& nw) {
    status_ = g.status;
    cur_ = make_name(idgr);
    if (iprsw_ >= 4) dhs_print("     " + std::string(m_.trace) + ", IDGR: " + std::string(cur()));
    if (g.irec == 4) {
        if constexpr (std::is_same_v<T, double>) {
            dhs_print("     Impossible data group type. IDGR: " + std::string(idgr));
            return error_return(-rc::kUnsupportedType);
        }
        int len = 0, t = 0, l = 0;
        if (!word_to_int(f_.SAVE4[1], len) || !word_to_int(f_.SAVE4[2], t) || !word_to_int(f_.SAVE4[3], l) ||
            len < 0 || len > kTextLineChars || t < 1)
            return fail(kBadRecord);
        const bool indent = len > 0;
        const std::size_t chars = indent ? static_cast<std::size_t>(len) : kTextLineChars;
        const int lw = static_cast<int>((chars + 3) / 4) + 1;  // words of one packed line
        char text[kTextLineChars];
        std::array<std::int32_t, kTextWords> words{};
        int p = 1;
        nw = 0;
        for (int j = t; j <= l; ++j) {
            if (p + lw - 1 > cap_) {
                if (p == 1) return too_small();
                maxnw_ = p - 1;
                f_.SAVE4[2] = static_cast<float>(j);
                return rc::kLongerThanBuffer;
            }
            if (int st = read_text(chars, indent, text)) return fail(st);
            const Word k = pack_text(std::string_view(text, chars), words);
            put_int_words(p, std::span<const std::int32_t>(words.data(), static_cast<std::size_t>(k)));
            p += static_cast<int>(k);
            nw = p - 1;
            if (iprsw_ > 0) dhs_print("     " + std::string(text, chars));
        }
        f_.SAVE4[2] = static_cast<float>(l + 1);
        return status_;
    }
    if (g.irec == 2 || g.irec == 3 || g.irec == 5) {
        nw = 0;
        if (f_.CPEND == "ENDFILE ") return rc::kOutsideRecord;
        for (int i = 1;;) {
            if (i + 3 > cap_) {
                if (i == 1) return too_small();
                maxnw_ = i - 1;
                return rc::kLongerThanBuffer;
            }
            trace_piece(cur(), i, i + 3, 4);
            int nf = 0;
            const int r = continuation(i, nf);
            if (r < 0) return r;
            if (r == 0) return i == 1 ? rc::kOutsideRecord : status_;
            nw = i + nf - 1;  // the words handed out, as for the other kinds
            i += nf;
        }
    }
    // Counted records.
    int rest = 0;
    if (!word_to_int(f_.SAVE4[0], rest) || rest < 0) return fail(kBadRecord);
    nw = 0;
    if (rest == 0) return rc::kOutsideRecord;
    const bool records = !fmt_ && f_.IRECSZ > 0;
    if (records) {
        const int rs = static_cast<int>(f_.IRECSZ);
        if (std::min(rest, rs) > cap_) return too_long(cur(), rest);
        const int st = data_records(1, rest, rs, nw);
        if (st >= 0 && st != rc::kLongerThanBuffer) counted_whole();
        return st;
    }
    int m = rest;
    int ierr = status_;
    if (rest > cap_) {
        if (cap_ < 4) return too_long(cur(), rest);
        m = 4 * (cap_ / 4);
        ierr = rc::kLongerThanBuffer;
    }
    if (int st = read_line_words(1, m, m == rest)) return fail(st);
    f_.SAVE4[0] = static_cast<float>(rest - m);
    if (m == rest) counted_whole();
    nw = m;
    return ierr;
}

}  // namespace

bool word_to_int(double v, int& out) noexcept {
    if (!(std::fabs(v) < 2147483647.5)) return false;
    out = static_cast<int>(std::lround(v));
    return true;
}

namespace {

// A name the reader takes as a record of its own kind (an end, a record
// length, a text, a computed length, a width, a blank line).
bool special_name(const Name& nm) {
    const std::string_view n = name_view(nm);
    return name_blank(nm) || named(n, "ENDFILE ") || named(n, "IEND    ") || named(n, "IRECSIZE") ||
           named(n, "TEXT    ") || named(n, "DATE    ") || named(n, "BNWALO  ") || named(n, "BEWALO1 ") ||
           named(n, "FORMAT");
}

// The words of NUMBERS (bit k for word k) among the four from word FIRST
// on, as bits 0 to 3.
std::uint32_t numbers_from(std::uint32_t numbers, int first) {
    return first >= 1 && first < 32 ? numbers >> first & 0xFu : 0;
}

// V as the reader puts it into a word of single precision (OUT); false
// when it refuses it: out of that range, or, in a word that holds a number
// (NUMBER), beyond what a 4-byte real holds exactly.
bool single_word(double v, bool number, float& out) {
    return read_single(v, out) == 0 && !(number && !(std::fabs(v) <= kLargestExactWhole));
}

// Four header values, words FIRST to FIRST + 3, as the reader puts them into
// words of single precision; false for one it refuses.
bool single_values(const std::array<double, 4>& v, std::uint32_t numbers, int first, std::array<float, 4>& out) {
    const std::uint32_t here = numbers_from(numbers, first);
    for (std::size_t j = 0; j < 4; ++j)
        if (!single_word(v[j], (here >> j & 1) != 0, out[j])) return false;
    return true;
}

// The first N values of line F, words FIRST on, appended to WORDS as the
// reader puts them into words of single precision; false at one it refuses
// (the caller drops what was appended).
bool append_singles(const NumberLine& f, int n, std::uint32_t numbers, int first, std::vector<float>& words) {
    const std::uint32_t here = numbers_from(numbers, first);
    for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
        float x = 0;
        if (!single_word(f.v[j], (here >> j & 1) != 0, x)) return false;
        words.push_back(x);
    }
    return true;
}

// A counted record whose header is the next line of AHEAD, when the reader
// would take it as a record of name NM with status 0 and nothing printed:
// its words appended to WORDS, the lines it spans in LINES. False (WORDS as
// they were) for any other. NUMBERS: the words that hold numbers.
bool counted_record(const LineAhead& ahead, const Name& nm, std::uint32_t numbers, int cap, std::vector<float>& words,
                    std::size_t& lines) {
    LineAhead::Line l;
    if (!ahead.peek(0, l) || l.status != 0 || l.fields->name != nm) return false;
    // The header: four values of single precision, word 1 the count (a
    // negative one is a table definition or a long one's lines).
    std::array<float, 4> head{};
    if (!single_values(l.fields->v, numbers, 1, head)) return false;
    int w1 = 0;
    if (!word_to_int(l.fields->v[0], w1) || w1 < 1 || w1 > cap || !zeros_beyond(*l.fields, w1)) return false;
    const std::size_t base = words.size();
    words.insert(words.end(), head.begin(), head.begin() + std::min(w1, 4));
    // The further words, four a line (as many fields as the line's words
    // need, zeros beyond them), each line blank in its name field; the
    // reader itself reports a record whose lines and length word differ.
    std::size_t k = 1;
    for (int q = 5; q <= w1; q += 4, ++k) {
        const int n = std::min(4, w1 - q + 1);
        if (!(ahead.peek(k, l) && l.status == 0 && name_blank(l.fields->name) && l.fields->nfields >= n &&
              (n == 4 || zeros_beyond(*l.fields, n)) && append_singles(*l.fields, n, numbers, q, words))) {
            words.resize(base);
            return false;
        }
    }
    // A continuation line after the last word: the reader reports it.
    if (ahead.peek(k, l) && l.status == 0 && name_blank(l.fields->name)) {
        words.resize(base);
        return false;
    }
    lines = k;
    return true;
}

// An open-ended record of header values HV (its header read ahead), when
// the reader would take it with status 0 and nothing printed: its words
// (the count, the header values, the words of its continuation lines)
// appended to WORDS, LINES the lines it spans up to and with the next
// record's header, NEXT that header (its line read ahead, as the reader
// keeps it). False (WORDS as they were) for any other, and for one whose
// next header is not in the block in hand.
bool open_record(const LineAhead& ahead, const std::array<double, 4>& hv, std::uint32_t numbers, int cap,
                 std::vector<float>& words, std::size_t& lines, const NumberLine*& next) {
    std::array<float, 4> head{};
    int w1 = 0;
    if (cap < 5 || !single_values(hv, numbers, 2, head) || !word_to_int(hv[0], w1) || w1 < 0) return false;
    const std::size_t base = words.size();
    words.push_back(5);
    words.insert(words.end(), head.begin(), head.end());
    int nw = 5;
    LineAhead::Line l;
    for (std::size_t k = 0;; ++k) {
        bool ok = nw + 4 <= cap && ahead.peek(k, l) && l.status == 0;
        if (ok && !name_blank(l.fields->name)) {
            words[base] = static_cast<float>(nw);
            lines = k + 1;
            next = l.fields;
            return true;
        }
        // A continuation line; one without fields gives four zeros.
        const int nf = ok && l.fields->nfields == 0 ? 4 : (ok ? l.fields->nfields : 0);
        if (!(ok && append_singles(*l.fields, nf, numbers, nw + 1, words))) {
            words.resize(base);
            return false;
        }
        nw += nf;
    }
}

}  // namespace

std::size_t read_plain_run(int slot, ResultFileSlot& f, int iprsw, const ReaderHooks& hooks, std::string_view idgr,
                           int maxnw, std::vector<float>& words, std::vector<std::uint32_t>& at, std::size_t most) {
    if (iprsw != 0 || !f.is_formatted() || f.NWIDTH != 16 || !hooks.identify || maxnw < 5) return 0;
    const Name nm = make_name(idgr);
    if (special_name(nm)) return 0;
    AheadSlot& s = seq_io_state().ahead[static_cast<std::size_t>(slot - 1)];
    LineAhead* const ahead = s.lines.get();
    if (ahead == nullptr || ahead->unit() != static_cast<int>(f.IFNUM) || ahead->width() != 16 || !ahead->held())
        return 0;
    // A data group known with its table (what a put of one of its records
    // leaves as it was), of counted or open-ended records.
    const GroupType g = hooks.identify(name_view(nm));
    if (g.status != 0) return 0;
    const bool counted = g.irec == 0 || g.irec == 1;
    const bool open = g.irec == 2 || g.irec == 3;
    // A counted record's header is the next line; an open-ended one's was
    // read with the record before it (the record handed out last).
    if (counted ? !f.CPEND.is_blank() : !open || make_name(f.CPEND.view()) != nm) return 0;
    std::array<double, 4> hv = f.SAVE4D;
    // The words that hold numbers; a counted record's length among them.
    const std::uint32_t numbers = number_words(name_view(nm)) | (counted ? 1u << 1 : 0u);
    const NumberLine* pending = nullptr;
    std::size_t taken = 0;
    std::size_t lines = 0;
    while (taken < most && words.size() < (std::size_t{1} << 30)) {
        if (counted) {
            if (!counted_record(*ahead, nm, numbers, maxnw, words, lines)) break;
        } else {
            const NumberLine* next = nullptr;
            if (!open_record(*ahead, hv, numbers, maxnw, words, lines, next)) break;
            pending = next;
            hv = next->v;
        }
        ahead->skip(lines);
        at.push_back(static_cast<std::uint32_t>(words.size()));
        ++taken;
        if (pending != nullptr && pending->name != nm) break;
    }
    if (taken == 0) return 0;
    if (counted) {
        f.SAVE4[0] = 0;
        f.counted_last.assign(name_view(nm));
        f.counted_line = ahead->point().line_no;
    } else {
        // The header after the last record read ahead, as the reader keeps it.
        f.CPEND.assign(name_view(pending->name));
        for (std::size_t j = 0; j < 4; ++j) {
            f.SAVE4D[j] = hv[j];
            f.SAVE4[j] = static_cast<float>(std::clamp(hv[j], -3.4e38, 3.4e38));
        }
    }
    return taken;
}

template <class T>
int read_next_as(const Member& m, int slot, ResultFileSlot& f, int iprsw, const ReaderHooks& hooks, FixedText& idgr,
                 int& nw, std::span<T> values, int& maxnw) {
    Reader<T> r(m, slot, f, iprsw, hooks, values, maxnw);
    return r.run(idgr, nw);
}
template int read_next_as<float>(const Member&, int, ResultFileSlot&, int, const ReaderHooks&, FixedText&, int&,
                                 std::span<float>, int&);
template int read_next_as<double>(const Member&, int, ResultFileSlot&, int, const ReaderHooks&, FixedText&, int&,
                                  std::span<double>, int&);

template <class T>
int read_more_as(const Member& m, int slot, ResultFileSlot& f, int iprsw, const GroupType& g, std::string_view idgr,
                 int ip, int& nw, std::span<T> values, int& maxnw) {
    ReaderHooks none;
    Reader<T> r(m, slot, f, iprsw, none, values, maxnw);
    return r.more(g, idgr, ip, nw);
}
template int read_more_as<float>(const Member&, int, ResultFileSlot&, int, const GroupType&, std::string_view, int,
                                 int&, std::span<float>, int&);
template int read_more_as<double>(const Member&, int, ResultFileSlot&, int, const GroupType&, std::string_view, int,
                                  int&, std::span<double>, int&);

int read_next(int slot, ResultFileSlot& f, int iprsw, const ReaderHooks& hooks, FixedText& idgr, int& nw,
              std::span<float> values, int& maxnw) {
    return read_next_as<float>(kGrec73, slot, f, iprsw, hooks, idgr, nw, values, maxnw);
}

}  // namespace brx::seqif
