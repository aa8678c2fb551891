// File system initialisation (KIFINI) and the main program's version texts.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "base/fixed_text.h"

namespace brx::app {

inline constexpr std::string_view kProgramName = "BRENDAX";

// The main program's version texts: name, title, version, update text,
// special notes, release date.
inline constexpr std::array<std::string_view, 6> kVersionTexts = {
    "BRENDAX", "Utility program for KARVO postprocessing", "8.2-04", " ", " ", " 6-APR-2011"};

// The version routine (registered as VERSION_0).
void main_version(std::span<FixedText, 6> texts);

// Start the libraries under the command loop: file-type table, command
// input, messages, the data store and the toolkit, the ten scratch work
// arrays, the program identity, and the commands of the command libraries
// in the command table. False when the data store could not start for
// what the run met outside it (its scratch folder, the file-size limit):
// said, and the run is to end in order with exit code 1.
[[nodiscard]] bool KIFINI();

}  // namespace brx::app
