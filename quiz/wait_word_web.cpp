// Waiting on a word in a web page, where the game and the operand source take turns on the page's
// one thread: a wait hands the thread to the other task, the only one that can change the word.
#include "tasks_web.h"
#include "wait_word.h"

void waitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  if (word.load(std::memory_order_relaxed) == expected) switchTask();
}

// The task that waits is not running, and runs again when the one that changed the word waits in
// turn.
void wakeWaiter(std::atomic<std::uint32_t>& /*word*/) {}
