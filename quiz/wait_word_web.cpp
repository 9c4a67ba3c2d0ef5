// Waiting on a word in a browser's shared memory, with Emscripten's futex.
#include <emscripten/threading.h>

#include <cmath>

#include "wait_word.h"

void waitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  emscripten_futex_wait(&word, expected, INFINITY);
}

void wakeWaiter(std::atomic<std::uint32_t>& word) { emscripten_futex_wake(&word, 1); }
