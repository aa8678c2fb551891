// The vocabulary of the result data routines: the data group name table,
// the identification of a data group for reading, the status codes with their
// texts, the library's time report and its version routine.
//
// Data group code = 100 x precision + 10 x record type + number of reference
// values (NREF = code mod 10, record type = (code mod 100) div 10; precision 2
// means values in double precision).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/fixed_text.h"

namespace brx {

inline constexpr int kNameTableSize = 200;

struct DataGroupName {
    std::string_view name;  // blank-padded 8 characters when used, empty when unused
    std::int64_t code;
};

// Entries 1..200 at [0..199]; unused positions have an empty name and code 0.
const std::array<DataGroupName, kNameTableSize>& data_group_name_table();
// Position (1..200) of NAME in the table (compared blank-padded), 0 when not
// there. A blank name finds the first unused position (44).
int data_group_position(std::string_view name);

// Status codes of the result data routines (the magnitude; errors are
// returned negated).
namespace rc {
inline constexpr int kEndOfFile = 7301;
inline constexpr int kEndOfSuperelement = 7302;
inline constexpr int kEndOfDataGroup = 7303;
inline constexpr int kLongerThanBuffer = 7304;
inline constexpr int kOutsideTable = 7305;
inline constexpr int kRecordEmpty = 7306;
inline constexpr int kAlreadyEstablished = 7307;
inline constexpr int kImpossibleFileType = 7308;
inline constexpr int kNoPointerTable = 7309;
inline constexpr int kTableExists = 7310;
inline constexpr int kScratchNotLocated = 7311;
inline constexpr int kCreateFailed = 7312;
inline constexpr int kTableAllocation = 7313;
inline constexpr int kTableWrite = 7314;
inline constexpr int kAddressableWrite = 7315;
inline constexpr int kFormattedWrite = 7316;
inline constexpr int kUnformattedWrite = 7317;
inline constexpr int kRecordAllocation = 7318;
inline constexpr int kWriteNotAllowed = 7319;
inline constexpr int kTemporaryTable = 7321;
inline constexpr int kTableRelease = 7322;
inline constexpr int kTableRead = 7324;
inline constexpr int kAddressableRead = 7325;
inline constexpr int kFormattedRead = 7326;
inline constexpr int kUnformattedRead = 7327;
inline constexpr int kRecordRelease = 7328;
inline constexpr int kUnknownDataGroup = 7331;
inline constexpr int kOutsideRecord = 7332;
inline constexpr int kReduceIgnored = 7333;
inline constexpr int kTooManyTables = 7334;
inline constexpr int kReferenceTooLarge = 7335;
inline constexpr int kReferenceNotPositive = 7336;
inline constexpr int kTableCorrupt = 7337;
inline constexpr int kWrongReferenceCount = 7338;
inline constexpr int kUnsupportedType = 7339;
inline constexpr int kNoResultDataBase = 7341;
inline constexpr int kReferenceExists = 7342;
inline constexpr int kKeyTableUpdate = 7344;
inline constexpr int kReferenceNotFound = 7345;
inline constexpr int kResultDataNotFound = 7346;
inline constexpr int kCloseFailed = 7349;
inline constexpr int kMoreSameIdent = 7351;
inline constexpr int kLastSameIdent = 7352;
inline constexpr int kType5NotExtended = 7353;
inline constexpr int kPrecisionChanged = 7354;
inline constexpr int kValueNotFinite = 7355;
inline constexpr int kRecordDestroyed = 7356;
inline constexpr int kNoSlot = 7399;
}  // namespace rc

// The 60-character text of status |ICODE| (7301..7356), or the fallback
// "ERROR MESSAGE NOT DEFINED, $$$$$$$$$" for any other code.
std::string_view result_code_text(int icode);

// Identify a data group for reading: IND the header index (0 none), NREF,
// IREC; IERR 0, 7309 (only in the name table), 7331 (unknown).
void IDGR73(std::string_view name, int& ind, int& nref, int& irec, int& ierr);
// TEXT: the code's text cut or padded to TEXT's width; an undefined code is
// written (with its sign, I9) into characters 28..36 when TEXT holds them.
void EMSG73(int icode, FixedText& text);
// MODE 0 start, 1 difference, +2 print; -1, -2, -3 print the given values.
void TIME73(float& clock, float& cpu, float& chan, int mode);
// The library's version texts (name "KULMEX").
void VERSION_5(std::span<FixedText, 6> texts);

}  // namespace brx
