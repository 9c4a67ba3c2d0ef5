// The Windows timesquiz.exe played through pipes under Wine: the Linux build's bytes and exit
// statuses, with carriage returns and 0x1A reaching the reading rules untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_of_test.h"
#include "game_texts.h"

namespace {

using namespace std::chrono_literals;

// Wine can take seconds to start on a busy machine; the quiz itself answers at once.
constexpr auto patience = 60s;

// One run of timesquiz.exe under Wine, with pipes for its standard input and output.
struct WineRun {
  pid_t pid = -1;
  int in = -1;            // the quiz's standard input; -1 once closed
  int out = -1;           // the quiz's standard output
  std::string output;     // everything the quiz has written so far
  std::size_t taken = 0;  // how much of output the test has gone through
};

// Starts timesquiz.exe under Wine; with catAfter, a shell runs cat once it ends, so that the input
// it left unread shows in its output, and exits with the quiz's status.
WineRun startQuiz(bool catAfter = false) {
  // Headless: no display to open, no debug chatter, the Windows build's own prefix.
  const std::string prefix = std::string("WINEPREFIX=") + WINE_PREFIX;
  std::vector<const char*> command = {
      "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "WINEDEBUG=-all", prefix.c_str()};
  if (catAfter) {
    command.insert(command.end(),
                   {"sh", "-c", "wine \"$0\"; status=$?; cat; exit $status", QUIZ_EXE});
  } else {
    command.insert(command.end(), {"wine", QUIZ_EXE});
  }
  command.push_back(nullptr);
  int toQuiz[2];
  int fromQuiz[2];
  if (pipe(toQuiz) != 0 || pipe(fromQuiz) != 0) std::abort();
  const pid_t test = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    endWithTest(test);
    dup2(toQuiz[0], STDIN_FILENO);
    dup2(fromQuiz[1], STDOUT_FILENO);
    for (const int fd : {toQuiz[0], toQuiz[1], fromQuiz[0], fromQuiz[1]}) close(fd);
    execvp(command[0], const_cast<char* const*>(command.data()));
    _exit(127);
  }
  close(toQuiz[0]);
  close(fromQuiz[1]);
  // The quiz may be gone when a test writes to it; that must fail the test, not end it.
  signal(SIGPIPE, SIG_IGN);
  return {pid, toQuiz[1], fromQuiz[0], {}, 0};
}

void send(WineRun& run, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(run.in, text.data(), text.size());
    ASSERT_GT(written, 0) << "the quiz stopped reading";
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Goes through the output that matches pattern right where the test stands, reading more as
// long as it does not match yet; false when the quiz stops writing first. Nothing may be
// skipped, so a test that goes through a whole run has checked every byte.
bool awaitMatch(WineRun& run, const std::regex& pattern, std::smatch& match) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const auto from = run.output.cbegin() + static_cast<std::ptrdiff_t>(run.taken);
    if (std::regex_search(from, run.output.cend(), match, pattern,
                          std::regex_constants::match_continuous)) {
      run.taken = static_cast<std::size_t>(match[0].second - run.output.cbegin());
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{run.out, POLLIN, 0};
    if (left <= 0ms || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(run.out, buffer, sizeof buffer);
    if (got <= 0) return false;
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
}

// Ends the quiz's input, as a player's end-of-file does.
void closeInput(WineRun& run) {
  close(run.in);
  run.in = -1;
}

// Waits for the quiz to exit, then takes the rest of its output and closes its input; an input
// closed earlier would race an interrupt with the end of input. Wine's server may hold the
// output pipe open after the quiz is gone, so the pipe's end is not waited for.
int exitStatus(WineRun& run) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  int status = 0;
  while (waitpid(run.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(run.pid, SIGKILL);
      waitpid(run.pid, &status, 0);
      ADD_FAILURE() << "the quiz did not exit";
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (run.out >= 0) {
    fcntl(run.out, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t got; (got = read(run.out, buffer, sizeof buffer)) > 0;) {
      run.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(run.out);
  }
  if (run.in >= 0) closeInput(run);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string escaped(std::string_view text) {
  return std::regex_replace(std::string(text), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Starts the quiz and goes through the banner and the start prompt, which must be exact.
WineRun startedQuiz(bool catAfter = false) {
  WineRun run = startQuiz(catAfter);
  std::smatch match;
  EXPECT_TRUE(
      awaitMatch(run, std::regex(escaped(std::string(banner) + std::string(startPrompt))), match))
      << "the output instead of the banner and the start prompt:\n"
      << run.output;
  return run;
}

// A question waiting for its answer, as the quiz shows it.
struct Question {
  std::int64_t number;
  std::int64_t x;
  std::int64_t y;
};

// The next question, or nothing once the quiz goes on to the summary.
std::optional<Question> nextQuestion(WineRun& run) {
  std::smatch match;
  if (!awaitMatch(run, std::regex("\n(\\d+)\\. (\\d+) x (\\d+) = |(?=\n\nУра!!!)"), match)) {
    ADD_FAILURE() << "no question and no summary; the output:\n" << run.output;
    return std::nullopt;
  }
  if (!match[1].matched) return std::nullopt;
  return Question{std::stoll(match[1]), std::stoll(match[2]), std::stoll(match[3])};
}

std::string product(const Question& q) { return std::to_string(q.x * q.y); }

std::string wrongText(const Question& q) {
  return "!!! - неправильно (" + std::to_string(q.x) + " x " + std::to_string(q.y) + " = " +
         product(q) + ")";
}

// The points a verdict earns by the grading table, or nothing when it is no grade.
std::optional<std::int64_t> pointsOf(std::string_view verdict) {
  const struct {
    std::string_view word;
    std::int64_t points;
  } grades[] = {{"Восхитительно", 5}, {"Отлично", 3}, {"Хорошо", 2}, {"Верно", 1}};
  for (const auto& grade : grades) {
    if (verdict == grade.word) return grade.points;
  }
  return std::nullopt;
}

// What a game came to, counted from what the quiz showed.
struct Tally {
  std::int64_t score = 0;
  std::int64_t errors = 0;
  std::int64_t questions = 0;
};

// Goes through the verdict on question, up to the line end that the next text begins with, and
// counts it; false when it is not the verdict due. A right answer may earn any grade: the
// machine's load sets its time.
bool countVerdict(WineRun& run, const Question& question, bool right, Tally& tally) {
  std::smatch match;
  if (!awaitMatch(run, std::regex("[^\n]*(?=\n)"), match)) {
    ADD_FAILURE() << "no verdict; the output:\n" << run.output;
    return false;
  }
  const std::string verdict = match.str(0);
  ++tally.questions;
  if (right) {
    const std::optional<std::int64_t> points = pointsOf(verdict);
    EXPECT_TRUE(points) << "question " << question.number << ": " << verdict;
    tally.score += points.value_or(0);
    return points.has_value();
  }
  EXPECT_EQ(verdict, wrongText(question));
  tally.score -= 10;
  ++tally.errors;
  return verdict == wrongText(question);
}

// The summary and the exit prompt after tally; the times are the machine's, so any will do.
std::regex summaryPattern(const Tally& tally) {
  std::string text =
      "\n\nУра!!! Вы выиграли!\nВсего было задано вопросов: " + std::to_string(tally.questions);
  if (tally.errors > 0) text += "\nНеправильных ответов: " + std::to_string(tally.errors);
  text += "\nОбщее время: \\d+\\.\\d сек\\., среднее \\d+\\.\\d\\d сек\\.";
  return std::regex(text + "\n\nНажмите Enter для для выхода\n");
}

// How a game's questions are answered: the line sent, and whether its answer is the product.
struct GameCase {
  std::string name;
  std::string (*line)(const Question&);
  bool (*right)(const Question&);
};

const GameCase rightAnswers = {"right answers", [](const Question& q) { return product(q) + "\n"; },
                               [](const Question&) { return true; }};

// Starts the game and plays it by row up to the exit prompt, checking every verdict; false when
// it did not get there.
bool playToExitPrompt(WineRun& run, const GameCase& row) {
  send(run, "\n");
  Tally tally;
  while (const std::optional<Question> question = nextQuestion(run)) {
    EXPECT_EQ(question->number, tally.questions + 1);
    if (tally.score >= pointsToWin) {
      ADD_FAILURE() << "the game went on after the goal";
      return false;
    }
    send(run, row.line(*question));
    if (!countVerdict(run, *question, row.right(*question), tally)) return false;
  }
  EXPECT_GE(tally.score, pointsToWin);
  std::smatch match;
  const bool summary = awaitMatch(run, summaryPattern(tally), match);
  EXPECT_TRUE(summary) << "no summary; the output:\n" << run.output;
  return summary;
}

TEST(PlayWine, PlaysWholeGamesToTheExitPrompt) {
  const GameCase cases[] = {
      rightAnswers,
      {"carriage return and line feed, blanks around the answer",
       [](const Question& q) { return " \t" + product(q) + " \r\n"; },
       [](const Question&) { return true; }},
      {"two wrong answers first, the score going below zero",
       [](const Question& q) {
         return (q.number <= 2 ? std::to_string(q.x * q.y + 1) : product(q)) + "\n";
       },
       [](const Question& q) { return q.number > 2; }},
      // A text-mode read would end the input at 0x1A; here it is a character, so no number.
      {"0x1A as an answer counts as 0",
       [](const Question& q) { return q.number <= 2 ? std::string("\x1A\n") : product(q) + "\n"; },
       [](const Question& q) { return q.number > 2 || q.x * q.y == 0; }},
  };
  for (const GameCase& row : cases) {
    SCOPED_TRACE(row.name);
    WineRun run = startedQuiz();
    if (!playToExitPrompt(run, row)) continue;
    send(run, "\n");
    EXPECT_EQ(exitStatus(run), 0);
    EXPECT_EQ(run.taken, run.output.size()) << "more after the exit prompt:\n" << run.output;
  }
}

// A second token on a line: the read takes its first character, and the rest of the line answers
// the next question at once. A quiz that read ahead into a buffer of its own would pass too; that
// it reads no more than it takes shows only in what it leaves in the input when it ends.
TEST(PlayWine, TheRestOfATwoTokenLineAnswersTheNextQuestion) {
  const struct {
    std::string second;                    // sent after the right answer on its line
    bool (*nextIsRight)(const Question&);  // how the question after it fares, unanswered
  } cases[] = {
      // "4\n" is left, and answers the next question.
      {"34", [](const Question& q) { return q.x * q.y == 4; }},
      // Only the line end is left: a line without a token after a right answer counts as 0.
      {"5", [](const Question& q) { return q.x * q.y == 0; }},
  };
  WineRun run = startedQuiz();
  send(run, "\n");
  Tally tally;
  for (const auto& row : cases) {
    SCOPED_TRACE("second token " + row.second);
    const std::optional<Question> answered = nextQuestion(run);
    ASSERT_TRUE(answered);
    send(run, product(*answered) + " " + row.second + "\n");
    countVerdict(run, *answered, true, tally);
    const std::optional<Question> next = nextQuestion(run);
    ASSERT_TRUE(next);
    ASSERT_EQ(next->number, answered->number + 1);
    countVerdict(run, *next, row.nextIsRight(*next), tally);
  }
  // Nothing else was left: the fifth question waits for the player.
  const std::optional<Question> fifth = nextQuestion(run);
  ASSERT_TRUE(fifth);
  EXPECT_EQ(fifth->number, 5);
  closeInput(run);
  EXPECT_EQ(exitStatus(run), 1);
  EXPECT_EQ(run.output.substr(run.taken), "\n");
}

// The quiz reads one byte at a time and never more than it takes, so what the player typed
// after the exit line is still in standard input for whatever runs next.
TEST(PlayWine, LeavesWhatItDidNotTakeInTheInput) {
  WineRun run = startedQuiz(true);
  ASSERT_TRUE(playToExitPrompt(run, rightAnswers));
  send(run, "\nleft over\r\n\x1A");
  closeInput(run);
  EXPECT_EQ(exitStatus(run), 0);
  EXPECT_EQ(run.output.substr(run.taken), "left over\r\n\x1A");
}

TEST(PlayWine, EndsWithStatusOneWhenTheInputEnds) {
  const struct {
    std::string name;
    std::string input;  // sent before the input is closed
    std::regex rest;    // what follows the start prompt
  } cases[] = {
      {"at the start prompt", "", std::regex("\n")},
      {"start line without line end", "go", std::regex("\n")},
      {"at a question", "\n", std::regex("\n1\\. \\d+ x \\d+ = \n")},
      // The last line is graded even without a line end: no product is 999.
      {"last answer without line end", "\n999",
       std::regex("\n1\\. \\d+ x \\d+ = !!! - неправильно \\(\\d+ x \\d+ = \\d+\\)\n")},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    WineRun run = startedQuiz();
    send(run, row.input);
    closeInput(run);
    EXPECT_EQ(exitStatus(run), 1);
    EXPECT_TRUE(std::regex_match(run.output.substr(run.taken), row.rest)) << run.output;
  }
}

// Nobody reads the output: the writes fail, and the game goes on to the end of its input instead
// of dying of a broken pipe.
TEST(PlayWine, PlaysOnWhenItsOutputIsClosed) {
  WineRun run = startedQuiz();
  close(run.out);
  run.out = -1;
  send(run, "\n5\n7\n");
  closeInput(run);
  EXPECT_EQ(exitStatus(run), 1);
}

// SIGINT to the Wine process reaches the console control handler, as Ctrl+C does in a console.
TEST(PlayWine, EndsAtOnceWithStatusTwoOnSigint) {
  enum class Waiting { startPrompt, question, exitPrompt };
  const struct {
    std::string name;
    Waiting waiting;
  } cases[] = {
      {"at the start prompt", Waiting::startPrompt},
      {"at a question", Waiting::question},
      {"at the exit prompt", Waiting::exitPrompt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    WineRun run = startedQuiz();
    if (row.waiting == Waiting::question) {
      send(run, "\n");
      ASSERT_TRUE(nextQuestion(run));
    } else if (row.waiting == Waiting::exitPrompt) {
      ASSERT_TRUE(playToExitPrompt(run, rightAnswers));
    }
    kill(run.pid, SIGINT);
    EXPECT_EQ(exitStatus(run), 2);
    EXPECT_EQ(run.output.substr(run.taken), "") << "the interrupt printed something";
  }
}

}  // namespace
