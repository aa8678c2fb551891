// What README.md tells a user, against the program: its first screen says
// what BRENDAX is and how to set it up and put it on the PATH, the
// messages it names as looking like errors are met in runs that end with
// 0, what it says of an abort in a job and of the longest load record
// holds, what it says of the journal and of job files and pipes holds,
// its example of many jobs in parallel prints each folder's exit code, its
// paragraph on help at a prompt is what the prompts show, and its
// performance section is a short table whose reproduce lines name
// benchmarks that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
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

// README's first screen: what BRENDAX is, and the set-up (make run and
// make test, with JOBS=) within its first 30 lines, before the window's
// details; its line that puts brendax on the PATH, run as it stands from a
// clone whose build folder is this run's, gives a brendax that a shell
// finds by its name and that runs a session.
TEST(Readme, ItsFirstScreenSaysWhatItIsAndHowToSetItUpAndPutItOnThePath) {
    const std::vector<std::string> lines = read_lines((repository() / "README.md").string());
    ASSERT_GE(lines.size(), 30u);
    std::string first;
    for (std::size_t i = 0; i < 30; ++i) first += lines[i] + "\n";
    const std::string screen = flowed(first);
    for (const char* words : {"BRENDAX is the interface-file utility of the KARVO", "models", "results",
                              "the suite's three file forms", "other tools' formats", "## Set-up", "make run",
                              "make test", "JOBS="})
        EXPECT_NE(screen.find(words), std::string::npos) << words << "\n" << first;
    const std::string text = readme();
    const std::size_t setup = text.find("## Set-up");
    for (const char* window : {"## The picking interface", "![", "BRENDAX_EVENTS", "/WINDOW-SIZE"}) {
        ASSERT_NE(text.find(window), std::string::npos) << window;
        EXPECT_LT(setup, text.find(window)) << window;
    }
    const std::string makefile = read_file((repository() / "Makefile").string());
    for (const char* target : {"\nrun:", "\ntest:", "JOBS"})
        EXPECT_NE(makefile.find(target), std::string::npos) << target;

    std::string link;
    for (const std::string& l : lines)
        if (l.find("ln -s") != std::string::npos && l.find("~/.local/bin") != std::string::npos) link = l;
    ASSERT_FALSE(link.empty()) << "README does not say how to put brendax on the PATH";
    EXPECT_NE(text.find("export PATH=\"$HOME/.local/bin:$PATH\""), std::string::npos);
    TempDir dir;
    const fs::path clone = dir.path() / "clone", home = dir.path() / "home", work = dir.path() / "work";
    fs::create_directories(clone);
    fs::create_directories(home);
    fs::create_directories(work);
    fs::create_directory_symlink(bin_dir(), clone / "build");
    const auto quoted = [](const std::string& t) {
        std::string q = "'";
        for (char c : t) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    const std::string command = "cd " + quoted(clone.string()) + " && HOME=" + quoted(home.string()) +
                                " sh -c " + quoted(link) + " && cd " + quoted(work.string()) + " && HOME=" +
                                quoted(home.string()) + " PATH=" + quoted((home / ".local" / "bin").string()) +
                                ":/usr/bin:/bin sh -c 'printf \"EXIT\\n\" | brendax -L' >run.out 2>&1";
    EXPECT_EQ(std::system(time_limited(command).c_str()), 0) << read_file((work / "run.out").string());
    const fs::path linked = home / ".local" / "bin" / "brendax";
    ASSERT_TRUE(fs::is_symlink(linked));
    EXPECT_TRUE(fs::equivalent(linked, bin_dir() / "app" / "brendax"));
    EXPECT_TRUE(fs::exists(work / "BRENDAX.JNL"));
    if (fs::exists(bin_dir() / "app" / "brendax-gtk.so")) {
        EXPECT_TRUE(fs::exists(fs::canonical(linked).parent_path() / "brendax-gtk.so"));
    }
}

// What README says of an abort in a job file (it stops the reading of the
// file) and of the longest load record of record type 5, against runs that
// meet them: the commands after an abort are not run, and a load record one
// line longer than README's limit fails the READ and leaves the working
// file as it was.
TEST(Readme, WhatItSaysOfAnAbortInAJobAndOfTheLongestLoadRecordHolds) {
    const std::string text = flowed(readme());
    EXPECT_NE(text.find("which also stops the reading of the file (the commands after it are not run)"),
              std::string::npos);
    const fs::path examples = repository() / "examples";
    const std::string rest = " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' out ALL\n";
    for (const char* abort : {" READ KIF-FORMATTED ' ' model ..\n", " READ KIF-FORMATTED $\n",
                              " READ KIF-FORMATTED ' ' ../model ALL\n"}) {
        SCOPED_TRACE(abort);
        TempDir dir;
        fs::copy_file(examples / "model.KIF", dir.path() / "model.KIF");
        const RunResult r = batch_run(dir, abort + rest);
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_NE(r.out.find("RUN ENDED EARLY: THE COMMAND INPUT FILE WAS LEFT BEFORE ITS END."), std::string::npos)
            << r.out;
        EXPECT_FALSE(fs::exists(dir.path() / "out.KIF")) << r.out;
    }

    EXPECT_NE(text.find("holds at most 1,025 words, and in a formatted file (KIF), whose record's last line "
                        "counts whole, zeros and all, at most 256 lines (1,024 words): a longer one fails the READ "
                        "(`Record type 5 cannot be extended by PREM73.`"),
              std::string::npos);
    // A model whose one load is a BNLOAD of WORDS words (node 1 with its
    // values for WORDS - 6 degrees of freedom).
    const auto model = [](int words) {
        std::vector<float> load = {1, 0, 0, 0, 1, static_cast<float>(words - 6)};
        for (int k = 6; k < words; ++k) load.push_back(static_cast<float>(k % 7 + 1));
        return std::vector<KifRec>{{"IDENT", {1, 1, 3, 0}},
                                   {"GNODE", {1, 1, 6, 0}},
                                   {"GCOORD", {1, 0, 0, 0}},
                                   {"BNLOAD", load}};
    };
    for (const int words : {1024, 1025}) {
        SCOPED_TRACE(std::to_string(words) + " words");
        TempDir dir;
        fs::copy_file(examples / "model.KIF", dir.path() / "model.KIF");
        write_kif(dir.file("load.KIF"), model(words));
        const RunResult r = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                           " READ KIF-FORMATTED ' ' model ALL\n"
                                           " READ KIF-FORMATTED ' ' load ALL\n"
                                           " WRITE KIF-FORMATTED ' ' out ALL\n");
        const std::vector<ReadRec> out = read_kif(dir.file("out.KIF"));
        const std::vector<ReadRec> loads = records_named(out, "BNLOAD");
        if (words == 1024) {
            EXPECT_EQ(r.exit_code, 0) << r.out;
            ASSERT_EQ(loads.size(), 1u) << r.out;
            EXPECT_EQ(loads[0].v.size(), 1024u);
        } else {
            EXPECT_EQ(r.exit_code, 1) << r.out;
            EXPECT_NE(r.out.find("Record type 5 cannot be extended by PREM73."), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("IDGR: BNLOAD"), std::string::npos) << r.out;
            // The working file holds the model read before, its one BNLOAD.
            EXPECT_EQ(records_named(out, "GELMNT1").size(), 3u) << r.out;
            ASSERT_EQ(loads.size(), 1u) << r.out;
            EXPECT_EQ(loads[0].v.size(), 8u);
        }
    }
}

// What README says of the journal and of the one rule that a job file run
// in batch and commands piped in follow, against runs: the journal holds
// the commands but PRINT and EXIT; the same lines run as a job file and
// piped in stop alike at an illegal word (the command after it is not
// run, the run ends with 1), and end alike with 0 at their end, without
// EXIT.
TEST(Readme, WhatItSaysOfTheJournalAndOfJobFilesAndPipesHolds) {
    const std::string text = flowed(readme());
    EXPECT_NE(text.find("Every accepted command but PRINT, `#`, HELP and EXIT goes to the journal"), std::string::npos);
    EXPECT_NE(text.find("follow one rule: their lines run in order up to their end, which ends the run as EXIT does; "
                        "the first line that does not run as it stands (an illegal or ambiguous word,"),
              std::string::npos);

    TempDir dir;
    fs::copy_file(repository() / "examples" / "model.KIF", dir.path() / "model.KIF");
    const RunResult r = batch_run(dir,
                                  " READ KIF-FORMATTED ' ' model ALL\n PRINT SUPERELEMENTS\n"
                                  " WRITE KIF-FORMATTED ' ' out ALL\n EXIT\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::vector<std::string> journal = read_lines(dir.file("session.JNL"));
    for (const char* word : {" READ ", " PRINT ", " WRITE ", " EXIT"}) {
        const bool journaled =
            std::any_of(journal.begin(), journal.end(), [&](const std::string& l) { return l.rfind(word, 0) == 0; });
        EXPECT_EQ(journaled, std::string(word) == " READ " || std::string(word) == " WRITE ")
            << word << "\n"
            << read_file(dir.file("session.JNL"));
    }

    struct Case {
        const char* what;
        std::string lines;
        int code;
    };
    const Case cases[] = {
        {"an illegal word", "OPEN KIN-DIRECT-ACCESS ' ' w NEW\nREED\nOPEN KIN-DIRECT-ACCESS ' ' after NEW\n", 1},
        {"every line done, no EXIT", "OPEN KIN-DIRECT-ACCESS ' ' w NEW\nOPEN KIN-DIRECT-ACCESS ' ' after NEW\n", 0},
    };
    for (const Case& c : cases) {
        for (const bool piped : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (piped ? ", piped in" : ", a job file"));
            TempDir d;
            write_file(d.file("job.jnl"), c.lines);
            const RunResult run = piped ? run_brendax({"-L"}, d.path(), c.lines)
                                        : run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, d.path());
            EXPECT_EQ(run.exit_code, c.code) << run.out;
            EXPECT_TRUE(fs::exists(d.path() / "w.KIN")) << run.out;
            EXPECT_EQ(fs::exists(d.path() / "after.KIN"), c.code == 0) << run.out;
        }
    }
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
