// Result-case processing: the main-menu commands COPY, CHANGE and CREATE
// (with its sub-menu). In this build each answers its refusals as the full
// commands will and then that it is not available.
#pragma once

namespace brx::results {

// Registers COPY, CHANGE and CREATE in the command table (start-up).
void register_commands();

}  // namespace brx::results
