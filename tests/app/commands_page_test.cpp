// The page of the commands' dialogues (docs/commands.md) against the
// program: every batch line of the page runs in batch, and typed one
// parameter a line at the terminal it shows the page's prompts, in the
// page's order, with the page's defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/convert/sacs/model_fixture.h"
#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

struct Prompt {
    std::string text;
    std::string def;  // as shown between the slashes; "(none)" when none is shown
    bool operator==(const Prompt&) const = default;
};

void PrintTo(const Prompt& p, std::ostream* os) { *os << '"' << p.text << "\" /" << p.def << "/"; }

struct Section {
    std::string title;
    std::vector<Prompt> prompts;
    std::vector<std::string> before;
    std::string line;
};

// The texts between backticks in TEXT, in order.
std::vector<std::string> quoted(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t a = text.find('`'); a != std::string::npos; a = text.find('`', a + 1)) {
        const std::size_t b = text.find('`', a + 1);
        if (b == std::string::npos) break;
        out.push_back(text.substr(a + 1, b - a - 1));
        a = b;
    }
    return out;
}

std::string cell(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.size() >= 2 && s.front() == '`' && s.back() == '`') s = s.substr(1, s.size() - 2);
    return s;
}

// The sections of the page: "### title", its table of prompts, "Before:"
// and "Batch:".
std::vector<Section> sections_of(const std::string& page) {
    std::vector<Section> out;
    for (const std::string& line : read_lines(page)) {
        if (line.rfind("### ", 0) == 0) {
            out.push_back({line.substr(4), {}, {}, {}});
        } else if (out.empty()) {
            continue;
        } else if (line.rfind("| ", 0) == 0 && line != "| prompt | default |") {
            const std::size_t bar = line.find(" | ", 2);
            if (bar == std::string::npos) continue;
            out.back().prompts.push_back(
                {cell(line.substr(2, bar - 2)), cell(line.substr(bar + 3, line.size() - bar - 5))});
        } else if (line.rfind("Before: ", 0) == 0) {
            out.back().before = quoted(line);
        } else if (line.rfind("Batch: ", 0) == 0) {
            const std::vector<std::string> q = quoted(line);
            if (!q.empty()) out.back().line = q.front();
        }
    }
    return out;
}

// The parameters of a command line: words split at blanks outside quotes.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    bool in_quote = false;
    for (char c : line) {
        if (c == '\'') in_quote = !in_quote;
        if (c == ' ' && !in_quote) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// The prompts a terminal session showed, in order.
std::vector<Prompt> prompts_shown(const std::string& out) {
    // A slash belongs to the text only inside a word that runs up to the
    // question mark ("OFF/ON? "); elsewhere it opens a default.
    static const std::regex kPrompt(R"(([A-Za-z#](?:[^?/\n]|/(?=[A-Za-z]+\? ))*?)\? (?:/([^/\n]*)/)?)");
    std::vector<Prompt> found;
    for (std::sregex_iterator it(out.begin(), out.end(), kPrompt), end; it != end; ++it) {
        std::string text = (*it)[1].str();
        if (!text.empty() && text.front() == '#') text.erase(0, 1);
        found.push_back({cell(text), (*it)[2].matched ? (*it)[2].str() : "(none)"});
    }
    return found;
}

void prepare(const TempDir& dir) {
    fs::copy_file(data_dir().parent_path().parent_path() / "examples" / "model.KIF", dir.path() / "model.KIF");
    std::vector<KifRec> m = {{"IDENT", {1, 1, 0, 0}}, {"GNODE", {1, 1, 6, 123456}}, {"GCOORD", {1, 0, 0, 0}}};
    for (int c = 1; c <= 2; ++c)
        m.push_back({"RDRESREF", {7, static_cast<float>(c), 1, static_cast<float>(10 * c), 0, 0, 0}});
    m.push_back({"WDRESREF", {7, 1, 0, 1, 5, 1, 0}});
    write_kif(dir.file("res.KIF"), m);
    // A 10 m beam between two joints with an I section, in SACS and in
    // StruCAD form.
    using sacs::test::card;
    const std::string sect =
        card({{1, "SECT"}, {6, "W1"}, {16, "WF"}, {50, "  30.0"}, {56, " 2.00"}, {61, "  60.0"}, {67, " 1.20"}});
    const std::string grup =
        card({{1, "GRUP"}, {6, "BM1"}, {10, "W1"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}, {71, "  7.85"}});
    const std::string member = card({{1, "MEMBER"}, {8, " 101"}, {12, " 102"}, {17, "BM1"}});
    const std::string j1 = card({{1, "JOINT"}, {7, " 101"}, {55, "111111"}});
    const std::string j2 = card({{1, "JOINT"}, {7, " 102"}, {12, "  10.00"}});
    write_file(dir.file("jacket.INP"),
               sacs::test::lines({card({{1, "OPTIONS"}, {14, "MN"}}), card({{1, "SECT"}}), sect, card({{1, "GRUP"}}),
                                  grup, card({{1, "MEMBER"}}), member, card({{1, "JOINT"}}), j1, j2, "END"}));
    write_file(dir.file("jacket.S3D"),
               sacs::test::lines({card({{1, "UNIT"}, {5, "I"}, {7, "M"}}), sect, grup, member, j1, j2, "END"}));
    // Two nodes with displacements in four result cases: cases 1 and 2 are
    // time steps (at 1.5 and 0.5), cases 3 and 4 dynamic cases with a
    // period (10 and 12) and a wave direction (0).
    std::vector<KifRec> d = {{"IDENT", {1, 1, 0, 0}}};
    for (float n = 1; n <= 2; ++n) d.push_back({"GNODE", {n, n, 6, 0}});
    for (float n = 1; n <= 2; ++n) d.push_back({"GCOORD", {n, n, 0, 0}});
    d.push_back({"RDNODRES", {9, 1, 6, 1, 2, 3, 4, 5, 6}});
    d.push_back({"RVNODDIS", {-4, 2, 2, 4}});
    for (int c = 1; c <= 4; ++c) {
        const float fc = static_cast<float>(c);
        if (c <= 2)
            d.push_back({"RDRESREF", {10, fc, 1, fc, 0, 0, 1, 2, fc, c == 1 ? 1.5f : 0.5f}});
        else
            d.push_back({"RDRESREF", {13, fc, 1, fc, 2, 0, 2, 7, fc - 2, c == 3 ? 10.0f : 12.0f, 5, 1, 0}});
        for (float n = 1; n <= 2; ++n) {
            std::vector<float> v = {11, fc, n, 1, 0};
            for (float k = 1; k <= 6; ++k) v.push_back(0.001f * fc * n * k);
            d.push_back({"RVNODDIS", v});
        }
    }
    write_kif(dir.file("dyn.KIF"), d);
    // Three time steps of a time and six values.
    write_file(dir.file("motion.TAB"),
               "0.0 1 2 3 4 5 6\n"
               "0.5 2 3 4 5 6 7\n"
               "1.0 3 4 5 6 7 8\n");
    write_file(dir.file("sub.JNL"),
               " OPEN KIN-DIRECT-ACCESS ' ' s1 NEW\n"
               " OPEN KIN-DIRECT-ACCESS ' ' s2 NEW\n");
}

std::string typed(const std::vector<std::string>& before, const std::vector<std::string>& words) {
    std::string in;
    for (const std::string& b : before) in += b + "\n";
    for (const std::string& w : words) in += w + "\n";
    return in + "EXIT\n";
}

TEST(CommandsPage, EveryBatchLineRunsWithItsPrompts) {
    const fs::path page = data_dir().parent_path().parent_path() / "docs" / "commands.md";
    const std::vector<Section> sections = sections_of(page.string());
    ASSERT_GE(sections.size(), 20u);
    for (const Section& s : sections) {
        ASSERT_FALSE(s.line.empty()) << s.title << ": no batch line";
        ASSERT_FALSE(s.prompts.empty()) << s.title << ": no prompts";
        // In batch: the line runs and the run ends with 0.
        {
            TempDir dir;
            prepare(dir);
            std::string job;
            for (const std::string& b : s.before) job += " " + b + "\n";
            const RunResult r = batch_run(dir, job + " " + s.line + "\n");
            EXPECT_EQ(r.exit_code, 0) << s.title << "\n" << r.out;
        }
        // At the terminal, one parameter a line: the page's prompts after
        // those of the lines before it.
        TempDir dir;
        prepare(dir);
        const RunResult base = run_brendax({"-L", "/NAME=session"}, dir.path(), typed(s.before, {}));
        TempDir dir2;
        prepare(dir2);
        const RunResult full = run_brendax({"-L", "/NAME=session"}, dir2.path(), typed(s.before, words_of(s.line)));
        const std::vector<Prompt> before = prompts_shown(base.out);
        std::vector<Prompt> shown = prompts_shown(full.out);
        ASSERT_GE(shown.size(), before.size()) << s.title;
        shown.erase(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(before.size()));
        EXPECT_EQ(shown, s.prompts) << s.title << "\n" << full.out;
    }
}

}  // namespace
}  // namespace brx::test
