// What README.md tells a user, against the program: the messages it names
// as looking like errors are met in runs that end with 0, its example of
// many jobs in parallel prints each folder's exit code, its paragraph on
// help at a prompt is what the prompts show, and its performance section
// is a short table whose reproduce lines name benchmarks that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

fs::path repository() { return data_dir().parent_path().parent_path(); }
std::string readme() { return read_file((repository() / "README.md").string()); }

// README's text with its line breaks and runs of blanks as single blanks, so
// that a message broken over two lines is found.
std::string flowed(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

// The message MESSAGE in a run that ends with 0, and README names it.
TEST(Readme, TheMessagesItNamesAsNoFailureComeInRunsThatEndWithZero) {
    const std::string text = flowed(readme());
    const fs::path examples = repository() / "examples";
    struct Case {
        const char* message;  // as README gives it, blanks flowed
        const char* shown;    // as the run shows it
        std::string job;
        std::vector<KifRec> model;
    };
    const std::string ortho = [&] {
        std::string f = read_file((examples / "frame.cdb").string());
        f.insert(f.find("MP,DENS"), "MP,EY,1,1.0E11\nMP,EZ,1,1.0E11\n");
        return f;
    }();
    const Case cases[] = {
        {"** ERROR OPENING OLD JOURNAL FILE", "** ERROR OPENING OLD JOURNAL FILE", " READ KIF-FORMATTED ' ' model ALL\n",
         {}},
        {"** Superelement reference 0 should not be used.", "** Superelement reference   0 should not be used.",
         " READ KIF-FORMATTED ' ' model ALL\n WRITE KIN-DIRECT-ACCESS ' ' model ALL\n", {}},
        {"** Isotropic material MI2 made for element 1", "** Isotropic material MI2     made for element        1",
         " READ ANSYS ' ' ortho.cdb 0 1\n", {}},
        {"** Contribution not defined.", "**             Contribution not defined.",
         " READ KIF-FORMATTED ' ' comb ALL\n PRINT RESULTCASES INCLUDING-ATTRIBUTES ALL\n",
         {{"IDENT", {1, 1, 0, 0}}, {"GNODE", {1, 1, 6, 0}}, {"GCOORD", {1, 0, 0, 0}},
          {"RDRESREF", {7, 1, 1, 40, 109, 0, 0}}}},
    };
    for (const Case& c : cases) {
        EXPECT_NE(text.find(flowed(c.message)), std::string::npos) << "README does not name: " << c.message;
        TempDir dir;
        fs::copy_file(examples / "model.KIF", dir.path() / "model.KIF");
        write_file(dir.file("ortho.cdb"), ortho);
        if (!c.model.empty()) write_kif(dir.file("comb.KIF"), c.model);
        const RunResult r = batch_run(dir, c.job);
        EXPECT_EQ(r.exit_code, 0) << c.message << "\n" << r.out;
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.message << "\n" << r.out;
        EXPECT_EQ(r.out.find("RUN ENDED"), std::string::npos) << c.message << "\n" << r.out;
    }
    // What README says marks a failed run.
    EXPECT_NE(text.find("RUN ENDED WITH A FAILED OR REFUSED COMMAND."), std::string::npos);
    EXPECT_NE(text.find("FIRST FAILED COMMAND, AT LINE"), std::string::npos);
}

// The xargs line of README's "Converting many files at once", run as it
// stands on three folders (one with a job that fails), with the program on
// the PATH: one line per folder with its exit code.
TEST(Readme, TheParallelJobsExamplePrintsEachFoldersExitCode) {
    std::string line;
    for (const std::string& l : read_lines((repository() / "README.md").string()))
        if (l.find("| xargs -P") != std::string::npos) line = l;
    ASSERT_FALSE(line.empty()) << "README has no xargs example";
    while (!line.empty() && line.front() == ' ') line.erase(0, 1);
    TempDir dir;
    for (const char* job : {"job1", "job2", "job3"}) {
        fs::create_directory(dir.path() / job);
        fs::copy_file(repository() / "examples" / "model.KIF", dir.path() / job / "model.KIF");
    }
    fs::remove(dir.path() / "job2" / "model.KIF");
    const std::string jnl = " READ KIF-FORMATTED ' ' model ALL\n WRITE KIU-UNFORMATTED ' ' model ALL\n";
    for (const char* job : {"job1", "job2", "job3"}) write_file((dir.path() / job / "job.jnl").string(), jnl);
    const std::string command = "cd '" + dir.path().string() + "' && PATH='" + (bin_dir() / "app").string() +
                                "':\"$PATH\" sh -c '" + [&] {
                                    std::string q;
                                    for (char c : line) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
                                    return q;
                                }() + "'";
    FILE* p = ::popen(time_limited(command).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    EXPECT_EQ(::pclose(p), 0) << out;
    EXPECT_NE(out.find("job1/ exit 0"), std::string::npos) << out;
    EXPECT_NE(out.find("job2/ exit 1"), std::string::npos) << out;
    EXPECT_NE(out.find("job3/ exit 0"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(dir.path() / "job3" / "model.KIU"));
    // The failed folder's log names the command.
    const std::string log = read_file((dir.path() / "job2" / "run.log").string());
    EXPECT_NE(log.find("FIRST FAILED COMMAND, AT LINE 1 OF job.jnl:"), std::string::npos) << log;
}

// README's paragraph on help at a prompt, phrase by phrase, against a
// session at the terminal that does what the phrase says.
TEST(Readme, ItsHelpParagraphIsWhatThePromptsShow) {
    const std::string text = flowed(readme());
    struct Case {
        const char* phrase;  // as README gives it, blanks flowed
        const char* input;   // typed at the terminal
        std::vector<std::string> shown;
        std::vector<std::string> not_shown;
    };
    const Case cases[] = {
        {"`?` in place of the answer lists what the prompt takes (the commands at `#`, HELP last among them;",
         "?\nEXIT\n", {"COPY", "TRANSFORM", "EXIT\n      HELP\n"}, {"ILLEGAL COMMAND"}},
        {"`<INTEGER>`, `<REAL>` or `TEXT`) and asks again",
         "CONVERT SACS-TO-FEM x METER KILONEWTON ' '\n?\n..\nEXIT\n", {"GIVE", "<INTEGER>", "END COMMAND"}, {}},
        {"`K?` lists only the alternatives that `K` abbreviates",
         "READ\nK?\n..\nEXIT\n", {"KIN-DIRECT-ACCESS", "KIF-FORMATTED", "KIU-UNFORMATTED"}, {"PATRAN", "ANSYS"}},
        // Two wrong answers and three help requests: the third try still comes.
        {"A `?` uses up none of the three tries an answer has.",
         "READ\nX\n?\nY\n?\n?\nKIF\n..\nEXIT\n", {"?X?  ILLEGAL ALTERNATIVE", "FILE PREFIX?"}, {}},
        {"`HELP` at `#` asks for a topic (`?` lists them): GENERAL-SYNTAX",
         "HELP\n?\nGENERAL-SYNTAX\nEXIT\n",
         {"Help?", "SUPPORT", "SPECIAL-KEYS", "STATUS-LIST", "Selection between alternatives", "co-i"}, {}},
        {"SUPPORT (the versions of the program and its libraries, for a support request)",
         "HELP SUPPORT\nEXIT\n", {"Please enclose the following information", "DORTIN"}, {"Help?"}},
        {"`HELP SPECIAL-KEYS` shows one at once.",
         "HELP SPECIAL-KEYS\nEXIT\n", {"Give short help text", "Abort the command"}, {"Help?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phrase);
        EXPECT_NE(text.find(flowed(c.phrase)), std::string::npos) << "README does not say: " << c.phrase;
        TempDir dir;
        const RunResult r = run_brendax({"-L"}, dir.path(), c.input, at_a_terminal());
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        // What the session shows after the start-up banner.
        const std::string mark = "INITIALIZATION COMPLETED.";
        const std::size_t start = r.out.find(mark);
        ASSERT_NE(start, std::string::npos) << r.out;
        const std::string session = r.out.substr(start);
        for (const std::string& s : c.shown) EXPECT_TRUE(contains(session, s)) << s << "\n" << session;
        for (const std::string& s : c.not_shown) EXPECT_FALSE(contains(session, s)) << s << "\n" << session;
        // Help leaves nothing in the journal but its opening and closing lines.
        EXPECT_EQ(read_file(dir.file("BRENDAX.JNL")).find("HELP"), std::string::npos);
    }
    EXPECT_NE(text.find("HELP is not written to the journal."), std::string::npos);
}

// The lines of README from the heading HEADING to the next heading.
std::vector<std::string> section(const std::string& heading) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : read_lines((repository() / "README.md").string())) {
        if (l.rfind("## ", 0) == 0) in = l == heading;
        if (in) out.push_back(l);
    }
    return out;
}

// README's performance section is a short table for a user, not a record
// of runs: at most 40 lines, no commit hashes, a pointer to the record in
// docs/, and every reproduce line names a benchmark program and a filter
// that exist. Neither speaks of the machine's other users.
TEST(Readme, ItsPerformanceSectionIsAShortTableThatPointsToTheRecord) {
    const std::vector<std::string> perf = section("## Performance");
    ASSERT_FALSE(perf.empty()) << "README has no Performance section";
    EXPECT_LE(perf.size(), 40u);
    std::string all;
    for (const std::string& l : perf) all += l + "\n";
    EXPECT_TRUE(contains(all, "| what is measured |")) << all;
    EXPECT_TRUE(contains(all, "`docs/performance.md`")) << all;
    ASSERT_TRUE(fs::exists(repository() / "docs" / "performance.md"));
    // A word of seven or more hex digits with a digit and a letter in it.
    const std::regex word("[0-9A-Za-z]+");
    for (auto it = std::sregex_iterator(all.begin(), all.end(), word); it != std::sregex_iterator(); ++it) {
        const std::string w = it->str();
        const bool hex = w.size() >= 7 && std::all_of(w.begin(), w.end(), [](unsigned char ch) {
                             return std::isdigit(ch) || (ch >= 'a' && ch <= 'f');
                         });
        const bool mixed = std::any_of(w.begin(), w.end(), [](unsigned char ch) { return std::isalpha(ch); }) &&
                           std::any_of(w.begin(), w.end(), [](unsigned char ch) { return std::isdigit(ch); });
        EXPECT_FALSE(hex && mixed) << "a commit hash in README's performance section: " << w;
    }
    int reproduced = 0;
    const std::regex bench_line("make bench BENCH=(bench_[a-z_]+)(?: BENCH_ARGS=--benchmark_filter=([A-Za-z]+))?");
    for (const std::string& l : perf) {
        std::smatch m;
        if (!std::regex_search(l, m, bench_line)) continue;
        ++reproduced;
        const fs::path source = repository() / "bench" / (m[1].str() + ".cpp");
        ASSERT_TRUE(fs::exists(source)) << l;
        if (m[2].matched) {
            EXPECT_TRUE(contains(read_file(source.string()), m[2].str())) << l;
        }
    }
    EXPECT_GE(reproduced, 4);
    const std::string record = read_file((repository() / "docs" / "performance.md").string());
    for (const char* words : {"shared with", "other sessions", "other helpers", "helpers'"}) {
        EXPECT_FALSE(contains(all, words)) << words;
        EXPECT_FALSE(contains(record, words)) << words;
    }
}

}  // namespace
}  // namespace brx::test
