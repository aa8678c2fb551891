// README's lists of what each converter leaves out harmlessly are the
// converters' own written lists (the tables their accounts take): item for
// item, in the same order, word for word. A converter adds its row to
// kConverters.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/ansys/ansys.h"
#include "convert/patran/patran.h"
#include "convert/sacs/sacs.h"
#include "services/account.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

struct Converter {
    const char* heading;  // README's heading of its list, after "### "
    HarmlessList items;
};
const Converter kConverters[] = {
    {"ANSYS (READ and WRITE ANSYS)", ansys::kHarmless},
    {"PATRAN and Intergraph (READ and WRITE PATRAN and INTERGRAPH)", patran::kHarmless},
    {"SACS and StruCAD (CONVERT SACS-TO-FEM and STRUCAD-TO-FEM)", sacs::kHarmless},
};

constexpr std::string_view kSection = "## What the converters leave out harmlessly";

// The items of README's list under "### HEADING" in its section: each
// "- " line with the lines that continue it, blanks run together.
std::vector<std::string> readme_items(const std::string& heading) {
    const fs::path readme = data_dir().parent_path().parent_path() / "README.md";
    std::vector<std::string> items;
    bool in_section = false, in_list = false;
    for (const std::string& line : read_lines(readme.string())) {
        if (line.starts_with("## ")) in_section = line == kSection;
        if (!in_section) continue;
        if (line.starts_with("### ")) {
            in_list = line == "### " + heading;
            continue;
        }
        if (!in_list || line.empty()) continue;
        if (line.starts_with("- ")) {
            items.push_back(line.substr(2));
        } else if (line.starts_with("  ") && !items.empty()) {
            items.back() += " " + line.substr(2);
        } else {
            ADD_FAILURE() << "a line of the list that is no item: " << line;
        }
    }
    return items;
}

TEST(HarmlessLists, ReadmeListsAreTheConvertersOwn) {
    for (const Converter& c : kConverters) {
        SCOPED_TRACE(c.heading);
        const std::vector<std::string> readme = readme_items(c.heading);
        ASSERT_EQ(readme.size(), c.items.size()) << "README's list and the converter's differ in length";
        for (std::size_t k = 0; k < readme.size(); ++k) {
            const HarmlessItem& h = c.items[k];
            EXPECT_EQ(readme[k], "\"" + std::string(h.what) + "\": " + std::string(h.why)) << "item " << k + 1;
        }
    }
}

// A reason marked harmless that is not on the converter's list is lost;
// one that is, is harmless.
TEST(HarmlessLists, OnlyTheListMakesAReasonHarmless) {
    for (const Converter& c : kConverters) {
        SCOPED_TRACE(c.heading);
        ASSERT_FALSE(c.items.empty());
        ConversionAccount a("TEST", c.items);
        a.read(AccountKind::kNodes, "", 1);
        a.left_out(AccountKind::kNodes, "", c.items.front().what, 1, Harm::kHarmless);
        EXPECT_EQ(a.verdict(), AccountVerdict::kHarmlessLeftOut);
        a.read(AccountKind::kNodes, "", 1);
        a.left_out(AccountKind::kNodes, "", "harmless, the path says", 1, Harm::kHarmless);
        EXPECT_EQ(a.lost(), 1);
        EXPECT_EQ(a.verdict(), AccountVerdict::kLost);
    }
}

}  // namespace
}  // namespace brx::test
