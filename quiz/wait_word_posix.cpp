// Waiting on a word on a POSIX system with no wait of its own here (macOS, the BSDs): the
// standard library's, which their C++ library builds on the system's own wait-on-address.
#include "wait_word.h"

void waitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  word.wait(expected, std::memory_order_relaxed);
}

void wakeWaiter(std::atomic<std::uint32_t>& word) { word.notify_one(); }
