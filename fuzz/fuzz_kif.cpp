// Arbitrary bytes read as a formatted interface file (.KIF) with GREC73, each
// record put into a working file with PRES73. Whatever the bytes, the reader
// answers with a status: no crash, no hang, no access outside its buffers;
// a file taken whole passes the oracle of fuzz_support.h.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brx::fuzz::read_sequential(data, size, true);
    return 0;
}
