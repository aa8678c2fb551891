// Superelement key selection: ALL takes the whole list of candidate keys,
// numbers pick single entries by position, END finishes.
#pragma once

#include <span>

namespace brx::app {

// KEYS the candidate keys; SELECTED receives the chosen keys in the order
// chosen (room for max(1, KEYS.size())); NSEL their count. An empty list
// stands for the top level of a file without hierarchy: ALL or 1 select the
// single key 0. An abort returns with what was selected so far.
void SELSUP(std::span<const int> keys, std::span<int> selected, int& nsel);

}  // namespace brx::app
