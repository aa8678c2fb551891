// Result-case processing: the main-menu commands COPY, CHANGE and CREATE
// (with its sub-menu), SET COPY (reached by SET through the services' hook),
// the check of a file hierarchy's result cases that READ makes after it
// read several superelements, and READ of results files of the older layout
// (RES-FORMATTED, RES-UNFORMATTED), translated into the working file.
#pragma once

namespace brx::results {

// Registers COPY, CHANGE and CREATE in the command table, SET COPY and the
// result verification of READ in their hooks (start-up).
void register_commands();
// Back to the state at program load: the copy control data this library
// keeps (verification switches, protection table handle, dialogue defaults)
// and the answers kept between READs of old-layout files.
void reset_results();

}  // namespace brx::results
