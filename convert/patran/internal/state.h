// The converter's one state: the program identity the writers name, and
// the load-case mapping of the last READ dialogue and the beam-section
// library file of the INTERGRAPH command under way.
#pragma once

#include "base/fixed_text.h"
#include "convert/patran/internal/intergraph.h"
#include "convert/patran/patran.h"

namespace brx::patran {

struct PatranState {
    FixedText program_name{12};
    FixedText program_version{12};
    FixedText program_date{12};
    LoadCaseMapping mapping{};
    LibraryFile library{};  // of the INTERGRAPH command under way
};

PatranState& patran_state();

}  // namespace brx::patran
