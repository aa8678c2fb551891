// The converter's one state: the program identity the writers name, and
// the load-case mapping of the last READ dialogue and the beam-section
// library file of the INTERGRAPH command under way.
#pragma once

#include <string_view>

#include "base/fixed_text.h"
#include "convert/patran/internal/intergraph.h"
#include "convert/patran/patran.h"

namespace brx::patran {

struct PatranState {
    FixedText program_name{12};
    FixedText program_version{12};
    FixedText program_date{12};
    LoadCaseMapping mapping{};
    LibraryFile library{};    // of the INTERGRAPH command under way
    bool accounting = false;  // the command under way has opened its account
};

PatranState& patran_state();

// The account of the conversion a READ (READ true) or WRITE of converter
// KIND makes (services/account.h): opened when the conversion starts (after
// the dialogue) with a line for every kind its census counts, closed at the
// command's end, its lines the command's last ones; COMPLETED when the
// command did all it was to do. A command left in its dialogue opens none,
// and close_conversion then does nothing.
void open_conversion(int kind, bool read);
void close_conversion(bool completed);

}  // namespace brx::patran
