// Waiting on a word on Windows 7, which has no WaitOnAddress: a lock and a condition variable.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "wait_word_windows.h"

namespace {

// One lock and one condition serve every word: the game waits on one word at a time, on one
// channel, and a wake-up meant for another word is only an early return for the sleeper.
SRWLOCK lock = SRWLOCK_INIT;
CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;

}  // namespace

// The word is checked under the lock, and the sleep lets go of the lock only once the thread is
// asleep. A waker changes the word first and takes the lock after: had it the lock before the
// check, the check sees the change; had it the lock after, its wake-up finds the sleeper asleep.
void waitWhileEqualWindows7(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  AcquireSRWLockExclusive(&lock);
  if (word.load(std::memory_order_relaxed) == expected) {
    SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
  }
  ReleaseSRWLockExclusive(&lock);
}

// Every sleeper is woken, as one lock serves all words: those whose word did not change go back
// to sleep in their callers' loops.
void wakeWaiterWindows7(std::atomic<std::uint32_t>& /*word*/) {
  AcquireSRWLockExclusive(&lock);
  ReleaseSRWLockExclusive(&lock);
  WakeAllConditionVariable(&changed);
}
