// Result-case processing: the main-menu commands COPY, CHANGE and CREATE
// (with its sub-menu), SET COPY (reached by SET through the services' hook)
// and the check of a file hierarchy's result cases that READ makes after it
// read several superelements.
#pragma once

namespace brx::results {

// Registers COPY, CHANGE and CREATE in the command table, SET COPY and the
// result verification of READ in their hooks (start-up).
void register_commands();

// Back to the state at program load: the copy control data this library
// keeps (verification switches, protection table handle, dialogue defaults).
void reset_results();

}  // namespace brx::results
