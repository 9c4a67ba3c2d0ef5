// Waiting on a word with Windows' WaitOnAddress, from Windows 8 on.
#include <windows.h>

#include "wait_word.h"

void waitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  WaitOnAddress(&word, &expected, sizeof expected, INFINITE);
}

void wakeWaiter(std::atomic<std::uint32_t>& word) { WakeByAddressSingle(&word); }
