// What the interface file fuzz targets share: the toolkit started afresh for
// every input (data store, result file table, work-array slots, messages),
// its print lines and messages thrown away, and the input bytes in a scratch
// file of TMPDIR; and the oracle of an input a reader accepted.
#pragma once

#include <sys/resource.h>
#include <unistd.h>


#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "services/references.h"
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
// until the end, an error or kMaxRecords. True when every record up to the
// end was put (a READ would take the file).
inline bool copy_records() {
    std::vector<float> v(kMaxWords);
    FixedText name(8);
    bool whole = true;
    for (int k = 0; k < kMaxRecords; ++k) {
        int nw = 0, maxnw = kMaxWords, ierr = 0;
        GREC73(name, nw, v, maxnw, ierr);
        if (ierr == 7301 || ierr == 7302) return whole;
        if (ierr < 0) return false;
        if (ierr != 0 && ierr != 7309) {
            whole = false;
            continue;
        }
        int m = kMaxWords, e = 0;
        PRES73(name.view(), nw, v, m, e);
        if (e < 0) whole = false;
    }
    return false;
}

// ---- The oracle of an accepted input ---------------------------------------------
//
// An input that a reader accepts (what the READ command would end with 0)
// leaves a working file that
//  - holds no value that is not a finite number: the formatted copy below
//    writes none, and fails on one;
//  - names nothing it does not hold: every reference of what the reader
//    wrote resolves (check_written_references, from begin_oracle on);
//  - writes out and reads back equal: each superelement written as a
//    formatted interface file, read into a fresh working file and written
//    again gives the same text (nine digits keep a 4-byte real exactly),
//    but for the zeros that pad a short record's head line
//    (without_padding).
// A failed oracle aborts with what failed: a finding.

inline constexpr int kOracleOut = 43;
inline constexpr int kOracleIn = 44;
inline constexpr int kOracleKin = 2;  // file number of the working file read back
inline constexpr int kOracleSuperelements = 8;  // references 1.. tried

[[noreturn]] inline void finding(const std::string& what) {
    std::fprintf(stderr, "ORACLE: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// From here on what the reader writes on the working file is noted.
inline void begin_oracle() { begin_checked_command(); }

// Superelement REF of data file FILE as a formatted interface file at
// PATH: its text, or false when it is not on the file or could not be
// written (WRITTEN: whether the copy was tried and failed).
inline bool formatted_copy(int file, int ref, const std::string& path, std::string& text, bool& failed) {
    failed = false;
    int in = file, out = 0, ierr = 0;
    SRES73(in, "KULMEX", out, "DEFAULT", 0, ierr);
    int r = ref;
    CSEL73(r, ierr);
    if (ierr != 0) return false;
    if (recio::open(kOracleOut, {.file = path, .status = recio::OpenStatus::Replace}) != 0) finding("no scratch file");
    out = kOracleOut;
    SRES73(in, "KULMEX", out, "FORMATTED", 0, ierr);
    const int st = ierr < 0 ? ierr : MRES73(0);
    if (recio::close(kOracleOut) != 0) finding("the scratch file did not close");
    if (st != 0) {
        failed = true;
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// TEXT of a formatted file with the zero fields that end a record's head
// line left out: the head line of an open-ended record holds its words 2
// to 5, so that one of fewer words reads back padded with zeros to the end
// of that line (the layout does not say how many it had).
inline std::string without_padding(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line[0] != ' ')
            for (const std::string_view zero : {"  0.00000000E+00", "  0.0000000000000000E+00"})
                while (line.size() > 8 + zero.size() && line.compare(line.size() - zero.size(), zero.size(), zero) == 0)
                    line.resize(line.size() - zero.size());
        out += line + '\n';
        at = end + 1;
    }
    return out;
}

// The formatted file PATH read into superelement REF of a fresh working
// file; false when the read failed.
inline bool read_back(const std::string& path, int ref) {
    if (recio::open(kOracleIn, {.file = path, .status = recio::OpenStatus::Old, .action = recio::Action::Read}) != 0)
        finding("the written copy cannot be opened");
    int in = kOracleIn, out = kOracleKin, ierr = 0;
    SRES73(in, "FORMATTED", out, "KULMEX", 0, ierr);
    const int st = ierr < 0 ? ierr : MRES73(0);
    static_cast<void>(recio::close(kOracleIn));  // read only: a close loses nothing
    if (st < 0) return false;
    return PSEL73(ref, false) >= 0;
}

// The oracle on working file kKin that a reader accepted, its
// superelements saved. REFERENCES: what the reader wrote is checked for
// its references (a reader whose acceptance already holds them, a KIF
// read, passes false after its own check).
inline void check_accepted(bool references = true) {
    if (references) {
        const std::vector<ReferenceProblem> problems = check_written_references();
        if (!problems.empty()) finding("an accepted input names what it does not hold: " + problems.front().label);
    }
    std::filesystem::remove(scratch_dir() + "O.KIN");
    FixedText st(8, "NEW");
    OPEN73(kOracleKin, scratch_dir(), "O", ".KIN", st);
    if (st.trimmed() != "EMPTY") finding("no working file to read back into");
    for (int ref = 1; ref <= kOracleSuperelements; ++ref) {
        std::string first, second;
        bool failed = false;
        if (!formatted_copy(kKin, ref, scratch_dir() + "first.kif", first, failed)) {
            if (failed) finding("superelement " + std::to_string(ref) + " does not write out");
            continue;
        }
        if (!read_back(scratch_dir() + "first.kif", ref))
            finding("superelement " + std::to_string(ref) + " does not read back");
        if (!formatted_copy(kOracleKin, ref, scratch_dir() + "second.kif", second, failed))
            finding("superelement " + std::to_string(ref) + " read back does not write out");
        if (without_padding(first) != without_padding(second))
            finding("superelement " + std::to_string(ref) + " reads back otherwise");
    }
    (void)CLOS73(kOracleKin);  // a scratch copy: its close is of no account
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
        begin_oracle();
        SRES73(in, formatted ? "FORMATTED" : "UNFORMATTED", out, "KULMEX", 0, ierr);
        bool whole = false;
        if (ierr >= 0 && copier) whole = MRES73(0) >= 0;  // bad input fails the copy: reported, not a fault
        else if (ierr >= 0) whole = copy_records();
        // What a READ takes: the whole file, saved as superelement 1, its
        // references resolved (else the READ is put back).
        if (whole && PSEL73(1, false) >= 0 && check_written_references().empty()) check_accepted(false);
        (void)CLOS73(kKin);  // bad input may well fail to close: it is reported, not a fault
    }
    static_cast<void>(recio::close(kIn));  // read only: a close loses nothing
}

}  // namespace brx::fuzz
