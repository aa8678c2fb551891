// Text records longer than the copier's buffer of 1028 words, through the
// program binary: a TEXT record of lines of 72 characters and text
// descriptions of many lines are read whole into the working file and
// written out whole, formatted and unformatted; the formatted file written
// is the one read, byte for byte, also after a way through an unformatted
// file and another working file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

std::string head(const char* name, std::initializer_list<double> v) {
    std::string s = name;
    s.resize(8, ' ');
    for (const double x : v) {
        char f[32];
        std::snprintf(f, sizeof f, "%16.8E", x);
        s += f;
    }
    return s + "\n";
}

// The text of line K of L characters: numbered, so that a line out of
// place or cut shows.
std::string text_line(int k, int chars) {
    std::string s = "LINE " + std::to_string(k) + " ";
    while (static_cast<int>(s.size()) < chars) s += static_cast<char>('A' + (s.size() + k) % 26);
    return s.substr(0, static_cast<std::size_t>(chars));
}

// A TEXT record of N lines of 72 characters.
std::string text_record(int n) {
    std::string s = head("TEXT", {1, 0, double(n), 72});
    for (int k = 1; k <= n; ++k) s += text_line(k, 72) + "\n";
    return s;
}

// A text description of node 1: one name line and N lines of CHARS.
std::string description(int n, int chars) {
    std::string s = head("TDNODE", {4, 1, 100 + 10, double(100 * n + chars)});
    s += "        " + std::string("NODE ONE  ") + "\n";
    for (int k = 1; k <= n; ++k) s += "        " + text_line(k, chars) + "\n";
    return s;
}

TEST(LongText, RecordsOverTheBufferComeOutAsTheyWentIn) {
    const std::string zeros = "            0.00            0.00            0.00\n";
    const std::string model = head("IDENT", {1, 1, 0, 0}) + head("GNODE", {1, 1, 6, 0}) + head("GCOORD", {1, 0, 0, 0});
    struct Case {
        const char* what;
        std::string records;
    };
    const std::vector<Case> cases = {
        {"TEXT of 54 lines of 72 characters", text_record(54)},
        {"a description of 1 name line and 70 lines of 64", description(70, 64)},
        {"TEXT of 300 lines (pieces ending inside a line)", text_record(300)},
        {"a description of 250 lines of 37", description(250, 37)},
        {"both, one after the other", text_record(60) + description(80, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string kif =
            model + c.records + "IEND                1.00" + zeros + "IEND                2.00" + zeros;
        write_file(dir.file("long.KIF"), kif);
        const RunResult r = batch_run(dir,
                                      " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                      " READ KIF-FORMATTED ' ' long ALL\n"
                                      " WRITE KIF-FORMATTED ' ' back ALL\n"
                                      " WRITE KIU-UNFORMATTED ' ' back ALL\n"
                                      " OPEN KIN-DIRECT-ACCESS ' ' other NEW\n"
                                      " READ KIU-UNFORMATTED ' ' back ALL\n"
                                      " WRITE KIF-FORMATTED ' ' again ALL\n");
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_FALSE(contains(r.out, "ERROR RETURN FROM")) << r.out;
        EXPECT_EQ(read_file(dir.file("back.KIF")), kif);
        EXPECT_EQ(read_file(dir.file("again.KIF")), kif);
    }
}

}  // namespace
}  // namespace brx::test
