// The console in a web page: the page's terminal shows what the game writes and fills the input
// the game reads. The game runs off the page's own thread, so it may block in a read.
#include <emscripten/em_asm.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "console.h"
#include "wait_word.h"

// The JavaScript in EM_ASM names its arguments $0, $1 and so on.
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

namespace {

// What the player has typed, on its way from the page to the game: a ring in the program's
// memory, which the page sees as a SharedArrayBuffer. Counts run on past 2^32 and wrap; the
// ring's size divides 2^32, so a count modulo the size is always its byte's place.
struct PageInput {
  std::atomic<std::uint32_t> changes{0};    // the page adds one after every change; the game
                                            // sleeps on it
  std::atomic<std::uint32_t> written{0};    // bytes the page has put in, ever
  std::atomic<std::uint32_t> taken{0};      // bytes the game has taken, ever; the page keeps
                                            // at most the ring's size ahead of it, and sleeps
                                            // on it while the ring is full
  std::atomic<std::uint32_t> ended{0};      // 1 once the input has ended; nothing is put in after
  std::array<unsigned char, 4096> bytes{};  // the ring
};

PageInput pageInput;

}  // namespace

// The page delivers the interrupt as a call on its own thread; ending the program there stops
// every thread of the game at once, wherever it is, as _exit does at a console. The page learns
// the exit status through its onExit.
void setUpConsole() {
  PageInput& input = pageInput;
  // The code is in parentheses for the commas in it.
  MAIN_THREAD_EM_ASM(({
                       Module.interrupt = function() { procExit(2); };
                       Module.openInput({
                         buffer : HEAPU8.buffer,
                         changes : $0,
                         written : $1,
                         taken : $2,
                         ended : $3,
                         bytes : $4,
                         size : $5
                       });
                     }),
                     &input.changes, &input.written, &input.taken, &input.ended, input.bytes.data(),
                     input.bytes.size());
}

// The call returns once the page's thread has handed the text to the terminal, so that nothing
// the game does next, such as starting a question's clock, comes before it.
void writeOut(std::string_view text) {
  MAIN_THREAD_EM_ASM({ Module.writeTerminal(HEAPU8.slice($0, $0 + $1)); }, text.data(),
                     text.size());
}

int readStdinByte() {
  PageInput& input = pageInput;
  for (;;) {
    // Read before the rest, so that a change made after the checks below ends the wait at once.
    const std::uint32_t seen = input.changes.load();
    const std::uint32_t taken = input.taken.load(std::memory_order_relaxed);
    if (input.written.load() != taken) {
      const unsigned char byte = input.bytes[taken % input.bytes.size()];
      input.taken.store(taken + 1);
      // Read after the store, so that a page that found the ring full before the store is
      // woken, and one that looks after it finds the room.
      if (input.written.load() - taken == input.bytes.size()) wakeWaiter(input.taken);
      return byte;
    }
    if (input.ended.load() != 0) return -1;
    waitWhileEqual(input.changes, seen);
  }
}
