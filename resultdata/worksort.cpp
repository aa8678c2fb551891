// Sorting and searching of integer lists held in work arrays: the radix
// sort of a key list with its companion (RSORTN), the sort of several
// parallel lists by a sequence of keys (NSORTN), the binary search (BFINDN),
// the copy and fill of a stretch (CDTRAN) and the search of an in-memory list
// (LOCINT).
//
// The lists stay in the data store: they are read and written in pieces of
// at most 1000 words, never held whole in memory, so a sort of a million
// entries needs a few kilobytes of buffers. What a single-word transfer would
// do (the same words at the same positions) is what these pieces do.
//
// NSORTN has no caller in the program. The one sort by several keys, the
// property ids of a PATRAN or Intergraph WRITE, keeps one entry per distinct
// property (its key, material and two hinge numbers) in an ordered map in
// memory and numbers the ids in the map's order, which is NSORTN's section
// order: eleven work arrays of the data store sorted word by word would
// cost a pass over the data store per key and buy nothing, as the writer
// takes an element's id back from its own records. NSORTN stays for lists
// that live in the data store, with its own tests.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/message.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/lookups.h"
#include "resultdata/resfile.h"

namespace brx {
namespace {

constexpr int kPiece = 1000;

// A failure of the data store (its error flag below 0); the flag is taken
// once the failure is reported, so that the data store works on.
int store_status() {
    const Word e = dhs_error();
    return e < 0 ? static_cast<int>(e) : 0;
}

void transfer_failed(std::string_view routine, bool reading, std::string_view what, int ia, int ip, int nw,
                     int status) {
    MSGPUT("ERROR IN S/R " + std::string(routine) +
           (reading ? " WHEN READING FROM CD-ARRAY." : std::string(" WHEN WRITING ") + std::string(what)));
    if (reading) {
        MSGPUT("CD-ARRAY NO.        : $$$$$$ ");
        MSGFIN(ia);
        MSGPUT("POINTER             : $$$$$$ ");
        MSGFIN(ip);
        MSGPUT("NO. OF WORDS TO READ: $$$$$$ ");
        MSGFIN(nw);
        MSGPUT("ERROR STATUS        : $$$$$$ ");
        MSGFIN(status);
    } else {
        MSGPUT("CD-ARRAY NO.         : $$$$$$ ");
        MSGFIN(ia);
        MSGPUT("POINTER              : $$$$$$ ");
        MSGFIN(ip);
        MSGPUT("NO. OF WORDS TO WRITE: $$$$$$ ");
        MSGFIN(nw);
        MSGPUT("ERROR STATUS         : $$$$$$ ");
        MSGFIN(status);
    }
    MSGUSE(2);
    rd::take_store_failure();
    rd::take_store_warning();
}

void kiftool_status(std::string_view routine, int status) {
    MSGPUT("Error status from KIFTOOL routine $$$$$$ is $$$$$$");
    MSGFTX(routine);
    MSGFIN(status);
    FixedText text(60);
    EMSG73(status, text);
    MSGPUT(text.trimmed());
    MSGUSE(5);
}

// Words IP..IP+NW-1 of work array IA; the status of the data store.
[[nodiscard]] int read_words(int ia, int ip, std::span<std::int32_t> out) {
    int p = ip;
    NCDR73(ia, p, static_cast<int>(out.size()), out);
    return store_status();
}
[[nodiscard]] int write_words(int ia, int ip, std::span<const std::int32_t> in) {
    int p = ip;
    NCDW73(ia, p, static_cast<int>(in.size()), in);
    return store_status();
}
[[nodiscard]] int read_word(int ia, int ip, int& value) {
    std::array<std::int32_t, 1> w{};
    const int st = read_words(ia, ip, w);
    value = w[0];
    return st;
}

// A list read front to back in pieces.
class PieceReader {
public:
    PieceReader(int ia, int n) : ia_(ia), n_(n) {}
    // The value at the next position; false (STATUS set) on a failed read.
    [[nodiscard]] bool next(int& value, int& status) {
        if (at_ == static_cast<int>(buf_.size())) {
            const int len = std::min(kPiece, n_ - base_);
            buf_.resize(static_cast<std::size_t>(len));
            status = read_words(ia_, base_ + 1, buf_);
            if (status != 0) return false;
            base_ += len;
            at_ = 0;
        }
        value = buf_[static_cast<std::size_t>(at_++)];
        return true;
    }

private:
    int ia_, n_;
    int base_ = 0;  // positions read so far
    int at_ = 0;
    std::vector<std::int32_t> buf_;
};

// A list written front to back in pieces.
class PieceWriter {
public:
    explicit PieceWriter(int ia) : ia_(ia) {}
    [[nodiscard]] int put(int value) {
        buf_.push_back(value);
        return static_cast<int>(buf_.size()) == kPiece ? flush() : 0;
    }
    [[nodiscard]] int flush() {
        if (buf_.empty()) return 0;
        const int st = write_words(ia_, next_, buf_);
        next_ += static_cast<int>(buf_.size());
        buf_.clear();
        return st;
    }

private:
    int ia_;
    int next_ = 1;
    std::vector<std::int32_t> buf_;
};

// The 16 destinations of one radix pass, each a run of consecutive
// positions, written in pieces per digit.
class BucketWriter {
public:
    BucketWriter(int keys, int comp, const std::array<int, 17>& start) : keys_(keys), comp_(comp) {
        for (std::size_t d = 0; d < 16; ++d) pos_[d] = start[d];
    }
    [[nodiscard]] int put(int digit, int key, int comp) {
        const auto d = static_cast<std::size_t>(digit);
        k_[d].push_back(key);
        c_[d].push_back(comp);
        return k_[d].size() == kBucket ? flush(d) : 0;
    }
    [[nodiscard]] int flush_all() {
        for (std::size_t d = 0; d < 16; ++d)
            if (const int st = flush(d); st != 0) return st;
        return 0;
    }

private:
    static constexpr std::size_t kBucket = 256;
    [[nodiscard]] int flush(std::size_t d) {
        if (k_[d].empty()) return 0;
        int st = write_words(keys_, pos_[d], k_[d]);
        if (st == 0) st = write_words(comp_, pos_[d], c_[d]);
        pos_[d] += static_cast<int>(k_[d].size());
        k_[d].clear();
        c_[d].clear();
        return st;
    }
    int keys_, comp_;
    std::array<int, 16> pos_{};
    std::array<std::vector<std::int32_t>, 16> k_{}, c_{};
};

// Copy N words of ISRC from IPSRC to IDST from IPDST (option 1) or write
// 1..N into IDST from IPDST (FILL). 0 or the failing transfer's status, with
// the position and length of the failing piece.
struct PieceFailure {
    bool reading = false;
    int array = 0, position = 0, words = 0;
};
[[nodiscard]] int copy_or_fill(int isrc, int idst, int ipsrc, int ipdst, int n, bool fill, PieceFailure& where) {
    std::vector<std::int32_t> buf;
    int done = 0;
    while (done < n) {
        const int len = std::min(kPiece, n - done);
        buf.resize(static_cast<std::size_t>(len));
        if (fill) {
            for (int j = 0; j < len; ++j) buf[static_cast<std::size_t>(j)] = done + j + 1;
        } else if (const int st = read_words(isrc, ipsrc + done, buf); st != 0) {
            where = {true, isrc, ipsrc + done, len};
            return st;
        }
        if (const int st = write_words(idst, ipdst + done, buf); st != 0) {
            where = {false, idst, ipdst + done, len};
            return st;
        }
        done += len;
    }
    return 0;
}

}  // namespace

void RSORTN(int keys, int comp, int wkeys, int wcomp, int n, int& istat) {
    istat = 0;
    if (n <= 0) return;
    std::array<int, 17> count{};
    {
        PieceReader r(keys, n);
        for (int i = 0; i < n; ++i) {
            int key = 0;
            if (!r.next(key, istat)) return;
            if (key < 0) {
                istat = -1;
                return;
            }
            ++count[static_cast<std::size_t>(key % 16)];
        }
    }
    std::array<int, 2> src = {keys, comp}, dst = {wkeys, wcomp};
    std::int64_t divisor = 1;
    for (;;) {
        std::array<int, 17> start{};
        start[0] = 1;
        for (std::size_t d = 0; d < 16; ++d) start[d + 1] = start[d] + count[d];
        count.fill(0);
        bool more = false;
        PieceReader rk(src[0], n), rc(src[1], n);
        BucketWriter w(dst[0], dst[1], start);
        for (int i = 0; i < n; ++i) {
            int key = 0, c = 0;
            if (!rk.next(key, istat) || !rc.next(c, istat)) return;
            const std::int64_t q = key / divisor;
            if ((istat = w.put(static_cast<int>(q % 16), key, c)) != 0) return;
            const std::int64_t higher = q / 16;
            ++count[static_cast<std::size_t>(higher % 16)];
            if (higher > 0) more = true;
        }
        if ((istat = w.flush_all()) != 0) return;
        if (!more) break;
        std::swap(src, dst);
        divisor *= 16;
    }
    // The last pass wrote into the work arrays: the result goes back.
    if (dst[0] == wkeys && wkeys != keys) {
        PieceFailure where;
        if ((istat = copy_or_fill(wkeys, keys, 1, 1, n, false, where)) != 0) return;
        istat = copy_or_fill(wcomp, comp, 1, 1, n, false, where);
    }
}

void NSORTN(std::span<const int> arrays, int narr, int nkey, std::span<const int, 4> work, int n, int& istat) {
    if (n <= 0) return;
    const int w1 = work[0], w2 = work[1], w3 = work[2], w4 = work[3];
    auto reading = [&](int ia, int ip, int st) {
        transfer_failed("NSORTN", true, "", ia, ip, 1, st);
        istat = st;
    };
    auto writing = [&](int ia, int ip, int st) {
        transfer_failed("NSORTN", false, "TO CD-ARRAY.", ia, ip, 1, st);
        istat = st;
    };
    int st = 0;
    // The permutation starts as 1, 2, ..., N; CDTRAN reports its own failure.
    CDTRAN(0, w4, 0, 1, n, 2, st);
    if (st != 0) {
        kiftool_status("CDTRAN", st);
        istat = st;
        return;
    }
    // Entry p of array IA for every place l of the permutation, into W3.
    auto permuted_into_w3 = [&](int ia) -> bool {
        PieceReader perm(w4, n);
        PieceWriter out(w3);
        for (int l = 1; l <= n; ++l) {
            int p = 0, v = 0;
            if (!perm.next(p, st)) return reading(w4, l, st), false;
            if (p < 1 || p > n) return reading(w4, l, -rc::kOutsideRecord), false;
            if ((st = read_word(ia, p, v)) != 0) return reading(ia, p, st), false;
            if ((st = out.put(v)) != 0) return writing(w3, l, st), false;
        }
        if ((st = out.flush()) != 0) return writing(w3, n, st), false;
        return true;
    };
    for (int k = nkey; k >= 1; --k) {
        if (!permuted_into_w3(arrays[static_cast<std::size_t>(k - 1)])) return;
        RSORTN(w3, w4, w1, w2, n, st);
        if (st != 0) {
            kiftool_status("RSORTN", st);
            istat = st;
            return;
        }
    }
    for (int i = 1; i <= narr; ++i) {
        const int ia = arrays[static_cast<std::size_t>(i - 1)];
        if (!permuted_into_w3(ia)) return;
        CDTRAN(w3, ia, 1, 1, n, 1, st);
        if (st != 0) {
            kiftool_status("CDTRAN", st);
            istat = st;
            return;
        }
    }
}

void BFINDN(int keys, int vals, int n, int option, int key, int& ipos, int& ival, int& iflag) {
    auto key_at = [&](int p) {
        int v = 0;
        (void)read_word(keys, p, v);  // a failure shows in the data store's flag for the caller
        return v;
    };
    auto val_at = [&](int p) {
        int v = 0;
        (void)read_word(vals, p, v);
        return v;
    };
    auto none = [&](int flag) {
        ipos = 0;
        ival = 0;
        iflag = flag;
    };
    if (option == bfind::kFirst) {
        int lo = 1, hi = n, mid = 0;
        bool found = false;
        while (lo <= hi) {
            mid = lo + (hi - lo) / 2;
            const int k = key_at(mid);
            if (key < k) {
                hi = mid - 1;
            } else if (key > k) {
                lo = mid + 1;
            } else {
                found = true;
                break;
            }
        }
        if (!found) return none(bfind::kNotFound);
        while (mid - 1 >= lo && key_at(mid - 1) == key) --mid;
        ipos = mid;
        ival = val_at(ipos);
        iflag = ipos < n && key_at(ipos + 1) == key ? bfind::kMore : bfind::kOnly;
        return;
    }
    if (option == bfind::kNext) {
        if (ipos < 0 || ipos >= n || key_at(ipos + 1) != key) return none(bfind::kNoMore);
        ++ipos;
        ival = val_at(ipos);
        iflag = ipos < n && key_at(ipos + 1) == key ? bfind::kMore : bfind::kLast;
        return;
    }
    if (ipos < 1 || ipos > n) {
        ival = 0;
        iflag = bfind::kNotFound;
        return;
    }
    ival = val_at(ipos);
    iflag = bfind::kOnly;
}

void CDTRAN(int isrc, int idst, int ipsrc, int ipdst, int n, int option, int& istat) {
    if (option < 1 || option > 3) {
        istat = kCdtranBadOption;
        MSGPUT("Option to S/R CDTRAN is not 1,2 or 3, but: $$$$$$$$");
        MSGFIN(option);
        MSGPUT("ERROR STATUS         : $$$$$$ ");
        MSGFIN(istat);
        MSGUSE(2);
        return;
    }
    if (n <= 0) return;
    PieceFailure where;
    const int st = copy_or_fill(isrc, idst, ipsrc, ipdst, n, option != 1, where);
    if (st == 0) return;
    istat = st;
    transfer_failed("CDTRAN", where.reading, option == 1 ? "TO CD-ARRAY." : "1,2,3...'N' TO CD-ARRAY.", where.array,
                    where.position, where.words, st);
}

int LOCINT(int ival, int n, std::span<const int> list) {
    const int m = std::min(n, static_cast<int>(list.size()));
    for (int i = 0; i < m; ++i)
        if (list[static_cast<std::size_t>(i)] == ival) return i + 1;
    return 0;
}

}  // namespace brx
