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
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/internal/writtenlog.h"
#include "resultdata/toolkit.h"

namespace brx {

// ---- State -----------------------------------------------------------------

std::array<Word, kHeaderWords> PointerTableHeader::words() const {
    // This order must match set_words position by position. A field moved in one and not in the
    // other would come back as a different field.
    return {IATAB, IPTAB, NWTAB, NWALL, IDSEQ, IFTAB, NRTAB, IPSEQ, IWOTAB,
            IHDADR, IKTPOS, IRFTAB, NWTAB2, NWTAB3, NWALL2, NWALL3, IDSEQ2, IDSEQ3};
}

// Restores the 18 words that words() gives. used_to is not among them and keeps its value, so a
// caller that refills a header has to think of it separately.
void PointerTableHeader::set_words(std::span<const Word, kHeaderWords> w) {
    IATAB = w[0]; IPTAB = w[1]; NWTAB = w[2]; NWALL = w[3]; IDSEQ = w[4]; IFTAB = w[5];
    NRTAB = w[6]; IPSEQ = w[7]; IWOTAB = w[8]; IHDADR = w[9]; IKTPOS = w[10]; IRFTAB = w[11];
    NWTAB2 = w[12]; NWTAB3 = w[13]; NWALL2 = w[14]; NWALL3 = w[15]; IDSEQ2 = w[16]; IDSEQ3 = w[17];
}

void ResultFileSlot::release() {
    // A file's reading ahead goes with its slot (its thread joined).
    const auto& slots = result_files().slots;
    // The slot finds its own index by address, because the read-ahead state is kept in a parallel
    // array. A slot object outside the table matches nothing, and no read-ahead is dropped.
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (&slots[i] == this) seqif::seq_io_state().ahead[i] = {};
    // From here the slot goes back to its unselected defaults. Anyone who still needs the file
    // number, to close the file for instance, must use it before this call.
    IFNUM = 0;
    CFKIND.blank();
    CPEND.blank();
    ISEREF = -1;
    IKTADR = 0;
    IRECSZ = 0;
    NWIDTH = 16;
    SAVE4 = {};
    SAVE4D = {};
    counted_last.blank();
    counted_line = 0;
}

// There is one name more than there are groups: entry j has its name at index j but its header at
// index j - 1. Index 0 belongs to no group.
std::array<FixedText, kMaxDataGroups + 1> ResultFileControl::blank_names() {
    std::array<FixedText, kMaxDataGroups + 1> a;
    for (auto& t : a) t = FixedText(8);
    return a;
}

ResultDataState detail::result_data_object;

void reset_resultdata() { result_data() = ResultDataState{}; }

// Slots are numbered from 1. The value 0 in ICURIN or ICUROT means that nothing is selected and
// gives a null pointer here, which callers must test.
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

// Takes an external group index, which entry_of turns into an entry number. A bad index throws,
// whereas clear_entry and rewind_data_group take entry numbers and pass over bad ones.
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
    // The look-up generation is raised and the table reported gone while the header is still
    // filled; only then is the entry wiped.
    directory_changed();
    rd::note_table_gone(j);
    rf.header[static_cast<std::size_t>(j - 1)] = PointerTableHeader{};
    rf.CDGNAM[static_cast<std::size_t>(j)].blank();
    // Only clearing the last entry shortens the list; one in the middle leaves a blank name that
    // walks must skip. With NGROUP = 5, clearing 3 leaves 5, and clearing 5 gives 4. Loops that
    // clear as they go therefore run downwards.
    if (j == rf.NGROUP) --rf.NGROUP;
}

Word read_table_slot(const PointerTableHeader& h, Word s, Word& value) {
    std::array<Word, 1> v{};
    // Slot s lies s places after IPTAB, in a core array when IATAB is positive and otherwise on
    // the file. The local ip keeps the header's own address out of the transfer call.
    Word ip = h.IPTAB + s;
    if (h.IATAB > 0)
        NCDR01(h.IATAB, ip, 1, v);
    else
        MARI02(h.IFTAB, ip, 1, v);
    const Word e = dhs_error();
    // A failure gives value 0 and the negative status. A positive condition counts as a good read
    // here and stays in the store's error state.
    value = e < 0 ? 0 : v[0];
    return e < 0 ? e : 0;
}

Word read_walk_slot(const PointerTableHeader& h, Word s, Word limit, Word& value) {
    constexpr Word kRun = 512;
    // Tables in core gain nothing from a run and are read slot by slot.
    if (h.IATAB > 0) return read_table_slot(h, s, value);
    ResultFileControl::SlotRun& r = result_files().slot_run;
    const Word all = dhs_write_generation();
    // The header's address alone does not identify a table, since an entry can be cleared and
    // filled again for another one. File and base address must agree too.
    const bool here = r.table == &h && r.file == h.IFTAB && r.base == h.IPTAB;
    // While nothing has been written to any file, the remembered file generation still holds and
    // need not be asked for. After a write elsewhere, the file's own generation decides whether
    // the run can stay.
    const Word gen = here && r.all_generation == all ? r.generation : dhs_file_write_generation(h.IFTAB);
    const bool same = here && r.generation == gen;
    // Noting the overall generation lets the next call take the short way again.
    if (same) r.all_generation = all;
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
    r.all_generation = all;
    r.first = s;
    r.last = s;
    r.v.assign(static_cast<std::size_t>(n), 0);
    Word ip = h.IPTAB + s;
    MARI02(h.IFTAB, ip, n, r.v);
    if (const Word e = dhs_error(); e < 0) {
        // The run was labelled before the read, so it must be emptied on failure; otherwise the
        // next call would take its zeros for slots of the table.
        r.v.clear();
        value = 0;
        return e;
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
    // used_to marks the highest slot filled in a table on file. Writing a zero does not raise it,
    // and a negative mark is left alone.
    if (h.IATAB <= 0 && h.used_to >= 0 && value != 0) h.used_to = std::max(h.used_to, s);
    const Word e = dhs_error();
    return e < 0 ? e : 0;
}

Word write_table_slots(const PointerTableHeader& h, Word s, std::span<const Word> values) {
    // With nothing to write, a failure already pending is still handed on.
    if (values.empty()) return dhs_error() < 0 ? dhs_error() : 0;
    // A table on a file of 4-byte integers takes at most this many in one transfer.
    constexpr std::size_t kPiece = 1024;
    // The loop stops at the first failed transfer, or at once if a failure is pending. 2500 values
    // go out as 1024, 1024 and 452.
    for (std::size_t j = 0; j < values.size() && dhs_error() >= 0; j += kPiece) {
        const std::span<const Word> piece = values.subspan(j, std::min(kPiece, values.size() - j));
        const Word n = static_cast<Word>(piece.size());
        Word ip = h.IPTAB + s + static_cast<Word>(j);
        if (h.IATAB > 0)
            NCDW01(h.IATAB, ip, n, piece);
        else
            MAWI02(h.IFTAB, ip, n, piece);
    }
    const Word e = dhs_error();
    // Here the mark goes to the last slot written, zero or not: 10 values from slot 5 raise it to
    // 14.
    if (e >= 0 && h.IATAB <= 0 && h.used_to >= 0) h.used_to = std::max(h.used_to, s + static_cast<Word>(values.size()) - 1);
    return e < 0 ? e : 0;
}

void error_return73(std::string_view name, int ierr) {
    // Prints only. The caller has to set and return the status itself.
    dhs_print(" *** ERROR RETURN FROM " + std::string(name) + ", ERROR FLAG =" + dhs_i(ierr, 6));
}

// ---- What the record copier reads and sets ----------------------------------

namespace {

ResultFileInfo info_of(const ResultFileSlot* s) {
    // Without a slot the caller gets a default-made info, so present must be tested first. The
    // info is a copy and does not follow later changes of the slot.
    ResultFileInfo i;
    if (!s) return i;
    i.present = true;
    i.kind = s->CFKIND.str();
    i.number = s->IFNUM;
    i.width = s->NWIDTH;
    i.kulmex = s->is_kulmex();
    i.formatted = s->is_formatted();
    i.unformatted = s->is_unformatted();
    i.superelement = s->ISEREF;
    return i;
}

}  // namespace

ResultFileInfo input_file_info() { return info_of(input_slot()); }
ResultFileInfo output_file_info() { return info_of(output_slot()); }

void set_output_width(Word width) {
    if (ResultFileSlot* out = output_slot()) out->NWIDTH = width;
}

void set_read_ahead_from(std::int64_t bytes) { seqif::seq_io_state().ahead_from = bytes; }

void set_output_record_size(Word size) {
    if (ResultFileSlot* out = output_slot()) out->IRECSZ = size;
}

Word result_print_switch() { return result_files().IPRSW; }

Word data_group_count() { return result_files().NGROUP; }

DataGroupEntry data_group_entry(Word j) {
    DataGroupEntry e;
    // An entry number out of range gives a default-made entry. One within range may still be a
    // cleared entry with a blank name.
    if (j < 1 || j > kMaxDataGroups) return e;
    const ResultFileControl& rf = result_files();
    const PointerTableHeader& h = rf.header[static_cast<std::size_t>(j - 1)];
    e.name = rf.CDGNAM[static_cast<std::size_t>(j)].str();
    e.file = h.IFTAB;
    e.code = h.NRTAB;
    e.used = {h.NWTAB, h.NWTAB2, h.NWTAB3};
    e.temporary = h.temporary();
    return e;
}

void rewind_data_group(Word j) {
    if (j < 1 || j > kMaxDataGroups) return;
    PointerTableHeader& h = result_files().header[static_cast<std::size_t>(j - 1)];
    // Puts the sequential walk back before its first record. The second and third positions are
    // touched only where the group has that many reference values.
    h.IDSEQ = 0;
    h.IPSEQ = 0;
    if (h.nref() >= 2) h.IDSEQ2 = 0;
    if (h.nref() >= 3) h.IDSEQ3 = 0;
}

Word data_group_walk_position(Word ind) { return header_at(ind).IDSEQ; }

// ---- Head chain --------------------------------------------------------------

namespace rd {

std::string name8(std::string_view name) { return FixedText(8, name).str(); }

// A record is a head word, the packed name, a length word and the data. The head holds n + 256 *
// nchar, where n counts the head itself: a name of 8 characters in 3 words gives 3 + 256 * 8 =
// 2051. The result tells a record read from one absent and one malformed.
int read_chain_record(Word f, Word addr, ChainRecord& r) {
    const Word saved = dhs_error();
    // A failure already pending would be taken for one of this read, so nothing is tried. Failures
    // of the reads below are replaced by the saved state, which keeps probing a file from leaving
    // an error behind.
    if (saved < 0) return kNoChainRecord;
    const Word limit = md_written_length(f) * dhs_nspi();
    if (addr < 1 || addr > limit) return kNoChainRecord;
    std::int32_t head = 0;
    {
        std::array<std::int32_t, 1> h{};
        Word ip = addr;
        MARS02(f, ip, 1, h);
        if (dhs_error() < 0) {
            restore_dhs_error(saved);
            return kNoChainRecord;
        }
        head = h[0];
    }
    const Word n = head % 256, nchar = head / 256;
    // The name has 4 characters a word in the n - 1 words after the head. Checking this before the
    // buffer is sized keeps a damaged head from setting the size of the read.
    if (head <= 0 || n < 1 || n > kMaxPackedWords || nchar < 0 || nchar > 4 * (n - 1)) return kBrokenChainRecord;
    // The length word sits at addr + n and must lie within what has been written.
    if (addr + n > limit) return kBrokenChainRecord;
    std::vector<std::int32_t> words(static_cast<std::size_t>(n + 1));
    Word ip = addr;
    MARS02(f, ip, n + 1, words);
    if (dhs_error() < 0) {
        restore_dhs_error(saved);
        return kNoChainRecord;
    }
    // On a file of swapped byte order the name words hold text, not integers, and have to be
    // reversed. The head, at index 0, and the length word, at index n, are left as read.
    if (md_file_swapped(f))
        for (Word i = 1; i < n; ++i) reverse_bytes4(&words[static_cast<std::size_t>(i)]);
    r.name = std::string(trim_right(unpack_text(std::span<const std::int32_t>(words.data(), static_cast<std::size_t>(n)))));
    r.addr = addr;
    r.n = n;
    r.l = words[static_cast<std::size_t>(n)];
    r.data.clear();
    // The length counts its own word. With addr = 1, n = 3 and l = 4 the length word is at 4 and
    // the data at 5 to 7, which is addr + n + l - 1.
    if (r.l < 1 || r.l > 100 || addr + n + r.l - 1 > limit) return kBrokenChainRecord;
    if (r.l > 1) {
        r.data.assign(static_cast<std::size_t>(r.l - 1), 0);
        // ip was carried forward by the previous read and now stands at the first data word.
        MARS02(f, ip, r.l - 1, r.data);
        if (dhs_error() < 0) {
            restore_dhs_error(saved);
            return kNoChainRecord;
        }
    }
    return kChainRead;
}

// A length above 3 means at least three data words, so d(3) is looked at only when it exists.
// Shorter records count as version 1.
Word chain_version(const ChainRecord& r) { return r.l > 3 && r.d(3) == 2 ? 2 : 1; }

Word iext_target(const ChainRecord& r, Word version) {
    // In version 2 the address is spread over two 4-byte words; in version 1 it is a single word.
    // The version must come from a record met earlier in the same chain.
    return version > 1 ? join_word(static_cast<std::int32_t>(r.d(2)), static_cast<std::int32_t>(r.d(3))) : r.d(2);
}

Word write_chain_record(Word f, Word& addr, std::string_view name, const std::vector<std::int32_t>& data) {
    // Three words of name, the length word and the data. The length counts itself: two data words
    // give a length of 3 and a record of 6 words.
    std::vector<std::int32_t> rec(4 + data.size());
    pack_text(name8(name), std::span<std::int32_t>(rec.data(), 3));
    rec[3] = static_cast<std::int32_t>(data.size() + 1);
    std::copy(data.begin(), data.end(), rec.begin() + 4);
    MAWS02(f, addr, static_cast<Word>(rec.size()), rec);
    const Word e = dhs_error();
    return e < 0 ? e : 0;
}

}  // namespace rd

// ---- SRES73 -----------------------------------------------------------------

namespace {

// Kinds are cut to 11 characters, the length of UNFORMATTED, and lose their trailing blanks, so
// that blank-padded arguments compare equal to the names tested in SRES73.
std::string kind11(std::string_view kind) { return std::string(trim_right(FixedText(11, kind).view())); }

// The slot of KIND and NUMBER, and the first free one (0 when none).
void find_slot(std::string_view kind, Word number, Word& match, Word& free) {
    // Both answers are found in one pass, the lowest slot winning for each. The number must be
    // positive: callers strip the sign, which only asks for release.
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
    // ICDPT doubles as the mark that this was done. A second direct-access file thus joins the
    // group list in use instead of emptying it.
    if (rf.ICDPT != 0) return;
    rf.IWODEF = 1;
    rf.NGROUP = 0;
    directory_changed();
    rf.CDGNAM[0].blank();
    rf.IDGLST = 0;
    rf.ICDPT = dhs_cd_array_count() >= 50 ? 45 : 7;
}

void print_empty(Word f) { dhs_print("     MD-file:" + dhs_i(f, 5) + " is empty."); }

// Input walk: 0 when the chain holds a RESULTS record, else 7341.
[[nodiscard]] int input_walk(Word f, std::string_view ctypin) {
    ResultFileControl& rf = result_files();
    Word addr = 1, version = 1;
    // An IEXT record can lead back to an address already visited. The set ends such a walk, which
    // then answers like a chain without a RESULTS record.
    std::set<Word> seen;
    // A file with no results is an answer, not a store failure, so the store's warning is taken
    // away before returning.
    auto empty = [&] {
        if (rf.IPRSW > 0) {
            print_empty(f);
            dhs_print("     Input  result file is " + std::string(ctypin) + " MD-file" + dhs_i(f, 4));
        }
        rd::take_store_warning();
        return rc::kNoResultDataBase;
    };
    for (int step = 0; step < rd::kMaxChainSteps && seen.insert(addr).second; ++step) {
        rd::ChainRecord r;
        if (rd::read_chain_record(f, addr, r) != rd::kChainRead) return empty();
        if (r.name == "KULMEX") {
            version = rd::chain_version(r);
        } else if (r.name == "SCRATCH" || r.name == "ALLOCATE" || r.name == "FILENAME" || r.name == "EXTEND" ||
                   r.name == kChainMarkRecord) {
        } else if (r.name == "IEXT") {
            // The walk goes on at the target address, not at the record that follows.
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
    // The walk serves the message alone. Finding no RESULTS record is no error for an output file,
    // and no status is returned.
    Word addr = 1, version = 1;
    std::set<Word> seen;
    for (int step = 0; step < rd::kMaxChainSteps && seen.insert(addr).second; ++step) {
        rd::ChainRecord r;
        if (rd::read_chain_record(f, addr, r) != rd::kChainRead) break;
        if (r.name == "KULMEX" || r.name == "SCRATCH") {
            version = rd::chain_version(r);
        } else if (r.name == "ALLOCATE" || r.name == "FILENAME" || r.name == "EXTEND" ||
                   r.name == kChainMarkRecord) {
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
    rd::take_store_warning();
}

// Complete every temporary table of files A and B.
void complete_open_tables(Word a, Word b) {
    ResultFileControl& rf = result_files();
    for (Word j = 1; j <= rf.NGROUP; ++j) {
        const PointerTableHeader& h = rf.header[static_cast<std::size_t>(j - 1)];
        if (rf.CDGNAM[static_cast<std::size_t>(j)].is_blank() || !h.temporary()) continue;
        // A table that cannot be completed stays temporary; its failure was reported.
        if (h.IFTAB == a || h.IFTAB == b) (void)rd::complete_entry(j, "SRES73");
    }
}

}  // namespace

// Selects input first, then output. A negative number releases the slot of that file, DEFAULT
// keeps the selection and CURRENT returns the selected number through the argument. A file already
// known keeps its slot and the state in it.
void SRES73(int& ifin, std::string_view ctypin, int& ifout, std::string_view ctypout, int iprint, int& ierr) {
    ResultFileControl& rf = result_files();
    ierr = 0;
    // Look-ups found for the files selected before hold no longer.
    directory_changed();
    rf.IPRSW = iprint;
    if (iprint >= 3) {
        dhs_print("     Maintenance file is fortran unit" + dhs_i(dhs_print_unit(), 4) + " Printswitch" + dhs_i(iprint, 4));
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
        // The sign is dropped for the search, so that -12 finds the slot of file 12 and can
        // release it.
        find_slot(kin, std::abs(ifin), match, free);
        bool stored = false;
        if (match > 0 && ifin < 0) {
            file_slot(match)->release();
            rf.ICURIN = 0;
            // One slot may serve as both input and output, so releasing it has to drop the other
            // selection as well.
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
            // Clearing the slot first sets the width, superelement and record size to their
            // defaults before the new file is entered.
            s.release();
            s.IFNUM = ifin;
            s.CFKIND.assign(kin);
            rf.ICURIN = free;
            stored = true;
            if (kin == "KULMEX") {
                prepare_internal_arrays();
                // A file without results gives 7341 but remains selected, and the output part
                // below still runs.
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
            // The output slot is still the earlier one here. When the input turns to the
            // direct-access file being written, its temporary tables are completed for reading.
            if (out && in && out->CFKIND == in->CFKIND && out->IFNUM == in->IFNUM && in->is_kulmex())
                complete_open_tables(ifin, ifout);
        }
    }

    // Output.
    cur = output_slot();
    // This early return, like those below, keeps the ierr set by the input part.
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
    // Releasing a file that is in no slot needs nothing done.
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

// A file opened under number F takes the place of the file that number
// stood for before, closed here or already by the command that wrote it:
// the data groups and the file slot kept for that one go with it, so that
// the new file is selected and walked afresh (no superelement counts as
// selected on it) and no table of the old file is read from or written
// into the new one.
void forget_file(Word f) {
    ResultFileControl& rf = result_files();
    (void)rd::release_entries({f}, "OPEN73", false);  // a work array that cannot be given back is reported there
    for (Word k = 1; k <= kMaxResultFiles; ++k) {
        ResultFileSlot& s = *file_slot(k);
        if (s.is_free() || !s.is_kulmex() || s.IFNUM != f) continue;
        s.release();
        if (rf.ICURIN == k) rf.ICURIN = 0;
        if (rf.ICUROT == k) rf.ICUROT = 0;
    }
}

}  // namespace

// status goes in as the way to open and comes out as the result. OLD and READ select the file as
// input and answer RESULTS or EMPTY; other values select it as output and answer what MAOP02
// reported.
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
        // The extension file number EXTC73 chained to IFILE stays chained to
        // the file opened under it (recorded, not opened), though the close
        // of the file in use clears its entry: else a file whose head names
        // its extension could not be opened again.
        const Word link = md_extension(ifile);
        MACL02(ifile);
        rd::take_store_warning();
        if (link != 0) set_md_extension(ifile, -std::abs(link));
    }
    // This must come before SRES73, which would otherwise find the old slot under the same number
    // and take it up again without walking the new file.
    forget_file(ifile);
    // The requested mode is kept apart because MAOP02 puts its own answer in cstat.
    const std::string given(trim_right(FixedText(7, status.view()).view()));
    FixedText cstat(8, status.trimmed());
    Word nws = 1;
    MAOP02(ifile, nws, kiftool_md_unit(ifile), file, cstat);
    if (dhs_error() < 0 || cstat == "ERROR") {
        status = "ERROR";
        could_not_open("OPEN73", file.view());
        (void)take_dhs_error();  // answered by the status "ERROR", reported above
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
        // DEFAULT leaves the other direction as it was. SRES73 takes its numbers by reference,
        // hence the locals, and the 0 also becomes the print switch for later calls.
        SRES73(f, "KULMEX", zero, "DEFAULT", 0, ierr);
        // Only a file that holds a results data base answers RESULTS.
        status = (ierr == 0 && !(cstat == "EMPTY")) ? "RESULTS" : "EMPTY";
    } else {
        SRES73(zero, "DEFAULT", f, "KULMEX", 0, ierr);
        status = cstat.view();
    }
    // kNoSlot is positive and needs its own test. A missing results data base is no failure here
    // and was answered with EMPTY above.
    if (ierr < 0 || ierr == rc::kNoSlot) {
        status = "ERROR";
        could_not_open("OPEN73", file.view());
    }
}

// ---- CLOS73 -----------------------------------------------------------------

int CLOS73(int ifile) {
    // Only the sign of ifile is looked at; what gets closed is the selected input and output,
    // whatever the number.
    ResultFileControl& rf = result_files();
    int ierr = 0;
    (void)rd::put_back_held_counts();  // a failure is reported there and the close goes on
    ResultFileSlot* in = input_slot();
    ResultFileSlot* out = output_slot();
    const bool in_k = in && in->is_kulmex();
    const bool out_k = out && out->is_kulmex();
    if (in_k || out_k) {
        Word addr = 0;
        int st = 0;
        CHNK73("", 0, 0, addr, 0, st);
        // Runs downwards because clear_entry lowers NGROUP when the last entry goes. Groups of
        // both files are dropped.
        for (Word j = rf.NGROUP; j >= 1; --j) {
            PointerTableHeader& h = rf.header[static_cast<std::size_t>(j - 1)];
            if (rf.IPRSW >= 3)
                dhs_print("     CLOS73, Release of data group, IDGR: " + rf.CDGNAM[static_cast<std::size_t>(j)].str() +
                          dhs_i(h.nref(), 8) + dhs_i(index_of(j), 8) + dhs_i(h.NWALL, 8));
            // A temporary table has scratch storage to give back before its header is wiped. If
            // that fails, the return comes before any file is closed.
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
        // A file selected both ways must be closed once. MACL02 comes before release because
        // release sets the number to 0.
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
        // The slots are already free at this point, so a failed close is reported but leaves no
        // file selected.
        if (dhs_error() < 0) {
            ierr = -rc::kCloseFailed;
            dhs_print(" *** ERROR CLOS73, FLAG=" + dhs_i(ierr, 6) + " Error closing result file.");
            rd::take_store_failure();
            return ierr;
        }
    }
    // This close gives CLOS73 no status; a writer of a formatted file closes
    // its unit and checks that close itself (KIFWRI does) before it gets here.
    if (out && out->is_formatted()) {
        static_cast<void>(CLOSEF(static_cast<int>(out->IFNUM)));
        out->release();
    }
    // If one slot serves both ways, the release above has blanked its kind and the unit is not
    // closed a second time.
    if (in && in->is_formatted()) {
        static_cast<void>(CLOSEF(static_cast<int>(in->IFNUM)));
        in->release();
    }
    // A negative number also asks for the program stop, which gets the first of the texts filled
    // by VERSION_1.
    if (ifile < 0) {
        std::array<FixedText, 6> vt = {FixedText(7), FixedText(100), FixedText(10),
                                       FixedText(10), FixedText(100), FixedText(11)};
        VERSION_1(vt);
        PRGSTP(vt[0].trimmed());
    }
    return ierr;
}

}  // namespace brx
