// PTAB73 on a sequential output file: the pointer table definition record.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "datastore/dhsmsg.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal.h"

namespace brx::rd {
namespace {

int write_line(int unit, const std::string& line) { return recio::write_line(unit, line); }

int write_reals(int unit, const std::string& name, std::span<const float> v) {
    std::vector<std::byte> rec;
    if (!name.empty()) {
        rec.resize(8);
        std::memcpy(rec.data(), name.data(), 8);
    }
    const std::size_t at = rec.size();
    rec.resize(at + v.size() * sizeof(float));
    std::memcpy(rec.data() + at, v.data(), v.size() * sizeof(float));
    return recio::write_record(unit, rec);
}

}  // namespace

int ptab_sequential(const std::string& name, const std::array<Word, 3>& itab, int ntab) {
    ResultFileControl& rf = result_files();
    ResultFileSlot& out = *output_slot();
    const int precision = ntab / 100 == 0 ? 1 : ntab / 100;
    const bool dbl = precision == 2;
    const int nref = (ntab % 100) % 10;
    const int unit = static_cast<int>(out.IFNUM);
    if (out.is_formatted() && !dbl && data_group_position(name) > 0) return 0;

    // Words: -U, code, extents (NREF 0: the size), 24.16 for double precision.
    const int u = std::max(dbl ? nref + 3 : nref + 2, 4);
    std::vector<double> w(static_cast<std::size_t>(u), 0.0);
    w[0] = -u;
    w[1] = dbl ? ntab : ntab % 100;
    for (int i = 0; i < std::max(nref, 1); ++i) w[static_cast<std::size_t>(2 + i)] = static_cast<double>(itab[static_cast<std::size_t>(i)]);
    if (dbl) w[static_cast<std::size_t>(std::max(nref, 1) + 2)] = 24.16;

    int st = 0;
    if (out.is_formatted()) {
        std::string line = name;
        for (int i = 0; i < 4; ++i) line += numedit::edit_e(w[static_cast<std::size_t>(i)], 16, 8, 1);
        st = write_line(unit, line);
        if (st == 0 && u > 4) {
            std::string cont(8, ' ');
            for (int i = 4; i < u; ++i) cont += numedit::edit_e(w[static_cast<std::size_t>(i)], 16, 8, 1);
            st = write_line(unit, cont);
        }
        if (st == 0 && dbl)
            st = write_line(unit, "FORMAT24" + std::string(8, ' ') + numedit::edit_f(2.0, 8, 2) + std::string(8, ' ') +
                                      numedit::edit_f(24.16, 8, 2));
    } else {
        std::vector<float> f(w.begin(), w.end());
        st = write_reals(unit, name, std::span<const float>(f.data(), 4));
        if (st == 0 && u > 4) st = write_reals(unit, "", std::span<const float>(f.data() + 4, f.size() - 4));
        if (st == 0 && dbl) {
            const std::array<float, 4> fm = {2.0f, 24.16f, 0.0f, 0.0f};
            st = write_reals(unit, "FORMAT24", fm);
        }
    }
    if (st != 0) {
        const int e = out.is_formatted() ? -rc::kFormattedWrite : -rc::kUnformattedWrite;
        dhs_print(std::string("     ") + std::string(result_code_text(e)) + " IOSTAT:" + dhs_i(st, 6));
        error_return73("PTAB73", e);
        return e;
    }
    if (dbl) out.NWIDTH = 24;
    if (rf.IPRSW >= 2)
        dhs_print("     Pointer table information stored. IDGR: " + name + dhs_i(ntab, 8) + dhs_i(itab[0], 8));
    return 0;
}

}  // namespace brx::rd
