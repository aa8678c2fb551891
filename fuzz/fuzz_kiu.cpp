// Arbitrary bytes read as an unformatted interface file (.KIU) with GREC73,
// each record put into a working file with PRES73: length markers, record
// sizes and counts from the file are all untrusted; a file taken whole
// passes the oracle of fuzz_support.h.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brx::fuzz::read_sequential(data, size, false);
    return 0;
}
