// READ ANSYS and WRITE ANSYS throughput on a generated archive: N nodes in
// an NBLOCK of format (3i9,6e21.13e3) and N 8-node elements in an EBLOCK of
// format (19i10) (BRX_BENCH_ANSYS_N, default 1000000; every run is also made
// at N = 100000 to show how memory grows with the model).
//  - BlockParser: the fixed-column reading of the rows alone (read_fixed);
//  - FromChars: bare std::from_chars over the same fields, cut at the same
//    columns (the floor the READ is measured against);
//  - ParseFile: the parse into the model store alone (lines, commands,
//    blocks, node and element stores);
//  - ReadAnsys/solid: the whole READ ANSYS after its dialogue (ANRFEM) from
//    the file into a fresh working file, the elements SOLID185 (not
//    translated: nodes and elements are parsed, numbered and passed over)
//    but for one SHELL181 at the end (a file that brings no element at all
//    is refused);
//  - ReadAnsys/shell: the same file with the elements SHELL281, so that
//    every node and element reaches the working file (GNODE, GCOORD,
//    GELMNT1, GELREF1, one GELTH and the material);
//  - PutRecords: those records put straight with PRES73 (the working
//    file's put path alone, over the same archive bytes);
//  - ToChars: bare std::to_chars of the numbers WRITE ANSYS writes for that
//    model, in its row layout (3i8 and 6 reals of 13 decimals, 19i8);
//  - WriteRows: the same rows through snprintf;
//  - WriteAnsys: the whole WRITE ANSYS after its dialogue (ANPFEM) of the
//    shell model from the working file into a main file;
//  - WriteCensus: the census of that WRITE alone (its counts and the
//    ledger of what its lines name, as the put routines feed it: N nodes,
//    N 8-node elements and their attributes, settled): the share of
//    WriteAnsys that is its account's check (target: at most a tenth);
//  - GetRecords: the records WriteAnsys gets, got straight with GRES73 (the
//    working file's get path alone, a record at a time);
//  - GetRuns: the same records got in runs (get_record_run), as WriteAnsys
//    gets them;
//  - GridFromChars: bare std::from_chars over the fields of a grid of
//    SHELL181 (BRX_BENCH_ANSYS_GRID nodes a side, else the square root of
//    N: 1000 x 1000 nodes, 998,001 elements, 241.7 MB by default);
//  - GridParse: the parse phase of that READ alone: the grid's lines read
//    from the file through a unit (UnitLines, as READ ANSYS reads them)
//    and parsed into a fresh model store, no records;
//  - GridProgram: the program binary's READ ANSYS of that grid in batch,
//    the whole process timed from outside (wall and CPU time of the
//    finished child, its peak resident size): the READ as a user runs it;
//  - ParseSparse, ReadSparse: ParseFile and ReadAnsys/shell of the same
//    archive with the nodes numbered 17, 27, 37, ... (10 i + 7), so that no
//    node stands at the position of its number and every look-up goes
//    through the node store's index;
//  - NodeIndex/map, NodeIndex/btree: that index alone under the look-ups of
//    such a READ (every node entered, every element's eight nodes and every
//    node once more found), as the store's std::unordered_map and as the
//    integer-key B-tree of base/btree.h.
// Counters: bytes_per_second over the archive text (the main file written
// for WriteAnsys and ToChars/WriteRows); cpu_MBps the same over the
// process's CPU time; grown_MB how far the resident size rose during the
// run; peak_MB the peak resident size. At the end each target is printed
// against the figure measured in this run (best of the repetitions, wall
// clock and CPU time): block parser >= 780 MB/s, READ ANSYS >= 1/3 of
// FromChars, WRITE ANSYS >= 1/3 of ToChars.
//
// Measured (Release, 8 cores under load, N = 1000000, archive
// 345 MB, WRITE output 300 MB; best of 3, several runs; CPU-time ratios):
//   before: BlockParser 1.2-1.44 GB/s; FromChars 1.06-1.43 GB/s;
//           ParseFile 107-174 MB/s; ReadAnsys/solid 73 MB/s (0.07),
//           ReadAnsys/shell 45 MB/s (0.04), peak 560 MB;
//           WriteAnsys 7.9 MB/s (0.02 of ToChars 326 MB/s; 9-12 s CPU),
//           peak 595 MB. Most of it faulting in the pages of the model
//           store (a 4 KB page costs ~20 us on this machine), a 4 KB room
//           allocated and cleared per record got, snprintf per number.
//   after:  BlockParser 1.13-1.31 GB/s (target 780 MB/s: met; 0.73 GB/s
//           in one run under heavy load, read_fixed is unchanged);
//           ReadAnsys/solid 0.48-0.54 of FromChars (met; 410-750 MB/s);
//           ReadAnsys/shell 0.11-0.30 of FromChars (not met): 0.4 s parse
//           and numbering + 0.9-1.6 s records, of which the bare put path
//           (PutRecords) alone takes 0.7-1.3 s;
//           WriteAnsys 0.19-0.27 of ToChars (not met; 120-165 MB/s): of
//           2.1 s, the bare get path (GetRecords) alone takes 1.0-1.6 s,
//           ToChars 0.37-0.6 s;
//           WRITE ANSYS with each GELMNT1/GELREF1 got once (what the
//           element pass needs kept from the property pass), a run of
//           shells of one thickness numbered without a set built per
//           element, BNBCD looked at only up to its highest node: before
//           2.21 s, 137 MB/s (0.20 of ToChars 678 MB/s; get path 0.84 s
//           with the elements got twice); after 1.60-1.73 s, 176-191 MB/s
//           (0.26-0.27 of ToChars 650-730 MB/s; target 0.33 not met), get
//           path (elements once) 0.54-0.79 s, peak 363 MB; the rest is
//           mostly the main file's 300 MB written to disk and the pages
//           of the model store;
//           GetRecords alone (N = 300000, 1.8 million gets, best CPU
//           time of 3 under load): 191-200 ms, about 110 ns a get. Its
//           samples spread over GRES73 (25 %), read_singles (20 %),
//           IDGR73 (17 %), singles_in_buffer (15 %), read_values (10 %),
//           the count read and md_file_swapped: no one place dominates.
//           A few-names-deep cache of IDGR73's direct-access look-up was
//           tried and gave nothing measurable (the directory scan is
//           short): not kept;
//           memory grown: READ 202 MB (store 200 MB: 72 B a node, 128 B an
//           element), WRITE 194 MB; at N = 100000 22 MB (40 MB shell READ
//           with the working file's buffers): it grows with the store only.
//   put path, later (Release, 8 cores at full load, N = 300000, 3
//   runs of best-of-3 mean): PutRecords 0.48-0.72 s wall, 0.29-0.34 s CPU
//   (118-171 MB/s wall, 246-308 MB/s CPU), peak 193 MB. With the header
//   counts not rewritten per record (a trial only; the stored header would
//   then lag) 0.20-0.33 s CPU: under the noise of this machine, so at most
//   some 10-15 % of the bare put path is that rewrite.
//   WRITE ANSYS, later (Release, 8 cores, load 8-14; N = 1000000, main file 300 MB; the tree
//   before and after built side by side and run alternately, best of 3 in
//   each of 3 runs each; wall-clock ratios, CPU-time ones alike):
//     before: WriteAnsys 1.40-2.79 s, 109-218 MB/s, 0.14-0.28 of ToChars
//             (700-944 MB/s): target not met; memory grown 270 MB, peak
//             625 MB (the peak holds the bench's own 345 MB archive text);
//     after:  WriteAnsys 0.65-0.67 s, 455-465 MB/s (1.41 s, 216 MB/s in
//             a run at load 14, ToChars 524 MB/s there), 0.41-0.61 of
//             ToChars (747-956 MB/s): target met in every run (0.36-0.67
//             in the runs made along the way); grown 258 MB, peak 625 MB.
//     Where the time went: the records of nodes and elements are got in
//     runs (get_record_run: one look-up, the slots of up to 512 records
//     in one transfer, the run's records read as one area): the bare get
//     path 0.17-0.21 s in runs (GetRuns) against 0.53-0.60 s a record at
//     a time (GetRecords), the property pass 0.12-0.19 s and the node pass
//     0.12-0.15 s (0.5-0.8 s and 0.4-0.5 s before); reals from their
//     shortest digits, single-precision ones (every coordinate) rounded
//     exactly in integers, rows built in place and handed to the record
//     layer 64 KB at a time: the main file 0.31-0.33 s (0.66-0.70 s
//     before), of which some 0.1 s are the write calls. What is left is
//     mostly the pages of the model store (258 MB) and the 300 MB written.
//   READ ANSYS of the grid (Release, pinned to 2 cores of the 8-core
//   machine at a load of 15 to 18; the program before and after
//   run in turn, five pairs, medians of whole-process figures; the bare
//   parse in the same run of this benchmark):
//     before: 2.83 s CPU (2.09 user), 3.93 s wall, 85 MB/s CPU, peak 301 MB;
//     after:  1.87 s CPU (1.51 user), 2.50 s wall, 129 MB/s CPU (x0.65 of
//             the CPU time before, pair by pair), peak 301 MB;
//     GridFromChars 586-748 MB/s (wall-CPU) in the same run as GridProgram
//     at 79 (117) MB/s: 0.14-0.16 of the bare parse (target 1/3: NOT met;
//     peak target 150 MB: NOT met).
//   What changed: the records of nodes and elements (GNODE, GCOORD,
//   GELMNT1, GELREF1) put in runs of 512 (put_record_run), which before
//   took no record at all of a READ because its tables are temporary until
//   the READ saves them; the text check of each line and the blanks before
//   each fixed field eight bytes at a time. Where the rest goes (perf, the
//   same file): a third of the time is the kernel clearing the pages of
//   the model store (nodes 72 B, elements 128 B each: 200 MB for this
//   grid) and of the working file's buffers; then read_fixed and
//   from_chars, the line reads, and the put path (the data store's
//   allocation, value and slot transfers: some 1000 instructions a
//   record). Meeting both targets needs a compact store (or one kept out
//   of memory) and a put run that allocates and writes a run's records
//   in one transfer.
//   READ ANSYS of the grid, the store packed (Release, pinned to 2 cores
//   of the 8-core machine at a load of 8 to 9.6; the program before
//   (f3a88a2) and after run in turn):
//     GridProgram, two runs of this benchmark each: before 246-248 MB/s
//     wall (225-239 CPU), 0.14-0.20 of GridFromChars (1,236-1,771 MB/s),
//     peak 302 MB; after 206-228 MB/s (195-215 CPU), 0.13-0.14 of
//     GridFromChars (1,538-1,669 MB/s), peak 124 MB (target < 150 MB:
//     met); at a load of 7-7.6 (before the coordinates were given back
//     during the node records): before 236-240 MB/s, after 232-272 MB/s;
//     five whole runs of each in turn, medians: before 1.30 s wall
//     (1.18 s at load 7), 309 MB; after 0.99 s (1.06 s), 127 MB;
//     peak by the grid's size, before and after: 360,000 nodes 162 and
//     104 MB, 1,000,000 309 and 127 MB, 1,960,000 514 and 173 MB.
//   What changed: nodes column by column (number only when the file does
//   not number 1, 2, 3 ..., coordinates, a mark; rotations beside them for
//   the nodes that have any), elements as an attribute-set entry and their
//   node positions in a pool (28 bytes a 4-node shell numbered in order
//   against 128), the internal numbers as ranks (a bit a position), and
//   the coordinates of a model without beams given back as their node
//   records are put. Of the 124 MB some 80 are the working file's
//   buffers (the data store's extended buffer area, LENEXT = 10,000,000
//   words, filled as the records are put) and 10 the program itself: what
//   grows with the file is the packed model.
//   Where the program thread's time goes now (perf, the same grid): the
//   put path 34 % (the data store's allocation, value, account and slot
//   transfers, and its writes of the working file), the parse of the
//   rows 22 % (read_fixed and from_chars: the bare parse's own work), the
//   reading of the lines 11 % (recio's read_line: the system's copies,
//   the search for the line end), the numbering and the records of
//   READ ANSYS 9 %, the rest the kernel's page faults. The 1/3 of the
//   bare parse is not met: the put path alone takes as long as the bare
//   parse twice over, and the lines are read on the program's thread.
//   The rows of NBLOCK and EBLOCK cut into fields on a second thread
//   (a trial, not kept: the program's thread read the lines a chunk of
//   1024 at a time, text, comma and leading-character checks included,
//   and handed each chunk over; the second thread ran read_fixed on it
//   while the next chunk was read; any line that was no plain data row
//   ended the reading ahead and was given back with the lines after it).
//   Release, pinned to 2 cores of the 8-core machine at a load of
//   6 to 8, this tree (4628147) and the trial run in turn, three runs of
//   this benchmark each (best of 3 per run):
//     this tree: GridProgram 214, 245, 255 MB/s wall (221, 196, 263
//                CPU), GridFromChars 1,856, 929, 1,546 MB/s: 0.12-0.26
//                of the bare parse; peak 125 MB;
//     trial:     GridProgram 188, 186, 177 MB/s wall (163, 156, 138
//                CPU), GridFromChars 1,864, 1,791, 1,880 MB/s: 0.09-0.10;
//                peak 125 MB;
//     whole runs, ten of each in turn (load 7-8): this tree 1.00 s wall
//     at best, median 1.07 s (CPU 1.00, 1.14 s); the trial 0.94 s at
//     best, median 1.42 s (CPU 1.15, 1.77 s). Chunks of 4096 and 16384
//     lines changed nothing (medians 1.16 and 1.12 s, CPU 1.45 and
//     1.53 s). The work moved costs more CPU on the second thread than
//     it saved on the first (read_fixed and from_chars 0.45 s there
//     against 0.27 s on the program's thread; the line reads of the
//     program's thread slower too, the text crossing between cores) and
//     the second core is no longer free for the threads that make the
//     model store's and the working file's pages present ahead of use.
//     As with the lines read ahead, a second thread over the text does
//     not pay on this machine: what is left is the program thread's own
//     work, the put path first (the data store's allocation, value, slot
//     and account transfers per record: half the thread's time in the
//     records phase), then the lines (reading, checks, the store).
//   The put run, fewer instructions a record: the areas of a run's records
//   taken by one run of single areas (SingleAreaRun: the file's units, the
//   account and its checks held for the run instead of looked up for each
//   area, the account's changed words written straight, the same words in
//   the same turn), and NCDW01's write into the page an array's most
//   recent buffer holds (a slot, the account) reaching the entry, the
//   buffer's head and the elements in one piece each. The working file
//   after READ ANSYS of the grid and after READ KIF of a model is the same
//   byte for byte (but the time of day in its head).
//   Instructions (callgrind, Release, READ ANSYS of a 300 x 300 grid, the
//   same 21.7 MB archive, 358,802 records put, nearly all in runs):
//   put_record_run with all it calls 505.9 million before, 408.1 million
//   after: 1,410 and 1,137 a record (x0.81); the allocation 569 and 372 a
//   record, NCDW01 172 and 147 a call; the whole process 1,197.6 and
//   1,099.8 million (x0.92).
//   The grid of 1000 x 1000 (Release, pinned to cores 4-5 of the 8-core
//   machine at a load of 5 to 7, those two cores loaded too;
//   the program before (da25c1c) and after run in turn, ten pairs, whole
//   process): before 2.04 s wall (best 1.39), 1.19 s CPU (best 1.06),
//   after 1.98 s wall (best 1.05), 1.10 s CPU (best 0.99); CPU time after
//   over before, pair by pair, median 0.93; peak 125 MB both. Ten more
//   pairs at a load of 3 to 4, nothing else of ours running: before 1.56 s
//   wall (best 0.92), 1.61 s CPU (best 0.93), after 1.08 s wall (best
//   0.91), 1.14 s CPU (best 0.95); pair by pair 0.74 of the CPU time
//   (medians swayed by the load, the bests alike). GridFromChars in the
//   same hour 1,473 MB/s: the READ at 0.15 of the bare parse by CPU
//   medians (0.14 before), target 1/3 not met. The put path is about a
//   fifth cheaper in instructions; the process gains what that is of its
//   time (the put path some 0.45 of the READ's CPU), under the noise of
//   this machine run by run.
//   The converter's side of the records phase (numbering, the element and
//   node records, not the put path) and the abort polling of the block
//   rows: elements read in place instead of made as values, an element's
//   node positions kept from the check that they exist, ranks by an inline
//   word count (and the position plus one when all are marked), the
//   reference step (property records, material) reused for the next
//   element of the same attribute set when it found everything in place,
//   the type entry kept per attribute set, and the rows of NBLOCK and
//   EBLOCK asking abort_request_pending() instead of running TRMNAT.
//   Release, pinned to cores 6-7 of the 8-core machine (load 3-4), main
//   2fc9441 and this tree in turn: perf, five runs each (share of all
//   samples of the process, median): the converter's side 9.2 % (0.091 s;
//   6.5-9.9 %) before, 4.4 % (0.042 s; 3.8-5.0 %) after; the polling
//   (TRMNAT, the front end's abort request, the command input and window
//   state) 1.1 % (0.011 s) before, 0.2 % (0.002 s, abort_request_pending)
//   after. Callgrind, 300 x 300 grid: the converter's side 130.9 million
//   instructions before, 65.9 after (x0.50); the store's element appends
//   30.1 and 23.5; the whole process 1,104.4 and 1,017.9 (x0.92). Whole
//   runs of the 1000 x 1000 grid, 23 pairs in turn (the machine noisy:
//   0.73 to 1.4 s): best wall 0.82 s before, 0.73 s after, best CPU 0.83
//   and 0.80 s; pair by pair, medians of after over before 0.90-0.93 wall
//   and 0.90-0.98 CPU; peak 127 MB both. GridProgram, two runs of this
//   benchmark each in turn: best 829 and 879 ms before, 768 and 851 ms
//   after (at best 0.160 of GridFromChars before, 0.172 after; target 1/3
//   not met: the put path and the parse are the rest). The working file
//   is the same byte for byte (but the time of day in its head).
//   The put run in pieces of up to 256 records: their areas taken at once
//   (SingleAreaRun::take_all, the account written once), their values
//   copied into the buffer sectors they share (write_single_records, one
//   look-up a sector), their slots in one transfer. The working file after
//   READ ANSYS of the grid and after READ KIF of a model is the same byte
//   for byte (but the time of day in its head). Instructions (callgrind,
//   Release, the 300 x 300 grid, 358,802 records): put_record_run with all
//   it calls 413.1 million before (2fc9441), 76.9 million after: 1,151 and
//   214 a record (x0.19); the whole process 1,104.4 and 768.6 million. The
//   grid of 1000 x 1000 (Release, pinned to cores 2-3 of the 8-core
//   machine at a load of 1.5 to 4, before and after run in turn, whole
//   process), 18 pairs: before 1.32 s wall (best 0.81), 1.34 s CPU (best
//   0.82), after 0.96 s wall (best 0.65), 1.03 s CPU (best 0.66); 10 more
//   pairs: before 1.15 s wall (best 0.79), 1.28 s CPU (best 0.80), after
//   0.82 s wall (best 0.59), 0.88 s CPU (best 0.60); pair by pair 0.74 of
//   the wall and 0.69-0.79 of the CPU time; peak 124 MB both.
//   GridFromChars ran at 0.9-1.7 GB/s in the same minutes (the machine's
//   noise): the READ at 0.25-0.39 of it by this benchmark's bests. On main
//   68ed766 (the converter's side above done), 10 pairs at a load of 4:
//   before 1.28 s wall (best 0.77), 1.36 s CPU (best 0.79), after 0.89 s
//   wall (best 0.57), 0.92 s CPU (best 0.57); pair by pair 0.71 of the wall
//   and 0.67 of the CPU time; the same working file byte for byte.
//   The parse phase (Release, pinned to cores 4-5 of the 8-core
//   machine at a load of 3 to 5; main 2fc9441 before, run in turn):
//   plain block fields read at once (whole numbers of 9 to 15 columns
//   eight digits at a time; reals of up to 19 digits whose value is at
//   most 2^53, scaled by 10^-22 to 10^22, in one correctly rounded step,
//   bit for bit std::from_chars; every other field the general road),
//   the text check of a line 16 bytes at a time, the blank checks of
//   block lines a word at a time, an element row's nodes as one range,
//   and the lines viewed in the unit's buffer instead of copied out.
//     Instructions of the parse (callgrind, GridParse of the 300 x 300
//     grid): 1,576 million before, 1,166 after (x0.74): read_fixed and
//     from_chars 816 -> 641, the text check 185 -> 96, the line reads
//     (recio, the CR search, the copies) 196 -> 123, the blank checks
//     and the element rows 161 -> 69.
//     GridParse (1000 x 1000), runs of 3 in turn: without the line
//     views, before 310-344 ms (median 325), after 268-314 (289); with
//     them, after 278-328 ms (median 305) against before 354-593 (485,
//     a load swing): some 0.29 s against 0.325 s (target 0.2 s: NOT met).
//     The whole READ, six pairs twice: before 0.85 s wall median (best
//     0.80), 0.92 s CPU, after 0.78 s (best 0.76), 0.81 s CPU; and
//     before 1.26 s (best 0.84), 1.30 s CPU, after 0.83 s (best 0.80),
//     0.85 s CPU; peak 127 MB both; the working file the same byte for
//     byte but the time of day in its head.
//   What is left of the parse: read_fixed's own work (some 55 % of its
//   instructions: the per-field loop and the conversions), the search for
//   each line's end, and the node and element stores' per-row work.
//   All three together (main a2846be against 2fc9441, Release, pinned to
//   cores 2-3 at a load of 3, in turn): this benchmark twice each,
//   GridProgram best of 3 at 459 and 464 MB/s (2fc9441: 279 and 272),
//   GridFromChars 1,332-1,820 MB/s: 0.26-0.35 of the bare parse by the
//   bests of a run (0.255 in a third run, against 1,820 MB/s; 2fc9441
//   0.16); ten whole runs of each in turn: median 0.84 s wall, 0.89 s CPU,
//   best 0.65 s (2fc9441: 1.18, 1.31, 0.90 s), pair by pair 0.66 of the
//   wall time; peak 124 MB both. The 1/3 is met in one run of three, not
//   reliably: the fields' own parse, the line ends and the input's reads
//   are most of what is left on the program's thread.
//   Rows of whole numbers of one width (EBLOCK's 19i10) read in one loop
//   of plain fields, any other row by the per-field road: callgrind of
//   the whole READ of the 200 x 200 grid 245.6 million instructions before,
//   231.4 after (-5.8 %; read_fixed 94.8 -> 81.3). Wall time of the 1000 x
//   1000 grid (cores 6-7, the other cores loaded), six
//   runs each in turn: before median 0.81 s, best 0.66; after 0.87, best
//   0.58 (with the line scan below: 0.75, best 0.65, against 0.85, 0.69):
//   within the load's noise; this benchmark's ratio 0.20 before, 0.38
//   after, but its FromChars fell from 1,731 to 741 MB/s under that load.
//   A one-pass line scan (LF and control bytes in one SSE2 loop instead of
//   memchr and the text check) saved 0.7 % of the instructions and no
//   measurable time (GridParse 443-486 ms against 432-476): dropped.
//   The records phase (time of the program's thread from its first record
//   to its end, perf at 2 kHz; main 4314e8f before, cores 4-5, load 5-6,
//   in turn). Two trials, both dropped (the history keeps them):
//   - the node and element records made a batch ahead (4,097 records) on a
//     helper thread, the puts and all that speaks left on the program's
//     thread: the same working file, but whole runs of the 1000 x 1000
//     grid, 25 rounds, best / first quartile / median 0.57 / 0.62 / 0.68 s
//     wall against 0.53 / 0.56 / 0.60 s, CPU 0.78 s against 0.64 (median);
//     the elements pass alone ahead 0.56 / 0.59 / 0.60 s against 0.55 /
//     0.57 / 0.59. The second core is busy clearing fresh pages (some 30 %
//     of all samples are clear_page, a quarter of them on the program's
//     thread), and reading a batch made on the other core costs about
//     what making its words did.
//   - the pool's buffers made present while the file is parsed (a word per
//     16 bytes of the file, at most half the pool): records phase, medians
//     of 7-9 runs, 0.333 -> 0.249 s and 0.321 -> 0.287 s (0.236 s with the
//     warmer leaving a large page the owner has reached to it), but the
//     parse longer by about as much (0.39 -> 0.56 s in the second set):
//     whole READ medians 0.88 -> 0.72 s, then 0.74 -> 0.83 s, no gain past
//     the noise; peak 124-125 MB (warming the whole pool early: 148 MB).
//   The warmer leaving a large page the owner has reached to the owner (so
//   that no page is cleared by both, one copy thrown away), alone: records
//   phase medians 0.264 -> 0.330, 0.291 -> 0.281, 0.314 -> 0.306 s: none.
//   Small pages for the extended area instead of large ones: 1.05 s wall
//   at the first quartile against 0.62 s.
//   The rows of NBLOCK and EBLOCK read ahead (internal/rowsahead.h):
//   while a block's lines come from the file of a unit, its plain rows are
//   read in chunks (64 KiB doubling to 256 KiB, pread at the unit) cut
//   into pieces of 64 KiB that a worker and the program's thread parse;
//   the program's thread never waits for the worker (it parses the pieces
//   nobody took, and a piece the worker has not finished again), and
//   stores the rows in order by the line road's own steps. Release,
//   pinned to cores 2-3, main 4314e8f and this tree in turn, whole
//   process, the machine quiet (load 1.0-1.1), 12 pairs: before 0.505 s
//   wall median (best 0.49), 0.51 s CPU; after 0.47 s (best 0.41), 0.705
//   s CPU; pair by pair 0.925 (0.79-1.27); peak 127 MB both. The step
//   before (a piece the worker had in hand always parsed again) at a load
//   of 1.4-4.5, 32 pairs: medians 0.705/0.635/0.63 s before, 0.62/0.585/0.575
//   after (bests 0.61/0.50/0.50 and 0.53/0.48/0.49). This benchmark, quiet,
//   one run each: GridProgram best of 3 462 ms before, 416 ms after
//   (GridFromChars 1.65 and 1.79 GB/s in the two runs: 0.295 and 0.302
//   of it; 0.336 of the 1.65 GB/s of the run before); GridParse 238 and
//   218 ms. The CPU time grows by some 0.2 s: the second core is shared
//   with the threads that make pages present. On one core (taskset -c 2)
//   every line takes the line road: 5 pairs 0.50-0.91 s against
//   0.51-0.80 s (the machine loaded). The working file the same byte for
//   byte but the time of day in its head. Chunks of 2 MiB (a trial) were
//   slower than the line road: the bytes left the cache between the read
//   and the parse (GridParse 430 ms before, 490-740 ms), and a piece
//   waited for on the worker cost the program's thread its core (wall
//   0.69-1.38 s against 0.64-1.05 s). The whole READ at best 0.41 s is
//   within the 1/3 of the bare parse (0.45 s); its median (0.47 s) is not.
//   The next chunk read by the worker as well (a descriptor of the unit's
//   file of its own; the program's thread takes over a read not begun):
//   the kernel's copies of the input (some 10 % of the program thread's
//   samples) move to the worker. First a trial, taken back because the
//   archive's reads then fall on either thread by timing and the test that
//   failed the n-th read of a thread, as strace counts them, could not aim
//   at them; kept once that test failed a region of the archive in every
//   thread instead. Release, cores 6-7, load 3.3-5.7, 4314e8f and the trial
//   in turn, ten whole runs each: median 0.685 s wall (best 0.55), 0.73 s
//   CPU before; 0.57 s (best 0.48), 0.81 s CPU after, faster in nine pairs
//   of ten; peak 127 / 128 MB. Again, 57fc03b (the rows read ahead alone)
//   and this tree in turn, cores 6-7, load 0.9-1.8, 15 + 20 + 20 pairs:
//   medians 0.53 / 0.585 / 0.55 s wall before, 0.47 / 0.54 / 0.57 s after
//   (bests 0.42 / 0.45 / 0.45 and 0.42 / 0.45 / 0.47), CPU 0.82 / 0.92 /
//   0.825 s and 0.70 / 0.81 / 0.845 s; faster in 36 pairs of 55; peak
//   124-125 MB both. This benchmark, two runs each in turn (load 1-1.8):
//   GridProgram best of 3 413.9 and 444.1 MB/s before, 520.6 and 444.3
//   after; GridParse 340 / 318 ms and 256 / 296 ms. The bare parse swung
//   with the machine's neighbours, not with the binary: 921-974 MB/s in
//   the runs of the one, 1,497-1,800 in those of the other, and 1.8-1.9
//   GB/s for both run alone (GridFromChars 123-137 ms). Against an
//   unloaded bare parse (1.8 GB/s: the READ in 0.40 s), the READ's best
//   (0.42 s whole, 0.443 s here) is near and its median (0.47-0.57 s) is
//   not: 1/3 not reliably met.
//   The records phase, fewer instructions a record on the program's
//   thread: a run's records planned from their words as they stand (no Put
//   built for each; a temporary table's slots, which rise one by one,
//   counted and written as one run), and the records that lie in the
//   sector held copied in one loop, the written length in a register and
//   each record's 20-64 bytes in two fixed moves instead of a memcpy call.
//   Callgrind (Release, READ ANSYS of the 300 x 300 grid, 358,802 records):
//   the records phase (write_model_records with all it calls) 144.3
//   million instructions before (57fc03b), 127.2 after (x0.88);
//   put_record_run with all it calls 78.3 and 61.2 (x0.78),
//   write_single_records 33.2 and 22.4; the whole process 522.2 and
//   505.1. Perf of the 1000 x 1000 grid, three runs each in turn, the
//   program thread's samples after the parse: write_single_records 193-203
//   before, 124-138 after, memmove 65-81 and 43-49; the phase 1,233-1,381
//   and 1,159-1,308 samples (the kernel's page clearing swings by 0-165 of
//   them from run to run). Whole runs, 57fc03b and this tree in turn,
//   cores 4-5, load 1.5-3.3, 42 pairs (two sets in each order): before
//   median 0.675 s wall (best 0.46), 1.005 s CPU (best 0.68); after 0.58 s
//   (best 0.47), 0.905 s CPU (best 0.70); pair by pair 0.88 of the wall
//   and 0.87 of the CPU time, faster in 27 pairs of 42; the sets alone
//   0.86, 1.07, 0.84 and 0.83 of the wall: the gain is under the noise of
//   this machine run by run. Peak 128 MB both. This benchmark, two runs
//   each in turn (load 1.5-2.8): GridProgram best of 3 576 and 615 ms
//   before (0.405 and 0.382 of GridFromChars), 571 and 526 ms after (0.469
//   and 0.520), the bare parse at 0.88-1.04 GB/s in those runs; earlier,
//   at load 2.6-2.9, 381.5 and 451.3 MB/s before, 415.5 and 481.5 after.
//   The working file the same byte for byte but the time of day in its
//   head. Tried: the pool's pages made present 16 MB ahead instead of 4
//   (the program's thread still clears pages of its own: 192 samples
//   against 216), not kept.
//   Both together (main 86f9d26: the worker's chunk reads and the put
//   runs above) against 57fc03b, Release, cores 6-7, load 1.0-1.2, in turn:
//   whole runs, 20 pairs in each order, medians 0.46 / 0.47 s wall (bests
//   0.43 / 0.42), 0.685 / 0.70 s CPU, before 0.52 / 0.52 s (0.43 / 0.42),
//   0.815 / 0.82 s CPU; faster in 27 pairs of 40; peak 124-125 MB both.
//   This benchmark, two runs each in turn: GridProgram best of 3 500 and
//   487 ms (483 and 496 MB/s) against 525 and 431 ms, GridParse 278 and
//   238 ms against 333 and 311 ms, GridFromChars 135-139 ms (1.74-1.79
//   GB/s) in this tree's runs, 126 ms and 222 ms in the others': 0.27-0.28
//   of an unloaded bare parse, 1/3 (the READ in 0.40 s) not met. The
//   working file the same byte for byte but the time of day in its head.
//   GridProgram's runs paired with a bare parse each (the bare parse of
//   the grid timed just before each run, in the benchmark's process: the
//   separate GridFromChars runs a minute before GridProgram and may meet
//   another load: 1,633 MB/s in one run whose pairs saw 1,813), and the grid
//   put on the disk (fsync) before it is read, so that the system's
//   write-back of the fresh file does not run beside the first runs.
//   Fourteen runs of three pairs a minute apart (13a1485, cores 6-7, load
//   0.3-0.9): in the seven where the bare parse ran unloaded (1,729-1,835
//   MB/s) the READ's best was 414-597 MB/s and the ratio 0.23-0.33 (pair
//   by pair medians 0.23-0.31); in the seven where it was slowed (884-1,113
//   MB/s), 0.36-0.55, the READ's best 346-526 MB/s. The READ's best runs
//   (0.405-0.41 s) stand just short of 1/3 of an unloaded bare parse
//   (0.395-0.42 s); its medians do not reach it. Tried and not kept: the
//   element store's pages given back as the element records are put (as
//   the coordinates' are), 12 pairs, medians 0.45 / 0.46 s; the working
//   file's sectors past its end written out and their buffers taken again
//   once a file holds 128 such (the scratch file then gets 49 MB more
//   writes and 468 reads back, for 28 MB less peak).
//   The scratch files' sectors that the pool writes out made by a writer
//   thread of their own (datastore/writebehind.cpp; the READ's working file
//   is one): whole runs, 13a1485's tree and this in turn, 15 + 15 pairs,
//   medians 0.46 / 0.45 s at load 2 and 0.68 / 0.59 s at load 5,
//   bests 0.40 / 0.37 and 0.56 / 0.54 s, CPU 0.68 /
//   0.72 and 0.92 / 0.89 s; faster in 21 pairs of 30. This benchmark
//   after it, thirteen runs at load 0.6-5: in the twelve where the bare
//   parse ran unloaded (1,662-1,928 MB/s) the READ's best 474-607 MB/s
//   (0.40-0.51 s) and the ratio 0.265-0.332 (pair by pair medians
//   0.24-0.37); in the one where it was slowed (781 MB/s), 0.54. 1/3 of an
//   unloaded bare parse: reached by single pairs, not by a run's bests.
//   The same tree (6123024) on another machine, an otherwise idle 8-core
//   Xeon at 2.6 GHz, cores 6-7, ten runs: the bare parse of the grid
//   1,065-1,114 MB/s (GridFromChars 0.22 s), the READ's best 504-623 MB/s
//   (0.39-0.48 s), as fast as on the first machine; the ratio 0.48-0.57 by
//   the bests, 0.45-0.54 by the pair-by-pair medians, 0.40-0.58 pair by
//   pair, 0.29-0.36 by CPU time; peak 125 MB. The whole default run there:
//   block parser 1,651 MB/s, ReadAnsys/solid 0.68 and ReadAnsys/shell 0.46
//   of FromChars (1,107 MB/s), WriteAnsys 0.64 of ToChars. The ratio turns
//   on the bare parse's speed, which is the processor's; the READ's is
//   mostly that of clearing fresh memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "base/btree.h"
#include "bench/spawn.h"
#include "bench/toolkit.h"
#include "convert/ansys/ansys.h"
#include "convert/ansys/internal/census.h"
#include "convert/ansys/internal/parse.h"
#include "convert/ansys/internal/records.h"
#include "convert/ansys/layout.h"
#include "platform/recio.h"
#include "resultdata/batchget.h"

namespace {

using namespace brx;
using namespace brx::ansys;
using namespace brx::bench;
using Clock = std::chrono::steady_clock;

constexpr int kSide = 43;

int model_size() {
    const char* n = std::getenv("BRX_BENCH_ANSYS_N");
    return n != nullptr && *n != '\0' ? std::atoi(n) : 1000000;
}

// The number of node I: I, or with SPARSE 10 I + 7, so that no node stands
// at the position of its number and every look-up goes through the store's
// index.
int node_number(int i, bool sparse) { return sparse ? 10 * i + 7 : i; }

// The archive of N nodes, N elements of ANSYS type TYPE (three digits) and
// one SHELL181 (ET 2) on the first four nodes.
std::string make_archive(int n, const char* type, bool sparse = false) {
    std::string s;
    s.reserve(static_cast<std::size_t>(n) * 350);
    s += "ET,1,";
    s += type;
    s += "\nET,2,181\nR,1,0.01\nMP,EX,1,2.1E11\nMP,PRXY,1,0.3\nNBLOCK,6,SOLID," + std::to_string(n) + "," +
         std::to_string(n) + "\n(3i9,6e21.13e3)\n";
    char buf[256];
    for (int i = 1; i <= n; ++i) {
        const double x = i * 0.001, y = -i * 0.5, z = 1.0 / i;
        std::snprintf(buf, sizeof buf, "%9d%9d%9d%21.13E%21.13E%21.13E\n", node_number(i, sparse), 0, 0, x, y, z);
        s += buf;
    }
    s += "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID," + std::to_string(n + 1) + "," + std::to_string(n + 1) +
         "\n(19i10)\n";
    for (int e = 1; e <= n; ++e) {
        std::snprintf(buf, sizeof buf, "%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d", 1, 1, 1, 1, 0, 0, 0, 0, 8, 0, e);
        s += buf;
        for (int k = 0; k < 8; ++k) {
            std::snprintf(buf, sizeof buf, "%10d", node_number((e + k) % n + 1, sparse));
            s += buf;
        }
        s += '\n';
    }
    std::snprintf(buf, sizeof buf, "%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d\n", 1, 2, 1, 1, 0, 0,
                  0, 0, 4, 0, n + 1, node_number(1, sparse), node_number(2, sparse), node_number(3, sparse),
                  node_number(4, sparse));
    s += buf;
    s += "        -1\nFINISH\n";
    return s;
}

// The archive text of N (both element types give the same bytes but for
// the type number) and its files in a scratch folder.
struct Archive {
    int n = 0;
    std::string text;
    Scratch dir;
    std::string solid, shell;
};
Archive& archive(int n) {
    static std::map<int, Archive> made;
    Archive& a = made[n];
    if (a.n != n) {
        a.n = n;
        a.text = make_archive(n, "185");
        a.solid = a.dir.file("solid.cdb");
        a.shell = a.dir.file("shell.cdb");
        std::ofstream(a.solid, std::ios::binary) << a.text;
        std::string shell = a.text;
        shell.replace(5, 3, "281");
        std::ofstream(a.shell, std::ios::binary) << shell;
    }
    return a;
}

// The shell archive of N with sparse node numbers (node_number), in its
// own scratch folder.
Archive& sparse_archive(int n) {
    static std::map<int, Archive> made;
    Archive& a = made[n];
    if (a.n != n) {
        a.n = n;
        a.text = make_archive(n, "281", true);
        a.shell = a.dir.file("sparse.cdb");
        std::ofstream(a.shell, std::ios::binary) << a.text;
    }
    return a;
}

std::vector<std::string_view> rows_of(const std::string& text) {
    std::vector<std::string_view> rows;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t e = text.find('\n', pos);
        if (e == std::string::npos) e = text.size();
        const std::string_view l(text.data() + pos, e - pos);
        if (!l.empty() && (l[0] == ' ' || (l[0] >= '0' && l[0] <= '9'))) rows.push_back(l);
        pos = e + 1;
    }
    return rows;
}

// ---- Peak memory and the best figures of the run ------------------------------

// The resident high-water mark set back to the present size.
void reset_peak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}
// A memory figure of /proc/self/status in MB ("VmHWM" the peak, "VmRSS"
// the present size).
double status_mb(const char* key) {
    long kb = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
                kb = std::atol(line + n + 1);
                break;
            }
        std::fclose(f);
    }
    return static_cast<double>(kb) / 1024.0;
}
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Figure {
    double mbps = 0;      // over the wall-clock time
    double cpu_mbps = 0;  // over the process's CPU time
    double grown = 0;     // MB the resident size rose above its size before the run
    double seconds = 0;   // the shortest run
    double peak = 0;      // MB, the peak resident size
};
std::map<std::string, Figure>& figures() {
    static std::map<std::string, Figure> f;
    return f;
}

// Times one run of WORK after PREPARE (not timed): the figure of NAME keeps
// the best MB/s over BYTES and the largest growth of the resident size.
template <class F, class P = void (*)()>
void timed(
    benchmark::State& state, const std::string& name, std::size_t bytes, F&& work, P&& prepare = [] {}) {
    double best = 0, best_cpu = 0, grown = 0;
    for (auto _ : state) {
        prepare();
        reset_peak();
        const double before = status_mb("VmRSS");
        const double c0 = cpu_seconds();
        const auto t0 = Clock::now();
        work();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        const double c = cpu_seconds() - c0;
        state.SetIterationTime(s);
        best = std::max(best, static_cast<double>(bytes) / 1.0e6 / s);
        best_cpu = std::max(best_cpu, static_cast<double>(bytes) / 1.0e6 / std::max(c, 1e-9));
        grown = std::max(grown, status_mb("VmHWM") - before);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["peak_MB"] = status_mb("VmHWM");
    state.counters["grown_MB"] = grown;
    state.counters["cpu_MBps"] = best_cpu;
    Figure& f = figures()[name + "/" + std::to_string(state.range(0))];
    f.mbps = std::max(f.mbps, best);
    f.cpu_mbps = std::max(f.cpu_mbps, best_cpu);
    f.grown = std::max(f.grown, grown);
    f.peak = std::max(f.peak, status_mb("VmHWM"));
    if (f.mbps > 0) f.seconds = static_cast<double>(bytes) / 1.0e6 / f.mbps;
}

// ---- READ ---------------------------------------------------------------------

// The bare parse of one block row: FIELDS fixed fields, a node row's
// integers 9 wide and its coordinates 21, an element row's integers 10.
double bare_row_sum(std::string_view r, int fields, bool node) {
    double sum = 0;
    std::size_t col = 0;
    for (int k = 0; k < fields && col < r.size(); ++k) {
        const std::size_t w = node ? (k < 3 ? 9 : 21) : 10;
        const char* b = r.data() + col;
        const char* e = r.data() + std::min(r.size(), col + w);
        while (b < e && *b == ' ') ++b;
        if (node && k >= 3) {
            double v = 0;
            std::from_chars(b, e, v);
            sum += v;
        } else {
            int v = 0;
            std::from_chars(b, e, v);
            sum += v;
        }
        col += w;
    }
    return sum;
}

void BlockParser(benchmark::State& state) {
    const Archive& a = archive(static_cast<int>(state.range(0)));
    const auto rows = rows_of(a.text);
    LineFormat nodes, elems;
    if (!parse_format("(3i9,6e21.13e3)", nodes) || !parse_format("(19i10)", elems)) state.SkipWithError("format");
    FixedRow row;
    std::size_t bytes = 0;
    for (std::string_view r : rows) bytes += r.size() + 1;
    timed(state, "BlockParser", bytes, [&] {
        int bad = 0;
        for (std::string_view r : rows) {
            const LineFormat& f = r.size() > 100 ? elems : nodes;  // a node row has 90 columns
            if (read_fixed(r, f, row, bad) != kRowRead && r.size() > 10) state.SkipWithError("row");
        }
        benchmark::DoNotOptimize(row);
    });
}

void FromChars(benchmark::State& state) {
    const Archive& a = archive(static_cast<int>(state.range(0)));
    const auto rows = rows_of(a.text);
    double sum = 0;
    timed(state, "FromChars", a.text.size(), [&] {
        for (std::string_view r : rows) {
            const bool node = r.size() < 160;
            sum += bare_row_sum(r, node ? 9 : 19, node);
        }
        benchmark::DoNotOptimize(sum);
    });
}

// The parse of archive A into a fresh model store, timed as NAME.
void parse_into_store(benchmark::State& state, const char* name, const Archive& a) {
    timed(state, name, a.text.size(), [&] {
        ModelStore store;
        AnsysState st;
        TextLines src(a.text);
        if (parse_file(src, store, st) != kParsed || st.read_errors != 0) state.SkipWithError("parse");
        benchmark::DoNotOptimize(store.nodes.size());
    });
}

void ParseFile(benchmark::State& state) {
    parse_into_store(state, "ParseFile", archive(static_cast<int>(state.range(0))));
}

// The parse of the sparse archive: every node put and every element's
// nodes marked through the node store's index.
void ParseSparse(benchmark::State& state) {
    parse_into_store(state, "ParseSparse", sparse_archive(static_cast<int>(state.range(0))));
}

// The node store's index under the look-ups of a READ of the sparse archive:
// N nodes entered (none at the position of its number), then every
// element's eight nodes marked and every node looked up once more for its
// records, in the archive's order. INDEX 0 is the store's std::unordered_map,
// 1 the integer-key B-tree (one key word, one data word, each key once).
void NodeIndex(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool tree = state.range(1) != 0;
    const std::size_t bytes = sparse_archive(n).text.size();
    long long sum = 0;
    const auto lookups = [&](auto&& find) {
        for (int e = 1; e <= n; ++e)
            for (int k = 0; k < 8; ++k) sum += find(node_number((e + k) % n + 1, true));
        for (int i = 1; i <= n; ++i) sum += find(node_number(i, true));
    };
    if (tree) {
        timed(state, "NodeIndex/btree", bytes, [&] {
            BTreeBase base;
            if (BTRNEW(base, 1, 1, true, 0) != 0) state.SkipWithError("BTRNEW");
            for (int i = 1; i <= n; ++i) {
                const std::array<int, 1> key{node_number(i, true)}, data{i - 1};
                if (BTRINS(base, key, data) != kBtreeInserted) state.SkipWithError("BTRINS");
            }
            lookups([&](int number) {
                const std::array<int, 1> key{number};
                std::array<int, 1> data{-1};
                int sub = 0;
                bool found = false;
                BTRGET(base, key, sub, data, found);
                return found ? data[0] : -1;
            });
            BTRFRE(base);
        });
    } else {
        timed(state, "NodeIndex/map", bytes, [&] {
            std::unordered_map<int, int> index;
            for (int i = 1; i <= n; ++i) index.try_emplace(node_number(i, true), i - 1);
            lookups([&](int number) {
                const auto it = index.find(number);
                return it == index.end() ? -1 : it->second;
            });
        });
    }
    benchmark::DoNotOptimize(sum);
}

// A fresh working file W.KIN in the archive's folder, selected, and FILE
// open on the input unit.
void prepare_read(const Archive& a, const std::string& file) {
    open_kin(a.dir.dir);
    select(kKin, "KULMEX", kKin, "KULMEX");
    open_unit(kIn, file, false, true);
    reset_ansys();
}
void read_archive() {
    if (ANRFEM(kIn, 1) != 0) std::abort();
    (void)recio::close(kIn);
}

void ReadAnsys(benchmark::State& state) {
    const Archive& a = archive(static_cast<int>(state.range(0)));
    start_toolkit(a.dir.dir, {4096, 10000000});
    const bool shell = state.range(1) != 0;
    state.SetLabel(shell ? "shell" : "solid");
    timed(state, shell ? "ReadAnsys/shell" : "ReadAnsys/solid", a.text.size(), read_archive,
          [&] { prepare_read(a, shell ? a.shell : a.solid); });
}

// ReadAnsys/shell of the sparse archive.
void ReadSparse(benchmark::State& state) {
    const Archive& a = sparse_archive(static_cast<int>(state.range(0)));
    start_toolkit(a.dir.dir, {4096, 10000000});
    timed(state, "ReadAnsys/sparse", a.text.size(), read_archive, [&] { prepare_read(a, a.shell); });
}

// The records READ ANSYS puts for the shell model, put straight into a fresh
// working file with PRES73 (and the pointer tables saved, as the READ ends):
// the part of ReadAnsys/shell that is the working file's put path, measured
// over the same archive bytes.
void PutRecords(benchmark::State& state) {
    const Archive& a = archive(static_cast<int>(state.range(0)));
    start_toolkit(a.dir.dir, {4096, 10000000});
    const int n = a.n;
    timed(
        state, "PutRecords", a.text.size(),
        [&] {
            std::vector<float> w;
            const auto put = [&](const char* name) {
                int maxnw = static_cast<int>(w.size()), ierr = 0;
                PRES73(name, static_cast<int>(w.size()), w, maxnw, ierr);
                if (ierr != 0 && ierr != 7305) std::abort();
            };
            w = {5, 1, 1, 0, 0};
            put("IDENT");
            for (int i = 1; i <= n; ++i) {
                w = {5, static_cast<float>(i), static_cast<float>(i), 6, 123456};
                put("GNODE");
                w = {5, static_cast<float>(i), static_cast<float>(i) * 0.001f, static_cast<float>(-i) * 0.5f,
                     1.0f / static_cast<float>(i)};
                put("GCOORD");
            }
            for (int e = 1; e <= n; ++e) {
                w.assign(13, 0.0f);
                w[0] = 13;
                w[1] = w[2] = static_cast<float>(e);
                w[3] = 28;
                for (int k = 0; k < 8; ++k) w[5 + static_cast<std::size_t>(k)] = static_cast<float>((e + k) % n + 1);
                put("GELMNT1");
                if (e == 1) {
                    w = {3, 1, 0.01f};
                    put("GELTH");
                }
                w = {13, static_cast<float>(e), 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
                put("GELREF1");
            }
            (void)PSEL73(1);
        },
        [&] {
            open_kin(a.dir.dir);
            select(kKin, "KULMEX", kKin, "KULMEX");
        });
}

// ---- READ ANSYS of a grid of shells, the program as a user runs it ------------

// The side of the grid: BRX_BENCH_ANSYS_GRID, else the square root of the
// model size (1000 for the default: a million nodes).
int grid_side() {
    const char* v = std::getenv("BRX_BENCH_ANSYS_GRID");
    if (v != nullptr && *v != '\0') return std::max(3, std::atoi(v));
    int side = 3;
    while (static_cast<long>(side + 1) * (side + 1) <= model_size()) ++side;
    return side;
}

// SIDE x SIDE nodes 0.1 apart in an NBLOCK of (3i9,6e21.13e3) rows with
// three coordinates, and the (SIDE - 1)^2 SHELL181 quadrilaterals between
// them in an EBLOCK of (19i10) rows of four nodes: at SIDE = 1000 a file
// of 241.7 MB, 1,000,000 nodes and 998,001 elements.
struct GridArchive {
    int side = 0;
    std::string text;
    Scratch dir;
    std::string file;
};
GridArchive& grid_archive(int side) {
    static std::map<int, GridArchive> made;
    GridArchive& g = made[side];
    if (g.side == side) return g;
    g.side = side;
    const long n = static_cast<long>(side) * side, ne = static_cast<long>(side - 1) * (side - 1);
    std::string& s = g.text;
    s.reserve(static_cast<std::size_t>(n) * 91 + static_cast<std::size_t>(ne) * 151 + 256);
    s += "/PREP7\nET,1,181\nR,1,0.01\nMP,EX,1,2.1E11\nMP,PRXY,1,0.3\nNBLOCK,6,SOLID," + std::to_string(n) + "," +
         std::to_string(n) + "\n(3i9,6e21.13e3)\n";
    char buf[256];
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const int len = std::snprintf(buf, sizeof buf, "%9ld%9d%9d%21.13E%21.13E%21.13E\n",
                                          static_cast<long>(j) * side + i + 1, 0, 0, i * 0.1, j * 0.1, 0.0);
            s.append(buf, static_cast<std::size_t>(len));
        }
    s += "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID," + std::to_string(ne) + "," + std::to_string(ne) + "\n(19i10)\n";
    long e = 0;
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            const long a = static_cast<long>(j) * side + i + 1;
            const int len = std::snprintf(buf, sizeof buf, "%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10ld%10ld%10ld%10ld%10ld\n",
                                          1, 1, 1, 1, 0, 0, 0, 0, 4, 0, ++e, a, a + 1, a + 1 + side, a + side);
            s.append(buf, static_cast<std::size_t>(len));
        }
    s += "        -1\nFINISH\n";
    g.file = g.dir.file("grid.cdb");
    std::ofstream(g.file, std::ios::binary) << s;
    // On the disk before it is read: an archive as a user has it, not one
    // whose pages the system is still writing back while the runs read it.
    if (const int fd = ::open(g.file.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        static_cast<void>(::fsync(fd));
        ::close(fd);
    }
    std::ofstream(g.dir.file("grid.JNL")) << " READ ANSYS ' ' grid 0 1\n";
    return g;
}

// The bare parse of the grid's numbers: std::from_chars over every field of
// its node and element rows, cut at their columns.
// The bare parse of the grid's rows: the sum of their numbers.
double grid_bare_sum(const std::vector<std::string_view>& rows) {
    double sum = 0;
    for (std::string_view r : rows) {
        const bool node = r.size() < 100;
        sum += bare_row_sum(r, node ? 6 : 15, node);
    }
    return sum;
}

void GridFromChars(benchmark::State& state) {
    const GridArchive& g = grid_archive(static_cast<int>(state.range(0)));
    const auto rows = rows_of(g.text);
    timed(state, "GridFromChars", g.text.size(), [&] { benchmark::DoNotOptimize(grid_bare_sum(rows)); });
}

// GridProgram's runs each paired with a bare parse of the grid just before
// it: the machine's load sways both alike, where the bests of two
// benchmarks run a minute apart may have met different loads.
struct GridPairs {
    double bare_best = 0;              // MB/s, the best bare parse of the pairs
    std::vector<double> ratios;        // each run's MB/s over its own bare parse's
};
GridPairs& grid_pairs() {
    static GridPairs p;
    return p;
}

// The parse of the grid into a fresh model store, its lines read from the
// file through a unit as READ ANSYS reads them (UnitLines): the parse phase
// of GridProgram on the program's thread, without the records.
void GridParse(benchmark::State& state) {
    const GridArchive& g = grid_archive(static_cast<int>(state.range(0)));
    constexpr int kUnit = 71;
    timed(state, "GridParse", g.text.size(), [&] {
        recio::OpenSpec spec;
        spec.file = g.file;
        spec.status = recio::OpenStatus::Old;
        spec.action = recio::Action::Read;
        if (recio::open(kUnit, spec) != 0) {
            state.SkipWithError("the grid cannot be opened");
            return;
        }
        ModelStore store;
        AnsysState st;
        UnitLines src(kUnit);
        if (parse_file(src, store, st) != kParsed || st.read_errors != 0) state.SkipWithError("parse");
        benchmark::DoNotOptimize(store.nodes.size());
        (void)recio::close(kUnit);
    });
}

// READ ANSYS of the grid by the program binary in batch (a scratch working
// file, as a READ without OPEN makes), the whole process from its start to
// its exit: wall and CPU time, and its peak resident size (the operating
// system's accounting of the finished child).
void GridProgram(benchmark::State& state) {
    const GridArchive& g = grid_archive(static_cast<int>(state.range(0)));
    const std::string run = "cd '" + g.dir.dir.string() + "' && rm -f jgrid.JNL && exec '" +
                            program_binary().string() + "' /NAME=jgrid /FORCED-EXIT /COMMAND=grid > grid.txt 2>&1";
    double best = 0, best_cpu = 0, peak = 0;
    const auto rows = rows_of(g.text);
    const double mb = static_cast<double>(g.text.size()) / 1.0e6;
    GridPairs& pairs = grid_pairs();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(grid_bare_sum(rows));
        const double bare = mb / std::chrono::duration<double>(Clock::now() - t0).count();
        pairs.bare_best = std::max(pairs.bare_best, bare);
        const SpawnedRun r = spawner().run(run);
        if (r.status != 0) {
            state.SkipWithError("the program's READ ANSYS failed: see grid.txt");
            return;
        }
        state.SetIterationTime(r.seconds);
        pairs.ratios.push_back(mb / r.seconds / bare);
        best = std::max(best, mb / r.seconds);
        best_cpu = std::max(best_cpu, mb / std::max(r.cpu_seconds, 1e-9));
        peak = std::max(peak, static_cast<double>(r.maxrss_kb) / 1024.0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(g.text.size()) * state.iterations());
    state.counters["cpu_MBps"] = best_cpu;
    state.counters["peak_MB"] = peak;
    Figure& f = figures()["GridProgram/" + std::to_string(state.range(0))];
    f.mbps = std::max(f.mbps, best);
    f.cpu_mbps = std::max(f.cpu_mbps, best_cpu);
    f.peak = std::max(f.peak, peak);
}

// ---- WRITE --------------------------------------------------------------------

// The rows WRITE ANSYS writes for the archive's model: node rows of 3i9 and
// six reals of 13 decimals in 21 columns, element rows of 19i10.
template <class Put>
void model_rows(int n, Put&& put) {
    for (int i = 1; i <= n; ++i) put(i, std::array<double, 6>{i * 0.001, -i * 0.5, 1.0 / i, 0.0, 0.0, 0.0});
}

// The column widths WRITE ANSYS takes for a model numbered up to N.
int node_width(int n) { return std::max(8, static_cast<int>(std::to_string(n).size()) + 1); }
int element_width(int n) { return std::max(7, static_cast<int>(std::to_string(n).size()) + 1); }

void ToChars(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t wn = static_cast<std::size_t>(node_width(n)), we = static_cast<std::size_t>(element_width(n));
    std::string out;
    out.reserve(static_cast<std::size_t>(n) * 320);
    const auto right = [&](const char* b, const char* e, std::size_t w) {
        const std::size_t len = static_cast<std::size_t>(e - b);
        if (len < w) out.append(w - len, ' ');
        out.append(b, e);
    };
    const auto once = [&] {
        out.clear();
        char buf[64];
        model_rows(n, [&](int i, const std::array<double, 6>& x) {
            for (int v : {i, 0, 0}) right(buf, std::to_chars(buf, buf + 64, v).ptr, wn);
            for (double v : x) right(buf, std::to_chars(buf, buf + 64, v, std::chars_format::scientific, 13).ptr, 21);
            out += '\n';
        });
        for (int e = 1; e <= n; ++e) {
            for (int v : {1, 1, 1, 1, 0, 0, 0, 0, 8, 0, e}) right(buf, std::to_chars(buf, buf + 64, v).ptr, we);
            for (int k = 0; k < 8; ++k) right(buf, std::to_chars(buf, buf + 64, (e + k) % n + 1).ptr, we);
            out += '\n';
        }
        benchmark::DoNotOptimize(out.data());
    };
    once();
    timed(state, "ToChars", out.size(), once);
}

void WriteRows(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int wn = node_width(n), we = element_width(n);
    std::string out;
    out.reserve(static_cast<std::size_t>(n) * 320);
    const auto once = [&] {
        out.clear();
        char buf[256];
        model_rows(n, [&](int i, const std::array<double, 6>& x) {
            const int len = std::snprintf(buf, sizeof buf, "%*d%*d%*d%21.13E%21.13E%21.13E%21.13E%21.13E%21.13E\n", wn,
                                          i, wn, 0, wn, 0, x[0], x[1], x[2], x[3], x[4], x[5]);
            out.append(buf, static_cast<std::size_t>(len));
        });
        for (int e = 1; e <= n; ++e) {
            for (int v : {1, 1, 1, 1, 0, 0, 0, 0, 8, 0, e}) {
                const int len = std::snprintf(buf, sizeof buf, "%*d", we, v);
                out.append(buf, static_cast<std::size_t>(len));
            }
            for (int k = 0; k < 8; ++k) {
                const int len = std::snprintf(buf, sizeof buf, "%*d", we, (e + k) % n + 1);
                out.append(buf, static_cast<std::size_t>(len));
            }
            out += '\n';
        }
        benchmark::DoNotOptimize(out.data());
    };
    once();
    timed(state, "WriteRows", out.size(), once);
}

void WriteAnsys(benchmark::State& state) {
    const Archive& a = archive(static_cast<int>(state.range(0)));
    start_toolkit(a.dir.dir, {4096, 10000000});
    prepare_read(a, a.shell);
    read_archive();
    const std::string out = a.dir.file("out.cdb");
    const auto prepare = [&] {
        select(kKin, "KULMEX", kKin, "KULMEX");
        int ref = 0, ierr = 0;
        CSEL73(ref, ierr);
        open_unit(kOut, out, true, true);
        reset_ansys();
    };
    const auto once = [&] {
        if (ANPFEM(kOut, kSide) != 0) std::abort();
        if (recio::close(kOut) != 0) std::abort();
    };
    prepare();
    once();
    timed(state, "WriteAnsys", std::filesystem::file_size(out), once, prepare);
}

// The records WRITE ANSYS gets from the working file of the shell model,
// got straight with GRES73 in its order (the elements with one thickness
// record, then the nodes): the part of WriteAnsys that is the working
// file's get path.
void GetRecords(benchmark::State& state) {
    const Archive& a = archive(static_cast<int>(state.range(0)));
    start_toolkit(a.dir.dir, {4096, 10000000});
    prepare_read(a, a.shell);
    read_archive();
    const int n = a.n;
    std::vector<float> w(1025);
    const auto got = [&](const char* name, int ref) {
        int nw = 0, ierr = 0;
        const std::array<int, 1> r = {ref};
        GRES73(name, nw, r, 1, w, 1025, ierr);
        if (ierr != 0) std::abort();
    };
    timed(
        state, "GetRecords", a.text.size(),
        [&] {
            for (int e = 1; e <= n; ++e) {
                got("GELMNT1", e);
                got("GELREF1", e);
                if (e == 1) got("GELTH", 1);
            }
            for (int i = 1; i <= n; ++i) {
                got("GNODE", i);
                got("GCOORD", i);
            }
            benchmark::DoNotOptimize(w.data());
        },
        [&] {
            select(kKin, "KULMEX", kKin, "KULMEX");
            int ref = 0, ierr = 0;
            CSEL73(ref, ierr);
        });
}

// The same records got in runs (get_record_run, as WriteAnsys gets them
// now): the run path alone.
void GetRuns(benchmark::State& state) {
    const Archive& a = archive(static_cast<int>(state.range(0)));
    start_toolkit(a.dir.dir, {4096, 10000000});
    prepare_read(a, a.shell);
    read_archive();
    const int n = a.n;
    std::vector<float> w(1025);
    float sum = 0;
    const auto got = [&](RecordRun& run, const char* name, int ref) {
        if (!run.holds(ref)) get_record_run(name, ref, std::min(kRecordRunMost, n - ref + 1), 1025, run);
        if (!run.was_got(ref)) std::abort();
        sum += run.record(ref)[1];
    };
    timed(
        state, "GetRuns", a.text.size(),
        [&] {
            RecordRun one, two;
            for (int e = 1; e <= n; ++e) {
                got(one, "GELMNT1", e);
                got(two, "GELREF1", e);
                if (e == 1) {
                    RecordRun th;
                    get_record_run("GELTH", 1, 1, 1025, th);
                }
            }
            one = two = RecordRun{};
            for (int i = 1; i <= n; ++i) {
                got(one, "GNODE", i);
                got(two, "GCOORD", i);
            }
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            select(kKin, "KULMEX", kKin, "KULMEX");
            int ref = 0, ierr = 0;
            CSEL73(ref, ierr);
        });
}

void CensusOfWrite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto once = [&] {
        ansys::WriteCensus c;
        for (int t = 1; t <= 8; ++t) c.element_type(t, kWriterTypes[static_cast<std::size_t>(t - 1)]);
        c.real_set(1);
        c.material(1);
        for (int i = 1; i <= n; ++i) c.node(i);
        std::array<int, 8> nodes{};
        for (int e = 1; e <= n; ++e) {
            for (int k = 0; k < 8; ++k) nodes[static_cast<std::size_t>(k)] = (e + k) % n + 1;
            c.element(e, 1, 4, 1, 0, nodes);
        }
        const OutputCensus o = c.settle();
        benchmark::DoNotOptimize(o.figures().data());
    };
    timed(state, "WriteCensus", static_cast<std::size_t>(n) * 320, once);
}

void args(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(false);
}

// ---- The targets ----------------------------------------------------------------

void report_targets() {
    const std::string n = std::to_string(model_size());
    const auto get = [&](const char* name) { return figures()[std::string(name) + "/" + n]; };
    std::printf("\nTargets (N = %s, best of the repetitions in this run; wall clock, and CPU time in brackets):\n",
                n.c_str());
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    const auto line = [](const std::string& what, double value, double cpu, double target) {
        std::printf("  %-30s %9.3f (%9.3f)  target >= %7.3f  %s\n", what.c_str(), value, cpu, target,
                    value >= target ? "MET"
                    : cpu >= target ? "MET on CPU time"
                                    : "NOT MET");
    };
    const Figure parser = get("BlockParser"), fc = get("FromChars"), tc = get("ToChars");
    line("block parser MB/s", parser.mbps, parser.cpu_mbps, 780.0);
    for (const char* kind : {"ReadAnsys/solid", "ReadAnsys/shell"}) {
        const Figure r = get(kind);
        line(std::string(kind) + " / FromChars", ratio(r.mbps, fc.mbps), ratio(r.cpu_mbps, fc.cpu_mbps), 1.0 / 3.0);
        std::printf("      %s %.1f (%.1f) MB/s, FromChars %.1f (%.1f) MB/s, memory grown %.0f MB\n", kind, r.mbps,
                    r.cpu_mbps, fc.mbps, fc.cpu_mbps, r.grown);
    }
    const Figure solid = get("ReadAnsys/solid"), shell = get("ReadAnsys/shell"), put = get("PutRecords");
    const double bytes = static_cast<double>(archive(model_size()).text.size()) / 1.0e6;
    const auto secs = [&](double mbps) { return mbps > 0 ? bytes / mbps : 0.0; };
    std::printf(
        "      ReadAnsys/shell %.2f s = parse and numbering (ReadAnsys/solid) %.2f s + records %.2f s,\n"
        "      of which the bare put path (PutRecords) %.2f s\n",
        secs(shell.mbps), secs(solid.mbps), secs(shell.mbps) - secs(solid.mbps), secs(put.mbps));
    const Figure w = get("WriteAnsys");
    line("WriteAnsys / ToChars", ratio(w.mbps, tc.mbps), ratio(w.cpu_mbps, tc.cpu_mbps), 1.0 / 3.0);
    std::printf("      WriteAnsys %.1f (%.1f) MB/s, ToChars %.1f (%.1f) MB/s, memory grown %.0f MB\n", w.mbps,
                w.cpu_mbps, tc.mbps, tc.cpu_mbps, w.grown);
    std::printf(
        "      WriteAnsys %.2f s; the bare get path one record at a time (GetRecords) %.2f s, in runs (GetRuns) %.2f s;"
        " ToChars %.2f s\n",
        w.seconds, get("GetRecords").seconds, get("GetRuns").seconds, tc.seconds);
    std::printf("      WriteAnsys peak %.0f MB\n", w.peak);
    const Figure wc = get("WriteCensus");
    const double share = ratio(wc.seconds, w.seconds);
    std::printf("  %-30s %9.3f              target <= %7.3f  %s\n", "WriteCensus / WriteAnsys", share, 0.1,
                share <= 0.1 ? "MET" : "NOT MET");
    std::printf("      the census of WriteAnsys's lines alone %.3f s, memory grown %.0f MB\n", wc.seconds, wc.grown);
    const std::string side = std::to_string(grid_side());
    const Figure gp = figures()["GridProgram/" + side], gf = figures()["GridFromChars/" + side];
    line("READ ANSYS grid / FromChars", ratio(gp.mbps, gf.mbps), ratio(gp.cpu_mbps, gf.cpu_mbps), 1.0 / 3.0);
    std::printf("      the program's READ ANSYS of the %s x %s grid of SHELL181 (%.1f MB): %.1f (%.1f) MB/s,\n"
                "      its bare parse (GridFromChars) %.1f (%.1f) MB/s; the program's peak %.0f MB (target < 150 MB)\n",
                side.c_str(), side.c_str(), static_cast<double>(grid_archive(grid_side()).text.size()) / 1.0e6, gp.mbps,
                gp.cpu_mbps, gf.mbps, gf.cpu_mbps, gp.peak);
    if (GridPairs pairs = grid_pairs(); !pairs.ratios.empty()) {
        std::sort(pairs.ratios.begin(), pairs.ratios.end());
        const double median = pairs.ratios[pairs.ratios.size() / 2];
        line("READ ANSYS grid / its paired bare parse", ratio(gp.mbps, pairs.bare_best),
             ratio(gp.cpu_mbps, pairs.bare_best), 1.0 / 3.0);
        std::printf("      %zu runs, each just after a bare parse of the grid: best run %.1f MB/s, best bare parse"
                    " %.1f MB/s; run by run %.3f (median), %.3f to %.3f\n",
                    pairs.ratios.size(), gp.mbps, pairs.bare_best, median, pairs.ratios.front(),
                    pairs.ratios.back());
    }
    const Figure gparse = figures()["GridParse/" + side];
    std::printf(
        "      GridParse (the grid's parse phase: its lines through a unit into the model store) %.3f s,"
        " %.1f (%.1f) MB/s\n",
        gparse.seconds, gparse.mbps, gparse.cpu_mbps);
    const Figure p = get("ParseFile");
    std::printf("      ParseFile (parse into the model store alone) %.1f (%.1f) MB/s, memory grown %.0f MB\n", p.mbps,
                p.cpu_mbps, p.grown);
    const Figure ps = get("ParseSparse"), rs = get("ReadAnsys/sparse");
    std::printf(
        "      sparse node numbers: ParseSparse %.2f s %.1f (%.1f) MB/s, grown %.0f MB;"
        " ReadAnsys/sparse %.2f s %.1f (%.1f) MB/s, grown %.0f MB\n",
        ps.seconds, ps.mbps, ps.cpu_mbps, ps.grown, rs.seconds, rs.mbps, rs.cpu_mbps, rs.grown);
    const Figure im = get("NodeIndex/map"), ib = get("NodeIndex/btree");
    std::printf(
        "      node index under those look-ups: std::unordered_map %.3f s, B-tree %.3f s"
        " (ReadAnsys/sparse with the B-tree: about %.2f s)\n",
        im.seconds, ib.seconds, rs.seconds - im.seconds + ib.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    spawner().start();
    const int n = model_size();
    const std::vector<long> sizes = n > 100000 ? std::vector<long>{100000, n} : std::vector<long>{n};
    for (long s : sizes) {
        args(benchmark::RegisterBenchmark("BlockParser", BlockParser)->Arg(s));
        args(benchmark::RegisterBenchmark("FromChars", FromChars)->Arg(s));
        args(benchmark::RegisterBenchmark("ParseFile", ParseFile)->Arg(s));
        args(benchmark::RegisterBenchmark("ReadAnsys", ReadAnsys)->Args({s, 0}));
        args(benchmark::RegisterBenchmark("ReadAnsys", ReadAnsys)->Args({s, 1}));
        args(benchmark::RegisterBenchmark("ParseSparse", ParseSparse)->Arg(s));
        args(benchmark::RegisterBenchmark("ReadSparse", ReadSparse)->Arg(s));
        args(benchmark::RegisterBenchmark("NodeIndex", NodeIndex)->Args({s, 0}));
        args(benchmark::RegisterBenchmark("NodeIndex", NodeIndex)->Args({s, 1}));
        args(benchmark::RegisterBenchmark("PutRecords", PutRecords)->Arg(s));
        args(benchmark::RegisterBenchmark("ToChars", ToChars)->Arg(s));
        args(benchmark::RegisterBenchmark("WriteRows", WriteRows)->Arg(s));
        args(benchmark::RegisterBenchmark("WriteAnsys", WriteAnsys)->Arg(s));
        args(benchmark::RegisterBenchmark("WriteCensus", CensusOfWrite)->Arg(s));
        args(benchmark::RegisterBenchmark("GetRecords", GetRecords)->Arg(s));
        args(benchmark::RegisterBenchmark("GetRuns", GetRuns)->Arg(s));
    }
    const int side = grid_side();
    args(benchmark::RegisterBenchmark("GridFromChars", GridFromChars)->Arg(side));
    args(benchmark::RegisterBenchmark("GridParse", GridParse)->Arg(side));
    args(benchmark::RegisterBenchmark("GridProgram", GridProgram)->Arg(side));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report_targets();
    return 0;
}
