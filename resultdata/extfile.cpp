// Extension files of a direct-access results file: the chain of MD-files
// (EXTC73) and the opening of the next extension file (EXTF73).
//
// The link of an MD-file to its extension is kept by the data store
// (md_extension): 0 none, -E data file E recorded, not yet opened, +E opened.
#include <array>
#include <filesystem>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"

namespace brx {
namespace {

constexpr Word kUnlimited = 536870400;

void error_report(std::string_view routine, Word code, const std::string& entering) {
    dhs_blank(3);
    dhs_print(" *** ERROR RETURN FROM " + std::string(routine) + " ***");
    dhs_print("     ERROR FLAG =" + dhs_i(code, 3));
    dhs_print(entering);
    ERHK00();
}

// WORDS with the packed text of NAME (as much of it as a head record holds).
void append_packed(std::vector<std::int32_t>& words, const std::string& name) {
    std::array<std::int32_t, kMaxPackedWords> t{};
    const Word n = pack_text(name.substr(0, std::min<std::size_t>(name.size(), kMaxPackedChars)), t);
    words.insert(words.end(), t.begin(), t.begin() + n);
}

// The first file of the chain that data file F is part of.
Word chain_start(Word f) {
    const Word nmdf = dhs_file_count();
    for (Word steps = 0; steps < nmdf; ++steps) {
        Word before = 0;
        for (Word e = 1; e <= nmdf && before == 0; ++e)
            if (e != f && md_extension(e) == f) before = e;
        if (before == 0) break;
        f = before;
    }
    return f;
}

// The head of data file F with RECORDS in place of its closing IEND (and an
// IEND after them). A record "CHAINID" just before that IEND (an extension
// file's own mark) moves behind them, so that a reader that stops at a
// record it does not know has read the records first. FIRST_AT: the
// address of the first of them; MARK_AT: where the moved "CHAINID" now is
// (0 when none moved). Result kHeadEndReplaced, 0 when the head has no end
// this walk finds (left as it is), or negative when it could not be
// written. TELL_RESULTS: a results file met on the way says so (the file
// the chain goes on from).
constexpr int kHeadEndReplaced = 1;
int head_end_replaced(Word f, const std::vector<std::pair<std::string, std::vector<std::int32_t>>>& records,
                      Word& first_at, Word& mark_at, bool tell_results) {
    Word addr = 1, version = 1;
    std::set<Word> visited;
    rd::ChainRecord mark;  // a "CHAINID" met last, not yet followed by another record
    mark_at = 0;
    for (int step = 0; step < rd::kMaxChainSteps && visited.insert(addr).second; ++step) {
        rd::ChainRecord r;
        if (rd::read_chain_record(f, addr, r) != rd::kChainRead) return 0;
        if (r.name == "KULMEX" || r.name == "SCRATCH") version = rd::chain_version(r);
        if (r.name == "RESULTS" && tell_results && dhs_switches().md >= 0)
            dhs_print("     MD-FILE" + dhs_i(f, 5) + " Is Kulmex direct access Results file.");
        if (r.name == "IEXT") {
            mark = {};
            addr = rd::iext_target(r, version);
            continue;
        }
        if (r.name == "IEND") {
            Word at = mark.name.empty() ? addr : mark.addr;
            first_at = at;
            for (const auto& [name, data] : records)
                if (rd::write_chain_record(f, at, name, data) < 0) return -1;
            if (!mark.name.empty()) {
                mark_at = at;
                if (rd::write_chain_record(f, at, mark.name, mark.data) < 0) return -1;
            }
            return rd::write_chain_record(f, at, "IEND", {0, 0, 0, 0}) < 0 ? -1 : kHeadEndReplaced;
        }
        mark = r.name == kChainMarkRecord ? r : rd::ChainRecord{};
        addr = r.next();
    }
    return 0;
}

// WORDS with the 8-byte value V as two words, low word first.
void append_wide(std::vector<std::int32_t>& words, std::uint64_t v) {
    std::int32_t lo = 0, hi = 0;
    split_word(static_cast<Word>(v), lo, hi);
    words.insert(words.end(), {lo, hi});
}

// The data of the record "CHAINID" of extension file EXT of the chain of
// working file WORK (its name WORKING) under MARK: identity, count, the
// layout with places, the name, and where both files are now.
std::vector<std::int32_t> chain_mark_data(const ChainMark& mark, const std::string& working, Word work, Word ext) {
    std::vector<std::int32_t> own = {mark.identity, mark.count, kChainPlaces, 0};
    append_packed(own, working);
    const FileIdentity w = md_file_identity(work), e = md_file_identity(ext);
    for (const std::uint64_t v : {w.dev, w.ino, w.path, e.dev, e.ino}) append_wide(own, v);
    return own;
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
    if (dhs_error() < 0) {
        error_report("EXTC73", dhs_error(), entering);
        return static_cast<int>(dhs_error());
    }
    if (dhs_switches().md > 0) dhs_print(entering);
    const Word nmdf = dhs_file_count();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Word f = files[i];
        if (f < 1 || f > nmdf) {
            dhs_print("     Error in input argument.");
            error_report("EXTC73", ext::kBadArgument, entering);
            return ext::kBadArgument;
        }
        if (f > kiftool_md_files()) {
            dhs_print(" Illegal MD-file number=" + dhs_i(f, 5));
            return ext::kNotToolkitFile;
        }
        if (i == 0) continue;
        const Word prev = files[i - 1];
        const Word link = md_extension(prev);
        if (link == f || link == -f) continue;
        if (link != 0) {
            dhs_print(" Another extension file is already defined.");
            dhs_print(" IFILE" + dhs_i(files[0], 5) + " IEXTF" + dhs_i(f, 5));
            error_report("EXTC73", ext::kOtherExtension, entering);
            return ext::kOtherExtension;
        }
        if (md_file_open(f)) MACL02(f);
        rd::take_store_warning();
        set_md_extension(prev, -f);
        set_md_extension_unit(f, kiftool_md_unit(f));
    }
    return 0;
}

void EXTF73(int& ifile, int& iextf, Word maxsz, FixedText& name, FixedText& status) {
    const std::string entering = "     ENTERING EXTF73 : IFILE=" + dhs_i(ifile, 4) + " IEXTF=" + dhs_i(iextf, 8);
    if (dhs_error() < 0) {
        error_report("EXTF73", dhs_error(), entering);
        return;
    }
    if (dhs_switches().md > 0) dhs_print(entering);
    const Word nmdf = dhs_file_count();
    auto bad_argument = [&] {
        dhs_print("     Error in input argument.");
        error_report("EXTF73", ext::kBadArgument, entering);
        status = "ERROR";
    };
    // The last file of the chain.
    Word f = ifile, members = 1;
    std::set<Word> seen;
    while (true) {
        if (f < 1 || f > nmdf || !seen.insert(f).second) return bad_argument();
        const Word link = md_extension(f);
        if (link <= 0) break;
        f = link;
        ++members;
    }
    ifile = static_cast<int>(f);
    const Word link = md_extension(f);
    if (link == 0) {
        status = "EXCEEDED";
        dhs_print(" Extension file unit not available.");
        return;
    }
    const Word ext = -link;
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
    const Word written = md_written_length(f);
    const Word saved_cap = md_capacity(f);
    set_md_extension(f, ext);
    set_md_capacity(f, maxsz > 0 ? std::max(maxsz, written) : kUnlimited);

    name.assign(ext_name);
    // The extension of a scratch working file is a scratch file too, in the
    // folder it is given: it has no name there and is gone when closed (a
    // file of that name there is left alone).
    const Word work = chain_start(f);
    const bool scratch = md_file_scratch(work);
    const bool bare = ext_name.find('/') == std::string::npos;
    FixedText cname(512, scratch && bare ? "./" + ext_name : ext_name);
    FixedText cstat(8, scratch ? "SCRATCH" : given);
    Word nws = 1;
    MAOP02(ext, nws, kiftool_md_unit(ext), cname, cstat);
    if (dhs_error() < 0 || cstat == "ERROR") {
        (void)take_dhs_error();  // the refusal is this routine's "ERROR" below
        set_md_extension(f, link);
        set_md_capacity(f, saved_cap);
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
    // The bond of the chain: the mark of the file it goes on from, or a new
    // one when the working file gets its first extension (a chain made
    // before the mark stays without one).
    ChainMark mark = md_chain_mark(f);
    const std::string working = std::filesystem::path(md_file_name(work)).filename().string();
    if (mark.identity == 0 && members == 1) {
        mark = {};
        mark.identity = new_chain_identity();
    }
    // The extension's own mark first: the link carries the mark only when
    // the extension does.
    Word link_at = 0, mark_at = 0, moved_at = 0, unused = 0;
    int headed = 0;
    const std::vector<std::int32_t> own_data = chain_mark_data(mark, working, work, ext);
    if (mark.identity != 0) {
        headed = head_end_replaced(ext, {{std::string(kChainMarkRecord), own_data}}, mark_at, unused, false);
        if (headed != kHeadEndReplaced) mark = {};
    }
    if (headed >= 0) {
        std::vector<std::int32_t> extend = {static_cast<std::int32_t>(std::min<Word>(md_capacity(f), 2147483647)),
                                            mark.identity, mark.count, 0};
        append_packed(extend, ext_name);
        headed = head_end_replaced(f, {{"EXTEND", extend}}, link_at, moved_at, true);
    }
    if (headed < 0) {
        dhs_print(" Error from EXTF73: head of MD-file" + dhs_i(f, 4) + " could not be written.");
        rd::take_store_failure();
        status = "ERROR";
        return;
    }
    if (mark.identity != 0 && headed == kHeadEndReplaced) {
        ChainMark from = md_chain_mark(f);
        if (moved_at > 0) {
            // The file's own mark moved behind its link: its words with it.
            const Word shift = moved_at + 3 + 2 - from.count_at;
            from.count_at += shift;
            if (from.places_at > 0) from.places_at += shift;
        }
        from.link_count_at = link_at + 3 + 3;
        from.identity = mark.identity;
        from.count = mark.count;
        set_md_chain_mark(f, from);
        ChainMark own;
        own.count_at = mark_at + 3 + 2;
        own.identity = mark.identity;
        own.count = mark.count;
        own.places_at = mark_at + 3 + 5 + own_data[4] % 256;
        own.work = md_file_identity(work);
        own.own = md_file_identity(ext);
        own.own.path = 0;
        set_md_chain_mark(ext, own);
    }
}

}  // namespace brx
