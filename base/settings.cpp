/*
 * Keeps process-wide values in the single object returned by settings_state(), and converts dates
 * and short texts without touching that object. Configuration flows one way: fixed_config_paths
 * lists candidate places, configuration_file_path picks one, load_configuration_lines reads it
 * once, and CFGLUP searches the lines held in memory. INSTIN builds on CFGLUP and on the system
 * queries and caches what it finds, so replacing the lines through set_configuration_lines must
 * also drop that cache. The date routines share date_word, digits and month_of for reading, two
 * and month_abbr for writing.
 */
#include "base/runenv.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "base/internal/routines.h"
#include "base/internal/state.h"
#include "base/text.h"

namespace brx {
namespace {

constexpr std::size_t kMaxSettings = 100;
// Month m occupies the three characters from offset 3 * (m - 1), so APR starts at 9. month_of and
// month_abbr both depend on this packing and on the capitals.
constexpr std::string_view kMonths = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

std::string upper_text(std::string_view s) { return StrUpperCopy(s).value_or(""); }

// Character i of a configuration line read as a 70-character blank-padded
// field: positions past the end read as blanks.
char at(std::string_view line, std::size_t i) { return i < line.size() ? line[i] : ' '; }

// Blank-separated words of text.
std::vector<std::string_view> words_of(std::string_view text) {
    // The words are views into text, so they stay valid only as long as the caller's line does.
    std::vector<std::string_view> w;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t b = i;
        while (i < text.size() && text[i] != ' ') ++i;
        // Trailing blanks leave i equal to b, and this test keeps them from adding an empty word.
        if (i > b) w.push_back(text.substr(b, i - b));
    }
    return w;
}

// Reads a configuration file: CR dropped, tabs read as blanks.
std::vector<std::string> read_config_file(const std::string& path) {
    std::vector<std::string> lines;
    // A file that cannot be opened gives no lines, because the first getline fails.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // CFGLUP recognises the end of a key, the end of a word and a continuation line by a blank
        // alone, so tabs must be gone before the lines are stored.
        std::replace(line.begin(), line.end(), '\t', ' ');
        lines.push_back(std::move(line));
    }
    return lines;
}

// The reference points into the shared state, so a later set_configuration_lines changes what it
// shows.
const std::vector<std::string>& config_lines() {
    load_configuration_lines();
    return settings_state().config;
}

// --- dates ---

// Day number of the proleptic Gregorian calendar, counted so that it is the
// classic Julian day number (2000-01-01 is 2451545).
long day_number(long y, int m, int d) {
    // January and February count as the last months of the year before. The leap day then closes
    // the counted year, and the month offsets below need no leap-year test.
    y -= m <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round down for negative years: -1 gives era -1 and a year
    // of era of 399, never a negative one.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: April
    // is month 1, giving 155 / 5 = 31.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 2000-01-01 the counted year is 1999, so era is 4,
    // yoe 399, doy 306 and doe 146037, and the sum 584388 + 146037 - 719468 + 2440588 is 2451545.
    return era * 146097 + doe - 719468 + 2440588;
}

// The date word of a text: up to its first blank after the second character
// (so " 6-APR-2011" keeps its blank day position), trailing blanks dropped.
std::string_view date_word(std::string_view text) {
    text = trim_right(text);
    // Searching from index 2 turns " 6-APR-2011 10:30" into " 6-APR-2011" instead of stopping at
    // the leading blank.
    const std::size_t b = text.size() > 2 ? text.find(' ', 2) : std::string_view::npos;
    return b == std::string_view::npos ? text : text.substr(0, b);
}

// Digits of s (a blank read as 0 only where blank_ok) as a number; -1 when a
// character is no digit.
long digits(std::string_view s, bool blank_ok = false) {
    // An empty s gives 0 rather than -1, so callers check the length of the word before slicing
    // it.
    long v = 0;
    for (char c : s) {
        if (c == ' ' && blank_ok) c = '0';
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// 1..12 for a month abbreviation (letter case ignored), 0 otherwise.
int month_of(std::string_view abbr) {
    if (abbr.size() != 3) return 0;
    const std::string u = upper_text(abbr);
    for (int m = 0; m < 12; ++m)
        if (kMonths.substr(static_cast<std::size_t>(m) * 3, 3) == u) return m + 1;
    return 0;
}

// m must be 1 to 12. For 0 the offset wraps to a huge value and substr throws.
std::string_view month_abbr(int m) { return kMonths.substr(static_cast<std::size_t>(m - 1) * 3, 3); }

// Keeps only the last two decimal digits and pads with a zero: 6 gives "06". Meant for values that
// are not negative.
std::string two(long v) {
    std::string s = std::to_string(v % 100);
    return s.size() < 2 ? "0" + s : s;
}

// read_date hands this out only with m in 1 to 12 and d in 1 to 31, so month_abbr can be called on
// m without a further check.
struct Ymd {
    long y = 0;
    int m = 0;
    int d = 0;
    int form = 0;  // 1 YYYYMMDD, 2 DD-MMM-YYYY
};

std::optional<Ymd> read_date(std::string_view text) {
    const std::string w = upper_text(date_word(text));
    Ymd r;
    long d = -1, m = -1, y = -1;
    // The length picks the form, and the hyphens confirm the long one. A blank is accepted only in
    // the day, so " 6-APR-2011" reads as day 6.
    if (w.size() == 11 && w[2] == '-' && w[6] == '-') {
        d = digits(std::string_view(w).substr(0, 2), true);
        m = month_of(std::string_view(w).substr(3, 3));
        y = digits(std::string_view(w).substr(7, 4));
        r.form = 2;
    } else if (w.size() == 8) {
        y = digits(std::string_view(w).substr(0, 4));
        m = digits(std::string_view(w).substr(4, 2));
        d = digits(std::string_view(w).substr(6, 2));
        r.form = 1;
    } else {
        return std::nullopt;
    }
    // Failed parts are caught together here: digits reports -1 and month_of reports 0, and both
    // fall outside these ranges.
    if (y < 0 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    r.y = y;
    r.m = static_cast<int>(m);
    r.d = static_cast<int>(d);
    return r;
}

std::tm local_now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's own structure, so the result does not sit in a buffer shared
    // with other calls.
    localtime_r(&t, &tm);
    return tm;
}

std::string cfg_first_word(std::string_view line) {
    // Without a blank, e is npos and substr returns the whole line.
    const std::size_t e = line.find(' ');
    return std::string(line.substr(0, e));
}

}  // namespace

void STDUNI(int iop, int& in, int& out) {
    auto& s = settings_state();
    if (iop == 1) {
        s.unit_in = in;
        s.unit_out = out;
    } else if (iop == 2) {
        in = s.unit_in;
        out = s.unit_out;
    }
}

void PRGNAM(std::string_view option, FixedText& name) {
    auto& s = settings_state();
    if (!option.empty() && (option[0] == 'P' || option[0] == 'p')) {
        if (!name.is_blank()) s.program = name.view();
    } else {
        name = s.program.view();
    }
}

void SETSTO(std::string_view option, std::string_view name, FixedText& value) {
    auto& s = settings_state();
    const std::string_view key = trim_right(name);
    const std::string_view opt = trim_right(option);
    auto it = std::find_if(s.settings.begin(), s.settings.end(), [&](const auto& e) { return e.first == key; });
    if (StrEqualNoCase(opt, "PUT")) {
        // A known name is overwritten even when the store is full, because the limit applies only
        // to adding a new one.
        if (it != s.settings.end())
            it->second = std::string(value.trimmed());
        else if (s.settings.size() < kMaxSettings)
            s.settings.emplace_back(std::string(key), std::string(value.trimmed()));
    } else if (StrEqualNoCase(opt, "GET")) {
        if (it != s.settings.end())
            value = it->second;
        else
            value.blank();
    }
}

void CFGLUP(std::string_view option, std::string_view name, std::span<FixedText> lines, int& n) {
    n = 0;
    // The items are cleared first so that the closing loop can tell unfilled ones by their blanks
    // and turn them into ",".
    for (auto& l : lines) l.blank();
    const std::string_view opt = trim_right(option);
    const std::string_view key = trim_right(name);
    const bool idents = StrEqualNoCase(opt, "IDENTS");
    const bool tail = StrEqualNoCase(opt, "GET-TAIL");
    const std::size_t len = key.size();
    const std::size_t maxn = lines.size();
    const auto& cfg = config_lines();

    if (len > 0 && maxn > 0) {
        // The character after the key must match, so the key UNIT does not find a line starting
        // with UNITS. A line that ends right at the key also passes for GET, since at() reads a
        // blank there.
        const char next = tail ? ':' : ' ';
        for (std::size_t i = 0; i < cfg.size(); ++i) {
            const std::string_view line = cfg[i];
            if (line.substr(0, len) != key || line.size() < len) continue;
            if (!idents && at(line, len) != next) continue;
            // IDENTS treats the key as a mere prefix and goes on through all lines, collecting the
            // first word of each match until the items run out. The other options stop at their
            // first match.
            if (idents) {
                if (static_cast<std::size_t>(n) < maxn) lines[static_cast<std::size_t>(n++)] = cfg_first_word(line);
                continue;
            }
            if (tail) {
                // A blank after the colon asks for the whole remainder, otherwise only the first
                // word is taken: "KEY: a b" gives " a b", while "KEY:a b" gives "a".
                const std::string_view rest = line.substr(len + 1);
                if (!rest.empty() && rest[0] == ' ')
                    lines[0] = rest;
                else
                    lines[0] = rest.substr(0, rest.find(' '));
                n = 1;
                break;
            }
            // GET: the value words of the line and of its continuation lines.
            auto put_words = [&](std::string_view text) {
                for (std::string_view w : words_of(text)) {
                    // Words beyond the caller's last item are dropped, and n stays within maxn.
                    if (static_cast<std::size_t>(n) >= maxn) break;
                    lines[static_cast<std::size_t>(n++)] = w;
                }
            };
            put_words(line.substr(len));
            // An empty line also reads as starting with a blank, so it adds no words but does not
            // end the entry either.
            for (std::size_t j = i + 1; j < cfg.size() && at(cfg[j], 0) == ' '; ++j) put_words(cfg[j]);
            // N is the position of the last non-blank item (a word cut to
            // an empty field does not count).
            while (n > 0 && lines[static_cast<std::size_t>(n - 1)].is_blank()) --n;
            break;
        }
    }
    for (auto& l : lines)
        if (l.is_blank()) l = ",";
}

void INSTIN(FixedText& inst, FixedText& proc, FixedText& ostxt, int& icpuid, bool& ilcase) {
    auto& s = settings_state();
    // The facts depend on the configuration lines, so they are computed once and kept until
    // set_configuration_lines resets them.
    if (!s.facts) {
        InstallationFacts f;
        std::vector<FixedText> item(1, FixedText(50));
        int n = 0;
        CFGLUP("GET", "INSTALLATION", item, n);
        FixedText text(50, item[0].view());
        FixedText comp(80);
        COMPNM(comp);
        const std::size_t used = text.trimmed().size();
        // The computer name goes behind the configured text with a gap, and is left out when that
        // text uses more than 48 of the 50 characters.
        if (used + 2 <= 50) text.put(used + 2, comp.trimmed());
        f.inst = std::string(text.trimmed());
        FixedText t(80);
        PRCTYP(t);
        f.proc = std::string(t.trimmed());
        OSTEXT(t);
        f.os = std::string(t.trimmed());
        f.cpuid = CPUIDN();
        std::vector<FixedText> lc(1, FixedText(15));
        CFGLUP("GET", "LETTER-CASE", lc, n);
        f.lcase = lc[0] == "UPPER";
        // Stored only after every query has finished, so the cache never holds a half-filled set.
        s.facts = std::move(f);
    }
    inst = s.facts->inst;
    proc = s.facts->proc;
    ostxt = s.facts->os;
    icpuid = s.facts->cpuid;
    ilcase = s.facts->lcase;
}

void ENVVAL(std::string_view name, FixedText& value) {
    value.blank();
    // getenv needs a NUL-terminated name, which a string_view does not promise, hence the copy.
    const std::string key(trim_right(name));
    if (key.empty() || key.size() >= 80) return;
    if (const char* v = std::getenv(key.c_str())) value = v;
}

void TIMSTP(FixedText& text) {
    const std::tm tm = local_now();
    text = two(tm.tm_hour) + ":" + two(tm.tm_min) + ":" + two(tm.tm_sec);
}

void DATSTP(FixedText& text) {
    const std::tm tm = local_now();
    text = two(tm.tm_mday) + "-" + std::string(month_abbr(tm.tm_mon + 1)) + "-" + std::to_string(tm.tm_year + 1900);
}

void DATRAW(FixedText& text) {
    const std::tm tm = local_now();
    text = std::to_string(tm.tm_year + 1900) + two(tm.tm_mon + 1) + two(tm.tm_mday);
}

void DATTXT(std::string_view in, FixedText& out) {
    const std::string_view w = date_word(in);
    const std::size_t width = out.width();
    switch (w.size()) {
        case 6:
        case 8: {
            // The year is whatever remains beside four digits of month and day, two or four
            // characters long. "110406" gives "06-APR-11" and needs a field of 9.
            const std::size_t yl = w.size() - 4;
            if (width < yl + 7) return;
            const long y = digits(w.substr(0, yl));
            const long m = digits(w.substr(yl, 2));
            const long d = digits(w.substr(yl + 2, 2));
            if (y < 0 || d < 0 || m < 1 || m > 12) return;
            out = two(d) + "-" + std::string(month_abbr(static_cast<int>(m))) + "-" + std::string(w.substr(0, yl));
            return;
        }
        case 9:
        case 11: {
            // Here the seven characters of "DD-MMM-" are taken off to get the year length. "
            // 6-APR-2011" becomes "20110406", with the blank day position filled by a zero.
            const std::size_t yl = w.size() - 7;
            if (width < yl + 4 || w[2] != '-' || w[6] != '-') return;
            std::string day(w.substr(0, 2));
            if (day[0] == ' ') day[0] = '0';
            out = std::string(w.substr(7, yl)) + two(month_of(w.substr(3, 3))) + day;
            return;
        }
        default:
            return;
    }
}

void DATCNV(std::string_view option, std::string_view date1, FixedText& date2, int& iout) {
    const std::string opt = upper_text(trim_right(option));
    // Set before any check, so each early return below reports failure without further work.
    iout = -1;
    const auto d1 = read_date(date1);
    if (!d1) return;
    if (opt == "FORMAT") {
        iout = d1->form;
    } else if (opt == "LONG") {
        if (date2.width() < 11) return;
        date2 = two(d1->d) + "-" + std::string(month_abbr(d1->m)) + "-" + std::to_string(d1->y);
        iout = 0;
    } else if (opt == "SHORT") {
        if (date2.width() < 8) return;
        std::string y = std::to_string(d1->y);
        // The year went through a number and lost its leading zeros; they are put back so that the
        // result has eight characters and can be read again.
        y.insert(0, y.size() < 4 ? 4 - y.size() : 0, '0');
        date2 = y + two(d1->m) + two(d1->d);
        iout = 0;
    } else if (opt == "DIF") {
        const auto d2 = read_date(date2.view());
        if (!d2) return;
        // Positive when DATE1 is the later date: 20000103 against 20000101 gives 2.
        iout = static_cast<int>(day_number(d1->y, d1->m, d1->d) - day_number(d2->y, d2->m, d2->d));
    } else if (opt == "JULIAN") {
        iout = static_cast<int>(day_number(d1->y, d1->m, d1->d));
    }
}

void CPUDIF(int& itime) {
    const std::clock_t c = std::clock();
    // Calling with 0 gives the total so far, and passing that total back later gives the time
    // between. With 150 in ITIME and 2.3 seconds used, the result is 230 - 150 = 80.
    const auto hundredths = static_cast<std::int64_t>(c) * 100 / CLOCKS_PER_SEC;
    itime = static_cast<int>(hundredths - itime);
}

int NEGINT(int& i) {
    i = -i;
    return i;
}

int LENTRM(std::string_view text) { return static_cast<int>(trimmed_length(text)); }

void UPCASE(FixedText& text) {
    for (std::size_t i = 0; i < text.width(); ++i) text[i] = UPCHAR(text[i]);
}

void UPCASE(std::string& text) {
    for (char& c : text) c = UPCHAR(c);
}

char UPCHAR(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

void MIXCAS(FixedText& text) {
    const std::string_view v = text.view();
    if (std::any_of(v.begin(), v.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return;
    // The loop ends at index 1, so the first character is never changed and text[i - 1] always
    // exists. Any non-blank counts as a predecessor: O'BRIEN becomes O'brien.
    for (std::size_t i = text.width(); i-- > 1;)
        if (text[i] >= 'A' && text[i] <= 'Z' && text[i - 1] != ' ') text[i] = static_cast<char>(text[i] - 'A' + 'a');
}

int FSTNBL(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ' && text[i] != '\0') return static_cast<int>(i) + 1;
    return -1;
}

std::vector<std::string> fixed_config_paths(std::string_view file, std::string_view env_var) {
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    // A variable that is unset, empty or holds a relative path counts as absent, which keeps the
    // results independent of the current folder.
    auto absolute_env = [](std::string_view var) -> std::optional<fs::path> {
        const char* v = std::getenv(std::string(var).c_str());
        if (!v || !*v) return std::nullopt;
        fs::path p(v);
        if (!p.is_absolute()) return std::nullopt;
        return p;
    };
    if (!env_var.empty())
        if (auto p = absolute_env(env_var)) paths.push_back(p->string());
    // HOME is consulted only when XDG_CONFIG_HOME gives no absolute path; the two are never both
    // listed. FILE should be relative, because the path operator / discards the folder before an
    // absolute right-hand side.
    if (auto x = absolute_env("XDG_CONFIG_HOME"))
        paths.push_back((*x / "karvo" / fs::path(file)).string());
    else if (auto h = absolute_env("HOME"))
        paths.push_back((*h / ".config" / "karvo" / fs::path(file)).string());
    paths.push_back((fs::path("/etc/karvo") / fs::path(file)).string());
    return paths;
}

std::string configuration_file_path() {
    // With an error code the check returns false for a place that cannot be examined, instead of
    // throwing, and the search moves on.
    std::error_code ec;
    for (const auto& p : fixed_config_paths("karvo.cfg", "BRENDAX_CONFIG"))
        if (std::filesystem::is_regular_file(p, ec)) return p;
    return {};
}

void load_configuration_lines() {
    auto& s = settings_state();
    if (s.config_loaded) return;
    // Marked before reading, so a missing file is not looked for again on each lookup.
    s.config_loaded = true;
    const std::string path = configuration_file_path();
    if (!path.empty()) s.config = read_config_file(path);
}

void set_configuration_lines(std::vector<std::string> lines) {
    auto& s = settings_state();
    s.config = std::move(lines);
    s.config_loaded = true;
    // The installation text and letter case came from the old lines, so INSTIN has to compute them
    // afresh.
    s.facts.reset();
}

}  // namespace brx
