// File names as a user types them, through the program binary in batch:
// READ, MERGE and CONVERT open a file from elsewhere by the name it came
// with; WRITE does not add an extension the name already has; names that
// differ only in the letter case of the extension are never put side by
// side; a blank name is refused; a WRITE over the file the session read its
// model from says so. And the end of a failed run, which names the first
// failed command and its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

// parent_path() cuts the path as text without looking at the disk, so two of them climb two
// folders: /r/tests/data gives /r/examples. A trailing slash on data_dir() would use up one of the
// two steps.
fs::path examples() { return data_dir().parent_path().parent_path() / "examples"; }

// The example FILE copied into DIR as AS.
void example(const TempDir& dir, const std::string& file, const std::string& as) {
    // overwrite_existing lets a test put an example over a file already in DIR; without it
    // copy_file throws. Folders are not made, so an AS such as sub/sphere1.neu needs sub to be
    // there first.
    fs::copy_file(examples() / file, dir.path() / as, fs::copy_options::overwrite_existing);
}

// NAME is tested by the spelling given, so on a file system that tells letter case apart
// sphere1.OUT does not exist when only sphere1.out does.
bool exists(const TempDir& dir, const std::string& name) { return fs::exists(dir.path() / name); }

// The names in DIR, sorted, without the session's own files.
std::vector<std::string> files_in(const TempDir& dir) {
    std::vector<std::string> out;
    // Only DIR itself is listed, not what lies in its folders; a folder in DIR would count as a
    // name.
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
        const std::string n = e.path().filename().string();
        // rfind with position 0 can match only at the start, so this is a "begins with" test. A
        // test file named session.*, cmds.* or BRENDAX* would be dropped from the list too, so
        // expected files need other names.
        if (n.rfind("session.", 0) == 0 || n.rfind("cmds.", 0) == 0 || n.rfind("BRENDAX", 0) == 0) continue;
        out.push_back(n);
    }
    // A directory is listed in no fixed order. The sort is by character value, capitals before
    // small letters, so sphere1.Out comes before sphere1.out; expected lists must be in the same
    // order.
    std::sort(out.begin(), out.end());
    return out;
}

// The answers READ PATRAN takes after the file name. The leading space lets the text be joined
// straight to a name, and the newline at the end lets another command follow.
constexpr const char* kPatranSteps = " 1 SUPERELEMENT SPECIFIED 1 NORMAL MID-SURFACE END\n";

// ---- READ: a file from elsewhere, named as it comes ----------------------------------

TEST(NamesAsTyped, EveryReadOpensTheNameAsTypedWhenThatFileExists) {
    // One row is the example files to place, each with the name it gets, and the whole batch job
    // that must read them. The label is used only in failure messages.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // example, as
        std::string job;
    };
    // A std::string, because two string literals cannot be joined with +; every row that adds the
    // steps to its job relies on it.
    const std::string neu = std::string(kPatranSteps);
    // Each PATRAN row places a single file, so the READ can succeed only by finding that one. A
    // dot at the end means "no extension to add": sphere1.neu. opens sphere1.neu, and sphere1.
    // opens sphere1. Rows whose file must first be made use the same dot in their WRITE, as in
    // m2.bin. for m2.bin, and then READ the name without the dot.
    const Case cases[] = {
        {"PATRAN, another extension", {{"frame.neu", "sphere1.neu"}}, " READ PATRAN ' ' sphere1.neu" + neu},
        {"PATRAN, quoted", {{"frame.neu", "sphere1.neu"}}, " READ PATRAN ' ' 'sphere1.neu'" + neu},
        {"PATRAN, ./", {{"frame.neu", "sphere1.neu"}}, " READ PATRAN ' ' ./sphere1.neu" + neu},
        {"PATRAN, a folder", {{"frame.neu", "sub/sphere1.neu"}}, " READ PATRAN ' ' sub/sphere1.neu" + neu},
        {"PATRAN, prefix and name", {{"frame.neu", "sub/sphere1.neu"}}, " READ PATRAN sub/ sphere1.neu" + neu},
        {"PATRAN, a trailing dot", {{"frame.neu", "sphere1.neu"}}, " READ PATRAN ' ' sphere1.neu." + neu},
        {"PATRAN, a trailing dot, no extension", {{"frame.neu", "sphere1"}}, " READ PATRAN ' ' sphere1." + neu},
        {"PATRAN, the extension in upper case", {{"frame.neu", "sphere1.neu"}}, " READ PATRAN ' ' sphere1.NEU" + neu},
        {"PATRAN, without extension", {{"frame.neu", "sphere1.OUT"}}, " READ PATRAN ' ' sphere1" + neu},
        {"PATRAN, its own extension in lower case", {{"frame.neu", "sphere1.out"}}, " READ PATRAN ' ' sphere1" + neu},
        {"INTERGRAPH, another extension", {{"frame.cdb", "frame.cdb"}},
         " READ ANSYS ' ' frame.cdb 0 1\n WRITE INTERGRAPH ' ' frame.irm. ' ' lib WRITE METRES 0.01 0.01 1 0\n"
         " READ INTERGRAPH ' ' frame.irm ' ' lib READ METRES 0.01 0.01" +
             neu},
        {"ANSYS, an input file", {{"frame.cdb", "hypermesh.dat"}}, " READ ANSYS ' ' hypermesh.dat 0 1\n"},
        {"ANSYS, without extension", {{"frame.cdb", "frame.cdb"}}, " READ ANSYS ' ' frame 0 1\n"},
        {"KIF, another extension", {{"model.KIF", "model.txt"}}, " READ KIF-FORMATTED ' ' model.txt ALL\n"},
        {"KIF, no extension", {{"model.KIF", "model"}}, " READ KIF-FORMATTED ' ' model ALL\n"},
        {"KIU, another extension", {{"model.KIF", "model.KIF"}},
         " READ KIF-FORMATTED ' ' model ALL\n WRITE KIU-UNFORMATTED ' ' m2.bin. ALL\n"
         " READ KIU-UNFORMATTED ' ' m2.bin ALL\n"},
        {"KIN, another extension", {{"model.KIF", "model.KIF"}},
         " READ KIF-FORMATTED ' ' model ALL\n WRITE KIN-DIRECT-ACCESS ' ' w.db. ALL\n"
         " READ KIN-DIRECT-ACCESS ' ' w.db\n PRINT SUPERELEMENTS\n"},
        {"MERGE, another extension", {{"res.KIF", "res.KIF"}, {"res.KIF", "more.res"}},
         " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' res ALL\n"
         " MERGE KIF-FORMATTED ' ' more.res ALL\n"},
        {"CONVERT, SACS's own naming", {{"jacket.INP", "sacinp.jacket"}},
         " CONVERT SACS-TO-FEM sacinp.jacket METER KILONEWTON ' ' 3\n"},
    };
    for (const Case& c : cases) {
        // A new folder for each row, so that a file left by one row cannot satisfy the READ of the
        // next.
        TempDir dir;
        // Made for every row, though few use it, since example() does not create folders.
        fs::create_directory(dir.path() / "sub");
        for (const auto& [from, as] : c.files) example(dir, from, as);
        const RunResult r = batch_run(dir, c.job);
        EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.out;
        // Checked apart from the exit code, so that a lookup that reports a missing file fails the
        // test even in a run that ends with 0.
        EXPECT_FALSE(contains(r.out, "FILE NOT FOUND")) << c.what << "\n" << r.out;
    }
}

TEST(NamesAsTyped, AReadOfAMissingFileNamesTheFileLookedFor) {
    struct Case {
        std::string job;
        std::string named;
    };
    // The folder is empty, so the name in the message shows how the typed one was completed:
    // sphere1 becomes sphere1.OUT, sphere1.neu stays, and sphere1. loses its dot. The newline
    // closing two of the expected texts matters: without it "FILE NAME = sphere1" would also match
    // sphere1.OUT, and model.KIF would match model.KIF.KIF.
    const Case cases[] = {
        {" READ PATRAN ' ' sphere1" + std::string(kPatranSteps), "FILE NAME = sphere1.OUT"},
        {" READ PATRAN ' ' sphere1.neu" + std::string(kPatranSteps), "FILE NAME = sphere1.neu"},
        {" READ PATRAN ' ' sphere1." + std::string(kPatranSteps), "FILE NAME = sphere1\n"},
        {" READ KIF-FORMATTED ' ' model.KIF ALL\n", "FILE NAME = model.KIF\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const RunResult r = batch_run(dir, c.job);
        EXPECT_EQ(r.exit_code, 1) << c.job << r.out;
        EXPECT_TRUE(contains(r.out, c.named)) << c.job << r.out;
    }
}

TEST(NamesAsTyped, ANameWithoutExtensionTakesTheTypesFileBeforeAFileOfThatName) {
    TempDir dir;
    example(dir, "model.KIF", "model.KIF");
    // The file with the bare name holds text that is no model, so a READ that took it could not
    // give back the records of model.KIF.
    write_file(dir.file("model"), "not a model\n");
    const RunResult r = batch_run(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' back ALL\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // Compared byte for byte, which needs an example that a READ and a WRITE reproduce exactly; an
    // edit to examples/model.KIF can break this.
    EXPECT_EQ(read_file(dir.file("back.KIF")), read_file(dir.file("model.KIF")));
}

// ---- WRITE: the type's extension is not added again ---------------------------------------

TEST(NamesAsTyped, AWriteAddsNoExtensionTheNameEndsWith) {
    // The command stands without its leading space and newline, which the loop adds. The list
    // leaves out the input file, also added there.
    struct Case {
        std::string write;
        std::vector<std::string> made;  // every file the WRITE leaves, sorted
    };
    // Only the type's own extension, in either letter case, counts as already there: new2.kif
    // stays, while new2.txt becomes new2.txt.KIF unless a closing dot prevents it. WRITE ANSYS
    // leaves two files, .cdb and .inp, and OUT.CDB comes out in small letters.
    const Case cases[] = {
        {"WRITE KIU-UNFORMATTED ' ' m2.KIU ALL", {"m2.KIU"}},
        {"WRITE KIU-UNFORMATTED ' ' m2.kiu ALL", {"m2.kiu"}},
        {"WRITE KIF-FORMATTED ' ' new2.kif ALL", {"new2.kif"}},
        {"WRITE KIF-FORMATTED ' ' new2 ALL", {"new2.KIF"}},
        {"WRITE KIF-FORMATTED ' ' new2.txt ALL", {"new2.txt.KIF"}},
        {"WRITE KIF-FORMATTED ' ' new2.txt. ALL", {"new2.txt"}},
        {"WRITE KIN-DIRECT-ACCESS ' ' w.kin ALL", {"w.kin"}},
        {"WRITE ANSYS ' ' out.cdb 1 1", {"out.cdb", "out.inp"}},
        {"WRITE ANSYS ' ' OUT.CDB 1 1", {"out.cdb", "out.inp"}},
        {"WRITE ANSYS ' ' out 1 1", {"out.cdb", "out.inp"}},
        {"WRITE PATRAN ' ' x.out 1 10000", {"x.out"}},
        {"WRITE PATRAN ' ' x.neu. 1 10000", {"x.neu"}},
        {"WRITE FEM-FORMATTED ' ' t1.fem 1", {"t1.fem"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        example(dir, "frame.cdb", "frame.cdb");
        const RunResult r = batch_run(dir, " READ ANSYS ' ' frame.cdb 0 1\n " + c.write + "\n");
        EXPECT_EQ(r.exit_code, 0) << c.write << "\n" << r.out;
        std::vector<std::string> expected = c.made;
        // The input lies in the same folder and is listed with the output, so it is added and the
        // list sorted again: out.cdb, out.inp becomes frame.cdb, out.cdb, out.inp.
        expected.push_back("frame.cdb");
        std::sort(expected.begin(), expected.end());
        // The whole listing is compared, so a doubled extension such as m2.KIU.KIU or a stray
        // extra file fails as surely as a missing one.
        EXPECT_EQ(files_in(dir), expected) << c.write << "\n" << r.out;
    }
}

// ---- Two names that differ only in letter case --------------------------------------------

TEST(NamesAsTyped, AWriteTakesTheExistingFileWhoseExtensionDiffersOnlyInCase) {
    TempDir dir;
    example(dir, "frame.neu", "sphere1.out");
    // Taken before the run, because the WRITE replaces this file and the old bytes are then found
    // only in the .bak.
    const std::string before = read_file(dir.file("sphere1.out"));
    const RunResult r = batch_run(dir, " READ PATRAN ' ' sphere1" + std::string(kPatranSteps) +
                                           " WRITE PATRAN ' ' sphere1 1 20000\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "NOTE: THE EXISTING FILE sphere1.out IS WRITTEN")) << r.out;
    // Had the WRITE made its default name, sphere1.OUT would now stand beside sphere1.out, and the
    // next READ would have two files to choose from.
    EXPECT_FALSE(exists(dir, "sphere1.OUT"));
    // The .bak is added to the full name with the spelling found on disk, so sphere1.out gives
    // sphere1.out.bak.
    EXPECT_EQ(read_file(dir.file("sphere1.out.bak")), before);
    // The file written is the one the next READ takes.
    const RunResult again = batch_run(dir, " READ PATRAN ' ' sphere1" + std::string(kPatranSteps));
    EXPECT_EQ(again.exit_code, 0) << again.out;
}

TEST(NamesAsTyped, TwoFilesThatDifferOnlyInCaseAreRefusedByName) {
    // The first element is made a std::string by hand because the elements of a braced list in a
    // range-for must share one type; the second is one already through its +.
    for (const std::string& command : {std::string(" WRITE PATRAN ' ' sphere1 1 10000\n"),
                                       " READ PATRAN ' ' sphere1" + std::string(kPatranSteps)}) {
        TempDir dir;
        // Read first so that the WRITE has a model to write, which leaves the name as the cause of
        // the failure.
        example(dir, "frame.cdb", "frame.cdb");
        example(dir, "frame.neu", "sphere1.out");
        // Neither file is spelled sphere1.OUT, the name the type would give, so nothing decides
        // between them. Where one has that exact spelling, the READ takes it and only adds a note,
        // as the next test shows.
        example(dir, "frame.neu", "sphere1.Out");
        const RunResult r = batch_run(dir, " READ ANSYS ' ' frame.cdb 0 1\n" + command);
        EXPECT_EQ(r.exit_code, 1) << command << r.out;
        EXPECT_TRUE(contains(r.out, "TWO FILES HAVE THIS NAME BUT FOR THE LETTER CASE OF THEIR EXTENSION"))
            << command << r.out;
        EXPECT_TRUE(contains(r.out, "sphere1.Out")) << r.out;
        EXPECT_TRUE(contains(r.out, "sphere1.out")) << r.out;
        // The same three files and no .bak: the refusal comes before anything is written or moved.
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"frame.cdb", "sphere1.Out", "sphere1.out"}));
    }
}

// The exact spelling sphere1.OUT wins over sphere1.out, so the run ends with 0 and the note tells
// which file was left aside.
TEST(NamesAsTyped, AReadNamesAFileThatDiffersFromTheOneReadOnlyInCase) {
    TempDir dir;
    example(dir, "frame.neu", "sphere1.OUT");
    example(dir, "frame.neu", "sphere1.out");
    const RunResult r = batch_run(dir, " READ PATRAN ' ' sphere1" + std::string(kPatranSteps));
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "NOTE: TWO FILES DIFFER ONLY IN THE LETTER CASE OF THEIR EXTENSION;")) << r.out;
    EXPECT_TRUE(contains(r.out, "READ:     sphere1.OUT")) << r.out;
    EXPECT_TRUE(contains(r.out, "NOT READ: sphere1.out")) << r.out;
}

// ---- A blank name -----------------------------------------------------------------------------

TEST(NamesAsTyped, ABlankNameIsRefused) {
    // The first ' ' is the prefix and the second the name; only the blank name is at fault, since
    // a blank prefix is used throughout these tests.
    for (const char* command : {" WRITE KIF-FORMATTED ' ' ' ' ALL\n", " WRITE ANSYS ' ' ' ' 1 1\n",
                                " WRITE KIN-DIRECT-ACCESS ' ' ' ' ALL\n", " WRITE PATRAN ' ' ' ' 1 10000\n",
                                " READ KIF-FORMATTED ' ' ' ' ALL\n"}) {
        TempDir dir;
        example(dir, "model.KIF", "model.KIF");
        // With a model read beforehand, a WRITE cannot fail for want of one, and the blank name is
        // what remains to be refused.
        const RunResult r = batch_run(dir, std::string(" READ KIF-FORMATTED ' ' model ALL\n") + command);
        EXPECT_EQ(r.exit_code, 1) << command << r.out;
        EXPECT_TRUE(contains(r.out, "ERROR: THE FILE NAME IS BLANK")) << command << r.out;
        // No file made of an extension alone, such as .KIF, may be left behind.
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"model.KIF"})) << command;
    }
}

// ---- Writing over what was read -----------------------------------------------------------------

TEST(NamesAsTyped, AWriteOverTheFileReadThisSessionSaysSo) {
    // The file is given as the warning prints it, and the same text serves as the path of the
    // input and, with .bak added, of its backup.
    struct Case {
        std::string job;
        std::string file;
    };
    // The second row reaches the file read by another spelling: ./HYPERMESH.cdb is written as
    // ./hypermesh.cdb and still recognised as the hypermesh.cdb of the READ.
    const Case cases[] = {
        {" READ ANSYS ' ' hypermesh.cdb 0 1\n WRITE ANSYS ' ' hypermesh 1 1\n", "hypermesh.cdb"},
        {" READ ANSYS ' ' hypermesh.cdb 0 1\n WRITE ANSYS ' ' ./HYPERMESH.cdb 1 1\n", "./hypermesh.cdb"},
        {" READ KIF-FORMATTED ' ' hypermesh.KIF ALL\n WRITE KIF-FORMATTED ' ' hypermesh ALL\n", "hypermesh.KIF"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        example(dir, "frame.cdb", "hypermesh.cdb");
        example(dir, "model.KIF", "hypermesh.KIF");
        // The bytes are kept from before the run, as afterwards this name holds the new output.
        const std::string input = read_file(dir.file(c.file));
        const RunResult r = batch_run(dir, c.job);
        EXPECT_EQ(r.exit_code, 0) << c.job << r.out;
        EXPECT_TRUE(contains(r.out, "WARNING: REPLACING " + c.file + ", READ IN THIS SESSION (KEPT AS .bak)"))
            << c.job << r.out;
        EXPECT_EQ(read_file(dir.file(c.file + ".bak")), input);
    }
    // Another name: nothing to say.
    TempDir dir;
    // The same READ with a WRITE to a name not yet there shows that the warning depends on the
    // file replaced, not on having read something.
    example(dir, "frame.cdb", "hypermesh.cdb");
    const RunResult r = batch_run(dir, " READ ANSYS ' ' hypermesh.cdb 0 1\n WRITE ANSYS ' ' other 1 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(contains(r.out, "WARNING: REPLACING")) << r.out;
}

// A working file made anew over a file of its name (OPEN ... NEW, SET
// PERMANENT-WORKING-FILE) says so, as a WRITE over a file read does: the
// file is kept as .bak, and opens as the working file it was.
TEST(NamesAsTyped, ANewWorkingFileOverAnExistingOneSaysSo) {
    for (const char* job : {" OPEN KIN-DIRECT-ACCESS ' ' old NEW\n", " SET PERMANENT-WORKING-FILE ' ' old END\n"}) {
        TempDir dir;
        example(dir, "model.KIF", "model.KIF");
        // A run of its own makes old.KIN and fills it, so the file comes from an earlier session
        // when the job replaces it. An ASSERT, because without that file the checks below mean
        // nothing.
        ASSERT_EQ(batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' old NEW\n READ KIF-FORMATTED ' ' model ALL\n").exit_code,
                  0);
        const RunResult r = batch_run(dir, job);
        EXPECT_EQ(r.exit_code, 0) << job << r.out;
        EXPECT_TRUE(contains(r.out, "   * WARNING: REPLACING old.KIN (KEPT AS .bak)")) << job << r.out;
        // Renamed so that it ends in .KIN again and can be opened by the plain name kept.
        fs::rename(dir.path() / "old.KIN.bak", dir.path() / "kept.KIN");
        const RunResult kept =
            batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' kept OLD READ-ONLY\n WRITE KIF-FORMATTED ' ' back ALL\n");
        EXPECT_EQ(kept.exit_code, 0) << job << kept.out;
        // The model written from the backup equals the one read into it, so the .bak is a complete
        // working file and not merely a file of that name.
        EXPECT_EQ(read_file(dir.file("back.KIF")), read_file(dir.file("model.KIF"))) << job;
    }
    // A new name: nothing to say.
    TempDir dir;
    const RunResult r = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' fresh NEW\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(contains(r.out, "WARNING: REPLACING")) << r.out;
}

// A hierarchy of two superelements: its top-level file and the model of
// each first-level file, under PREFIX in DIR.
void two_level_files(const TempDir& dir, const std::string& prefix) {
    // One small model of two nodes serves both first-level files; the tests need the files to be
    // there, not to differ.
    const std::vector<KifRec> model = {{"IDENT", {1, 1, 0, 0}},
                                       {"GNODE", {1, 1, 6, 0}},
                                       {"GNODE", {2, 2, 6, 0}},
                                       {"GCOORD", {1, 0, 0, 0}},
                                       {"GCOORD", {2, 1, 0, 0}}};
    // PREFIX is joined to the names as plain text, so a folder must be given with its slash: "m/"
    // gives m/top.KIF, while "m" would give mtop.KIF.
    if (!prefix.empty()) fs::create_directories(dir.path() / prefix);
    // The first value of each HIERARCH record is the number of its values, 12 in the first and 8
    // in the others; adding or removing a value means changing it too.
    write_kif(dir.file(prefix + "top.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                             {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                                             {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                             {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}}});
    // A READ of top looks for the first-level files by these names, beside it under the same
    // prefix; the test that removes R3H3.KIF depends on that.
    write_kif(dir.file(prefix + "R2H2.KIF"), model);
    write_kif(dir.file(prefix + "R3H3.KIF"), model);
}

// A WRITE of a hierarchy over the files the session read says so for each
// of them, its first-level files as its top-level file.
TEST(NamesAsTyped, AWriteOverTheHierarchyReadThisSessionSaysSoForEveryFile) {
    TempDir dir;
    two_level_files(dir, "");
    const RunResult r = batch_run(dir, " READ KIF-FORMATTED ' ' top ALL\n WRITE KIF-FORMATTED ' ' top ALL\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // The commands name only top, yet the one WRITE replaces three files, and each needs its own
    // warning and its own .bak.
    for (const char* f : {"top.KIF", "R2H2.KIF", "R3H3.KIF"}) {
        EXPECT_TRUE(contains(r.out, std::string("WARNING: REPLACING ") + f + ", READ IN THIS SESSION (KEPT AS .bak)"))
            << f << r.out;
        EXPECT_TRUE(exists(dir, std::string(f) + ".bak")) << f;
    }
}

// A READ of a hierarchy one of whose first-level files is not there reads
// none of it: the working file keeps the model read before, and the run
// fails.
TEST(NamesAsTyped, AHierarchyWithoutOneOfItsFilesIsNotRead) {
    TempDir dir;
    two_level_files(dir, "m/");
    // R2H2.KIF stays, so the hierarchy is there in part and a READ that took what it could find
    // would show.
    fs::remove(dir.path() / "m" / "R3H3.KIF");
    // Unlike the hierarchy's model in its node number and coordinates, so records of the two
    // cannot be mistaken for each other in the comparison below.
    write_kif(dir.file("one.KIF"), {{"IDENT", {1, 1, 0, 0}}, {"GNODE", {7, 1, 6, 0}}, {"GCOORD", {1, 5, 5, 5}}});
    // The same working file is written before and after the failing READ. The last WRITE relies on
    // the batch run going on after a failed command, while the exit code still reports the
    // failure.
    const RunResult r = batch_run(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                  " READ KIF-FORMATTED ' ' one ALL\n"
                                  " WRITE KIF-FORMATTED ' ' before ALL\n"
                                  " READ KIF-FORMATTED 'm/' top ALL\n"
                                  " WRITE KIF-FORMATTED ' ' after ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "THE READ IS NOT DONE: THE WORKING FILE IS KEPT AS IT WAS BEFORE THE READ.")) << r.out;
    EXPECT_TRUE(same_records(by_type(read_kif(dir.file("after.KIF"))), by_type(read_kif(dir.file("before.KIF")))))
        << r.out;
    // A WRITE of a hierarchy puts its first-level files beside the top one, so an R2H2.KIF here,
    // outside m/, would mean that part of the hierarchy had been taken in.
    EXPECT_FALSE(exists(dir, "R2H2.KIF")) << r.out;
}

// ---- Answers typed ahead ---------------------------------------------------------------------------

TEST(TypedAhead, TheLoadCaseAnswersOfReadPatranMayStandOnTheCommandLine) {
    // The same dialogue given four ways: all on the command line, parted by semicolons, one answer
    // to a line, and with ALL OMITTED in place of the load case's own answers.
    for (const char* read : {" READ PATRAN ' ' frame.neu 1 SUPERELEMENT SPECIFIED 1 NORMAL MID-SURFACE END\n",
                             " READ PATRAN ' ' frame.neu 1 SUPERELEMENT SPECIFIED ; 1 NORMAL MID-SURFACE ; END\n",
                             " READ PATRAN ' ' frame.neu 1 SUPERELEMENT SPECIFIED\n 1 NORMAL\n MID-SURFACE\n END\n",
                             " READ PATRAN ' ' frame.neu 1 SUPERELEMENT SPECIFIED ALL OMITTED END\n"}) {
        TempDir dir;
        example(dir, "frame.neu", "frame.neu");
        const RunResult r = batch_run(dir, std::string(read) + " WRITE KIF-FORMATTED ' ' out ALL\n");
        EXPECT_EQ(r.exit_code, 0) << read << r.out;
        EXPECT_TRUE(exists(dir, "out.KIF")) << read << r.out;
        // The journal of the session runs again as a job.
        fs::copy_file(dir.path() / "session.JNL", dir.path() / "replay.JNL");
        // Removed so that the out.KIF found after the replay can only come from the replay.
        fs::remove(dir.path() / "out.KIF");
        // The job is the copied journal, named without its .JNL, and the run has a name of its
        // own, apart from the session that wrote the journal.
        const RunResult again = run_brendax({"/NAME=second", "/FORCED-EXIT", "/COMMAND=replay"}, dir.path());
        EXPECT_EQ(again.exit_code, 0) << read << again.out;
        EXPECT_TRUE(exists(dir, "out.KIF")) << read << again.out;
    }
}

// ---- The end of a failed run --------------------------------------------------------------------------

TEST(RunEnd, AFailedRunNamesItsFirstFailedCommandAndItsLine) {
    // The place is the line number and command file as the message words them; the last field is
    // the text of the command that must follow it.
    struct Case {
        const char* what;
        std::string job;
        std::string at;
        std::string line;
    };
    const Case cases[] = {
        {"a missing file",
         " READ KIF-FORMATTED ' ' model ALL\n% a comment line\n READ PATRAN ' ' nothere 1 SUPER SPEC END\n"
         " WRITE KIF-FORMATTED ' ' ' ' ALL\n",
         "LINE 3 OF cmds.JNL:", "READ PATRAN ' ' nothere 1 SUPER SPEC END"},
        {"a refused command", "\n WRITE KIF-FORMATTED ' ' out ALL\n READ KIF-FORMATTED ' ' model ALL\n",
         "LINE 2 OF cmds.JNL:", "WRITE KIF-FORMATTED ' ' out ALL"},
        {"a command of a sub-file",
         " SET COMMAND-INPUT-FILE ' ' sub END\n # ALL\n READ KIF-FORMATTED ' ' model ALL\n", "LINE 2 OF sub.JNL:",
         "READ KIF-FORMATTED ' ' gone ALL"},
        {"an illegal word", " READ KIF-FORMATTED ' ' model ALL\n REED KIF-FORMATTED ' ' model ALL\n",
         "LINE 2 OF cmds.JNL:", "REED KIF-FORMATTED ' ' model ALL"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        example(dir, "model.KIF", "model.KIF");
        // Written for every row, though only the sub-file row runs it; its second line fails
        // because gone.KIF does not exist.
        write_file(dir.file("sub.JNL"), " READ KIF-FORMATTED ' ' model ALL\n READ KIF-FORMATTED ' ' gone ALL\n");
        const RunResult r = batch_run(dir, c.job);
        EXPECT_EQ(r.exit_code, 1) << c.what << "\n" << r.out;
        const std::size_t at = r.out.find("FIRST FAILED COMMAND, AT " + c.at);
        // An ASSERT because the position found is where the next two searches start.
        ASSERT_NE(at, std::string::npos) << c.what << "\n" << r.out;
        // Searched from the heading onwards, so that the same command text earlier in the output
        // does not count.
        const std::size_t line = r.out.find(c.line, at);
        EXPECT_NE(line, std::string::npos) << c.what << "\n" << r.out;
        // The command has to stand between the heading and the exit code, within the closing lines
        // of the run.
        EXPECT_LT(line, r.out.find("EXIT CODE   1", at)) << c.what << "\n" << r.out;
    }
}

// The counterpart of the test above: with no failure the closing lines must not carry the heading
// at all.
TEST(RunEnd, ARunThatEndsWithZeroNamesNoCommand) {
    TempDir dir;
    example(dir, "model.KIF", "model.KIF");
    const RunResult r = batch_run(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' out ALL\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(contains(r.out, "FIRST FAILED COMMAND")) << r.out;
}

}  // namespace
}  // namespace brx::test
