// The text routines every library uses.
//
// Fixed-length texts (FixedText, blank-padded; a NUL counts as padding):
// lengths, conversions of case and layout, numbers written into texts and
// read back with status codes, keyword lookup with abbreviation, items,
// quoting and shortening of labels.
//
// Terminated texts (the command-line parser, the settings lookup, the shell):
// here std::string_view in, std::string out, and a missing text is an empty
// std::optional. Copies and frees need no routines of their own: a returned
// std::string owns its characters.
//
// Status codes of the number readers STRRDD, STRRDR and STRRDI:
//   0 done, kTextOutOfRange, kTextNotWhole, kTextNoDigit, above 0 the I/O
//   status of a field that does not read (64).
// No routine here reports through the message library and none keeps state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/fixed_text.h"

namespace brx {

inline constexpr int kTextOutOfRange = -1;  // out of the integer range
inline constexpr int kTextNotWhole = -2;    // a fraction where a whole number is read
inline constexpr int kTextNoDigit = -3;     // no digit in the text
// STRITM: TEXT has fewer items than asked for.
inline constexpr int kTextFewerItems = -1;
// STRSPL: every item stored, or more items than room.
inline constexpr int kTextAllItems = -1;
inline constexpr int kTextMoreItems = 1;
// KeyMatch: an exact match; KeyLookup: ambiguous, or no match.
inline constexpr int kKeyExact = -1;
inline constexpr int kKeyAmbiguous = -1;
inline constexpr int kKeyNotFound = -2;

// ---- Fixed-length texts --------------------------------------------------

// Length without trailing blanks and NULs; 0 for a blank text.
int STRLNB(std::string_view text);
// Position (from 1) of the first character that is neither blank nor NUL;
// the width + 1 when there is none.
int STRFNB(std::string_view text);

// Convert TEXT in place by an option word: Centre, Initial, LOwer, LEft,
// Right, Upper, "+H", "-H", "X:chars", "-T" (see text.cpp). Any other option
// leaves TEXT unchanged.
void STRCNV(FixedText& text, std::string_view option);

// Integer into TEXT. JUST "C" centres, "R" right-justifies in the first
// IWIDTH characters, "Z" right-justifies with leading zeros, anything else
// left-justifies; NCHAR is IWIDTH, or the number's length when left-justified.
// A number that does not fit fills the IWIDTH characters (at most the text's
// width) with '*'.
void STRFMI(int ival, std::string_view just, FixedText& text, int iwidth, int& nchar);

// Real into TEXT. FORM "(...)" is a format of one real edit descriptor
// ("(1PE12.4)", "(F10.3)", "(G14.6)", "(E16.8)", "(D24.16)"); FORM
// beginning with "P" is the "Pretty" form with NDIG significant digits (0
// means 6): 1.5 gives 1.5, 100 gives 100.0, 1.0E7 gives 0.1E+08. JUST "C"
// centres and "R" right-justifies in the first IWIDTH characters (NCHAR =
// IWIDTH), anything else left-justifies (NCHAR = its length). When the
// number cannot be written the first IWIDTH characters become '*' and
// NCHAR is IWIDTH.
void STRFMR(double value, std::string_view just, std::string_view form, int ndig, FixedText& text, int iwidth,
            int& nchar);

// Append IVAL, left-justified, NBLANK blanks behind TEXT's last non-blank.
// Nothing is appended when the whole number does not fit.
void STRADI(FixedText& text, int nblank, int ival);

// Table building: LINE is blanked from position IPOS + 1 on, TEXT (its whole
// width) goes in from position IPOS + IGAP + 1 (cut at LINE's end), and IPOS
// grows by IGAP + IFIELD.
void STRADT(FixedText& line, int& ipos, int igap, std::string_view text, int ifield);

// Numbers read from a text (trailing blanks ignored): a blank text gives 0
// with ISTAT 0; status codes above.
double STRRDD(std::string_view text, int& istat);
float STRRDR(std::string_view text, int& istat);
// Whole numbers are read exactly; a magnitude above 2147483647 gives ISTAT
// kTextOutOfRange and +-2147483647; a fraction is cut toward zero with ISTAT
// kTextNotWhole.
int STRRDI(std::string_view text, int& istat);

// Index (from 1) of WORD in a keyword list, ignoring letter case, with
// abbreviation and a hyphen in WORD skipping to the keyword's next hyphen
// (DI-AC matches DIRECT-ACCESS). An exact match wins at once; otherwise the
// index of the one matching keyword, 0 when none matches, -n when n do.
// The N of the list is its size: pass list.first(n) for a part of an array.
[[nodiscard]] int STRKEY(std::string_view word, std::span<const FixedText> list);
[[nodiscard]] int STRKEY(std::string_view word, std::span<const std::string_view> list);

// The N-th item of TEXT split at SEP (runs of SEP count as one, leading SEPs
// are skipped, blanks inside items kept). ISTAT 0, or kTextFewerItems when
// TEXT has fewer than N items (ITEM is then blank).
void STRITM(std::string_view text, int n, std::string_view sep, FixedText& item, int& istat);
// All items of TEXT into ITEMS (at most MAXITEMS, at most items.size()).
// NITEMS is the number stored; ISTAT is kTextAllItems when every item was
// stored, kTextMoreItems when TEXT held more items than there was room for.
void STRSPL(std::string_view text, std::string_view sep, int maxitems, int& nitems, std::span<FixedText> items,
            int& istat);

// TEXT quoted with single quotes (inner quotes doubled) when it holds a blank
// up to its last non-blank and is not quoted already; otherwise copied.
void STRQUO(std::string_view text, FixedText& out);

// The four bytes of IVAL, most significant first, as the first four
// characters of TEXT4.
void STRBYT(std::int32_t ival, FixedText& text4);

// Shorten TEXT to at most N characters by cutting its longest words (words
// are split at blanks and hyphens; words of 4 characters or less are never
// cut). A text that cannot be cut enough stays longer.
void STRSHR(FixedText& text, int n);

// The library's version texts: "STRPAK", "Text handling routines", "2.5-02",
// blank, blank, " 6-APR-2011".
void VERSION_12(FixedText& name, FixedText& title, FixedText& version, FixedText& update, FixedText& notes,
                FixedText& date);

// ---- Terminated texts ----------------------------------------------------

// A text that may be missing (the null of the old interface).
using MaybeText = std::optional<std::string_view>;

// Length; 0 for a missing text.
std::size_t StrLength(MaybeText s);
// The first n characters (all of a shorter text); missing for a missing text.
std::optional<std::string> StrDupN(MaybeText s, std::size_t n);
// True when S holds only white space (the empty text included); false when missing.
bool StrIsBlank(MaybeText s);
// True when S is missing or empty.
bool StrIsEmpty(MaybeText s);
// A followed by B; the other one alone when one is missing; missing when both are.
std::optional<std::string> StrConcat(MaybeText a, MaybeText b);
// P's text followed by B; nothing when P or B is missing.
void StrAppend(std::optional<std::string>& p, MaybeText b);
// Copies in upper or lower case (letters a-z / A-Z); missing for missing.
std::optional<std::string> StrUpperCopy(MaybeText s);
std::optional<std::string> StrLowerCopy(MaybeText s);
// Exact equality; false when either is missing.
bool StrEqual(MaybeText a, MaybeText b);
// Equality ignoring letter case; false when either is missing.
bool StrEqualNoCase(MaybeText a, MaybeText b);
// The first n characters equal ignoring case; a text that ends before n
// characters equals only one that ends at the same place. False when missing.
bool StrPrefixNoCase(MaybeText a, MaybeText b, std::size_t n);
// Offset of the first occurrence of PATTERN in S; -1 when absent or missing.
int StrFind(MaybeText pattern, MaybeText s);

// kKeyExact for an exact match, the keyword's length for an abbreviation of
// it (hyphen parts abbreviable one by one: PLOT-O abbreviates
// PLOT-ORIENTATION), 0 no match. The keyword "EXIT" matches only in full.
[[nodiscard]] int KeyMatch(MaybeText keyword, MaybeText name);
// 0-based index of NAME in the list: an exact match, else the one keyword
// it abbreviates; kKeyAmbiguous; kKeyNotFound for none, a missing name or an
// empty list.
[[nodiscard]] int KeyLookup(std::span<const std::string_view> list, MaybeText name);

// 1 when S is a decimal number (d or D may stand for the exponent letter)
// followed only by white space, with a finite value (VALUE set); 0 otherwise
// (also for a leading blank).
[[nodiscard]] int StrToDouble(MaybeText s, double& value);
// 1 when S is a whole number strictly between -2147483647 and 2147483647.
[[nodiscard]] int StrToInt(MaybeText s, int& value);

}  // namespace brx
