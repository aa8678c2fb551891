// PTAB73 on a sequential output file: the pointer table definition record.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/internal/seqformat.h"

namespace brx::rd {

// Builds the pointer table definition of one data group as a list of doubles and writes it to the
// sequential output file, as text lines or binary records, returning 0 or a negative code. For
// double precision a FORMAT24 record follows, and the slot's width changes only after every write
// has succeeded.
int ptab_sequential(const std::string& name, const std::array<Word, 3>& itab, int ntab) {
    ResultFileControl& rf = result_files();
    ResultFileSlot& out = *output_slot();
    const int precision = ntab / 100 == 0 ? 1 : ntab / 100;
    const bool dbl = precision == 2;
    // The units digit counts the extents: ntab 203 gives precision 2 and nref 3. itab holds three,
    // so the digit must not exceed 3.
    const int nref = (ntab % 100) % 10;
    const int unit = static_cast<int>(out.IFNUM);
    if (out.is_formatted() && !dbl && data_group_position(name) > 0) return 0;

    // Words: -U, code, extents (NREF 0: the size), 24.16 for double precision.
    const int u = std::max(dbl ? nref + 3 : nref + 2, 4);
    // At least four words, since the header takes four; ntab 203 gives six: -6, 203, three
    // extents, 24.16.
    std::vector<double> w(static_cast<std::size_t>(u), 0.0);
    w[0] = -u;
    w[1] = dbl ? ntab : ntab % 100;
    for (int i = 0; i < std::max(nref, 1); ++i) w[static_cast<std::size_t>(2 + i)] = static_cast<double>(itab[static_cast<std::size_t>(i)]);
    if (dbl) w[static_cast<std::size_t>(std::max(nref, 1) + 2)] = 24.16;
    // With four words in all, rest is empty and no continuation is written.
    const std::span<const double> head(w.data(), 4), rest(w.data() + 4, w.size() - 4);
    const std::array<double, 4> format24 = {2.0, 24.16, 0.0, 0.0};

    int st = 0;
    if (out.is_formatted()) {
        st = seqif::write_number_line(unit, name, head, 16);
        if (st == 0 && !rest.empty()) st = seqif::write_number_lines(unit, rest, 16);
        if (st == 0 && dbl) st = seqif::write_fixed_line(unit, "FORMAT24", std::span<const double>(format24.data(), 2));
    } else {
        // Width 16 even for double precision, because the reader takes definitions at 16 whatever
        // the file's width.
        st = seqif::write_header_record(unit, name, head, 16);
        if (st == 0 && !rest.empty()) st = seqif::write_single_record(unit, rest);
        if (st == 0 && dbl) st = seqif::write_header_record(unit, "FORMAT24", std::span<const double>(format24), 16);
    }
    if (st != 0) {
        const int e = out.is_formatted() ? -rc::kFormattedWrite : -rc::kUnformattedWrite;
        dhs_print(std::string("     ") + std::string(result_code_text(e)) + " IOSTAT:" + dhs_i(st, 6));
        error_return73("PTAB73", e);
        return e;
    }
    // Records written after this one use width 24, matching the FORMAT24 record just written.
    if (dbl) out.NWIDTH = 24;
    if (rf.IPRSW >= 2)
        dhs_print("     Pointer table information stored. IDGR: " + name + dhs_i(ntab, 8) + dhs_i(itab[0], 8));
    return 0;
}

}  // namespace brx::rd
