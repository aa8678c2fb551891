// The toolkit's helpers over lists and records: sorting and searching of
// integer lists held in work arrays (CD-arrays) of the data store, the
// readers of the result definition records and the combined result of a
// result combination, the packing of duplicate result definitions, the layer
// selection, and lookups in the model of the selected superelement.
//
// Work arrays are addressed by their number (1..99) and hold 4-byte integer
// words at positions 1, 2, 3 ...; a list of N entries occupies positions 1 to
// N. Records are 32-bit real words; integers among them are read rounded to
// the nearest integer.
//
// What holds:
//  - a failure of the data store while a work array is read or written ends
//    the routine with the data store's error status, reported as its Part
//    states; nothing is read beyond a list's N entries;
//  - a record from the file is not trusted: counts it holds are checked
//    against the record's length and the caller's arrays, and a status says
//    so, instead of reading or writing beyond either;
//  - no routine here stops the program for a condition of the data.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "base/fixed_text.h"

namespace brx {

// ---- Work-array sorting and searching ------------------------------------------------

// Sort KEYS(1..N) ascending, carrying COMP(1..N) along (stable radix sort,
// base 16). WKEYS and WCOMP: work arrays of at least N words. ISTAT 0, -1 a
// negative key (nothing moved), or the data store's error status.
void RSORTN(int keys, int comp, int wkeys, int wcomp, int n, int& istat);
// Sort the work arrays ARRAYS(1..NARR) together by the keys ARRAYS(1..NKEY),
// the most significant first (NARR at least NKEY). WORK: four work arrays of
// at least N words. ISTAT is written only on failure: -1 a negative key, or
// the data store's error status (the arrays are then partly reordered).
void NSORTN(std::span<const int> arrays, int narr, int nkey, std::span<const int, 4> work, int n, int& istat);

// BFINDN's options and IFLAG values.
namespace bfind {
inline constexpr int kFirst = 1;      // the first position of KEY
inline constexpr int kNext = 2;       // the next position holding KEY after IPOS
inline constexpr int kMore = 1;       // IFLAG: the next position holds KEY too
inline constexpr int kOnly = 0;       // IFLAG: found, no further one (or option "value at IPOS")
inline constexpr int kLast = 2;       // IFLAG: option 2 found the last one
inline constexpr int kNotFound = -1;  // IFLAG: option 1 found nothing
inline constexpr int kNoMore = -2;    // IFLAG: option 2 found no further one
}  // namespace bfind
// Search the sorted work array KEYS(1..N) with its companion VALS. Option 1
// finds the first position of KEY, option 2 steps from IPOS to the next
// position holding KEY, any other option answers VALS(IPOS).
void BFINDN(int keys, int vals, int n, int option, int key, int& ipos, int& ival, int& iflag);
// OPTION 1 copies N words of work array ISRC from position IPSRC on to IDST
// from IPDST on; options 2 and 3 write 1, 2, ..., N into IDST from IPDST on.
// ISTAT is written only on failure: the data store's error status, or -5 for
// another option.
void CDTRAN(int isrc, int idst, int ipsrc, int ipdst, int n, int option, int& istat);
inline constexpr int kCdtranBadOption = -5;
// The first position of IVAL in LIST(1..N); 0 when absent or N below 1.
int LOCINT(int ival, int n, std::span<const int> list);

// ---- Result definition helpers -------------------------------------------------------

// The RDPOINTS record of internal element IEL and result point alternative
// IALT. V4, V5, V6, V9: its words 4, 5, 6 and 9. NL, NP in: the first two
// dimensions of IPT; out: the counts used; NC out. IPT(NL, NP, NC) (column
// major, IPT.size() its room) the point entries, COORD(3, *) the three words
// after each entry other than -1. ISTAT 0 or GRES73's status (7351 / 7352 with
// a valid record); a record that does not exist gives its positive status and
// no values; counts the caller's arrays or the record cannot hold give
// kPointsTooMany (nothing decoded).
inline constexpr int kPointsTooMany = -2;
void KIFDPT(int iel, int ialt, int& v4, int& v5, int& v6, int& v9, int& nl, int& np, int& nc, std::span<int> ipt,
            std::span<float> coord, int& istat);
// A definition record RDNODRES, RDSTRESS, RDSTRAIN or RDFORCES (another NAME:
// ISTAT -1): by IREF (1 or more), or the first one of the data type (IREF
// below 1; its reference is returned). N its number of entries, VALUES(N)
// the entries (at most VALUES.size(); more give kDefinitionTooLong).
inline constexpr int kDefinitionTooLong = -2;
void KIFRDL(std::string_view name, int& iref, std::span<int> values, int& n, int& istat);
// The record NAME of node or element IREF2 of a combination of basic results.
// TERMS(3, NTERMS): result case number, factor and phase angle (radians) per
// basic result. IOPT 0 real output, 1 complex (real, imaginary) pairs. OUTREC
// the record, NW its word count. ISTAT 0, -1 / -2 word 4 / word 5 not the same
// for every basic result, -3 no terms (NW 0), -4 OUTREC too short, or the
// status of GRES73.
void GRESCB(std::string_view name, int& nw, int iref2, std::span<const float> terms, int nterms, int iopt,
            std::span<float> outrec, int& istat);
// Duplicate result definitions of the selected superelement: MODE 2 or more
// packs them (the result records are renumbered first, then the duplicates
// deleted), 1 renumbers without deleting, 0 or less reports only. Lines go to
// the data store's print unit. ISTAT is 0.
void RDSRCH(int mode, int& istat);

// The layer selection of layered elements: a count (-1 all layers) and up to
// 300 positive, strictly increasing layer numbers.
inline constexpr int kMaxLayers = 300;
namespace layer {
inline constexpr int kNotPositive = -1;
inline constexpr int kNotIncreasing = -2;
}  // namespace layer
// NLAY -1 selects all layers; otherwise LAYERS(1..NLAY) becomes the list.
// ISTAT 0, -1 a number below 1, -2 not strictly increasing (the list is then
// all layers).
void KIFLAY(int nlay, std::span<const int> layers, int& istat);
// The list as it stands: the count (-1 all layers) and the numbers.
int layer_count();
std::span<const int> layer_numbers();

// ---- Model lookups --------------------------------------------------------------------

// The length ELEN of beam element IEL between its end points XYZ(6) with the
// eccentricities. ISTAT 0 (a non-beam: ELEN 0 with a message), or GRES73's
// status.
void KIFELG(int iel, float& elen, std::span<float, 6> xyz, int& istat);
// The highest load case number LMAX in use. ISTAT 0 or GNRC73's negative status.
void KIFMXL(int& lmax, int& istat);
// The section record of section ISECT in data type OPTION, or in any section
// data type for OPTION "SECTION". NAME the data type found (blank: none, or
// ISECT 0), RECORD and NW (0 none).
void KIFSEC(std::string_view option, int isect, FixedText& name, int& nw, std::span<float> record);
// The first record of NAME whose words KEYPOS(1..NKEY) hold KEYS(1..NKEY).
// ISTAT 0 found, else the status of SFIR73 or GREC73 that ended the search
// (7303 none matched).
void KIFKEY(std::string_view name, int& nw, std::span<const int> keypos, std::span<const int> keys, int nkey,
            std::span<float> record, int& istat);
// GRES73 for a direct-access results file: -7308 for any other input file.
void KIFGRS(std::string_view name, int& nw, std::span<const int> iref, int nref, std::span<float> record, int maxw,
            int& istat);

}  // namespace brx
