// Waiting on a word with Linux's futex.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "wait_word.h"

// The word is private to this process, which spares the kernel looking up a shared mapping.
// An interrupted or refused wait (EINTR, EAGAIN) is just an early return.
void waitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void wakeWaiter(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
