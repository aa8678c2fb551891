// Arbitrary bytes read as a formatted interface file (.KIF) as fuzz_kif reads
// them, but with the lines read and split ahead on the reader thread from the
// first byte (a user's file takes that path only from 1 MiB on). Whatever the
// bytes, the two threads hand every line over in order and leave nothing
// running: no crash, no hang, no access outside the read-ahead blocks.
// Then the same bytes copied as a READ copies them (the record copier, which
// takes the records of a data group that follow one another from the lines
// read ahead and puts them in runs).
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brx::fuzz::read_sequential(data, size, true, true);
    brx::fuzz::read_sequential(data, size, true, true, true);
    return 0;
}
