// Where the plot drivers write: only a file they created by name. A device
// given no name asks for one through the main program's hook (never on
// standard input) and cannot be used when none comes; an existing file of
// that name is kept as .bak; nothing reaches standard output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/graphics/drivers/plot_harness.h"

namespace brx::graphics {
namespace {

using namespace plot_test;

struct Driver {
    int type;
    std::vector<int> options;  // direct mode for the HP-GL plotter
};
const Driver kDrivers[] = {
    {kTypeCgm, {0, 0, 3}},        {kTypeCgm, {0, 0, 2}},      {kTypeCgm, {0, 0, 4}},
    {kTypePostScript, {}},        {kTypeHpgl04, {0, 0, 1, 4}}, {kTypeHpgl80, {0, 0, 1, 4}},
    {kTypeHpgl2, {0, 0, 1}},      {kTypeHpgl2, {}},
};

class PlotFiles : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override {
        graphics_reset();
        drivers_reset();
    }
    test::TempDir dir;
};

TEST_F(PlotFiles, NoNameAndNoHookMeansTheDeviceCannotBeUsed) {
    for (const Driver& d : kDrivers) {
        fresh();
        const std::string out = quiet([&] { open_device(d.type, "", d.options); });
        EXPECT_EQ(graphics_failure(), kErrDeviceUnusable) << "type " << d.type;
        EXPECT_NE(out.find("TRAW ERROR"), std::string::npos);
        EXPECT_NE(out.find(" Error when opening file\n (no file name given)\n"), std::string::npos) << out;
    }
}

TEST_F(PlotFiles, AFileThatCannotBeCreatedIsNamedWithTheReason) {
    namespace fs = std::filesystem;
    // A folder that does not exist, a folder given as the file (kept as it
    // is, not renamed away as a backup), a folder this user may not write.
    const fs::path folder = dir.file("a-folder");
    fs::create_directories(folder / "inside");
    const fs::path locked = dir.file("locked");
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = ::geteuid() == 0;
    if (root) std::printf("NOTICE: run as root: a folder without write permission is not refused, that case is left out\n");
    const struct {
        std::string name;
        std::string reason;
        bool skip;
    } cases[] = {
        {dir.file("no/such/folder/x.plt"), "", false},
        {folder.string(), "FILE NAME IS A FOLDER, NOT A FILE", false},
        {(locked / "x.plt").string(), "", root},
    };
    for (const auto& c : cases) {
        if (c.skip) continue;
        for (const Driver& d : kDrivers) {
            fresh();
            const std::string out = quiet([&] { open_device(d.type, c.name, d.options); });
            EXPECT_EQ(graphics_failure(), kErrDeviceUnusable) << "type " << d.type << " on " << c.name;
            const std::string head = " Error when opening file\n " + c.name + ": ";
            const std::size_t at = out.find(head);
            ASSERT_NE(at, std::string::npos) << "type " << d.type << ":\n" << out;
            const std::string line = out.substr(at + head.size(), out.find('\n', at + head.size()) - at - head.size());
            EXPECT_GT(line.size(), 5u) << "no reason given: " << out;
            if (!c.reason.empty()) {
                EXPECT_NE(line.find(c.reason), std::string::npos) << line;
            }
            EXPECT_NE(out.find(" **TRAW ERROR            13\n"), std::string::npos) << out;
        }
    }
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_FALSE(fs::exists(folder.string() + ".bak"));
    fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(PlotFiles, TheNameAskedThroughTheHookIsCreatedAndNothingGoesToStandardOutput) {
    int k = 0;
    for (const Driver& d : kDrivers) {
        fresh();
        const std::string name = dir.file("asked" + std::to_string(k++) + ".plt");
        std::string prompt;
        set_file_name_hook([&](std::string_view p, std::string& answer) {
            prompt = p;
            answer = name;
            return true;
        });
        test::write_file(name, "an older plot\n");
        const std::string out = quiet([&] {
            open_device(d.type, "", d.options);
            BGNPIC(1);
            LINE(0.1F, 0.1F, 0);
            LINE(0.9F, 0.9F, 1);
            ENDPIC();
            RLSDEV(d.type);
        });
        EXPECT_EQ(graphics_failure(), 0) << "type " << d.type;
        EXPECT_EQ(out, "") << "type " << d.type;
        EXPECT_NE(prompt.find("Name of"), std::string::npos) << prompt;
        EXPECT_GT(test::read_file(name).size(), 40u) << "type " << d.type;
        EXPECT_EQ(test::read_file(name + ".bak"), "an older plot\n") << "type " << d.type;
    }
}

}  // namespace
}  // namespace brx::graphics
