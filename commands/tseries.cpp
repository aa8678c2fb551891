// READ of a time-series table: the table reader (RDTSER), the check of the
// whole table before anything is written, and the import of its columns as
// time series into the working file (MOVESW). What holds is stated in
// commands/internal/tseries.h.
#include "commands/internal/tseries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "base/files.h"
#include "base/fixed_text.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "datastore/datastore.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/services.h"

namespace brx::commands {
namespace {

bool blank_char(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool all_blank(std::string_view s) { return std::all_of(s.begin(), s.end(), blank_char); }

// Columns 1 to 10 are blank (a short line counts as blank beyond its end).
bool blank_columns(std::string_view line) { return all_blank(line.substr(0, std::min<std::size_t>(10, line.size()))); }

// The first 8 columns, blank-padded, are WORD.
bool starts_with_word(std::string_view line, std::string_view word) {
    std::string head(line.substr(0, std::min<std::size_t>(8, line.size())));
    head.resize(8, ' ');
    std::string w(word);
    w.resize(8, ' ');
    return head == w;
}

// A field of free-form values: a finite number (a D exponent taken as E),
// or with a repeat count R*value that many times the value (R a whole
// number of at least 1). False when it is neither; R* with no value (R null
// values) gives no value and counts as unreadable.
bool read_field(std::string field, float& v, long& repeat) {
    repeat = 1;
    if (const std::size_t star = field.find('*'); star != std::string::npos) {
        const std::string count = field.substr(0, star);
        if (count.empty() || !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        repeat = count.size() > 6 ? 1000000 : std::stol(count);
        if (repeat < 1) return false;
        field.erase(0, star + 1);
    }
    if (field.empty()) return false;
    for (char& c : field)
        if (c == 'D' || c == 'd') c = 'E';
    char* end = nullptr;
    v = std::strtof(field.c_str(), &end);
    return end == field.c_str() + field.size() && std::isfinite(v);
}

// Free-form values of LINE into OUT: the number read (a "/" or the end of
// the line ends them early; values beyond OUT are not looked at), or -1 when
// a field is no finite number (nor a repeat count with one) or two commas
// stand with nothing between them.
int read_values(std::string_view line, std::span<float> out) {
    std::size_t n = 0, i = 0;
    bool comma_pending = false;  // a comma seen since the last value
    while (n < out.size()) {
        while (i < line.size() && blank_char(line[i])) ++i;
        if (i >= line.size()) break;
        if (line[i] == ',') {
            if (comma_pending) return -1;
            comma_pending = true;
            ++i;
            continue;
        }
        if (line[i] == '/') break;
        const std::size_t start = i;
        while (i < line.size() && !blank_char(line[i]) && line[i] != ',' && line[i] != '/') ++i;
        float v = 0.0f;
        long repeat = 1;
        if (!read_field(std::string(line.substr(start, i - start)), v, repeat)) return -1;
        for (long r = 0; r < repeat && n < out.size(); ++r) out[n++] = v;
        comma_pending = false;
    }
    return static_cast<int>(n);
}

// One line's six values into a row of the step: the sizes of both are
// those of a line, so that no value lands beyond the row.
void put_row(std::array<float, kStepValues>& row, std::span<const float, kStepValues> values) {
    std::ranges::copy(values, row.begin());
}

}  // namespace

int table_components(int nlines) { return nlines == 1 || nlines == 2 || nlines == 5 ? nlines * kStepValues : 0; }

TimeseriesReader::TimeseriesReader(TableLineSource source, TableEcho echo)
    : source_(std::move(source)), echo_(std::move(echo)) {}

int TimeseriesReader::read_line() {
    std::string line;
    const int st = source_(line);
    if (st == kTableEndOfLines) return st;
    if (st != 0) {
        io_status_ = st;
        return st;
    }
    ++line_no_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kTableLineWidth) line.resize(kTableLineWidth);
    line_ = std::move(line);
    return 0;
}

int TimeseriesReader::next(TimeStep& step) {
    step = TimeStep{};
    // The header line of the next step.
    for (;;) {
        if (!waiting_) {
            const int st = read_line();
            if (st == kTableEndOfLines) return kTableEnd;
            if (st != 0) return kTableReadError;
        }
        waiting_ = false;
        if (starts_with_word(line_, "IEND") || starts_with_word(line_, "ENDFILE")) {
            if (echo_) echo_("     End of table file");
            return kTableEnd;
        }
        if (blank_columns(line_)) continue;
        // The time and the six values, and one place more: a value there
        // is one too many.
        std::array<float, 1 + kStepValues + 1> head{};
        const int n = read_values(line_, head);
        if (n < 0) {
            if (echo_) echo_(" " + line_);
            return kTableBadLine;
        }
        if (n < 1 + kStepValues) return kTableShortLine;
        if (n > 1 + kStepValues) return kTableLongLine;
        step.time = head[0];
        put_row(step.values[0], std::span(head).subspan<1, kStepValues>());
        step.nlines = 1;
        step.first_line = line_no_;
        break;
    }
    // Its continuation lines.
    for (;;) {
        const int st = read_line();
        if (st == kTableEndOfLines) return kTableStep;
        if (st != 0) return kTableReadError;
        if (all_blank(line_)) continue;
        if (!blank_columns(line_)) {
            waiting_ = true;
            return kTableStep;
        }
        // The six values, and one place more, as for the header line.
        std::array<float, kStepValues + 1> row{};
        const int n = read_values(line_, row);
        if (n < 0) {
            if (echo_) echo_(" " + line_);
            return kTableBadLine;
        }
        if (n < kStepValues) return kTableShortLine;
        if (n > kStepValues) return kTableLongLine;
        if (step.nlines == kStepLines) return kTableLongStep;
        put_row(step.values[static_cast<std::size_t>(step.nlines++)], std::span(row).first<kStepValues>());
    }
}

TableSummary check_timeseries_table(const TableLineSource& source, const TableEcho& echo) {
    TableSummary sum;
    TimeseriesReader reader(source, echo);
    TimeStep step;
    for (;;) {
        const int st = reader.next(step);
        if (st == kTableEnd) break;
        if (st != kTableStep) {
            sum.status = st;
            sum.line = reader.line_number();
            sum.io_status = reader.io_status();
            sum.text = reader.line();
            return sum;
        }
        if (sum.steps == 0) {
            sum.lines_per_step = step.nlines;
            sum.first_time = sum.last_time = step.time;
        }
        if (step.nlines != sum.lines_per_step || table_components(step.nlines) == 0) {
            sum.status = kTableLayout;
            sum.line = step.first_line;
            sum.line_count = step.nlines;
            return sum;
        }
        // The abscissa of a series runs forward: a step at the time of the
        // one before it (a jump) is taken, one before it is not.
        if (sum.steps > 0 && step.time < sum.last_time) {
            sum.status = kTableTimeBack;
            sum.line = step.first_line;
            sum.time = step.time;
            return sum;
        }
        sum.last_time = step.time;
        ++sum.steps;
    }
    if (sum.steps == 0) {
        sum.status = kTableEmpty;
        sum.line = reader.line_number();
    }
    return sum;
}

namespace {

std::string real_text(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
    return buf;
}

std::string with_real(std::string_view text, float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%15.7G", static_cast<double>(v));
    return std::string(text) + buf;
}

// The report of a table that cannot be imported (severity 2).
void report_table(const TableSummary& sum, int lun) {
    switch (sum.status) {
    case kTableReadError:
        MSGPUT("     Error reading formatted file. Unit $$$$$$");
        MSGFIN(lun);
        MSGOPR(sum.io_status);
        break;
    case kTableShortLine:
        MSGPUT("ERROR: LINE $$$$$$$$ OF THE TABLE FILE HOLDS TOO FEW VALUES.");
        MSGFIN(sum.line);
        break;
    case kTableLongLine:
        MSGPUT("ERROR: LINE $$$$$$$$ OF THE TABLE FILE HOLDS TOO MANY VALUES.");
        MSGFIN(sum.line);
        break;
    case kTableBadLine:
        MSGPUT("ERROR: LINE $$$$$$$$ OF THE TABLE FILE CANNOT BE READ:");
        MSGFIN(sum.line);
        MSGPUT(sum.text.substr(0, std::min<std::size_t>(sum.text.size(), 72)));
        break;
    case kTableLongStep:
        MSGPUT("ERROR: THE TIME STEP ENDING AT LINE $$$$$$$$ HAS MORE THAN 6 LINES.");
        MSGFIN(sum.line);
        break;
    case kTableTimeBack:
        MSGPUT("ERROR: THE TIME STEP AT LINE $$$$$$$$ GOES BACK IN TIME:");
        MSGFIN(sum.line);
        MSGPUT("       ITS TIME " + real_text(sum.time) + " COMES BEFORE " + real_text(sum.last_time) +
               ", THE TIME OF THE STEP BEFORE IT:");
        MSGPUT("       THE TIMES OF A SERIES MAY NOT GO BACK.");
        break;
    case kTableLayout:
        MSGPUT("ERROR: THE TIME STEP AT LINE $$$$$$$$ HAS $$ LINES;");
        MSGFIN(sum.line);
        MSGFIN(sum.line_count);
        MSGPUT("       EVERY STEP MUST HAVE THE FIRST STEP'S 1, 2 OR 5 LINES.");
        break;
    default: MSGPUT("ERROR: THE TABLE FILE HOLDS NO TIME STEP."); break;
    }
    MSGPUT("NOTHING IS READ FROM THE TABLE FILE.");
    MSGUSE(2);
}

// The error report of the import.
void import_error(int st) {
    dhs_print("      Error return from MOVSW");
    dhs_print("      Problem detected by KIFTOOL");
    FixedText text(72);
    EMSG73(st, text);
    dhs_print(text.view());
}

// IND_NREF: the table code PTAB73 takes for a data group with NREF reference
// values and record type ITYPE.
int table_code(int nref, int itype) {
    if (itype == 2 || itype == 3 || itype == 5) return 10 * itype;
    if (itype == 4) return nref + 40;
    return nref;
}

// The largest first reference value of data group NAME on the selected
// superelement; a group without a table gets one of NREF reference values
// (0: as many as the data store's name table gives it). 0 or a negative
// status in ST.
int largest_reference(std::string_view name, int nref_wanted, int& st) {
    int nrec = 0, nref = 0;
    std::array<int, 3> range{};
    GNRC73(name, nrec, range, nref, st);
    if (st < 0) return 0;
    if (st == rc::kNoPointerTable || st == rc::kUnknownDataGroup || nrec == 0) {
        int idx = 0, itype = 0, ierr = 0;
        IDGR73(name, idx, nref, itype, ierr);
        if (idx == 0) {
            // A group the name table does not know would get a table of no
            // reference values, whose highest "reference" is its record
            // count: the next import would number its sets from that.
            if (nref_wanted > 0) nref = nref_wanted;
            const std::array<int, 3> open = {1, 1, 1};
            st = PTAB73(name, std::span<const int>(open.data(), static_cast<std::size_t>(std::max(nref, 1))),
                        table_code(nref, itype));
            if (st < 0) return 0;
        }
        st = 0;
        return 0;
    }
    st = 0;
    return range[0];
}

// A record put: 0, or the failing status.
int put(std::string_view name, std::span<const float> rec) {
    int maxw = static_cast<int>(rec.size()), ierr = 0;
    PRES73(name, static_cast<int>(rec.size()), rec, maxw, ierr);
    if (ierr == rc::kOutsideTable || ierr == rc::kAlreadyEstablished || ierr == rc::kLongerThanBuffer) return 0;
    return ierr;
}

float real(int v) { return static_cast<float>(v); }

// The series of one import: numbers and the chunk buffers (one abscissa
// record and one ordinate record per component, at most 1000 steps each).
class Import {
public:
    Import(int ncomp, int abscissa, int ordinate0)
        : ncomp_(ncomp),
          abscissa_(abscissa),
          ordinate0_(ordinate0),
          times_(4 + kChunkSteps),
          ords_(static_cast<std::size_t>(ncomp), std::vector<float>(4 + kChunkSteps)) {}

    // Takes one step; writes the chunk when it is full. 0 or a status.
    [[nodiscard]] int add(const TimeStep& step) {
        times_[static_cast<std::size_t>(4 + m_)] = step.time;
        for (int k = 0; k < ncomp_; ++k)
            ords_[static_cast<std::size_t>(k)][static_cast<std::size_t>(4 + m_)] =
                step.values[static_cast<std::size_t>(k / kStepValues)][static_cast<std::size_t>(k % kStepValues)];
        ++m_;
        return m_ == kChunkSteps ? flush() : 0;
    }
    // Writes the chunk held (also an empty last chunk). 0 or a status.
    [[nodiscard]] int flush() {
        ++chunk_;
        const auto head = [&](std::vector<float>& rec, int number) {
            rec[0] = real(4 + m_);
            rec[1] = real(number);
            rec[2] = real(chunk_);
            rec[3] = 0.0f;
            return std::span<const float>(rec.data(), static_cast<std::size_t>(4 + m_));
        };
        int st = put("RVABSCIS", head(times_, abscissa_));
        for (int k = 0; k < ncomp_ && st == 0; ++k)
            st = put("RVORDINA", head(ords_[static_cast<std::size_t>(k)], ordinate0_ + k + 1));
        m_ = 0;
        return st;
    }

private:
    int ncomp_, abscissa_, ordinate0_;
    std::vector<float> times_;
    std::vector<std::vector<float>> ords_;
    int m_ = 0;      // steps in the chunk held
    int chunk_ = 0;  // chunks written
};

TableLineSource unit_lines(int lun) {
    return [lun](std::string& line) {
        const int st = recio::read_line(lun, line);
        return st == recio::kEndOfFile ? kTableEndOfLines : st;
    };
}

void close_table(int lun) {
    int ios = 0;
    CLSFIL(lun, ios);
    if (ios != 0) {
        MSGOPR(ios);
        MSGUSE(1);
    }
}

// The names of the NCOMP series from SERIES0 + 1 on, until both answers
// are blank: false when the dialogue was broken off. NAMED counts the names
// stored; ST a failing write's status.
bool name_series(int series0, int ncomp, int& named, int& st) {
    FixedText description(72);
    for (int k = 0; k < ncomp; ++k) {
        // The series and the names so far are in the working file: broken
        // off from here, the command did that much, and a replay of the
        // journal ends the naming here (two blank answers).
        journal_step_done("' ' ' '");
        FixedText name(8), text(72);
        int nchar = 0;
        NXTTXT(name, nchar, FixedText(8).view(), "Component name");
        if (TRMNAT()) return false;
        NXTTXT(text, nchar, description.view(), "Description");
        if (TRMNAT()) return false;
        description = text.view();
        if (name.is_blank() && text.is_blank()) return true;
        const std::array<int, 1> sref = {series0 + k + 1};
        const std::array<FixedText, 1> lines = {text};
        st = PTXT73("TDSERIES", sref, 1, name.view(), name.is_blank() ? 0 : 1, lines, text.is_blank() ? 0 : 1);
        if (st < 0) return true;
        ++named;
    }
    return true;
}

}  // namespace

namespace {

// The whole table checked and the unit rewound to its start: 0, or the
// status of the refusal (reported, the unit closed).
int checked_table(int lun, TableSummary& sum) {
    sum = check_timeseries_table(unit_lines(lun), {});
    if (sum.status != kTableStep) {
        report_table(sum, lun);
        close_table(lun);
        return sum.status;
    }
    if (const int st = recio::rewind(lun); st != 0) {
        TableSummary bad = sum;
        bad.status = kTableReadError;
        bad.io_status = st;
        report_table(bad, lun);
        close_table(lun);
        return kTableReadError;
    }
    return 0;
}

// The identification of a file that has none: 0, or the failing status.
int ensure_ident() {
    int nrec = 0, nref = 0, st = 0;
    std::array<int, 3> range{};
    GNRC73("IDENT", nrec, range, nref, st);
    if (st < 0) return st;
    if (st == rc::kNoPointerTable || st == rc::kUnknownDataGroup || nrec == 0) {
        (void)largest_reference("IDENT", 0, st);
        if (st < 0) return st;
        static constexpr std::array<float, 5> kIdent = {5, 1, 1, 0, 0};
        if ((st = put("IDENT", kIdent)) < 0) return st;
    }
    return 0;
}

// Where the new series go: above every series, abscissa and ordinate set
// in use.
struct SeriesNumbers {
    int series0 = 0, abscissa = 0, ordinate0 = 0;
};

// The steps of the table (checked as SUM) imported; STEPS their count. 0,
// or the failing status.
int import_steps(int lun, const TableSummary& sum, int ncomp, const SeriesNumbers& at, int& steps) {
    Import import(ncomp, at.abscissa, at.ordinate0);
    TimeseriesReader reader(unit_lines(lun), [](std::string_view line) { dhs_print(line); });
    TimeStep step;
    steps = 0;
    for (;;) {
        const int rs = reader.next(step);
        if (rs == kTableEnd) break;
        // The table changed since it was checked.
        if (rs != kTableStep || step.nlines != sum.lines_per_step) return rs < 0 ? rs : kTableLayout;
        if (const int st = import.add(step); st < 0) return st;
        ++steps;
    }
    if (steps != sum.steps) return kTableLayout;
    const int st = import.flush();
    return st < 0 ? st : 0;
}

// The definition records of the NCOMP new series: 0, or the failing status.
int define_series(const TableSummary& sum, int ncomp, const SeriesNumbers& at, int steps) {
    for (int k = 0; k < ncomp; ++k) {
        const std::array<float, 14> rec = {14,
                                           real(at.series0 + k + 1),
                                           0,
                                           11,
                                           0,
                                           0,
                                           2,
                                           1,
                                           real(k % kStepValues + 1),
                                           sum.first_time,
                                           sum.last_time,
                                           real(steps),
                                           real(at.abscissa),
                                           real(at.ordinate0 + k + 1)};
        if (const int st = put("RDSERIES", rec); st < 0) return st;
    }
    return 0;
}

}  // namespace

int MOVESW(int lun) {
    // The whole table first: nothing is written unless it can be imported.
    TableSummary sum;
    if (const int st = checked_table(lun, sum); st != 0) return st;
    const int ncomp = table_components(sum.lines_per_step);

    if (mark_superelements() < 0) {
        import_error(-rc::kAddressableRead);
        close_table(lun);
        return -rc::kAddressableRead;
    }
    const auto fail = [&](int status) {
        import_error(status);
        close_table(lun);
        if (restore_superelements() < 0) {
            MSGPUT("THE WORKING FILE COULD NOT BE SET BACK TO ITS STATE BEFORE THE READ.");
            MSGUSE(2);
        }
        return status < 0 ? status : -1;
    };

    int ref = 0, st = 0;
    CSEL73(ref, st);
    if (st < 0) return fail(st);
    if (st == rc::kReferenceNotFound || ref < 1) ref = 1;
    if ((st = ensure_ident()) < 0) return fail(st);
    SeriesNumbers at;
    // A series is numbered by one reference value, an abscissa or ordinate
    // set by two (the set and its chunk).
    at.series0 = largest_reference("RDSERIES", 1, st);
    if (st < 0) return fail(st);
    at.abscissa = largest_reference("RVABSCIS", 2, st) + 1;
    if (st < 0) return fail(st);
    at.ordinate0 = largest_reference("RVORDINA", 2, st);
    if (st < 0) return fail(st);

    int steps = 0;
    if ((st = import_steps(lun, sum, ncomp, at, steps)) != 0) return fail(st);
    dhs_print(dhs_i(steps, 12) + " Timesteps read.");
    dhs_print(with_real(" First timestep:", sum.first_time));
    dhs_print(with_real(" Last  timestep:", sum.last_time));
    dhs_print(dhs_i(ncomp, 12) + " components selected.");
    if ((st = define_series(sum, ncomp, at, steps)) < 0) return fail(st);

    // The names of the series, until both answers are blank. An abort keeps
    // what was written and saves it, and says so.
    int named = 0;
    st = 0;
    const bool aborted = !name_series(at.series0, ncomp, named, st);
    if (st < 0) return fail(st);

    st = PSEL73(ref);
    if (st < 0) return fail(st);
    keep_superelements();
    close_table(lun);
    if (aborted) {
        MSGPUT("THE NAMING OF THE SERIES WAS BROKEN OFF:");
        MSGPUT("$$$$$$ SERIES ARE SAVED IN THE WORKING FILE, $$$$$$ OF THEM NAMED.");
        MSGFIN(ncomp);
        MSGFIN(named);
        MSGUSE(1);
    }
    return 0;
}

}  // namespace brx::commands
