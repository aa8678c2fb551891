// One small good neutral file and one edit of it a line: the edit, the
// exit code a batch run of the READ (and, where the line says so, a WRITE
// PATRAN after it) ends with, and the line its messages or its account
// hold, or the records it leaves. Each value is taken by its meaning
// (layout.h); a file ends with packet 99, and what comes after it is said.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/patran/internal/census.h"
#include "services/account.h"
#include "services/services.h"
#include "tests/convert/patran/patran_fixture.h"

namespace brx::patran::test {
namespace {

// Nodes 1-4 in a square; a quadrilateral of property 30 and a beam of
// property 20 (a pipe); material 1; a named component; a node force on
// nodes 1 and 2 in load case 1; the end packet, and AFTER behind it.
struct Small {
    std::vector<double> material = [] {
        std::vector<double> r(96, 0.0);
        r[1] = 7850;     // density
        r[26] = 2.1e11;  // Young's modulus
        r[29] = 0.3;     // Poisson's ratio
        return r;
    }();
    std::vector<double> shell = {0, 0.02};                  // property 30: value 2 the thickness
    std::vector<double> pipe = {0, 1, 0, 0.2, 0.01, 1, 1};  // property 20: a pipe of diameter 0.2, wall 0.01
    std::string title = "small";
    std::string component = "ENDS";
    std::vector<int> members = {5, 1, 5, 2};
    int cid = 0, ceid = 0;
    int forces = 2;     // the force packets written
    bool named = true;  // the named component written
    bool end = true;
    std::string after;

    std::string text() const {
        Neutral n;
        n.title(title).summary(4, 2);
        const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) n.node(k + 1, xy[k][0], xy[k][1], 0, "000000", 6, k == 3 ? cid : 0);
        n.header(2, 1, 4, 2).card(element_card(4, 0, 30)).ints({1, 2, 3, 4});
        std::string c1;
        for (int v : {2, 1, 20, ceid}) layout::put_int(c1, v);
        for (double v : {0.0, 0.0, 1.0}) layout::put_real(c1, v);
        n.header(2, 2, 2, 2).card(c1).ints({1, 2, 0, 0});
        n.material(1, 1, material);
        n.header(4, 30, 1, (static_cast<int>(shell.size()) + 4) / 5, 4, 4, 0, static_cast<int>(shell.size()))
            .reals(shell);
        n.header(4, 20, 1, 2, 2, 2, 1, static_cast<int>(pipe.size())).reals(pipe);
        std::string f;
        layout::put_int(f, 0);
        for (int k = 1; k <= forces; ++k) n.header(7, k, 1, 2).card(f + "001000").reals({-1000.0 * k});
        if (named) {
            n.header(21, 1, static_cast<int>(members.size()), 1 + (static_cast<int>(members.size()) / 2 + 4) / 5)
                .card(component);
            std::string c;
            for (std::size_t k = 0; k < members.size(); ++k) {
                layout::put_int(c, members[k]);
                if (k % 10 == 9) {
                    n.card(c);
                    c.clear();
                }
            }
            if (!c.empty()) n.card(c);
        }
        if (end) n.end();
        return n.text() + after;
    }
};

class PatranEdits : public PatranAccountedTest {
protected:
    // The exit code of a batch run whose only conversions were those
    // closed so far: 1 failed, 3 converted with its losses listed, else 0.
    static int exit_code() {
        const CommandLoopState& s = command_loop_state();
        return s.failed ? 1 : s.conversions_with_losses > 0 ? 3 : 0;
    }
    // The READ of TEXT (load case 1 NORMAL), as the command keeps its
    // account; then, when WRITE, PREPARE on the working file and WRITE
    // PATRAN. The messages of the run.
    std::string run(const std::string& text, bool write, const std::function<void()>& prepare) {
        const std::size_t before = messages().size();
        ReadSettings s;
        s.mapping.entry[1] = {.karvo_case = 1, .interpretation = interp::kNormal, .surface = 2, .reals = {1, 1, 1}};
        s.mapping.highest = 1;
        census_lines(open_account("READ PATRAN", kHarmless), kPatranKind, true);
        const int st = read_text(text, s);
        static_cast<void>(close_account(st == 0));
        if (st == 0 && write) {
            both();
            if (prepare) prepare();
            census_lines(open_account("WRITE PATRAN", kHarmless), kPatranKind, false);
            std::string out;
            const int wst = write_text(out);
            static_cast<void>(close_account(wst == 0));
        }
        return messages().substr(before);
    }
};

// Messages as one line of text: each line's five columns of prefix and its
// end (where the message library wrapped a long line) made one blank.
std::string joined(const std::string& said) {
    std::string out;
    for (std::size_t at = 0; at < said.size();) {
        std::size_t end = said.find('\n', at);
        if (end == std::string::npos) end = said.size();
        std::string_view line(said.data() + at, end - at);
        line.remove_prefix(std::min<std::size_t>(5, line.size()));
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        if (!out.empty()) out += ' ';
        out += line;
        at = end + 1;
    }
    return out;
}

// PUT (a status) done on the superelement, which is then saved again.
void in_superelement(const std::function<int()>& put) {
    int ref = 0, ierr = 0;
    CSEL73(ref, ierr);
    ASSERT_EQ(ierr, 0);
    const int st = put();
    ASSERT_TRUE(st == 0 || st == rc::kOutsideTable) << st;
    const int pst = PSEL73(1);
    ASSERT_TRUE(pst == 0 || pst == rc::kReferenceExists) << pst;
    ASSERT_EQ(RSEL73(), 0);
}

// A name of set 9 with no member record, as another reader may leave one.
void unnamed_set_name() {
    in_superelement([] {
        const std::array<FixedText, 1> line = {FixedText(72, "EMPTY")};
        const std::array<int, 1> set = {9};
        return PTXT73("TDSETNAM", set, 1, "EMPTY", 1, line, 1);
    });
}

// A material 2 of a negative Young's modulus, as another reader may leave one.
void negative_modulus() {
    in_superelement([] {
        std::vector<float> r = {7, 2, -2.1e11f, 0.3f, 7850, 0, 0};
        int nw = 7, maxnw = 7, ierr = 0;
        PRES73("MISOSEL", nw, r, maxnw, ierr);
        return ierr;
    });
}

TEST_F(PatranEdits, EachEditGivesItsExitCodeAndLine) {
    struct Case {
        const char* edit;
        std::function<void(Small&)> change;
        int exit;
        std::string line;               // a line of the messages (the account among them)
        const char* records = nullptr;  // and the records of this type left ...
        std::size_t count = 0;          // ... this many
        bool write = false;             // a WRITE PATRAN after the READ
        std::function<void()> prepare = {};
    };
    const Case cases[] = {
        {"the file as it is", [](Small&) {}, 0, "Everything READ PATRAN read was carried.", "TDSETNAM", 1},
        // Before: one star, "Everything READ PATRAN read was carried", exit 0.
        {"no packet 99: cut after its first force packet",
         [](Small& m) {
             m.forces = 1;
             m.named = false;
             m.end = false;
         },
         1, "A neutral file ends with packet 99: without it the file is cut short"},
        // Before: left out (harmless), yet its name stored.
        {"a component holding only a patch",
         [](Small& m) {
             m.members = {3, 1};
         },
         0, "left out (harmless): geometry: not translated", "TDSETNAM", 0},
        // Before: WRITE PATRAN dropped the name without a word.
        {"WRITE of a set name without members", [](Small&) {}, 0, "1 nothing to carry: a set name without members",
         nullptr, 0, true, unnamed_set_name},
        // Before: written as it stood; the READ of the file written now
        // refuses it.
        {"WRITE of a material of a negative modulus", [](Small&) {}, 1,
         "Material        2 (packet 3): Young's modulus (value 27) -2.1E+11 must be 0 or more a neutral file that "
         "holds it would not be read back",
         nullptr, 0, true, negative_modulus},
        // Before: dropped without a word.
        {"a second copy after packet 99", [](Small& m) { m.after = Small().text(); }, 3,
         "left out: after the end packet 99, which ends the file: not read"},
        // Before: the NUL went into the message and the log.
        {"a NUL in the component's name", [](Small& m) { m.component = std::string("EN\0DS", 5); }, 0, "EN?DS",
         "TDSETNAM", 1},
        {"a NUL in the title", [](Small& m) { m.title = std::string("SM\0ALL", 6); }, 0, "SM?ALL"},
        // Before: each written as it stood, exit 0.
        {"a negative Young's modulus", [](Small& m) { m.material[26] = -2.1e11; }, 1,
         "Material        1 (packet 3, line 29): Young's modulus (value 27) -2.1E+11 must be 0 or more"},
        {"a negative density", [](Small& m) { m.material[1] = -7.85; }, 1, "density (value 2) -7.85 must be 0 or more"},
        {"a Poisson's ratio of 0.6", [](Small& m) { m.material[29] = 0.6; }, 1,
         "Poisson's ratio (value 30) 0.6 must be above -1 and below 0.5"},
        {"a shear modulus that gives a Poisson's ratio of 0.75", [](Small& m) { m.material[32] = 6e10; }, 1,
         "Poisson's ratio of Young's modulus 2.1E+11 and shear modulus 6E+10, 0.75 must be above -1 and "
         "below 0.5"},
        {"a shell thickness of -1.5",
         [](Small& m) {
             m.shell = {0, -1.5};
         },
         1, "thickness (value 2) -1.5 must be above 0"},
        {"a shell property without its thickness", [](Small& m) { m.shell = {0}; }, 1,
         "Property       30 (packet 4, line 45): thickness (value 2) 0 must be above 0"},
        {"a pipe wall of 6 on a diameter of 10", [](Small& m) { m.pipe = {0, 1, 0, 10, 6, 1, 1}; }, 1,
         "GPIPE wall (value 5) 6, outer diameter (value 4) 10: the wall must be at most half the outer "
         "diameter"},
        {"a pipe of wall 0", [](Small& m) { m.pipe = {0, 1, 0, 0.2, 0, 1, 1}; }, 1,
         "GPIPE wall (value 5) 0 must be above 0"},
        {"a node in frame -1", [](Small& m) { m.cid = -1; }, 1, "coordinate frame (CID) -1 must be 0"},
        {"a beam of congruent element -3", [](Small& m) { m.ceid = -3; }, 1,
         "congruent element or frame (CEID) -3 must be 0 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        // Each line from a working file of its own, the good model first
        // where the READ is to fail (it must keep that model).
        TearDown();
        SetUp();
        Small good;
        if (c.exit == 1) {
            ASSERT_EQ(read_text(good.text()), 0) << messages();
        }
        const std::size_t nodes = records("GNODE").size();
        Small m;
        c.change(m);
        const std::string said = run(m.text(), c.write, c.prepare);
        EXPECT_EQ(exit_code(), c.exit) << said;
        EXPECT_NE(joined(said).find(c.line), std::string::npos) << c.line << "\n" << said;
        EXPECT_EQ(said.find('\0'), std::string::npos) << said;
        if (c.exit == 1) {
            EXPECT_EQ(records("GNODE").size(), nodes);  // the model read before kept
        }
        if (c.records != nullptr) {
            EXPECT_EQ(records(c.records).size(), c.count) << c.records;
        }
    }
}

}  // namespace
}  // namespace brx::patran::test
