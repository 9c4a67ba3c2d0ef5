// The quiz's timing of answers against a player that waits a known time before each answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// The built quiz on the other end of two pipes.
struct Game {
  pid_t pid = -1;
  int input = -1;    // the quiz's standard input
  int output = -1;   // the quiz's standard output
  std::string seen;  // output read and not yet matched
};

Game startGame() {
  std::signal(SIGPIPE, SIG_IGN);
  int toQuiz[2];
  int fromQuiz[2];
  if (pipe2(toQuiz, O_CLOEXEC) != 0 || pipe2(fromQuiz, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(toQuiz[0], STDIN_FILENO);
    dup2(fromQuiz[1], STDOUT_FILENO);
    execl(QUIZ_PATH, QUIZ_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toQuiz[0]);
  close(fromQuiz[1]);
  return {pid, toQuiz[1], fromQuiz[0], {}};
}

// Reads until the output so far ends with end, and returns it; empty if the quiz falls silent
// for too long or ends first, so that a broken quiz fails the test instead of hanging it.
std::string readUntil(Game& game, std::string_view end) {
  while (!game.seen.ends_with(end)) {
    pollfd ready{game.output, POLLIN, 0};
    char buffer[4096];
    if (poll(&ready, 1, 30'000) != 1) return {};
    const ssize_t got = read(game.output, buffer, sizeof buffer);
    if (got <= 0) return {};
    game.seen.append(buffer, static_cast<std::size_t>(got));
  }
  return std::exchange(game.seen, {});
}

void writeLine(const Game& game, const std::string& line) {
  ASSERT_EQ(write(game.input, line.data(), line.size()), static_cast<ssize_t>(line.size()));
}

int exitStatus(const Game& game) {
  close(game.input);
  close(game.output);
  int status = 0;
  waitpid(game.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double secondsOf(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// Ten right answers, each after its own wait, win the shortest game. The quiz's total time must
// agree with the waits as the player measured them, from the question read in full to the
// answer written: it starts its clock once the question is out, after the wait for the
// operands, and stops it once the answer is in. The bounds hold on a loaded machine and
// under the sanitizers: 0.15 s below for the printed rounding, the truncation to whole
// milliseconds and the moments between the quiz's write and its clock reading; 0.35 s above
// for ten answers read late.
TEST(Timing, TotalTimeIsThePlayersOwn) {
  constexpr int waitsMs[] = {120, 40, 260, 0, 180, 90, 300, 10, 150, 220};
  Game game = startGame();
  ASSERT_GT(game.pid, 0);
  ASSERT_FALSE(readUntil(game, "выхода\n").empty());
  writeLine(game, "\n");

  Clock::duration playerTotal{};
  std::string output;
  int number = 0;
  for (const int waitMs : waitsMs) {
    ++number;
    SCOPED_TRACE("question " + std::to_string(number));
    const std::string text = readUntil(game, " = ");
    ASSERT_FALSE(text.empty());
    output += text;
    const std::size_t lineStart = text.rfind('\n');
    ASSERT_NE(lineStart, std::string::npos);
    int shown = 0;
    int x = 0;
    int y = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + lineStart + 1, "%d. %d x %d =", &shown, &x, &y), 3);
    ASSERT_EQ(shown, number);
    const Clock::time_point asked = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    playerTotal += Clock::now() - asked;
    writeLine(game, std::to_string(x * y) + "\n");
  }

  const std::string summary = readUntil(game, "выхода\n");
  ASSERT_FALSE(summary.empty());
  output += summary;
  EXPECT_EQ(output.find("неправильно"), std::string::npos) << output;
  const std::size_t timesLine = summary.find("Общее время: ");
  ASSERT_NE(timesLine, std::string::npos) << summary;
  double quizTotal = 0;
  double quizAverage = 0;
  ASSERT_EQ(std::sscanf(summary.c_str() + timesLine, "Общее время: %lf сек., среднее %lf сек.",
                        &quizTotal, &quizAverage),
            2)
      << summary;
  const double player = secondsOf(playerTotal);
  EXPECT_GE(quizTotal, player - 0.15) << summary;
  EXPECT_LE(quizTotal, player + 0.35) << summary;

  writeLine(game, "\n");
  EXPECT_EQ(exitStatus(game), 0);
}

}  // namespace
