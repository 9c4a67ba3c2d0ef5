// The game layer: plays a built quiz as a person would, the Linux build or the Windows one under
// Wine, through pipes, at a pseudo-terminal or at a Windows console, on the harness: reads its
// questions, verdicts and summary, checks its operands and score, and plays it to a stage. The
// tests and the benchmark start every game through it.
#pragma once

#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "game_texts.h"
#include "harness.h"

// Which quiz runs, and how it meets its player.
enum class Via {
  pipes,         // standard input and output are pipes; standard error is a pipe of its own
  pipesThenCat,  // as pipes, through `sh -c 'timesquiz; echo "exit $?"; cat'`, which shows what the
                 // quiz left unread in its input
  terminal,      // a new pseudo-terminal is the controlling terminal and standard 0, 1 and 2
  rawTerminal,   // as terminal, but left raw by an earlier program (Setup::startsRaw)
  // The Windows timesquiz.exe under Wine (tests/wine.sh), the same three ways; at a terminal,
  // Wine's console host maps the terminal to a Windows console and draws its screen there.
  winePipes,
  winePipesThenCat,
  wineConsole,
};

struct Question {
  std::int64_t number = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::string text;  // exactly as printed
  [[nodiscard]] std::int64_t product() const { return x * y; }
};

// One game: the quiz's run on the harness, and what the game has shown of itself so far.
struct Player {
  explicit Player(Via how, const Limits& limits = {}, Output output = Output::waits);
  // Starts command, which runs the quiz in a way of its own, at how's place: a shell or a parent
  // program that runs it (see wineCommand).
  Player(Via how, const std::vector<std::string>& command);

  Via via;
  Process process;                  // the quiz's run: its pipes or terminal, what it printed
  std::vector<Question> questions;  // every question read so far
  std::int64_t score = 0;           // what the verdicts read so far come to
  std::int64_t wrongAnswers = 0;    // how many of them were wrong
};

// Types a line and Enter, as answer to a prompt or a question; at a terminal, also checks that
// the line is echoed.
void answer(Player& p, std::string_view line);
// Reads the next question, "\nN. X x Y = " (questionFormat), and checks its number and operands:
// numbered from 1, operands from 0 to 10, and 0, 1 and 10 each at most once in a run.
Question readQuestion(Player& p);
// The next question, as readQuestion; nothing when the summary of a won game comes instead.
std::optional<Question> nextQuestion(Player& p);
// Expects the verdict on an answer of value to q, counts it into the score, and says whether it
// was the one due. A right answer's verdict must be the fast one, but under Wine, whose speed
// the machine's load sets, any right answer's grade will do.
bool expectVerdict(Player& p, const Question& q, std::int64_t value);
// Why the quiz cannot be refused a thread here (Limits::noThreads), for a test to skip with;
// empty when it can.
std::string whyThreadsCannotBeRefused();
// Types typed, the last of the input, where the quiz waits, then ends the input; expects the
// rest of the output to be shown, "{verdict}" in it the verdict on typed as an answer to the last
// question, and the quiz to end by itself with code.
void expectEndOfInput(Player& p, std::string_view typed, std::string_view shown, int code);

// The summary's time line, "\nОбщее время: ..." (timesFormat), as a regular expression: its
// groups are the total and the average.
const std::regex& timesPattern();

std::string wrongText(const Question& q);
// A wrong answer to q that a later question can still make right.
std::int64_t wrongButPossible(const Question& q);
// The answers to q that a test's text names, for filled: "{answer}" the right one, "{wrong}"
// wrongButPossible(q), and "{wrapped}" the right one plus 2^64, which wraps round to it in 64
// bits.
Values answersTo(const Question& q);
// The verdict on a fast answer of value to q.
std::string verdictFor(const Question& q, std::int64_t value);

// Expects the banner and the start prompt.
void expectStart(Player& p);
// Answers count questions right, expecting the fast verdict for each (any right one under Wine).
void answerRight(Player& p, int count);
// How a game is answered to its end, each line a text for filled with answersTo: the line typed
// for each of the first two questions and the value it counts as, spelled the same way, and the
// line typed for the rest, which counts as the right answer. Each line is typed as answer() types
// it.
struct AnswerPlan {
  std::string_view firstTwo = "{answer}";
  std::string_view firstTwoValue = "{answer}";
  std::string_view rest = "{answer}";
};
// Answers as plan says until the game is won, expecting each verdict, and the game's end exactly
// when the score reaches the goal; false when it did not get there. Right answers by default.
bool answerToTheEnd(Player& p, const AnswerPlan& plan = {});
// Ends the input at the next question: the quiz ends the line and gives up with status 1.
void quitAtQuestion(Player& p);
// Expects the summary of a won game and the exit prompt; the times are matched as numbers.
void expectSummary(Player& p, std::int64_t asked, std::int64_t wrong);

// Where the quiz waits for the player.
enum class Stage { start, question, exitPrompt };
// Plays, typing Enter at the start prompt and answering right, until the quiz waits at stage;
// false when it did not get there.
bool reach(Player& p, Stage stage);
