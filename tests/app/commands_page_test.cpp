// The page of the commands' dialogues (docs/commands.md) against the
// program: every batch line of the page runs in batch, journaled as the
// page says, and typed one
// parameter a line at the terminal it shows the page's prompts, in the
// page's order, with the page's defaults. The lines run in a folder that
// holds the files of examples/, as a user who follows the page has them;
// each section of the page is a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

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
    bool journaled = true;  // its command's words head ("## ") does not say "Not journaled"
};

void PrintTo(const Section& s, std::ostream* os) { *os << s.title; }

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
// and "Batch:", and whether the command's "## " head says it is journaled.
std::vector<Section> sections_of(const std::string& page) {
    std::vector<Section> out;
    bool journaled = true;
    for (const std::string& line : read_lines(page)) {
        if (line.rfind("## ", 0) == 0) {
            journaled = true;
        } else if (line.find("Not journaled") != std::string::npos || line.find("not journaled") != std::string::npos) {
            journaled = false;
        }
        if (line.rfind("### ", 0) == 0) {
            out.push_back({line.substr(4), {}, {}, {}, journaled});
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
    // question mark ("OFF/ON? ") or inside the parentheses that end the
    // text ("(0=No/1=Yes)? "); elsewhere it opens a default.
    static const std::regex kPrompt(
        R"(([A-Za-z#](?:[^?/\n]|/(?=[A-Za-z]+\? )|/(?=[^?\n]*\)\? ))*?)\? (?:/([^/\n]*)/)?)");
    std::vector<Prompt> found;
    for (std::sregex_iterator it(out.begin(), out.end(), kPrompt), end; it != end; ++it) {
        std::string text = (*it)[1].str();
        if (!text.empty() && text.front() == '#') text.erase(0, 1);
        found.push_back({cell(text), (*it)[2].matched ? (*it)[2].str() : "(none)"});
    }
    return found;
}

fs::path repository() { return data_dir().parent_path().parent_path(); }

// The page's folder: every file of examples/, as a user finds them there.
void prepare(const TempDir& dir) {
    for (const fs::directory_entry& e : fs::directory_iterator(repository() / "examples"))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir.path() / e.path().filename());
}

// The sections of the page, read when the tests are listed: each section
// is a test of its own (its own time limit, run side by side with others).
std::vector<Section> page_sections() { return sections_of((repository() / "docs" / "commands.md").string()); }

// A test name of a section title: letters and digits, "_" for the rest.
std::string test_name(const std::string& title) {
    std::string out;
    for (char c : title) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += c;
        else if (c == '#')
            out += "Hash";
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

std::string typed(const std::vector<std::string>& before, const std::vector<std::string>& words) {
    std::string in;
    for (const std::string& b : before) in += b + "\n";
    for (const std::string& w : words) in += w + "\n";
    return in + "EXIT\n";
}

TEST(CommandsPage, HasItsSectionsEachWithPromptsAndABatchLine) {
    const std::vector<Section> sections = page_sections();
    ASSERT_GE(sections.size(), 20u);
    std::set<std::string> names;
    for (const Section& s : sections) {
        EXPECT_FALSE(s.line.empty()) << s.title << ": no batch line";
        EXPECT_FALSE(s.prompts.empty()) << s.title << ": no prompts";
        EXPECT_TRUE(names.insert(test_name(s.title)).second) << s.title << ": a second section of that name";
    }
}

// The converters ask prompts of their own after the file's: each has a
// section, so that its dialogue is on the page and run by the test below.
TEST(CommandsPage, EveryConverterDialogueHasASection) {
    std::set<std::string> titles;
    for (const Section& s : page_sections()) titles.insert(s.title);
    for (const char* command : {"READ PATRAN", "READ INTERGRAPH", "READ ANSYS", "WRITE PATRAN", "WRITE INTERGRAPH",
                                "WRITE ANSYS", "CONVERT SACS-TO-FEM", "CONVERT STRUCAD-TO-FEM"})
        EXPECT_TRUE(titles.count(command)) << command << ": no section on the page";
}

class CommandsPageSection : public testing::TestWithParam<Section> {};

// The section's batch line runs in batch and ends with 0; typed one
// parameter a line at the terminal it shows the page's prompts after those
// of the lines before it.
TEST_P(CommandsPageSection, BatchLineRunsWithItsPrompts) {
    const Section& s = GetParam();
    ASSERT_FALSE(s.line.empty()) << s.title << ": no batch line";
    ASSERT_FALSE(s.prompts.empty()) << s.title << ": no prompts";
    {
        TempDir dir;
        prepare(dir);
        std::string job;
        for (const std::string& b : s.before) job += " " + b + "\n";
        const RunResult r = batch_run(dir, job + " " + s.line + "\n");
        EXPECT_EQ(r.exit_code, 0) << s.title << "\n" << r.out;
        // The journal holds the command (and the lines before of its word),
        // or none of them where the page says it is not journaled.
        const std::string word = s.title.substr(0, s.title.find(' '));
        const auto of_word = [&word](const std::string& l) { return l == word || l.rfind(word + " ", 0) == 0; };
        long live = 0;
        for (const std::string& l : read_lines(dir.file("session.JNL")))
            if (l.size() > 1 && l.front() == ' ' && of_word(l.substr(1))) ++live;
        if (s.journaled) {
            EXPECT_GT(live, std::count_if(s.before.begin(), s.before.end(), of_word))
                << s.title << ": the page says it is journaled\n"
                << read_file(dir.file("session.JNL"));
        } else {
            EXPECT_EQ(live, 0) << s.title << ": the page says it is not journaled\n"
                               << read_file(dir.file("session.JNL"));
        }
    }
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

INSTANTIATE_TEST_SUITE_P(Page, CommandsPageSection, testing::ValuesIn(page_sections()),
                         [](const testing::TestParamInfo<Section>& p) { return test_name(p.param.title); });

}  // namespace
}  // namespace brx::test
