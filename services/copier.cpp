// The record copier. Each record is read in the precision its file holds it
// (GREC73_R / GREC73_D, switching on 7354) and written with the member of the
// same precision; a record longer than the buffer goes on in pieces
// (GREM73_x / PREM73_x) from the word after the last one handed out. The
// copier drops no record: whatever the reader delivers is written under its
// own name.
//
// A data group of the working file that a walk run reads (batchget.h) is
// walked in runs: each record of a run is handed on as GREC73 would have
// handed it (the same words, count and buffer, the same PRES73 call and
// status handling), with the walk set to it; where a run stops (a record
// GREC73 answers otherwise, or one it alone reads) GREC73 takes the next
// record from the walk position, so that its messages, statuses and the
// pieces of a long record come as ever, and the runs go on from where its
// walk got to. GREC73 also answers the end of the group, so the walk is
// left as its end leaves it.
//
// From a formatted sequential file into a data base (a READ), a record that
// GREC73_R hands out with status 0 takes the records of its data group
// that follow it with it, as far as the reader answers for them without
// reading anything of another kind (get_sequential_run); the run is put at
// once as far as put_record_run takes it, and the record where that stops
// by PRES73_R as hand_on puts it, then the rest again. Reading ahead of the
// puts changes nothing they do: the reads of such records touch only the
// input, and the reader stops in front of every record whose reading would
// print, set up a table or answer otherwise, so that its GREC73_R comes
// after the puts of the records before it, as ever.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "platform/shell.h"
#include "resultdata/batchget.h"
#include "resultdata/batchput.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "services/services.h"

namespace brx {
namespace {

constexpr int kBuffer = 1028;
// Runs in a row that get no record before a data group is walked with
// GREC73 alone.
constexpr int kFruitlessRuns = 8;
// Records of a sequential file's run at most (the first, got by GREC73_R,
// and the ones read with it).
constexpr std::size_t kSequentialRunMost = 512;

// The record buffers of one copy, in both precisions.
struct Buffers {
    std::vector<float> r = std::vector<float>(kBuffer);
    std::vector<double> d = std::vector<double>(kBuffer);
};

int nearest(double v) { return static_cast<int>(std::lround(v)); }

// Writes a special record of four values or fewer in single precision.
[[nodiscard]] int put_special(std::string_view name, std::span<const float> v) {
    int maxw = kBuffer, st = 0;
    PRES73_R(name, static_cast<int>(v.size()), v, maxw, st);
    return st;
}

// The number width of a sequential output goes back to 16 with a FORMAT16
// record carrying its full value list.
[[nodiscard]] int back_to_width16() {
    const ResultFileInfo out = output_file_info();
    int st = 0;
    if (out.sequential() && out.width > 16) {
        static constexpr std::array<float, 2> kFormat16 = {2.0f, 16.8f};
        st = put_special("FORMAT16", kFormat16);
    }
    set_output_width(16);
    return st;
}

std::string i4(Word v) { return dhs_i(v, 4); }

// A data group of the same name on the same file earlier in the directory
// (the hierarchy groups stay in it across superelement selections): its
// records are copied once.
bool seen_before(Word j, const std::string& name, Word file) {
    for (Word k = 1; k < j; ++k) {
        const DataGroupEntry e = data_group_entry(k);
        if (text_equal(e.name, name) && e.file == file) return true;
    }
    return false;
}

class Copier {
public:
    explicit Copier(int option) : option_(option), digit_(option % 10) {}

    [[nodiscard]] int run();

private:
    enum class Next { Record, GroupEnd, FileEnd, Fail };

    [[nodiscard]] bool copy_group_records(const std::string& name, bool from_base, int prec, int rtype);
    [[nodiscard]] Next one_record(FixedText& name, bool& dbl, int& maxw);
    [[nodiscard]] Next hand_on(const FixedText& name, bool& dbl, int nw, int maxw, int st);
    [[nodiscard]] Next run_record(const FixedText& name, bool& dbl, int maxw);
    [[nodiscard]] Next sequential_run(const FixedText& name, bool& dbl, int nw, int maxw);
    [[nodiscard]] Next long_record(const FixedText& name, bool& dbl, int nw, int maxw);
    [[nodiscard]] Next record_pieces(const FixedText& name, bool& dbl, int nw, int maxw);
    // Records the failing status ST and reports it; returns it. A positive
    // status that ends the copy (a write outside its record, a remark where
    // a record was due) goes out negated: the copy failed, and a caller that
    // takes every status from 0 up as a copy done must not count it so.
    int fail(int st) {
        ierr_ = st > 0 ? -st : st;
        error_return73("MRES73", ierr_);
        return ierr_;
    }

    Buffers b_;
    WalkRun run_;
    bool sequential_runs_ = false;     // the records of a sequential input put in runs
    std::vector<float> seq_words_;     // the run of a sequential input: its records,
    std::vector<std::uint32_t> seq_at_;  // record k words seq_words_[seq_at_[k] .. seq_at_[k + 1])
    std::size_t next_ = 0;  // the record of run_ to hand on next
    int option_, digit_;
    int ierr_ = 0;
    int last_rtype_ = -1;  // record type of the last long record of a sequential input
};

int Copier::run() {
    const ResultFileInfo in = input_file_info();
    const ResultFileInfo out = output_file_info();
    if (!in.present || !out.present) return fail(-rc::kImpossibleFileType);
    if (result_print_switch() > 2)
        dhs_print("     MRES73 opt" + i4(option_) + " from " + in.kind + i4(in.number) + " to " + out.kind +
                  i4(out.number));
    if (out.unformatted) {
        set_output_record_size(kUnformattedRecordSize);
        static constexpr std::array<float, 4> kRecSize = {2.0f, 1024.0f, 0.0f, 0.0f};
        const int st = put_special("IRECSIZE", kRecSize);
        if (st < 0) return fail(st);
    }
    if (out.kulmex && option_ < 10) (void)RSEL73();  // fails only on a work array it cannot give back, reported by it
    if (in.kulmex == out.kulmex && in.number == out.number) {
        ierr_ = rc::kImpossibleFileType;
        dhs_print(" *** Impossible file type for operation.");
        dhs_print("     Input  file:" + in.kind + " Unit" + i4(in.number));
        dhs_print("     Output file:" + out.kind + " Unit" + i4(out.number));
        error_return73("MRES73", ierr_);
        return ierr_;
    }

    if (in.kulmex) {
        for (Word j = 1; j <= data_group_count(); ++j) {
            const DataGroupEntry g = data_group_entry(j);
            const std::string& name = g.name;
            if (text_equal(name, "")) continue;
            Word code = g.code;
            const int prec = std::max(1, g.precision());
            const int rtype = g.record_type();
            const int nref = g.nref();
            if (text_equal(name, "RVNODDIS")) {
                code = 100 * prec + 10 * rtype + nref;
            } else {
                const int st = back_to_width16();
                if (st < 0) return fail(st);
            }
            if (g.file != in.number) continue;
            if (seen_before(j, name, g.file)) continue;
            const bool hier = text_equal(name, "HIERARCH") || text_equal(name, "HSUPTRAN");
            if (digit_ == 1 && hier) continue;
            if (digit_ == 2 && !hier) continue;
            if (g.used[0] == 0) continue;
            if (g.temporary) {
                const int st = PTCL73(name);
                if (st < 0) return fail(st);
            }
            rewind_data_group(j);
            const DataGroupEntry done = data_group_entry(j);  // as the completion left it
            std::array<int, 3> iref{};
            iref[0] = static_cast<int>(done.used[0]);
            if (nref >= 2) iref[1] = static_cast<int>(done.used[1]);
            if (nref >= 3) iref[2] = static_cast<int>(done.used[2]);
            if (out.kulmex || nref == 0 || nref == 2 || nref == 3 || rtype == 4 || prec == 2) {
                const int st = PTAB73(name, std::span<const int>(iref.data(), static_cast<std::size_t>(std::max(nref, 1))),
                                      static_cast<int>(code));
                if (st < 0) return fail(st);
            }
            if (!copy_group_records(name, true, prec, rtype)) return ierr_;
        }
        if (!output_file_info().sequential()) return ierr_;
    } else {
        if (!copy_group_records("", false, 1, -1)) return ierr_;
    }

    if (output_file_info().sequential()) {
        static constexpr std::array<float, 4> kEnd = {1.0f, 0.0f, 0.0f, 0.0f};
        const int st = put_special("IEND", kEnd);
        ierr_ = st;
        if (st < 0) return fail(st);
    }
    return ierr_;
}

// The records of one data group (working file as input) or of the whole
// superelement (sequential input). True at the end of the group / file;
// false after a failure, whose status the copier keeps.
bool Copier::copy_group_records(const std::string& name, bool from_base, int prec, int rtype) {
    bool dbl = output_file_info().width > 20 || (from_base && prec == 2);
    // A run holds the input's records as they stood when it was got: an
    // output data base is another file (a copy into its own input is
    // refused), so nothing put changes them. Packed texts in single
    // precision only (a run restores them in the file's own words).
    bool runs = from_base && prec == 1 && rtype >= 1 && rtype <= 4 && !(rtype == 4 && dbl);
    const bool put_runs = runs && output_file_info().kulmex;
    sequential_runs_ = !from_base && output_file_info().kulmex;
    run_ = WalkRun();
    next_ = 0;
    bool fetched = false;  // run_ is the run being handed on
    int fruitless = 0;     // runs in a row that got no record
    for (;;) {
        // Ctrl-C stops a long copy between two records (the request stays
        // for the command's abort test).
        if (abort_request_pending()) {
            ierr_ = kCommandFailed;
            return false;
        }
        int maxw = kBuffer;
        const int rt = from_base ? rtype : last_rtype_;
        if (rt >= 2 && rt <= 5) maxw = 1025;
        FixedText idgr(8, name);
        if (runs) {
            if (!fetched) {
                get_walk_run(name, maxw, run_);
                next_ = 0;
                fetched = runs = run_.plain;
            }
            if (fetched && next_ < run_.records()) {
                // Into a data base, the records of the run are put at once
                // as far as the put run takes them, each as hand_on's
                // PRES73_R puts it; the record after them is hand_on's at
                // its turn, unless the put run failed on it (its status kept
                // and reported as hand_on does).
                if (put_runs && !dbl) {
                    const auto at = std::span<const std::uint32_t>(run_.at).subspan(next_);
                    const PutRunOutcome p = put_record_run(idgr.view(), run_.words, at, maxw);
                    next_ += static_cast<std::size_t>(p.put);
                    if (p.status < 0) {
                        fail(p.status);
                        set_walk_position(run_, run_.slot[next_]);
                        return false;
                    }
                    if (next_ == run_.records()) continue;  // the walk is set at the run's end
                }
                if (run_record(idgr, dbl, maxw) == Next::Fail) return false;
                continue;
            }
            if (fetched) {
                // The run handed on: the walk at its end, then the next
                // run, or GREC73 for the record where the run stopped (and
                // for the end of the group).
                set_walk_position(run_, run_.end);
                fetched = false;
                // Runs that stop before any record (records all of a kind
                // GREC73 alone reads) are given up for the group.
                fruitless = run_.records() == 0 && run_.stop ? fruitless + 1 : 0;
                if (fruitless >= kFruitlessRuns) runs = false;
                if (!run_.stop) continue;
            }
        }
        switch (one_record(idgr, dbl, maxw)) {
        case Next::Record: continue;
        case Next::GroupEnd:
            if (dbl) {
                const int st = back_to_width16();
                if (st < 0) {
                    fail(st);
                    return false;
                }
            }
            if (from_base) return true;
            dbl = output_file_info().width > 20;
            continue;
        case Next::FileEnd: return true;
        case Next::Fail: return false;
        }
    }
}

Copier::Next Copier::one_record(FixedText& name, bool& dbl, int& maxw) {
    Buffers& b = b_;
    for (;;) {
        int nw = 0, nwmax = maxw, st = 0;
        if (dbl)
            GREC73_D(name, nw, b.d, nwmax, st);
        else
            GREC73_R(name, nw, b.r, nwmax, st);
        switch (st) {
        case 0:
            if (sequential_runs_ && !dbl && nw >= 1 && nw <= maxw) return sequential_run(name, dbl, nw, maxw);
            return hand_on(name, dbl, nw, maxw, st);
        case rc::kLongerThanBuffer:
        case rc::kNoPointerTable:
        case rc::kUnknownDataGroup:
        case rc::kMoreSameIdent:
        case rc::kLastSameIdent: return hand_on(name, dbl, nw, maxw, st);
        case rc::kPrecisionChanged: dbl = !dbl; continue;
        case rc::kEndOfDataGroup: return Next::GroupEnd;
        case rc::kEndOfFile:
        case rc::kEndOfSuperelement: ierr_ = st; return Next::FileEnd;
        default: fail(st); return Next::Fail;
        }
    }
}

// A record of NW words got with status ST into the buffer of its precision
// put to the output file; a record longer than the buffer goes on in
// pieces.
Copier::Next Copier::hand_on(const FixedText& name, bool& dbl, int nw, int maxw, int st) {
    Buffers& b = b_;
    const int n = std::clamp(nw, 0, maxw);
    int wmax = maxw, wst = 0;
    if (dbl)
        PRES73_D(name.view(), nw, std::span<const double>(b.d.data(), static_cast<std::size_t>(n)), wmax, wst);
    else
        PRES73_R(name.view(), nw, std::span<const float>(b.r.data(), static_cast<std::size_t>(n)), wmax, wst);
    if (wst < 0) {
        fail(wst);
        return Next::Fail;
    }
    // A sequential writer may take fewer words than it was given (the whole
    // lines of a text record): the rest goes on from the first it left.
    if (st == rc::kLongerThanBuffer) {
        const bool part = output_file_info().sequential() && wst == rc::kLongerThanBuffer;
        return long_record(name, dbl, part ? std::clamp(wmax, 1, n) : n, maxw);
    }
    if (wst == 0 || wst == rc::kOutsideTable || wst == rc::kAlreadyEstablished) return Next::Record;
    fail(wst);
    return Next::Fail;
}

// The next record of the run, as GREC73 hands it out: into the buffer of
// the precision asked for, the walk at its slot.
Copier::Next Copier::run_record(const FixedText& name, bool& dbl, int maxw) {
    const std::span<const float> rec = run_.record(next_);
    set_walk_position(run_, run_.slot[next_]);
    ++next_;
    if (dbl)
        std::copy(rec.begin(), rec.end(), b_.d.begin());
    else
        std::copy(rec.begin(), rec.end(), b_.r.begin());
    return hand_on(name, dbl, static_cast<int>(rec.size()), maxw, 0);
}

// The record of NW words that GREC73_R handed out with status 0 into the
// single buffer, and the records of its run read after it, put in turn as
// hand_on would put each.
Copier::Next Copier::sequential_run(const FixedText& name, bool& dbl, int nw, int maxw) {
    seq_words_.assign(b_.r.begin(), b_.r.begin() + nw);
    seq_at_.assign({0, static_cast<std::uint32_t>(nw)});
    const std::size_t n = 1 + get_sequential_run(name.view(), maxw, seq_words_, seq_at_, kSequentialRunMost - 1);
    const std::span<const std::uint32_t> at(seq_at_);
    bool put_runs = true;
    for (std::size_t k = 0; k < n;) {
        if (put_runs) {
            const PutRunOutcome p = put_record_run(name.view(), seq_words_, at.subspan(k), maxw);
            k += static_cast<std::size_t>(p.put);
            if (p.status < 0) {
                fail(p.status);
                return Next::Fail;
            }
            if (k == n) break;
            // A run that takes no record (records put otherwise): the rest
            // singly.
            put_runs = p.put > 0;
        }
        // The record where the put run stopped, as GREC73_R handed it out.
        const auto rec = std::span<const float>(seq_words_).subspan(at[k], at[k + 1] - at[k]);
        std::copy(rec.begin(), rec.end(), b_.r.begin());
        ++k;
        if (const Next next = hand_on(name, dbl, static_cast<int>(rec.size()), maxw, 0); next != Next::Record)
            return next;
    }
    return Next::Record;
}

// A record from a sequential file grows piece after piece on the data base:
// its words are held until its last piece is put (RecordGrowth).
Copier::Next Copier::long_record(const FixedText& name, bool& dbl, int nw, int maxw) {
    if (input_file_info().kulmex) return record_pieces(name, dbl, nw, maxw);
    RecordGrowth growth;
    const Next next = record_pieces(name, dbl, nw, maxw);
    if (const int st = growth.finish(); st < 0 && next != Next::Fail) {
        fail(st);
        return Next::Fail;
    }
    return next;
}

Copier::Next Copier::record_pieces(const FixedText& name, bool& dbl, int nw, int maxw) {
    Buffers& b = b_;
    int kpos = std::min(nw, maxw) + 1;
    int ind = 0, nref = 0, irec = 0, ist = 0;
    IDGR73(name.view(), ind, nref, irec, ist);
    if (ist == rc::kUnknownDataGroup) {
        nref = 1;
        irec = 0;
    }
    last_rtype_ = irec;
    std::array<int, 3> iref{};
    // Reference values only from the words the reader handed out.
    const auto value = [&](int k) {
        if (k < 1 || k > nw) return 0.0;
        return dbl ? b.d[static_cast<std::size_t>(k - 1)] : static_cast<double>(b.r[static_cast<std::size_t>(k - 1)]);
    };
    if (nref == 0) {
        iref[0] = ind > 0 ? static_cast<int>(data_group_walk_position(ind)) : 0;
    } else {
        for (int i = 1; i <= std::min(nref, 3); ++i) iref[static_cast<std::size_t>(i - 1)] = nearest(value(i + 1));
    }
    if (irec == 3) iref[0] = nearest(value(3));
    if (irec == 5 && nref == 2) iref[1] = nearest(value(6));
    const int nr = std::clamp(nref, 1, 3);
    const std::span<const int> refs(iref.data(), static_cast<std::size_t>(nr));
    maxw = 1024;
    // A sequential output is handed the whole buffer: a formatted writer cuts
    // a piece at its last whole line only when the piece fills the buffer, and
    // takes the words it cut off at the next call (the last piece of a record
    // may end in a short line).
    const bool to_file = output_file_info().sequential();
    const auto room = [&](int words) { return static_cast<std::size_t>(to_file ? maxw : words); };
    int rst = 0, wst = 0;
    do {
        int n = 0, nwmax = maxw;
        if (dbl)
            GREM73_D(name.view(), n, refs, nref, kpos, b.d, nwmax, rst);
        else
            GREM73_R(name.view(), n, refs, nref, kpos, b.r, nwmax, rst);
        if (rst != 0 && rst != rc::kLongerThanBuffer) {
            if (rst == rc::kOutsideRecord) {
                dbl = false;
                return Next::Record;
            }
            fail(rst);
            return Next::Fail;
        }
        const int m = std::clamp(n, 0, maxw);
        int wmax = maxw;
        if (dbl)
            PREM73_D(name.view(), n, refs, nref, kpos, std::span<const double>(b.d.data(), room(m)), wmax, wst);
        else
            PREM73_R(name.view(), n, refs, nref, kpos, std::span<const float>(b.r.data(), room(m)), wmax, wst);
        if (wst < 0) {
            fail(wst);
            return Next::Fail;
        }
        kpos += to_file && wst == rc::kLongerThanBuffer ? std::clamp(wmax, 1, m) : m;
    } while (wst == rc::kLongerThanBuffer || rst == rc::kLongerThanBuffer);
    if (rst == rc::kEndOfDataGroup || wst == 0) {
        dbl = false;
        return Next::Record;
    }
    fail(wst);
    return Next::Fail;
}

}  // namespace

int MRES73(int option) {
    Copier c(option);
    return c.run();
}

}  // namespace brx
