// The base library's one state and its reset (base/internal/state.h).
#include "base/internal/state.h"

#include "base/runenv.h"

namespace brx {

void reset_base() { base_state() = BaseState{}; }

}  // namespace brx
