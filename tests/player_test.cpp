// The driver's harness, on small shell programs in place of the quiz: its waits give up within
// their patience and say what they waited for, a mismatch shows both texts, and nothing it
// started outlives its process.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

using Clock = std::chrono::steady_clock;

// Short, so that a test that gives up takes a moment; the programs below act ten times later,
// so that a driver that waits on past its patience meets them.
constexpr std::chrono::milliseconds shortPatience{300};

// A program played through pipes, its waits limited by shortPatience.
struct Fixture {
  explicit Fixture(const std::string& script)
      : process({"/bin/sh", "-c", script}, {.patience = shortPatience}) {}
  Process process;
};

// What the driver reported while step ran, kept from the running test, which checks it after.
template <typename Step>
std::vector<std::string> failuresOf(Step step) {
  testing::TestPartResultArray results;
  {
    const testing::ScopedFakeTestPartResultReporter catcher(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    step();
  }
  std::vector<std::string> messages;
  messages.reserve(static_cast<std::size_t>(results.size()));
  for (int i = 0; i < results.size(); ++i) {
    messages.emplace_back(results.GetTestPartResult(i).message());
  }
  return messages;
}

std::string joined(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& message : messages) text += message + "\n";
  return text;
}

enum class Step { expectNext, readUntil, printsAnything, type, waitExit };

struct Stall {
  const char* name;
  const char* script;  // for /bin/sh -c; it acts only after ten times shortPatience
  Step step;
  const char* text;   // what the step waits for, or types
  const char* cause;  // the driver's failure says this
};

// A failing case is named by its name, not its bytes.
void PrintTo(const Stall& stall, std::ostream* os) { *os << stall.name; }

class PlayerGivesUp : public testing::TestWithParam<Stall> {};

// Each step waits on a program that keeps it waiting. The driver must give up once its patience
// has run out, not before and not at the program's next move, say why and what it waited for,
// and kill the program.
TEST_P(PlayerGivesUp, WithinItsPatienceSayingWhatItWaitedFor) {
  const Stall& stall = GetParam();
  Fixture fixture(stall.script);
  Process& p = fixture.process;
  const auto started = Clock::now();
  const std::vector<std::string> failures = failuresOf([&] {
    switch (stall.step) {
      case Step::expectNext:
        expectNext(p, stall.text);
        break;
      case Step::readUntil:
        readUntil(p, stall.text);
        break;
      case Step::printsAnything:
        printsAnything(p);
        break;
      case Step::type:
        // Far more than a pipe holds.
        type(p, std::string(std::size_t{1} << 20, *stall.text));
        break;
      case Step::waitExit:
        waitExit(p);
        break;
    }
  });
  const auto waited = Clock::now() - started;
  ASSERT_EQ(failures.size(), 1U) << joined(failures);
  EXPECT_NE(failures[0].find(stall.cause), std::string::npos) << failures[0];
  EXPECT_GE(waited, shortPatience) << "gave up before its patience ran out: " << failures[0];
  EXPECT_TRUE(p.stuck);
  EXPECT_TRUE(p.reaped && p.ending.signal == SIGKILL) << "the program was not killed";
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, PlayerGivesUp,
    testing::Values(
        Stall{"SilentUntilTooLate", "sleep 3; echo late", Step::expectNext, "late\n",
              R"(No "late\n" within 300 ms.)"},
        // Output that keeps coming does not stretch the wait for what never comes.
        Stall{"ChatteringWithoutTheMark",
              "i=0; while [ $i -lt 60 ]; do printf .; sleep 0.05; i=$((i+1)); done; echo mark",
              Step::readUntil, "mark", R"(No "mark" within 300 ms.)"},
        Stall{"PrintingNothing", "sleep 3; echo late", Step::printsAnything, "",
              "printed nothing within 300 ms."},
        Stall{"ReadingNothing", "sleep 3; cat >/dev/null", Step::type, "x",
              "read none of the typed text for 300 ms."},
        Stall{"NeverEnding", "sleep 3", Step::waitExit, "", "did not end within 300 ms."}),
    [](const testing::TestParamInfo<Stall>& info) { return info.param.name; });

// A reader that takes a while over the whole text but never stops for long is no failure: the
// wait for typing restarts whenever the program reads more.
TEST(Player, TypingWaitsAsLongAsTheProgramKeepsReading) {
  Fixture fixture("for i in 1 2 3 4 5 6 7 8; do sleep 0.2; head -c 65536 >/dev/null; done");
  Process& p = fixture.process;
  // Each pause well within it, all of them together well past it.
  p.setup.patience = std::chrono::milliseconds(1000);
  const std::vector<std::string> failures =
      failuresOf([&] { type(p, std::string(std::size_t{8} << 16, 'x')); });
  EXPECT_TRUE(failures.empty()) << joined(failures);
}

// The expected text and the one printed, both in full, with the line ends spelled out.
TEST(Player, AMismatchShowsBothTexts) {
  Fixture fixture("printf 'wrong text\\n'; sleep 3");
  Process& p = fixture.process;
  bool matched = true;
  const std::vector<std::string> failures =
      failuresOf([&] { matched = expectNext(p, "right text\n"); });
  EXPECT_FALSE(matched);
  ASSERT_EQ(failures.size(), 1U) << joined(failures);
  EXPECT_NE(failures[0].find(R"(Expected next: "right text\n")"), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find(R"(but got: "wrong text\n")"), std::string::npos) << failures[0];
}

// A program that outlives its process is killed with everything it started, and reaped.
TEST(Player, NothingItStartedOutlivesIt) {
  // The started program's orphans come to this process, which can then tell that they ended.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  pid_t program = -1;
  pid_t started = -1;
  {
    Fixture fixture("sleep 30 & echo $!; wait");
    program = fixture.process.pid;
    const std::string line = readUntil(fixture.process, "\n");
    if (!line.empty()) started = std::stoi(line);
  }
  // Orphans already handed over stay with this process.
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_TRUE(kill(program, 0) == -1 && errno == ESRCH) << "the program was left running";
  ASSERT_GT(started, 0) << "the program did not say what it started";
  int status = 0;
  pid_t ended = 0;
  const auto deadline = Clock::now() + basePatience;
  while ((ended = waitpid(started, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    kill(started, SIGKILL);
    waitpid(started, nullptr, 0);
  }
  EXPECT_EQ(ended, started) << "what the program started outlived it";
}

}  // namespace
