// Neutral and library files that end where they should not, or promise more
// than they hold: a file cut inside its last card is not read as whole, a
// card count no file holds claims no memory, and a library line longer
// than its 132 columns is refused when that is seen.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "convert/patran/internal/intergraph.h"
#include "convert/patran/internal/state.h"
#include "services/account.h"
#include "tests/cmdinput/session.h"
#include "tests/convert/patran/patran_fixture.h"

namespace brx::patran::test {
namespace {

// Two hexahedra side by side (nodes 1 to 12), an ISO-free model with a node
// displacement on node 12 as its last packet, and no end packet: the file
// ends with the last card of that packet.
std::string two_hexahedra() {
    Neutral n;
    n.title("two cubes").summary(12, 2);
    for (int k = 0; k < 12; ++k) n.node(k + 1, k % 2, (k / 2) % 2, k / 4);
    n.header(2, 1, 8, 2).card(element_card(8)).ints({1, 2, 4, 3, 5, 6, 8, 7});
    n.header(2, 2, 8, 2).card(element_card(8)).ints({5, 6, 8, 7, 9, 10, 11, 12});
    std::string c;
    layout::put_int(c, 0);
    c += "100000";
    n.header(8, 12, 1, 2).card(c).reals({1.23456789});
    return n.text();
}

// The text without the end of its last line, cut DROP characters short.
std::string cut(std::string text, std::size_t drop) {
    text.pop_back();  // the last LF
    text.resize(text.size() - drop);
    return text;
}

// What the working file holds of elements and displacements.
struct Held {
    std::size_t elements = 0, displacements = 0;
};

TEST_F(PatranTest, AFileCutInsideItsLastCardIsNotReadAsWhole) {
    ReadSettings s;
    s.mapping.entry[1].interpretation = interp::kNormal;
    s.mapping.entry[1].karvo_case = 1;
    // The displacement 0.123456789E+01 cut to 0.1234: the packet ends
    // inside its card, status 1; the working file keeps what it held.
    const std::string whole = two_hexahedra();
    const std::string last = whole.substr(whole.rfind('\n', whole.size() - 2) + 1);
    ASSERT_EQ(last, " 0.123456789E+01\n");
    open_account("READ PATRAN", kHarmless);
    EXPECT_EQ(read_text(cut(whole, 9), s), status::kEndOfFile) << messages();
    ASSERT_EQ(current_account().stops().size(), 1u);
    EXPECT_EQ(current_account().stops()[0], "line 49 of the neutral file: the file ends inside a card");
    EXPECT_TRUE(said("The neutral file ends inside a card: its last line, line")) << messages();
    EXPECT_TRUE(said("The field '0.1234' is cut short by the end of the file")) << messages();
    EXPECT_FALSE(said("is not a number")) << messages();
    EXPECT_TRUE(said("End of file detected on PATRAN Neutral File")) << messages();
    EXPECT_TRUE(records("GELMNT1").empty());
    EXPECT_TRUE(records("BNDISPL").empty());

    // The last element's node card cut inside the number of its last node
    // ("      12" read as "       1"), the file ending there.
    const std::string elements = whole.substr(0, whole.find("\n 8      12"));
    ASSERT_EQ(elements.substr(elements.size() - 8), "      12");
    EXPECT_EQ(read_text(elements.substr(0, elements.size() - 1), s), status::kEndOfFile) << messages();
    EXPECT_TRUE(records("GELMNT1").empty());

    // Cut at a field's end, before the fields the card still owes: the
    // node card of 8 numbers holding 6.
    EXPECT_EQ(read_text(elements.substr(0, elements.size() - 16), s), status::kEndOfFile) << messages();
    EXPECT_TRUE(records("GELMNT1").empty());

    // A last card without its end of line that holds all its fields is
    // whole: not cut inside, but the file still lacks its end packet.
    const std::size_t said_before = messages().size();
    EXPECT_EQ(read_text(cut(whole, 0), s), status::kEndOfFile) << messages();
    EXPECT_EQ(messages().find("ends inside a card", said_before), std::string::npos) << messages();
    EXPECT_NE(messages().find("without packet 99", said_before), std::string::npos) << messages();
    // With it the model is read, the displacement with it; so it is when
    // the end packet is the line without its end of line.
    ASSERT_EQ(read_text(whole + Neutral().end().text(), s), 0) << messages();
    EXPECT_EQ(records("GELMNT1").size(), 2u);
    const auto d = records("BNDISPL");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0][7], 1.23456789f);
    Neutral ended;
    ended.title("one node").summary(1, 0).node(1, 0, 0, 0);
    const std::string text = ended.text() + "99       0       0       1       0       0       0       0       0";
    EXPECT_EQ(read_text(text, s), 0) << messages();
}

// A file cut between packets, at the end of a line, holds every card it
// has whole; without its end packet it is cut short, whatever it holds of
// what its summary packet announces (a file cut among its loads holds every
// node and element): the READ fails and the working file keeps the model it
// held. With its end packet the summary's counts are what the file holds:
// what it lacks is counted lost. Before, a file short of its summary's
// counts was read as a whole model of its first nodes and elements, and one
// cut after them (among its loads) with one star, both with exit 0.
TEST_F(PatranTest, AFileCutBetweenPacketsIsNotReadAsWhole) {
    const std::string whole = two_hexahedra();
    ASSERT_EQ(read_text(whole + Neutral().end().text()), 0) << messages();
    const auto before = records("GELMNT1");
    ASSERT_EQ(before.size(), 2u);
    const auto at = [&](std::string_view header) {
        const std::size_t k = whole.find(header);
        EXPECT_NE(k, std::string::npos) << header;
        return k;
    };
    struct Case {
        const char* what;
        std::string text;
        int status;
        long long lost;  // nodes and elements the account counts as lost
    };
    Neutral node_short;
    node_short.title("t").summary(3, 1).node(1, 0, 0, 0).node(2, 1, 0, 0);
    node_short.header(2, 1, 2, 2).card(element_card(2, 1, 0, std::array<double, 3>{0, 1, 0})).ints({1, 2, 0, 0});
    // A frame of two nodes and one beam whose summary packet announces a
    // material and a property: cut without its end packet, before them or
    // after them. Before, the first was read as a beam without material or
    // section and the second as whole, both with exit 0.
    Neutral frame;
    frame.title("t").header(26, 0, 0, 1, 2, 1, 1, 1).card("18-Oct-01   17:44:54         3.0");
    frame.node(1, 0, 0, 0).node(2, 1, 0, 0);
    frame.header(2, 1, 2, 2).card(element_card(2, 1, 1, std::array<double, 3>{0, 1, 0})).ints({1, 2, 0, 0});
    const std::string beam = frame.text();
    std::vector<double> iso(96, 0.0);
    iso[26] = 2.1e11;
    frame.material(1, 1, iso);
    const std::string material = frame.text();
    frame.header(4, 1, 1, 1, 2, 2, 0, 4).reals({0, 0.01, 2e-5, 3e-5});
    const Case cases[] = {
        {"before its first material packet", beam, status::kEndOfFile, 0},
        {"before its property packet", material, status::kEndOfFile, 0},
        {"with its material and property but no end packet", frame.text(), status::kEndOfFile, 0},
        {"before the second element", whole.substr(0, at("\n 2       2       8") + 1), status::kEndOfFile, 0},
        {"among the nodes", whole.substr(0, at("\n 1       7       0") + 1), status::kEndOfFile, 0},
        {"whole but for its end packet, cut among its loads", whole, status::kEndOfFile, 0},
        {"a node short, with its end packet", node_short.end().text(), 0, 1},
        {"an element short, with its end packet",
         whole.substr(0, at("\n 2       2       8") + 1) + "99       0       0       1\n", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t said_before = messages().size();
        const auto held = records("GELMNT1");
        open_account("READ PATRAN", kHarmless);
        EXPECT_EQ(read_text(c.text), c.status) << messages().substr(said_before);
        const std::string m = messages().substr(said_before);
        EXPECT_EQ(
            m.find("without it the file is cut short, and what follows the cut is not known.") != std::string::npos,
            c.status != 0)
            << m;
        EXPECT_EQ(current_account().stopped_early(), c.status != 0);
        EXPECT_EQ(current_account().lost(), c.lost) << m;
        if (c.lost > 0 && std::string_view(c.what).starts_with("a node")) {
            std::string lines;
            for (const std::string& l : current_account().lines()) lines += l + "\n";
            EXPECT_NE(lines.find("1 declared by the file (3 in all) and not read"), std::string::npos) << lines;
        }
        if (c.status != 0) {
            EXPECT_EQ(records("GELMNT1"), held);
            EXPECT_NE(m.find("End of file detected on PATRAN Neutral File"), std::string::npos) << m;
        }
    }
    EXPECT_TRUE(said("The neutral file ends after line         43 without packet 99, with")) << messages();
    EXPECT_TRUE(said("        12 of the         12 nodes and          1 of the          2 elements")) << messages();
    const AccountEntry* e = current_account().entry(AccountKind::kElements, "");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->read, 1);
    EXPECT_EQ(e->left_out(), 1);
}

// The peak of this process's resident memory, in kilobytes.
long peak_kb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST_F(PatranTest, ACardCountNoFileHoldsClaimsNoMemory) {
    // A node header that announces 99,999,999 cards, followed by 400,000
    // lines of 40 columns: the node packet takes its two cards, the rest is
    // read past card by card to the end of the file (status 1), never held.
    Neutral n;
    n.title("title").summary(1, 0).header(1, 1, 0, 99999999).reals({0, 0, 0});
    std::string c2 = "1G";
    layout::put_int(c2, 6);
    layout::put_int(c2, 0);
    layout::put_int(c2, 0);
    std::string text = n.card(c2 + "  000000").text();
    const std::string line = " 0.000000000E+00 0.000000000E+00 0.0000\n";
    // The same file with 100 lines after the header first, so that what any
    // READ takes (the data store's buffers, the file's) is taken before the
    // peak is measured.
    brx::test::write_file(dir_.file("small.neu"), text + [&] {
        std::string lines;
        for (int k = 0; k < 100; ++k) lines += line;
        return lines;
    }());
    text.reserve(text.size() + 400000 * line.size());
    for (int k = 0; k < 400000; ++k) text += line;
    brx::test::write_file(dir_.file("big.neu"), text);
    text.clear();
    text.shrink_to_fit();
    const int code = brx::test::exit_code_in_child([&] {
        if (read_file(dir_.file("small.neu")) != status::kEndOfFile) return 2;
        const long before = peak_kb();
        if (read_file(dir_.file("big.neu")) != status::kEndOfFile) return 3;
        // The old reader held every card: 400,000 strings of 40 columns,
        // some 30 MB.
        return peak_kb() - before < 4 * 1024 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

TEST(LibraryFile, ALineLongerThanItsColumnsIsRefusedWhenSeen) {
    // READ's dialogue: prefix (the default), name, READ, units, the two
    // tolerances. The library's third line is 200 columns; one of 132 is
    // read.
    for (const std::size_t width : {200u, 132u}) {
        brx::test::CommandSession s("\nlong\nREAD\nMETRES\n0.01\n0.01\n");
        reset_patran();
        brx::test::write_file(s.file("long.STL"), " \n NAME             W1\n" + std::string(width, 'X') + "\n");
        FixedText prefix(260, s.file("")), name(260), status(8);
        StlLibrarySettings rec{};
        int istat = 0;
        PASTLF(kLibraryUnit, prefix, name, status, rec, istat);
        if (width == 132u) {
            EXPECT_EQ(istat, 0) << s.screen();
            EXPECT_EQ(close_library(false), 0);
            continue;
        }
        EXPECT_EQ(istat, -1) << s.screen();
        EXPECT_NE(s.screen().find("Line          3 is longer than 132 columns"), std::string::npos) << s.screen();
        EXPECT_FALSE(recio::is_open(kLibraryUnit));
    }
}

// A library that cannot be read names the file as the open found it, also
// when its name was typed with its extension (in either letter case); one
// that cannot be found names the file as typed. Before, both named
// long.STL.STL.
TEST(LibraryFile, AFailureNamesTheFileAsTyped) {
    struct Case {
        const char* typed;
        const char* named;  // in the folder of the session
    };
    const Case cases[] = {
        {"long", "long.STL"}, {"long.STL", "long.STL"}, {"long.stl", "long.STL"}, {"none.STL", "none.STL"},
        {"none", "none.STL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        brx::test::CommandSession s(std::string("\n") + c.typed + "\nREAD\nMETRES\n0.01\n0.01\n");
        reset_patran();
        brx::test::write_file(s.file("long.STL"), " \n NAME             W1\n" + std::string(200, 'X') + "\n");
        FixedText prefix(260, s.file("")), name(260), status(8);
        StlLibrarySettings rec{};
        int istat = 0;
        PASTLF(kLibraryUnit, prefix, name, status, rec, istat);
        EXPECT_EQ(istat, -1) << s.screen();
        // The screen with a long name's continued lines (" &", "& ") joined.
        std::string screen = s.screen();
        for (std::size_t k = screen.find(" &\n"); k != std::string::npos; k = screen.find(" &\n", k)) {
            const std::size_t next = screen.find("& ", k + 3);
            if (next == std::string::npos) break;
            screen.erase(k, next + 2 - k);
        }
        EXPECT_NE(screen.find("FILE NAME ="), std::string::npos) << screen;
        EXPECT_NE(screen.find("/" + std::string(c.named) + "\n"), std::string::npos) << screen;
        EXPECT_EQ(screen.find(".STL.STL"), std::string::npos) << screen;
        EXPECT_FALSE(recio::is_open(kLibraryUnit));
    }
}

}  // namespace
}  // namespace brx::patran::test
