// The file table of the result data routines: selection of the input and
// output files (SRES73), opening of direct-access results files (OPEN73),
// their closing (CLOS73) and extension files (EXTC73, EXTF73); the head
// chain of an MD-file as these routines read and write it.
#include "resultdata/resfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include "base/files.h"
#include "base/runenv.h"
#include "datastore/cdarrays.h"
#include "datastore/dhsmsg.h"
#include "datastore/mdfile.h"
#include "datastore/packtext.h"
#include "datastore/words.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal.h"
#include "resultdata/kiftool.h"

namespace brx {

// ---- State -----------------------------------------------------------------

std::array<Word, kHeaderWords> PointerTableHeader::words() const {
    return {IATAB, IPTAB, NWTAB, NWALL, IDSEQ, IFTAB, NRTAB, IPSEQ, IWOTAB,
            IHDADR, IKTPOS, IRFTAB, NWTAB2, NWTAB3, NWALL2, NWALL3, IDSEQ2, IDSEQ3};
}

void PointerTableHeader::set_words(std::span<const Word, kHeaderWords> w) {
    IATAB = w[0]; IPTAB = w[1]; NWTAB = w[2]; NWALL = w[3]; IDSEQ = w[4]; IFTAB = w[5];
    NRTAB = w[6]; IPSEQ = w[7]; IWOTAB = w[8]; IHDADR = w[9]; IKTPOS = w[10]; IRFTAB = w[11];
    NWTAB2 = w[12]; NWTAB3 = w[13]; NWALL2 = w[14]; NWALL3 = w[15]; IDSEQ2 = w[16]; IDSEQ3 = w[17];
}

void ResultFileSlot::release() {
    IFNUM = 0;
    CFKIND.blank();
    CPEND.blank();
    ISEREF = -1;
    IKTADR = 0;
    IRECSZ = 0;
    NWIDTH = 16;
    SAVE4 = {};
    SAVE4D = {};
}

std::array<FixedText, kMaxDataGroups + 1> ResultFileControl::blank_names() {
    std::array<FixedText, kMaxDataGroups + 1> a;
    for (auto& t : a) t = FixedText(8);
    return a;
}

ResultFileControl detail::result_files_object;

void reset_result_files() {
    result_files() = ResultFileControl{};
    rd::reset_table_helpers();
}

ResultFileSlot* file_slot(Word k) {
    if (k < 1 || k > kMaxResultFiles) return nullptr;
    return &result_files().slots[static_cast<std::size_t>(k - 1)];
}
ResultFileSlot* input_slot() { return file_slot(result_files().ICURIN); }
ResultFileSlot* output_slot() { return file_slot(result_files().ICUROT); }
Word input_file_number() {
    const ResultFileSlot* s = input_slot();
    return s ? s->IFNUM : 0;
}
Word output_file_number() {
    const ResultFileSlot* s = output_slot();
    return s ? s->IFNUM : 0;
}

PointerTableHeader& header_at(Word idgr) {
    const Word j = entry_of(idgr);
    if (idgr < 1 || j > kMaxDataGroups) throw std::out_of_range("pointer table header index");
    return result_files().header[static_cast<std::size_t>(j - 1)];
}

FixedText& name_at(Word idgr) {
    const Word j = entry_of(idgr);
    if (idgr < 1 || j > kMaxDataGroups) throw std::out_of_range("pointer table header index");
    return result_files().CDGNAM[static_cast<std::size_t>(j)];
}

void directory_changed() { ++result_files().directory_generation; }

void clear_entry(Word j) {
    ResultFileControl& rf = result_files();
    if (j < 1 || j > kMaxDataGroups) return;
    directory_changed();
    rf.header[static_cast<std::size_t>(j - 1)] = PointerTableHeader{};
    rf.CDGNAM[static_cast<std::size_t>(j)].blank();
    if (j == rf.NGROUP) --rf.NGROUP;
}

Word table_slot(const PointerTableHeader& h, std::span<const Word> r) {
    auto ref = [&](std::size_t i) { return i < r.size() ? r[i] : 0; };
    const int nref = h.nref();
    if (nref <= 1) {
        const Word r1 = ref(0);
        if (r1 < 1 || (h.NWALL > 0 && r1 > h.NWALL)) return 0;
        return r1;
    }
    const Word r1 = ref(0), r2 = ref(1);
    if (r1 < 1 || r1 > h.NWALL || r2 < 1 || r2 > h.NWALL2) return 0;
    if (nref == 2) return r2 + h.NWALL2 * (r1 - 1);
    const Word r3 = ref(2);
    if (r3 < 1 || r3 > h.NWALL3) return 0;
    return r3 + h.NWALL3 * ((r2 - 1) + h.NWALL2 * (r1 - 1));
}

Word read_table_slot(const PointerTableHeader& h, Word s, Word& value) {
    std::array<Word, 1> v{};
    Word ip = h.IPTAB + s;
    if (h.IATAB > 0)
        NCDR01(h.IATAB, ip, 1, v);
    else
        MARI02(h.IFTAB, ip, 1, v);
    value = IERR() < 0 ? 0 : v[0];
    return IERR() < 0 ? IERR() : 0;
}

Word read_walk_slot(const PointerTableHeader& h, Word s, Word limit, Word& value) {
    constexpr Word kRun = 512;
    if (h.IATAB > 0) return read_table_slot(h, s, value);
    ResultFileControl::SlotRun& r = result_files().slot_run;
    const Word gen = dhs_state().write_generation;
    const bool same = r.table == &h && r.file == h.IFTAB && r.base == h.IPTAB && r.generation == gen;
    if (same && s >= r.first && s - r.first < static_cast<Word>(r.v.size())) {
        value = r.v[static_cast<std::size_t>(s - r.first)];
        r.last = s;
        return 0;
    }
    // A run only for a walk seen going in order; a single slot otherwise.
    const Word n = same && s == r.last + 1 ? std::clamp<Word>(limit - s + 1, 1, kRun) : 1;
    r.table = &h;
    r.file = h.IFTAB;
    r.base = h.IPTAB;
    r.generation = gen;
    r.first = s;
    r.last = s;
    r.v.assign(static_cast<std::size_t>(n), 0);
    Word ip = h.IPTAB + s;
    MARI02(h.IFTAB, ip, n, r.v);
    if (IERR() < 0) {
        r.v.clear();
        value = 0;
        return IERR();
    }
    value = r.v[0];
    return 0;
}

Word write_table_slot(const PointerTableHeader& h, Word s, Word value) {
    const std::array<Word, 1> v{value};
    Word ip = h.IPTAB + s;
    if (h.IATAB > 0)
        NCDW01(h.IATAB, ip, 1, v);
    else
        MAWI02(h.IFTAB, ip, 1, v);
    if (h.IATAB <= 0 && h.used_to >= 0 && value != 0) h.used_to = std::max(h.used_to, s);
    return IERR() < 0 ? IERR() : 0;
}

void error_return73(std::string_view name, int ierr) {
    dhs_print(" *** ERROR RETURN FROM " + std::string(name) + ", ERROR FLAG =" + dhs_i(ierr, 6));
}

// ---- Head chain --------------------------------------------------------------

namespace rd {

std::string name8(std::string_view name) { return FixedText(8, name).str(); }

int read_chain_record(Word f, Word addr, ChainRecord& r) {
    const Word saved = IERR();
    if (saved < 0) return 0;
    const Word limit = W()(file_entry(f) + entry::kWritten) * dhs_par().NSPI;
    if (addr < 1 || addr > limit) return 0;
    std::int32_t head = 0;
    {
        std::array<std::int32_t, 1> h{};
        Word ip = addr;
        MARS02(f, ip, 1, h);
        if (IERR() < 0) {
            IERR() = saved;
            return 0;
        }
        head = h[0];
    }
    const Word n = head % 256, nchar = head / 256;
    if (head <= 0 || n < 1 || n > kMaxPackedWords || nchar < 0 || nchar > 4 * (n - 1)) return -1;
    if (addr + n > limit) return -1;
    std::vector<std::int32_t> words(static_cast<std::size_t>(n + 1));
    Word ip = addr;
    MARS02(f, ip, n + 1, words);
    if (IERR() < 0) {
        IERR() = saved;
        return 0;
    }
    if (md_file_swapped(f))
        for (Word i = 1; i < n; ++i) reverse_bytes4(&words[static_cast<std::size_t>(i)]);
    r.name = std::string(trim_right(unpack_text(std::span<const std::int32_t>(words.data(), static_cast<std::size_t>(n)))));
    r.addr = addr;
    r.n = n;
    r.l = words[static_cast<std::size_t>(n)];
    r.data.clear();
    if (r.l < 1 || r.l > 100 || addr + n + r.l - 1 > limit) return -1;
    if (r.l > 1) {
        r.data.assign(static_cast<std::size_t>(r.l - 1), 0);
        MARS02(f, ip, r.l - 1, r.data);
        if (IERR() < 0) {
            IERR() = saved;
            return 0;
        }
    }
    return 1;
}

Word chain_version(const ChainRecord& r) { return r.l > 3 && r.d(3) == 2 ? 2 : 1; }

Word iext_target(const ChainRecord& r, Word version) {
    return version > 1 ? join_word(static_cast<std::int32_t>(r.d(2)), static_cast<std::int32_t>(r.d(3))) : r.d(2);
}

Word write_chain_record(Word f, Word& addr, std::string_view name, const std::vector<std::int32_t>& data) {
    std::vector<std::int32_t> rec(4 + data.size());
    pack_text(name8(name), std::span<std::int32_t>(rec.data(), 3));
    rec[3] = static_cast<std::int32_t>(data.size() + 1);
    std::copy(data.begin(), data.end(), rec.begin() + 4);
    MAWS02(f, addr, static_cast<Word>(rec.size()), rec);
    return IERR() < 0 ? IERR() : 0;
}

}  // namespace rd

// ---- SRES73 -----------------------------------------------------------------

namespace {

std::string kind11(std::string_view kind) { return std::string(trim_right(FixedText(11, kind).view())); }

// The slot of KIND and NUMBER, and the first free one (0 when none).
void find_slot(std::string_view kind, Word number, Word& match, Word& free) {
    match = 0;
    free = 0;
    for (Word k = 1; k <= kMaxResultFiles; ++k) {
        const ResultFileSlot& s = *file_slot(k);
        if (match == 0 && !s.is_free() && s.CFKIND == kind && s.IFNUM == number) match = k;
        if (free == 0 && s.is_free()) free = k;
    }
}

void prepare_internal_arrays() {
    ResultFileControl& rf = result_files();
    if (rf.ICDPT != 0) return;
    rf.IWODEF = 1;
    rf.NGROUP = 0;
    directory_changed();
    rf.CDGNAM[0].blank();
    rf.IDGLST = 0;
    rf.ICDPT = dhs_state().ncda >= 50 ? 45 : 7;
}

void print_empty(Word f) { dhs_print("     MD-file:" + dhs_i(f, 5) + " is empty."); }

// Input walk: 0 when the chain holds a RESULTS record, else 7341.
int input_walk(Word f, std::string_view ctypin) {
    ResultFileControl& rf = result_files();
    Word addr = 1, version = 1;
    std::set<Word> seen;
    auto empty = [&] {
        if (rf.IPRSW > 0) {
            print_empty(f);
            dhs_print("     Input  result file is " + std::string(ctypin) + " MD-file" + dhs_i(f, 4));
        }
        if (IERR() > 0) IERR() = 0;
        return rc::kNoResultDataBase;
    };
    for (int step = 0; step < rd::kMaxChainSteps && seen.insert(addr).second; ++step) {
        rd::ChainRecord r;
        if (rd::read_chain_record(f, addr, r) != 1) return empty();
        if (r.name == "KULMEX") {
            version = rd::chain_version(r);
        } else if (r.name == "SCRATCH" || r.name == "ALLOCATE" || r.name == "FILENAME" || r.name == "EXTEND") {
        } else if (r.name == "IEXT") {
            addr = rd::iext_target(r, version);
            continue;
        } else if (r.name == "RESULTS") {
            if (rf.IPRSW > 0) {
                dhs_print("     MD-file:" + dhs_i(f, 5) + " is direct access Results file.");
                dhs_print("     Input  result file is " + std::string(ctypin) + " MD-file" + dhs_i(f, 4));
            }
            return 0;
        } else {
            return empty();
        }
        addr = r.next();
    }
    return empty();
}

void output_walk(Word f) {
    ResultFileControl& rf = result_files();
    Word addr = 1, version = 1;
    std::set<Word> seen;
    for (int step = 0; step < rd::kMaxChainSteps && seen.insert(addr).second; ++step) {
        rd::ChainRecord r;
        if (rd::read_chain_record(f, addr, r) != 1) break;
        if (r.name == "KULMEX" || r.name == "SCRATCH") {
            version = rd::chain_version(r);
        } else if (r.name == "ALLOCATE" || r.name == "FILENAME" || r.name == "EXTEND") {
        } else if (r.name == "IEXT") {
            addr = rd::iext_target(r, version);
            continue;
        } else if (r.name == "RESULTS") {
            if (rf.IPRSW > 0) dhs_print("     MD-file:" + dhs_i(f, 5) + " is direct access Results file.");
            break;
        } else {
            break;
        }
        addr = r.next();
    }
    if (IERR() > 0) IERR() = 0;
}

// Complete every temporary table of files A and B.
void complete_open_tables(Word a, Word b) {
    ResultFileControl& rf = result_files();
    for (Word j = 1; j <= rf.NGROUP; ++j) {
        const PointerTableHeader& h = rf.header[static_cast<std::size_t>(j - 1)];
        if (rf.CDGNAM[static_cast<std::size_t>(j)].is_blank() || !h.temporary()) continue;
        if (h.IFTAB == a || h.IFTAB == b) rd::complete_entry(j, "SRES73");
    }
}

}  // namespace

void SRES73(int& ifin, std::string_view ctypin, int& ifout, std::string_view ctypout, int iprint, int& ierr) {
    ResultFileControl& rf = result_files();
    ierr = 0;
    rf.IPRSW = iprint;
    if (iprint >= 3) {
        dhs_print("     Maintenance file is fortran unit" + dhs_i(dhs_par().IW, 4) + " Printswitch" + dhs_i(iprint, 4));
        dhs_print("     Input  result file is " + std::string(ctypin) + " Fortran unit" + dhs_i(ifin, 4));
        dhs_print("     Output result file is " + std::string(ctypout) + " Fortran unit" + dhs_i(ifout, 4));
    }
    if (!rf.started) {
        for (auto& s : rf.slots) s.release();
        rf.started = true;
    }
    const std::string kin = kind11(ctypin), kout = kind11(ctypout);

    // Input.
    const ResultFileSlot* cur = input_slot();
    if (!(cur && !cur->is_free() && cur->CFKIND == kin && cur->IFNUM == ifin)) {
        Word match = 0, free = 0;
        find_slot(kin, std::abs(ifin), match, free);
        bool stored = false;
        if (match > 0 && ifin < 0) {
            file_slot(match)->release();
            rf.ICURIN = 0;
            if (rf.ICUROT == match) rf.ICUROT = 0;
        } else if (match > 0) {
            rf.ICURIN = match;
            stored = true;
        } else if (ifin < 0) {
            // Nothing of that number to release.
        } else if (free == 0) {
            if (iprint > 0) print_empty(ifin);
            ierr = rc::kNoSlot;
            return;
        } else if (kin == "FORMATTED" || kin == "UNFORMATTED" || kin == "KULMEX") {
            ResultFileSlot& s = *file_slot(free);
            s.release();
            s.IFNUM = ifin;
            s.CFKIND.assign(kin);
            rf.ICURIN = free;
            stored = true;
            if (kin == "KULMEX") {
                prepare_internal_arrays();
                ierr = input_walk(ifin, ctypin);
            } else if (rf.IPRSW > 0) {
                dhs_print("     Input  result file is " + std::string(ctypin) + " Fortran unit" + dhs_i(ifin, 4));
            }
        } else if (kin == "DEFAULT") {
        } else if (kin == "CURRENT") {
            ifin = static_cast<int>(input_file_number());
        } else if (ResultFileSlot* s = input_slot()) {
            s->IFNUM = 0;
            s->CFKIND.blank();
        }
        if (stored) {
            ResultFileSlot* out = output_slot();
            ResultFileSlot* in = input_slot();
            if (out && in && out->CFKIND == in->CFKIND && out->IFNUM == in->IFNUM && in->is_kulmex())
                complete_open_tables(ifin, ifout);
        }
    }

    // Output.
    cur = output_slot();
    if (cur && !cur->is_free() && cur->CFKIND == kout && cur->IFNUM == ifout) return;
    Word match = 0, free = 0;
    find_slot(kout, std::abs(ifout), match, free);
    if (match > 0 && ifout < 0) {
        file_slot(match)->release();
        rf.ICUROT = 0;
        if (rf.ICURIN == match) rf.ICURIN = 0;
        return;
    }
    if (match > 0) {
        rf.ICUROT = match;
        return;
    }
    if (ifout < 0) return;
    if (free == 0) {
        if (rf.IPRSW > 0) print_empty(ifout);
        ierr = rc::kNoSlot;
        return;
    }
    if (kout == "FORMATTED" || kout == "UNFORMATTED" || kout == "KULMEX") {
        ResultFileSlot& s = *file_slot(free);
        s.release();
        s.IFNUM = ifout;
        s.CFKIND.assign(kout);
        if (kout == "UNFORMATTED") s.IRECSZ = kUnformattedRecordSize;
        rf.ICUROT = free;
        if (kout == "KULMEX") {
            prepare_internal_arrays();
            output_walk(ifout);
        }
        if (rf.IPRSW > 0)
            dhs_print("     Output result file is " + std::string(ctypout) +
                      (kout == "KULMEX" ? " MD-file" : " Fortran unit") + dhs_i(ifout, 4));
    } else if (kout == "DEFAULT") {
    } else if (kout == "CURRENT") {
        ifout = static_cast<int>(output_file_number());
    } else if (ResultFileSlot* s = output_slot()) {
        s->IFNUM = 0;
        s->CFKIND.blank();
    }
}

// ---- OPEN73 -----------------------------------------------------------------

namespace {

void could_not_open(std::string_view routine, std::string_view file) {
    dhs_print(" Error from " + std::string(routine) + ": Could not open file.");
    dhs_print(" File name: " + std::string(trim_right(file)));
}

}  // namespace

void OPEN73(int ifile, std::string_view prefix, std::string_view name, std::string_view ext, FixedText& status) {
    FixedText file(512);
    if (FILNAM(prefix, name, ext, file) != 0) {
        could_not_open("OPEN73", std::string(trim_right(prefix)) + std::string(trim_right(name)) + std::string(trim_right(ext)));
        status = "ERROR";
        return;
    }
    if (ifile < 1 || ifile > kiftool_md_files()) {
        could_not_open("OPEN73", file.view());
        dhs_print(" Illegal MD-file number=" + dhs_i(ifile, 5));
        status = "ERROR";
        return;
    }
    if (md_file_open(ifile)) {
        MACL02(ifile);
        if (IERR() > 0) IERR() = 0;
    }
    const std::string given(trim_right(FixedText(7, status.view()).view()));
    FixedText cstat(8, status.trimmed());
    Word nws = 1;
    MAOP02(ifile, nws, kiftool_md_unit(ifile), file, cstat);
    if (IERR() < 0 || cstat == "ERROR") {
        status = "ERROR";
        could_not_open("OPEN73", file.view());
        IERR() = 0;
        return;
    }
    const bool reading = given == "OLD" || given == "READ";
    if (reading && cstat == "EMPTY") {
        dhs_print(" Warning from OPEN73: Old file is empty.");
        dhs_print(" File name: " + std::string(file.trimmed()));
    }
    int ierr = 0;
    int zero = 0, f = ifile;
    if (reading) {
        SRES73(f, "KULMEX", zero, "DEFAULT", 0, ierr);
        // Only a file that holds a results data base answers RESULTS.
        status = (ierr == 0 && !(cstat == "EMPTY")) ? "RESULTS" : "EMPTY";
    } else {
        SRES73(zero, "DEFAULT", f, "KULMEX", 0, ierr);
        status = cstat.view();
    }
    if (ierr < 0 || ierr == rc::kNoSlot) {
        status = "ERROR";
        could_not_open("OPEN73", file.view());
    }
}

// ---- CLOS73 -----------------------------------------------------------------

int CLOS73(int ifile) {
    ResultFileControl& rf = result_files();
    int ierr = 0;
    ResultFileSlot* in = input_slot();
    ResultFileSlot* out = output_slot();
    const bool in_k = in && in->is_kulmex();
    const bool out_k = out && out->is_kulmex();
    if (in_k || out_k) {
        Word addr = 0;
        int st = 0;
        CHNK73("", 0, 0, addr, 0, st);
        for (Word j = rf.NGROUP; j >= 1; --j) {
            PointerTableHeader& h = rf.header[static_cast<std::size_t>(j - 1)];
            if (rf.IPRSW >= 3)
                dhs_print("     CLOS73, Release of data group, IDGR: " + rf.CDGNAM[static_cast<std::size_t>(j)].str() +
                          dhs_i(h.nref(), 8) + dhs_i(index_of(j), 8) + dhs_i(h.NWALL, 8));
            if (h.temporary() && rd::release_scratch_table(rf.header[static_cast<std::size_t>(j - 1)]) < 0) {
                ierr = -rc::kScratchNotLocated;
                dhs_print(" *** ERROR CLOS73, FLAG=" + dhs_i(ierr, 6) + " Scratch array not located.");
                return ierr;
            }
            clear_entry(j);
            rf.IDGLST = 0;
        }
        rf.NGROUP = 0;
        directory_changed();
        if (in_k && out_k && in->IFNUM == out->IFNUM) {
            MACL02(out->IFNUM);
            out->release();
            in->release();
        } else {
            if (out_k) {
                MACL02(out->IFNUM);
                out->release();
            }
            if (in_k) {
                MACL02(in->IFNUM);
                in->release();
            }
        }
        if (IERR() < 0) {
            ierr = -rc::kCloseFailed;
            dhs_print(" *** ERROR CLOS73, FLAG=" + dhs_i(ierr, 6) + " Error closing result file.");
            IERR() = 0;
            return ierr;
        }
    }
    // This close gives CLOS73 no status; a writer of a formatted file closes
    // its unit and checks that close itself (KIFWRI does) before it gets here.
    if (out && out->is_formatted()) {
        static_cast<void>(CLOSEF(static_cast<int>(out->IFNUM)));
        out->release();
    }
    if (in && in->is_formatted()) {
        static_cast<void>(CLOSEF(static_cast<int>(in->IFNUM)));
        in->release();
    }
    if (ifile < 0) {
        std::array<FixedText, 6> vt = {FixedText(7), FixedText(100), FixedText(10),
                                       FixedText(10), FixedText(100), FixedText(11)};
        VERSION_1(vt);
        PRGSTP(vt[0].trimmed());
    }
    return ierr;
}

}  // namespace brx
