// What the benchmarks that drive the result data library in their own process
// share: the toolkit started once (print file in a scratch folder), a fresh
// working file, sequential units opened and selected, and the walk over every
// record of the current input.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "base/message.h"
#include "datastore/datastore.h"
#include "datastore/internal/dhs.h"
#include "platform/recio.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"

namespace brx::bench {

inline constexpr int kPrintUnit = 61;
inline constexpr int kIn = 41;
inline constexpr int kOut = 42;
inline constexpr int kKin = 1;  // file number of the working file
inline constexpr int kMaxWords = 2048;

// A scratch folder of TMPDIR, removed with all it holds.
struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/brx_bench_XXXXXX";
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        dir = templ;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string file(const char* name) const { return (dir / name).string(); }
};

// The data store's buffers: words a buffer, and the extended buffer area in
// words (0: none). The program itself runs with {4096, 10000000}.
struct StoreSize {
    Word nwr = 256;
    Word lenext = 0;
};

// The toolkit started once (the first call's sizes hold); its print file goes into DIR.
inline void start_toolkit(const std::filesystem::path& dir, StoreSize size = {}) {
    static bool started = false;
    if (started) return;
    started = true;
    if (recio::open(kPrintUnit, {.file = (dir / "print.txt").string(), .status = recio::OpenStatus::Replace}) != 0)
        std::abort();
    int nstars = 3, mstaru = 2;
    MELDOR(kPrintUnit, nstars, mstaru);
    dhs_par().LENGT = 400000;
    dhs_par().NWR = size.nwr;
    if (size.lenext > 0) IDHS00("LENEXT", size.lenext, 1);
    dhs_par().IW = kPrintUnit;
    const std::vector<int> mcdfu = {10, 20};
    const std::vector<int> mmdfu = {-31, -32, -33, -34};
    int istat = 0, ncda = 30;
    KIFTOL(kPrintUnit, kPrintUnit, ncda, mcdfu, 4, mmdfu, istat);
    dhs_par().IW = kPrintUnit;
    if (istat != 0) std::abort();
}

// A fresh working file W.KIN in DIR as file 1 (the current one closed and removed).
inline void open_kin(const std::filesystem::path& dir) {
    start_toolkit(dir);
    if (CLOS73(kKin) < 0) std::abort();
    const std::string prefix = dir.string() + "/";
    std::filesystem::remove(prefix + "W.KIN");
    FixedText st(8, "NEW");
    OPEN73(kKin, prefix, "W", ".KIN", st);
    if (st.trimmed() != "EMPTY") std::abort();
}

inline void open_unit(int unit, const std::string& path, bool write, bool formatted) {
    recio::OpenSpec s;
    s.file = path;
    s.status = write ? recio::OpenStatus::Replace : recio::OpenStatus::Old;
    s.action = write ? recio::Action::ReadWrite : recio::Action::Read;
    s.form = formatted ? recio::Form::Formatted : recio::Form::Unformatted;
    if (recio::open(unit, s) != 0) std::abort();
}

inline void select(int in, std::string_view kin, int out, std::string_view kout) {
    int ierr = 0;
    SRES73(in, kin, out, kout, 0, ierr);
    if (ierr < 0) std::abort();
}

// Every record of the current sequential input; with PUT each goes on to the
// current output. Returns the number of records.
inline long read_all(bool put) {
    std::vector<float> v(kMaxWords);
    FixedText name(8);
    long n = 0;
    for (;;) {
        int nw = 0, maxnw = kMaxWords, ierr = 0;
        GREC73(name, nw, v, maxnw, ierr);
        if (ierr == 7301 || ierr == 7302) break;
        if (ierr < 0 || ierr == 7304) std::abort();
        ++n;
        benchmark::DoNotOptimize(v.data());
        if (put) {
            int m = kMaxWords, e = 0;
            PRES73(name.view(), nw, v, m, e);
            if (e < 0) std::abort();
        }
    }
    return n;
}

}  // namespace brx::bench
