// What the interface file fuzz targets share: the toolkit started afresh for
// every input (data store, result file table, work-array slots, messages),
// its print lines and messages thrown away, and the input bytes in a scratch
// file of TMPDIR.
#pragma once

#include <sys/resource.h>
#include <unistd.h>


#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "base/message.h"
#include "datastore/datastore.h"
#include "datastore/internal/dhs.h"
#include "base/runenv.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/files.h"
#include "resultdata/internal/state.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "services/services.h"
#include "resultdata/toolkit.h"

namespace brx::fuzz {

inline constexpr int kPrintUnit = 61;
inline constexpr int kMessageUnit = 62;
inline constexpr int kKin = 1;  // file number of the working file
inline constexpr int kMaxWords = 2048;
inline constexpr int kMaxRecords = 5000;  // records read from one input at most

// A scratch folder of this process, removed at exit.
struct ScratchDir {
    std::string path;  // ends with "/"
    ScratchDir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/brx_fuzz_XXXXXX";
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        path = templ + "/";
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
inline const std::string& scratch_dir() {
    static const ScratchDir dir;
    return dir.path;
}

inline void write_input(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Files of this process are limited to kFileLimit bytes, 4096 times the
// longest input the fuzz runs give. The sizes a file asks for (pointer
// tables, work-array fills) are checked against this limit before anything
// is laid out, so a run that still writes beyond it has found a write out
// of proportion to its input: it meets SIGXFSZ, which libFuzzer reports.
inline constexpr rlim_t kFileLimit = rlim_t{16} << 20;
inline void limit_file_size() {
    static const bool done = [] {
        rlimit lim{kFileLimit, kFileLimit};
        return ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }();
    if (!done) std::abort();
}

// Everything back to program load, then the toolkit started with a small
// data store; the print unit and the message unit go to /dev/null.
inline void start_toolkit() {
    limit_file_size();
    // Every library's state as at program load, the services' too (their
    // record counts and accounts refer to the data store of the input
    // before).
    reset_services();
    reset_datastore();
    reset_resultdata();
    reset_base();
    for (int unit : {kPrintUnit, kMessageUnit}) {
        if (!recio::is_open(unit) && recio::open(unit, {.file = "/dev/null", .status = recio::OpenStatus::Old}) != 0)
            std::abort();  // the harness itself is wrong: stop at once
    }
    int nstars = 3, mstaru = 2;
    MELDOR(kMessageUnit, nstars, mstaru);
    dhs_par().LENGT = 30000;
    dhs_par().NWR = 256;
    dhs_par().IW = kPrintUnit;
    const std::vector<int> mcdfu = {10, 20};
    const std::vector<int> mmdfu = {-31, -32};
    int istat = 0, ncda = 30;
    KIFTOL(kPrintUnit, kPrintUnit, ncda, mcdfu, 2, mmdfu, istat);
    if (istat != 0) std::abort();  // the harness itself is wrong: stop at once
    dhs_par().IW = kPrintUnit;
    dhs_par().IPSWAL = dhs_par().IPSWCD = dhs_par().IPSWMD = dhs_par().IPSWSA = -1;
}

// A new working file NAME.KIN as file 1; false when it cannot be made.
inline bool open_new_kin(std::string_view name) {
    std::filesystem::remove(scratch_dir() + std::string(name) + ".KIN");
    FixedText st(8, "NEW");
    OPEN73(kKin, scratch_dir(), name, ".KIN", st);
    return st.trimmed() == "EMPTY";
}

// Every record of the current sequential input put on the current output,
// until the end, an error or kMaxRecords.
inline void copy_records() {
    std::vector<float> v(kMaxWords);
    FixedText name(8);
    for (int k = 0; k < kMaxRecords; ++k) {
        int nw = 0, maxnw = kMaxWords, ierr = 0;
        GREC73(name, nw, v, maxnw, ierr);
        if (ierr == 7301 || ierr == 7302 || ierr < 0) return;
        if (ierr != 0 && ierr != 7309) continue;
        int m = kMaxWords, e = 0;
        PRES73(name.view(), nw, v, m, e);
    }
}

// A sequential interface file of FORM ("FORMATTED" or "UNFORMATTED") read
// into a new working file, which is then closed: record by record here, or
// with COPIER as a READ copies it (MRES73, which puts runs of records of a
// data group at once from a file read ahead).
inline void read_sequential(const std::uint8_t* data, std::size_t size, bool formatted, bool read_ahead = false,
                            bool copier = false) {
    const std::string path = scratch_dir() + (formatted ? "in.kif" : "in.kiu");
    write_input(path, data, size);
    start_toolkit();
    // The reader thread takes a file's lines ahead from this many bytes on.
    if (read_ahead) seqif::seq_io_state().ahead_from = 0;
    constexpr int kIn = 41;
    recio::OpenSpec spec;
    spec.file = path;
    spec.status = recio::OpenStatus::Old;
    spec.action = recio::Action::Read;
    spec.form = formatted ? recio::Form::Formatted : recio::Form::Unformatted;
    if (recio::open(kIn, spec) == 0 && open_new_kin("W")) {
        int in = kIn, out = kKin, ierr = 0;
        SRES73(in, formatted ? "FORMATTED" : "UNFORMATTED", out, "KULMEX", 0, ierr);
        if (ierr >= 0 && copier) (void)MRES73(0);  // bad input fails the copy: reported, not a fault
        else if (ierr >= 0) copy_records();
        (void)CLOS73(kKin);  // bad input may well fail to close: it is reported, not a fault
    }
    static_cast<void>(recio::close(kIn));  // read only: a close loses nothing
}

}  // namespace brx::fuzz
