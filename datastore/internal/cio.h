// Byte-level file layer: what the data store's own levels use beside the
// routines of the face (datastore/datastore.h), which states the layer's
// contract.
#pragma once

#include <cstddef>

#include "datastore/internal/dhs.h"

namespace brx {

inline constexpr std::size_t kMaxPathLength = 512;

void CIOSWP(Word ihandle, Word iflag);
// The swap flag of an open handle (false for unknown handles).
bool cio_swapped(Word ihandle);
// True when the handle was asked for writing and opened for reading only,
// because the file's side file cannot be made and removed in its folder.
bool cio_opened_read_only(Word ihandle);
// Number of handles the layer holds open.
std::size_t cio_open_count();

}  // namespace brx
