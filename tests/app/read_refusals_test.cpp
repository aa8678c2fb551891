// Interface files and requests READ, WRITE and SET refuse, in a run of the
// program binary: each refusal says what is wrong at the error level (two
// stars), names the file, line or record where there is one, ends the batch
// run with 1, makes no file, and leaves the working file's model as it was
// (written out again after the refusal, it is the model read before it).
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
        // The words that hold numbers (a node number, a reference) take no
        // whole number a 4-byte real does not hold exactly.
        {"a node number of 16777217", with_replaced(model, "GNODE     4.00000000E+00", "GNODE     1.67772170E+07"),
         " READ KIF-FORMATTED ' ' other ALL\n",
         "A number a 4-byte real does not hold exactly: 1.67772170E+07 in word     2,\n"
         "     which holds a whole number (from -16777216 to 16777216 exactly).\n"
         "     File other.KIF, line 5, record GNODE",
         "Error reading formatted results file."},
        {"a reference of three billion",
         with_replaced(model, "GNODE     4.00000000E+00  4.00000000E+00", "GNODE     4.00000000E+00  3.00000000E+09"),
         " READ KIF-FORMATTED ' ' other ALL\n", "3.00000000E+09 in word     3,", "Reference is zero or negative"},
        // A value that underflows a 4-byte real is no value of the record.
        {"a coordinate of 1e-45", with_replaced(model, "3.00000000E+03", "1.00000000E-45"),
         " READ KIF-FORMATTED ' ' other ALL\n", "Overflow or Underflow occurred when reading formatted results file.",
         "Error reading formatted results file."},
        {"a coordinate of 1e-300", with_replaced(model, "3.00000000E+03", "1.00000000-300"),
         " READ KIF-FORMATTED ' ' other ALL\n",
         "(word     3) lies outside the range of a 4-byte real.\n"
         "     File other.KIF, line 9, record GCOORD",
         "Error reading formatted results file."},
        {"a file without its end mark", model.substr(0, model.find("IEND")), " READ KIF-FORMATTED ' ' other ALL\n",
         "The file ends before its end mark (IEND): it is cut short or was not written whole.",
         "Error reading formatted results file."},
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

// A working file SET or OPEN cannot make: the name of the one open (it
// would be emptied, its .bak marked by the command), an extension file of
// one opened READ-ONLY (refused before a word of the data store is said or
// a file made).
TEST(ReadRefusals, SetMakesNoWorkingFileItCannotKeep) {
    struct Case {
        const char* what;
        std::string job;
        std::string message;
        std::string wrong;
        std::string absent;  // a file that is not made
    };
    const std::vector<Case> cases = {
        {"a new working file of the name of the one open", " SET PERMANENT-WORKING-FILE ' ' work END\n",
         "  ** THE FILE IS THE WORKING FILE OPEN IN THIS SESSION: work.KIN", "NEW (EMPTY) WORKING FILE OPENED",
         "work.KIN.bak"},
        {"an OPEN NEW of the name of the working file open", " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n",
         "     IT CANNOT BE MADE ANEW WHILE IT IS OPEN; GIVE ANOTHER NAME.", "WARNING: REPLACING", "work.KIN.bak"},
        {"an extension file of a working file opened READ-ONLY",
         " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n SET EXTENSION-WORKING-FILE ' ' more 100000 END\n",
         "  ** ERROR: File is protected against writing.", "EXTF73", "more.KIN2"},
    };
    const std::string model = example_model();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("model.KIF"), model);
        const RunResult r = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' model ALL\n" +
                                               c.job + " WRITE KIF-FORMATTED ' ' back ALL\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        EXPECT_FALSE(contains(r.out, c.wrong)) << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file(c.absent))) << r.out;
        EXPECT_EQ(read_file(dir.file("back.KIF")), model) << r.out;
    }
}

// An extension file size that is no size (a batch run ends at the answer
// refused, as at any answer a prompt refuses): said, and nothing is made.
TEST(ReadRefusals, AnExtensionFileSizeBelowAWordIsRefused) {
    struct Case {
        const char* size;
        const char* message;
    };
    for (const Case& c : {Case{"0", "   * NEGATIVE OR ZERO VALUE UNSUITABLE, PLEASE RESPECIFY."},
                          Case{"-5", "   * NEGATIVE OR ZERO VALUE UNSUITABLE, PLEASE RESPECIFY."},
                          Case{"7", "   * A FILE SIZE BELOW 8 BYTES (ONE WORD) IS UNSUITABLE, PLEASE RESPECIFY."}}) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        write_file(dir.file("model.KIF"), example_model());
        const RunResult r = batch_run(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                                       " READ KIF-FORMATTED ' ' model ALL\n"
                                                       " SET EXTENSION-WORKING-FILE ' ' more ") +
                                               c.size + " END\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        EXPECT_FALSE(contains(r.out, "ERROR CREATING FILE")) << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file("more.KIN2"))) << r.out;
    }
}

}  // namespace
}  // namespace brx::test
