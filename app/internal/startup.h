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
// in the command table. A failed start of the data store stops the program.
void KIFINI();

}  // namespace brx::app
