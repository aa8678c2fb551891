// The parsing of one ANSYS file into the model store: lines, fields,
// command words, the command parsers and the block reader.
//
// What holds:
//  - the file is outside input: every count, index and number taken from it
//    is checked before it sizes or indexes anything;
//  - what the converter does not translate is counted in the command status
//    table and in the account of the READ (services/account.h) and passed
//    over; every item read is counted there as read, and as left out where
//    it is dropped;
//  - a read problem inside a block (the end of the file, a line that does
//    not fit its format, fewer rows than the header announced), a jump the
//    reader cannot follow and a load or material value that is no number
//    are reported, counted in AnsysState::read_errors and told to the
//    account as a stop: the READ then writes nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/ansys/internal/rowsahead.h"
#include "convert/ansys/internal/state.h"
#include "convert/ansys/internal/store.h"

namespace brx::ansys {

// Where the lines of a file come from. next(): 0 a line, -1 the end of the
// file, a positive I/O status on a read error. A line ends at LF, at CR LF
// or at a CR alone (files of every system read alike); its end is not part
// of it. The line is given as a view that holds until the next call of
// next(); last() gives the line given last again, as it was, also after a
// next() that failed (a read error names the line before it).
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual int next(std::string_view& line) = 0;
    virtual std::string_view last() const = 0;
    // The unit whose file the lines are read from at its positions, while
    // it stands at the start of a line of the file (the block reader may
    // then read rows at the unit on its own and move it past them); 0 for
    // any other source.
    virtual int positioned_unit() const { return 0; }
    // The line given last is LINE (read past at the unit by the caller).
    virtual void took(std::string_view line) { static_cast<void>(line); }
    // The name of the file the lines are read from; empty when they come
    // from no file (a text in memory): its /INPUT lines name files of no
    // known folder and are not followed.
    virtual std::string file() const { return {}; }
};

// The lines of a text in memory (tests, the fuzz target, the benchmark).
class TextLines : public LineSource {
public:
    explicit TextLines(std::string_view text) : text_(text) {}
    int next(std::string_view& line) override;
    std::string_view last() const override { return given_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::string_view given_;
};

// The lines of the file open on a unit, viewed in the unit's buffer where
// they lie whole in it, else read into a string of their own.
class UnitLines : public LineSource {
public:
    explicit UnitLines(int unit) : unit_(unit) {}
    int next(std::string_view& line) override;
    std::string_view last() const override { return given_; }
    int positioned_unit() const override { return parts_ ? 0 : unit_; }
    std::string file() const override;
    void took(std::string_view line) override {
        kept_.assign(line);
        given_ = kept_;
    }

private:
    int unit_;
    std::string read_;  // a line read by copy (it ran past the unit's buffer)
    std::string kept_;  // the line given last, kept while the buffer may be refilled
    std::string_view given_;
    // The line the unit gave last and where its next part begins, while it
    // holds parts ended by a CR alone that are not yet given.
    std::string_view whole_;
    std::size_t at_ = 0;
    bool parts_ = false;
};

// Statuses of parse_file.
inline constexpr int kParsed = 0;
inline constexpr int kParseAborted = -1;
inline constexpr int kParseReadError = 2;
inline constexpr int kHeaderError = -10;
inline constexpr int kNumberTooLarge = -12;  // a node or element number above kMaxExactNumber
inline constexpr int kNotText = -20;         // a line of bytes that are not text

// ANPARS: reads SRC to its end into STORE; the lines after a FINISH are
// passed over up to a /PREP7 line, which brings model input back. Returns
// kParsed, a negative parser status (reported), kNotText (a line of bytes
// that are not text: reported, nothing of the line used), kParseAborted or
// kParseReadError.
// The rows of big node and element blocks of a unit's file are read
// ahead in chunks of SIZES (tests make them small).
[[nodiscard]] int parse_file(LineSource& src, ModelStore& store, AnsysState& st, const RowsAheadSizes& sizes = {});

// ANSPLN / ANSPTX: the command line split into fields (upper case, blanks
// around each field removed, empty fields kept). Comment and "$" handling is
// the caller's; see split_commands.
std::vector<std::string> split_fields(std::string_view text);
// The commands of one line: the text before the first "!" split at "$".
std::vector<std::string_view> split_commands(std::string_view line);

// INLOGD: clears the command status table.
void clear_commands(AnsysState& st);
// ANCMDP: prints the summary; returns the worst outcome (-1 errors, 1
// warnings, 0 none).
int print_commands(const AnsysState& st);

}  // namespace brx::ansys
