// Interface files and requests READ and WRITE refuse, in a run of the
// program binary: each refusal says what is wrong at the error level (two
// stars), names the file, line or record where there is one, ends the batch
// run with 1, and leaves the working file's model as it was (written out
// again after the refusal, it is the model read before it).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

// The example model: a cantilever of three beams (a GBEAMG record followed
// by a MISOSEL record) and one load case.
std::string example_model() {
    return read_file((data_dir().parent_path().parent_path() / "examples" / "model.KIF").string());
}

std::string with_line_before(const std::string& model, const std::string& before, const std::string& line) {
    const std::size_t at = model.find(before);
    return model.substr(0, at) + line + model.substr(at);
}

std::string with_replaced(std::string model, const std::string& what, const std::string& by) {
    const std::size_t at = model.find(what);
    return at == std::string::npos ? model : model.replace(at, what.size(), by);
}

TEST(ReadRefusals, EachIsAnErrorThatLeavesTheModel) {
    const std::string model = example_model();
    const std::string zeros = "            0.00            0.00            0.00\n";
    struct Case {
        const char* what;
        std::string file;     // written as other.KIF
        std::string job;      // after the model is read into work.KIN
        std::string message;  // with its stars
        std::string wrong;    // what is not said
    };
    const std::vector<Case> cases = {
        {"a file of an end mark alone", "IEND                2.00" + zeros, " READ KIF-FORMATTED ' ' other ALL\n",
         "  ** THE FILE HOLDS NO RECORDS BEFORE ITS FIRST END MARK: NOTHING IS READ,", "RETRACK ERROR"},
        {"a READ into a working file opened READ-ONLY", "",
         " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n READ KIF-FORMATTED ' ' model ALL\n",
         "  ** WARNING: The working file was opened in a mode that", "   * WARNING: The working file"},
        {"a WRITE of the working file onto itself", "", " WRITE KIN-DIRECT-ACCESS ' ' work ALL\n",
         "  ** THE FILE IS THE WORKING FILE OPEN IN THIS SESSION: work.KIN", "IN USE BY ANOTHER SESSION"},
        {"a width no file has", with_line_before(model, "GCOORD", "FORMAT20            2.00           20.00\n"),
         " READ KIF-FORMATTED ' ' other ALL\n", "line 6, record FORMAT20", "Pointer table error"},
        {"a field that is no number in the head line after an open-ended record",
         with_replaced(model, "MISOSEL   1.00000000E+00  2.10000000E+05", "MISOSEL   1.00000000E+00  2.1000X000E+05"),
         " READ KIF-FORMATTED ' ' other ALL\n", "line 17, record MISOSEL", "record GBEAMG"},
        {"a file without line ends", "", " READ KIF-FORMATTED ' ' /dev/zero. ALL\n",
         "The line is longer than 1048576 characters:", "RETRACK ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("model.KIF"), model);
        if (!c.file.empty()) write_file(dir.file("other.KIF"), c.file);
        const RunResult r = batch_run(dir,
                                      " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                      " READ KIF-FORMATTED ' ' model ALL\n" +
                                          c.job + " WRITE KIF-FORMATTED ' ' back ALL\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        EXPECT_FALSE(contains(r.out, c.wrong)) << r.out;
        EXPECT_EQ(read_file(dir.file("back.KIF")), model) << r.out;
    }
}

}  // namespace
}  // namespace brx::test
