// The data store's word and the small vocabulary its callers share: every
// quantity of the data store is an 8-byte signed word. A caller includes
// this header, not the data store's state.
#pragma once

#include <cstdint>

namespace brx {

using Word = std::int64_t;

}  // namespace brx
