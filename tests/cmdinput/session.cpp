/*
 * Runs the command input library against files in place of a terminal. The constructor resets all
 * state, connects unit 5 to the prepared input and unit 6 to a screen file, and only then starts
 * the library; the journal on unit 28 is optional. Tests call the library directly and afterwards
 * read back what reached the files. The units and the library's state are shared by the whole
 * process, so only one session may exist at a time.
 */
#include "tests/cmdinput/session.h"

#include <gtest/gtest.h>

#include "base/message.h"
#include "base/runenv.h"
#include "cmdinput/cmdinput.h"
#include "platform/recio.h"

namespace brx::test {
namespace {

// Write CONTENTS into PATH and open it on UNIT for reading.
void open_for_reading(int unit, const std::string& path, const std::string& contents) {
    write_file(path, contents);
    recio::OpenSpec in;
    in.file = path;
    in.status = recio::OpenStatus::Old;
    in.action = recio::Action::Read;
    // A failure here leaves only this helper; the calling test is marked as failed but goes on.
    ASSERT_EQ(recio::open(unit, in), 0);
}

}  // namespace

CommandSession::CommandSession(const std::string& terminal, bool journal) {
    reset_platform();
    reset_base();
    reset_command_input();
    open_for_reading(5, dir_.file("terminal.txt"), terminal);
    recio::OpenSpec out;
    out.file = dir_.file("screen.txt");
    out.status = recio::OpenStatus::Replace;
    EXPECT_EQ(recio::open(6, out), 0);
    int nstars = 3, mstaru = 2;
    MELDOR(6, nstars, mstaru);
    MSGJNL(1, 1);
    set_journal_message_hook([](int code, std::string_view text) { journal_message(code, text); });
    NITINP(3, 2147482624, 5, 6);
    ABTNIT(4);
    if (journal) {
        recio::OpenSpec j;
        j.file = dir_.file("journal.jnl");
        j.status = recio::OpenStatus::Replace;
        EXPECT_EQ(recio::open(28, j), 0);
        LOGUNI(28);
        LOGON();
    }
}

CommandSession::~CommandSession() {
    reset_platform();
    reset_base();
    reset_command_input();
}

std::string CommandSession::screen() {
    // The file is read through its path, so buffered output must be written out first.
    EXPECT_EQ(recio::flush(6), 0);
    return read_file(dir_.file("screen.txt"));
}

std::vector<std::string> CommandSession::journal() {
    // The command in progress ended first, as the main loop ends each
    // command: its records are held until then.
    journal_command_end();
    EXPECT_EQ(recio::flush(28), 0);
    return read_lines(dir_.file("journal.jnl"));
}

void CommandSession::terminal(const std::string& contents) {
    open_for_reading(5, dir_.file("terminal2.txt"), contents);
}

void CommandSession::command_file(const std::string& contents, int n) {
    // Each call rewrites the same file, so a test has one command file at a time.
    open_for_reading(29, dir_.file("commands.jnl"), contents);
    CIFUNI(29, n);
}

int count(const std::string& hay, const std::string& needle) {
    int n = 0;
    // The search resumes behind each hit, so hits do not overlap: aa is found twice in aaaa. The
    // needle must not be empty, or the position would never advance.
    for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + needle.size())) ++n;
    return n;
}

}  // namespace brx::test
