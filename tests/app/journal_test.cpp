// The journal and the message log of a session as a user meets them: a
// journal replays the session (an aborted command leaves only a comment, a
// long command reads back as it was given),
// sessions started together in one folder never share a journal or a log,
// a command input file is never written, a journal that cannot be opened
// ends the run at once saying why, a folder in the place of the log is
// refused, and a log that can no longer be written leaves the end of the
// run on the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

// A model with two result cases, 10 and 20.
std::vector<KifRec> model() {
    std::vector<KifRec> m;
    m.push_back({"IDENT", {1, 1, 0, 0}});
    for (int n = 1; n <= 4; ++n) m.push_back({"GNODE", {static_cast<float>(10 + n), static_cast<float>(n), 6, 0}});
    for (int n = 1; n <= 4; ++n) {
        const float x = static_cast<float>(n);
        m.push_back({"GCOORD", {x, 0.5f * x, 0.25f * x, 0}});
    }
    m.push_back({"GELMNT1", {1, 1, 15, 0, 1, 2, 0, 0}});
    m.push_back({"RDRESREF", {10, 1, 1, 10, 0, 0, 1, 1, 1, 0.5f}});
    m.push_back({"RDRESREF", {10, 2, 1, 20, 0, 0, 1, 1, 1, 0.5f}});
    return m;
}

// The records of a formatted interface file but its DATE records (two runs
// differ only there), as text.
std::string records_but_dates(const std::string& path) {
    std::ostringstream out;
    for (const ReadRec& r : read_kif(path)) {
        if (r.name == "DATE") continue;
        out << r.name;
        for (double v : r.v) out << ' ' << v;
        for (const std::string& t : r.text) out << " |" << t;
        out << '\n';
    }
    return out.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The external numbers of the result cases of a written file.
std::vector<int> case_numbers(const std::string& path) {
    std::vector<int> out;
    for (const ReadRec& r : records_named(read_kif(path), "RDRESREF"))
        if (r.v.size() >= 4) out.push_back(static_cast<int>(r.v[3]));
    std::sort(out.begin(), out.end());
    return out;
}

// ---- Aborted commands ------------------------------------------------------------

// A session typed at the terminal in which commands are aborted at their
// prompts (the abort key, and Ctrl-C followed by Enter), some after a step
// of theirs took effect, some before any of their words was journaled;
// every one stands in the journal as a comment with what was typed of it,
// and the journal, run as a job in a fresh folder, does what the session
// did and runs to its end.
TEST(JournalReplay, AnAbortedCommandLeavesOnlyACommentAndTheReplayGivesTheSameWorkingFile) {
    TempDir session;
    write_kif(session.file("model.KIF"), model());
    const std::string typed =
        "READ KIF-FORMATTED ' ' model ALL\n"
        // Aborted at the factor of its first contribution: nothing written.
        "CREATE RESULT-COMBINATION 30 1 REAL 10 1 0 ..\n"
        // Aborted at the new name: nothing changed.
        "CHANGE RESULTCASE-NAME ALL 20 1 0 ..\n"
        // Combination 31 written, the command aborted inside combination 32.
        "CREATE RESULT-COMBINATION 31 1 REAL 10 1 0 1.5 0 END 32 1 REAL 20 1 0 ..\n"
        // Case 10 renamed, the command aborted at its next question.
        "CHANGE RESULTCASE-NAME ALL 10 1 0 LC1 'first one' ..\n"
        // Ctrl-C at the factor prompt, then Enter: the command is aborted.
        "CREATE RESULT-COMBINATION 34 1 REAL 10 1 0\n"
        "! kill -INT $PPID\n"
        "2.0\n"
        "CREATE RESULT-COMBINATION 33 1 REAL 20 1 0 2.0 0 END END\n"
        // Aborted at their second prompt, before any of them was journaled
        // (no message came between their words).
        "WRITE KIF-FORMATTED\n"
        "..\n"
        "CHANGE RESULTCASE-NUMBER\n"
        "..\n"
        // Aborted after its file name, which keeps its letters.
        "WRITE KIF-FORMATTED ' ' half ..\n"
        "WRITE KIF-FORMATTED ' ' out ALL\n"
        "EXIT\n";
    const RunResult r = run_brendax({"-L"}, session.path(), typed, at_a_terminal());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // The session did what was asked: 31 and 33 combined, 30, 32 and 34 not.
    EXPECT_EQ(case_numbers(session.file("out.KIF")), (std::vector<int>{10, 20, 31, 33})) << r.out;
    EXPECT_TRUE(contains(read_file(session.file("out.KIF")), "LC1")) << r.out;

    // The journal holds no abort; what was aborted stands only in comments.
    const std::string journal = read_file(session.file("BRENDAX.JNL"));
    for (const std::string& line : lines_of(journal)) {
        EXPECT_EQ(line.find(".."), std::string::npos) << line << "\n" << journal;
        for (const char* aborted : {"30 1 REAL", "32 1 REAL", "34 1 REAL"})
            if (line.find(aborted) != std::string::npos) {
                EXPECT_EQ(line.find_first_not_of(' '), line.find('%')) << line << "\n" << journal;
            }
    }
    EXPECT_TRUE(contains(journal, "%  ABORTED:")) << journal;
    // Every aborted command stands, with what was typed of it.
    const std::string half = " %  ABORTED: WRITE KIF-FORMATTED ' ' half";
    for (const std::string& aborted :
         {std::string(" %  ABORTED: WRITE KIF-FORMATTED"), std::string(" %  ABORTED: CHANGE RESULTCASE-NUMBER"), half}) {
        const std::vector<std::string> lines = lines_of(journal);
        EXPECT_NE(std::find(lines.begin(), lines.end(), aborted), lines.end()) << aborted << "\n" << journal;
    }

    // The journal run as a job elsewhere: to its end, the same working file.
    TempDir replay;
    write_kif(replay.file("model.KIF"), model());
    write_file(replay.file("session.jnl"), journal);
    const RunResult again = run_brendax({"-L", "session.jnl", "/FORCED-EXIT"}, replay.path());
    EXPECT_EQ(again.exit_code, 0) << again.out;
    EXPECT_FALSE(contains(again.out, "ABORTED BY THE COMMAND INPUT FILE")) << again.out;
    ASSERT_TRUE(fs::exists(replay.file("out.KIF"))) << again.out;
    EXPECT_EQ(records_but_dates(replay.file("out.KIF")), records_but_dates(session.file("out.KIF")));
    // The replay's journal holds the aborted commands' comments as they were.
    const std::vector<std::string> replayed = lines_of(read_file(replay.file("BRENDAX.JNL")));
    EXPECT_NE(std::find(replayed.begin(), replayed.end(), half), replayed.end()) << half;
}

// ---- Long commands --------------------------------------------------------------

// The files under DIR but the session's own (journal, log, job, model), by
// their paths below it.
std::vector<std::string> files_made(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name.starts_with("BRENDAX.") || name == "job.txt" || name == "session.jnl" ||
            name == "model.KIF")
            continue;
        out.push_back(fs::relative(e.path(), dir).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A command longer than a journal record (a WRITE into a folder of 259
// characters): its journal goes on in a second record, which the replay
// reads as a new line. Whatever the file name begins with or holds (a "!"
// of an operating-system command, a "%" of a comment, a "$" that a quote
// before it made harmless on the typed line), and where the first record
// would be exactly 512 characters long, the replay in a fresh folder reads
// the same command: the same files made, the same file written, no line
// run through the shell, refused or taken as a comment.
TEST(JournalReplay, ALongCommandReplaysAsTheSameCommandWhateverItsNameHolds) {
    const std::string folder = std::string(120, 'd') + "/" + std::string(137, 'e') + "/";
    struct Case {
        const char* what;
        std::string name;
    };
    const Case cases[] = {
        {"a name that begins with !", "!touch${IFS}MARK${IFS}" + std::string(209, 'x')},
        {"a name that begins with %", "%" + std::string(230, 'x')},
        {"a name that holds a $", "n$" + std::string(229, 'x')},
        // The command up to the name, 512 characters: one record of 513.
        {"a first record of exactly 512 characters", std::string(230, 'y')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir session;
        write_kif(session.file("model.KIF"), model());
        fs::create_directories(session.path() / folder);
        write_file(session.file("job.txt"),
                   "READ KIF-FORMATTED ' ' model ALL\nWR KIF '" + folder + "' " + c.name + " ALL\n");
        const RunResult r = run_brendax({"-L", "job.txt", "/FORCED-EXIT"}, session.path());
        ASSERT_EQ(r.exit_code, 0) << r.out;
        const std::string written = (session.path() / folder / (c.name + ".KIF")).string();
        ASSERT_TRUE(fs::exists(written)) << r.out;
        const std::string journal = read_file(session.file("BRENDAX.JNL"));
        for (const std::string& line : lines_of(journal)) EXPECT_LE(line.size(), 512u) << line;

        TempDir replay;
        write_kif(replay.file("model.KIF"), model());
        fs::create_directories(replay.path() / folder);
        write_file(replay.file("session.jnl"), journal);
        const RunResult again = run_brendax({"-L", "session.jnl", "/FORCED-EXIT"}, replay.path());
        EXPECT_EQ(again.exit_code, 0) << again.out << "\n" << journal;
        EXPECT_FALSE(contains(again.out, "LONGER THAN 512")) << again.out;
        EXPECT_EQ(files_made(replay.path()), files_made(session.path())) << again.out << "\n" << journal;
        const std::string replayed = (replay.path() / folder / (c.name + ".KIF")).string();
        EXPECT_TRUE(fs::exists(replayed)) << again.out;
        if (fs::exists(replayed)) {
            EXPECT_EQ(records_but_dates(replayed), records_but_dates(written));
        }
    }
}

// A file name whose journal form (in quotes, each quote doubled) takes 508
// characters fits a journal line: taken, and the replay in a fresh folder
// reads it back exactly. One of 509 does not: a line read back ends a
// token, so no record could go on with it; it is refused at its line with
// a message, never journaled cut (a cut name read back would take the rest
// of the line into it), and the replay runs to its end.
TEST(JournalReplay, ANameTooLongForAJournalLineIsRefusedAndNeverJournaledCut) {
    struct Case {
        std::string folder;  // made in the folder; 252 quotes after its letters
        bool taken;
    };
    const Case cases[] = {{"x" + std::string(252, '\''), true}, {"xy" + std::string(252, '\''), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.size());
        std::string quoted = "'";
        for (const char ch : c.folder + "/") quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
        quoted += "'";
        ASSERT_EQ(quoted.size(), c.taken ? 508u : 509u);
        const auto folder_made = [&c](const TempDir& d) {
            write_kif(d.file("model.KIF"), model());
            fs::create_directory(d.path() / c.folder);
        };
        TempDir session;
        folder_made(session);
        write_file(session.file("job.txt"),
                   "READ KIF-FORMATTED ' ' model ALL\nWRITE KIF-FORMATTED\n" + quoted + "\nout ALL\n");
        const RunResult r = run_brendax({"-L", "job.txt", "/FORCED-EXIT"}, session.path());
        EXPECT_EQ(r.exit_code, c.taken ? 0 : 1) << r.out;
        EXPECT_EQ(contains(r.out, "THE ANSWER IS TOO LONG FOR A JOURNAL LINE"), !c.taken) << r.out;
        EXPECT_EQ(fs::exists(session.path() / c.folder / "out.KIF"), c.taken) << r.out;
        const std::string journal = read_file(session.file("BRENDAX.JNL"));
        for (const std::string& line : lines_of(journal)) EXPECT_LE(line.size(), 512u) << line;

        TempDir replay;
        folder_made(replay);
        write_file(replay.file("session.jnl"), journal);
        const RunResult again = run_brendax({"-L", "session.jnl", "/FORCED-EXIT"}, replay.path());
        EXPECT_EQ(again.exit_code, 0) << again.out << "\n" << journal;
        EXPECT_EQ(files_made(replay.path()), files_made(session.path())) << again.out << "\n" << journal;
        if (c.taken) {
            EXPECT_EQ(records_but_dates((replay.path() / c.folder / "out.KIF").string()),
                      records_but_dates((session.path() / c.folder / "out.KIF").string()));
        }
    }
}

// Ctrl-C is taken by the main thread, whose abort tests look for it: every
// other thread of a session (the working file's writer, a reader's
// read-ahead) blocks SIGINT. Taken by a helper thread, the handler could
// run after the main thread had read the next line, and the Ctrl-C above
// would abort a later command than the one it was meant for.
TEST(JournalReplay, OnlyTheMainThreadTakesCtrlC) {
    TempDir session;
    write_kif(session.file("model.KIF"), model());
    // Each thread of the program: the main one or a helper, then the
    // signals it blocks. The shell may run before the main thread has come
    // back from starting it, with every signal still blocked for the
    // start: that moment (a few at most) is waited out first.
    const RunResult r = run_brendax(
        {"-L"}, session.path(),
        "READ KIF-FORMATTED ' ' model ALL\n"
        "! i=0; while [ $i -lt 100 ] && grep -q 'SigBlk:[[:space:]]*fffffffffffbfeff' /proc/$PPID/status;"
        " do sleep 0.05; i=$((i+1)); done;"
        " for t in /proc/$PPID/task/*; do [ ${t##*/} = $PPID ] && w=main || w=helper;"
        " echo \"thread $w $(grep SigBlk $t/status)\"; done\n"
        "EXIT\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    int main_threads = 0, helpers = 0;
    for (const std::string& line : lines_of(r.out)) {
        // The first line stands behind the prompt.
        const std::size_t at = line.find("thread ");
        if (at == std::string::npos) continue;
        std::istringstream in(line.substr(at));
        std::string word, which, label, mask;
        if (!(in >> word >> which >> label >> mask) || word != "thread" || label != "SigBlk:") continue;
        const bool blocks_sigint = (std::stoull(mask, nullptr, 16) & (1ull << (SIGINT - 1))) != 0;
        if (which == "main") {
            ++main_threads;
            EXPECT_FALSE(blocks_sigint) << line;
        } else {
            ++helpers;
            EXPECT_TRUE(blocks_sigint) << line << "\n" << r.out;
        }
    }
    EXPECT_EQ(main_threads, 1) << r.out;
    // The working file's writer at least runs beside the main thread.
    EXPECT_GE(helpers, 1) << r.out;
}

// ---- Sessions started together ----------------------------------------------------------

// A run in which every look at an open journal or log of the folder
// (fstat, which comes between a file's creation and its lock when that
// is made in two steps) waits 300 ms: the moment in which another session
// could take a file just made, or move it to .bak, becomes long enough to
// be met every time. The paths are those of the names sessions take.
RunOptions slow_claims(const TempDir& dir) {
    std::vector<std::string> args = {"-f", "-qq", "-o", "/dev/null"};
    for (const char* n : {"", "-2", "-3", "-4", "-5", "-6", "-7", "-8"})
        for (const char* ext : {".JNL", ".MLG"}) {
            args.push_back("-P");
            args.push_back(dir.file(std::string("BRENDAX") + n + ext));
        }
    args.push_back("-e");
    args.push_back("inject=fstat,newfstatat:delay_enter=300000");
    return traced(args);
}

// The files of DIR whose names start with STEM (the .bak kept included).
std::vector<fs::path> files_named(const TempDir& dir, const std::string& stem) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.is_regular_file() && e.path().filename().string().rfind(stem, 0) == 0) out.push_back(e.path());
    return out;
}

TEST(Sessions, SixStartedAtOnceInOneFolderNeverShareAJournalOrALog) {
    if (strace_binary().empty())
        GTEST_SKIP() << "strace is not installed: the sessions cannot be slowed at their claims";
    TempDir dir;
    write_kif(dir.file("model.KIF"), model());
    constexpr int kSessions = 6;
    std::vector<std::unique_ptr<ProgramRun>> runs;
    // No session goes on to its commands before every one has started (and
    // so holds its journal and its log): a journal or a log found with two
    // sessions' commands in it was shared, not handed on.
    for (int i = 1; i <= kSessions; ++i) {
        const std::string n = std::to_string(i);
        write_file(dir.file("job" + n + ".jnl"), " ! touch started" + n + "; while [ $(ls started* | wc -l) -lt " +
                                                     std::to_string(kSessions) +
                                                     " ]; do sleep 0.05; done\n"
                                                     " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' out" +
                                                     n + " ALL\n EXIT\n");
    }
    for (int i = 1; i <= kSessions; ++i)
        runs.push_back(std::make_unique<ProgramRun>(
            std::vector<std::string>{"-L", "job" + std::to_string(i) + ".jnl", "/FORCED-EXIT"}, dir.path(), "",
            slow_claims(dir)));
    std::vector<RunResult> results;
    for (auto& run : runs) results.push_back(run->wait());
    for (int i = 0; i < kSessions; ++i)
        EXPECT_EQ(results[static_cast<std::size_t>(i)].exit_code, 0) << results[static_cast<std::size_t>(i)].out;

    // Each session writes the journal and the log it names (its own names
    // when another session holds the first), no two sessions name the same
    // file, and every file holds its one session's commands: none was moved
    // to .bak under a session still writing it.
    const auto named = [](const std::string& out, const std::string& after, const std::string& usual) {
        const std::size_t at = out.find(after);
        if (at == std::string::npos) return usual;
        std::istringstream rest(out.substr(at + after.size()));
        std::string name;
        rest >> name;
        return name;
    };
    for (const auto& [after, usual] : {std::pair<std::string, std::string>{"THIS SESSION JOURNALS TO:", "BRENDAX.JNL"},
                                       std::pair<std::string, std::string>{"THIS SESSION LOGS TO", "BRENDAX.MLG"}}) {
        std::vector<std::string> names;
        for (int i = 1; i <= kSessions; ++i) {
            const std::string name = named(results[static_cast<std::size_t>(i - 1)].out, after, usual);
            names.push_back(name);
            const std::string text = read_file(dir.file(name));
            for (int j = 1; j <= kSessions; ++j)
                EXPECT_EQ(contains(text, "out" + std::to_string(j) + " ALL"), i == j) << name << " of session " << i;
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "two sessions took one name";
    }
    for (const fs::path& f : files_named(dir, "BRENDAX")) {
        EXPECT_NE(f.extension(), ".bak") << f;
        if (f.extension() == ".JNL") {
            EXPECT_TRUE(contains(read_file(f.string()), "%% CLOSED DATE:")) << f;
        }
    }
}

// ---- A command input file is never written ------------------------------------------------

TEST(CommandFile, AJournalNamedLikeTheJobFileIsRefusedBeforeAnythingIsWritten) {
    const std::string job = " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' out ALL\n EXIT\n";
    const std::vector<std::vector<std::string>> runs = {
        {"-L", "job.jnl", "/NAME=job"},
        {"-L", "job.jnl", "/NAME=job", "/FORCED-EXIT"},
        {"-L", "./job.jnl", "/NAME=job", "/FORCED-EXIT"},
        {"/RUN-MODE=BATCH", "/COMMAND=job.jnl", "/NAME=job"},
        {"/RUN-MODE=BATCH", "/COMMAND=job", "/NAME=job", "/STATUS=NEW"},
    };
    for (const auto& args : runs) {
        std::string what;
        for (const std::string& a : args) what += a + " ";
        SCOPED_TRACE(what);
        TempDir dir;
        write_kif(dir.file("model.KIF"), model());
        const std::string file = args[1] == "/COMMAND=job" ? "job.JNL" : "job.jnl";
        write_file(dir.file(file), job);
        const RunResult r = run_brendax(args, dir.path());
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_EQ(read_file(dir.file(file)), job);
        EXPECT_TRUE(contains(r.out, "WOULD BE THIS SESSION'S OWN JOURNAL FILE")) << r.out;
        EXPECT_TRUE(contains(r.out, "RUN ENDED BEFORE ITS FIRST COMMAND: THE JOURNAL FILE WAS NOT OPENED.")) << r.out;
        EXPECT_FALSE(fs::exists(dir.file(file + ".bak")));
        EXPECT_FALSE(fs::exists(dir.file("out.KIF")));
    }
}

// ---- A journal that cannot be opened ------------------------------------------------------

// How often NEEDLE stands in TEXT.
int count_of(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// A journal the run cannot open (a folder that is not there, a folder in
// its place, an old one asked for that is not there) is said once, with
// why and the file, and the run ends at once with 1 and a last message
// that says why: no command of the job is read, whether the job is a
// command input file or commands piped in.
TEST(JournalOpen, AJournalThatCannotBeOpenedIsSaidOnceAndTheRunEndsSayingWhy) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool folder;       // a folder BRENDAX.JNL
        const char* why;   // the reason said
        const char* file;  // the file named
    };
    const Case cases[] = {
        {"a journal in a folder that is not there", {"/NAME=nodir/j"}, false, "FOLDER OF THE FILE NOT FOUND",
         "nodir/j.JNL"},
        {"a folder in the journal's place", {}, true, "FILE NAME IS A FOLDER", "BRENDAX.JNL"},
        {"an old journal asked for that is not there", {"/NAME=j", "/STATUS=OLD"}, false, "FILE NOT FOUND",
         "j.JNL"},
    };
    const std::string job = " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' out ALL\n EXIT\n";
    for (const Case& c : cases) {
        for (const bool piped : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (piped ? ", commands piped in" : ", a job file"));
            TempDir dir;
            write_kif(dir.file("model.KIF"), model());
            if (c.folder) fs::create_directory(dir.file("BRENDAX.JNL"));
            std::vector<std::string> args = {"-L"};
            if (!piped) {
                write_file(dir.file("job.jnl"), job);
                args = {"-L", "job.jnl", "/FORCED-EXIT"};
            }
            args.insert(args.end(), c.args.begin(), c.args.end());
            const RunResult r = run_brendax(args, dir.path(), piped ? job : std::string());
            EXPECT_EQ(r.exit_code, 1) << r.out;
            EXPECT_LE(count_of(r.out, "ERROR OPENING OLD JOURNAL FILE"), 1) << r.out;
            EXPECT_LE(count_of(r.out, "ERROR OPENING NEW JOURNAL FILE"), 1) << r.out;
            EXPECT_GE(count_of(r.out, c.why), 1) << r.out;
            EXPECT_LE(count_of(r.out, c.why), 2) << r.out;  // as an old and as a new one
            EXPECT_TRUE(contains(r.out, "FILE NAME = " + std::string(c.file))) << r.out;
            const std::size_t last = r.out.rfind("RUN ENDED BEFORE ITS FIRST COMMAND: THE JOURNAL FILE WAS NOT OPENED.");
            ASSERT_NE(last, std::string::npos) << r.out;
            EXPECT_TRUE(contains(r.out.substr(last), "EXIT CODE   1")) << r.out;
            EXPECT_FALSE(contains(r.out, "READ KIF-FORMATTED")) << r.out;
            EXPECT_FALSE(fs::exists(dir.file("out.KIF")));
        }
    }
}

// ---- The message log's name ------------------------------------------------------------------

TEST(MessageLog, AFolderInThePlaceOfTheLogIsRefusedAndTheMessageSaysSo) {
    struct Case {
        const char* what;
        bool log_folder, bak_folder;
        const char* named;  // the file the message names
    };
    const Case cases[] = {
        {"a folder BRENDAX.MLG", true, false, "BRENDAX.MLG"},
        {"folders BRENDAX.MLG and BRENDAX.MLG.bak", true, true, "BRENDAX.MLG"},
        {"a folder BRENDAX.MLG.bak beside the old log", false, true, "BRENDAX.MLG.bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.log_folder)
            fs::create_directory(dir.file("BRENDAX.MLG"));
        else
            write_file(dir.file("BRENDAX.MLG"), "the last run's log\n");
        if (c.bak_folder) fs::create_directory(dir.file("BRENDAX.MLG.bak"));
        write_file(dir.file("job.jnl"), " EXIT\n");
        for (const std::vector<std::string>& args : {std::vector<std::string>{"-L", "job.jnl", "/FORCED-EXIT"},
                                                     std::vector<std::string>{"/RUN-MODE=BATCH", "/COMMAND=job.jnl"}}) {
            const RunResult r = run_brendax(args, dir.path());
            const std::string said = r.out + r.err;
            EXPECT_EQ(r.exit_code, 1) << said;
            EXPECT_TRUE(contains(said, std::string("Error opening ") + c.named)) << said;
            EXPECT_TRUE(contains(said, "FILE NAME IS A FOLDER, NOT A FILE")) << said;
            EXPECT_FALSE(contains(said, "IN USE BY ANOTHER SESSION")) << said;
            // Nothing was moved: the folders stand where they were.
            EXPECT_EQ(fs::is_directory(dir.file("BRENDAX.MLG")), c.log_folder);
            EXPECT_EQ(fs::is_directory(dir.file("BRENDAX.MLG.bak")), c.bak_folder);
            if (!c.log_folder) {
                EXPECT_EQ(read_file(dir.file("BRENDAX.MLG")), "the last run's log\n");
            }
            EXPECT_FALSE(fs::exists(dir.file("BRENDAX-2.MLG")));
        }
    }
}

// ---- A log that cannot be written -----------------------------------------------------------

// Every write of the message log fails (no space), from the first command
// on: the rest of the run still reaches the terminal, and standard error
// says that the log misses it.
TEST(MessageLog, WhenTheLogCannotBeWrittenTheEndOfTheRunStillReachesTheTerminal) {
    if (strace_binary().empty()) GTEST_SKIP() << "strace is not installed: no write of the log can be made to fail";
    TempDir dir;
    write_kif(dir.file("model.KIF"), model());
    write_file(dir.file("job.jnl"),
               " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' out ALL\n"
               " WRITE KIF-FORMATTED ' ' nosuchfolder/out ALL\n EXIT\n");
    const std::string log = dir.file("BRENDAX.MLG");
    const RunResult r = run_brendax(
        {"-L", "job.jnl", "/FORCED-EXIT"}, dir.path(), {},
        traced({"-f", "-qq", "-o", "/dev/null", "-P", log, "-e", "inject=write,pwrite64,writev,pwritev:error=ENOSPC"}));
    // The end of the run: the failed WRITE and the closing message.
    EXPECT_TRUE(contains(r.out, "FOLDER OF THE FILE NOT FOUND")) << r.out;
    EXPECT_TRUE(contains(r.out, "RUN ENDED WITH A FAILED OR REFUSED COMMAND.")) << r.out;
    EXPECT_TRUE(contains(r.out, "EXIT CODE")) << r.out;
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(contains(r.err, "BRENDAX.MLG CANNOT BE WRITTEN")) << r.err;
    EXPECT_TRUE(contains(r.err, "NO SPACE LEFT ON DEVICE")) << r.err;
    EXPECT_TRUE(fs::exists(dir.file("out.KIF")));
}

// ---- A journal that cannot be closed ---------------------------------------------------------------

// The disk fills as the journal's last lines go out at the end of the run
// (every write of it fails from the second on: the lines of its start
// stand): the run's last message names the journal and says why, and the
// run ends with 1.
TEST(JournalClose, AJournalThatCannotBeClosedIsNamedAtTheEnd) {
    if (strace_binary().empty()) GTEST_SKIP() << "strace is not installed: no write of the journal can be made to fail";
    TempDir dir;
    write_file(dir.file("job.jnl"), " EXIT\n");
    const RunResult r = run_brendax({"-L", "job.jnl", "/FORCED-EXIT", "/NAME=full"}, dir.path(), {},
                                    traced({"-f", "-qq", "-o", "/dev/null", "-P", dir.file("full.JNL"), "-e",
                                            "inject=write,pwrite64,writev,pwritev:error=ENOSPC:when=2+"}));
    EXPECT_EQ(r.exit_code, 1) << r.out;
    const std::size_t last = r.out.rfind("A FILE COULD NOT BE CLOSED:");
    ASSERT_NE(last, std::string::npos) << r.out;
    const std::string end = r.out.substr(last);
    EXPECT_TRUE(contains(end.substr(0, end.find('\n')), "full.JNL")) << end;
    EXPECT_TRUE(contains(end, "NO SPACE LEFT ON DEVICE")) << end;
    EXPECT_TRUE(contains(end, "EXIT CODE   1")) << end;
}

// ---- TRANSFORM without room ---------------------------------------------------------------------

// Shell elements 1..N on four of NODES nodes, each with two stress points
// and the stresses of one result case: TRANSFORM writes a new point record
// for every element, which needs a larger table of point records. The
// nodes make the working file larger than the scratch files the data store
// writes at its start (which a file-size limit holds too).
std::vector<KifRec> shells(int n, int nodes) {
    std::vector<KifRec> m;
    m.push_back({"IDENT", {1, 1, 0, 0}});
    for (int k = 1; k <= nodes; ++k) m.push_back({"GNODE", {static_cast<float>(k), static_cast<float>(k), 6, 0}});
    for (int k = 1; k <= nodes; ++k) m.push_back({"GCOORD", {float(k), 0.5f * float(k), 0.25f * float(k), 0}});
    for (int e = 1; e <= n; ++e) m.push_back({"GELMNT1", {float(e), float(e), 24, 0, 1, 2, 3, 4}});
    m.push_back({"RDRESREF", {7, 1, 1, 1, 1, 0, 0}});
    m.push_back({"RDSTRESS", {9, 1, 6, 1, 2, 3, 4, 5, 6}});
    m.push_back({"RDPOINTS", {-4, 2, 1, float(n)}});
    for (int e = 1; e <= n; ++e)
        m.push_back({"RDPOINTS", {17, 1, float(e), 0, 24, 2, 20101, 0, 0, 1, 1, 0, 0, 2, 0, 1, 0}});
    m.push_back({"RVSTRESS", {-4, 2, 1, float(n)}});
    for (int e = 1; e <= n; ++e)
        m.push_back({"RVSTRESS", {17, 1, float(e), 1, 1, 10, 20, 30, 5, 0, 0, 10, 20, 30, 5, 0, 0}});
    return m;
}

RunResult job(const TempDir& dir, const std::string& name, const std::string& commands,
              const RunOptions& options = {}) {
    write_file(dir.file(name + ".jnl"), commands);
    return run_brendax({"-L", name + ".jnl", "/FORCED-EXIT"}, dir.path(), {}, options);
}

TEST(NoRoom, TransformWithoutRoomStopsAtTheFirstElementWithOneMessage) {
    if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed: no file-size limit";
    TempDir dir;
    constexpr int kElements = 3000;
    write_kif(dir.file("shells.KIF"), shells(kElements, 40000));
    const RunResult made =
        job(dir, "make", " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' shells ALL\n EXIT\n");
    ASSERT_EQ(made.exit_code, 0) << made.out;
    const std::string write_out = " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n WRITE KIF-FORMATTED ' ' ";
    ASSERT_EQ(job(dir, "before", write_out + "before ALL\n EXIT\n").exit_code, 0);
    // The working file may not grow by more than a page: the larger table of
    // point records that TRANSFORM needs cannot be laid out.
    const auto size = fs::file_size(dir.file("work.KIN"));
    const RunResult r = job(dir, "go",
                            " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                            " TRANSFORM CARTESIAN Y-AXIS X-AXIS END\n EXIT\n",
                            through({"/usr/bin/prlimit", "--fsize=" + std::to_string(size + 4096)}));
    const std::string head = r.out.substr(0, 6000);
    EXPECT_EQ(r.exit_code, 1) << head;
    EXPECT_EQ(count_of(r.out, "NO ROOM FOR THE POINTER TABLE"), 1) << head;
    EXPECT_EQ(count_of(r.out, "ERROR READING CARD"), 0) << head;
    EXPECT_TRUE(contains(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND")) << head;
    EXPECT_TRUE(contains(r.out, "EXIT CODE")) << head;
    ASSERT_EQ(job(dir, "after", write_out + "after ALL\n EXIT\n").exit_code, 0);
    EXPECT_EQ(records_but_dates(dir.file("after.KIF")), records_but_dates(dir.file("before.KIF")));
}

// ---- OPEN of a file another session is making -------------------------------------------------

TEST(OpenInUse, AFileAnotherSessionIsStillMakingIsInUseNotEmpty) {
    for (const char* protection : {"READ-ONLY", "WRITE-PERMITTED"}) {
        SCOPED_TRACE(protection);
        TempDir dir;
        // Another session has made work.KIN (locked at once) and not yet
        // written its head.
        write_file(dir.file("work.KIN"), "");
        const int fd = ::open(dir.file("work.KIN").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        write_file(dir.file("job.jnl"),
                   std::string(" OPEN KIN-DIRECT-ACCESS ' ' work OLD ") + protection + "\n EXIT\n");
        const RunResult r = run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, dir.path());
        ::close(fd);
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(contains(r.out, "IN USE BY ANOTHER SESSION")) << r.out;
        EXPECT_FALSE(contains(r.out, "STATUS= EMPTY")) << r.out;
    }
}

}  // namespace
}  // namespace brx::test
