// The quiz's timing of answers against a player that waits a known time before each answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "player.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// The summary's times for a total of ms milliseconds over ten questions, formatted here: the
// total in seconds to one decimal, and the average, truncated to whole milliseconds first, to
// two.
std::string timesFor(std::int64_t ms) {
  const std::int64_t averageMs = ms / 10;
  char text[96];
  std::snprintf(text, sizeof text, "%.*f / %.*f", totalDecimals, static_cast<double>(ms) / 1000.0,
                averageDecimals, static_cast<double>(averageMs) / 1000.0);
  return text;
}

// Ten right answers, each after its own wait, win the shortest game. The quiz times an answer
// from just after its question is written to just after the answer is read: longer than the
// player's wait from reading the question in full to typing the answer, less the truncation to
// whole milliseconds, and shorter than from reading the question to reading the verdict. Only
// the moments between the quiz's write and the reads on either side can fall outside, a
// millisecond an answer at the most even on a loaded machine. The summary's total and average
// must come from one total in that range.
TEST(Timing, TheSummarysTimesAreThePlayersOwn) {
  constexpr int waitsMs[] = {120, 40, 260, 0, 180, 90, 300, 10, 150, 220};
  constexpr Ms slack{10};
  Player p{Via::pipes};
  expectStart(p);
  answer(p, "");

  Clock::duration untilTyped{};
  Clock::duration untilVerdict{};
  for (const int waitMs : waitsMs) {
    const Question q = readQuestion(p);
    const Clock::time_point asked = Clock::now();
    std::this_thread::sleep_for(Ms(waitMs));
    untilTyped += Clock::now() - asked;
    answer(p, std::to_string(q.product()));
    expectNext(p.process, fastWord);
    untilVerdict += Clock::now() - asked;
  }

  const std::string summary = readUntil(p.process, exitPrompt);
  std::smatch times;
  ASSERT_TRUE(std::regex_search(summary, times, timesPattern())) << summary;
  const std::string printed = times[1].str() + " / " + times[2].str();
  const std::int64_t least =
      (std::chrono::floor<Ms>(untilTyped) - Ms(std::size(waitsMs)) - slack).count();
  const std::int64_t most = (std::chrono::ceil<Ms>(untilVerdict) + slack).count();
  bool agrees = false;
  for (std::int64_t ms = least; ms <= most && !agrees; ++ms) agrees = timesFor(ms) == printed;
  EXPECT_TRUE(agrees) << "printed " << printed << ", but the player's total lies from " << least
                      << " ms (" << timesFor(least) << ") to " << most << " ms (" << timesFor(most)
                      << ")";

  answer(p, "");
  expectExit(p.process, 0);
}

}  // namespace
