/*
 * Starts and ends a run and writes what stands at its head: message log, input file, banner and
 * identification lines. PRGSTA loads the configuration, opens the log and the input, and only then
 * writes the banner, since that goes to the unit the log belongs to; PRGSTP and EXITRC close units
 * at the end. The banner is laid out on a Page in memory, where boxes, star art and texts are put
 * by line and column, and is then turned into lines. BATCHM keeps its answer in runenv_state() and
 * also influences the banner layout.
 */
#include "base/runenv.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "base/cmdline.h"
#include "base/files.h"
#include "base/internal/routines.h"
#include "base/internal/state.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "platform/shell.h"

namespace brx {

namespace {

// ---------------------------------------------------------------- glyphs ---

struct Glyph {
    char ch;
    std::array<std::string_view, 7> rows;  // all of one width
};

// The big-letter font: 7 rows, 7 columns wide except K, 1 and "." .
constexpr Glyph kFont[] = {
    {'A', {"  ***  ", " *   * ", "*     *", "*******", "*     *", "*     *", "*     *"}},
    {'B', {"****** ", "*     *", "*     *", "****** ", "*     *", "*     *", "****** "}},
    {'C', {" ***** ", "*     *", "*      ", "*      ", "*      ", "*     *", " ***** "}},
    {'D', {"*****  ", "*    * ", "*     *", "*     *", "*     *", "*    * ", "*****  "}},
    {'E', {"*******", "*      ", "*      ", "*****  ", "*      ", "*      ", "*******"}},
    {'F', {"*******", "*      ", "*      ", "*****  ", "*      ", "*      ", "*      "}},
    {'G', {" ***** ", "*     *", "*      ", "*  ****", "*     *", "*     *", " ***** "}},
    {'H', {"*     *", "*     *", "*     *", "*******", "*     *", "*     *", "*     *"}},
    {'I', {" ***** ", "   *   ", "   *   ", "   *   ", "   *   ", "   *   ", " ***** "}},
    {'J', {"    ***", "     * ", "     * ", "     * ", "*    * ", "*    * ", " ****  "}},
    {'K', {"*    *", "*   * ", "*  *  ", "***   ", "*  *  ", "*   * ", "*    *"}},
    {'L', {"*      ", "*      ", "*      ", "*      ", "*      ", "*      ", "*******"}},
    {'M', {"*     *", "**   **", "* * * *", "*  *  *", "*     *", "*     *", "*     *"}},
    {'N', {"*     *", "**    *", "* *   *", "*  *  *", "*   * *", "*    **", "*     *"}},
    {'O', {" ***** ", "*     *", "*     *", "*     *", "*     *", "*     *", " ***** "}},
    {'P', {"****** ", "*     *", "*     *", "****** ", "*      ", "*      ", "*      "}},
    {'Q', {" ***** ", "*     *", "*     *", "*     *", "*   * *", "*    * ", " **** *"}},
    {'R', {"****** ", "*     *", "*     *", "****** ", "*   *  ", "*    * ", "*     *"}},
    {'S', {" ***** ", "*     *", "*      ", " ***** ", "      *", "*     *", " ***** "}},
    {'T', {"*******", "   *   ", "   *   ", "   *   ", "   *   ", "   *   ", "   *   "}},
    {'U', {"*     *", "*     *", "*     *", "*     *", "*     *", "*     *", " ***** "}},
    {'V', {"*     *", "*     *", "*     *", " *   * ", " *   * ", "  * *  ", "   *   "}},
    {'W', {"*     *", "*     *", "*     *", "*  *  *", "* * * *", "**   **", "*     *"}},
    {'X', {"*     *", " *   * ", "  * *  ", "   *   ", "  * *  ", " *   * ", "*     *"}},
    {'Y', {"*     *", " *   * ", "  * *  ", "   *   ", "   *   ", "   *   ", "   *   "}},
    {'Z', {"*******", "     * ", "    *  ", "   *   ", "  *    ", " *     ", "*******"}},
    {'0', {" ***** ", "*    **", "*   * *", "*  *  *", "* *   *", "**    *", " ***** "}},
    {'1', {"  *  ", " **  ", "* *  ", "  *  ", "  *  ", "  *  ", "*****"}},
    {'2', {" ***** ", "*     *", "      *", "  **** ", " *     ", "*      ", "*******"}},
    {'3', {" ***** ", "*     *", "      *", "  **** ", "      *", "*     *", " ***** "}},
    {'4', {"    ** ", "   * * ", "  *  * ", " *   * ", "*******", "     * ", "     * "}},
    {'5', {"*******", "*      ", "****** ", "      *", "      *", "*     *", " ***** "}},
    {'6', {" ***** ", "*      ", "*      ", "****** ", "*     *", "*     *", " ***** "}},
    {'7', {"*******", "     * ", "    *  ", "   *   ", "  *    ", "  *    ", "  *    "}},
    {'8', {" ***** ", "*     *", "*     *", " ***** ", "*     *", "*     *", " ***** "}},
    {'9', {" ***** ", "*     *", "*     *", " ******", "      *", "      *", " ***** "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " **  ", " **  "}},
    {' ', {"       ", "       ", "       ", "       ", "       ", "       ", "       "}},
};

// The family name in lower-case star art: ten rows, 8 to 10 columns a glyph.
constexpr std::array<std::array<std::string_view, 10>, 5> kFamilyArt = {{
    {"**       ", "**       ", "**       ", "**    ** ", "**   **  ", "** **    ", "****     ",
     "** **    ", "**   **  ", "**    ** "},
    {"         ", "         ", "         ", " ******  ", "      ** ", "      ** ", " ******* ",
     "**    ** ", "**    ** ", " ***** **"},
    {"        ", "        ", "        ", "** **** ", "***   **", "**      ", "**      ",
     "**      ", "**      ", "**      "},
    {"          ", "          ", "          ", "**      **", "**      **", " **    ** ",
     " **    ** ", "  **  **  ", "   ****   ", "    **    "},
    {"         ", "         ", "         ", "  *****  ", " **   ** ", "**     **", "**     **",
     "**     **", " **   ** ", "  *****  "},
}};

const Glyph* find_glyph(char c) {
    for (const Glyph& g : kFont)
        if (g.ch == c) return &g;
    return nullptr;
}

// ---------------------------------------------------------------- banner ---

constexpr int kPageLines = 70;
constexpr int kPageWidth = 131;

// The banner page: 70 lines of 131 characters, positions counted from 1.
class Page {
public:
    Page() : lines_(kPageLines, std::string(kPageWidth, ' ')) {}

    // Characters outside the page are dropped one by one, so a text may start left of column 1 or
    // run past column 131: put(3, 130, "abcd") keeps "a" and "b". Blanks in TEXT overwrite what
    // was there. Only a text with a non-blank character moves the last line, so blank rows of star
    // art do not lengthen the page.
    void put(int line, int col, std::string_view text) {
        if (line < 1 || line > kPageLines) return;
        std::string& l = lines_[static_cast<std::size_t>(line - 1)];
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int c = col + static_cast<int>(i);
            if (c >= 1 && c <= kPageWidth) l[static_cast<std::size_t>(c - 1)] = text[i];
        }
        if (!trim_right(text).empty()) last_ = std::max(last_, line);
    }
    void fill(int line, int from, int to, char ch) {
        if (to >= from) put(line, from, std::string(static_cast<std::size_t>(to - from + 1), ch));
    }
    // A box of THICK characters on every side, lines TOP..BOTTOM, columns LEFT..RIGHT.
    void box(int top, int bottom, int left, int right, int thick) {
        for (int k = 0; k < thick; ++k) {
            fill(top + k, left, right, '*');
            fill(bottom - k, left, right, '*');
        }
        for (int l = top; l <= bottom; ++l) {
            fill(l, left, left + thick - 1, '*');
            fill(l, right - thick + 1, right, '*');
        }
    }
    int last() const { return last_; }
    void touch(int line) { last_ = std::max(last_, line); }

    // Lines 1..last, each up to its last non-blank (at least one character,
    // at most LIMIT, or LONGER for the lines listed there).
    std::vector<std::string> out(int limit, int long_line_a, int long_line_b, int longer) const {
        std::vector<std::string> v;
        for (int l = 1; l <= last_; ++l) {
            // Line numbers start at 1, so a caller that passes 0 names no line. On the wide page
            // LIMIT is 131 and a LONGER of 80 changes nothing; on the others the two title lines
            // get 80 columns instead of 79.
            const int lim = (l == long_line_a || l == long_line_b) ? std::max(limit, longer) : limit;
            std::string_view s(lines_[static_cast<std::size_t>(l - 1)]);
            s = trim_right(s.substr(0, static_cast<std::size_t>(lim)));
            v.emplace_back(s.empty() ? std::string(" ") : std::string(s));
        }
        return v;
    }

private:
    std::vector<std::string> lines_;
    int last_ = 0;
};

void star_art(Page& p, int first_line, int col, int gap) {
    // Each glyph advances the column by its own width plus GAP. The five are 9, 9, 8, 10 and 9
    // wide, so from column 32 with a gap of 3 the art covers columns 32 to 88, and from column 7
    // with a gap of 2 it covers 7 to 59.
    for (const auto& glyph : kFamilyArt) {
        for (int r = 0; r < 10; ++r) p.put(first_line + r, col, glyph[static_cast<std::size_t>(r)]);
        col += static_cast<int>(glyph[0].size()) + gap;
    }
}

std::string spaced(std::string_view name) {
    std::string s;
    for (char c : name) {
        s += c;
        s += ' ';
    }
    return s;
}

std::string cut(std::string_view s, std::size_t n) { return std::string(trim_right(s.substr(0, std::min(n, s.size())))); }

std::string fixed_value(void (*get)(FixedText&), std::size_t width) {
    FixedText t(width);
    get(t);
    return std::string(t.trimmed());
}

// Today's date and time and the installation facts, texts cut to WIDTH.
struct RunFacts {
    std::string date, time, inst, proc, os;
    int cpuid = 0;
    bool lcase = false;
};

RunFacts run_facts(std::size_t width) {
    RunFacts f;
    FixedText d(11), t(8), inst(width), proc(width), os(width);
    DATSTP(d);
    TIMSTP(t);
    INSTIN(inst, proc, os, f.cpuid, f.lcase);
    f.date = d.str();
    f.time = t.str();
    f.inst = inst.str();
    f.proc = proc.str();
    f.os = os.str();
    return f;
}

// Narrow has star art above a thin box, Small a box alone with the family name in spaced capitals,
// and Wide star art above a thick box that holds the program name in big letters, over 131
// columns.
enum class Layout { Narrow, Small, Wide };

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "Error opening" boxes and the stop for a file the start could not open.
// The second box says why; a batch run shows it too (its boxes go to
// standard error and never wait), or the run would end without a reason.
[[noreturn]] void open_failed(std::string_view file, int iostat) {
    shell_msgbox(102, "Error opening " + std::string(file));
    FixedText text(80);
    IOSTXT(iostat, text);
    shell_msgbox(102, text.trimmed());
    EXITRC(1);
}

}  // namespace

int standard_output_unit() {
    int in = 0, out = 0;
    STDUNI(2, in, out);
    return out;
}

// --------------------------------------------------------- start and stop ---

int PRGSTA(std::string_view name, std::string_view title, std::string_view version,
           std::string_view update, std::string_view notes, std::string_view date,
           std::string_view header) {
    int in = 0, out = 0;
    STDUNI(2, in, out);
    FixedText prog(20, name);
    PRGNAM("PUT", prog);
    load_configuration_lines();
    // OPNMLG and OPNINP do not return a failed open: they end the process through open_failed, so
    // the banner is reached only when neither of them failed.
    OPNMLG(name, out);
    OPNINP(in);
    BANNER(out, name, title, version, update, notes, date, header);

    std::vector<FixedText> items(40, FixedText(132));
    int n = 0;
    CFGLUP("GET", "INSTALLATION", items, n);
    FixedText inst(80, items[0].trimmed());
    for (int i = 1; i < n; ++i) {
        // The items are joined with one blank between them: "KL" has length 2, so the next item
        // starts at position 4. Joining stops when not even one character would fit within the 80.
        const std::size_t len = trimmed_length(inst.view());
        if (len + 2 > inst.width()) break;
        inst.put(len + 2, items[static_cast<std::size_t>(i)].trimmed());
    }
    // A lone comma is not stored as the installation, just as the banner skips an address line
    // that holds nothing else.
    if (inst.trimmed() != ",") SETSTO("PUT", "INSTALLATION", inst);
    return kRunGoesOn;
}

void PRGSTP(std::string_view) {
    int in = 0, out = 0;
    STDUNI(2, in, out);
    int iostat = 0;
    CLOSEF(out, iostat);
    // The input file is named by INPNAME when it was opened at the start;
    // INPFILE is the older name of the same setting.
    FixedText inpfile(80), inpname(256);
    SETSTO("GET", "INPFILE", inpfile);
    SETSTO("GET", "INPNAME", inpname);
    // With neither name set, OPNINP opened nothing, and the input unit is left alone.
    if (!inpfile.is_blank() || !inpname.is_blank()) CLOSEF(in, iostat);
}

void OPNMLG(std::string_view name, int iunit) {
    FixedText outname(90);
    SETSTO("GET", "OUTNAME", outname);
    std::string file;
    int iostat = 0;
    // OUTNAME decides: blank gives a log named after the program, NOOPEN opens none, and any other
    // text is the file itself.
    if (outname.is_blank()) {
        // A log that another session in this folder holds is left to it:
        // this session logs under a name of its own and says so. Each name
        // is claimed (recio.h), so that sessions starting together never
        // share one, and none renames another's log to .bak. A folder in the
        // place of the log (or of its .bak) is refused, as it is for any
        // output, and the run does not start.
        const std::string stem(trim_right(name));
        std::string own = stem;
        for (int n = 2;; ++n) {
            OPNPRT(iunit, "", own, ".MLG", "NEW", iostat);
            // Only a held file leads to another try. The names run NAME, NAME-2, NAME-3 and so on
            // to NAME-999; any other status, good or bad, ends the loop at once and is judged
            // below.
            if (iostat != recio::kReadOnlyOrLocked || n >= 1000) break;
            own = stem + "-" + std::to_string(n);
        }
        file = recio::refused_file(own + ".MLG", iostat);
        // The notice goes into the log itself, so it is written only once the open has succeeded;
        // the echo is switched on for it so that the user sees at the start where the log is.
        if (iostat == 0 && own != stem) {
            recio::set_echo(iunit, 1);
            static_cast<void>(recio::write_line(
                iunit, " THE MESSAGE LOG " + stem + ".MLG IS IN USE BY ANOTHER SESSION; THIS SESSION LOGS TO " + file));
            recio::set_echo(iunit, -1);
        }
    } else if (outname.trimmed() == "NOOPEN") {
        return;
    } else {
        file = std::string(outname.trimmed());
        // A file that is already open on some unit is not opened a second time, and the echo and
        // failure settings below are not made for it.
        if (recio::unit_of_file(file) != 0) return;
        OPNPRT(iunit, "", file, "", "NEW", iostat);
    }
    if (iostat != 0) open_failed(file, iostat);
    // The log is the terminal's copy: every line also reaches standard output.
    recio::set_echo(iunit, 1);
    // A log that can no longer be written (a full disk) says so on standard
    // error, and the lines it misses go there: the end of the run reaches
    // someone.
    recio::set_failure_copy(iunit, 2);
}

void OPNINP(int iunit) {
    FixedText inpname(256);
    SETSTO("GET", "INPNAME", inpname);
    if (inpname.is_blank()) return;
    int iostat = 0;
    OPNFIL(iunit, "", inpname.trimmed(), "", "READ", "FORMATTED", iostat);
    if (iostat != 0) open_failed(inpname.trimmed(), iostat);
}

bool BATCHM() {
    auto& s = runenv_state();
    // 0 means not asked yet, 1 not batch, 2 batch. The argument is read on the first call, and
    // later calls answer from run_mode. Letter case is ignored, and any value but "BATCH" gives 1.
    if (s.run_mode == 0) {
        FixedText value(10);
        int istat = 0;
        ARGVAL("RUN-MODE", value, istat);
        s.run_mode = upper(std::string(value.trimmed())) == "BATCH" ? 2 : 1;
    }
    return s.run_mode == 2;
}

// ----------------------------------------------------------------- banner ---

std::vector<std::string> banner_lines(std::string_view name, std::string_view title,
                                      std::string_view version, std::string_view update,
                                      std::string_view notes, std::string_view date,
                                      std::string_view header) {
    const std::string_view form = trim_right(header);
    if (form == "NONE") return {};

    const std::string user = fixed_value(USRNAM, 80);
    const std::string account = fixed_value(ACCNAM, 80);
    const bool batch = BATCHM();

    Layout layout = Layout::Narrow;
    bool new_page = false;
    // The branch does nothing but must stay: it keeps a batch run that asks for SHORT from falling
    // to the last branch, which gives a batch run the wide page. An unknown form outside batch
    // gets the same narrow layout without a new page.
    if (form == "SHORT") {
    } else if (form == "SHORT/SMALL") {
        layout = Layout::Small;
    } else if (form == "NARROW") {
        new_page = true;
    } else if (form == "NARROW/SMALL") {
        layout = Layout::Small;
        new_page = true;
    } else if (form == "LONG" || form == "WIDE" || batch) {
        layout = Layout::Wide;
        new_page = true;
    }

    Page p;
    if (new_page) p.put(1, 1, "1");

    const std::string pname(trim_right(name));
    const std::string_view title_all = trim_right(title);
    const std::string title1 = cut(title_all, 80);
    const int a = static_cast<int>(pname.size());
    const int d = static_cast<int>(title1.size());
    const int dy = new_page ? 4 : 0;

    int limit = 79;           // last column written
    int title_line = 0;       // the lines that may run to column 80
    int below_box = 0;        // line of title characters 81 to 160
    int centre2 = 40;         // their centre
    int left_col = 3, right_col = 43;
    int info_line = 0;

    if (layout == Layout::Wide) {
        limit = kPageWidth;
        star_art(p, 7, 32, 3);
        std::vector<FixedText> rows(7, FixedText(kPageWidth));
        int ncol = 0;
        BIGLET(pname, '*', rows, ncol);
        // Half the wider of big name and title, plus 6 columns, to each side of centre column 65.
        // The box is never narrower than columns 25 to 105 and grows only when HALF exceeds 40: a
        // big name of 52 columns with a title of 80 gives 46, so the box runs from 19 to 111.
        const int half = std::max(ncol, d) / 2 + 6;
        const int left = std::min(25, 65 - half), right = std::max(105, 65 + half);
        p.box(20, 37, std::max(left, 1), std::min(right, kPageWidth), 2);
        const int big_col = 65 - ncol / 2;
        for (int r = 0; r < 7; ++r) p.put(24 + r, big_col, rows[static_cast<std::size_t>(r)].sub(1, static_cast<std::size_t>(ncol)));
        p.put(33, std::max(65 - d / 2, 1), title1);
        below_box = 38;
        centre2 = 65;
        left_col = 20;
        right_col = 70;
        info_line = 40;
    } else {
        int top, name_line, bottom;
        int left, right;
        if (layout == Layout::Small) {
            top = 3 + dy;
            name_line = 7 + dy;
            title_line = 9 + dy;
            bottom = 11 + dy;
            // Until the page edge cuts it, the box leaves at least four blank columns beside name
            // and title: a name of 6 and a title of 40 give columns 15 to 65, with the title in 20
            // to 59. The least box, 28 to 51, makes room for the family name in columns 33 to 45.
            left = std::min({28, 35 - a, 35 - d / 2});
            right = std::max({51, 44 + a, 45 + d - d / 2});
        } else {
            star_art(p, 4, 7, 2);
            top = 16 + dy;
            name_line = 18 + dy;
            title_line = 20 + dy;
            bottom = 22 + dy;
            left = 35 - a;
            right = 44 + a;
            // The name sets the box unless the title needs more. With a name of 6 letters, a title
            // of 8 keeps columns 29 to 50; a title of 40 asks for 65 on the right, more than 50,
            // so both sides follow the title, 15 to 65.
            if (45 + d - d / 2 > 44 + a) {
                left = 35 - d / 2;
                right = 45 + d - d / 2;
            }
        }
        // A title too wide for the page keeps every character: the box
        // stops at the page edge and the title line may use column 80.
        p.box(top, bottom, std::max(left, 1), std::min(right, 79), 1);
        if (layout == Layout::Small) p.put(5 + dy, 33, "K  A  R  V  O");
        p.put(name_line, std::max(40 - a, 1), spaced(pname));
        // A title of 80 characters would start at column 0 and is moved to 1, so it ends in column
        // 80; that is why the title line gets one column more than the rest of the page.
        p.put(title_line, std::max(40 - d / 2, 1), title1);
        below_box = bottom + 1;
        info_line = bottom + 4;
    }

    // A long title is split by position, not between words: characters 1 to 80 stand in the box,
    // 81 to 160 centred just below it, and those from 161 on after the notes.
    if (title_all.size() > 80) {
        const std::string title2 = cut(title_all.substr(80), 80);
        p.put(below_box, std::max(centre2 - static_cast<int>(title2.size()) / 2, 1), title2);
    }

    const RunFacts f = run_facts(25);

    const int l0 = info_line;
    p.put(l0, left_col, "Program id   : " + std::string(trim_right(version)));
    p.put(l0 + 1, left_col, "Release date : " + std::string(trim_right(date)));
    p.put(l0 + 2, left_col, "Access time  : " + f.date + " " + f.time);
    if (!user.empty()) p.put(l0 + 3, left_col, "User id      : " + user);
    if (!account.empty()) p.put(l0 + 4, left_col, "Account      : " + account);
    p.put(l0, right_col, "Computer         : " + f.proc);
    p.put(l0 + 1, right_col, "Impl. update     : " + std::string(trim_right(update)));
    p.put(l0 + 2, right_col, "Operating system : " + f.os);
    std::string id = numedit::edit_i(f.cpuid, 10);
    // The edited number is right-justified in 10 columns; zeros take the place of the leading
    // blanks, so 4711 becomes 0000004711.
    std::replace(id.begin(), id.end(), ' ', '0');
    p.put(l0 + 3, right_col, "CPU id           : " + id);
    p.put(l0 + 4, right_col, "Installation     : " + f.inst);
    p.touch(l0 + 4);

    int next = l0 + 6;
    const std::string_view note_text = trim_right(notes);
    if (!note_text.empty()) {
        p.put(next++, left_col, "Special notes for this program version :");
        for (std::size_t i = 0; i < note_text.size(); i += 50) p.put(next++, left_col, note_text.substr(i, 50));
    }
    if (title_all.size() > 160) p.put(next++, left_col, title_all.substr(160, 95));

    std::vector<FixedText> addresses(5, FixedText(50));
    int n = 0;
    CFGLUP("GET", "LOCAL-ADDRESSES", addresses, n);
    for (int i = 0; i < std::min(n, 5); ++i) {
        const std::string_view a_line = addresses[static_cast<std::size_t>(i)].trimmed();
        if (a_line != ",") p.put(next++, left_col, a_line);
    }

    return p.out(limit, title_line, below_box, 80);
}

void BANNER(int iunit, std::string_view name, std::string_view title, std::string_view version,
            std::string_view update, std::string_view notes, std::string_view date,
            std::string_view header) {
    std::vector<std::string> lines = banner_lines(name, title, version, update, notes, date, header);
    if (lines.empty()) return;
    // Only the case flag is wanted here, so the texts are fetched one character wide. When it is
    // set, the whole banner goes out in capitals.
    const bool lcase = run_facts(1).lcase;
    const bool to_stdout = iunit == standard_output_unit();
    for (std::string& l : lines) {
        if (lcase) l = upper(std::move(l));
        if (to_stdout)
            STDLIN(0, l, static_cast<int>(l.size()));
        else
            put_report_line(iunit, l);
    }
}

void BIGLET(std::string_view text, char fill, std::span<FixedText> rows, int& ncol) {
    // Fewer than seven rows give the upper part of the letters; rows past the seventh are not
    // touched.
    const std::size_t nrows = std::min<std::size_t>(rows.size(), 7);
    for (std::size_t r = 0; r < nrows; ++r) rows[r].blank();
    ncol = 0;
    if (nrows == 0) return;
    // The width of the first row is taken for all, so the others must be at least as wide.
    const int width = static_cast<int>(rows[0].width());
    int col = 1;
    for (char c : trim_right(text)) {
        const Glyph* g = find_glyph(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        if (!g) continue;
        const int w = static_cast<int>(g->rows[0].size());
        // Letters are drawn whole or not at all. In 131 columns 14 letters of width 7 fit, ending
        // in column 124; the fifteenth would end in 133, so the text stops there.
        if (col + w - 1 > width) break;
        for (std::size_t r = 0; r < nrows; ++r)
            for (int k = 0; k < w; ++k)
                if (g->rows[r][static_cast<std::size_t>(k)] != ' ')
                    rows[r][static_cast<std::size_t>(col - 1 + k)] = fill;
        // NCOL is the last column of the letter just drawn, without the two blanks that follow it:
        // "AK" puts A in 1 to 7 and K in 10 to 15 and gives 15.
        ncol = col + w - 1;
        col += w + 2;
    }
}

// ------------------------------------------------- identification lines ---

void IDLINS(std::string_view name, std::string_view version, std::string_view date,
            std::span<FixedText> lines) {
    for (FixedText& l : lines) l.blank();
    // The fields below reach to column 72 on four lines; with less room the lines are returned
    // blank and nothing is fetched.
    if (lines.size() < 4 || lines[0].width() < 72) return;
    auto put = [&](std::size_t line, std::size_t col, std::string_view value) {
        // Twenty characters is the room between the columns: a value at 19 ends at 38, just before
        // the label at 39, and one at 53 ends at 72.
        lines[line].put(col, value.substr(0, std::min<std::size_t>(value.size(), 20)));
    };
    const RunFacts f = run_facts(16);
    FixedText user(20), account(20);
    USRNAM(user);
    ACCNAM(account);

    lines[0].put(9, "DATE:");
    put(0, 19, f.date);
    lines[0].put(39, "TIME:");
    put(0, 53, f.time);
    lines[1].put(9, "PROGRAM:");
    put(1, 19, "KARVO " + std::string(trim_right(name)));
    lines[1].put(39, "VERSION:");
    put(1, 53, std::string(trim_right(version)) + " " + std::string(date));
    lines[2].put(9, "COMPUTER:");
    put(2, 19, f.proc + " " + f.os);
    lines[2].put(39, "INSTALLATION:");
    put(2, 53, f.inst);
    lines[3].put(9, "USER:");
    put(3, 19, user.view());
    lines[3].put(39, "ACCOUNT:");
    put(3, 53, account.view());

    for (FixedText& l : lines)
        for (std::size_t i = 0; i < l.width(); ++i)
            l[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(l[i])));
}

int LOGBAN(int iunit, std::string_view name, std::string_view version, std::string_view date) {
    std::vector<FixedText> lines(4, FixedText(72));
    IDLINS(name, version, date, lines);
    // The first line, with date and time, is left out. Columns 1 to 8 are blank in the others, so
    // the text is taken from column 9 on; END is at least 9, so the length passed to sub is never
    // below 1.
    for (std::size_t i = 1; i < 4; ++i) {
        const std::size_t end = std::max<std::size_t>(trimmed_length(lines[i].view()), 9);
        if (int st = recio::write_line(iunit, "%% " + std::string(lines[i].sub(9, end - 8)))) return st;
    }
    return recio::write_line(iunit, "%%");
}

// ------------------------------------------------------------ orderly stop ---

void WINDUP() { put_report_line(standard_output_unit(), " ***** WINDUP DUMMY ROUTINE CALLED"); }

void WALK() {
    const int out = standard_output_unit();
    put_report_line(out, "        ");
    put_report_line(out, "        ");
    put_report_line(out, " %PROGRAM WALKBACK BY UTIPAK:WALK:");
    put_report_line(out, " " + std::string(33, '_'));
    put_report_line(out, "        ");
    put_report_line(out, " %NOT IMPLEMENTED");
}

void EXITRC(int icode) {
    // The process ends with the code the caller chose. A unit that fails to
    // close now (the message log on a full disk) can only be reported on
    // standard error, and a run that would have ended with 0 ends with 1:
    // what it wrote last may be lost.
    const int st = recio::close_all();
    if (st != 0 && icode == 0) {
        const std::string line = "ERROR AT EXIT, A FILE COULD NOT BE CLOSED: " +
                                 std::string(trim_right(recio::io_status_text(st))) + "\n";
        // Written straight to the descriptor, because close_all has already been through the
        // units; if this fails too, there is nowhere left to report it.
        [[maybe_unused]] const auto n = ::write(STDERR_FILENO, line.data(), line.size());
        icode = 1;
    }
    std::exit(icode);
}

void STDLIN(int isuppr, std::string_view text, int nchar) {
    if (isuppr != 0) return;
    // NCHAR is held between 0 and the length of TEXT, so a negative count writes an empty line and
    // one that is too large the whole text.
    const auto n = static_cast<std::size_t>(std::clamp<int>(nchar, 0, static_cast<int>(text.size())));
    put_report_line(standard_output_unit(), text.substr(0, n));
}

}  // namespace brx
