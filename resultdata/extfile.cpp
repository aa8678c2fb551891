// Extension files of a direct-access results file: the chain of MD-files
// (EXTC73) and the opening of the next extension file (EXTF73).
//
// The link of an MD-file to its extension is the data store's file entry
// word "next extension": 0 none, -K recorded (file K / 19, not yet opened),
// +K opened.
#include <set>
#include <string>
#include <vector>

#include "datastore/dhsmsg.h"
#include "datastore/mdfile.h"
#include "datastore/packtext.h"
#include "resultdata/internal.h"
#include "resultdata/kiftool.h"
#include "resultdata/resfile.h"

namespace brx {
namespace {

constexpr Word kUnlimited = 536870400;

Word& link_of(Word f) { return W()(file_entry(f) + entry::kNextExtension); }

void error_report(std::string_view routine, Word code, const std::string& entering) {
    dhs_blank(3);
    dhs_print(" *** ERROR RETURN FROM " + std::string(routine) + " ***");
    dhs_print("     ERROR FLAG =" + dhs_i(code, 3));
    dhs_print(entering);
    ERHK00();
}

std::string extc_entering(std::span<const int> files) {
    std::string line = "     ENTERING EXTC73 : IFILE=";
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0 && i % 4 == 0) line += "\n" + std::string(28, ' ');
        line += dhs_i(files[i], 4);
    }
    return line + " NFILE=" + dhs_i(static_cast<Word>(files.size()), 4);
}

}  // namespace

int EXTC73(std::span<const int> files) {
    const std::string entering = extc_entering(files);
    if (IERR() < 0) {
        error_report("EXTC73", IERR(), entering);
        return static_cast<int>(IERR());
    }
    if (dhs_par().IPSWMD > 0) dhs_print(entering);
    const Word nmdf = dhs_state().nmdf;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Word f = files[i];
        if (f < 1 || f > nmdf) {
            dhs_print("     Error in input argument.");
            error_report("EXTC73", -2, entering);
            return -2;
        }
        if (f > kiftool_md_files()) {
            dhs_print(" Illegal MD-file number=" + dhs_i(f, 5));
            return -208;
        }
        if (i == 0) continue;
        const Word prev = files[i - 1];
        const Word kf = file_entry(f);
        Word& link = link_of(prev);
        if (link == kf || link == -kf) continue;
        if (link != 0) {
            dhs_print(" Another extension file is already defined.");
            dhs_print(" IFILE" + dhs_i(files[0], 5) + " IEXTF" + dhs_i(f, 5));
            error_report("EXTC73", -209, entering);
            return -209;
        }
        if (md_file_open(f)) MACL02(f);
        if (IERR() > 0) IERR() = 0;
        link = -kf;
        W()(kf - 18 + unit::kNumber) = kiftool_md_unit(f);
    }
    return 0;
}

void EXTF73(int& ifile, int& iextf, Word maxsz, FixedText& name, FixedText& status) {
    const std::string entering = "     ENTERING EXTF73 : IFILE=" + dhs_i(ifile, 4) + " IEXTF=" + dhs_i(iextf, 8);
    if (IERR() < 0) {
        error_report("EXTF73", IERR(), entering);
        return;
    }
    if (dhs_par().IPSWMD > 0) dhs_print(entering);
    const Word nmdf = dhs_state().nmdf;
    auto bad_argument = [&] {
        dhs_print("     Error in input argument.");
        error_report("EXTF73", -2, entering);
        status = "ERROR";
    };
    // The last file of the chain.
    Word f = ifile, members = 1;
    std::set<Word> seen;
    while (true) {
        if (f < 1 || f > nmdf || !seen.insert(f).second) return bad_argument();
        const Word link = link_of(f);
        if (link <= 0) break;
        f = link / kFileBlock;
        ++members;
    }
    ifile = static_cast<int>(f);
    Word& link = link_of(f);
    if (link == 0) {
        status = "EXCEEDED";
        dhs_print(" Extension file unit not available.");
        return;
    }
    const Word ext = -link / kFileBlock;
    if (ext < 1 || ext > nmdf) return bad_argument();
    iextf = static_cast<int>(ext);
    if (ext > kiftool_md_files()) {
        dhs_print(" Error from EXTF73: Could not open file.");
        dhs_print(" File name: " + std::string(name.trimmed()));
        dhs_print(" Illegal MD-file number=" + dhs_i(ext, 5));
        status = "ERROR";
        return;
    }
    const std::string base(name.trimmed());
    const std::string ext_name = base + std::to_string((members + 1) % 10);
    if (!name.fits(ext_name) || ext_name.size() > 500) {
        dhs_print(" Error from EXTF73: Could not open file.");
        dhs_print(" File name: " + ext_name);
        status = "ERROR";
        return;
    }
    const std::string given(status.trimmed());
    // The extension takes over where the last file's capacity ends.
    const Word k = file_entry(f);
    const Word written = W()(k + entry::kWritten);
    const Word saved_link = link, saved_cap = W()(k + entry::kCapacity);
    link = -link;
    W()(k + entry::kCapacity) = maxsz > 0 ? std::max(maxsz, written) : kUnlimited;

    name.assign(ext_name);
    FixedText cname(512, ext_name);
    FixedText cstat(8, given);
    Word nws = 1;
    MAOP02(ext, nws, kiftool_md_unit(ext), cname, cstat);
    if (IERR() < 0 || cstat == "ERROR") {
        IERR() = 0;
        link = saved_link;
        W()(k + entry::kCapacity) = saved_cap;
        status = "ERROR";
        dhs_print(" Error from EXTF73: Could not open file.");
        dhs_print(" File name: " + ext_name);
        return;
    }
    status = cstat.view();
    if (given == "OLD" && cstat == "EMPTY") {
        dhs_print(" Warning from EXTF73: Old file is empty.");
        dhs_print(" File name: " + ext_name);
    }
    // The last file's head chain: EXTEND in place of its IEND.
    Word addr = 1, version = 1;
    std::set<Word> visited;
    for (int step = 0; step < rd::kMaxChainSteps && visited.insert(addr).second; ++step) {
        rd::ChainRecord r;
        if (rd::read_chain_record(f, addr, r) != 1) break;
        if (r.name == "KULMEX" || r.name == "SCRATCH") version = rd::chain_version(r);
        if (r.name == "RESULTS" && dhs_par().IPSWMD >= 0)
            dhs_print("     MD-FILE" + dhs_i(f, 5) + " Is Kulmex direct access Results file.");
        if (r.name == "IEXT") {
            addr = rd::iext_target(r, version);
            continue;
        }
        if (r.name == "IEND") {
            std::array<std::int32_t, kMaxPackedWords> t{};
            const Word w = pack_text(ext_name.substr(0, std::min<std::size_t>(ext_name.size(), kMaxPackedChars)), t);
            std::vector<std::int32_t> data = {static_cast<std::int32_t>(W()(k + entry::kCapacity) > 2147483647 ? 2147483647 : W()(k + entry::kCapacity)), 0, 0, 0};
            data.insert(data.end(), t.begin(), t.begin() + w);
            Word at = addr;
            rd::write_chain_record(f, at, "EXTEND", data);
            rd::write_chain_record(f, at, "IEND", {0, 0, 0, 0});
            if (IERR() < 0) {
                dhs_print(" Error from EXTF73: head of MD-file" + dhs_i(f, 4) + " could not be written.");
                IERR() = 0;
                status = "ERROR";
            }
            return;
        }
        addr = r.next();
    }
}

}  // namespace brx
