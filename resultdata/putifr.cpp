/*
 * Turns a name, numbers and texts into one record on a unit, after checking the count and
 * finiteness of the numbers. The numbers go out first, four to a line; for text-bearing records
 * the same numbers then decide how many texts follow and how long they are. The first nonzero
 * status ends the record and stays in iostat, and lines already written are not taken back. nrec
 * is advanced but not reset, so the caller sets its start value. WDATRC builds its texts with
 * IDLINS and writes them through PUTIFR.
 */
#include "resultdata/toolkit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/fixed_text.h"
#include "base/runenv.h"
#include "resultdata/internal/seqformat.h"

namespace brx {

namespace {

// The clamp keeps the result within int, so the cast cannot overflow.
int rounded(float v) { return static_cast<int>(std::lround(std::clamp(v, -1e9f, 1e9f))); }

}  // namespace

void PUTIFR(int iunit, int iform, std::string_view recnam, std::span<const float> values, int nval,
            std::span<const std::string_view> texts, int& nrec, int& iostat) {
    using namespace seqif;
    iostat = 0;
    const bool fmt = (iform & 1) != 0;
    const std::size_t n = static_cast<std::size_t>(std::max(nval, 0));
    if (n > values.size()) {
        iostat = kBadRecord;
        return;
    }
    // A NaN or an infinity is no number its reader takes: the record is
    // refused whole (an output conversion error) before a line is written.
    if (!std::all_of(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n),
                     [](float v) { return std::isfinite(v); })) {
        iostat = kNotANumber;
        return;
    }
    const Name name = make_name(recnam);
    const std::string_view nm = name_view(name);
    // The values padded with zeros up to a multiple of 4, line by line.
    auto line_of = [&](std::size_t first) {
        // With n = 6, first = 4 gives values 5 and 6 followed by two zeros; with n = 0 the head
        // line still goes out, holding four zeros.
        std::array<float, 4> v{};
        for (std::size_t j = 0; j < 4 && first + j < n; ++j) v[j] = values[first + j];
        return v;
    };
    auto put_line = [&](std::string_view lname, const std::array<float, 4>& v) {
        const int st = fmt ? write_number_line<float>(iunit, lname, v, 16) : write_header_record<float>(iunit, lname, v, 16);
        if (st == 0) ++nrec;
        return st;
    };
    if ((iostat = put_line(nm, line_of(0)))) return;
    if (!fmt && (nm == "BEWALO1 " || nm == "BNWALO  ")) {
        if (n > 4) iostat = write_single_record<float>(iunit, values.subspan(4, n - 4));
        return;
    }
    for (std::size_t j = 4; j < n; j += 4)
        if ((iostat = put_line({}, line_of(j)))) return;

    // k counts from 1. A value beyond n reads as 0, so a record too short to state its text count
    // asks for no texts.
    auto value = [&](std::size_t k) { return k <= n ? values[k - 1] : 0.0f; };
    auto put_text = [&](std::string_view text, std::size_t chars, bool indent) {
        std::string line(chars, ' ');
        std::copy_n(text.data(), std::min(text.size(), chars), line.data());
        const int st = fmt ? write_text_line(iunit, line, static_cast<int>(chars), indent) : write_text_record(iunit, line);
        if (st == 0) ++nrec;
        return st;
    };
    if (nm == "TEXT    " || nm == "DATE    ") {
        const int lines = rounded(value(3));
        const std::size_t last = static_cast<std::size_t>(std::clamp(rounded(value(4)), 0, kTextLineChars));
        if (lines > static_cast<int>(texts.size())) {
            iostat = kBadRecord;
            return;
        }
        for (int t = 0; t < lines; ++t) {
            const std::string_view item = texts[static_cast<std::size_t>(t)];
            // Only the last line is cut: with value 3 = 2 and value 4 = 10, the second text keeps
            // its first 10 characters and put_text fills the rest with blanks.
            const std::string_view text = t + 1 == lines ? item.substr(0, std::min(item.size(), last)) : item;
            if ((iostat = put_text(text, kTextLineChars, false))) return;
        }
        return;
    }
    if (nm.substr(0, 2) == "TD") {
        // Each value packs a count and a length as 100 * count + length: 240 asks for 2 lines of
        // 40 characters. The texts must hold the name lines first, since the text lines are taken
        // from index nname on.
        const int c3 = rounded(value(3)), c4 = rounded(value(4));
        const int nname = std::max(c3 / 100, 0), ntext = std::max(c4 / 100, 0);
        const auto lname = static_cast<std::size_t>(std::clamp(c3 % 100, 0, kDescLineChars));
        const auto ltext = static_cast<std::size_t>(std::clamp(c4 % 100, 0, kDescLineChars));
        const auto first_text = static_cast<std::size_t>(nname);
        if (first_text + static_cast<std::size_t>(ntext) > texts.size()) {
            iostat = kBadRecord;
            return;
        }
        // Each line as many characters as the header says (what the reader
        // takes): the name lines, then the text lines.
        for (std::size_t t = 0; t < first_text; ++t)
            if ((iostat = put_text(texts[t], lname, true))) return;
        for (int t = 0; t < ntext; ++t)
            if ((iostat = put_text(texts[first_text + static_cast<std::size_t>(t)], ltext, true))) return;
    }
}

void WDATRC(int iunit, int iform, std::string_view name, std::string_view version, std::string_view date,
            int& nrec, int& iostat) {
    std::array<FixedText, 4> lines{FixedText(72), FixedText(72), FixedText(72), FixedText(72)};
    IDLINS(name, version, date, lines);
    // These views point into lines, which must stay alive and unchanged until PUTIFR returns.
    const std::array<std::string_view, 4> texts{lines[0].view(), lines[1].view(), lines[2].view(), lines[3].view()};
    // PUTIFR reads the third value as the number of texts and the fourth as the length of the
    // last, so both must agree with the arrays above.
    const std::array<float, 4> values{1.0f, 0.0f, 4.0f, 72.0f};
    PUTIFR(iunit, iform, "DATE", values, 4, texts, nrec, iostat);
}

}  // namespace brx
