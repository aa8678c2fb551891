// The program binary in batch on a generated model of N nodes, N two-node
// elements and two result cases (node displacements): one session of
//   READ KIF-FORMATTED, WRITE KIU-UNFORMATTED, READ of that file, WRITE KIF-FORMATTED,
// each step set beside the result data library's bare reader or writer on the
// same file in this process.
//
// Step times: the session runs "!date" into a stamp file before the first
// step and after each one (the "!" lines of a command input file go to the
// shell at once), so a step's time is the difference of two stamps of one
// session and the program's start-up and exit count for no step. A shell
// start costs about a millisecond, nothing beside seconds of a step. Every
// time is the best of five rounds (a session and the bare runs each), every
// timed part started after a sync: under load a single run
// can be far off either way.
//
// The bare counterparts, on the same data:
//   READ KIF   GREC73 walking the model file (the records not kept)
//   WRITE KIU  PRES73 writing the model's records unformatted
//   READ KIU   GREC73 walking the program's unformatted file
//   WRITE KIF  PRES73 writing the model's records formatted (this is how the
//              model file itself is made)
// Counters per step: MBps (the program, MB of the step's file per second),
// bare_MBps, ratio_to_bare (the target: 0.33 or more), for the reading steps
// library_put_MBps and ratio_to_library_put (the library reading the file
// with every record put into a working file, as the program's READ does: the
// program's own share), file_MB, peak_MB (the
// program's peak resident size in the session: the same at every model size
// when nothing is held per record) and, for WRITE KIF, same_bytes (1 when
// the program's file equals the model file byte for byte). The program's
// unformatted file also holds the pointer table records of its data groups,
// so it is a few records longer than the bare writer's.
//
// Also the start-up and stop of a session that only EXITs (BM_StartupExitOnly,
// wall time of the whole process, best of twenty; target under 50 ms).
//
// The writers as a user's script runs them (BM_WriteKifWhole, ...KiuWhole,
// ...KinWhole): WRITE KIF, KIU and KIN of the model from a working file that
// a READ made, each a session of its own (open the working file read-only,
// WRITE, exit) timed from start to exit, best of five; beside them in the
// same rounds every value of the model formatted with std::to_chars into
// the lines of a formatted file. Counters: MBps and step_MBps (the WRITE
// alone), file_MB, peak_MB (the session's own: the sessions are started
// from a process forked before this one took memory), and the figure with
// its target: WRITE KIF ratio_to_to_chars (0.5 or more), KIU and KIN
// speed_to_kif (WRITE KIF's time over theirs, 1 or more).
//
// Measured at 360,000 nodes (Release, the 8-core machine, load 5 to
// 15, so +-30 %; before = the program as it was on main on 14 December):
//   run                          before                 after
//   WRITE KIF whole, MB/s        83  (0.33 of to_chars)  219 (0.75 of to_chars)
//   WRITE KIU whole, MB/s        53  (1.52 x KIF speed)  163 (1.77 x KIF speed)
//   WRITE KIN whole, MB/s        29  (0.99 x KIF speed)   58 (0.76 x KIF speed)
//   peak MB, WRITE KIF / KIU     75 / 75                  11 / 11
//   peak MB, WRITE KIN           92                       78
//   WRITE KIF step in session    147 MB/s                328 MB/s
//   WRITE KIU step in session    160 MB/s                298 MB/s
//   bare to_chars                253-294 MB/s
// Then (15 December) a table's counts held back from its file during a run
// of puts, and the walk's run of table slots kept while another file is
// written; two runs each, Release, the same machine under load 7 to 13:
//   WRITE KIN whole              0.78 / 1.10 s           0.70 / 0.66 s
//                                (0.84 / 0.79 x KIF)     (1.00 / 1.05 x KIF)
//   WRITE KIN step in session    96 / 72 MB/s            110 / 116 MB/s
//   peak MB, WRITE KIN           84                      84
// The READs (their puts fill temporary tables, whose counts are not
// written per record) stayed where they were within the noise: READ KIF
// whole 0.72 / 0.63 s before, 0.62 / 0.64 s after (0.28-0.30 of bare).
//
// And whole processes as a user runs them (start-up and exit included, an
// empty folder, best of five), each against a bare std::from_chars parse of
// every number of the model file in this process in the same run
// (from_chars_MBps), with its target and met (1 when reached):
//   WholeReadKif          READ KIF:                  ratio_to_from_chars, target 1/2
//   WholeReadKifWriteKiu  READ KIF then WRITE KIU:   ratio_to_from_chars, target 1/3
//   WholeReadKiu          READ KIU of the same model: ratio_to_read_kif
//                         (READ KIF's time over its own), target 1 or more
//   WholeReadKin          READ KIN of the same model (the program takes a KIN
//                         file as its working file: nothing is copied):
//                         ratio_to_read_kif, target 1 or more
//
// Measured with BRX_BENCH_NODES=360000 (a 199 MB KIF of 2.5 million records),
// Release build, 8 cores (load 4 to 9 during the run),
// one run each back to back:
//                              before                after
//   READ KIF, whole process     1.03 s  0.17 of bare   0.68 s  0.30 of bare
//   READ KIF + WRITE KIU        1.63 s  0.11 of bare   0.91 s  0.23 of bare
//   READ KIU, whole process     0.87 s  (1.18 x KIF)   0.66 s  (1.03 x KIF)
//   bare from_chars             1131 MB/s              963 MB/s
//   peak resident size          91 MB                  91 MB
//   start-up, EXIT only         24 ms                  37 ms (noise: side by side,
//                                                      best of twenty, 39.8 and 38.1 ms)
// Under a heavier load (from_chars 590-630 MB/s) the READ KIF whole process
// went from 3.2 s to 1.35 s. Where the time went before: the first touch of
// the data store's 80 MB of buffers (page faults and the fill of each new
// sector, a quarter of the run), the write of the scratch working file's
// buffers at exit, the byte-wise control-character check of each line.
//
// The field reader's short way for the 1PE16.8 fields (fixed columns, the
// eight digits behind the point as one word), 8 cores, load 14-15,
// BRX_BENCH_NODES=360000, one run each:
//                              before                after
//   read_real, share of READ KIF's samples (perf)   12.7 %        6.9 %
//   READ KIF, whole process     0.67 s  0.27 of bare   0.66 s  0.33 of bare
//                               (from_chars 1110 MB/s) (from_chars 901 MB/s;
//                                                       a second run 0.85 s, 0.25)
//   peak resident size          91 MB                  91 MB
// The rest of a READ KIF is now the page faults of the data store's
// buffers (a third of the samples), the record transfer and the line reads.
//
// READ KIF with the lines read ahead (a thread reads the file in blocks of
// 256 KiB, four at most, cuts the lines and splits their number fields; the
// program's thread takes them in order), BRX_BENCH_NODES=360000, Release,
// 8 cores (load 5 to 16: a run moves by +-30 %), each the best of five rounds, runs of the two
// builds taken in turn:
//                              before                after
//   READ KIF, whole process     0.61-0.62 s            0.60-0.61 s
//                               0.30-0.31 of bare      0.30-0.31 of bare
//   READ KIF + WRITE KIU        0.85-0.87 s            0.81-0.84 s
//                               0.21-0.22 of bare      0.22 of bare
//   the program's thread, instructions for READ KIF of a 52 MB model
//   (callgrind, the same on every run)
//                               2.64 G                 2.12 G (and 0.51 G
//                                                      in the reading thread)
//   peak resident size          91 MB                  93 MB
// The line reads and the field splits (a fifth of the program's thread)
// now run beside it; on this machine, with no core to spare, the wall time
// stays within the noise. What is left on the program's thread is the put
// of each record into the working file (two thirds of its samples).
//
// The copy of a WRITE walking the working file's data groups of one
// reference value in runs (the table slots as the walk reads them, the
// records close together read in one transfer, each handed on as the
// single get would hand it), BRX_BENCH_NODES=360000, Release, 8 cores
// (load 3 to 6), five runs of each build taken in turn, best (and
// median) of the five:
//                              before                after
//   READ KIF + WRITE KIU        0.705 s (0.782)        0.656 s (0.733)
//                               0.248 of bare          0.266 of bare
//                               (from_chars 1139 MB/s) (from_chars 1140 MB/s)
//   WRITE KIF step in session   344 MB/s               392 MB/s
//   WRITE KIU step in session   299 MB/s               364 MB/s
//   WRITE KIF / KIU whole       320 / 266 MB/s         361 / 313 MB/s
//   WRITE KIN step (not yet)    126 MB/s               132 MB/s
//   peak MB (READ+WRITE / KIU)  93 / 13                93 / 13
//   WRITE KIU of the model from an open working file, one session, best
//   of five: 0.30 s before, 0.25 s after (CPU 0.55 s, 0.43 s).
// Then the same runs for a data base output (WRITE KIN), three runs of
// each build in turn, best of the three (and the range):
//   WRITE KIN step in session   120 MB/s               150 MB/s
//   WRITE KIN whole             112 MB/s               141 MB/s
//                               (0.85-0.99 x KIF)      (1.04-1.14 x KIF)
//   peak MB, WRITE KIN          84                     84
//   WRITE KIN of the model from an open working file, one session, best
//   of three: 0.59 s before, 0.48 s after.
// The data group of two reference values (the node results, 29 % of the
// records) is still got record by record; of what is left of a WRITE KIU
// the writer's look-up of each record's data group (IDGR73, a tenth of
// the samples) and the writing of the records themselves are the most.
// The puts of WRITE KIN made cheaper (15 December): single-value areas of
// the common kind allocated on a short road (the account the last
// allocation kept, only its changed word written back), short writes into
// a buffered sector with the file's entry read once, the pool's look-up of
// a resident sector with one look at each buffer's head, the file kind
// compared whole. BRX_BENCH_NODES=360000, Release, 8 cores (load 2
// to 4), the builds run in turn, each figure one round (best of five); the
// first three after-figures before the short writes came in:
//   run                          before                 after
//   WRITE KIN whole              544 / 563 / 580 / 556 / 599 ms
//                                                       491 / 530 / 534 / 524 / 518 ms
//   speed_to_kif                 1.03 / 1.06 / 1.05 / 1.08 / 1.04
//                                                       1.18 / 1.11 / 1.14 / 1.09 / 1.12
//   WRITE KIN step in session    135 / 132 / 130 / 134 / 122 MB/s
//                                                       151 / 142 / 143 / 141 / 141 MB/s
//   peak MB, WRITE KIN           84                     84
//   instructions of the WRITE KIN session (callgrind, the same on every
//   run)                         6.36 G                 5.85 G, 5.51 G
//   READ KIF whole               451 / 431 / 434 / 437 ms
//                                                       442 / 444 / 468 / 458 ms (noise)
//   instructions of a READ KIF session (callgrind)
//                                7.63 G                 7.12 G
// The working file of the READ and the file of the WRITE KIN are the same
// byte for byte before and after.
// A run of records of one data group can also be put at once
// (put_record_run, for a walk that gets runs of records): the data group
// and its table looked up once; by itself it saves little (the session
// with records put in runs of 512: 5.89 G instructions against 5.85 G for
// single puts, same file), as the allocation and the two writes of each
// record remain.
//
// With the walk in runs, the records of each run put at once into a data
// base (put_record_run through the copier's put_run): the main branch with
// the walk in runs before, these cheaper puts and the put runs after;
// BRX_BENCH_NODES=360000, Release, 8 cores (load 1 to 3 with
// spikes), three rounds of each build in turn (a round under a spike in
// brackets):
//   run                          before                 after
//   WRITE KIN whole              500 / 502 / (754) ms   (692) / 407 / 391 ms
//   speed_to_kif                 1.08 / 1.07 / 1.05     1.18 / 1.41 / 1.31
//   WRITE KIN step in session    148 / 150 / (97) MB/s  (106) / 190 / 193 MB/s
//   peak MB, WRITE KIN           83-84                  84
//   instructions of the WRITE KIN session (callgrind)
//                                5.60 G                 4.43 G
// The file written is the same byte for byte. The node results (two
// reference values, 29 % of the records) are still put one by one.
//
// The page warmer woken only when the buffer pool's range passes what it
// has made present (it was woken for every buffer taken: 3,300 futex calls
// and thread switches in a READ of this model, 107 now), and an
// unformatted record taken whole from the read buffer when it lies there:
// READ KIF 0.47 -> 0.42 s, READ KIU 0.48 -> 0.45 s and then 0.46 -> 0.41 s
// (one session each, best of five, the builds in turn, load 3 to 5).
//
// All of 15 December together: the whole benchmark, one run each,
// BRX_BENCH_NODES=360000, Release, 8 cores (load 1 before, 4 to 7 after):
//   figure (target)                  before                 after
//   start-up, EXIT only (< 50 ms)    24 ms                  16 ms
//   READ KIF whole (>= 1/3 of bare)  0.50 s  0.38           0.42 s  0.45
//   READ KIF + WRITE KIU (>= 1/4)    0.80 s  0.238          0.62 s  0.298
//   READ KIU whole (>= READ KIF)     0.52 s  0.96 x         0.36 s  1.16 x
//   READ KIN whole (>= READ KIF)     (not reported)         0.017 s 24.6 x
//   WRITE KIF whole (>= 1/2 of to_chars)
//                                    0.62 s  0.68           0.53 s  1.19 (to_chars
//                                                           slowed by the load)
//   WRITE KIU whole (>= WRITE KIF)   0.34 s  1.82 x         0.28 s  1.91 x
//   WRITE KIN whole (>= WRITE KIF)   0.60 s  1.03 x         0.48 s  1.11 x
//   peak MB, READ / WRITE KIF / KIN  93 / 13 / 84           93 / 13 / 84
//
// 15 December, evening: the READ KIF regression against 95c8d9d (x1.19 on
// a quieter machine) was the front end's abort poll made at every record
// (1.5 % of the instructions); it is made at every 64th test now, and the
// data group look-ups of the read and the put are answered from the last
// while it stands. Instructions of a READ KIF of 36,000 nodes (callgrind):
// 713.3 M for 95c8d9d, 725.6 M before, 701.8 M after. Whole processes at
// 360,000 nodes, Release, pinned to 2 cores, load 14 and 21-23 (the heavy
// load slows the single-threaded bare parse more than the program):
//   WholeReadKif            1.04 s, 0.28 of from_chars (691 MB/s);
//                           1.60 s, 0.63 of from_chars (199 MB/s)
//   WholeReadKifWriteKiu    2.33 s, 0.12; 3.04 s, 0.33
// The targets are now 1/2 and 1/3; neither is met at a load that leaves
// the bare parse its speed.
//
// 16 December: the rest of that regression was a cache line shared per line
// by the program's thread and the reading-ahead thread (the reader's read
// point beside the thread's width, the thread's growing line count beside
// the block headers the reader looks at): as the object fell in the heap,
// every line moved a cache line between the two cores. Each side's fields
// on cache lines of their own, the line count handed over once a block,
// the lines asked for a few ahead, a line's numbers taken where the
// thread left them; IDGR73 answered from the look-up before with a
// working file as input (WRITE KIU), the check of the values written one
// pass without a branch a value. BRX_BENCH_NODES=360000, Release, pinned
// to two cores, load 7, three runs of each tree in
// turn (seconds, ratio to from_chars in the same run):
//                          95c8d9d                      this tree
//   WholeReadKif           0.473 / 0.500 / 0.604 s      0.362 / 0.603 / 0.448 s
//                          0.355 / 0.344 / 0.328        0.462 / 0.314 / 0.374
//   WholeReadKifWriteKiu   0.673 / 0.636 / 0.728 s      0.601 / 0.674 / 0.623 s
//                          0.250 / 0.270 / 0.272        0.278 / 0.281 / 0.269
//   from_chars             1,005-1,182 MB/s             1,050-1,190 MB/s
// Three more rounds of each, the final tree, load 9 to 10:
//   WholeReadKif           0.524 / 0.662 / 0.804 s      0.460 / 0.713 / 0.416 s
//                          0.380 / 0.306 / 0.272        0.420 / 0.278 / 0.487
//   WholeReadKifWriteKiu   0.829 / 0.853 / 0.861 s      0.750 / 0.780 / 0.785 s
//                          0.240 / 0.238 / 0.254        0.258 / 0.254 / 0.258
// (main before: READ KIF 0.53-0.75 s, 0.25-0.34; with WRITE KIU 0.93-0.98 s,
// 0.18-0.20, on a quiet machine). The files written are the same byte for
// byte as 95c8d9d's.
//
// 16 December, later: READ KIF puts the records of one data group that
// follow one another in runs (put_record_run; the sequential reader takes
// them from the lines read ahead only where GREC73_R would hand them out
// with status 0 and nothing printed), and the buffers of the main area
// need no clear when first set up (their pages given back to the system
// when the pool is laid out). BRX_BENCH_NODES=360000, Release, pinned to
// two cores, load 3.3-4.9, six runs of each tree
// in turn (seconds, ratio to from_chars in the same run):
//                          95c8d9d                      this tree
//   WholeReadKif           0.518 / 0.571 / 0.516 s      0.409 / 0.271 / 0.437 s
//                          0.373 / 0.356 / 0.351        0.449 / 0.688 / 0.430
//                          0.562 / 0.572 / 0.420 s      0.454 / 0.293 / 0.320 s
//                          0.362 / 0.337 / 0.433        0.494 / 0.704 / 0.574
//   WholeReadKifWriteKiu   0.736 / 0.720 / 0.679 s      0.678 / 0.586 / 0.677 s
//                          0.263 / 0.282 / 0.267        0.271 / 0.318 / 0.277
//                          0.727 / 0.683 / 0.638 s      0.674 / 0.696 / 0.784 s
//                          0.280 / 0.282 / 0.285        0.333 / 0.296 / 0.234
//   from_chars             977-1,097 MB/s               885-1,082 MB/s
//   (the last three runs of this tree with the walk's slot look-up below)
//   instructions of the program's thread (callgrind) for the same model
//   at 36,000 nodes (19.9 MB):
//     READ KIF             534.6 M                      363.8 M
//     READ KIF + WRITE KIU 1,001.0 M                    839.3 M, and 797.1 M
//                                                       with the table slots of
//                                                       a walk looked up without
//                                                       asking the file's write
//                                                       generation at each
// The wall time of one build moves with the system's clearing of fresh
// memory (the pool's page faults, on the page warmer's thread: sys time
// 0.14-0.26 s between runs of one build). What is left of the program's
// thread is the WRITE KIU half (the node results of two reference values
// walked slot by slot) and the allocation and writes of each record put.
// The working file, the KIU file and the KIF written back are the same
// byte for byte as 95c8d9d's.
//
// Size: BRX_BENCH_NODES in the environment (100,000 when not set).
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/spawn.h"
#include "bench/toolkit.h"

namespace {

using namespace brx;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kResultCases = 2;

fs::path program() {
    std::array<char, 4096> exe{};
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    return fs::path(std::string(exe.data(), n > 0 ? static_cast<std::size_t>(n) : 0)).parent_path().parent_path() / "app" /
           "brendax";
}

// The model size: BRX_BENCH_NODES, or 100,000 nodes for a quick run.
long model_nodes() {
    const char* v = std::getenv("BRX_BENCH_NODES");
    const long n = v ? std::atol(v) : 0;
    return n > 0 ? n : 100000;
}

// The model's records in file order: PUT(name, words) for each (word 1 of a
// record is its length), TABLE(name, extents) where the writer declares the
// displacements' pointer table (result case, node) in front of them.
template <class Put, class Table>
void model_records(long n, Put&& put, Table&& table) {
    put("IDENT", {5, 1, 1, 3, 0});
    for (long i = 1; i <= n; ++i) put("GNODE", {5, float(i), float(i), 6, 123456});
    for (long i = 1; i <= n; ++i) put("GCOORD", {5, float(i), 0.5f * float(i), -0.25f * float(i), 1.0e-3f * float(i)});
    for (long e = 1; e <= n; ++e) put("GELMNT1", {9, float(e), float(e), 15, 0, float(e), float(e % n + 1), 0, 0});
    for (int c = 1; c <= kResultCases; ++c) put("RDRESREF", {8, float(c), 1, float(10 * c), 1, 0, 0, 0});
    put("RDNODRES", {5, 1, 2, 1, 2});  // the displacements' definition: two values a node
    table("RVNODDIS", std::array<int, 2>{kResultCases, int(n)});
    for (int c = 1; c <= kResultCases; ++c)
        for (long i = 1; i <= n; ++i) {
            const float s = float(c) * 1.0e-4f;
            put("RVNODDIS", {7, float(c), float(i), 1, s * float(i % 977), -s * float(i % 313), s * 3.5f});
        }
    // The end of the superelement and of the file, as the program writes them.
    put("IEND", {1, 0, 0, 0});
    put("IEND", {2, 0, 0, 0});
}

// The model's records through PRES73 on the current output.
void put_model(long n) {
    std::array<float, 9> w{};
    model_records(
        n,
        [&](std::string_view name, std::initializer_list<float> words) {
            std::copy(words.begin(), words.end(), w.begin());
            int maxnw = int(w.size()), ierr = 0;
            PRES73(name, int(words.size()), std::span<const float>(w.data(), words.size()), maxnw, ierr);
            if (ierr < 0) std::abort();
        },
        [](std::string_view name, const std::array<int, 2>& itab) {
            if (PTAB73(name, itab, 2) < 0) std::abort();
        });
}

// Seconds to write the model onto PATH through the library's writer.
double write_model(const fs::path& dir, const std::string& path, bool formatted) {
    bench::open_kin(dir);
    const auto t0 = Clock::now();
    bench::open_unit(bench::kOut, path, true, formatted);
    bench::select(bench::kKin, "KULMEX", bench::kOut, formatted ? "FORMATTED" : "UNFORMATTED");
    if (!formatted) {
        const std::array<float, 4> irecsize{2, 1024, 0, 0};
        int maxnw = 4, ierr = 0;
        PRES73("IRECSIZE", 4, irecsize, maxnw, ierr);
    }
    put_model(model_nodes());
    if (recio::close(bench::kOut) != 0) std::abort();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Seconds for GREC73 to walk the file at PATH; with PUT every record goes
// into a fresh working file through PRES73, and its tables are completed.
double read_file(const fs::path& dir, const std::string& path, bool formatted, bool put = false) {
    bench::open_kin(dir);
    const auto t0 = Clock::now();
    bench::open_unit(bench::kIn, path, false, formatted);
    bench::select(bench::kIn, formatted ? "FORMATTED" : "UNFORMATTED", bench::kKin, "KULMEX");
    bench::read_all(put);
    if (recio::close(bench::kIn) != 0) std::abort();
    if (put) bench::select(bench::kKin, "KULMEX", bench::kKin, "KULMEX");
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Seconds to parse every number field of the formatted file at PATH with
// std::from_chars, one thread, the file read in chunks: the bare parse the
// whole-process figures are set against.
double from_chars_file(const std::string& path) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    const auto t0 = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    std::vector<char> buf(kChunk + 4096);
    std::size_t have = 0;
    float sum = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buf.data() + have, kChunk);
        if (got < 0) std::abort();
        have += std::size_t(got);
        std::size_t pos = 0;
        for (;;) {
            const void* nl = std::memchr(buf.data() + pos, '\n', have - pos);
            if (nl == nullptr) break;
            const std::size_t end = std::size_t(static_cast<const char*>(nl) - buf.data());
            for (std::size_t f = pos + 8; f + 16 <= end; f += 16) {
                const char* p = buf.data() + f;
                const char* e = p + 16;
                while (p < e && *p == ' ') ++p;
                float v = 0;
                std::from_chars(p, e, v);
                sum += v;
            }
            pos = end + 1;
        }
        std::memmove(buf.data(), buf.data() + pos, have - pos);
        have -= pos;
        if (got == 0) break;
    }
    benchmark::DoNotOptimize(sum);
    ::close(fd);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Step {
    const char* command;
    const char* file;  // the file the step reads or writes
    double seconds = 0;
    double bare_seconds = 0;
    const char* bare_file;
    double same_bytes = -1;  // -1: no comparison for a reading step
    double put_seconds = 0;  // a reading step: the library's read with every record put into a working file
};

struct Results {
    std::array<Step, 4> steps{{
        {" READ KIF-FORMATTED ' ' model ALL", "model.KIF", 0, 0, "model.KIF"},
        {" WRITE KIU-UNFORMATTED ' ' step ALL", "step.KIU", 0, 0, "bare.KIU"},
        {" READ KIU-UNFORMATTED ' ' step ALL", "step.KIU", 0, 0, "step.KIU"},
        {" WRITE KIF-FORMATTED ' ' back ALL", "back.KIF", 0, 0, "model.KIF"},
    }};
    double peak_mb = 0;
    std::string error;
    // Whole processes, as a user runs them (start-up and exit included):
    // READ KIF; READ KIF then WRITE KIU; READ KIU; READ KIN. And the bare
    // parse.
    std::array<double, 4> whole{};
    double from_chars_seconds = 0;
};

// The sessions timed whole: their command lines, the KIU file the third
// one reads (the one the step session wrote) and the KIN file the fourth one
// reads (made from the model once, kMakeKin; READ of a KIN file takes it as
// the working file).
constexpr std::array<const char*, 4> kWholeSessions{
    " READ KIF-FORMATTED ' ' model ALL\n",
    " READ KIF-FORMATTED ' ' model ALL\n WRITE KIU-UNFORMATTED ' ' whole ALL\n",
    " READ KIU-UNFORMATTED ' ' step ALL\n",
    " READ KIN-DIRECT-ACCESS ' ' model ALL\n",
};
constexpr const char* kMakeKin = " OPEN KIN-DIRECT-ACCESS ' ' model NEW\n READ KIF-FORMATTED ' ' model ALL\n";

bench::Scratch& scratch() {
    static bench::Scratch s;
    return s;
}

// Best of five: a loaded machine has slow spells that a single round can fall in.
constexpr int kRounds = 5;

// One session; its step times into SECONDS. An error text, empty when the
// session ran through without a complaint.
std::string session(const std::string& run, const std::string& stamps_file, const std::string& screen_file,
                    std::array<double, 4>& seconds) {
    if (std::system(run.c_str()) != 0) return "the batch run failed: see screen.txt";
    std::vector<double> stamps;
    std::ifstream in(stamps_file);
    for (double t = 0; in >> t;) stamps.push_back(t);
    if (stamps.size() != seconds.size() + 1) return "the session left no stamp after every step";
    for (std::size_t k = 0; k < seconds.size(); ++k) seconds[k] = stamps[k + 1] - stamps[k];
    const std::string screen = contents(screen_file);
    if (screen.find("ERROR", screen.find("NEW JOURNAL FILE OPENED")) != std::string::npos ||
        screen.find("WARNING") != std::string::npos)
        return "the session reported an error or warning: see screen.txt";
    return {};
}

Results run_all() {
    Results r;
    const fs::path dir = scratch().dir;
    const auto file = [&](const char* name) { return scratch().file(name); };
    const auto best = [](double& slot, double t) { slot = slot > 0 ? std::min(slot, t) : t; };
    // The data store as the program has it, so that the library's own put
    // into a working file runs with the same buffers.
    bench::start_toolkit(dir, {.nwr = 4096, .lenext = 10000000});

    std::string cmds = "!date +%s.%N > stamps.txt\n";
    for (const Step& s : r.steps) cmds += std::string(s.command) + "\n!date +%s.%N >> stamps.txt\n";
    if (std::FILE* f = std::fopen(file("cmds.JNL").c_str(), "w")) {
        std::fputs(cmds.c_str(), f);
        std::fclose(f);
    }
    const std::string run = "cd '" + dir.string() + "' && '" + program().string() +
                            "' /NAME=bench /FORCED-EXIT /COMMAND=cmds > screen.txt 2>&1";
    std::array<std::string, kWholeSessions.size()> whole_runs;
    for (std::size_t k = 0; k < kWholeSessions.size(); ++k) {
        const std::string name = "whole" + std::to_string(k);
        if (std::FILE* f = std::fopen(file((name + ".JNL").c_str()).c_str(), "w")) {
            std::fputs(kWholeSessions[k], f);
            std::fclose(f);
        }
        whole_runs[k] = "cd '" + dir.string() + "' && '" + program().string() + "' /NAME=w" + std::to_string(k) +
                        " /FORCED-EXIT /COMMAND=" + name + " > " + name + ".txt 2>&1";
    }
    // Rounds of everything, each timed part after the files written before
    // it reached the disk (so that no part pays for another's writing).
    for (int k = 0; k < kRounds && r.error.empty(); ++k) {
        ::sync();
        best(r.steps[3].bare_seconds, write_model(dir, file("model.KIF"), true));
        if (k == 0) {
            if (std::FILE* f = std::fopen(file("kincmds.JNL").c_str(), "w")) {
                std::fputs(kMakeKin, f);
                std::fclose(f);
            }
            fs::remove(file("model.KIN"));
            if (std::system(("cd '" + dir.string() + "' && '" + program().string() +
                             "' /NAME=makekin /FORCED-EXIT /COMMAND=kincmds > makekin.txt 2>&1")
                                .c_str()) != 0)
                r.error = "the KIN file of the model could not be made: see makekin.txt";
            if (!r.error.empty()) break;
        }
        ::sync();
        std::array<double, 4> seconds{};
        r.error = session(run, file("stamps.txt"), file("screen.txt"), seconds);
        for (std::size_t j = 0; j < seconds.size(); ++j) best(r.steps[j].seconds, seconds[j]);
        ::sync();
        best(r.steps[0].bare_seconds, read_file(dir, file("model.KIF"), true));
        ::sync();
        best(r.steps[1].bare_seconds, write_model(dir, file("bare.KIU"), false));
        ::sync();
        best(r.steps[2].bare_seconds, read_file(dir, file("step.KIU"), false));
        ::sync();
        best(r.steps[0].put_seconds, read_file(dir, file("model.KIF"), true, true));
        ::sync();
        best(r.steps[2].put_seconds, read_file(dir, file("step.KIU"), false, true));
        ::sync();
        best(r.from_chars_seconds, from_chars_file(file("model.KIF")));
        for (std::size_t j = 0; j < whole_runs.size() && r.error.empty(); ++j) {
            // An empty folder as far as the session goes: no working file of its name.
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().filename().string().rfind("w" + std::to_string(j) + ".", 0) == 0) fs::remove(e.path());
            ::sync();
            const auto t0 = Clock::now();
            if (std::system(whole_runs[j].c_str()) != 0) r.error = "a whole-process run failed: see whole" + std::to_string(j) + ".txt";
            best(r.whole[j], std::chrono::duration<double>(Clock::now() - t0).count());
        }
    }
    rusage ru{};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    r.peak_mb = double(ru.ru_maxrss) / 1024.0;

    r.steps[3].same_bytes = contents(file("back.KIF")) == contents(file("model.KIF")) ? 1 : 0;
    if (!r.error.empty() && std::getenv("BRX_BENCH_KEEP") != nullptr)
        std::fprintf(stderr, "%s (kept in %s)\n", r.error.c_str(), dir.c_str());
    return r;
}

const Results& results() {
    static const Results r = run_all();
    return r;
}

void report_step(benchmark::State& state, std::size_t k) {
    const Results& r = results();
    const Step& s = r.steps[k];
    for (auto _ : state) state.SetIterationTime(s.seconds > 0 ? s.seconds : 1e-9);
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    std::error_code ec;
    const double mb = double(fs::file_size(scratch().file(s.file), ec)) / 1.0e6;
    const double bare_mb = double(fs::file_size(scratch().file(s.bare_file), ec)) / 1.0e6;
    const double rate = mb / s.seconds;
    const double bare = bare_mb / s.bare_seconds;
    state.counters["MBps"] = rate;
    state.counters["bare_MBps"] = bare;
    state.counters["ratio_to_bare"] = rate / bare;
    state.counters["file_MB"] = mb;
    state.counters["peak_MB"] = r.peak_mb;
    if (s.same_bytes >= 0) state.counters["same_bytes"] = s.same_bytes;
    if (s.put_seconds > 0) {
        const double put = bare_mb / s.put_seconds;
        state.counters["library_put_MBps"] = put;
        state.counters["ratio_to_library_put"] = rate / put;
    }
}

// A session that only EXITs, in an empty folder, as a user's script starts
// it: wall time of the whole process, best of twenty. Target: under 50 ms.
void BM_StartupExitOnly(benchmark::State& state) {
    const fs::path dir = scratch().dir / "startup";
    fs::create_directories(dir);
    if (std::FILE* f = std::fopen((dir / "job.jnl").c_str(), "w")) {
        std::fputs("EXIT\n", f);
        std::fclose(f);
    }
    const std::string run =
        "cd '" + dir.string() + "' && '" + program().string() + "' -L job.jnl /FORCED-EXIT > screen.txt 2>&1";
    double best = 0;
    for (int k = 0; k < 20; ++k) {
        const auto t0 = Clock::now();
        if (std::system(run.c_str()) != 0) {
            state.SkipWithError("the EXIT-only run failed");
            return;
        }
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        best = best > 0 ? std::min(best, t) : t;
    }
    for (auto _ : state) state.SetIterationTime(best);
    state.counters["ms"] = best * 1000.0;
    state.counters["target_ms"] = 50;
}

// ---- The writers, each a whole process -------------------------------------
//
// A working file of the model made once by the program (OPEN KIN-DIRECT-ACCESS
// NEW, READ KIF-FORMATTED of the model file); then, each round, one session
// per writer that opens it READ-ONLY, WRITEs it whole and ends: the wall time
// of the whole process, start-up and exit included, as a user's script runs
// it. Beside them in the same rounds the bare counterpart: every value of the
// model formatted with std::to_chars (1PE16.8 digits: scientific, 8
// decimals) into the lines of a formatted file, written in 1 MB chunks.

struct WriterRun {
    const char* command;
    const char* file;
    double seconds = 0;       // whole process, best of the rounds
    double step_seconds = 0;  // the WRITE alone (stamps around it in the session)
    double peak_mb = 0;       // the session's peak resident size (the largest of the rounds)
};

struct WriterResults {
    std::array<WriterRun, 3> runs{{
        {" WRITE KIF-FORMATTED ' ' wout ALL", "wout.KIF"},
        {" WRITE KIU-UNFORMATTED ' ' wout ALL", "wout.KIU"},
        {" WRITE KIN-DIRECT-ACCESS ' ' wout ALL", "wout.KIN"},
    }};
    double to_chars_seconds = 0;
    double to_chars_mb = 0;
    double same_bytes = -1;  // WRITE KIF's file against the model file
    std::string error;
};

// The sessions run from a process forked before this one took any memory
// (bench/spawn.h): a child's peak resident size counts from its parent's.
using Spawned = brx::bench::SpawnedRun;
using brx::bench::spawner;

// Runs the program in DIR on the command file NAME.JNL (its journal
// removed first); the wall seconds of the whole process and its peak
// resident MB. An error text, empty when it ran through without a complaint.
std::string program_run(const fs::path& dir, const std::string& name, double& seconds, double& peak_mb) {
    fs::remove(dir / ("j" + name + ".JNL"));
    const std::string run = "cd '" + dir.string() + "' && exec '" + program().string() + "' /NAME=j" + name +
                            " /FORCED-EXIT /COMMAND=" + name + " > " + name + ".txt 2>&1";
    const Spawned r = spawner().run(run);
    seconds = r.seconds;
    peak_mb = double(r.maxrss_kb) / 1024.0;
    if (r.status == -1) return "the spawner failed";
    if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0)
        return "the batch run " + name + " failed: see " + name + ".txt";
    const std::string screen = contents((dir / (name + ".txt")).string());
    if (screen.find("ERROR", screen.find("NEW JOURNAL FILE OPENED")) != std::string::npos ||
        screen.find("WARNING") != std::string::npos)
        return "the batch run " + name + " reported an error or warning: see " + name + ".txt";
    return {};
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

// The model's values formatted with std::to_chars into PATH; bytes written.
double to_chars_model(const std::string& path) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    std::string buf;
    buf.reserve(kChunk + 256);
    double bytes = 0;
    const auto flush = [&] {
        if (::write(fd, buf.data(), buf.size()) != ssize_t(buf.size())) std::abort();
        bytes += double(buf.size());
        buf.clear();
    };
    model_records(
        model_nodes(),
        [&](std::string_view name, std::initializer_list<float> words) {
            const std::span<const float> w(words.begin(), words.size());
            for (std::size_t i = 0; i < w.size(); i += 4) {
                buf.append(i == 0 ? name : std::string_view{});
                buf.append(8 - (i == 0 ? name.size() : 0), ' ');
                for (std::size_t j = i; j < std::min(w.size(), i + 4); ++j) {
                    char field[32];
                    const auto r = std::to_chars(field, field + sizeof field, w[j], std::chars_format::scientific, 8);
                    const auto len = std::size_t(r.ptr - field);
                    buf.append(16 - std::min<std::size_t>(len, 16), ' ');
                    buf.append(field, len);
                }
                buf.push_back('\n');
            }
            if (buf.size() >= kChunk) flush();
        },
        [](std::string_view, const std::array<int, 2>&) {});
    flush();
    if (::close(fd) != 0) std::abort();
    return bytes;
}

WriterResults run_writers() {
    WriterResults r;
    const fs::path dir = scratch().dir / "writers";
    fs::create_directories(dir);
    const auto best = [](double& slot, double t) { slot = slot > 0 ? std::min(slot, t) : t; };
    bench::start_toolkit(scratch().dir, {.nwr = 4096, .lenext = 10000000});
    write_model(scratch().dir, (dir / "model.KIF").string(), true);
    write_text(dir / "make.JNL", " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' model ALL\n");
    double t = 0, mb = 0;
    r.error = program_run(dir, "make", t, mb);
    for (std::size_t k = 0; k < r.runs.size(); ++k)
        write_text(dir / ("w" + std::to_string(k) + ".JNL"),
                   " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n!date +%s.%N > stamps.txt\n" +
                       std::string(r.runs[k].command) + "\n!date +%s.%N >> stamps.txt\n");
    for (int round = 0; round < kRounds && r.error.empty(); ++round) {
        for (std::size_t k = 0; k < r.runs.size() && r.error.empty(); ++k) {
            WriterRun& w = r.runs[k];
            fs::remove(dir / w.file);
            fs::remove(dir / (std::string(w.file) + ".bak"));
            ::sync();
            r.error = program_run(dir, "w" + std::to_string(k), t, mb);
            best(w.seconds, t);
            w.peak_mb = std::max(w.peak_mb, mb);
            std::ifstream in(dir / "stamps.txt");
            double t0 = 0, t1 = 0;
            if (in >> t0 >> t1) best(w.step_seconds, t1 - t0);
        }
        ::sync();
        const auto t0 = Clock::now();
        r.to_chars_mb = to_chars_model((dir / "tochars.txt").string()) / 1.0e6;
        best(r.to_chars_seconds, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    r.same_bytes = contents((dir / "wout.KIF").string()) == contents((dir / "model.KIF").string()) ? 1 : 0;
    if (!r.error.empty() && std::getenv("BRX_BENCH_KEEP") != nullptr)
        std::fprintf(stderr, "%s (kept in %s)\n", r.error.c_str(), dir.c_str());
    return r;
}

const WriterResults& writer_results() {
    static const WriterResults r = run_writers();
    return r;
}

// Counters: seconds (whole process) and MBps of the file written, step_MBps
// (the WRITE alone), file_MB, peak_MB, and the figure against its target:
// WRITE KIF ratio_to_to_chars (MBps over the bare to_chars MBps, target 0.5
// or more); WRITE KIU and KIN speed_to_kif (WRITE KIF's time over their own
// for the same model, target 1 or more).
void report_writer(benchmark::State& state, std::size_t k) {
    const WriterResults& r = writer_results();
    const WriterRun& w = r.runs[k];
    for (auto _ : state) state.SetIterationTime(w.seconds > 0 ? w.seconds : 1e-9);
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    std::error_code ec;
    const double mb = double(fs::file_size(scratch().dir / "writers" / w.file, ec)) / 1.0e6;
    state.counters["MBps"] = mb / w.seconds;
    if (w.step_seconds > 0) state.counters["step_MBps"] = mb / w.step_seconds;
    state.counters["file_MB"] = mb;
    state.counters["peak_MB"] = w.peak_mb;
    if (k == 0) {
        const double bare = r.to_chars_mb / r.to_chars_seconds;
        state.counters["bare_to_chars_MBps"] = bare;
        state.counters["ratio_to_to_chars"] = (mb / w.seconds) / bare;
        state.counters["target"] = 0.5;
        state.counters["same_bytes"] = r.same_bytes;
    } else {
        state.counters["speed_to_kif"] = r.runs[0].seconds / w.seconds;
        state.counters["target"] = 1;
    }
}

void BM_WriteKifWhole(benchmark::State& s) { report_writer(s, 0); }
void BM_WriteKiuWhole(benchmark::State& s) { report_writer(s, 1); }
void BM_WriteKinWhole(benchmark::State& s) { report_writer(s, 2); }

// The whole-process figures against their targets, each set against the
// bare std::from_chars parse of the model file measured in the same run:
//   ReadKif       READ KIF, MB of KIF a second: ratio_to_from_chars, target 1/2
//   ReadKifWriteKiu  READ KIF then WRITE KIU: the same, target 1/3
//   ReadKiu       READ KIU of the same model: ratio_to_read_kif (its time
//                 against READ KIF's), target 1 or more
//   ReadKin       READ KIN of the same model: the same
void report_whole(benchmark::State& state, std::size_t k) {
    const Results& r = results();
    for (auto _ : state) state.SetIterationTime(r.whole[k] > 0 ? r.whole[k] : 1e-9);
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    std::error_code ec;
    const double kif_mb = double(fs::file_size(scratch().file("model.KIF"), ec)) / 1.0e6;
    const double bare = kif_mb / r.from_chars_seconds;
    state.counters["from_chars_MBps"] = bare;
    state.counters["peak_MB"] = r.peak_mb;
    state.counters["seconds"] = r.whole[k];
    if (k < 2) {
        const double rate = kif_mb / r.whole[k];
        state.counters["KIF_MBps"] = rate;
        state.counters["ratio_to_from_chars"] = rate / bare;
        const double target = k == 0 ? 0.5 : 1.0 / 3.0;
        state.counters["target"] = target;
        state.counters["met"] = rate / bare >= target ? 1 : 0;
    } else {
        state.counters["ratio_to_read_kif"] = r.whole[0] / r.whole[k];
        state.counters["target"] = 1;
        state.counters["met"] = r.whole[0] / r.whole[k] >= 1.0 ? 1 : 0;
    }
}

void BM_WholeReadKif(benchmark::State& s) { report_whole(s, 0); }
void BM_WholeReadKifWriteKiu(benchmark::State& s) { report_whole(s, 1); }
void BM_WholeReadKiu(benchmark::State& s) { report_whole(s, 2); }
void BM_WholeReadKin(benchmark::State& s) { report_whole(s, 3); }

void BM_ReadKif(benchmark::State& s) { report_step(s, 0); }
void BM_WriteKiu(benchmark::State& s) { report_step(s, 1); }
void BM_ReadKiu(benchmark::State& s) { report_step(s, 2); }
void BM_WriteKif(benchmark::State& s) { report_step(s, 3); }

BENCHMARK(BM_StartupExitOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WholeReadKif)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WholeReadKifWriteKiu)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WholeReadKiu)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WholeReadKin)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ReadKif)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WriteKiu)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ReadKiu)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WriteKif)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WriteKifWhole)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WriteKiuWhole)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WriteKinWhole)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    spawner().start();  // before this process takes memory
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("model", std::to_string(model_nodes()) + " nodes, " + std::to_string(model_nodes()) +
                                             " elements, " + std::to_string(kResultCases) + " result cases");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Close what the toolkit holds before the scratch folder goes.
    (void)CLOS73(bench::kKin);  // at the end of the run: nothing more to measure
    if (recio::close(bench::kPrintUnit) != 0) std::abort();
    if (std::getenv("BRX_BENCH_KEEP") != nullptr) scratch().dir = fs::path();
    return 0;
}
