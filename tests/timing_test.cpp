// The quiz's timing of answers against a player that waits a known time before each answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "player.h"

namespace {

using Clock = std::chrono::steady_clock;

// Ten right answers, each after its own wait, win the shortest game. The quiz's total time must
// agree with the waits as the player measured them, from the question read in full to the
// answer written: it starts its clock once the question is out, after the wait for the
// operands, and stops it once the answer is in. The bounds hold on a loaded machine and
// under the sanitizers: 0.15 s below for the printed rounding, the truncation to whole
// milliseconds and the moments between the quiz's write and its clock reading; 0.35 s above
// for ten answers read late.
TEST(Timing, TotalTimeIsThePlayersOwn) {
  constexpr int waitsMs[] = {120, 40, 260, 0, 180, 90, 300, 10, 150, 220};
  Player p{Via::pipes};
  expectStart(p);
  answer(p, "");

  Clock::duration playerTotal{};
  for (const int waitMs : waitsMs) {
    const Question q = readQuestion(p);
    const Clock::time_point asked = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    playerTotal += Clock::now() - asked;
    answer(p, std::to_string(q.product()));
    expectNext(p, fastWord);
  }

  const std::string summary = readUntil(p, exitPrompt);
  const std::size_t timesLine = summary.find("Общее время: ");
  ASSERT_NE(timesLine, std::string::npos) << summary;
  double quizTotal = 0;
  double quizAverage = 0;
  ASSERT_EQ(std::sscanf(summary.c_str() + timesLine, "Общее время: %lf сек., среднее %lf сек.",
                        &quizTotal, &quizAverage),
            2)
      << summary;
  const double player = std::chrono::duration<double>(playerTotal).count();
  EXPECT_GE(quizTotal, player - 0.15) << summary;
  EXPECT_LE(quizTotal, player + 0.35) << summary;

  answer(p, "");
  expectExit(p, 0);
}

}  // namespace
