// Paged direct-access files on unit numbers: a binary file of fixed-size
// pages opened through the byte-level file layer, beside the ordinary
// sequential files of the record I/O layer. The graphics package opens its
// files through FILOPN and closes paged units through the same table.
//
// PagedUnitTable, per unit 0..99: the file layer's handle (not open while
// below 1; -1 after a failed open or a close) and the page size in 4-byte
// words.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "datastore/word.h"

namespace brx::app {

inline constexpr int kPagedUnits = 100;

struct PagedUnit {
    Word handle = 0;
    int page_words = 0;
};
using PagedUnitTable = std::array<PagedUnit, kPagedUnits>;

PagedUnitTable& paged_units();
// Close every paged unit still open and clear the table (tests, program end).
void reset_paged_units();

// Open NAME on LUN. FORM 1 formatted sequential, 3 paged direct access,
// other values unformatted sequential; STATUS 1 NEW, 2 OLD, 3 APPEND,
// 4 READ, 5 SCRATCH, other UNKNOWN; RECL the page length in 4-byte words.
// A paged NEW open first keeps an existing file as NAME + ".bak". IERR 0, the
// sequential open's I/O status, or the file layer's negative status.
void FILOPN(std::string_view name, int nchar, int arg3, int arg4, int lun, int form, int status, int recl,
            int& ierr);
// Move NWORDS 4-byte words of page PAGE (from 1) of paged unit LUN: MODE 0
// reads into BUF, other values write BUF. A failed transfer is reported on
// the data store's print unit and ends the program with exit code 1, the
// program's one code for a stop on error (the negative status is in the
// report).
void RANDIO(std::span<std::int32_t> buf, int page, int nwords, int mode, int lun);
// Close the paged unit LUN when it is open (the graphics package's close);
// its handle becomes -1.
void close_paged_unit(int lun);

}  // namespace brx::app
