// The web page's input on its way to the game: a ring of bytes the page fills and the game
// reads, with the page's side of the exchange described here for both.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// What the player has typed, from the page to the game: a ring in the program's memory, which
// the page sees as a SharedArrayBuffer at the places of these fields. Counts run on past 2^32
// and wrap; the ring's size divides 2^32, so a count modulo the size is always its byte's place.
//
// The page puts bytes in with these steps, from its own thread, and never blocks:
//  1. loads taken, and writes bytes at written, written + 1, ... while fewer than the ring's
//     size are ahead of taken; what does not fit waits in the page, which tries again later;
//  2. stores the new written, and 1 in ended once the input has ended and nothing more waits;
//  3. if either changed, adds one to changes, then wakes the game asleep on it.
// The game reads as readPageInput does.
struct PageInput {
  std::atomic<std::uint32_t> changes{0};    // the page adds one after every change; the game
                                            // sleeps on it
  std::atomic<std::uint32_t> written{0};    // bytes the page has put in, ever
  std::atomic<std::uint32_t> taken{0};      // bytes the game has taken, ever
  std::atomic<std::uint32_t> ended{0};      // 1 once the input has ended; nothing is put in after
  std::array<unsigned char, 4096> bytes{};  // the ring
};

// Takes the next byte from input, sleeping while the ring is empty; -1 once the input has ended
// and every byte is taken. For one reading thread.
int readPageInput(PageInput& input);
