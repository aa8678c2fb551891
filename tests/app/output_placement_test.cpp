// The outputs of WRITE as they take their names, in the user's world: the
// program run under strace, a sync or a write of an output failed (an I/O
// error, a full disk) or the run killed while the outputs are put in place,
// with the old output and its .bak in the folder.
//
// What holds: every output (KIF, KIU, KIN, PATRAN, INTERGRAPH, ANSYS) is on
// the disk before it takes its name, and its folder after (a set's, once
// its set files are gone too); a failed sync or write fails the command and
// leaves the old output and its .bak as they were; the files of one WRITE
// ANSYS (the main file, the loadcase file and the loadstep files), and of
// one WRITE INTERGRAPH (the neutral file and its section library), take
// their names as one set: all old or all new.
//
// A test that needs strace skips with a notice when strace is missing or
// cannot trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/convert/sacs/model_fixture.h"
#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

fs::path examples() { return data_dir().parent_path().parent_path() / "examples"; }

const std::string kRead = " READ ANSYS ' ' frame.cdb 0 1\n";
// WRITE ANSYS with its loadstep files (ls.s01), the other answers the defaults.
const std::string kWriteAnsys = " WRITE ANSYS ' ' out 1 0 1 1 1 'T' 0 1 ' ' ls\n";

// The folder of a job: the model to read.
void fill(const TempDir& dir) {
    for (const char* f : {"frame.cdb", "frame.s01"}) fs::copy_file(examples() / f, dir.path() / f);
}

// The files in DIR that are not the job's own (the model, the job, the
// journal and the message log).
std::set<std::string> outputs_in(const fs::path& dir) {
    std::set<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n == "frame.cdb" || n == "frame.s01" || n.starts_with("cmds.") || n.starts_with("session.") ||
            n.starts_with("BRENDAX") || n.starts_with("trace"))
            continue;
        out.insert(n);
    }
    return out;
}

std::string old_text(const std::string& name) { return "the last good " + name + "\n"; }
std::string older_text(const std::string& name) { return "the one before " + name + "\n"; }

// The old outputs NAMES and their backups planted in DIR.
void plant_old(const TempDir& dir, const std::set<std::string>& names) {
    for (const std::string& n : names) {
        write_file(dir.file(n), old_text(n));
        write_file(dir.file(n + ".bak"), older_text(n));
    }
}

RunResult job(const TempDir& dir, const std::string& commands, const RunOptions& options = {}) {
    write_file(dir.file("cmds.JNL"), commands);
    return run_brendax({"-L", "/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path(), {}, options);
}

// One call of a traced run: its name, the path of its descriptor (-y) or
// its two paths (rename), and its number among the calls of its name made
// by the program's main thread.
struct Call {
    std::string name;
    std::string path, to;
    int nth = 0;
};

// The calls of the trace file TRACE (strace -f -y, execve among the calls
// traced), of the main thread: the one that started the program (the
// writer thread of the scratch files may come first in the trace).
std::vector<Call> calls_of(const std::string& trace) {
    std::vector<Call> calls;
    std::map<std::string, int> seen;
    std::string main_tid;
    for (const std::string& line : read_lines(trace)) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string tid = line.substr(0, space);
        if (main_tid.empty() && line.find(" execve(") != std::string::npos) main_tid = tid;
        if (tid != main_tid) continue;
        std::size_t at = line.find_first_not_of(' ', space);
        const std::size_t open = line.find('(', at);
        if (at == std::string::npos || open == std::string::npos) continue;
        Call c;
        c.name = line.substr(at, open - at);
        if (c.name.find_first_of(" <") != std::string::npos) continue;  // a resumed or unfinished line
        c.nth = ++seen[c.name];
        const auto quoted = [&line](std::size_t from, std::string& out) {
            const std::size_t a = line.find('"', from);
            const std::size_t b = a == std::string::npos ? a : line.find('"', a + 1);
            if (b == std::string::npos) return std::string::npos;
            out = line.substr(a + 1, b - a - 1);
            return b + 1;
        };
        if (c.name.starts_with("rename")) {
            quoted(quoted(open, c.path), c.to);
        } else if (const std::size_t lt = line.find('<', open); lt != std::string::npos) {
            c.path = line.substr(lt + 1, line.find('>', lt) - lt - 1);
        }
        calls.push_back(c);
    }
    return calls;
}

// Whether PATH is a hidden temporary of OUTPUT (a descriptor's path may
// name the hidden name it was made under, linked to the temporary's).
bool is_temporary_of(const std::string& path, const std::string& output) {
    const std::string name = fs::path(path).filename().string();
    return name.starts_with(".") && name.find("." + output + ".brx-") != std::string::npos;
}

// A moment to fail a call at: the WHEN-th call NAME of the main thread.
struct Fault {
    std::string name;
    int when = 0;
    std::string what;
};

// ---- Every output on the disk before it takes its name --------------------------------------

TEST(WriteOutputs, AFailedSyncOrWriteOfAnOutputLeavesTheOldOutputAndItsBackup) {
    if (strace_binary().empty()) GTEST_SKIP() << "strace is not installed: no fault can be injected";
    const std::vector<std::string> writes = {
        " WRITE KIF-FORMATTED ' ' out ALL\n",
        " WRITE KIU-UNFORMATTED ' ' out ALL\n",
        " WRITE KIN-DIRECT-ACCESS ' ' out ALL\n",
        " WRITE PATRAN ' ' out.out 1 10000\n",
        " WRITE INTERGRAPH ' ' out.irm. ' ' lib WRITE METRES 0.01 0.01 1 0\n",  // with its section library
        kWriteAnsys,
    };
    for (const std::string& write : writes) {
        SCOPED_TRACE(write);
        // The outputs of the WRITE, as a plain run makes them.
        TempDir plain;
        fill(plain);
        const RunResult made = job(plain, kRead + write);
        ASSERT_EQ(made.exit_code, 0) << made.out;
        const std::set<std::string> outputs = outputs_in(plain.path());
        ASSERT_FALSE(outputs.empty());
        // The run traced over the old outputs and their backups.
        TempDir traced_dir;
        fill(traced_dir);
        plant_old(traced_dir, outputs);
        const std::string trace = traced_dir.file("trace.txt");
        const RunResult t = job(traced_dir, kRead + write,
                                traced({"-f", "-qq", "-y", "-o", trace, "-e",
                                        "trace=execve,fsync,fdatasync,pwrite64,write,rename,renameat,renameat2"}));
        ASSERT_EQ(t.exit_code, 0) << t.out;
        const std::vector<Call> calls = calls_of(trace);
        const std::string folder = fs::canonical(traced_dir.path()).string();
        std::vector<Fault> faults;
        for (const std::string& o : outputs) {
            SCOPED_TRACE(o);
            // Its temporary synced before the rename that gives it its
            // name, the folder synced after it.
            const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const Call& c) {
                return c.name.starts_with("rename") && fs::path(c.to).filename() == o && is_temporary_of(c.path, o);
            });
            ASSERT_NE(renamed, calls.end()) << "the output is not put in place from a temporary";
            const auto synced = std::find_if(calls.begin(), renamed, [&](const Call& c) {
                return (c.name == "fsync" || c.name == "fdatasync") && is_temporary_of(c.path, o);
            });
            const auto written = std::find_if(std::make_reverse_iterator(renamed), calls.rend(), [&](const Call& c) {
                return (c.name == "pwrite64" || c.name == "write") && is_temporary_of(c.path, o);
            });
            const auto folder_synced = std::find_if(renamed, calls.end(), [&](const Call& c) {
                return c.name == "fsync" && c.path == folder;
            });
            EXPECT_NE(synced, renamed) << "the output is not on the disk before it takes its name";
            EXPECT_NE(folder_synced, calls.end()) << "the folder is not on the disk after the output took its name";
            if (synced != renamed) faults.push_back({synced->name, synced->nth, "the sync of " + o});
            if (written != calls.rend()) faults.push_back({written->name, written->nth, "the last write of " + o});
            if (folder_synced != calls.end()) faults.push_back({"fsync", folder_synced->nth, "the folder after " + o});
        }
        // The files of a set: the last sync of the folder, once the set's
        // files that made them one are gone, fails the WRITE too.
        if (outputs.size() > 1) {
            const auto last = std::find_if(calls.rbegin(), calls.rend(),
                                           [&](const Call& c) { return c.name == "fsync" && c.path == folder; });
            ASSERT_NE(last, calls.rend());
            if (std::none_of(faults.begin(), faults.end(),
                             [&](const Fault& f) { return f.name == "fsync" && f.when == last->nth; }))
                faults.push_back({"fsync", last->nth, "the folder after the set is in place"});
        }
        for (const Fault& f : faults) {
            SCOPED_TRACE(f.what + ": " + f.name + " " + std::to_string(f.when));
            TempDir dir;
            fill(dir);
            plant_old(dir, outputs);
            const std::string error = f.name.ends_with("write") ? "ENOSPC" : "EIO";
            // The main thread alone is traced (no -f): the count of a call
            // is that thread's, and the writer thread of the scratch files
            // meets no fault.
            const RunResult r = job(dir, kRead + write,
                                    traced({"-qq", "-o", "/dev/null", "-e", "trace=" + f.name, "-e",
                                            "inject=" + f.name + ":error=" + error + ":when=" + std::to_string(f.when)}));
            EXPECT_EQ(r.exit_code, 1) << r.out;
            for (const std::string& o : outputs) {
                EXPECT_EQ(read_file(dir.file(o)), old_text(o)) << o << "\n" << r.out;
                EXPECT_EQ(read_file(dir.file(o + ".bak")), older_text(o)) << o;
            }
            std::set<std::string> expected;
            for (const std::string& o : outputs) expected.insert({o, o + ".bak"});
            const std::set<std::string> now = outputs_in(dir.path());
            std::vector<std::string> extra;
            std::set_difference(now.begin(), now.end(), expected.begin(), expected.end(), std::back_inserter(extra));
            EXPECT_TRUE(extra.empty()) << "left in the folder: " << extra.front();
        }
    }
}

// ---- The files of WRITE ANSYS as one set -------------------------------------------------------

TEST(WriteOutputs, AKillWhileTheAnsysFilesArePutInPlaceLeavesAllOldOrAllNew) {
    if (strace_binary().empty()) GTEST_SKIP() << "strace is not installed: the run cannot be killed at a rename";
    const std::vector<std::string> outputs = {"out.cdb", "out.inp", "ls.s01"};
    bool completed = false;
    int new_sets = 0;
    for (int k = 1; k <= 40 && !completed; ++k) {
        SCOPED_TRACE("killed at rename " + std::to_string(k));
        TempDir dir;
        fill(dir);
        for (const std::string& o : outputs) write_file(dir.file(o), old_text(o));
        const RunResult r =
            job(dir, kRead + kWriteAnsys,
                traced({"-f", "-qq", "-o", "/dev/null", "-e",
                        "inject=rename,renameat,renameat2:signal=SIGKILL:when=" + std::to_string(k)}));
        completed = r.exit_code == 0;
        // The next session in the folder settles what the killed one left.
        const RunResult next = run_brendax({"-L"}, dir.path(), "EXIT\n");
        ASSERT_EQ(next.exit_code, 0) << next.out;
        int old = 0;
        for (const std::string& o : outputs) {
            ASSERT_TRUE(fs::exists(dir.file(o))) << o;
            if (read_file(dir.file(o)) == old_text(o)) ++old;
        }
        EXPECT_TRUE(old == 0 || old == static_cast<int>(outputs.size()))
            << old << " of the outputs are old\n" << r.out;
        if (old == 0) {
            ++new_sets;
            for (const std::string& o : outputs) EXPECT_EQ(read_file(dir.file(o + ".bak")), old_text(o)) << o;
        }
    }
    EXPECT_TRUE(completed) << "the WRITE never ran to its end";
    EXPECT_GT(new_sets, 1) << "no kill came while the set was put in place";
}

// ---- Ctrl-C as the outputs take their names -----------------------------------------------

// A job of the Ctrl-C test: its folder's inputs and its commands.
struct StopJob {
    std::string what;
    std::string commands;
    std::function<void(const TempDir&)> inputs;
};

// Ctrl-C (SIGINT) at a moment of WRITE or CONVERT over old outputs and
// their .bak. Before the outputs take their names (at the last write of a
// temporary and at the last sync of one before the last output takes its
// name; a command of several outputs, WRITE INTERGRAPH's neutral file and
// section library among them, puts them in place as one set): the command
// is stopped, every output and its
// .bak keep what they held, the run names them and ends with 130, and the
// journal keeps the command only as a comment (a replay does not make the
// outputs either). Once they have their names (at the folder's sync after
// the last rename): the command is done, every output is new and the old
// one its .bak, the run says so, names them and ends with 4, and the
// journal holds the command.
TEST(WriteOutputs, CtrlCBeforeTheOutputsTakeTheirNamesKeepsThemOldAfterItTheCommandIsDone) {
    if (strace_binary().empty()) GTEST_SKIP() << "strace is not installed: no Ctrl-C can be placed";
    const std::vector<StopJob> jobs = {
        {"WRITE KIF", kRead + " WRITE KIF-FORMATTED ' ' out ALL\n", fill},
        {"WRITE KIN", kRead + " WRITE KIN-DIRECT-ACCESS ' ' out ALL\n", fill},
        {"WRITE PATRAN", kRead + " WRITE PATRAN ' ' out.out 1 10000\n", fill},
        {"WRITE INTERGRAPH with its section library",
         kRead + " WRITE INTERGRAPH ' ' out.irm. ' ' lib WRITE METRES 0.01 0.01 1 0\n", fill},
        {"CONVERT SACS-TO-FEM", " CONVERT SACS-TO-FEM m MILLIMETER NEWTON ' ' 1\n",
         [](const TempDir& d) { write_file(d.file("m.INP"), sacs::test::lines(sacs::test::small_model())); }},
    };
    const auto outputs_of = [](const TempDir& d) {
        std::set<std::string> out = outputs_in(d.path());
        out.erase("m.INP");
        return out;
    };
    // The word of the command the Ctrl-C comes in (the last line's), as
    // the journal starts its line: a comment line starts otherwise.
    const auto command_of = [](const std::string& commands) {
        const std::size_t start = commands.rfind('\n', commands.size() - 2) + 1;
        return commands.substr(start, commands.find(' ', start + 1) + 1 - start);
    };
    for (const StopJob& j : jobs) {
        SCOPED_TRACE(j.what);
        TempDir plain;
        j.inputs(plain);
        const RunResult made = job(plain, j.commands);
        ASSERT_EQ(made.exit_code, 0) << made.out;
        const std::set<std::string> outputs = outputs_of(plain);
        ASSERT_FALSE(outputs.empty());
        TempDir traced_dir;
        j.inputs(traced_dir);
        plant_old(traced_dir, outputs);
        const std::string trace = traced_dir.file("trace.txt");
        const RunResult t = job(traced_dir, j.commands,
                                traced({"-f", "-qq", "-y", "-o", trace, "-e",
                                        "trace=execve,fsync,fdatasync,pwrite64,write,rename,renameat,renameat2"}));
        ASSERT_EQ(t.exit_code, 0) << t.out;
        const std::vector<Call> calls = calls_of(trace);
        const std::string folder = fs::canonical(traced_dir.path()).string();
        const auto of_output = [&](const Call& c) {
            return std::any_of(outputs.begin(), outputs.end(),
                               [&](const std::string& o) { return is_temporary_of(c.path, o); });
        };
        // The last write and sync of a temporary before the last output
        // takes its name: until then every output keeps what it held.
        const auto last_rename = std::find_if(calls.rbegin(), calls.rend(), [&](const Call& c) {
            return c.name.starts_with("rename") && outputs.contains(fs::path(c.to).filename().string());
        });
        ASSERT_NE(last_rename, calls.rend());
        const auto before = std::next(last_rename);
        const auto synced = std::find_if(before, calls.rend(), [&](const Call& c) {
            return (c.name == "fsync" || c.name == "fdatasync") && of_output(c);
        });
        const auto written = std::find_if(before, calls.rend(), [&](const Call& c) {
            return (c.name == "pwrite64" || c.name == "write") && of_output(c);
        });
        const auto folder_synced = std::find_if(last_rename.base(), calls.end(),
                                                [&](const Call& c) { return c.name == "fsync" && c.path == folder; });
        ASSERT_NE(synced, calls.rend());
        ASSERT_NE(written, calls.rend());
        ASSERT_NE(folder_synced, calls.end());
        struct Moment {
            Call call;
            bool done;  // the outputs have their names
            std::string what;
        };
        const Moment moments[] = {{*written, false, "the last write of a temporary"},
                                  {*synced, false, "the sync of a temporary"},
                                  {*folder_synced, true, "the folder's sync once they have their names"}};
        for (const Moment& m : moments) {
            SCOPED_TRACE(m.what + ": " + m.call.name + " " + std::to_string(m.call.nth));
            TempDir dir;
            j.inputs(dir);
            plant_old(dir, outputs);
            const RunResult r =
                job(dir, j.commands,
                    traced({"-qq", "-o", "/dev/null", "-e", "trace=" + m.call.name, "-e",
                            "inject=" + m.call.name + ":signal=SIGINT:when=" + std::to_string(m.call.nth)}));
            const std::string journal = read_file(dir.file("session.JNL"));
            const std::string word = command_of(j.commands);
            const bool journaled = journal.starts_with(word) || has(journal, "\n" + word);
            if (m.done) {
                EXPECT_EQ(r.exit_code, 4) << r.out;
                EXPECT_TRUE(has(r.out, "CONTROL-C CAME AS THE COMMAND WAS PUT ON THE DISK: IT IS DONE.")) << r.out;
                EXPECT_TRUE(has(r.out, "ITS OUTPUT FILES STAND AS IT WROTE THEM")) << r.out;
                EXPECT_FALSE(has(r.out, "THE COMMAND WAS STOPPED")) << r.out;
                EXPECT_TRUE(journaled) << journal;
            } else {
                EXPECT_EQ(r.exit_code, 130) << r.out;
                EXPECT_TRUE(has(r.out, "THE COMMAND WAS STOPPED;")) << r.out;
                EXPECT_TRUE(has(r.out, "ITS OUTPUT FILES ARE NOT PUT IN PLACE; THEY KEEP WHAT THEY HELD:")) << r.out;
                EXPECT_FALSE(has(r.out, "IT IS DONE")) << r.out;
                EXPECT_FALSE(journaled) << journal;
            }
            for (const std::string& o : outputs) {
                EXPECT_TRUE(has(r.out, o)) << o << " is not named\n" << r.out;
                if (m.done) {
                    EXPECT_NE(read_file(dir.file(o)), old_text(o)) << o;
                    EXPECT_EQ(read_file(dir.file(o + ".bak")), old_text(o)) << o;
                } else {
                    EXPECT_EQ(read_file(dir.file(o)), old_text(o)) << o;
                    EXPECT_EQ(read_file(dir.file(o + ".bak")), older_text(o)) << o;
                }
            }
            // No temporary is left behind.
            for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
                EXPECT_FALSE(e.path().filename().string().find(".brx-") != std::string::npos) << e.path();
        }
    }
}

}  // namespace
}  // namespace brx::test
