/*
 * Checks the run parameters that IDHS00 stores by name: option 1 sets a value and option 2 reads
 * it back into the caller's variable. Tests set a value, read it again through get(), and look for
 * the printed line that reports the change or the refusal. Expected values such as NWR 1024 are
 * those at load, so a test must not inherit what another one set.
 */
#include "datastore/datastore.h"

#include "tests/datastore/ds_fixture.h"

namespace brx::dstest {
namespace {

using ParamsTest = DsTest;

// IDHS00 leaves the variable alone when it does not know the name, so the odd preset value makes a
// failed lookup show up as a mismatch.
Word get(std::string_view name) {
    Word v = -12345;
    IDHS00(name, v, 2);
    return v;
}

TEST_F(ParamsTest, ValuesAtLoad) {
    struct Case {
        std::string_view name;
        Word value;
    };
    // The padded "NWR   " must find the same parameter as "NWR": trailing blanks do not count.
    const Case cases[] = {{"NWR", 1024},   {"NWR   ", 1024}, {"LENGT", 1000000}, {"IW", kPrintUnit},
                          {"NSPI", 2},     {"NBYIN", 8},     {"DIRTRA", 16000},  {"LZERO", 1},
                          {"LASY", 0},     {"LMASY", 0},     {"LENEXT", 0},      {"NWS", 64},
                          {"MAXSUB", 36},  {"NMDF", 0},      {"IPSWAL", 0},      {"NIPRL", 1}};
    for (const auto& c : cases) EXPECT_EQ(get(c.name), c.value) << c.name;
}

TEST_F(ParamsTest, SetPrintsItsLine) {
    Word v = 4096;
    IDHS00("NWR", v, 1);
    EXPECT_EQ(get("NWR"), 4096);
    EXPECT_TRUE(printed_has("     Buffer size:       NWR    =  4096"));
    // 10000000 words of 8 bytes are 80000000 bytes; divided by 2^30 that is 0.0745, printed as
    // 0.07.
    v = 10000000;
    IDHS00("LENEXT", v, 1);
    EXPECT_TRUE(printed_has("     Extended buffer:   LENEXT =    10000000 Numbers    0.07 GB"));
    v = 20000;
    IDHS00("DIRTRA", v, 1);
    EXPECT_TRUE(printed_has("     Direct transfer:   IDRTRA = 20000"));
}

TEST_F(ParamsTest, CountsCannotBeSet) {
    Word v = 7;
    IDHS00("NMDF", v, 1);
    EXPECT_EQ(get("NMDF"), 0);
    EXPECT_TRUE(printed_has("     Not allowed to change parameter: NMDF"));
    EXPECT_TRUE(printed_has(" *** ERROR return from IDHS00 ***"));
}

TEST_F(ParamsTest, LogicalsTakeOnlyZeroAndOne) {
    Word v = 0;
    IDHS00("LZERO", v, 1);
    EXPECT_EQ(get("LZERO"), 0);
    EXPECT_TRUE(printed_has("     Files Not cleared: LZERO  =       F"));
    v = 5;
    // The refused 5 must leave the 0 stored above.
    IDHS00("LZERO", v, 1);
    EXPECT_EQ(get("LZERO"), 0);
    v = 1;
    IDHS00("LZERO", v, 1);
    EXPECT_EQ(get("LZERO"), 1);
    EXPECT_TRUE(printed_has("     Zeroing of files:  IZERO  =     0"));
}

TEST_F(ParamsTest, UnknownNameAndOption) {
    Word v = 99;
    IDHS00("XYZ", v, 2);
    EXPECT_EQ(v, 99);
    EXPECT_TRUE(printed_has("     Parameter name not recognized :XYZ"));
    IDHS00("NWR", v, 3);
    EXPECT_TRUE(printed_has("     Option value not recognized :         3"));
    EXPECT_EQ(get("NWR"), 1024);
    // A switch-like name that is no switch: silently ignored.
    v = 3;
    IDHS00("IPSW10", v, 1);
    // 77 differs from the 3 passed before, so a stored value would show.
    v = 77;
    IDHS00("IPSW10", v, 2);
    EXPECT_EQ(v, 77);
}

TEST_F(ParamsTest, TraceOfIpswal) {
    Word v = 3;
    IDHS00("IPSWAL", v, 1);
    EXPECT_TRUE(printed_has("     Leaving IDHS00: CPAR=IPSWAL IPAR=         3 IOP=   1"));
}

TEST_F(ParamsTest, ValuesThatWouldBreakTheEngineAreRefused) {
    struct Case {
        std::string_view name;
        Word value;
        Word kept;
    };
    // Word{1} makes the shift 64 bits wide; a plain int cannot hold 2^50.
    const Case cases[] = {{"NWR", 0, 1024},          {"NWR", -5, 1024},   {"NWR", 1000000, 1024},
                          {"LENEXT", -1, 0},          {"LENEXT", Word{1} << 50, 0},
                          {"NSPI", 3, 2},             {"LENGT", 100, 1000000}, {"NBYIN", 4, 8}};
    for (const auto& c : cases) {
        Word v = c.value;
        IDHS00(c.name, v, 1);
        EXPECT_EQ(get(c.name), c.kept) << c.name << " " << c.value;
    }
    EXPECT_TRUE(printed_has("     Value not allowed for parameter: NWR ="));
}

}  // namespace
}  // namespace brx::dstest
