// The converter's one state: the program identity the writers name, and
// the load-case mapping of the last READ dialogue.
#pragma once

#include "base/fixed_text.h"
#include "convert/patran/patran.h"

namespace brx::patran {

struct PatranState {
    FixedText program_name{12};
    FixedText program_version{12};
    FixedText program_date{12};
    LoadCaseMapping mapping{};
};

PatranState& patran_state();

}  // namespace brx::patran
