// Result-case processing: the main-menu commands COPY, CHANGE and CREATE
// (with its sub-menu), and READ of results files of the older layout
// (RES-FORMATTED, RES-UNFORMATTED), translated into the working file.
#pragma once

namespace brx::results {

// Registers COPY, CHANGE and CREATE in the command table (start-up).
void register_commands();
// Back to the state at program load (the answers kept between READs).
void reset_results();

}  // namespace brx::results
