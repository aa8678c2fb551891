// The SACS and StruCAD model converter: the main-menu command CONVERT. In
// this build it offers its menu and answers that the conversion chosen is
// not available.
#pragma once

namespace brx::sacs {

// Registers CONVERT in the command table (start-up).
void register_commands();

}  // namespace brx::sacs
