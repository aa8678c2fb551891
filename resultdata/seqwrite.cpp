// The sequential writers: one record (PRES73), the next piece of a record
// (PREM73) and text records (PTXT73) on formatted and unformatted files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>

#include "datastore/datastore.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/seqrecords.h"

namespace brx::seqif {

namespace {

template <class T>
int round_word(T v) {
    int n = 0;
    return word_to_int(static_cast<double>(v), n) ? n : 0;
}

// Whether every value of V is a number that a reader of a file of WIDTH
// takes (no NaN, no infinity; at width 16 nothing beyond single precision),
// without a branch a value: a NaN compares false.
template <class T>
bool all_readable(std::span<const T> v, int width) {
    bool ok = true;
    if constexpr (std::is_same_v<T, float>) {
        (void)width;  // every finite float is a single-precision value
        for (const float x : v) ok &= std::fabs(x) <= std::numeric_limits<float>::max();
    } else {
        float f = 0;
        for (const double x : v)
            ok &= std::fabs(x) <= std::numeric_limits<double>::max() && (width == 24 || read_single(x, f) == 0);
    }
    return ok;
}

// One writing call on a sequential output slot, in the values of T and with
// the differences of the member.
template <class T>
class Writer {
public:
    Writer(const Member& m, ResultFileSlot& out, std::array<float, 4>* text_state, int iprsw,
           const Identify& identify, std::string_view idgr, std::span<const T> values, int& maxnw)
        : m_(m),
          routine_(m.name),
          out_(out),
          text_state_(text_state),
          iprsw_(iprsw),
          identify_(identify),
          name_(make_name(idgr)),
          unit_(static_cast<int>(out.IFNUM)),
          fmt_(out.is_formatted()),
          values_(values),
          maxnw_(maxnw),
          cap_(static_cast<int>(std::clamp<long long>(maxnw, 0, static_cast<long long>(values.size())))),
          lim_(cap_) {}

    [[nodiscard]] int record(int nw);
    [[nodiscard]] int more(int nw);

private:
    const Member& m_;
    std::string_view routine_;
    ResultFileSlot& out_;
    std::array<float, 4>* text_state_;
    int iprsw_;
    const Identify& identify_;
    Name name_;
    int unit_;
    bool fmt_;
    std::span<const T> values_;
    int& maxnw_;
    int cap_;
    int lim_;  // the last word of packed text lines that may be read: min(NW, MAXNW)

    std::string_view name() const { return name_view(name_); }
    int width() const { return static_cast<int>(out_.NWIDTH); }
    std::span<const T> words(int first, int n) const {
        return values_.subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(std::max(n, 0)));
    }

    // The error report: the put routine adds the data store's error flag and
    // the record's identification; the routine that puts more words of a
    // record names the status alone.
    // A write the file refused is no pointer table error: the record being
    // written is named as such.
    [[nodiscard]] int error_return(int code, bool io_error = false) {
        const std::string head =
            with_int(" *** ERROR RETURN FROM " + std::string(routine_) + ", ERROR FLAG =", code, 6);
        if (routine_ == "PREM73") {
            dhs_print(head);
            return code;
        }
        dhs_print(head + dhs_i(dhs_error(), 6));
        if (iprsw_ >= 0)
            dhs_print((io_error ? "     Record being written. IDGR:" : "     Pointer table error. IDGR:") +
                      std::string(name()) + dhs_i(group().nref, 8));
        return code;
    }
    // The traces of a call: the name and the words passed, then the first
    // four values.
    void trace_call(int nw) const {
        if (iprsw_ >= 3) dhs_print("     " + std::string(routine_) + ", IDGR: " + std::string(name()) + dhs_i(nw, 8));
        if (iprsw_ >= 4) {
            std::string l(19, ' ');
            l += name();
            char field[16];
            for (int j = 0; j < std::min(lim_, 4); ++j) {
                put_number(field, static_cast<double>(values_[static_cast<std::size_t>(j)]), 16);
                l.append(field, 16);
            }
            dhs_print(l);
        }
    }
    // A width W refused (the file's, or the one a FORMAT record would set).
    [[nodiscard]] int bad_width(int w) {
        dhs_print(with_int("     Number field width is not 16 or 24:", w, 6));
        return error_return(fmt_ ? -rc::kFormattedWrite : -rc::kUnformattedWrite, false);
    }
    [[nodiscard]] int fail(int st) {
        if (st == kBadWidth) return bad_width(width());
        dhs_print(fmt_ ? "     Error writing to formatted results file."
                       : "     Error writing to unformatted results file.");
        dhs_print(with_int("     Fortran I/O Status value:", st, 6));
        const std::string text = recio::io_status_text(st);
        dhs_print("     " + text.substr(0, text.find_last_not_of(' ') + 1));
        return error_return(fmt_ ? -rc::kFormattedWrite : -rc::kUnformattedWrite, true);
    }
    // Words FIRST..LAST (of those VALUES holds) as numbers this file's
    // reader takes: a NaN or an infinity is refused by every reader, and at
    // width 16 so is a value beyond single precision. A record that holds
    // one is refused before a line of it is written, naming the record and
    // the word (AT: the record's word number of FIRST): 0 or the status.
    [[nodiscard]] int readable(int first, int last, int at) {
        last = std::min(last, lim_);
        first = std::max(first, 1);
        if (first > last) return 0;
        // Nearly always every word is a number: one pass without a branch
        // a word finds that; the word at fault is looked for only then.
        const auto words = values_.subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
        if (all_readable(words, width())) return 0;
        for (int k = first; k <= last; ++k) {
            const double v = static_cast<double>(values_[static_cast<std::size_t>(k - 1)]);
            float f = 0;
            if (std::isfinite(v) && (width() == 24 || read_single(v, f) == 0)) continue;
            char field[16];
            numedit::edit_e_to(field, v, 16, 8);
            dhs_print("     Value its reader refuses:" + std::string(field, 16) + " in word" +
                      dhs_i(at + k - first, 8) + " of record IDGR: " + std::string(name()));
            return error_return(fmt_ ? -rc::kFormattedWrite : -rc::kUnformattedWrite);
        }
        return 0;
    }
    [[nodiscard]] int too_small() {
        dhs_print("     Data group longer than buffer. IDGR: " + std::string(name()));
        return error_return(-rc::kLongerThanBuffer);
    }
    [[nodiscard]] int damaged() {
        dhs_print("     Record is empty or destroyed. IDGR: " + std::string(name()));
        return error_return(-rc::kRecordDestroyed);
    }

    // The IEND / FORMAT line of four fixed-point fields, in the member's
    // form: F16.2, or 8X and F8.2 (the same columns while a value fits), or
    // F16.8 from the 64-bit real member.
    [[nodiscard]] int fixed_line(std::string_view n, std::span<const T> v) {
        if (m_.fixed == FixedForm::F16_2) return write_fixed_line<T>(unit_, n, v);
        char line[kNameChars + 4 * 16];
        std::memset(line, ' ', sizeof line);
        std::memcpy(line, make_name(n).data(), kNameChars);
        const std::size_t k = std::min<std::size_t>(v.size(), 4);
        for (std::size_t j = 0; j < k; ++j) {
            const double x = static_cast<double>(v[j]);
            if (m_.fixed == FixedForm::F16_8)
                numedit::edit_f_to(line + kNameChars + 16 * j, x, 16, 8);
            else
                numedit::edit_f_to(line + kNameChars + 16 * j + 8, x, 8, 2);
        }
        return recio::write_line(unit_, std::string_view(line, kNameChars + 16 * k));
    }

    GroupType group() const {
        GroupType g = identify_ ? identify_(name()) : GroupType{rc::kUnknownDataGroup, 0, 0};
        if (g.status == rc::kUnknownDataGroup) g = GroupType{0, 0, 0};  // an unknown name: counted
        g.status = 0;
        return g;
    }

    // Header / line of numbers in the file's form.
    [[nodiscard]] int head(std::span<const T> v, int w) {
        return fmt_ ? write_number_line<T>(unit_, name(), v, w) : write_header_record<T>(unit_, name(), v, w);
    }
    // The header record of an open-ended or text record on an unformatted
    // file: a typed member writes it in its caller's precision; the plain
    // routine in the width W (the file's, or 16 for a text record).
    int unformatted_head_width(int w) const { return m_.typed ? m_.native_width : w; }
    // Line records of four (8 blanks in the name's place), zeros after the last word.
    [[nodiscard]] int line_records(std::span<const T> v, int w) {
        for (std::size_t j = 0; j < v.size(); j += 4) {
            std::array<T, 4> line{};
            const std::size_t k = std::min<std::size_t>(4, v.size() - j);
            std::copy_n(v.begin() + static_cast<std::ptrdiff_t>(j), k, line.begin());
            if (int st = write_header_record<T>(unit_, {}, std::span<const T>(line), w)) return st;
        }
        return 0;
    }
    // Data records of at most a record size each; V holds the words from
    // word FIRST of the record on.
    [[nodiscard]] int data_records(std::span<const T> v, int w, int first) {
        const std::size_t rs = static_cast<std::size_t>(out_.IRECSZ);
        for (std::size_t j = 0; j < v.size(); j += rs) {
            const std::size_t k = std::min(rs, v.size() - j);
            if (iprsw_ >= 3) {
                const long long p = first + static_cast<long long>(j);
                dhs_print("     " + std::string(routine_) + ", IDGR: " + std::string(name()) + dhs_i(p, 8) +
                          dhs_i(p + static_cast<long long>(k) - 1, 8) + dhs_i(static_cast<long long>(k), 8));
            }
            if (int st = write_data_record<T>(unit_, v.subspan(j, k), w)) return st;
        }
        return 0;
    }

    // The packed line at word p: its text (all characters the header
    // names) and word count; false when the packed header is not sound or
    // the line runs past MAXNW.
    [[nodiscard]] bool unpack_at(int p, std::string& text, int& nwords) const {
        if (p < 1 || p > lim_) return false;
        const std::int32_t head = word_of(values_[static_cast<std::size_t>(p - 1)]);
        nwords = head % 256;
        const int nchar = head / 256;
        if (head <= 0 || nwords < 1 || nwords > kMaxPackedWords || nchar > kMaxPackedChars ||
            p + nwords - 1 > lim_)
            return false;
        std::array<std::int32_t, kMaxPackedWords> w{};
        for (int j = 0; j < nwords; ++j) w[static_cast<std::size_t>(j)] = word_of(values_[static_cast<std::size_t>(p - 1 + j)]);
        text = unpack_text(std::span<const std::int32_t>(w.data(), static_cast<std::size_t>(nwords)));
        if (text.empty() && nwords > 1) return false;
        text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(nchar)));
        return true;
    }
    // Word count of the packed line at p (1 when there is none to see).
    int words_at(int p) const {
        if (p < 1 || p > lim_) return 1;
        return std::max(word_of(values_[static_cast<std::size_t>(p - 1)]) % 256, 1);
    }

    [[nodiscard]] int counted(int nw, int w1);
    [[nodiscard]] int open_ended(int nw, int w1);
    [[nodiscard]] int computed(int nw, int w1);
    int text_lines(int first, int from_line, int nlines, int& written);
    int text_description(int nw);
};

bool is_format_name(std::string_view n) { return n.substr(0, 6) == "FORMAT"; }

template <class T>
int Writer<T>::record(int nw) {
    lim_ = std::clamp(nw, 0, cap_);
    trace_call(nw);
    out_.CPEND.assign(name());
    const std::string_view n = name();
    if (!fmt_ && n == "IRECSIZE") {
        if (cap_ < 4) return too_small();
        const int r = round_word(values_[1]);
        if (r < 1) return fail(kBadRecord);
        out_.IRECSZ = r;
        if (int st = write_header_record<T>(unit_, n, words(1, 4), width())) return fail(st);
        return 0;
    }
    if (n == "IEND    " || is_format_name(n)) {
        if (cap_ < std::min(nw, 4) || nw < 1) return too_small();
        if (int st = readable(1, nw, 1)) return st;
        int newwidth = 0;
        if (is_format_name(n)) {
            // The width the record sets: the integer part of word 2 (16.8,
            // 24.16), or the name's for a record of one word.
            const double wv = nw >= 2 ? values_[1] : values_[0];
            newwidth = static_cast<int>(std::trunc(wv));
            if (!valid_width(newwidth)) return bad_width(newwidth);
        }
        int st = 0;
        if (fmt_ && nw <= 4) {
            st = fixed_line(n, words(1, nw));
        } else if (!fmt_) {
            std::array<T, 4> v{};
            std::copy_n(values_.begin(), std::min(nw, 4), v.begin());
            st = write_header_record<T>(unit_, n, std::span<const T>(v), width());
        } else {
            return counted(nw, round_word(values_[0]));
        }
        if (st) return fail(st);
        if (newwidth) out_.NWIDTH = newwidth;
        if (n == "IEND    ") out_.CPEND.blank();
        return 0;
    }
    if (cap_ < 1 || nw < 1) return too_small();
    lim_ = std::min(nw, cap_);
    const int w1 = round_word(values_[0]);
    const GroupType g = group();
    // The words written as numbers: all but the text lines of a text record
    // and the count of an open-ended one, which is not written.
    const bool computed_rec = n == "BNWALO  " || n == "BEWALO1 ";
    const bool open = g.irec == 2 || g.irec == 3 || g.irec == 5;
    const int first = !computed_rec && (open || (g.irec == 4 && g.nref == 0)) ? 2 : 1;
    const int last = !computed_rec && g.irec == 4 ? first + 3 : nw;
    if (int st = readable(first, last, first)) return st;
    if (computed_rec) return computed(nw, w1);
    if (g.irec == 4) {
        if (g.nref == 0) {
            if (std::min(nw, cap_) < 5) return too_small();
            if (int st = head(words(2, 4), fmt_ ? 16 : unformatted_head_width(16))) return fail(st);
            if (!fmt_) out_.CPEND.blank();
            int written = 0;
            return text_lines(6, 1, round_word(values_[3]), written);
        }
        return text_description(nw);
    }
    if (open) return open_ended(nw, w1);
    return counted(nw, w1);
}

template <class T>
int Writer<T>::counted(int nw, int w1) {
    if (!valid_width(width())) return fail(kBadWidth);
    int n = std::min({nw, cap_, std::max(w1, 1)});
    int ierr = 0;
    if (fmt_) {
        if (w1 > n) {
            n = 4 * (n / 4);
            if (n < 4) return too_small();
            ierr = rc::kLongerThanBuffer;
            maxnw_ = n;
        }
        if (int st = write_number_line<T>(unit_, name(), words(1, std::min(n, 4)), width())) return fail(st);
        if (n > 4)
            if (int st = write_number_lines<T>(unit_, words(5, n - 4), width())) return fail(st);
        return ierr;
    }
    if (out_.IRECSZ < 1) return fail(kBadRecord);
    const int rs = static_cast<int>(out_.IRECSZ);
    if (n < 4 && w1 <= n) {
        // A whole record of fewer than four words (AMATRIX 3 2 3): the
        // header record holds four words always, the missing ones zero, as
        // the formatted line reads back.
        std::array<T, 4> v{};
        std::copy_n(values_.begin(), n, v.begin());
        if (int st = write_header_record<T>(unit_, name(), std::span<const T>(v), width())) return fail(st);
        return 0;
    }
    if (n < 4) return too_small();
    if (w1 > n) {
        // Cut at whole data records, so that the rest continues in records
        // of the same length.
        n = 4 + rs * ((n - 4) / rs);
        ierr = rc::kLongerThanBuffer;
        maxnw_ = n;
    }
    if (int st = write_header_record<T>(unit_, name(), words(1, 4), width())) return fail(st);
    if (n > 4)
        if (int st = data_records(words(5, n - 4), width(), 5)) return fail(st);
    return ierr;
}

template <class T>
int Writer<T>::open_ended(int nw, int w1) {
    if (!valid_width(width())) return fail(kBadWidth);
    int n = std::min(nw, cap_);
    int ierr = 0;
    if (w1 > n) {
        n = 4 * ((n - 1) / 4) + 1;
        ierr = rc::kLongerThanBuffer;
        maxnw_ = n;
    }
    if (n < 1) return too_small();
    if (int st = head(words(2, std::min(n, 5) - 1), fmt_ ? width() : unformatted_head_width(width()))) return fail(st);
    if (!fmt_) out_.CPEND.blank();
    if (n > 5) {
        const int st = fmt_ ? write_number_lines<T>(unit_, words(6, n - 5), width())
                            : line_records(words(6, n - 5), width());
        if (st) return fail(st);
    }
    return ierr;
}

// BNWALO and BEWALO1: header words 2 to 5, then the counted rest, on an
// unformatted file in one record (the reader's form).
template <class T>
int Writer<T>::computed(int nw, int w1) {
    if (!valid_width(width())) return fail(kBadWidth);
    const int n = std::min(nw, w1);
    if (n < 5 || n > cap_) return too_small();
    if (int st = head(words(2, 4), width())) return fail(st);
    if (n > 5) {
        const int st = fmt_ ? write_number_lines<T>(unit_, words(6, n - 5), width())
                            : write_data_record<T>(unit_, words(6, n - 5), width());
        if (st) return fail(st);
    }
    return 0;
}

// Lines from_line..nlines of a TEXT / DATE record, packed from word first.
// Stops before a line that would end beyond MAXNW (7304, the line to go on
// with in the text state).
template <class T>
int Writer<T>::text_lines(int first, int from_line, int nlines, int& written) {
    int p = first;
    std::string text;
    for (int t = from_line; t <= nlines; ++t) {
        int nwords = 0;
        if (!unpack_at(p, text, nwords) || trimmed_length(text) > kTextLineChars) return damaged();
        text.resize(kTextLineChars, ' ');
        const std::string_view line = text;
        const int st = fmt_ ? write_text_line(unit_, line, kTextLineChars, false) : write_text_record(unit_, line);
        if (st) return fail(st);
        if (iprsw_ > 2) dhs_print(std::string(line));
        p += nwords;
        written = p - 1;
        if (t < nlines && p + words_at(p) - 1 > lim_) {
            maxnw_ = p - 1;
            if (text_state_) {
                (*text_state_)[2] = static_cast<float>(t + 1);
                (*text_state_)[3] = static_cast<float>(nlines);
            }
            return rc::kLongerThanBuffer;
        }
    }
    return 0;
}

template <class T>
int Writer<T>::text_description(int nw) {
    if (std::min(nw, cap_) < 4) return too_small();
    std::array<T, 4> head4{};
    std::copy_n(values_.begin(), 4, head4.begin());
    if (fmt_) head4[0] = 4;
    if (int st = fmt_ ? write_number_line<T>(unit_, name(), std::span<const T>(head4), 16)
                      : write_header_record<T>(unit_, name(), std::span<const T>(head4), unformatted_head_width(16)))
        return fail(st);
    if (!fmt_) out_.CPEND.blank();
    const int c3 = round_word(values_[2]), c4 = round_word(values_[3]);
    if (c3 < 0 || c4 < 0 || c3 % 100 > kDescLineChars || c4 % 100 > kDescLineChars) return damaged();
    int p = 5;
    std::string text;
    auto one_line = [&](int chars) -> int {
        int nwords = 0;
        if (!unpack_at(p, text, nwords) || trimmed_length(text) > static_cast<std::size_t>(chars)) return damaged();
        text.resize(static_cast<std::size_t>(chars), ' ');
        const int st = fmt_ ? write_text_line(unit_, text, chars, true) : write_text_record(unit_, text);
        if (st) return fail(st);
        if (iprsw_ > 2) dhs_print("        " + text);
        p += nwords;
        return 0;
    };
    for (int j = 0; j < c3 / 100; ++j)
        if (int st = one_line(c3 % 100)) return st;
    const int ntext = c4 / 100;
    for (int j = 0; j < ntext; ++j) {
        if (int st = one_line(c4 % 100)) return st;
        if (j + 1 < ntext) {
            if (p > lim_ || p + words_at(p) - 1 > lim_) {
                maxnw_ = p - 1;
                if (text_state_) {
                    // The length of the lines to come, for the pieces.
                    (*text_state_)[1] = static_cast<float>(c4 % 100);
                    (*text_state_)[2] = static_cast<float>(j + 2);
                    (*text_state_)[3] = static_cast<float>(ntext);
                }
                return rc::kLongerThanBuffer;
            }
        }
    }
    return 0;
}

template <class T>
int Writer<T>::more(int nw) {
    const std::string_view n = name();
    lim_ = std::clamp(nw, 0, cap_);
    trace_call(nw);
    if (!fmt_ && n == "IRECSIZE") {
        dhs_print("     Impossible data group type. IDGR: " + std::string(n));
        return error_return(-rc::kUnsupportedType);
    }
    const GroupType g = group();
    if (!fmt_) out_.CPEND.blank();
    if (g.irec == 4) {
        // The next whole lines of a text record: those VALUES holds, up to
        // min(NW, MAXNW); a text description's lines keep the length its
        // reading left in the look-ahead words.
        lim_ = std::min(nw, cap_);
        int chars = kTextLineChars;
        const bool indent = g.nref == 1;
        if (indent) {
            chars = text_state_ ? round_word((*text_state_)[1]) : 0;
            if (chars < 1 || chars > kDescLineChars) return damaged();
        }
        int p = 1;
        std::string text;
        while (p <= lim_) {
            // A piece may end inside a line (a data base hands out its words
            // as they come): that line goes with the next piece.
            if (p > 1 && p + words_at(p) - 1 > lim_) {
                maxnw_ = p - 1;
                return rc::kLongerThanBuffer;
            }
            int nwords = 0;
            if (!unpack_at(p, text, nwords) || trimmed_length(text) > static_cast<std::size_t>(chars)) return damaged();
            text.resize(static_cast<std::size_t>(chars), ' ');
            const int st = fmt_ ? write_text_line(unit_, text, chars, indent) : write_text_record(unit_, text);
            if (st) return fail(st);
            if (iprsw_ > 2) dhs_print((indent ? "        " : "") + text);
            p += nwords;
        }
        if (nw > cap_) {
            maxnw_ = p - 1;
            return rc::kLongerThanBuffer;
        }
        return 0;
    }
    if (!valid_width(width())) return fail(kBadWidth);
    int k = std::min(nw, cap_);
    // (The words' place in the record is not known here: counted from the
    // first of this piece.)
    if (int st = readable(1, k, 1)) return st;
    int ierr = 0;
    const bool counted_rec = !(g.irec == 2 || g.irec == 3 || g.irec == 5 || g.irec == 4);
    if (!fmt_ && counted_rec) {
        if (out_.IRECSZ < 1) return fail(kBadRecord);
        if (nw > cap_) {
            k = static_cast<int>(out_.IRECSZ * (cap_ / out_.IRECSZ));
            if (k < 1) return too_small();
            ierr = rc::kLongerThanBuffer;
            maxnw_ = k;
        }
        if (int st = data_records(words(1, k), width(), 1)) return fail(st);
        return ierr;
    }
    // A formatted file cuts a piece that fills the array at its last whole
    // line; an unformatted one only a piece longer than the array.
    if (fmt_ ? nw >= cap_ : nw > cap_) {
        k = 4 * (cap_ / 4);
        if (k < 1) return too_small();
        ierr = rc::kLongerThanBuffer;
        maxnw_ = k;
    }
    const int st = fmt_ ? write_number_lines<T>(unit_, words(1, k), width()) : line_records(words(1, k), width());
    if (st) return fail(st);
    return ierr;
}

}  // namespace

template <class T>
int write_record_as(const Member& m, ResultFileSlot& out, std::array<float, 4>* text_state, int iprsw,
                    const Identify& identify, std::string_view idgr, int nw, std::span<const T> values, int& maxnw) {
    Writer<T> w(m, out, text_state, iprsw, identify, idgr, values, maxnw);
    const int ierr = w.record(nw);
    // The name stays only while a record is unfinished: a slot read after it
    // was written must not take it for a header read ahead.
    if (ierr != rc::kLongerThanBuffer) out.CPEND.blank();
    return ierr;
}
template <class T>
int write_more_as(const Member& m, ResultFileSlot& out, std::array<float, 4>* text_state, int iprsw,
                  const Identify& identify, std::string_view idgr, int nw, std::span<const T> values, int& maxnw) {
    Writer<T> w(m, out, text_state, iprsw, identify, idgr, values, maxnw);
    return w.more(nw);
}
template int write_record_as<float>(const Member&, ResultFileSlot&, std::array<float, 4>*, int, const Identify&,
                                    std::string_view, int, std::span<const float>, int&);
template int write_record_as<double>(const Member&, ResultFileSlot&, std::array<float, 4>*, int, const Identify&,
                                     std::string_view, int, std::span<const double>, int&);
template int write_more_as<float>(const Member&, ResultFileSlot&, std::array<float, 4>*, int, const Identify&,
                                  std::string_view, int, std::span<const float>, int&);
template int write_more_as<double>(const Member&, ResultFileSlot&, std::array<float, 4>*, int, const Identify&,
                                   std::string_view, int, std::span<const double>, int&);

int write_record(ResultFileSlot& out, std::array<float, 4>* text_state, int iprsw, const Identify& identify,
                 std::string_view idgr, int nw, std::span<const float> values, int& maxnw) {
    return write_record_as<float>(kPres73, out, text_state, iprsw, identify, idgr, nw, values, maxnw);
}

int write_more(ResultFileSlot& out, std::array<float, 4>* text_state, int iprsw, const Identify& identify,
               std::string_view idgr, int nw, std::span<const float> values, int& maxnw) {
    return write_more_as<float>(kPrem73, out, text_state, iprsw, identify, idgr, nw, values, maxnw);
}

int build_text_record(int nref, std::span<const int> iref, std::string_view tname, int nname,
                      std::span<const std::string_view> tlines, int name_len, int line_len,
                      std::span<float> words) {
    const std::size_t cap = std::min<std::size_t>(words.size(), kTextRecordWords);
    std::array<std::int32_t, kMaxPackedWords> packed{};
    std::size_t p = 0;
    auto put = [&](float v) {
        if (p >= cap) return false;
        words[p++] = v;
        return true;
    };
    auto put_text = [&](std::string_view text, int len) {
        std::string line(static_cast<std::size_t>(len), ' ');
        std::copy_n(text.data(), std::min(text.size(), line.size()), line.data());
        const Word k = pack_text(line, packed);
        if (k <= 0 || p + static_cast<std::size_t>(k) > cap) return false;
        std::memcpy(words.data() + p, packed.data(), static_cast<std::size_t>(k) * sizeof(std::int32_t));
        p += static_cast<std::size_t>(k);
        return true;
    };
    const float r1 = iref.empty() ? 0.0f : static_cast<float>(iref[0]);
    const int nlin = static_cast<int>(tlines.size());
    if (nref == 1) {
        if (!put(0) || !put(r1) || !put(nname > 0 ? static_cast<float>(100 * nname + name_len) : 0.0f) ||
            !put(nlin > 0 ? static_cast<float>(100 * nlin + line_len) : 0.0f))
            return -1;
        for (int j = 0; j < nname; ++j)
            if (!put_text(tname, name_len)) return -1;
    } else {
        const float r2 = iref.size() > 1 ? static_cast<float>(iref[1]) : 0.0f;
        if (!put(0) || !put(r1) || !put(r2) || !put(static_cast<float>(nlin)) || !put(static_cast<float>(line_len)))
            return -1;
    }
    for (std::string_view l : tlines) {
        if (trimmed_length(l) > static_cast<std::size_t>(line_len)) return -1;
        if (!put_text(l, line_len)) return -1;
    }
    words[0] = static_cast<float>(p);
    return static_cast<int>(p);
}

}  // namespace brx::seqif
