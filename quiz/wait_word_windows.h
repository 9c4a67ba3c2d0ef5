// The Windows build's two waits on a word, each open to its own tests: WaitOnAddress where the
// system has it (Windows 8 on), and on Windows 7 a wait of the game's own.
#pragma once

#include <atomic>
#include <cstdint>

// Whether this system has WaitOnAddress, which waitWhileEqual and wakeWaiter then use; found
// once, at the first call, and the same answer ever after.
bool waitsOnAddress();

// waitWhileEqual and wakeWaiter (wait_word.h), with the same contract, built on a slim
// reader/writer lock and a condition variable, which Windows has had since Vista: the wait
// where there is no WaitOnAddress.
void waitWhileEqualWindows7(std::atomic<std::uint32_t>& word, std::uint32_t expected);
void wakeWaiterWindows7(std::atomic<std::uint32_t>& word);
