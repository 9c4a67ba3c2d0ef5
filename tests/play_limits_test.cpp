// The quiz played through pipes under limits the system sets: no second thread, a file size
// limit, a small stack.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "player.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// Where the system cannot refuse threads the game's own draws go untested: a quiet skip would
// hide that, so CI counts it as a failure.
bool inCi() {
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string_view(*variable) == "CI=true") return true;
  }
  return false;
}

// Without a second thread the game draws the operands itself. Each game is won, its many
// operands keeping to the rules that readQuestion checks, and each draws its own: a source left
// unseeded would ask the same questions every run. The games run one after the other, since
// the user they play as may have only one process.
TEST(PlayLimits, WithoutASecondThreadEachGameIsWonWithItsOwnQuestions) {
  const std::string why = whyThreadsCannotBeRefused();
  if (!why.empty() && inCi()) FAIL() << "Threads cannot be refused here: " << why;
  if (!why.empty()) GTEST_SKIP() << "Threads cannot be refused here: " << why;
  std::vector<std::int64_t> operands[2];
  for (std::vector<std::int64_t>& drawn : operands) {
    Player p{Via::pipes, Limits{.noThreads = true}};
    expectStart(p);
    EXPECT_EQ(threadCount(p.process), 1) << "the quiz was not refused its second thread";
    answer(p, "");
    // Wrong answers first make a long game.
    constexpr int wrongAnswers = 20;
    for (int i = 0; i < wrongAnswers && !p.process.stuck; ++i) {
      const Question q = readQuestion(p);
      answer(p, std::to_string(q.product() + 1));
      expectNext(p.process, wrongText(q));
    }
    // Each wrong answer cost 10 points; 5 for each fast right one wins them back and the game.
    constexpr int rightAnswers =
        static_cast<int>((-wrongPoints * wrongAnswers + pointsToWin) / grades[0].points);
    answerRight(p, rightAnswers);
    expectSummary(p, wrongAnswers + rightAnswers, wrongAnswers);
    answer(p, "");
    EXPECT_EQ(readRest(p.process), "");
    expectExit(p.process, 0);
    for (const Question& q : p.questions) drawn.insert(drawn.end(), {q.x, q.y});
  }
  ASSERT_EQ(operands[0].size(), operands[1].size());
  EXPECT_NE(operands[0], operands[1]) << "two games drew the same operands";
}

TEST(PlayLimits, AFileSizeLimitDoesNotStopTheGame) {
  std::FILE* const file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // The limit falls inside the banner: its first write is cut short there, and every write
  // after it fails.
  constexpr rlim_t limit = 512;
  Player p{Via::pipes, Limits{.fileBytes = limit, .outputFile = fileno(file)}};
  type(p.process, "\n-1\n-1\n-1\n");
  endInput(p.process);
  expectExit(p.process, 1);
  std::string written(limit + 1, '\0');
  written.resize(pread(fileno(file), written.data(), written.size(), 0));
  const std::string start = std::string(banner) + std::string(startPrompt);
  EXPECT_EQ(written, start.substr(0, limit));
  std::fclose(file);
}

TEST(PlayLimits, AStackTooSmallForTheGameEndsItBeforeItBegins) {
  if (sanitized) {
    GTEST_SKIP() << "Under a sanitizer the stack holds the sanitizer's frames too, and an "
                    "overflow is reported on standard error by the sanitizer itself.";
  }
  // Each limit is tried with the stack starting at every 256 bytes of a page, so that the
  // game's deepest call and the rest of it cannot both fit in the same whole pages by chance.
  int endedAtStart = 0;
  int won = 0;
  for (rlim_t kib = 8; kib <= 40; kib += 4) {
    for (std::size_t shift = 0; shift < 4096; shift += 256) {
      SCOPED_TRACE(std::to_string(kib) + " KiB of stack, " + std::to_string(shift) +
                   " bytes of environment more");
      Player p{Via::pipes, Limits{.stackBytes = kib * 1024, .stackShift = shift}};
      if (!printsAnything(p.process)) {
        const Ending ending = waitExit(p.process);
        EXPECT_EQ(ending.signal, SIGSEGV);
        ++endedAtStart;
        continue;
      }
      reach(p, Stage::exitPrompt);
      answer(p, "");
      expectExit(p.process, 0);
      ++won;
      if (p.process.stuck) return;
    }
  }
  // Both ends of the range were met, or it did not span the least stack the game needs.
  EXPECT_GT(endedAtStart, 0);
  EXPECT_GT(won, 0);
}

}  // namespace
