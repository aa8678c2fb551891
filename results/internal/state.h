// The state of the result-case processing library, kept for the whole run
// and brought back to its start by reset_results().
#pragma once

#include <string>
#include <vector>

#include "base/fixed_text.h"

namespace brx::results {

inline constexpr int kMaxVerificationOff = 100;

struct ResultsState {
    // COPY: the data types it does not compare (VerificationOffList).
    std::vector<std::string> verification_off;
    // The work array of the ResultProtectionTable (-1: none yet).
    int protection_slot = -1;
    // The last source run number given to SET COPY (default after ALL).
    int last_source_run = 1;
    // CREATE RESULT-COMBINATION: the last basic result case number and
    // contribution name given, the defaults of the next.
    int last_basic = 0;
    FixedText last_contribution{64};

    // READ of an old-layout results file: the prefix and the format words of
    // the input and load interface files beside it, as last answered.
    FixedText fem_prefix = FixedText(260);
    FixedText input_form = FixedText(11, "FORMATTED");
    FixedText load_form = FixedText(11, "UNFORMATTED");
    // The last type given to a superelement whose type on the old file was
    // below 1; the next such one gets one more.
    int replacement_type = 0;
    // The most words the old results file being read can hold: no group
    // read from it is longer.
    long long old_file_words = 0;
};

ResultsState& results_state();

}  // namespace brx::results
