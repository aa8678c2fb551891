// The time-series table reader (RDTSER) and its import into the working file
// (MOVESW), the reader of file type TIMESERIES-TABLE.
//
// The table: formatted lines of up to 132 characters, values in free form
// (separated by blanks or commas, a "/" ends a line's values). A line whose
// columns 1 to 10 are not all blank starts a time step with the time and six
// values; the lines after it with blank columns 1 to 10 carry six further
// values each; blank lines are passed over; "IEND" or "ENDFILE" in the first
// 8 columns, or the end of the file, ends the table. Every step of a table
// has the same number of lines, 1, 2 or 5, giving 6, 12 or 30 components.
//
// What holds:
//  - a step is held in one bounded buffer of 6 lines of 6 values, cleared
//    before each step is read: no value of an earlier step is ever taken for
//    a missing one; a line's values go into their row by the sizes of both;
//  - the whole table is read and checked before the working file is touched;
//    a line with too few values or too many (no value is dropped), a step
//    of more than 6 lines or of a line count other than the first step's,
//    a step whose time comes before the time of the step before it (the
//    abscissa of a series never goes back; two steps at one time, a jump,
//    are taken), or a table without steps ends the import with the line's
//    number, and the working file keeps what it held;
//  - values are read list-directed: a repeat count R*value stands for R
//    values (1.0  6*0.0 is a time and six zeros); a line that still cannot
//    be read ends the import with its number and the line itself, the
//    working file keeping what it held;
//  - the import writes its records in chunks of at most 1000 time steps, so
//    that its memory does not grow with the table;
//  - the new series, abscissa set and ordinate sets are numbered on from the
//    highest of each kind in use: series by one reference value, the sets
//    by two (the set and its chunk), so that the tables a first import
//    makes (and the formatted file declares) give the highest set, never a
//    record count.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace brx::commands {

inline constexpr int kTableLineWidth = 132;
inline constexpr int kStepLines = 6;
inline constexpr int kStepValues = 6;
inline constexpr int kChunkSteps = 1000;

// Statuses of RDTSER and of the table check.
inline constexpr int kTableStep = 0;
inline constexpr int kTableEnd = 7501;
inline constexpr int kTableReadError = -7526;  // the file could not be read
inline constexpr int kTableShortLine = -7527;  // a line with too few values
inline constexpr int kTableLongStep = -7528;   // a step of more than 6 lines
inline constexpr int kTableLayout = -7529;     // a step of another line count
inline constexpr int kTableEmpty = -7530;      // no time step at all
inline constexpr int kTableBadLine = -7531;    // a line that cannot be read
inline constexpr int kTableLongLine = -7532;   // a line with more values than it holds
inline constexpr int kTableTimeBack = -7533;   // a step whose time comes before the one before it

struct TimeStep {
    float time = 0.0f;
    std::array<std::array<float, kStepValues>, kStepLines> values{};
    int nlines = 0;
    int first_line = 0;  // line number of the header line
};

// The next line of the table file: 0 and LINE, kTableEndOfLines at the end
// of the file, or a positive I/O status.
inline constexpr int kTableEndOfLines = -1;
using TableLineSource = std::function<int(std::string& line)>;
// Where unreadable lines are echoed (the print unit).
using TableEcho = std::function<void(std::string_view line)>;

class TimeseriesReader {
public:
    TimeseriesReader(TableLineSource source, TableEcho echo);
    // RDTSER: the next time step into STEP; kTableStep, kTableEnd, or a
    // negative status (line_number() names the line).
    [[nodiscard]] int next(TimeStep& step);
    int line_number() const { return line_no_; }
    // The line read last.
    const std::string& line() const { return line_; }
    int io_status() const { return io_status_; }

private:
    [[nodiscard]] int read_line();
    TableLineSource source_;
    TableEcho echo_;
    std::string line_;
    bool waiting_ = false;  // line_ holds a line read ahead
    int line_no_ = 0;
    int io_status_ = 0;
};

// The result of the check pass over a whole table.
struct TableSummary {
    int status = kTableStep;  // kTableStep when the table can be imported
    int steps = 0;
    int lines_per_step = 0;
    float first_time = 0.0f, last_time = 0.0f;  // the times of the first and the last step
    float time = 0.0f;                          // the time of a step that goes back
    int line = 0;                               // the line a failure names
    int line_count = 0;                         // the lines of a step of another count
    int io_status = 0;
    std::string text;  // the line a failure names
};
[[nodiscard]] TableSummary check_timeseries_table(const TableLineSource& source, const TableEcho& echo);

// Components of a step of NLINES lines (0 for a count the import does not take).
int table_components(int nlines);

// The reader of file type TIMESERIES-TABLE: the table open on LUN into the
// working file. 0, or a negative status after its report.
[[nodiscard]] int MOVESW(int lun);

}  // namespace brx::commands
