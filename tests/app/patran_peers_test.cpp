// The PATRAN files other programs wrote (the peer files, read from their
// folder at test time), each read and written as PATRAN and Intergraph
// through the program binary: the exit code of the run and what each
// account says it left out. A file whose elements are all of translated
// types ends with 0 unless something of it is truly not carried.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

// The peer files' folder: ../shared/data/peers/patran from the source
// folder (or one level further up, for a worktree); empty when absent.
std::filesystem::path peer_dir() {
    const std::filesystem::path src = data_dir().parent_path().parent_path();
    for (const auto& p : {src.parent_path() / "shared", src.parent_path().parent_path() / "shared"}) {
        const auto d = p / "data" / "peers" / "patran";
        if (std::filesystem::is_directory(d)) return d;
    }
    return {};
}

// What the account of CONVERSION in OUT left out, one string a reason ("100
// left out (harmless): geometry: ..."), its wrapped lines joined.
std::vector<std::string> left_out_lines(const std::string& out, const std::string& conversion) {
    std::vector<std::string> items;
    const std::size_t start = out.find("Account of " + conversion + ":");
    if (start == std::string::npos) {
        ADD_FAILURE() << "no account of " << conversion;
        return items;
    }
    bool open = false;
    std::size_t at = out.find('\n', start) + 1;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        std::string line = out.substr(at, end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        // The message prefix of five columns.
        line = line.size() > 5 ? line.substr(5) : std::string();
        const std::size_t text = line.find_first_not_of(' ');
        if (text == std::string::npos) break;
        if (text < 2 || line.find(conversion) != std::string::npos) break;  // the verdict
        const std::string t = line.substr(text);
        if (text == 6 && std::isdigit(static_cast<unsigned char>(t[0])) != 0) {
            items.push_back(t);
            open = true;
        } else if (open && text >= 8 && std::isdigit(static_cast<unsigned char>(t[0])) == 0) {
            items.back() += " " + t;
        } else {
            open = false;
        }
    }
    return items;
}

using Lines = std::vector<std::string>;
constexpr const char* kGeometry = " left out (harmless): geometry: not translated, no KARVO record holds it";

TEST(PatranPeers, EachFileStatesItsExitCodeAndWhatItLeavesOut) {
    const std::filesystem::path dir_of_files = peer_dir();
    if (dir_of_files.empty()) GTEST_SKIP() << "no peer files";
    struct Case {
        const char* file;
        const char* load_cases;  // the READ command's selections
        int exit_code;           // 0, or 3 with losses the accounts list
        Lines read, write_patran, write_intergraph;
    };
    const Case cases[] = {
        {"square.1.patran.neutral", "END", 0, {}, {}, {}},
        // The patches, the grid and the tables of the geometry the sphere
        // was meshed on, and the geometry among its component's members.
        {"sphere1.neu",
         "END",
         0,
         {std::string("14") + kGeometry, std::string("6") + kGeometry, std::string("8") + kGeometry,
          std::string("8") + kGeometry, std::string("8") + kGeometry},
         {},
         {}},
        // Grids and lines among the members of its seven components.
        {"cyl_cyl.out", "END", 0, {std::string("100") + kGeometry}, {}, {}},
        {"test_28_patran.out", "1 NORMAL MID-SURFACE END", 0, {}, {}, {}},
        // Its node temperatures go to the TEMPERATURE use of load case 1:
        // nothing to carry for the NORMAL use. They make element
        // temperatures that vary over each element, which neither packet
        // 11 nor the Intergraph file holds. Its hexahedra name property 1,
        // of which it holds no packet: they are written naming none.
        {"test_29_patran.out",
         "1 NORMAL MID-SURFACE 1 TEMPERATURE END",
         3,
         {"717 left out (harmless): names a property no packet defines: written as none",
          "1572 nothing to carry: another use of its load case takes it"},
         {"717 left out: a temperature that varies over the element"},
         {"717 left out: a temperature that varies over the element"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        std::filesystem::copy_file(dir_of_files / c.file, dir.file(c.file));
        const RunResult r = batch_run(dir, std::string(" READ PATRAN ' ' ") + c.file + " 1 SUPER SPEC " + c.load_cases +
                                               "\n WRITE PATRAN ' ' out 1 10000\n"
                                               " WRITE INTERGRAPH ' ' out ' ' lib WRITE METRES 0.01 0.01 1 0\n");
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
        EXPECT_EQ(left_out_lines(r.out, "READ PATRAN"), c.read);
        EXPECT_EQ(left_out_lines(r.out, "WRITE PATRAN"), c.write_patran);
        EXPECT_EQ(left_out_lines(r.out, "WRITE INTERGRAPH"), c.write_intergraph);
        EXPECT_EQ(contains(r.out, "does not match what"), false);
        EXPECT_TRUE(std::filesystem::exists(dir.file("out.OUT")));
        EXPECT_TRUE(std::filesystem::exists(dir.file("out.IRM")));
    }
}

// A peer file cut at a line's end between two packets: without its end
// packet it is refused, whatever it holds of what its summary packet
// declares, and the working file keeps the model read before it. Before,
// test_29 cut before element 300 was read as a model of 299 elements with
// exit 0, and cut among its displacements or temperatures (after its last
// element; its summary declares a property it never gives) with part of
// its loads, exit 0; test_28 cut after 7 of its 16 displacement packets
// (every node and element read) with one star and "Everything READ PATRAN
// read was carried", exit 0.
TEST(PatranPeers, APeerFileCutBetweenPacketsIsRefused) {
    const std::filesystem::path dir_of_files = peer_dir();
    if (dir_of_files.empty()) GTEST_SKIP() << "no peer files";
    struct Case {
        const char* file;
        const char* before;  // the header the file is cut before
    };
    const Case cases[] = {
        {"test_29_patran.out", "\n 2     300       8"},
        {"test_29_patran.out", "\n 1    1000       0"},
        {"test_29_patran.out", "\n 8     700       1"},
        {"test_29_patran.out", "\n10     330       1"},
        {"cyl_cyl.out", "\n 2    1000       2"},
        {"test_28_patran.out", "\n 8      12       1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + c.before);
        TempDir dir;
        const std::string text = read_file((dir_of_files / c.file).string());
        const std::size_t at = text.find(c.before);
        ASSERT_NE(at, std::string::npos);
        write_file(dir.file("cut.OUT"), text.substr(0, at + 1));
        write_file(dir.file("whole.OUT"), text);
        const RunResult r = batch_run(dir,
                                      " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                      " READ PATRAN ' ' whole 1 SUPER SPEC END\n"
                                      " WRITE KIF-FORMATTED ' ' before ALL\n"
                                      " READ PATRAN ' ' cut 1 SUPER SPEC END\n"
                                      " WRITE KIF-FORMATTED ' ' after ALL\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(contains(r.out, "without it the file is cut short, and what follows the cut is not known."))
            << r.out;
        EXPECT_TRUE(contains(r.out, "READ PATRAN stopped early")) << r.out;
        EXPECT_EQ(without_date_line(read_file(dir.file("before.KIF"))),
                  without_date_line(read_file(dir.file("after.KIF"))));
    }
}

}  // namespace
}  // namespace brx::test
