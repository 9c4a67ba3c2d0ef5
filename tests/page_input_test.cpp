// The web page's input ring, read as the game reads it, with the page's side played by the test.
#include "page_input.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "stall_watchdog.h"
#include "wait_word.h"

namespace {

// The page's steps, as page.js takes them: puts in what fits of text, announces it, and says how
// much it put in. A page may be slow between its steps: beforeAnnouncing is called between
// putting the bytes in and making them known.
template <typename Pause>
std::size_t pagePuts(pageInput& input, std::string_view text, const Pause& beforeAnnouncing) {
  std::uint32_t written = input.written.load();
  const std::uint32_t taken = input.taken.load();
  std::size_t put = 0;
  while (put < text.size() && written - taken < input.bytes.size()) {
    input.bytes[written % input.bytes.size()] = static_cast<unsigned char>(text[put++]);
    ++written;
  }
  if (put == 0) return 0;
  beforeAnnouncing();
  input.written.store(written);
  input.changes.fetch_add(1);
  wakeWaiter(input.changes);
  return put;
}

std::size_t pagePuts(pageInput& input, std::string_view text) {
  return pagePuts(input, text, [] {});
}

void pageEnds(pageInput& input) {
  input.ended.store(1);
  input.changes.fetch_add(1);
  wakeWaiter(input.changes);
}

// Counts a little short of 2^32, so that they wrap within a test, and at a place in the ring
// other than its start.
constexpr std::uint32_t nearTheWrap = 0xFFFF'F000U + 123;

void startNearTheWrap(pageInput& input) {
  for (std::atomic<std::uint32_t>* count : {&input.changes, &input.written, &input.taken}) {
    count->store(nearTheWrap);
  }
}

// Every byte value arrives as itself, 0xFF too, however the counts wrap; then the end, for good.
TEST(PageInput, ReadsEveryByteThenTheEnd) {
  pageInput input;
  startNearTheWrap(input);
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  for (int round = 0; round < 40; ++round) {
    ASSERT_EQ(pagePuts(input, all), all.size());
    for (int byte = 0; byte < 256; ++byte) ASSERT_EQ(readPageInput(input), byte);
  }
  pageEnds(input);
  EXPECT_EQ(readPageInput(input), -1);
  EXPECT_EQ(readPageInput(input), -1);
}

// Enough lines to catch a game that reads the change count after it has looked at the ring: a
// wake-up was lost within 100,000 lines in every run under the thread sanitizer, which makes the
// gap between the two wider, and in about one run in five of the optimised build. The standard
// library's wait (QUIZ_WAIT_YIELDS), which yields where the others sleep, hands a busy machine's
// other programs a time slice at each yield: there a hundredth of the lines does on a busy
// machine what the rest do on a quiet one.
#ifdef QUIZ_WAIT_YIELDS
constexpr long stressLines = 2'000;
#else
constexpr long stressLines = 200'000;
#endif

constexpr int spinsBeforeYielding = 1000;

// The byte at a place in what the page sends: the stream never repeats with the ring's size,
// so a byte taken from the wrong place shows.
unsigned char streamByte(std::uint64_t at) { return static_cast<unsigned char>(at % 251); }

// The page sends line after line, as a player answers question after question: it waits for the
// game to take each line, or all but its last few bytes, before it makes the next one known, so
// that a wake-up lost leaves both waiting for good. How far behind the game may be, and a pause
// of varying length, make the page's announcement fall at varying moments of the game's going to
// sleep; every so often it sends a paste longer than the ring, which it puts in as room is made,
// asleep while the ring is full.
TEST(PageInput, AReaderRacingThePageTakesEveryLine) {
  pageInput input;
  startNearTheWrap(input);
  StallWatchdog watchdog{"reads"};
  std::thread page([&] {
    std::uint64_t sent = 0;
    std::uint32_t lastLength = 1;
    std::string line;
    for (long i = 0; i < stressLines; ++i) {
      constexpr long pasteEvery = 1000;
      const auto length =
          static_cast<std::uint32_t>(i % pasteEvery == 0 ? 3 * input.bytes.size() : 2 + i % 15);
      line.clear();
      for (std::uint32_t k = 0; k < length; ++k) line += static_cast<char>(streamByte(sent + k));
      sent += length;
      // The game is let fewer bytes behind than the last line had: it must have woken for it.
      const std::uint32_t behind = static_cast<std::uint32_t>(i) % lastLength;
      const long pause = (i * 7) % 64;
      const auto awaitTheGame = [&] {
        // Spinning catches the game's progress soonest; yielding lets it run on a busy machine.
        for (int tries = 0; input.written.load() - input.taken.load() > behind; ++tries) {
          if (tries > spinsBeforeYielding) std::this_thread::yield();
        }
        std::atomic<long> spins = 0;
        while (spins.fetch_add(1, std::memory_order_relaxed) < pause) {
        }
      };
      for (std::string_view rest = line; !rest.empty();) {
        rest.remove_prefix(pagePuts(input, rest, awaitTheGame));
        // A full ring: the page sleeps, as page.js does, until the game takes a byte from it.
        const std::uint32_t taken = input.taken.load();
        if (!rest.empty() && input.written.load() - taken == input.bytes.size()) {
          waitWhileEqual(input.taken, taken);
        }
      }
      lastLength = length;
    }
    while (input.written.load() != input.taken.load()) std::this_thread::yield();
    pageEnds(input);
  });
  std::uint64_t read = 0;
  std::uint64_t wrong = 0;
  std::int64_t firstWrong = -1;
  for (int byte = readPageInput(input); byte >= 0; byte = readPageInput(input)) {
    if (byte != streamByte(read) && wrong++ == 0) firstWrong = static_cast<std::int64_t>(read);
    watchdog.progress.store(static_cast<long>(++read), std::memory_order_relaxed);
  }
  page.join();
  EXPECT_EQ(wrong, 0U) << "first at byte " << firstWrong;
  EXPECT_EQ(input.taken.load() - nearTheWrap, static_cast<std::uint32_t>(read));
}

}  // namespace
