// Reading the web page's input ring.
#include "page_input.h"

#include "wait_word.h"

int readPageInput(PageInput& input) {
  for (;;) {
    // Read before the rest, so that a change made after the checks below ends the wait at once.
    const std::uint32_t seen = input.changes.load();
    const std::uint32_t taken = input.taken.load(std::memory_order_relaxed);
    if (input.written.load() != taken) {
      const unsigned char byte = input.bytes[taken % input.bytes.size()];
      input.taken.store(taken + 1);
      return byte;
    }
    if (input.ended.load() != 0) return -1;
    waitWhileEqual(input.changes, seen);
  }
}
