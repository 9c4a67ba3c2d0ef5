// The channel's wait for its tests on Windows 7's: always the game's own wait, never
// WaitOnAddress, whatever the system has.
#include "wait_word.h"
#include "wait_word_windows.h"

void waitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  waitWhileEqualWindows7(word, expected);
}

void wakeWaiter(std::atomic<std::uint32_t>& word) { wakeWaiterWindows7(word); }
