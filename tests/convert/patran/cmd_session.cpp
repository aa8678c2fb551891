// The command input session of the command input library's tests, shared:
// the READ dialogue is driven through the same terminal and journal files.
#include "tests/cmdinput/session.cpp"
