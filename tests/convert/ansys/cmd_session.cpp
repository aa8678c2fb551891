// The command input session of the command input library's tests, shared:
// the app's dialogues are driven through the same terminal and journal files.
#include "tests/cmdinput/session.cpp"
